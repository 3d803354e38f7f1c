#include "frame/common/cplog1.h"
#include "frame/common/cplog7.h"
#include "tests/modeldesc/toy_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

constexpr int kInput = 1;
constexpr int kOutput = 2;
constexpr int kUpdated = -kInput;

class HeaderTransfer : public ToyRun {
 protected:
  void SetUp() override {
    model = {.sets = {aux::read_set("REG", kInput, "SETS")},
             .coefficients = {{"A"}},
             .statements = {{.type = "rd", .list = {1}, .file = kInput, .header = "read"},
                            {.type = "wr", .list = {1}, .file = kOutput, .header = "WRIT"}},
             .files = {{"DATA"}, {"OUT", "new"}}};
    const aux::Header data = aux::integers({1, 2});
    aux::write_headers(
        "file1.har",
        {{"FREE", data}, {"READ", data}, {"SETS", aux::strings({"a"})}, {"WRIT", data}, {"xxAB", data}});
    aux::write_headers("file2.har", {{"OLD", data}});
    aux::write_headers("updated.har", {{"OLD", data}});
    ASSERT_TRUE(load());
    dqinc5::afn(kInput, 2) = "updated.har";
  }

  std::string_view transfer(std::string_view header, int from, int to, char if_exists = 'n',
                            std::string_view caller = "zg") {
    status.clear();
    aux::Records records;
    if (caller == "zg") records.push_back(aux::key_record("tr"));
    records.push_back(aux::Fields().text(header, 4).integers({from, to}).letter(if_exists));
    SetContext context = statements(records);
    context.fstpas = true;
    zgtrhd(caller, context, switches, status);
    return status.text();
  }

  Names headers_of(const std::string& name) {
    write_file("copy.har", read_file(name));
    const int unit = open_unit("copy.har", "old", "unformatted");
    const Names headers = lsthd2(unit, status);
    close_and_free(unit, "delete", status);
    return headers;
  }

  TransferSwitches switches{.dowr = true, .doud = true, .echo = true};
};

TEST_F(HeaderTransfer, UnreadSkipsWhatIsReadOrWritten) {
  ASSERT_EQ(transfer(" % r", kInput, kOutput), "") << terminal();
  EXPECT_THAT(terminal(), HasSubstr("Transferring unread from file 'DATA' to file 'OUT'"));
  EXPECT_EQ(files.lfnowr, kOutput);
  ASSERT_EQ(transfer("xxAB", kInput, kOutput), "");
  EXPECT_THAT(headers_of("file2.har"), ElementsAre("OLD", "FREE", "xxAB"));
}

TEST_F(HeaderTransfer, UnwrittenSkipsWhatIsWrittenOrTransferredByName) {
  dqinc5::numtr = 1;
  dqinc5::trfln2(1) = kOutput;
  dqinc5::trhd(1) = "FREE";
  ASSERT_EQ(transfer(" % w", kInput, kOutput), "") << terminal();
  EXPECT_THAT(headers_of("file2.har"), ElementsAre("OLD", "READ", "SETS"));
}

// A header from which a subset's elements are read is left to UNREAD's reader, as one of a set's is; UNWRITTEN
// copies both.
TEST_F(HeaderTransfer, HeadersOfSubsetElementsAreUnreadOnlyForUnread) {
  dqinc5::numss = 1;
  dqinc5::ssenfn = Array<int>(1);
  dqinc5::ssenfn(1) = kInput;
  dqinc5::ssenhd = Array<FixedText<4>>(1);
  dqinc5::ssenhd(1) = "free";
  ASSERT_EQ(transfer(" % r", kInput, kOutput), "") << terminal();
  EXPECT_THAT(headers_of("file2.har"), ElementsAre("OLD"));
  ASSERT_EQ(transfer(" % w", kInput, kOutput), "") << terminal();
  EXPECT_THAT(headers_of("file2.har"), ElementsAre("OLD", "FREE", "READ", "SETS"));
}

TEST_F(HeaderTransfer, ToTheUpdatedFileIsCounted) {
  ASSERT_EQ(transfer(" % r", kInput, kUpdated), "") << terminal();
  ASSERT_EQ(transfer("SETS", kInput, kUpdated), "");
  ASSERT_EQ(transfer("NONE", kInput, kUpdated, 'y'), "");
  EXPECT_THAT(terminal(), HasSubstr("[Header \"NONE\" does not exist. Nothing to transfer.]"));
  EXPECT_THAT(headers_of("updated.har"), ElementsAre("OLD", "FREE", "WRIT", "SETS"));
  EXPECT_EQ(dqinc5::flntru(kInput), 3);
  EXPECT_NE(transfer("NONE", kInput, kUpdated), "");
}

TEST_F(HeaderTransfer, OtherPassesLeaveTheFilesAlone) {
  switches.doud = false;
  EXPECT_EQ(transfer("FREE", kInput, kUpdated), "");
  cplog1.approx_run = true;
  EXPECT_EQ(transfer("FREE", kInput, kOutput), "");
  EXPECT_EQ(files.lfnord, 0);
}

