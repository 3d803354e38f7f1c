#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using Units = RunTest;
namespace fs = std::filesystem;

TEST_F(Units, PoolHandsOutTheLowestFreeUnit) {
  for (int unit = 51; unit <= 290; ++unit) ASSERT_EQ(new_unit("", status), unit);
  free_unit(60, status);
  int unit = new_unit("LONGNAME", status);
  EXPECT_EQ(unit, 60);
  EXPECT_EQ(qvwide(unit, status), 80);
  qvunit("w2000", unit, status);
  EXPECT_EQ(qvwide(unit, status), 999);
  qvtun(unit);
  EXPECT_EQ(terminal(), "   [Unit is LONGNA]\n");
  new_unit("", status);
  EXPECT_EQ(status.text(), "E - No unit numbers left");
  status.clear();
  free_unit(291, status);
  EXPECT_EQ(status.text(), "E - LUNIT does not exist");
}

// The pool's refused actions: each leaves the pool as it was and returns with the pool's trace line; the program
// errors among them also report an internal error.
TEST_F(Units, RefusedActionsLeaveThePoolAsItWas) {
  const struct {
    std::string_view action;
    int unit;  // 0: the unit handed out
    std::string_view status, line;
    bool internal;
  } cases[] = {
      {"w?", 0, "E - bad QVUNIT action (w?)", "  QVUNI2 called with invalid action = (w?)\n", true},
      {"NEW", 0, "E - Unexpected Action - NEW", "", false},
      {"W132", 0, "E - Unexpected Action - W132", "", false},
      {"widths", 0, "E-Character is not a digit", "", true},
      {"w12 ", 0, "", "", false},
      {"end", 50, "E - LUNIT does not exist", "", false},
      {"desc", 291, "E - LUNIT does not exist", "", false},
  };
  const int unit = new_unit("KEPT", status);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.action);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    int copy = each.unit == 0 ? unit : each.unit;
    std::string description = "before";
    qvuni2(each.action, copy, description, status);
    EXPECT_EQ(status.text(), each.status);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, each.internal);
    EXPECT_EQ(terminal().find("(ERROR RETURN FROM ROUTINE: QVUNI2)") != std::string::npos, !each.status.empty());
    if (!each.line.empty()) {
      EXPECT_THAT(terminal(), HasSubstr(each.line));
    }
    EXPECT_EQ(description, "before");
  }
  EXPECT_EQ(qvwide(unit, status), 12);
  EXPECT_EQ(new_unit("NEXT", status), unit + 1);
}

// A width is read from the digits after "w"; one above the greatest, however many digits it has, is the greatest.
TEST_F(Units, AWidthIsCappedWhateverItsDigits) {
  const struct {
    std::string_view action;
    int width;
  } cases[] = {{"w", 0},           {"w0", 0},           {"w132", 132},         {"w999", 999},
               {"w1000", 999},     {"w0000999", 999},   {"w4294967295", 999},  {"w4294967296", 999},
               {"w99999999999", 999}, {"w00000000000000000000042", 42}};
  const int unit = new_unit("WIDE", status);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.action);
    int copy = unit;
    qvunit(each.action, copy, status);
    EXPECT_TRUE(status.blank()) << status.text();
    EXPECT_EQ(qvwide(unit, status), each.width);
  }
}

TEST_F(Units, AUnitWithoutAFileIsReportedAsAskedAndOnlyOnce) {
  const int unit = new_unit("NOFILE", status);
  EXPECT_FALSE(qvflatun(unit, false, "fatal", status));
  EXPECT_EQ(terminal(), "");
  EXPECT_TRUE(status.blank());
  const std::string line = concat("%% There is no file connected to unit ", edit_i(unit, 6), "]\n   [Unit is NOFILE]\n");
  for (const std::string_view kind : {"fatal", "internal"}) {
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    EXPECT_FALSE(qvflatun(unit, true, kind, status));
    EXPECT_EQ(status.text(), "E-No file connected to unit");
    EXPECT_THAT(terminal(), HasSubstr(" \n  [ " + line));
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, kind != "fatal");
  }
  status.clear();
  status = "E-First";
  take_terminal();
  EXPECT_FALSE(qvflatun(unit, true, "fatal", status));
  EXPECT_EQ(status.text(), "E-First");
  EXPECT_EQ(terminal(), "  [QVFLATUN. " + line);
}

