#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "files/files.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class Opening : public RunTest {
 protected:
  Opening() {
    qvsefo(true);
    qvseci(true);
    qvsrec(true);
  }
  const int unit = new_unit("TEST", status);
};

TEST_F(Opening, AFailureIsExplainedButIsNoError) {
  EXPECT_FALSE(opflpn(unit, "none.har", "old", "header", status));
  EXPECT_EQ(take_terminal(),
            "  \n  %% UNABLE TO OPEN EXISTING FILE 'none.har'.\n   It seems that the file does not exist.\n");
  EXPECT_FALSE(opflpn(unit, "no/such/directory", "new", "print", status));
  EXPECT_THAT(terminal(), HasSubstr("UNABLE TO CREATE NEW FILE 'no/such/directory'."));
  EXPECT_EQ(status.text(), "");
}

// A blank or empty name is tried like any other and names no file: an existing file of that name does not
// exist, and a new one cannot be made, with the system's reason.
TEST_F(Opening, ABlankNameIsTriedAndNamesNoFile) {
  for (const char* name : {"", "   "}) {
    SCOPED_TRACE(testing::Message() << '"' << name << '"');
    EXPECT_FALSE(opflpn(unit, name, "old", "header", status));
    EXPECT_EQ(take_terminal(),
              "  \n  %% UNABLE TO OPEN EXISTING FILE ''.\n   It seems that the file does not exist.\n");
    EXPECT_FALSE(opflpn(unit, name, "new", "formatted", status));
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("UNABLE TO CREATE NEW FILE ''."));
    EXPECT_THAT(shown, HasSubstr(concat("[IOSTAT value is ", std::to_string(ENOENT), ".]")));
    EXPECT_EQ(status.text(), "");
  }
}

// What of a file of the run's own is gone, after its opener has failed: the file, its folder, or neither.
TEST_F(Opening, ALostFileOfTheRunIsTheUsersErrorThatSaysWhatIsGone) {
  std::filesystem::create_directory("barred.slc");
  const struct {
    const char* name;
    bool created;
    const char* said;
  } cases[] = {
      {"gone.slc", false,
       "This run wrote the file 'gone.slc',\n    and it is gone: it was removed while the run used it."},
      {"barred.slc", false, "The file 'barred.slc'\n    could not be opened again, though this run wrote it."},
      {"no/such/folder/new.har", true,
       "The folder of the file 'no/such/folder/new.har'\n    is gone: it was removed while the run used it."},
      {"barred.slc", true, "The file 'barred.slc'\n    could not be created."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    Status lost;
    {
      const Routine routine("LOST", lost);
      refuse_lost_run_file(routine, each.name, each.created, "E-Reason of the caller");
    }
    EXPECT_EQ(lost.text(), "E-Reason of the caller");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr(each.said));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: LOST)"));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
}

TEST_F(Opening, AFileThatTheRunHasOpenIsNotReplaced) {
  write_file("data", "precious\n");
  ASSERT_TRUE(opflpn(unit, "data", "old", "formatted", status));
  const int other = new_unit("OTHER", status);
  EXPECT_FALSE(opflpn(other, "./data", "new", "header", status));
  EXPECT_THAT(terminal(), HasSubstr("already exists but cannot be deleted"));
  EXPECT_FALSE(can_write_file(other, "./data", "header", status));
  EXPECT_EQ(read_file("data"), "precious\n");
}

// A file that the system refuses to remove is told as such, without the system's I/O status.
TEST_F(Opening, AFileThatCannotBeRemovedIsNotReplaced) {
  EXPECT_FALSE(opflpn(unit, "/proc/sys/kernel/hostname", "new", "formatted", status));
  EXPECT_THAT(terminal(), HasSubstr("already exists but cannot be deleted"));
  EXPECT_THAT(terminal(), Not(HasSubstr("IOSTAT")));
  EXPECT_EQ(status.text(), "");
}