// The approximate run of a complementarity simulation transfers only when no accurate run follows it.
TEST_F(HeaderTransfer, TheApproximateRunTransfersOnlyWhenItIsTheLast) {
  cplog1.approx_run = true;
  cplog7.no_accurate_run = true;
  ASSERT_EQ(transfer("FREE", kInput, kOutput), "") << terminal();
  EXPECT_THAT(headers_of("file2.har"), ElementsAre("OLD", "FREE"));
}

// Nothing left to copy: the new file is still closed and opened again at its end, so that later headers follow.
TEST_F(HeaderTransfer, UnreadWithNothingLeftStillReopensTheNewFile) {
  dqinc5::numtr = 1;
  dqinc5::trfln2(1) = kOutput;
  dqinc5::trhd(1) = "FREE";
  aux::write_headers("file1.har", {{"READ", aux::integers({1})}, {"SETS", aux::strings({"a"})},
                                   {"FREE", aux::integers({2})}, {"XXno", aux::integers({3})}});
  ASSERT_EQ(transfer(" % r", kInput, kOutput), "") << terminal();
  EXPECT_EQ(files.lfnowr, kOutput);
  EXPECT_EQ(files.lffowr, 'h');
  EXPECT_EQ(dqinc5::afs(kOutput, files.wrfsno), 'w');
  ASSERT_EQ(transfer("FREE", kInput, kOutput), "") << terminal();
  EXPECT_THAT(headers_of("file2.har"), ElementsAre("OLD", "FREE"));
}

// An updated file that cannot be opened at its end stops the transfer; the trace names the routine, and the
// status is left for the end of the run to show.
TEST_F(HeaderTransfer, AnUpdatedFileThatCannotBeOpenedStopsTheTransfer) {
  dqinc5::afn(kInput, 2) = "missing.har";
  take_terminal();
  EXPECT_EQ(transfer("FREE", kInput, kUpdated), "E-ENDSEQ failed");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGTRHD)"));
  EXPECT_THAT(shown, Not(HasSubstr("(E-ENDSEQ failed)")));
  EXPECT_EQ(dqinc5::flntru(kInput), 0);
}

// An updated file that ends inside a record cannot be read to its end: endseq's read error, with its report
// and trace, is what the transfer fails with, rather than being hidden under "E-ENDSEQ failed".
TEST_F(HeaderTransfer, AnUpdatedFileThatCannotBeReadToItsEndFailsWithTheReadError) {
  write_file("updated.har", read_file("updated.har") + std::string("\x09\0\0\0MOV", 7));
  take_terminal();
  EXPECT_EQ(transfer("FREE", kInput, kUpdated), "E-Read error");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("**STOP since error during read from unit number"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ENDSEQ)\n   (E-Read error)\n"
                               "   (ERROR RETURN FROM ROUTINE: ZGTRHD)"));
  EXPECT_THAT(shown, Not(HasSubstr("ENDSEQ failed")));
  EXPECT_EQ(dqinc5::flntru(kInput), 0);
}

// The unit for the updated file comes from the pool through qvunit, whose trace line follows the pool's. The
// source file is open already, from a first transfer.
TEST_F(HeaderTransfer, NoUnitLeftForTheUpdatedFileIsTracedThroughThePool) {
  ASSERT_EQ(transfer("FREE", kInput, kUpdated), "") << terminal();
  ASSERT_EQ(files.lfnord, kInput);
  SetContext context =
      statements({aux::key_record("tr"), aux::Fields().text("FREE", 4).integers({kInput, kUpdated}).letter('n')});
  context.fstpas = true;
  std::vector<int> taken;
  for (int unit = new_unit("", status); !status.failed(); unit = new_unit("", status)) taken.push_back(unit);
  status.clear();
  take_terminal();
  zgtrhd("zg", context, switches, status);
  EXPECT_EQ(status.text(), "E - No unit numbers left");
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVUNI2)\n   (E - No unit numbers left)\n"
                                    "   (ERROR RETURN FROM ROUTINE: QVUNIT)\n"
                                    "   (ERROR RETURN FROM ROUTINE: ZGTRHD)"));
  EXPECT_EQ(dqinc5::flntru(kInput), 1);
  Status own;
  for (const int unit : taken) free_unit(unit, own);
  EXPECT_FALSE(own.failed()) << own.text();
}

// A new file that cannot be opened leaves the form of the file open for writing as it was: it is set with the
// opening.
TEST_F(HeaderTransfer, ANewFileThatCannotBeOpenedLeavesTheFormOfTheWritingUnitAlone) {
  dqinc5::afn(kOutput, files.wrfsno) = "missing.har";
  EXPECT_EQ(transfer("FREE", kInput, kOutput), "E-New file not opened");
  EXPECT_EQ(files.lfnowr, 0);
  EXPECT_EQ(files.lffowr, ' ');
}