// The details of a unit: its description when it has one in the pool, and the file connected to it, if any.
TEST_F(Units, TheDetailsOfAUnitNameItsDescriptionAndItsFile) {
  const int unit = open_unit("details.txt", "new");
  take_terminal();
  qvtun(unit);
  EXPECT_EQ(take_terminal(), "   [Unit is TEST  ]\n   File is: details.txt\n  \n");
  const int unnamed = new_unit("", status);
  ASSERT_TRUE(opseq2(unnamed, "unnamed.txt", "new", "formatted", 0, status));
  take_terminal();
  qvtun(unnamed);
  EXPECT_EQ(take_terminal(), "   File is: unnamed.txt\n  \n");
  close_and_free(unit, "keep", status);
  qvtun(unit);
  EXPECT_EQ(take_terminal(), "   [Unit is TEST  ]\n");
  qvtun(300);
  EXPECT_EQ(take_terminal(), "");
  close_and_free(unnamed, "keep", status);
  EXPECT_TRUE(status.blank()) << status.text();
}

// "begin" frees every unit and clears its temporary-copy mark; the width and description of a unit stay until
// the unit is handed out again, which sets them afresh.
TEST_F(Units, BeginFreesEveryUnitAndKeepsWidthAndDescription) {
  int first = new_unit("FIRST", status);
  int second = new_unit("SECOND", status);
  qvunit("w132", second, status);
  mark_temporary_copy(second, true, status);
  int none = 0;
  qvunit("begin", none, status);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(qvwide(second, status), 132);
  std::string description;
  qvuni2("desc", second, description, status);
  EXPECT_EQ(description, "SECOND");
  take_terminal();
  qvuni2("tempc?", second, description, status);
  EXPECT_EQ(status.text(), R"(E-Unexpected value "?" in IsTempCopyOpen array)");
  EXPECT_THAT(terminal(), HasSubstr(concat("QVUNI2. ACTION=tempc?. UNIT=", edit_i(second, 6), ". UNDESC=SECOND")));
  status.clear();
  EXPECT_EQ(new_unit("AGAIN", status), first);
  EXPECT_EQ(new_unit("", status), second);
  EXPECT_EQ(qvwide(second, status), 80);
  qvuni2("desc", second, description, status);
  EXPECT_EQ(description, "      ");
}

// qvunit serves only what needs no description: the actions of the pool's full interface are a program error
// that leaves the pool as it was; the pool's own errors come back with qvunit's trace line after the pool's.
TEST_F(Units, TheShortPoolInterfaceRefusesTheFullOnesActionsAndTracesThePoolsErrors) {
  int unit = new_unit("KEPT", status);
  for (const std::string_view action : {"desc", "tempcopy", "nottempc", "tempc?"}) {
    SCOPED_TRACE(action);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    qvunit(action, unit, status);
    EXPECT_EQ(status.text(), concat("E-Unexpected ACTION:", action));
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVUNIT)"));
    EXPECT_THAT(terminal(), Not(HasSubstr("QVUNI2")));
    Status own;
    std::string description, mark;
    qvuni2("desc", unit, description, own);
    qvuni2("tempc?", unit, mark, own);
    EXPECT_EQ(description, "KEPT  ");
    EXPECT_EQ(mark, "n");
    EXPECT_TRUE(own.blank()) << own.text();
  }

  status.clear();
  qvbas1::qvinternalerroroccurred = false;
  int none = 0;
  qvunit("begin", none, status);
  for (int k = first_unit; k <= last_unit; ++k) {
    qvunit("new", unit, status);
    ASSERT_EQ(unit, k);
  }
  std::string description;
  qvuni2("desc", unit, description, status);
  EXPECT_EQ(description, "      ");  // handed out with a blank description
  take_terminal();
  qvunit("new", unit, status);
  EXPECT_EQ(status.text(), "E - No unit numbers left");
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVUNI2)\n   (E - No unit numbers left)\n"
                                    "   (ERROR RETURN FROM ROUTINE: QVUNIT)"));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);

  // During clean-up a unit still goes back, and the error that is being passed up stays.
  status = "E-Earlier";
  int given_back = 60;
  qvunit("end", given_back, status);
  int bad = last_unit + 1;
  qvunit("end", bad, status);
  EXPECT_EQ(status.text(), "E-Earlier");
  status.clear();
  qvunit("new", unit, status);
  EXPECT_EQ(unit, 60);
}

// While the run is stopping, a unit that has been given back is closed without a word of error: the check that
// it has a file only says so, and its Header-Array mark, gone with it, is not asked for.
TEST_F(Units, ClosingAUnitGivenBackWhileStoppingIsNoError) {
  const int unit = open_unit("given-back", "new");
  close_and_free(unit, "keep", status);
  ASSERT_TRUE(status.blank()) << status.text();
  take_terminal();
  qvsstp(true);
  clseq(unit, "keep", status);
  qvsstp(false);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_EQ(occurrences(terminal(), "There is no file connected to unit"), 1);
  EXPECT_THAT(terminal(), Not(HasSubstr("ERROR")));
}