// Each opening is echoed in one line with the file's name, in the words of its status and type; only a file
// opened as type "header" carries the Header-Array mark, and only a file opened "old" has its creation information
// read and shown.
TEST_F(Opening, EachOpeningIsEchoedInTheWordsOfItsStatusAndType) {
  write_file("lines.txt", "one\n");
  const struct {
    const char* name;
    const char* status_word;
    const char* type;
    const char* echo;
    bool header_array;
  } cases[] = {
      {"lines.txt", "wro", "formatted", "Opened, for writing, text file", false},
      {"lines.txt", "old", "FORMATTED", "Opened, as text, existing file", false},
      {"made.har", "new", "header", "Opened new header file", true},
      {"made.bin", "nwk", "unformatted", "Opened new binary file", false},
      {"made.prn", "new", "print", "Opened new print file", false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.echo);
    ASSERT_TRUE(opflpn(unit, each.name, each.status_word, each.type, status));
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr(concat("(", each.echo, " '", each.name, "'.)")));
    const bool existing = std::string_view(each.status_word) == "old";
    EXPECT_EQ(shown.find("(There is no CREATION information on this file.)") != std::string::npos, existing);
    EXPECT_EQ(qvbas1::getqvishafile(unit, status), each.header_array);
    clseq(unit, "keep", status);
    EXPECT_EQ(status.text(), "");
  }
  EXPECT_EQ(read_file("lines.txt"), "one\n");
}

TEST_F(Opening, AFileThatIsNoHeaderArrayFileIsClosedAgainWithAWarning) {
  write_file("text.har", "This is only a text, not a binary file.\n");
  EXPECT_FALSE(opflpn(unit, "text.har", "old", "header", status));
  EXPECT_EQ(status.text(), "W-Problem reading Creation Information");
  EXPECT_THAT(terminal(), HasSubstr("(Is this file really a Header Array file?)"));
  EXPECT_EQ(qvwrn("hm"), 1);
  EXPECT_EQ(connection(unit), nullptr);
  EXPECT_TRUE(file_exists("text.har"));
}

// A line of what the opener says that the LOG cannot take ends the opening with the opener's trace line last,
// whether it explains a failure or warns about the creation information. Each case in a run of its own: the
// stopped LOG leaves the run frame unusable for another.
class OpeningAtFullLog : public Opening {
 protected:
  void expect_traced(std::string_view name, std::string_view line, std::string_view ends_with) {
    const auto open = [&] {
      if (!opsfpn(unit, name, "old", "header", 0, status) && status.text().empty()) status = "W-none";
    };
    const std::int64_t room = room_halfway_into(line, open, status, ends_with);
    ASSERT_GE(room, 0);
    take_terminal();
    {
      NearlyFullLog log(room, status);
      EXPECT_FALSE(opsfpn(unit, name, "old", "header", 0, status));
    }
    const std::string shown = take_terminal();
    expect_traced_last_and_once(routines_traced_at_full_log(shown, status, line), "OPSFPN", shown);
  }
};

TEST_F(OpeningAtFullLog, TheExplanationOfAFailure) {
  expect_traced("none.har", "It seems that the file does not exist.", "W-none");
}

TEST_F(OpeningAtFullLog, TheWarningAboutCreationInformation) {
  write_file("text.har", "This is only a text, not a binary file.\n");
  expect_traced("text.har", "(Is this file really a Header Array file?)", "W-Problem reading Creation Information");
}

// The line that names the missing folder of a given name, once it cannot be written, ends the opening with the
// write error in place of the failure it begins, in batch and for an essential file.
class FolderAtFullLog : public Opening {
 protected:
  void expect_traced(const std::function<void()>& open, std::string_view routine, std::string_view refusal) {
    constexpr std::string_view line = "The folder 'nowhere' does not exist.";
    const std::int64_t room = room_halfway_into(line, open, status, refusal);
    ASSERT_GE(room, 0);
    take_terminal();
    {
      NearlyFullLog log(room, status);
      open();
    }
    const std::string shown = take_terminal();
    const std::vector<std::string> traced = routines_traced_at_full_log(shown, status, line);
    expect_traced_last_and_once(traced, routine, shown);
    EXPECT_EQ(std::count(traced.begin(), traced.end(), "OPSFL "), 1) << shown;
  }
};

TEST_F(FolderAtFullLog, InBatch) {
  qvsrec(false);
  expect_traced([&] { opflps(unit, "old", "header", "nowhere/data", ".har", status); }, "OPFLPS",
                "E-The folder of the file does not exist");
}

TEST_F(FolderAtFullLog, ForAnEssentialFile) {
  const OpenRequest essential{.status_word = "old", .type = "header", .name = "nowhere/data.har", .essential = true};
  expect_traced([&] { opsfl(unit, essential, status); }, "OPSFL ", "E-Unable to open an essential file");
}

