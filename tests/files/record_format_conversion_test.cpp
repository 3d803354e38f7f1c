#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "tests/files/real_array_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::real_arrays {
namespace {

using namespace std::string_literals;

class RecordFormat : public RealArrayTest {
 protected:
  void SetUp() override { setenv("TEMP", directory().c_str(), 1); }
  void TearDown() override { unsetenv("TEMP"); }
};

TEST_F(RecordFormat, ConvertsLengthFieldsBothWays) {
  const Records records{"ABCD", std::string(100, 'b'), std::string(16382, 'c'), std::string(20000, 'd'), ""};
  write_records("own", records);
  EXPECT_TRUE(qvtclf("fuj", "own", "lah", "other", true, status));
  EXPECT_EQ(read_file("other"), "\xFD\x10" + records[0] + "\x14\x91\x01" + records[1] + "\x01\x99\xF9\xFF" +
                                    records[2] + "\x01\x00\x02\x82\x38\x01"s + records[3] + "\x01\x38\x8E\x00\x04"s);
  EXPECT_TRUE(qvtclf("lah", "other", "fuj", "back", true, status));
  EXPECT_EQ(read_file("back"), read_file("own"));

  EXPECT_TRUE(qvtclf("laq", "other", "", "", true, status));
  EXPECT_TRUE(qvtclf("fuq", "own", "", "", true, status));
  EXPECT_FALSE(qvtclf("fuq", "other", "", "", true, status));
  EXPECT_FALSE(qvtclf("laq", "missing", "", "", true, status));
  EXPECT_EQ(terminal(), "");
  EXPECT_FALSE(qvtclf("laq", "own", "", "", false, status));
  EXPECT_THAT(terminal(), HasSubstr("This is not a Lahey file."));
  EXPECT_TRUE(status.blank());
}

TEST_F(RecordFormat, ALaheyFileOfNoRecords) {
  write_file("other", "\xFD");
  EXPECT_TRUE(qvtclf("laq", "other", "", "", true, status));
  EXPECT_TRUE(qvtclf("lah", "other", "fuj", "back", true, status));
  EXPECT_EQ(read_file("back"), "");
  write_file("empty", "");
  EXPECT_FALSE(qvtclf("laq", "empty", "", "", false, status));
  EXPECT_EQ(terminal(), "");
  EXPECT_TRUE(status.blank());
}

TEST_F(RecordFormat, NeverTakesOverAnExistingFile) {
  write_records("own", {"ABCD"});
  write_file("other", "precious");
  EXPECT_FALSE(qvtclf("fuj", "own", "lah", "other", true, status));
  EXPECT_EQ(read_file("other"), "precious");
}

TEST_F(RecordFormat, AForeignFileIsReadThroughATemporaryCopy) {
  write(sizes({2}), {1, 2});
  ASSERT_EQ(std::rename("a.har", "own"), 0);
  ASSERT_TRUE(qvtclf("fuj", "own", "lah", "a.har", true, status));
  qvsclf(true, true);
  EXPECT_THAT(read(Reader::block, sizes({2})), ElementsAre(1, 2));
  EXPECT_THAT(terminal(), HasSubstr("[Converted Lahey file \"a.har\" to Fujitsu file"));
  // One line for the conversion, naming the copy that was read, and nothing else from the conversion.
  EXPECT_THAT(terminal(),
              testing::ContainsRegex(R"(\[Converted Lahey file "a\.har" to Fujitsu file[[:space:]]+"[^"]*\.tmg"\.\])"));
  EXPECT_EQ(terminal().find("[Converted"), terminal().rfind("[Converted"));
  EXPECT_THAT(terminal(), Not(HasSubstr("This is not a")));
  EXPECT_THAT(list_directory(), ElementsAre("a.har", "own"));
}

// With the test of foreign binary files on, an existing binary file of the other layout is not opened, and the
// failure says which layout it has; a text file or a file of this program's own layout is opened.
TEST_F(RecordFormat, AnOpeningRefusesABinaryFileOfTheOtherLayout) {
  write_records("own", {"ABCD", std::string(100, 'b')});
  ASSERT_TRUE(qvtclf("fuj", "own", "lah", "other", true, status));
  const struct {
    bool test_on;
    const char *name, *form;
    bool opened;
    int omess;
  } cases[] = {{true, "other", "unformatted", false, Oseq::lahey_binary},
               {true, "own", "unformatted", true, Oseq::none},
               {true, "other", "formatted", true, Oseq::none},
               {false, "other", "unformatted", true, Oseq::none}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.test_on << " " << c.name << " " << c.form);
    qvstlf(c.test_on);
    const int unit = new_unit("", status);
    EXPECT_EQ(opseq(unit, c.name, "old", c.form, 0, status), c.opened);
    EXPECT_EQ(oseq.omess, c.omess);
    EXPECT_EQ(connection(unit) != nullptr, c.opened);
    if (c.opened) {
      close_and_free(unit, "keep", status);
    } else {
      free_unit(unit, status);
    }
    EXPECT_TRUE(status.blank()) << status.text();
  }
}

TEST_F(RecordFormat, ADamagedFileLeavesNoCopy) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xFD\x10HEAD\x18", "E-Could not do file conversion"},
      {"\xFD\x10HE", "E--END OF FILE DURING READ"},
      {"\xFD\x10HEAD\x14\x03\xFF", "E--END OF FILE DURING READ"},
      {"\xFD\x10HEAD\x14\xFF\xFF\xFF\xFF", "E--END OF FILE DURING READ"}};
  for (const auto& [bytes, reason] : cases) {
    write_file("other", bytes);
    status.clear();
    EXPECT_FALSE(qvlahcvb("other", true, status));
    EXPECT_EQ(status.text(), reason);
    EXPECT_THAT(list_directory(), ElementsAre("other"));
  }
}