// The flag of a unit that no slot holds is an internal error, reported under each routine's own name.
TEST_F(Units, HeaderArrayFlagOfAUnitNotInThePool) {
  const std::pair<std::string_view, std::function<void()>> cases[] = {
      {"SetQVIsHAFile", [&] { qvbas1::setqvishafile(77, true, status); }},
      {"GetQVISHAFile", [&] { EXPECT_FALSE(qvbas1::getqvishafile(77, status)); }},
  };
  for (const auto& [name, call] : cases) {
    status.clear();
    take_terminal();
    call();
    EXPECT_EQ(status.text(), "E-Unit not allocated");
    EXPECT_THAT(terminal(), HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", name)));
  }
}

TEST_F(Units, NewReplacesAnExistingFile) {
  write_file("a.txt", "old\n");
  open_unit("a.txt", "NEW");
  EXPECT_EQ(read_file("a.txt"), "");
  EXPECT_THAT(terminal(), HasSubstr("(Existing file 'a.txt' has been deleted.)"));
}

// "nwk" replaces a file exactly as "new" does: the deletion is said once, and the record that proved the new file
// writable is gone.
TEST_F(Units, NewAndNwkReplaceAnExistingFileAndSayItOnce) {
  for (const char* word : {"new", "nwk", "NWK"}) {
    SCOPED_TRACE(word);
    write_file("a.bin", "old contents");
    take_terminal();
    const int unit = open_unit("a.bin", word, "unformatted");
    EXPECT_EQ(occurrences(take_terminal(), "(Existing file 'a.bin' has been deleted.)"), 1);
    EXPECT_EQ(read_file("a.bin"), "");
    close_and_free(unit, "keep", status);
    EXPECT_TRUE(status.blank()) << status.text();
  }
}

// "wro" opens an existing file at its first record, for reading and writing.
TEST_F(Units, AFileOpenedForReadingAndWritingStartsAtItsFirstRecord) {
  write_file("a.txt", "first\nsecond\n");
  const int unit = open_unit("a.txt", "wro");
  std::string line;
  ASSERT_EQ(read_line(unit, line), iostat::ok);
  EXPECT_EQ(line, "first");
  write_line(unit, "other");
  close_and_free(unit, "keep", status);
  EXPECT_EQ(read_file("a.txt"), "first\nother\n");
  EXPECT_TRUE(status.blank()) << status.text();
}

// The status word and the form are matched without regard to case, at exactly their length: anything else is a
// fault of the caller, and nothing is opened.
TEST_F(Units, StatusWordsAndFormsAreMatchedWithoutCaseAtTheirOwnLength) {
  write_file("a.txt", "data\n");
  const struct {
    const char *word, *form;
    bool accepted;
  } cases[] = {{"OLD", "formatted", true},   {"Old", "FORMATTED", true},   {"wRo", "Unformatted", true},
               {"old ", "formatted", false}, {"ol", "formatted", false},   {"old", "formatted ", false},
               {"old", "format", false},     {"", "formatted", false},     {"new", "print", false}};
  const int unit = new_unit("", status);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.word << "\" \"" << c.form << '"');
    Status own;
    take_terminal();
    EXPECT_EQ(opseq2(unit, "a.txt", c.word, c.form, 0, own), c.accepted);
    EXPECT_EQ(own.text(), c.accepted ? "" : "E-Unexpected STATUS or FORM");
    EXPECT_EQ(connection(unit) != nullptr, c.accepted);
    if (!c.accepted) {
      EXPECT_THAT(take_terminal(), HasSubstr("OPSEQ2"));
    }
    clseq(unit, "keep", own);
  }
  EXPECT_EQ(read_file("a.txt"), "data\n");
  free_unit(unit, status);
  EXPECT_TRUE(status.blank()) << status.text();
}

// A formatted file's requested record length, within 80 and the system's longest record, is its unit's width (at
// most 999); without a request the width stays as it was.
TEST_F(Units, ARequestedRecordLengthSetsTheWidthOfTheUnit) {
  const struct {
    const char* word;
    const char* form;
    int requested, used, width;
  } cases[] = {{"new", "formatted", 40, 80, 80},      {"nwk", "formatted", 5000, 5000, 999},
               {"new", "formatted", 0, 0, 123},       {"new", "formatted", 40000, 32000, 999},
               {"old", "formatted", 300, 300, 300},   {"new", "unformatted", 500, 0, 123}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.word << " " << c.form << " " << c.requested);
    write_file("f.txt", "line\n");
    int unit = new_unit("", status);
    qvunit("w123", unit, status);
    ASSERT_TRUE(opseq2(unit, "f.txt", c.word, c.form, c.requested, status));
    EXPECT_EQ(qvwide(unit, status), c.width);
    if (std::string_view(c.form) == "formatted") {
      EXPECT_EQ(record_length_used(c.requested), c.used);
    }
    EXPECT_EQ(read_file("f.txt"), std::string_view(c.word) == "old" ? "line\n" : "");
    close_and_free(unit, "keep", status);
    EXPECT_TRUE(status.blank()) << status.text();
  }
}