// The name opened, the line that echoes the opening and the lines that explain a failure or warn about the
// creation information are texts made in memory. Every allocation that an opening makes is refused in turn: no
// std::bad_alloc leaves the opener, which fails under its own name.
TEST_F(Opening, ARefusedAllocationIsTheOpenersOwnFailure) {
  const std::string header_file = "a header file with a name longer than a string holds in place.har";
  ASSERT_TRUE(opflpn(unit, header_file, "new", "header", status));
  clseq(unit, "keep", status);
  write_file("text.har", "This is only a text, not a binary file.\n");
  ASSERT_EQ(status.text(), "") << terminal();
  struct Case {
    std::string_view what;
    std::string name;
    std::string_view status_word;
    std::string_view type;
    bool opens;
  } cases[] = {
      {"existing", header_file, "old", "header", true},
      {"for writing", header_file, "wro", "header", true},
      {"created", "a text file with a name longer than a string holds in place.txt", "new", "formatted", true},
      {"missing", "a missing file with a name longer than a string holds in place.har", "old", "header", false},
      {"not a Header Array file", "text.har", "old", "header", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      take_terminal();
      bool opened = false;
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { opened = opsfpn(unit, c.name, c.status_word, c.type, 0, status); });
      const std::string said = take_terminal();
      const std::string outcome(status.text());
      status.clear();
      if (connection(unit)) clseq(unit, "keep", status);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << outcome;
      // A refusal that leaves the opening done, or its failure explained, is no failure of the opener.
      if (outcome.empty() || outcome.starts_with("W-")) {
        EXPECT_EQ(opened, c.opens);
        continue;
      }
      EXPECT_FALSE(opened);
      EXPECT_EQ(outcome, "E-Insufficient memory");
      EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory")) << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: OPSFPN)"), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

// A file that the run reads back, such as an Environment file, has its creation information read when it is
// opened, and shown. Memory refused for that reading is no problem of the file: the opening of a file given
// by its name is then the lack of memory, with OPSFL's trace once, not a file that "could not be read" and so
// is not opened. Every allocation of such an opening, in batch, is refused in turn.
TEST_F(Opening, ARefusedAllocationWhileTheCreationInformationIsReadIsALackOfMemory) {
  qvsrec(false);
  const struct {
    std::string_view written;
    std::string_view opened;
  } cases[] = {{"header", "unformatted"}, {"header", "header"}, {"unformatted", "unformatted"},
               {"formatted", "formatted"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.written, " opened as ", c.opened));
    ASSERT_TRUE(opflpn(unit, "made.env", "new", c.written, status));
    wrcref(unit, "MAKER 1.0", c.written, status);
    clseq(unit, "keep", status);
    ASSERT_EQ(status.text(), "") << terminal();
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      take_terminal();
      OpenResult result;
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { result = opflps(unit, "old", c.opened, "made", ".env", status); });
      const std::string said = take_terminal();
      const std::string outcome(status.text());
      const bool connected = connection(unit) != nullptr;
      status.clear();
      if (connected) clseq(unit, "keep", status);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << outcome;
      if (result.opened) {
        EXPECT_TRUE(outcome.empty()) << outcome;
        continue;
      }
      // The file whose creation information could not be read is closed again.
      if (said.find("(ERROR RETURN FROM ROUTINE: RCREPW)") != std::string::npos) {
        EXPECT_FALSE(connected) << said;
      }
      EXPECT_EQ(outcome, "E-Insufficient memory") << said;
      EXPECT_THAT(said, Not(HasSubstr("could not be read"))) << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: OPSFL )"), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