// The list of the headers to copy, one named header's too, is the transfer's own memory: without it the
// transfer fails with its report and its trace, not by an exception out of it, and copies nothing. Both files
// are open from a first transfer, so the list is the one thing of that size that the second asks for. The list of
// all the headers of the file is made by the lister, which reports the lack of memory as its own, traced up
// through the transfer.
TEST_F(HeaderTransfer, AListOfHeadersThatCannotBeHadEndsTheTransferInOrder) {
  switches.echo = false;
  ASSERT_EQ(transfer("FREE", kInput, kOutput), "") << terminal();
  const std::pair<std::string_view, std::string_view> headers_and_traces[] = {
      {"SETS", "(ERROR RETURN FROM ROUTINE: ZGTRHD)\n   (E-Insufficient memory)"},
      {" % r",
       "(ERROR RETURN FROM ROUTINE: LSTHD2)\n   (E-Insufficient memory)\n   (ERROR RETURN FROM ROUTINE: ZGTRHD)"}};
  for (const auto& [header, trace] : headers_and_traces) {
    SCOPED_TRACE(header);
    status.clear();
    SetContext context = statements(
        {aux::key_record("tr"), aux::Fields().text(header, 4).integers({kInput, kOutput}).letter('n')});
    context.fstpas = true;
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(sizeof(std::string), [&] { zgtrhd("zg", context, switches, status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_THAT(shown, HasSubstr(std::string(trace)));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGTRHD)"), 1) << shown;
  }
  status.clear();
  EXPECT_THAT(headers_of("file2.har"), ElementsAre("OLD", "FREE"));
}

// Whatever request of a transfer is refused, to a new file or to an updated one and with its echo, the
// refusal is the transfer's own allocation failure (or that of a routine it calls, under its trace), not an
// exception.
TEST_F(HeaderTransfer, EveryAllocationOfATransferIsItsOwnFailure) {
  const aux::Header data = aux::integers({1, 2});
  for (const int to : {kOutput, kUpdated}) {
    SCOPED_TRACE(to);
    int refused = 0;
    for (std::size_t size = 1; size <= 400; ++size) {
      aux::write_headers("file2.har", {{"OLD", data}});
      aux::write_headers("updated.har", {{"OLD", data}});
      status.clear();
      SetContext context = statements(
          {aux::key_record("tr"), aux::Fields().text("FREE", 4).integers({kInput, to}).letter('n')});
      context.fstpas = true;
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgtrhd("zg", context, switches, status); });
      const std::string shown = terminal();
      // The next transfer starts with no data file open, as this one did.
      Status closing;
      for (const int unit : {files.wrun, files.rdun}) {
        if (connection(unit) != nullptr) clseq(unit, "keep", closing);
      }
      files.lfnord = files.lfnowr = 0;
      close_and_free(context.axsun, "keep", closing);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (!status.failed()) continue;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGTRHD)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

TEST_F(HeaderTransfer, BadFileNumbersAreRefused) {
  EXPECT_EQ(transfer("FREE", 3, kOutput), "E-FLN1 problem");
  EXPECT_EQ(transfer("FREE", kInput, 0), "E-FLN2 problem");
  EXPECT_EQ(transfer("FREE", kInput, 3), "E-FLN2 problem");
  EXPECT_EQ(transfer("FREE", kInput, kInput), "E-FLTYP(FLN2) problem");
  EXPECT_EQ(transfer("", kInput, kOutput), "E-TRHEAD is blank");
}

// A model's own statement comes from the Auxiliary Statement file, whose faults are the file's; an
// instruction of the extra statements is the program's own, whose faults are internal errors.
TEST_F(HeaderTransfer, BadRecordsBlameTheAuxiliaryFilesOnlyForTheModelsStatements) {
  struct Case {
    std::string_view header;
    int from, to;
    std::string_view error;
  };
  const Case cases[] = {{"FREE", 0, kOutput, "E-FLN1 problem"},
                        {"FREE", kInput, -2, "E-FLN2 problem"},
                        {"FREE", kOutput, kOutput, "E-FLTYP(FLN1) problem"},
                        {"FREE", kOutput, kUpdated, "E-FLN2 problem"},
                        {"", kInput, kOutput, "E-TRHEAD is blank"}};
  for (const Case& bad : cases) {
    for (const std::string_view caller : {"zg", "dq"}) {
      SCOPED_TRACE(concat(caller, " ", bad.error));
      take_terminal();
      EXPECT_EQ(transfer(bad.header, bad.from, bad.to, 'n', caller), bad.error);
      const std::string shown = terminal();
      EXPECT_EQ(shown.find("The Auxiliary files are damaged.") != std::string::npos, caller == "zg") << shown;
      EXPECT_EQ(shown.find("internal program error") != std::string::npos, caller == "dq") << shown;
    }
  }
  EXPECT_EQ(files.lfnord, 0);
}

}  // namespace
}  // namespace yarv::test