// The record length of a text file is its unit's width and no limit on its lines: a longer line is written
// whole.
TEST_F(Units, ALineLongerThanTheRecordLengthIsWrittenWhole) {
  for (const char* word : {"new", "wro"}) {
    SCOPED_TRACE(word);
    write_file("f.txt", "");
    const int unit = new_unit("", status);
    ASSERT_TRUE(opseq2(unit, "f.txt", word, "formatted", 80, status));
    EXPECT_EQ(qvwide(unit, status), 80);
    EXPECT_EQ(write_line(unit, std::string(200, 'x')), iostat::ok);
    close_and_free(unit, "keep", status);
    EXPECT_EQ(read_file("f.txt"), std::string(200, 'x') + "\n");
    EXPECT_TRUE(status.blank()) << status.text();
  }
}

// A name with a zero byte in it is refused as the system refuses a name, and the file named by its part
// before that byte is neither opened nor replaced.
TEST_F(Units, ANameWithAZeroByteReachesNoFile) {
  write_file("a.txt", "data\n");
  const std::string name("a.txt\0b", 7);
  const int unit = new_unit("", status);
  for (const char* word : {"old", "wro", "new", "nwk", "tmp"}) {
    SCOPED_TRACE(word);
    EXPECT_FALSE(opseq2(unit, name, word, "formatted", 0, status));
    EXPECT_EQ(oseq.omess, Oseq::none);
    EXPECT_TRUE(oseq.ohaveios);
    EXPECT_EQ(oseq.oiostat, EINVAL);
    EXPECT_EQ(connection(unit), nullptr);
  }
  EXPECT_EQ(read_file("a.txt"), "data\n");
  EXPECT_THAT(terminal(), Not(HasSubstr("has been deleted")));
  free_unit(unit, status);
  EXPECT_TRUE(status.blank()) << status.text();
}

TEST_F(Units, FailedOpenHarmsNothingAndSaysWhy) {
  for (const char* name : {"in-use", "read-only", "taken"}) write_file(name, "data");
  open_unit("in-use", "old");
  fs::permissions("read-only", fs::perms::owner_read);
  fs::create_directory("folder");
  fs::create_symlink("/dev/null", "device");
  const std::string too_long(300, 'n');
  const struct {
    const char *name, *word;
    int omess;
    bool has_iostat;
  } cases[] = {{"absent", "old", Oseq::missing, false},
               // A blank name is tried like any other, and names no file.
               {" ", "old", Oseq::missing, false},
               {"  ", "new", Oseq::none, true},
               {"taken/absent", "old", Oseq::none, true},
               {"./in-use", "new", Oseq::cannot_delete, false},
               {"read-only", "new", Oseq::cannot_delete, false},
               {"folder", "new", Oseq::cannot_delete, false},
               {"device", "new", Oseq::cannot_delete, false},
               // A file that the system refuses to remove: its reason is not reported.
               {"/proc/sys/kernel/hostname", "new", Oseq::cannot_delete, false},
               {"folder", "old", Oseq::none, true},
               {"taken", "tmp", Oseq::none, true},
               {"no/folder", "new", Oseq::none, true},
               // A name that the system refuses is a failed opening, with the system's error number.
               {too_long.c_str(), "old", Oseq::none, true},
               {too_long.c_str(), "new", Oseq::none, true},
               {too_long.c_str(), "res", Oseq::none, true}};
  const int unit = new_unit("", status);
  for (const auto& c : cases) {
    EXPECT_FALSE(opseq2(unit, c.name, c.word, "formatted", 0, status)) << c.name;
    EXPECT_EQ(oseq.omess, c.omess) << c.name;
    EXPECT_EQ(oseq.ohaveios, c.has_iostat) << c.name;
    EXPECT_FALSE(oseq.oinqerr) << c.name;
    EXPECT_EQ(connection(unit), nullptr);
  }
  EXPECT_TRUE(status.blank());
  for (const char* name : {"in-use", "read-only", "taken"}) EXPECT_EQ(read_file(name), "data");
}