// The opener makes the full name of the file, the question for a name and the report of a missing folder in
// memory of its own. Every allocation of an opening by a given name, by an answer or by a default name is refused
// in turn: no std::bad_alloc leaves it; the opening is done as without the refusal or is OPSFL's lack of memory,
// traced once.
TEST_F(Opening, ARefusedAllocationOfTheOpenerIsItsOwnFailure) {
  const std::string long_name = "a header file with a name longer than a string holds in place";
  ASSERT_TRUE(opflpn(unit, long_name + ".har", "new", "header", status));
  clseq(unit, "keep", status);
  ASSERT_EQ(status.text(), "") << terminal();
  const std::string missing_folder = "a folder that is not there with a long name/" + long_name;
  const std::string answer = long_name + "\n";
  struct Case {
    std::string_view what;
    bool recovery;
    OpenRequest request;
    std::string_view typed;
    std::string_view outcome;  // the status without a refusal
  } cases[] = {
      {"a given name", false, {.status_word = "old", .type = "header", .name = long_name, .suffix = ".har"}, "", ""},
      {"a name in a missing folder", false,
       {.status_word = "old", .type = "header", .name = missing_folder, .suffix = ".har"}, "",
       "E-The folder of the file does not exist"},
      {"an answer", true, {.status_word = "old", .type = "header", .suffix = ".har"}, answer, ""},
      {"a default name", true,
       {.status_word = "old", .type = "header", .suffix = ".har", .default_name = long_name}, "\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qvsrec(c.recovery);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      type(c.typed);
      take_terminal();
      OpenResult result;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { result = opsfl(unit, c.request, status); });
      const std::string said = take_terminal();
      const std::string outcome(status.text());
      status.clear();
      if (connection(unit)) clseq(unit, "keep", status);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << said;
      if (outcome == c.outcome) {
        EXPECT_EQ(result.opened, c.outcome.empty()) << said;
        continue;
      }
      EXPECT_FALSE(result.opened);
      EXPECT_EQ(outcome, "E-Insufficient memory") << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: OPSFL )"), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

// The question whether to try another name, the answer and the line that gives up are made in memory. Every
// allocation that the question makes is refused in turn: no std::bad_alloc leaves it, and it fails under its
// own name, traced once.
TEST_F(Opening, ARefusedAllocationOfTheQuestionForAnotherNameIsItsOwnFailure) {
  const struct {
    std::string_view typed;
    bool again;
  } cases[] = {{"y\n", true}, {"\n", true}, {"n\n", false}, {"x\nN\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      type(c.typed);
      take_terminal();
      bool again = false;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { again = qvdfnm(status); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << said;
      if (!status.failed()) {
        EXPECT_EQ(again, c.again) << said;
        continue;
      }
      ++refused;
      EXPECT_FALSE(again);
      EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVDFNM)"), 1) << said;
    }
    EXPECT_GT(refused, 0);
    status.clear();
    type(c.typed);
    EXPECT_EQ(qvdfnm(status), c.again);
    EXPECT_EQ(status.text(), "");
  }
}

TEST_F(Opening, ANameIsAskedForUntilAFileOpens) {
  write_file("RUN1.SL4", "");
  type("\ny\n missing\n\nRUN1.SL4\n");
  const OpenResult result = opsfl(unit, {"old", "formatted", {}, ".sl4", "first"}, status);
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.name, "RUN1.SL4");
  const std::string dialogue = terminal();
  EXPECT_THAT(dialogue, HasSubstr("EXISTING FILE 'first.sl4'"));
  EXPECT_EQ(dialogue.find("CARRIAGE-RETURN"), dialogue.rfind("CARRIAGE-RETURN"));
}

TEST_F(Opening, GivingUpIsAnErrorOnlyInBatchOrForAnEssentialFile) {
  type("none\nn\n");
  EXPECT_FALSE(opfile(unit, "old", "formatted", status).opened);
  EXPECT_THAT(terminal(), HasSubstr("(Not attempting again to open the file.)"));
  EXPECT_EQ(opflps(unit, "old", "header", "none", ".har", status).name, "none.har");
  EXPECT_EQ(status.text(), "");
  opsfl(unit, {.status_word = "old", .type = "header", .name = "none", .essential = true}, status);
  EXPECT_EQ(status.text(), "E-Unable to open an essential file");
  status.clear();
  qvsrec(false);
  // A name that was given, not asked for, fails for what happened to it: no input was unexpected.
  opflps(unit, "old", "header", "none", ".har", status);
  EXPECT_EQ(status.text(), "E-Unable to open existing file");
  status.clear();
  std::filesystem::create_directory("taken.har");
  opflps(unit, "new", "header", "taken", ".har", status);
  EXPECT_EQ(status.text(), "E-Unable to create new file");
  EXPECT_THAT(terminal(), HasSubstr("UNABLE TO CREATE NEW FILE 'taken.har'."));
  status.clear();
  type("\n");
  opfile(unit, "old", "formatted", status);
  EXPECT_EQ(status.text(), "E-Unexpected input in non-recovery mode");
}