// A negative length, which no record has, is taken as one that runs past the end of the file: the file is damaged.
TEST_F(RecordFormat, ANegativeFujitsuLengthIsDamage) {
  write_file("own", "\xFF\xFF\xFF\xFF" "ABCD" "\xFF\xFF\xFF\xFF");
  EXPECT_FALSE(qvtclf("fuj", "own", "lah", "other", true, status));
  EXPECT_EQ(status.text(), "E--END OF FILE DURING READ");
  EXPECT_THAT(list_directory(), ElementsAre("own"));
}

// The buffer through which a record is copied is refused: that is the conversion's lack of memory, reported and
// traced by it, with the hint of a Lahey file when the input, read as a Fujitsu one, begins with the Lahey mark.
TEST_F(RecordFormat, ARefusedRecordBufferIsTheConversionsOwnFailure) {
  const struct {
    const char* what;
    std::string record;
    bool hint;
  } cases[] = {{"a plain record", std::string(12345, 'a'), false},
               // Its length 0x30FD begins the file with the byte 0xFD.
               {"a file that begins with the mark", std::string(0x30FD, 'b'), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_records("own", {c.record});
    status.clear();
    take_terminal();
    bool converted = true;
    const allocations::Refusal refusal = allocations::refuse_allocation(
        c.record.size(), [&] { converted = qvtclf("fuj", "own", "lah", "other", false, status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_FALSE(converted);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_THAT(terminal(), HasSubstr("Unable to allocate sufficient memory"));
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVTCLF)\n   (E-Insufficient memory)"));
    // The report, then the hint, then the trace.
    const std::size_t hint =
        terminal().find("?? Is the file being read in fact a Lahey file\n   rather than a Fujitsu file ??");
    EXPECT_EQ(hint != std::string::npos, c.hint);
    EXPECT_LT(terminal().find("Unable to allocate"), c.hint ? hint : terminal().find("ROUTINE: QVTCLF"));
    if (c.hint) {
      EXPECT_LT(hint, terminal().find("ROUTINE: QVTCLF"));
    }
    EXPECT_THAT(list_directory(), ElementsAre("own"));
  }
}

// The output file's buffer is refused memory as the copy is written to it, in each of its growths in turn: that is
// the conversion's lack of memory, not a write error that asks whether the disk is full, for the data of a
// record as for a length field.
TEST_F(RecordFormat, AnOutputBufferRefusedMemoryIsALackOfMemoryNotAWriteError) {
  write_records("own", {"ABCD", std::string(100, 'b'), std::string(300, 'c')});
  int failed = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    take_terminal();
    bool converted = true;
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { converted = qvtclf("fuj", "own", "lah", "other", true, status); });
    const std::string said = take_terminal();
    const std::vector<std::string> left = list_directory();
    std::filesystem::remove("other");
    if (!refusal.used) continue;
    EXPECT_FALSE(refusal.thrown);
    EXPECT_THAT(said, Not(HasSubstr("Is the disk full?"))) << said;
    EXPECT_NE(status.text(), "E-WRITE ERROR");
    // A refusal that the conversion met without failing leaves a complete copy; one that fails it, none.
    EXPECT_EQ(converted, !status.failed());
    if (!status.failed()) continue;
    ++failed;
    EXPECT_THAT(left, ElementsAre("own"));
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVTCLF)"), 1) << said;
  }
  EXPECT_GT(failed, 0);
}