// A data file that another run replaces while this one reads it (a result that it renames over the name), or
// that is written over in place, is not opened again as if it were the same file; a file that is no input of
// the run may change as it likes.
TEST_F(Units, AnInputThatIsReplacedOrChangedIsNotReadAgain) {
  const auto replace = [](const std::string& name) {
    write_file("new-version", "other data");
    fs::rename("new-version", name);
  };
  const auto rewrite = [](const std::string& name) { write_file(name, "data, longer"); };
  const struct {
    std::string data, other;
    std::function<void(const std::string&)> change;
  } cases[] = {{"replaced.har", "other1.har", replace}, {"written.har", "other2.har", rewrite}};
  const int unit = new_unit("", status);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    for (const std::string& name : {c.data, c.other}) write_file(name, "data");
    input_data_files = {c.data};
    for (int opening = 1; opening <= 2; ++opening) {
      for (const std::string& name : {c.data, c.other}) {
        EXPECT_TRUE(opseq2(unit, name, "old", "formatted", 0, status)) << name;
        clseq(unit, "keep", status);
      }
    }
    ASSERT_TRUE(status.blank()) << terminal();
    c.change(c.data);
    c.change(c.other);
    EXPECT_TRUE(opseq2(unit, c.other, "old", "formatted", 0, status));
    clseq(unit, "keep", status);
    EXPECT_FALSE(opseq2(unit, c.data, "old", "formatted", 0, status));
    EXPECT_EQ(status.text(), "E-Input file changed during the run");
    EXPECT_EQ(connection(unit), nullptr);
    EXPECT_THAT(terminal(), HasSubstr("%% The file '" + c.data +
                                      "'\n    has been replaced or changed since this run first read it.\n"
                                      "    It is a data file of this run. (Another run may have written it.)\n"
                                      "    This run stops: what it would read now may not fit what it has read."));
    status = "";
  }
  input_data_files.clear();
}

TEST_F(Units, ClosingDeletesTemporaryCopiesAndWorksAfterAnError) {
  const int copy = open_unit("copy", "new"), kept = open_unit("kept", "new"),
            scratch = open_unit("scratch", "new");
  mark_temporary_copy(copy, true, status);
  write_line(kept, "text");
  status = "E-Earlier";
  clseq(copy, "keep", status);
  clseq(kept, "other", status);
  close_and_free(scratch, "delete", status);
  clseq(scratch, "keep", status);
  EXPECT_EQ(status.text(), "E-Earlier");
  EXPECT_THAT(list_directory(), ElementsAre("kept"));
  EXPECT_EQ(read_file("kept"), "text\n");
  EXPECT_THAT(terminal(), Not(HasSubstr("ERROR RETURN")));

  status.clear();
  take_terminal();
  clseq(kept, "keep", status);
  EXPECT_EQ(status.text(), "E-No file connected to unit");
  // The trace names the check and the close that was asked for, and nothing that was not called.
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVFLATUN)"));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: CLSEQ)"));
  EXPECT_THAT(terminal(), Not(HasSubstr("CLFILE")));
}

// A close is made in clean-up as well, so it takes no memory: with any one request refused, a file to be
// deleted (with a name too long to be held without the heap) is deleted and its unit let go, with no error.
TEST_F(Units, ClosingAFileToBeDeletedTakesNoMemory) {
  constexpr std::string_view name = "a_work_file_with_a_rather_long_name";
  for (std::size_t size = 1; size <= 200; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    const int unit = open_unit(name, "new");
    write_line(unit, "text");
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { clfile(unit, "delete", status); });
    EXPECT_FALSE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "") << take_terminal();
    EXPECT_EQ(connection(unit), nullptr);
    EXPECT_FALSE(fs::exists(name));
    free_unit(unit, status);
  }
}