// A default name that cannot be offered is the program's fault, found after the request for a name and before
// the offer.
TEST_F(Opening, ADefaultNameThatCannotBeOfferedIsAnInternalError) {
  std::string long_name;  // 509 characters that name the file "ddd"
  for (int k = 0; k < 253; ++k) long_name += "./";
  long_name += "ddd";
  const struct {
    std::string_view default_name;
    std::optional<std::string_view> suffix;
    std::string_view reason;
  } cases[] = {
      {"  ", {}, "E-Unexpected DEFNM"},
      {long_name, ".sl4", "E-DEFNM plus SUFFIX too long"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    qvbas1::qvinternalerroroccurred = false;
    type("answer\n");
    take_terminal();
    const OpenResult result = opsfl(
        unit, {.status_word = "new", .type = "formatted", .suffix = each.suffix, .default_name = each.default_name},
        status);
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(status.text(), each.reason);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    const std::string dialogue = take_terminal();
    EXPECT_THAT(dialogue, HasSubstr("Input the full name"));
    EXPECT_THAT(dialogue, Not(HasSubstr("CARRIAGE-RETURN")));
    EXPECT_FALSE(file_exists("answer"));
    status.clear();
  }
  // One character less fits: the default is offered and taken.
  type("\n");
  const OpenResult fits = opsfl(unit,
                                {.status_word = "new", .type = "formatted", .suffix = ".sl", .default_name = long_name},
                                status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(fits.name, long_name + ".sl");
  EXPECT_TRUE(fits.opened);
  EXPECT_TRUE(file_exists("ddd.sl"));
  EXPECT_THAT(terminal(), HasSubstr("CARRIAGE-RETURN"));
}

// A suffix of no characters, or of blanks only, is the program's fault: nothing is asked for or opened.
TEST_F(Opening, ABlankSuffixIsAnInternalError) {
  for (const std::string_view suffix : {"", "   "}) {
    SCOPED_TRACE(concat("suffix '", suffix, "'"));
    qvbas1::qvinternalerroroccurred = false;
    type("answer\n");
    take_terminal();
    const OpenResult result = opapps(unit, "new", "formatted", suffix, status);
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(status.text(), "E-Invalid SUFFIX");
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(take_terminal(), Not(HasSubstr("Input the full name")));
    EXPECT_FALSE(file_exists("answer"));
    status.clear();
  }
}

// A given name that fails to open is not asked for again; a typed name that begins with a blank is refused.
TEST_F(Opening, AGivenNameIsTriedOnceAndATypedOneMustNotBeginWithABlank) {
  take_terminal();
  EXPECT_FALSE(opflps(unit, "old", "header", "none", ".har", status).opened);
  std::string dialogue = take_terminal();
  EXPECT_EQ(dialogue.find("UNABLE TO OPEN EXISTING FILE 'none.har'"),
            dialogue.rfind("UNABLE TO OPEN EXISTING FILE 'none.har'"));
  EXPECT_THAT(dialogue, HasSubstr("UNABLE TO OPEN EXISTING FILE 'none.har'"));
  EXPECT_THAT(dialogue, Not(HasSubstr("different file name")));
  type(" lead\nn\n");
  EXPECT_FALSE(opfile(unit, "old", "formatted", status).opened);
  dialogue = take_terminal();
  EXPECT_THAT(dialogue, HasSubstr(" lead\n  Filenames should not begin with a blank character.\n"));
  EXPECT_THAT(dialogue, HasSubstr("Do you wish to enter a different file name?    [Y/n]"));
  EXPECT_EQ(status.text(), "");
}

using FileServices = RunTest;

TEST_F(FileServices, NamesAreTakenApart) {
  EXPECT_EQ(qvshfn("/a/b.c/d.txt  "), "d.txt");
  EXPECT_EQ(qvshfn("d.txt"), "d.txt");
  EXPECT_EQ(qvomsf("\"data.HAR\"", ".har"), "data");
  EXPECT_EQ(qvomsf(".har", ".har"), ".har");
  EXPECT_EQ(qvchsf("run.sl4", ".sl4", ".slc", status), "run.slc");
  // A blank name or suffix counts as one blank, so a blank suffix ends only a blank name.
  const struct {
    std::string_view name, old_suffix, result, reason;
  } cases[] = {{"run.SL4", ".sl4", "", "E-OrigFileName does not end with OrigFileSuffix"},
               {"run.sl4", "  ", "", "E-OrigFileName does not end with OrigFileSuffix"},
               {"   ", " ", ".slc", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    status.clear();
    EXPECT_EQ(qvchsf(c.name, c.old_suffix, ".slc", status), c.result);
    EXPECT_EQ(status.text(), c.reason);
  }
}

TEST_F(FileServices, OneFileIsRecognisedUnderAllItsNames) {
  namespace fs = std::filesystem;
  write_file("a", "");
  fs::create_directory("sub");
  fs::create_hard_link("a", "hard");
  fs::create_symlink("../future", "sub/link");
  for (const std::string& name : {directory() + "/a", std::string("sub/../a"), std::string("hard")}) {
    EXPECT_TRUE(same_file("a", name)) << name;
  }
  EXPECT_TRUE(same_file("./future", "sub/link"));
  EXPECT_FALSE(same_file("a", "A"));
  EXPECT_FALSE(same_file(" ", " "));
}

TEST_F(FileServices, CopyAndDeleteTakeNamesLiterally) {
  const std::string odd = "a b;$(touch x)*";
  write_file(odd, "contents");
  write_file("copy", "older and longer contents");
  qvcpfl("\"" + odd + "\"", "copy", status);
  EXPECT_EQ(read_file("copy"), "contents");
  qvd1fl(odd, true, status);
  qvd1fl("never there", true, status);
  EXPECT_THAT(list_directory(), ElementsAre("copy"));
  EXPECT_EQ(status.text(), "");
  for (const std::string_view source : {"missing", "copy"}) {
    status.clear();
    qvcpfl(source, "copy", status);
    EXPECT_EQ(status.text(), "E-Unable to copy file");
    EXPECT_EQ(read_file("copy"), "contents");
  }
}

// A deletion removes a link as the link, whether what it points to is a file, a folder or nothing; the file or
// folder that it points to stays, as does a folder deleted by its own name.
TEST_F(FileServices, ADeletionRemovesALinkButNotWhatItPointsTo) {
  namespace fs = std::filesystem;
  write_file("target", "contents");
  fs::create_directory("folder");
  fs::create_symlink("target", "to file");
  fs::create_symlink("folder", "to folder");
  fs::create_symlink("nothing", "to nothing");
  for (const std::string_view name : {"to file", "to folder", "to nothing", "folder"}) {
    qvd1fl(name, true, status);
    EXPECT_EQ(status.text(), "") << name;
  }
  EXPECT_THAT(list_directory(), ElementsAre("folder", "target"));
  EXPECT_EQ(read_file("target"), "contents");
}

// A file that stays after every attempt is left quietly, or, when asked, reported once at the end.
TEST_F(FileServices, AFileThatStaysIsReportedOnlyWhenAsked) {
  write_file("kept", "contents");
  if (std::system("chattr +i kept 2>/dev/null") != 0) GTEST_SKIP() << "no immutable files here";
  take_terminal();
  qvd1fl("kept", false, status);
  const std::string quiet = take_terminal();
  qvd1fl("kept", true, status);
  const std::string reported = take_terminal();
  const std::string reported_status(status.text());
  ASSERT_EQ(std::system("chattr -i kept"), 0);
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(reported,
            "  \n  Unable to delete file \"kept\"\n  \n   (ERROR RETURN FROM ROUTINE: QVD1FL)\n   (E-Unable to delete file)\n");
  EXPECT_EQ(reported_status, "E-Unable to delete file");
}

// An attempt that cannot be made is no file that stays: with no unit left for the second attempt, the deletion
// fails and says so, even where a file left in place would be no error.
TEST_F(FileServices, ADeletionThatCannotBeTriedIsAnError) {
  write_file("kept", "contents");
  if (std::system("chattr +i kept 2>/dev/null") != 0) GTEST_SKIP() << "no immutable files here";
  std::vector<int> taken;
  for (Status full;;) {
    const int unit = new_unit("FULL", full);
    if (full.failed()) break;
    taken.push_back(unit);
  }
  take_terminal();
  qvd1fl("kept", false, status);
  const std::string said = take_terminal();
  const std::string failed_with(status.text());
  status.clear();
  for (int unit : taken) free_unit(unit, status);
  ASSERT_EQ(std::system("chattr -i kept"), 0);
  EXPECT_EQ(failed_with, "E - No unit numbers left");
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: QVTD1FL)"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: QVD1FL)"));
  EXPECT_THAT(said, Not(HasSubstr("Unable to delete file")));
}

