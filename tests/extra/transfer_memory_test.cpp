// The parser of a TRANSFER statement and the checks of its writes report the statement's faults through the
// formatter, which makes texts: a refusal of that memory is the parser's or the check's own allocation failure,
// not an exception out of the statement reader.
#include <map>

#include "extra/extra.h"
#include "extra/internal/processors.h"
#include "extra/internal/reader.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// Statements 1 to 3 declare the files, 4 is a correct transfer; each of the others has its fault.
constexpr std::string_view kStatements =
    "xfile in1 ;\nxfile (new) out1 ;\nxfile (new, text) t ;\n"
    "xtransfer \"ABCD\" from file in1 to file out1 ;\n"
    "xtransfer \"ABCD\" from file in1 to file out1 ;\n"
    "xtransfer (ifheaderexists) unwritten from file t to file in1 ;\n"
    "xtransfer \"ABCD\" from file in1 to updated file out1 ;\n";

// Each allocation that the parse of a faulty statement makes is refused in turn: each refusal is the parser's own
// failure, traced once under its name (after that of the check of its writes, when the refusal came there), and
// no std::bad_alloc leaves the parser.
TEST(TransferMemory, EveryAllocationOfTheParseOfAFaultyTransferIsItsOwnFailure) {
  CommandRun run(kStatements);
  dqinc5::allig(12, run.status);
  dqinc5::allfl(4, run.status);
  dqinc5::alltr(8, run.status);
  dqinc5::allwr(2, run.status);
  int displays = 0;
  zgpeac(true, displays, 0, run.status);
  ASSERT_EQ(dqinc5::numtr, 1) << run.terminal();
  units1.infun = 0;  // the INF work file is closed: the reports go to the terminal alone
  const struct {
    int statement;
    std::string_view report;  // of the fault, with the memory
  } cases[] = {
      {5, " A previous TRANSFER statement writes to the"},
      {6, " Transfer statements only apply to Header Array files."},
      {7, " Expecting ';'."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.statement);
    const auto parse = [&] {
      run.status.clear();
      zbsdec::qvok = true;
      start_reading(each.statement, static_cast<int>(std::string_view("xtransfer").size()) + 1);
      ExtraRun extra{.numds = displays};
      zgpetr(extra, run.status);
    };
    const int refused = run.each_refused_size(parse, [&](const std::string& said) {
      EXPECT_TRUE(run.status.failed());
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZBSTR)"), 1) << said;
      EXPECT_EQ(dqinc5::numtr, 1);
    });
    EXPECT_GT(refused, 0);
    // With the memory, the fault is reported and the statement is not recorded.
    run.take_terminal();
    parse();
    EXPECT_EQ(run.status.text(), "");
    EXPECT_FALSE(zbsdec::qvok);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(each.report)));
    EXPECT_EQ(dqinc5::numtr, 1);
  }
}

// Every trace line of the terminal text, with the number of times it is there.
std::map<std::string, int> trace_lines(std::string_view said) {
  std::map<std::string, int> lines;
  for (std::size_t at = said.find("(ERROR RETURN FROM ROUTINE: "); at != std::string_view::npos;
       at = said.find("(ERROR RETURN FROM ROUTINE: ", at + 1)) {
    ++lines[std::string(said.substr(at, said.find(')', at) - at + 1))];
  }
  return lines;
}

// Statements with more than one fault to report: a file that is neither a Header Array file nor of the origin
// that its place asks (twice over, once for each file), and a header that an earlier write or read and an
// earlier transfer both put on the same file. When the memory for one report is refused the statement's
// checks end there: no report is tried with the status already failed, which would write the trace lines of
// the reporting routines a second time.
TEST(TransferMemory, AReportThatCannotBeMadeEndsTheChecksOfTheStatement) {
  const struct {
    std::string_view statement;
    int to;  // of the earlier write (to the file) or read (from it, for its updated version) and transfer
    std::string_view first;
    std::string_view second;
  } cases[] = {
      {"xtransfer \"ABCD\" from file t to file in1 ;", 0,
       " Transfer statements only apply to Header Array files.", " New file required here."},
      {"xtransfer \"ABCD\" from file in1 to file out1 ;", 2, " A previous WRITE statement writes to the",
       " A previous TRANSFER statement writes to the"},
      {"xtransfer \"ABCD\" from file in1 to updated file ;", -1,
       " A previous READ statement means is a write to the", " A previous TRANSFER statement writes to the"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.statement);
    CommandRun run(concat("xfile in1 ;\nxfile (new) out1 ;\nxfile (new, text) t ;\n", each.statement, "\n"));
    dqinc5::allig(8, run.status);
    dqinc5::allfl(4, run.status);
    dqinc5::alltr(4, run.status);
    dqinc5::allwr(2, run.status);
    dqinc1::allrd(2, run.status);
    int displays = 0;
    zgpeac(true, displays, 0, run.status);
    if (each.to > 0) {
      dqinc5::numwr = 1;
      dqinc5::wrfln(1) = each.to;
      dqinc5::wrhd(1) = "abcd";
    } else if (each.to < 0) {
      dqinc1::numrd = 1;
      dqinc1::rdfln(1) = -each.to;
      dqinc1::rdhd(1) = "abcd";
    }
    dqinc5::numtr = each.to == 0 ? 0 : 1;
    dqinc5::trhd(1) = "abcd";
    dqinc5::trfln1(1) = 1;
    dqinc5::trfln2(1) = each.to;
    units1.infun = 0;  // the INF work file is closed: the reports go to the terminal alone
    const int transfers = dqinc5::numtr;
    const auto parse = [&] {
      run.status.clear();
      zbsdec::qvok = true;
      start_reading(4, static_cast<int>(std::string_view("xtransfer").size()) + 1);
      ExtraRun extra{.numds = displays};
      zgpetr(extra, run.status);
    };
    const int refused = run.each_refused_size(parse, [&](const std::string& said) {
      EXPECT_TRUE(run.status.failed());
      for (const auto& [line, times] : trace_lines(said)) EXPECT_EQ(times, 1) << line << "\n" << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZBSTR)"), 1) << said;
      EXPECT_EQ(dqinc5::numtr, transfers);
    });
    EXPECT_GT(refused, 0);
    // With the memory, both faults are reported.
    run.take_terminal();
    parse();
    EXPECT_EQ(run.status.text(), "");
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(each.first)));
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(each.second)));
    EXPECT_EQ(dqinc5::numtr, transfers);
  }
}

}  // namespace
}  // namespace yarv::test