// A close whose records cannot be written (here: the file-size limit of the process) is tried four times, and
// then reported, unless an error is already being reported. clseq rewinds first, so there the records that
// cannot be written are a failed rewind, and the close is not made; a file to be deleted is not rewound.
// While the run is stopping, a unit that has lost its file is no error, and a word other than keep or delete
// closes nothing.
TEST_F(Units, ClosingIsTriedFourTimesAndReportedOnlyOutsideCleanUp) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit saved = limit;
  const auto unwritable = [&](const char* name) {
    const int unit = open_unit(name, "new");
    write_line(unit, std::string(100000, 'x'));  // stays in the buffer
    return unit;
  };
  const int first = unwritable("first"), second = unwritable("second"), deleted = unwritable("deleted"),
            while_stopping = unwritable("while-stopping");
  limit.rlim_cur = 50000;  // more than the terminal output of the test
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  clseq(first, "keep", status);
  EXPECT_EQ(status.text(), "E-ERROR REWINDING FILE");
  EXPECT_THAT(terminal(), HasSubstr(concat("    ** ERROR rewinding file attached to unit number ",
                                           edit_i(first, 6), ".")));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVREW)\n   (E-ERROR REWINDING FILE)\n"
                                    "   (ERROR RETURN FROM ROUTINE: CLSEQ)"));
  EXPECT_THAT(terminal(), Not(HasSubstr("CLFILE")));
  EXPECT_NE(connection(first), nullptr);
  status.clear();
  take_terminal();
  clfile(first, "keep", status);
  EXPECT_EQ(status.text(), "E-Error closing unit");
  EXPECT_THAT(terminal(), HasSubstr(concat("    ** ERROR closing file attached to unit number ",
                                           edit_i(first, 6), ".\n       (IOSTAT value is ", edit_i(EFBIG, 6),
                                           ".)")));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: CLFILE)"));
  EXPECT_EQ(connection(first), nullptr);
  // A file that is to be deleted is not rewound: its records need not be written.
  status.clear();
  take_terminal();
  clseq(deleted, "delete", status);
  EXPECT_TRUE(status.blank()) << terminal();
  EXPECT_EQ(connection(deleted), nullptr);
  EXPECT_FALSE(std::filesystem::exists("deleted"));
  // While the run is stopping, a failed rewind does not stop the close.
  qvsstp(true);
  clseq(while_stopping, "keep", status);
  qvsstp(false);
  EXPECT_EQ(status.text(), "E-ERROR REWINDING FILE");
  EXPECT_EQ(connection(while_stopping), nullptr);
  EXPECT_THAT(terminal(), Not(HasSubstr("CLSEQ")));
  take_terminal();
  status = "E-Error closing unit";
  clseq(second, "keep", status);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(status.text(), "E-Error closing unit");
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(connection(second), nullptr);

  status.clear();
  const int given_back = open_unit("given-back", "new");
  close_and_free(given_back, "keep", status);
  qvsstp(true);
  clfile(given_back, "keep", status);
  EXPECT_TRUE(status.blank());
  EXPECT_THAT(terminal(), HasSubstr(" [QVFLATUN. %% There is no file connected to unit "));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  const int kept = open_unit("kept", "new");
  clfile(kept, "Keep", status);
  EXPECT_EQ(status.text(), "E-Unexpected status");
  EXPECT_NE(connection(kept), nullptr);
  qvsstp(false);
}

// The word of a close, with trailing blanks ignored and case significant, decides what becomes of the file: a
// converted temporary copy goes whatever is asked, and loses its mark; another word is the program's fault,
// unless an error is already being reported, when the file is kept with a note that says so.
TEST_F(Units, TheWordOfACloseDecidesWhatBecomesOfTheFile) {
  const struct {
    std::string_view word;
    bool copy;
    std::string_view pending, status;
    bool kept, closed, internal;
    std::string_view shown;
  } cases[] = {
      {"keep", false, "", "", true, true, false, ""},
      {"keep   ", true, "", "", false, true, false, ""},
      {"delete ", false, "", "", false, true, false, ""},
      {"keep", true, "E-Earlier", "E-Earlier", false, true, false, ""},
      {"close", false, "E-Earlier", "E-Earlier", true, true, false,
       "  (In subroutine CLFILE,\n   status set to 'keep' for file in fatal error situation.)\n"},
      {"Keep", false, "", "E-Unexpected status", true, false, true, " Status must be lowercase 'keep' or 'delete'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    write_file("closed", "line\n");
    status.clear();
    const int unit = open_unit("closed", "old");
    if (c.copy) mark_temporary_copy(unit, true, status);
    take_terminal();
    qvbas1::qvinternalerroroccurred = false;
    if (!c.pending.empty()) status = c.pending;
    clfile(unit, c.word, status);
    EXPECT_EQ(status.text(), c.status);
    EXPECT_EQ(file_exists("closed"), c.kept);
    EXPECT_EQ(connection(unit) == nullptr, c.closed);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, c.internal);
    const std::string shown = take_terminal();
    if (c.shown.empty()) {
      EXPECT_EQ(shown, "");
    } else {
      EXPECT_THAT(shown, HasSubstr(c.shown));
    }
    if (c.closed) {
      std::string mark;
      Status own;
      int asked = unit;
      qvuni2("tempc?", asked, mark, own);
      EXPECT_EQ(mark, "n");
    }
    status.clear();
    if (!c.closed) clseq(unit, "delete", status);
    free_unit(unit, status);
    EXPECT_EQ(status.text(), "");
  }
}

TEST_F(Units, TextFilesArePositionedByLines) {
  write_file("a.txt", "one\r\n\nthree");
  const int unit = open_unit("a.txt", "wro");
  ASSERT_TRUE(endseq(unit, "formatted", status));
  write_line(unit, "four");
  EXPECT_EQ(read_file("a.txt"), "one\r\n\nthree\nfour\n");
  qvbsp(unit, 4, status);
  std::string line;
  read_line(unit, line);
  EXPECT_EQ(line, "one");
  write_line(unit, "last");
  EXPECT_EQ(read_file("a.txt"), "one\r\nlast\n");
  EXPECT_EQ(read_line(unit, line), iostat::end_of_file);
}