TEST_F(FileServices, ProgramsAreRunWithoutAShell) {
  qvsyst(std::array<std::string, 2>{"touch", "one; two"}, status);
  EXPECT_THAT(list_directory(), ElementsAre("one; two"));
  qvsyst(std::array<std::string, 1>{"./no such program"}, status);
  EXPECT_EQ(status.text(), "E-Unable to start program");
}

// Copying, deleting and running a program hold names, paths and words in memory. Every allocation that one of
// them makes is refused in turn: none goes up as std::bad_alloc, a refusal that fails the call is the routine's
// own allocation failure, traced under its name, and no unit is left taken.
TEST_F(FileServices, ALackOfMemoryIsTheRoutinesOwnFailure) {
  const std::string source = "a source file with a long name";
  const std::string target = "a target file with a long name";
  const std::string doomed = "a file to be deleted, with a long name";
  const auto write_doomed = [&] { write_file(doomed, "contents"); };
  const std::array<std::string, 2> touch{"touch", target};
  const struct {
    std::string_view routine;
    std::function<void()> prepare;
    std::function<void()> call;
  } cases[] = {
      {"QVCPFL", [] {}, [&] { qvcpfl(source, target, status); }},
      {"QVD1FL", write_doomed, [&] { qvd1fl(doomed, true, status); }},
      {"QVTD1FL", write_doomed, [&] { qvtd1fl(doomed, "opsys", status); }},
      {"QVTD1FL", write_doomed, [&] { qvtd1fl(doomed, "unit", status); }},
      {"QVSYST", [] {}, [&] { qvsyst(touch, status); }},
  };
  write_file(source, "contents");
  Status probe;
  const int free_unit_number = new_unit("PROBE", probe);
  free_unit(free_unit_number, probe);
  ASSERT_TRUE(probe.blank());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      c.prepare();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (status.failed()) {
        EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
      }
      const int next = new_unit("PROBE", probe);
      free_unit(next, probe);
      EXPECT_EQ(next, free_unit_number);
    }
    EXPECT_GT(refused, 0);
    status.clear();
    c.prepare();
    c.call();
    EXPECT_TRUE(status.blank()) << status.text();
  }
}