// The copy goes out through a buffer of 1 MiB, so the write that meets a limit on the file's size is the one
// that finds the buffer full: a length field of the Lahey format, written by a routine of its own, is named in
// the trace before the conversion; the data of a record are not.
TEST_F(RecordFormat, AFailedWriteOfALengthFieldIsTracedThroughItsOwnRoutine) {
  constexpr std::size_t kBuffer = std::size_t{1} << 20;
  struct Case {
    const char* what;
    Records records;  // the mark takes one byte, a leading and a trailing field of these lengths three each
    bool length_field;
  };
  const Case cases[] = {
      {"trailing field", {std::string(kBuffer - 5, 'a')}, true},
      {"leading field", {std::string(kBuffer - 7, 'b'), "ABCD"}, true},
      {"data", {std::string(kBuffer - 3, 'c')}, false},
  };
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit saved = limit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_records("own", c.records);
    status.clear();
    take_terminal();
    limit.rlim_cur = 65536;  // more than the terminal output of the test
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool converted = qvtclf("fuj", "own", "lah", "other", true, status);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(converted);
    EXPECT_EQ(status.text(), "E-WRITE ERROR");
    const std::string trace = c.length_field ? "(ERROR RETURN FROM ROUTINE: WR_LSE)\n   (E-WRITE ERROR)\n"
                                               "   (ERROR RETURN FROM ROUTINE: QVTCLF)"
                                             : "(ERROR RETURN FROM ROUTINE: QVTCLF)\n   (E-WRITE ERROR)";
    EXPECT_THAT(terminal(), HasSubstr(trace));
    EXPECT_EQ(terminal().find("ROUTINE:"), terminal().find(c.length_field ? "ROUTINE: WR_LSE" : "ROUTINE: QVTCLF"));
    EXPECT_THAT(list_directory(), ElementsAre("own"));
  }
}

// A record's leading field is written before the buffer that copies its data is asked for: when the write of
// the field fails, that write error ends the conversion, and no buffer is asked for the record.
TEST_F(RecordFormat, TheLeadingFieldIsWrittenBeforeTheRecordsBufferIsAskedFor) {
  constexpr std::size_t kBuffer = std::size_t{1} << 20;
  // The first record fills the output's buffer, so the second record's leading field meets the limit on the
  // file's size; the buffer of that record's 777 bytes would be refused.
  write_records("own", {std::string(kBuffer - 7, 'b'), std::string(777, 'e')});
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit saved = limit;
  limit.rlim_cur = 65536;
  bool converted = true;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const allocations::Refusal refusal = allocations::refuse_allocation(
      777, [&] { converted = qvtclf("fuj", "own", "lah", "other", true, status); });
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(refusal.used);
  EXPECT_FALSE(converted);
  EXPECT_EQ(status.text(), "E-WRITE ERROR");
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: WR_LSE)\n   (E-WRITE ERROR)\n"
                                    "   (ERROR RETURN FROM ROUTINE: QVTCLF)"));
  EXPECT_THAT(terminal(), Not(HasSubstr("Unable to allocate")));
  EXPECT_THAT(list_directory(), ElementsAre("own"));
}