TEST_F(Units, BufferedBytesAgreeWithAPlainCopy) {
  Connection& file = *connection(open_unit("bytes", "new", "unformatted"));
  const auto below = [](std::size_t limit) {
    return static_cast<std::size_t>(uniform_random() * static_cast<float>(limit));
  };
  std::string expected;
  for (int step = 0; step < 600; ++step) {
    const std::size_t at = step % 2 ? below(expected.size()) : static_cast<std::size_t>(file.position());
    std::string bytes(below(step % 7 ? 3000 : 150000), static_cast<char>(step));
    file.seek(static_cast<std::int64_t>(at));
    if (step % 50 == 49) {
      ASSERT_EQ(file.truncate(), iostat::ok);
      expected.resize(at);
    } else if (step % 3 != 0) {
      ASSERT_EQ(file.write(bytes.data(), bytes.size()), iostat::ok);
      expected.replace(at, bytes.size(), bytes);
    } else if (at + bytes.size() > expected.size()) {
      ASSERT_EQ(file.read(bytes.data(), bytes.size()), iostat::end_of_file);
    } else {
      ASSERT_EQ(file.read(bytes.data(), bytes.size()), iostat::ok);
      ASSERT_TRUE(bytes == expected.substr(at, bytes.size())) << step;
    }
  }
  EXPECT_TRUE(read_file("bytes") == expected);
}

// A result takes its name at the end of the run while its unit may still be open: what was written, up to the
// last byte, is under the name at once, for whoever opens it there, and closing the unit later changes nothing.
// The file is read through a descriptor of its own (read_file would first flush the run's unit).
TEST_F(Units, ACommittedResultHoldsEverythingWrittenBeforeItsUnitIsClosed) {
  const auto on_disk = [](const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  results_held_until_the_end = true;
  for (const std::string_view form : {"unformatted", "formatted"}) {
    SCOPED_TRACE(form);
    const std::string name = concat("result.", form);
    write_file(name, "the file of an earlier run");
    const int unit = open_unit(name, "res", form);
    Connection& file = *connection(unit);
    std::string expected;
    for (const std::size_t size : {10, 150000, 7}) {
      const std::string bytes(size, static_cast<char>('a' + expected.size() % 26));
      if (form == "formatted") {
        ASSERT_EQ(file.write_line(bytes), iostat::ok);
        expected += bytes + "\n";
      } else {
        ASSERT_EQ(file.write(bytes.data(), bytes.size()), iostat::ok);
        expected += bytes;
      }
    }
    EXPECT_EQ(on_disk(name), "the file of an earlier run");
    commit_result_files(status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_TRUE(on_disk(name) == expected) << on_disk(name).size() << " bytes of " << expected.size();
    clseq(unit, "keep", status);
    EXPECT_TRUE(on_disk(name) == expected);
    EXPECT_FALSE(file_exists(name + ".incomplete"));
  }
}

TEST_F(Units, EndOfABinaryFileMustBeAWholeRecord) {
  const std::string record("\2\0\0\0ab\2\0\0\0", 10);
  write_file("good", record + record);
  write_file("cut", record + record.substr(0, 9));
  const int unit = open_unit("good", "old", "unformatted");
  EXPECT_TRUE(endseq(unit, "header", status));
  qvbsp(unit, 1, status);
  EXPECT_EQ(connection(unit)->position(), 10);
  const int cut = open_unit("cut", "old", "unformatted");
  take_terminal();
  EXPECT_FALSE(endseq(cut, "header", status));
  EXPECT_EQ(status.text(), "E-Read error");
  // The read error names the unit and its I/O status, and nothing more, before the routine's trace.
  EXPECT_THAT(lines_of(terminal()),
              ElementsAre("  ", concat("   **STOP since error during read from unit number ", qvaitc(cut), "."),
                          "      (IOSTAT value is 5017.)", "  ", "   (ERROR RETURN FROM ROUTINE: ENDSEQ)",
                          "   (E-Read error)"));
}

// A caller of endseq names its own failure: after the read error's report and endseq's trace, the status is
// the caller's reason, with its trace (and the internal-error notice for a file of the run's own); a lack of
// memory stays the lack of memory it is.
TEST_F(Units, ACallerOfEndseqFailsAsItNamesItAfterTheReadError) {
  const std::string record("\2\0\0\0ab\2\0\0\0", 10);
  write_file("cut", record + record.substr(0, 9));
  for (const bool internal : {false, true}) {
    SCOPED_TRACE(internal ? "internal" : "the caller's");
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    const int cut = open_unit("cut", "old", "unformatted");
    take_terminal();
    {
      const Routine routine("CALLER", status);
      if (!endseq(cut, "header", status))
        fail_after_endseq(routine, "E-Could not go to end of file", internal);
    }
    EXPECT_EQ(status.text(), "E-Could not go to end of file");
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, internal);
    const std::string said = terminal();
    EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5017.)"));
    const std::size_t endseq_trace = said.find("(ERROR RETURN FROM ROUTINE: ENDSEQ)");
    const std::size_t caller_trace = said.find("(ERROR RETURN FROM ROUTINE: CALLER)");
    ASSERT_NE(endseq_trace, std::string::npos) << said;
    ASSERT_NE(caller_trace, std::string::npos) << said;
    EXPECT_LT(endseq_trace, caller_trace);
    EXPECT_THAT(said.substr(caller_trace), HasSubstr("(E-Could not go to end of file)"));
    EXPECT_EQ(said.find("(ERROR RETURN FROM ROUTINE: CALLER)", caller_trace + 1), std::string::npos) << said;
    clseq(cut, "keep", status);
  }
  qvbas1::qvinternalerroroccurred = false;
  status.clear();
  status = insufficient_memory;
  take_terminal();
  {
    const Routine routine("CALLER", status);
    fail_after_endseq(routine, "E-Could not go to end of file");
  }
  EXPECT_TRUE(lacks_memory(status));
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: CALLER)"));
}