TEST_F(FileServices, TextIsAppendedLineByLine) {
  write_file("source", std::string(300, 'x') + "\n\nlast  \n");
  const int unit = open_unit("target", "new");
  write_line(unit, "first");
  qvaptf(unit, "source", status);
  clseq(unit, "keep", status);
  EXPECT_EQ(read_file("target"), "first\n" + std::string(256, 'x') + "\n \nlast\n");
}

// A copy that fails passes up through the routine and leaves no unit of its own taken: the source's unit is
// the one handed out next. A line for which there is no memory is the routine's allocation failure.
TEST_F(FileServices, AFailedAppendLeavesTheSourceUnitFree) {
  write_file("source", "one\ntwo\n");
  write_file("long", "one\n" + std::string(4999, 'x') + "\n");
  const int target = open_unit("target", "new");
  const int next = new_unit("PROBE", status);
  free_unit(next, status);
  const struct {
    std::string_view source;
    bool target_open;
    std::string_view reason;
    std::size_t refused = 0;  // the size of the allocation refused: here the long line's
  } cases[] = {
      {"missing", true, "E-Unable to open old text file"},
      {"source", false, "E-WRITE ERROR"},
      {"long", true, "E-Insufficient memory", 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    status.clear();
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        c.refused, [&] { qvaptf(c.target_open ? target : next + 1, c.source, status); });
    EXPECT_TRUE(refusal.used || c.refused == 0);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVAPTF)"));
    status.clear();
    const int unit = new_unit("PROBE", status);
    EXPECT_EQ(unit, next);
    free_unit(unit, status);
  }
}

// Every allocation of an append is refused in turn, those of the units' buffers among them: none goes up as
// std::bad_alloc, a refusal that fails the append is its own allocation failure, traced once, and not a write
// error that asks whether the disk is full; the source's unit is given back either way.
TEST_F(FileServices, ALackOfMemoryInAnAppendIsItsOwnFailure) {
  const std::string source = "a source file with a name longer than a string holds in place";
  write_file(source, "one line of the source\nanother line of the source, longer\n");
  const int next = new_unit("PROBE", status);
  free_unit(next, status);
  int refused = 0, failed = 0;
  for (std::size_t size = 1; size <= 2048; ++size) {
    status.clear();
    const int target = open_unit("target", "new");
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { qvaptf(target, source, status); });
    const std::string said = take_terminal();
    Status closing;
    close_and_free(target, "delete", closing);
    const int unit = new_unit("PROBE", closing);
    free_unit(unit, closing);
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(unit, next);
    if (!status.failed()) continue;
    ++failed;
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_THAT(said, Not(HasSubstr("Is the disk full?")));
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVAPTF)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(failed, 0);
}