// The test for the other layout is one of the steps of the opening: a test that cannot be made (here the pool
// has no unit left for the file it reads) ends it, traced through the opening (OPSEQ2) and its entry (OPSEQ),
// after the routines of the test.
TEST_F(RecordFormat, ATestOfTheLayoutThatFailsIsTracedThroughTheOpening) {
  write_records("own", {"ABCD"});
  ASSERT_TRUE(qvtclf("fuj", "own", "lah", "other", true, status));
  qvstlf(true);
  std::vector<int> units;
  for (Status more; units.size() < 1000;) {
    const int unit = new_unit("", more);
    if (more.failed()) break;
    units.push_back(unit);
  }
  ASSERT_FALSE(units.empty());
  take_terminal();
  EXPECT_FALSE(opseq(units.front(), "other", "old", "unformatted", 0, status));
  EXPECT_TRUE(status.failed());
  EXPECT_EQ(connection(units.front()), nullptr);
  std::size_t at = 0;
  for (const std::string_view name : {"QVTCLF", "QVLAHTBF", "OPSEQ2", "OPSEQ "}) {
    const std::size_t found = terminal().find(concat("(ERROR RETURN FROM ROUTINE: ", name, ")"), at);
    ASSERT_NE(found, std::string::npos) << name << " after position " << at << " in\n" << terminal();
    at = found + 1;
  }
  EXPECT_EQ(occurrences(terminal(), "ROUTINE: OPSEQ2)"), 1);
  Status own;
  for (const int unit : units) free_unit(unit, own);
}

// The report of a conversion that the LOG does not take fails the conversion through the report's own writer,
// and the copy is not kept.
TEST_F(RecordFormat, AConversionReportThatCannotBeWrittenIsTracedThroughItsWriter) {
  write_records("own", {"ABCD"});
  ASSERT_TRUE(qvtclf("fuj", "own", "lah", "other", true, status));
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  EXPECT_FALSE(qvlahcvb("other", true, status));
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(traced_routines(take_terminal()),
            (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO2", "QVLAHCVB"}));
  Status closing;
  qvslog(false, 0, 'n', closing);
  EXPECT_THAT(list_directory(), ElementsAre("other", "own", "run.log"));
}

// Without quiet, the line that goes with a no answer (a file that is not of the layout, an input that cannot
// be opened, an output that cannot be created) is written by the formatter: when the LOG does not take it,
// the write error ends the test with the formatter's trace and then its own.
TEST_F(RecordFormat, ALineOfANoAnswerThatCannotBeWrittenIsTracedThroughTheTest) {
  write_records("own", {"ABCD"});
  write_file("taken", "another's");
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed()) << status.text();
  const struct {
    const char *read_code, *input, *write_code, *output;
  } cases[] = {{"laq", "own", "", ""}, {"laq", "missing", "", ""}, {"fuj", "own", "lah", "taken"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.read_code << " " << c.input << " " << c.output);
    status.clear();
    take_terminal();
    EXPECT_FALSE(qvtclf(c.read_code, c.input, c.write_code, c.output, false, status));
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    EXPECT_EQ(traced_routines(take_terminal()), (std::vector<std::string>{"QVTOW", "QVTOG", "QVTCLF"}));
  }
  Status closing;
  qvslog(false, 0, 'n', closing);
  EXPECT_THAT(list_directory(), ElementsAre("own", "run.log", "taken"));
}

// A conversion takes the units of its files through the pool's entry for units without a description, which
// a pool with no unit left names in the trace.
TEST_F(RecordFormat, APoolWithNoUnitLeftIsTracedThroughItsEntry) {
  write_records("own", {"ABCD"});
  std::vector<int> units;
  for (Status more; units.size() < 1000;) {
    const int unit = new_unit("", more);
    if (more.failed()) break;
    units.push_back(unit);
  }
  ASSERT_FALSE(units.empty());
  take_terminal();
  EXPECT_FALSE(qvtclf("laq", "own", "", "", true, status));
  EXPECT_EQ(status.text(), "E - No unit numbers left");
  EXPECT_EQ(traced_routines(take_terminal()), (std::vector<std::string>{"QVUNI2", "QVUNIT", "QVTCLF"}));
  Status own;
  for (const int unit : units) free_unit(unit, own);
}

// Every allocation that a reported conversion makes (the copy's name, the files it opens, its report line) is
// refused in turn: each refusal is the conversion's own allocation failure, traced once under its name, and
// leaves no copy behind.
TEST_F(RecordFormat, EveryRefusalInAReportedConversionIsItsOwnFailure) {
  write_records("own", {"ABCD", std::string(100, 'b')});
  ASSERT_TRUE(qvtclf("fuj", "own", "lah", "other", true, status));
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    status.clear();
    take_terminal();
    std::optional<std::string> copy;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { copy = qvlahcvb("other", true, status); });
    const std::string said = take_terminal();
    if (copy) std::filesystem::remove(*copy);
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(status.failed());
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVLAHCVB)"), 1) << said;
    EXPECT_THAT(list_directory(), ElementsAre("other", "own"));
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test::real_arrays