// The type of the file decides how its records are read: a type of the other form is a read error, reported
// with its I/O status, and leaves the file unpositioned.
TEST_F(Units, EndOfAFileIsFoundOnlyByReadsOfItsOwnForm) {
  const std::string record("\2\0\0\0ab\2\0\0\0", 10);
  write_file("binary", record + record);
  write_file("text", "one\ntwo\n");
  const struct {
    std::string_view name, form, type;
    bool done;
  } cases[] = {
      {"binary", "unformatted", "header", true},     {"binary", "unformatted", "UNFORMATTED", true},
      {"binary", "unformatted", "formatted", false}, {"text", "formatted", "Formatted", true},
      {"text", "formatted", "header", false},        {"text", "formatted", "unformatted", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.name, " as ", c.type));
    status.clear();
    const int unit = open_unit(c.name, "old", c.form);
    take_terminal();
    EXPECT_EQ(endseq(unit, c.type, status), c.done);
    const std::string shown = take_terminal();
    if (c.done) {
      EXPECT_TRUE(status.blank()) << shown;
      EXPECT_EQ(connection(unit)->position(), connection(unit)->size());
    } else {
      EXPECT_EQ(status.text(), "E-Read error");
      EXPECT_THAT(shown, HasSubstr(concat("**STOP since error during read from unit number ", qvaitc(unit), ".")));
      EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5001.)"));
      EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ENDSEQ)"));
    }
    status.clear();
    close_and_free(unit, "keep", status);
    EXPECT_TRUE(status.blank());
  }
}

TEST_F(Units, FileNameLineIsSplitWhenLong) {
  const std::string name(54, 'n');
  qviefn(0, open_unit(name, "new"), "Equations file is", status);
  qviefn(0, open_unit(name + "n", "new"), "Equations file is", status);
  EXPECT_THAT(lines_of(terminal()), ElementsAre(" (Equations file is '" + name + "'.)", " (Equations file is",
                                                "   '" + name + "n'.)"));
}

TEST_F(Units, LongFileNameIsNotWrappedWhileAnErrorIsPassedUp) {
  const std::string name(100, 'n');
  const int unit = open_unit(name, "new");
  qviefn(0, unit, "Equations file is", status);
  const std::vector<std::string> wrapped = lines_of(take_terminal());
  EXPECT_GT(wrapped.size(), 2u);
  for (const std::string& line : wrapped) EXPECT_LE(line.size(), 80u) << line;
  status = "E-Earlier";
  qviefn(0, unit, "Equations file is", status);
  EXPECT_THAT(lines_of(terminal()), ElementsAre(" (Equations file is", "  '" + name + "'.)"));
  EXPECT_EQ(status.text(), "E-Earlier");
}

TEST_F(Units, EmptyingADirectoryLeavesItsSubdirectories) {
  fs::create_directories("work/inner");
  write_file("work/a", "");
  write_file("work/read-only", "");
  fs::permissions("work/read-only", fs::perms::owner_read);
  write_file("work/inner/b", "");
  qvdfld("work ");
  qvdfld("absent");
  EXPECT_THAT(list_directory("work"), ElementsAre("inner"));
  EXPECT_TRUE(file_exists("work/inner/b"));
}

// The name loses its trailing blanks down to its trimmed length, which is one blank for a name all of blanks.
TEST_F(Units, ADirectoryNamedByBlanksIsTheOneNamedByOneBlank) {
  fs::create_directories(" ");
  write_file(" /a", "");
  write_file("b", "");
  qvdfld("   ");
  EXPECT_THAT(list_directory(" "), ::testing::IsEmpty());
  EXPECT_TRUE(file_exists("b"));
}

}  // namespace
}  // namespace yarv::test