TEST_F(FileServices, AnUnusableTemporaryDirectoryIsReported) {
  const std::string previous = qvgetenv("TEMP");
  setenv("TEMP", "nowhere", 1);
  qvlahtmn(".har", status);
  previous.empty() ? unsetenv("TEMP") : setenv("TEMP", previous.c_str(), 1);
  EXPECT_EQ(status.text(), "E-Cannot find new temporary file name");
  EXPECT_THAT(terminal(), HasSubstr("TEMP points to\n    nowhere]"));
}

// Converted copies go to the directory TEMP names, read once in a run, and to the current one when it is not
// set; no other variable of the environment is asked.
TEST_F(FileServices, TemporaryNamesAreMadeInTheDirectoryOfTemp) {
  const std::string previous_temp = qvgetenv("TEMP"), previous_tmpdir = qvgetenv("TMPDIR");
  std::filesystem::create_directory("elsewhere");
  unsetenv("TEMP");
  setenv("TMPDIR", "elsewhere", 1);
  const std::string first = qvlahtmn(".har", status);
  setenv("TEMP", "elsewhere", 1);
  const std::string second = qvlahtmn(".har", status);
  previous_temp.empty() ? unsetenv("TEMP") : setenv("TEMP", previous_temp.c_str(), 1);
  previous_tmpdir.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", previous_tmpdir.c_str(), 1);
  ASSERT_TRUE(status.blank()) << status.text();
  for (const std::string& name : {first, second}) {
    EXPECT_THAT(name, ::testing::MatchesRegex(R"(\./qv[0-9]{19}\.har)"));
    EXPECT_FALSE(file_exists(name));
  }
  EXPECT_THAT(list_directory(), ElementsAre("elsewhere"));
  EXPECT_TRUE(std::filesystem::is_empty("elsewhere"));
}

// The value of TEMP, once read, is the run's: it is kept with the run's other basic facts, and a value kept
// there is used without the environment being read again.
TEST_F(FileServices, TheValueOfTempIsKeptForTheRun) {
  const std::string previous = qvgetenv("TEMP");
  std::filesystem::create_directory("elsewhere");
  setenv("TEMP", "elsewhere", 1);
  qvlahtmn(".har", status);
  const bool known = qvbas1::envvaluetempknown;
  const std::string kept = qvbas1::envvaluetempasstring;
  reset_all_state();
  unsetenv("TEMP");
  qvbas1::envvaluetempknown = true;
  qvbas1::envvaluetempasstring = "elsewhere";
  const std::string name = qvlahtmn(".har", status);
  previous.empty() ? unsetenv("TEMP") : setenv("TEMP", previous.c_str(), 1);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_TRUE(known);
  EXPECT_EQ(kept, "elsewhere");
  EXPECT_THAT(name, ::testing::MatchesRegex(R"(elsewhere/qv[0-9]{19}\.har)"));
}

// A new suffix and a temporary name are texts made in memory. Every allocation that a call makes is refused
// in turn: no std::bad_alloc leaves the routine, which fails under its own name and returns no name; only a
// lack of memory once its own error is set may come out, as any lack of memory ends the run.
TEST_F(FileServices, ARefusedAllocationIsTheRoutinesOwnFailure) {
  const std::string previous = qvgetenv("TEMP");
  const std::string temp = "a directory for temporary files with a long name";
  std::filesystem::create_directory(temp);
  setenv("TEMP", temp.c_str(), 1);
  struct Case {
    std::string_view routine;
    std::string own_error;  // the routine's own failure, when the call has one; else blank
    std::function<std::string()> call;
  };
  const Case cases[] = {
      {"QVCHSF", "", [&] { return qvchsf("a solution file with a long name.sl4", ".sl4", ".slc", status); }},
      {"QVLAHTMN", "", [&] { return qvlahtmn(".har", status); }},
      {"QVLAHTMN", "E-Cannot find new temporary file name",
       [&] { return qvlahtmn("/no/such/dir.har", status); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.routine, " ", c.own_error));
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      reset_all_state();
      status.clear();
      take_terminal();
      std::string name = "before";
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { name = c.call(); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_TRUE(!refusal.thrown || (!c.own_error.empty() && status.text() == c.own_error)) << status.text();
      if (refusal.thrown || !status.failed()) continue;
      EXPECT_TRUE(name.empty()) << name;
      if (status.text() != c.own_error) {
        EXPECT_EQ(status.text(), "E-Insufficient memory");
        EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory")) << said;
      }
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
  previous.empty() ? unsetenv("TEMP") : setenv("TEMP", previous.c_str(), 1);
}

}  // namespace
}  // namespace yarv::test
