/*
 * Runs the option menus, their help pages and the DEBUG dialogue on typed or stored answers, then
 * checks the settings, screens, files and errors that come out. A menu test builds a MenuRun, puts
 * any file or start-up setting in place, and hands over the whole script of answers in one call.
 * Results are spread over the run's own RunOptions and program-wide state such as qvbas1, zgpf1,
 * zgdspi and zgdebg, so a start value is set after the run is built and before the answers are
 * given. Screens are judged from the captured terminal text, through marked() for menus and
 * pages_shown() for help.
 */
#include <algorithm>

#include "cmdfile/menus/help_pages.h"
#include "cmdfile/menus/menu_dialogue.h"
#include "frame/common/zgchel.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgdspi.h"
#include "frame/common/zgdspl.h"
#include "frame/common/zgpf1.h"
#include "manref/internal/topics.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {
namespace {

// One run of the options menu. The script must hold an answer for each question, blank lines
// included, because an answer too many or too few shifts all later ones to the wrong question.
class MenuRun : public CommandRun {
 public:
  // The log is started before any menu runs, since the tests look at options.temporary_log
  // afterwards to see whether a log file chosen in the menu has replaced it.
  MenuRun() { qvtlog("program", status); }

  void answer_at_terminal(std::string_view answers) {
    type(answers);
    // The menu is entered directly, without the qvcbop step that answer_from_file needs to take
    // its file into use.
    zgcop(options, "program", status);
  }

  // As after "-sti" on the command line.
  void answer_from_file(std::string_view answers) {
    // The file has to exist before qvcbop runs, because that call takes up the name left in
    // stifil.
    write_file("run.sti", answers);
    qvbas1::sticml = true;
    qvbas1::stifil = "run.sti";
    qvcbop("program", basic_options_handler(), status);
    // A failed ASSERT leaves this helper alone and not the test that called it: zgcop is then
    // skipped, and the caller goes on to its own checks with untouched options.
    ASSERT_EQ(status.text(), "");
    zgcop(options, "program", status);
  }

  // The codes marked as in effect on the last screen with this title.
  std::string marked(std::string_view title = "ZUVEL-GENERATED PROGRAM OPTIONS") const {
    // The search goes back from the end for the title, as the menu may have been shown several
    // times. Starting at "in effect )" keeps out any arrow that stands before those words. A title
    // that was never shown makes both searches give npos, and substr then throws
    // std::out_of_range.
    const std::string output = terminal();
    const std::size_t start = output.find("in effect )", output.rfind(title));
    const std::string screen = output.substr(start, output.find("Select an option", start) - start);
    std::string codes;
    // Each arrow gives the word after it, so "--> CPU" and "--> IZ1" build " CPU IZ1", and the
    // strip at the end takes off the leading blank. Codes come in screen order, not in the order
    // in which they were chosen.
    for (std::size_t at = 0; (at = screen.find("-->", at)) != screen.npos; at += 3) {
      codes += concat(" ", qvgnwl(screen, static_cast<int>(at) + 4)->text);
    }
    return std::string(stripped(codes));
  }

  // Filled by zgcop and read by the tests once the menu has ended. It keeps what was chosen before
  // a failure, which the tests of unreadable numbers rely on.
  RunOptions options;
};

// Joins the four one-letter settings into one string so that a single comparison covers them. With
// no choice made it is "wynn"; after CRW it is "wwwn", where the fourth letter, for exact, is
// unchanged.
std::string check_on_read() { return {zgchel.sets, zgchel.elements, zgchel.coefficients, zgchel.exact}; }

TEST(OptionsMenu, OpensTheCommandFileOfTheCommandLineWithoutAsking) {
  MenuRun run;
  write_file("sim.cmf", "");
  qvbas1::cmfcml = true;
  qvbas1::cmdfil = "sim.cmf";
  // No answers are supplied at all: the menu has to finish on the file name from the command line,
  // which the missing "Your selection" prompt confirms.
  run.answer_at_terminal("");
  ASSERT_EQ(run.status.text(), "");
  EXPECT_TRUE(run.options.command_file_used && qvcmdf() && !qvrec() && run.options.temporary_log);
  EXPECT_EQ(run.options.command_file_unit, unit_of_file("sim.cmf"));
  // CPU and IZ1 are in effect without being chosen, which is why other tests expect them among the
  // marks or deselect them first.
  EXPECT_EQ(run.marked(), "CPU IZ1");
  EXPECT_EQ(check_on_read(), "wynn");
  EXPECT_THAT(
      run.terminal(),
      HasSubstr("\n   --> CPU Report CPU times            RQF Required figures agreement (extrap)\n"));
  EXPECT_THAT(run.terminal(), HasSubstr("(Taking inputs from a command file.)"));
  EXPECT_THAT(run.terminal(), Not(HasSubstr("Your selection")));
}

TEST(OptionsMenu, StopsWhenThatFileIsMissing) {
  MenuRun run;
  qvbas1::cmfcml = true;
  qvbas1::cmdfil = "missing.cmf";
  run.answer_at_terminal("");
  run.expect_refusal("E-Unable to open Command file", "missing.cmf", "ZGCOP");
}

// Without a unit for the Command file the menu ends at once, and the name it holds for that file stays: no
// name is asked for, and none is stored in its place.
TEST(OptionsMenu, AChoiceOfCommandFileWithoutAUnitEndsTheMenuAndKeepsTheName) {
  MenuRun run;
  qvbas1::cmdfil = "earlier.cmf";
  // The units are used up under a status of their own, so that the failure which ends the loop
  // does not reach the menu through run.status.
  Status pool_status;
  while (!pool_status.failed()) new_unit("FILL", pool_status);
  // The file name stands ready as the next answer. If the menu asked for it in spite of having no
  // unit, cmdfil would change and the prompt would appear, and the checks below would show both.
  run.answer_at_terminal("cmf\nsim.cmf\n");
  run.expect_refusal("E - No unit numbers left", "Your selection", "ZGCOP");
  EXPECT_EQ(qvbas1::cmdfil, "earlier.cmf");
  EXPECT_FALSE(run.options.command_file_used);
  EXPECT_THAT(run.terminal(), Not(HasSubstr("Input the full name")));
}

TEST(OptionsMenu, EachCodeMarksItsOwnOptionAndItsDeselectionClearsIt) {
  for (const std::string code : {"EAA", "SVX", "NRP", "NIR", "KZ2", "NEQ", "NWE", "NDS", "NWR", "M28", "NAS",
                                 "SUI", "NUD", "NSM", "NWT", "BPR"}) {
    for (const bool undo : {false, true}) {
      MenuRun run;
      // The two default marks are cleared first, so the code under test is the only one that can
      // remain. For EAA the answers are -cpu, -IZ1, "EAA please", then -EAA in the undo round, "/"
      // to show the screen again and a blank line to finish. The word "please" shows that text
      // after the code is ignored.
      run.answer_at_terminal("-cpu\n-IZ1\n" + code + " please\n" + (undo ? "-" + code + "\n" : "") + "/\n\n");
      EXPECT_EQ(run.marked(), undo ? "" : code);
    }
  }
}

TEST(OptionsMenu, TakesItsAnswersFromAStoredInputFile) {
  MenuRun run;
  write_file("sim.cmf", "");
  // The slash comes before CMF because the marks are read from a screen, and a Command file that
  // opens ends the menu without another one. That is also why the file needs no blank line at its
  // end.
  run.answer_from_file("rqf\n3\nssi\n4\ncrw\nm28\nnwe\n-iz1\n?cr\n/\ncmf\nsim.cmf\n");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(run.marked(), "STI CPU RQF NWE SSI M28 CR");
  EXPECT_EQ(run.options.reqf, 3);
  EXPECT_EQ(zgpf1.nsubint, 4);
  EXPECT_EQ(check_on_read(), "wwwn");
  EXPECT_TRUE(!run.options.use_ma48 && !zgpf1.warn_equations && run.options.keep_zeros_step1);
  EXPECT_TRUE(run.options.command_file_used);
  EXPECT_EQ(qvbas1::cmdfil, "sim.cmf");
  EXPECT_THAT(run.terminal(), HasSubstr("CRN       No check-on-read"));
}

TEST(OptionsMenu, AWrongAnswerFromAFileEndsTheRun) {
  // Answers from a file cannot be asked for again, so a mistake that the terminal would only
  // report ends the run here. Each row has its own MenuRun, as the first error finishes the menu.
  const Refusal cases[] = {
      {"xyz\n", no_recovery, "Invalid option code"},
      {"-cr\n", no_recovery, "Invalid option code"},
      {"dto\n-\n", no_recovery, "Invalid option code"},
      {"-dro\n", no_recovery, "Invalid option"},
      {"sti\n", no_recovery, "already being taken from a Stored-input file"},
      {"-asi\n", no_recovery, "Cannot turn off adding"},
      {"log\nb\na.log\nlog\n", no_recovery, "already a log file in use"},
      {"deb\n1\n401\n", no_recovery, "DEBUG option number 401 is invalid"},
      {"-nax\n", "E-Option NAX no longer supported", ""},
      {"nse\n", "E-Options NSC/NSE no longer available", "Release 8"},
      {"?nsc\n", "E-Options NSC/NSE no longer available", "ZGHOP"},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    MenuRun run;
    // Where a row has several lines, the earlier ones set the scene. In the LOG row, "b" and
    // "a.log" complete the first choice, and the second LOG is refused before any name is read.
    run.answer_from_file(refusal.input);
    run.expect_refusal(refusal.reason, refusal.message, "ZGCOP");
  }
}

// A number that cannot be read ends the menu with the settings chosen before it: the figures of accuracy and
// the subintervals keep their earlier values, whether the number is missing or no number.
TEST(OptionsMenu, ANumberThatCannotBeReadLeavesTheEarlierSetting) {
  for (const std::string last : {"rqf\n", "ssi\n", "rqf\nx\n", "ssi\nx\n"}) {
    SCOPED_TRACE(last);
    MenuRun run;
    // RQF and SSI are first set to 3 and 4. The last lines then choose one of them again, either
    // with the file at its end or with "x" where the number belongs.
    run.answer_from_file("rqf\n3\nssi\n4\n" + last);
    EXPECT_TRUE(run.status.failed()) << run.terminal();
    EXPECT_EQ(run.options.reqf, 3);
    EXPECT_EQ(zgpf1.nsubint, 4);
  }
}

// An answer is read in a field of 70 characters; what stands beyond a blank field does not count.
TEST(OptionsMenu, AnAnswerWhoseFieldIsBlankFinishesTheMenu) {
  for (const std::size_t blanks : {70u, 69u}) {
    SCOPED_TRACE(blanks);
    MenuRun run;
    // With 70 blanks "nsm" starts in column 71, outside the field, so the answer counts as blank
    // and the menu ends normally. With 69 its "n" falls in column 70 and is read as a code of one
    // letter, which is invalid. NSM is chosen in neither case.
    run.answer_from_file(std::string(blanks, ' ') + "nsm\n");
    if (blanks == 70) {
      EXPECT_EQ(run.status.text(), "") << run.terminal();
      EXPECT_THAT(run.terminal(), Not(HasSubstr("Invalid option code")));
    } else {
      run.expect_refusal(no_recovery, "Invalid option code", "ZGCOP");
    }
    EXPECT_FALSE(run.options.no_simulation);
  }
}

TEST(OptionsMenu, ASecondStoredInputFileIsRefusedAndTheFirstKeepsItsName) {
  for (const char* code : {"sti", "asi"}) {
    SCOPED_TRACE(code);
    MenuRun run;
    // The first file holds just the code that asks for another stored-input file, so the refusal
    // comes while first.sti is the one being read.
    write_file("first.sti", concat(code, "\n"));
    run.answer_at_terminal("sti\nfirst.sti\n");
    run.expect_refusal(no_recovery, "already being taken from a Stored-input file", "ZGCOP");
    EXPECT_EQ(qvbas1::stifil, "first.sti") << "the name of the file in use is kept";
  }
}

TEST(OptionsMenu, AWrongAnswerAtTheTerminalIsAskedAgain) {
  MenuRun run;
  // SSI refuses 1 and takes 2 at the repeated question. CMF fails on the name "missing", and the
  // "n" after it answers the question that follows. DEB is told to expect 2 numbers and gets 7 and
  // 401; at the terminal the bad one does not end the menu.
  run.answer_at_terminal("xyz\n-sh2\nssi\n1\n2\nrqf\n-3\ncrf\n-crn\ncmf\nmissing\nn\ndeb\n2\n7 401\n\n");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  // Two lines and no more: "xyz" is no code at all, while -sh2 is a known code that cannot be
  // deselected. A number that missed its own question and was read as an option code would add a
  // line here.
  EXPECT_THAT(run.lines_with("Invalid option"), ElementsAre("Invalid option code", "Invalid option"));
  EXPECT_THAT(run.terminal(), HasSubstr("Unable to open command file"));
  EXPECT_THAT(run.terminal(), HasSubstr("Debug options selected"));
  EXPECT_EQ(zgpf1.nsubint, 2);
  EXPECT_EQ(run.options.reqf, 0);
  EXPECT_EQ(check_on_read(), "wynn");
  EXPECT_FALSE(run.options.command_file_used);
  EXPECT_FALSE(zgdebg::debg(7)) << "the end of the menu clears the switches";
}

TEST(OptionsMenu, TheExtraScreenSetsTheDisplayOptions) {
  MenuRun run;
  // DPL is set to 40 and then deselected, which brings back 58, while the width of 150 and the 2
  // decimals stay. "DWSxyz" counts as DWS because a code is cut to three characters. DPN is marked
  // by default, so -dpn is what keeps it out of the expected list.
  run.answer_from_file(
      "dto\ndpw\n150\ndpl\n40\nddc\n2\n-dpl\nDWSxyz\ntwc\n-dpn\nd1c\ndoi\nnel\n\n-dto\n\n\n");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(run.marked("TEXT FILE OPTIONS"), "DWS TWC DPW DDC D1C DOI NEL");
  EXPECT_THAT((std::vector{zgdspi.width, zgdspi.length, zgdspi.decimals}), ElementsAre(150, 58, 2));
  EXPECT_TRUE(zgdspl.new_page_each && zgdspl.omit_identical && !zgdspl.vectors_as_rows);
  EXPECT_TRUE(run.options.terminal_writes_all_steps);
  EXPECT_THAT(run.terminal(), HasSubstr("Resetting display page length to its default value of 58"));
}

TEST(OptionsMenu, TheExtraScreenResetsANumberToItsDefaultAndAsksAgainAfterAWrongCode) {
  MenuRun run;
  // After the numbers are set, -dpw puts back 132. The lone "-" and "xyz" are the two invalid
  // codes, while "?xyz" is a help request and gets the "Either" reply instead. Of the two blank
  // lines after the slash, the first leaves the extra screen and the second ends the main menu.
  run.answer_at_terminal("dto\ndpw\n150\ndpl\n40\n-dpw\n-\nxyz\n?xyz\n/\n\n\n");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.lines_with("Display page width changed to"), ElementsAre("Display page width changed to 150"));
  EXPECT_THAT(run.lines_with("page width to its default"),
              ElementsAre("Resetting display page width to its default value of 132"));
  EXPECT_EQ(zgdspi.width, 132);
  EXPECT_EQ(zgdspi.length, 40);
  EXPECT_EQ(run.marked("TEXT FILE OPTIONS"), "DPL DPN") << "the slash shows the screen again";
  EXPECT_THAT(run.lines_with("Invalid option code"), ElementsAre("Invalid option code", "Invalid option code"));
  EXPECT_THAT(run.lines_with("Either"),
              ElementsAre("Either 'xyz' is not an option or help is not available yet."));
}

// The question for a new number and the line with the number in use are two messages, each opening with a
// line end, so a blank line stands between them.
TEST(OptionsMenu, TheExtraScreenAsksForANumberAndShowsTheCurrentValueAfterABlankLine) {
  const struct {
    const char* answers;
    const char* question;
    const char* current;
  } cases[] = {
      {"dto\ndpw\n150\n\n\n", "Please enter new page width (between 70 and 200).", "(Current value is 132.)"},
      {"dto\ndpl\n40\n\n\n", "Please enter new page length (at least 20).", "(Current value is 58.)"},
      {"dto\nddc\n2\n\n\n", "Please enter number of figures after the decimal place (between 0 and 10).",
       "(Current value is 6.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    MenuRun run;
    run.answer_at_terminal(c.answers);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    std::vector<std::string> lines;
    for (const std::string& line : lines_of(run.terminal())) lines.emplace_back(stripped(line));
    const auto question = std::find(lines.begin(), lines.end(), c.question);
    // This guards the range used below, from one line before the question to two lines after it.
    // If the question was not found, the distance to the end is 0 and the test stops here.
    ASSERT_TRUE(question != lines.begin() && lines.end() - question >= 3) << run.terminal();
    EXPECT_THAT(std::vector(question - 1, question + 3), ElementsAre("", c.question, "", c.current));
  }
}

// An answer that cannot be read ends the screen with its error and leaves the number as it was.
TEST(OptionsMenu, TheExtraScreenKeepsANumberWhoseNewValueCannotBeRead) {
  for (const char* code : {"dpw", "dpl", "ddc"}) {
    SCOPED_TRACE(code);
    MenuRun run;
    // The file ends right after the code, so the question for the number finds no answer.
    run.answer_from_file(concat("dto\n", code, "\n"));
    EXPECT_TRUE(run.status.failed());
    // The extra screen reports the failure with one trace line of its own; the count would show a
    // line that is printed twice.
    EXPECT_EQ(run.lines_with("(ERROR RETURN FROM ROUTINE: ZGCXO1)").size(), 1u) << run.terminal();
    EXPECT_THAT((std::vector{zgdspi.width, zgdspi.length, zgdspi.decimals}), ElementsAre(132, 58, 6));
    EXPECT_THAT(run.lines_with("changed to"), testing::IsEmpty());
  }
}

TEST(BasicOptions, ALogFileTakesOverTheTemporaryLogAndALaterOneGetsItsOwnHeading) {
  MenuRun run;
  run.answer_at_terminal("log\nfirst.log\n-log\nlog\nsecond.log\n\n");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_FALSE(run.options.temporary_log);
  EXPECT_EQ(qvlog().mode, 'b');
  // The unit is closed before the directory and the file are looked at, so that what was written
  // has reached the file.
  clseq(qvlog().unit, "keep", run.status);
  // One name is left: first.log went when -log gave it up, and the temporary log went when a log
  // file took its place.
  EXPECT_THAT(list_directory(), ElementsAre("second.log"));
  EXPECT_THAT(read_file("second.log"), HasSubstr("This Morvane log file was created"));
  // The menu was shown on the terminal before the second log was opened. None of that earlier text
  // may be carried over into it.
  EXPECT_THAT(read_file("second.log"), Not(HasSubstr("OPTIONS")));
}

TEST(BasicOptions, StoredAnswersRepeatTheRun) {
  std::string stored;
  {
    // The inner block ends the first run before the second is built, so the text passes between
    // them in "stored" alone. The blank after SH2 is stored too and gives 'y' again in the second
    // run.
    MenuRun run;
    run.answer_at_terminal("sif\nnew.sti\nsh2\n\nrqf\n2\n\n");
    EXPECT_FALSE(qvrec());
    clseq(qvsif().unit, "keep", run.status);
    stored = read_file("new.sti");
  }
  EXPECT_EQ(lines_of(stored).at(0), "bat  !  This runs the program in \"batch\" mode");
  MenuRun rerun;
  rerun.answer_from_file(stored);
  EXPECT_EQ(rerun.status.text(), "");
  EXPECT_EQ(rerun.options.reqf, 2);
  EXPECT_EQ(qvbas1::writehav2char, 'y');
}

TEST(BasicOptions, ASecondFileToStoreInputsOnTakesTheLaterAnswers) {
  MenuRun run;
  run.answer_at_terminal("sif\nfirst.sti\nnir\nsif\nsecond.sti\ncpu\n\n");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  clseq(qvsif().unit, "keep", run.status);
  const std::vector<std::string> first = lines_of(read_file("first.sti"));
  const std::vector<std::string> second = lines_of(read_file("second.sti"));
  ASSERT_FALSE(first.empty() || second.empty());
  EXPECT_EQ(first.front(), second.front());
  // The counts compare whole lines, so "nir" matches a line holding just that answer. NIR was
  // given while first.sti was in use and CPU after the change to second.sti, so each file has one
  // of them and not the other.
  EXPECT_EQ(std::count(first.begin(), first.end(), "nir"), 1);
  EXPECT_EQ(std::count(first.begin(), first.end(), "cpu"), 0);
  EXPECT_EQ(std::count(second.begin(), second.end(), "cpu"), 1);
  EXPECT_EQ(std::count(second.begin(), second.end(), "nir"), 0);
}

TEST(BasicOptions, AddingToAStoredInputFileEndsStoringOnANewOne) {
  MenuRun run;
  write_file("old.sti", "nir\n");
  // No answer at the terminal is NIR; its mark below comes from old.sti, whose stored answers are
  // carried out first. The terminal then goes on with "/" and the blank line.
  run.answer_at_terminal("sif\nnew.sti\nasi\nold.sti\n/\n\n");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(run.marked(), "BAT ASI CPU NIR IZ1");
  EXPECT_FALSE(file_exists("new.sti"));
}

TEST(BasicOptions, DeselectingWhatIsNotInUseOnlyReplies) {
  const std::pair<const char*, const char*> cases[] = {
      {"-sif", "Not storing inputs on a file"},
      {"-log", "Not sending output to a log file"},
      {"-rpt", "Not writing a Report file"},
      {"-sti", "Not taking inputs from a Stored-input file"},
      {"-asi", "Not adding to an incomplete Stored-input file"},
      {"-bat", "Not running in batch"},
      {"-BPR", "Full prompts"},
      {"-dro", "Invalid option"},
      {"-dre", "Invalid option"},
      {"-sh2", "Invalid option"},
      {"-rh2", "Invalid option"},
  };
  for (const auto& [answer, reply] : cases) {
    SCOPED_TRACE(answer);
    MenuRun run;
    // The blank line must still be there to finish the menu, so a reply that asked a question of
    // its own would swallow it and upset the run.
    run.answer_at_terminal(concat(answer, "\n\n"));
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(run.lines_with(reply), ElementsAre(reply));
    EXPECT_FALSE(qvsif().on);
    EXPECT_FALSE(qvrpt().on);
    EXPECT_EQ(qvsti().mode, 'n');
    EXPECT_TRUE(qvrec()) << "still asks again";
  }
}

TEST(BasicOptions, ALogOfTheCommandLineCannotBeTurnedOff) {
  MenuRun run;
  // Set before the menu starts, as a command line would leave it. The deselection is then answered
  // with a message, and LOG stays marked.
  qvbas1::logcml = true;
  run.answer_at_terminal("-log\n/\n\n");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("Cannot turn off since -LOG or -LON was on command line"));
  EXPECT_EQ(run.marked(), "LOG CPU IZ1");
}

TEST(BasicOptions, ReportFileAndFilesToDelete) {
  MenuRun run;
  write_file("flag", "");
  // The second RPT and the second DRE read no file name, so the line after each must be the next
  // code. If the second DRE did ask, "-whs" would be taken as its file and writesparseha would not
  // be turned off.
  run.answer_from_file("rpt\nrun.rpt\nrpt\ndre\nflag\ndre\n-whs\nesh\nklg\nrh2\n\n");
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  for (const char* reply : {"Is already a report file open", "DRE already chosen", "Never writing V2"}) {
    EXPECT_THAT(run.terminal(), HasSubstr(reply));
  }
  EXPECT_TRUE(!qvbas1::writesparseha && qvbas1::echosparseheaderreadswrites &&
              run.options.keep_temporary_log);
  FileToDelete file;
  // The name is fetched back under the "?e" request to show that DRE stored it, and that the
  // repeated DRE did not replace it.
  qvdfro("?e", file, run.status);
  EXPECT_EQ(file.name, "flag");
  clseq(qvrpt().unit, "keep", run.status);
  const std::string report = read_file("run.rpt");
  EXPECT_TRUE(report.starts_with("[Result]\nQVVer Large = 114004\n")) << report;
  // The last line that RPT writes is the compiler code alone.
  EXPECT_THAT(report, HasSubstr(concat("\n", qvccmp(), "\nRelease = "))) << report;
  EXPECT_THAT(report, HasSubstr("\nRelease = 11.4.004   October 2016>\nSTI file = run.sti\n"));
}

// SH2 takes N, A or Y in either case, a blank answer meaning Y, and RH2 then reports the setting; a second DRO
// asks for no file.
TEST(BasicOptions, VersionTwoHeadersAreSetAndReported) {
  const struct {
    const char* answer;
    char setting;
    const char* report;
  } cases[] = {{"", 'y', "Only writing V2 header arrays if needed"},
               {"A", 'a', "Always writing V2 header arrays"},
               {"n", 'n', "Never writing V2 header arrays"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    MenuRun run;
    write_file("flag", "");
    // For the row "A" the answers run sh2, A, rh2, dro, flag, dro and a blank line. The setting is
    // kept in lower case, so both the variable and the "Set WriteHAV2Char=" line show 'a'.
    run.answer_at_terminal(concat("sh2\n", c.answer, "\nrh2\ndro\nflag\ndro\n\n"));
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(qvbas1::writehav2char, c.setting);
    EXPECT_THAT(run.lines_with("WriteHAV2Char"), ElementsAre("Set WriteHAV2Char=" + std::string(1, c.setting)));
    EXPECT_THAT(run.lines_with("V2 header arrays"), ElementsAre(c.report));
    EXPECT_THAT(run.lines_with("FILE TO DELETE IF RUN OK"), ElementsAre("FILE TO DELETE IF RUN OK"));
    EXPECT_THAT(run.lines_with("DRO already chosen"), ElementsAre("DRO already chosen"));
  }
}

// The codes in the headings of the help pages shown.
std::string pages_shown(const MenuRun& run) {
  // The first word of a heading line is the run of "=" signs, so the code is the word found from
  // just after its end: " ==== NWT  ..." gives NWT. A line picked here must therefore hold at
  // least two words.
  std::string codes;
  for (const std::string& line : run.lines_with("==== "))
    codes += concat(" ", qvgnwl(line, qvgnwl(line, 1)->end + 1)->text);
  return std::string(stripped(codes));
}

TEST(OptionHelp, ShowsThePagesAskedFor) {
  const std::pair<std::string, std::string> cases[] = {
      {"?nud\n?kz2\n?BATCH\n?\n\nnrp\n?klg\n?deb\n", "N** IZ1 BAT NRP"},
      {"??\n\nq\n", "EAA CPU"},
      {"??\n" + std::string(24, '\n'),
       "EAA CPU CMF N** NIR NRP IZ1 RQF SVX NWE SSI DTO M28 SUI NWT BAT BPR LOG STI SIF ASI WHS SH2 RH2"},
      {"dto\n?nel\n?bat\n??\n" + std::string(10, '\n'), "NEL DPW DPL DDC DWS TWC DPN D1C DOI NEL"},
  };
  for (const auto& [answers, pages] : cases) {
    MenuRun run;
    // NSM shows whether the help took the right number of answers. One too few leaves a blank that
    // finishes the menu before NSM is read; one too many swallows NSM itself.
    run.answer_from_file(answers + "nsm\n\n");
    EXPECT_EQ(pages_shown(run), pages);
    EXPECT_TRUE(run.options.no_simulation) << "the help took too many or too few answers";
  }
}

TEST(OptionHelp, EachProgramCodeHasItsPageAndTheOthersAreNoOptionHere) {
  const std::pair<std::string, std::string> cases[] = {
      {"eaa", "EAA"}, {"cpu", "CPU"}, {"cmf", "CMF"}, {"nsm", "N**"}, {"neq", "N**"}, {"nds", "N**"},
      {"nwr", "N**"}, {"nud", "N**"}, {"nas", "N**"}, {"nir", "NIR"}, {"nrp", "NRP"}, {"iz1", "IZ1"},
      {"kz2", "IZ1"}, {"rqf", "RQF"}, {"svx", "SVX"}, {"nwe", "NWE"}, {"ssi", "SSI"}, {"dto", "DTO"},
      {"m28", "M28"}, {"sui", "SUI"}, {"nwt", "NWT"}, {"bat", "BAT"}, {"crn", ""},    {"crw", ""},
      {"crf", ""},    {"cr", ""},     {"deb", ""},    {"nax", ""},    {"nel", ""},    {"xyz", ""}};
  for (const auto& [code, page] : cases) {
    SCOPED_TRACE(code);
    MenuRun run;
    // The help looks at the first word alone and hands that code back, even for a code without a
    // page.
    EXPECT_EQ(zghop(code + " more words", run.status), code);
    EXPECT_EQ(run.status.text(), "");
    EXPECT_EQ(pages_shown(run), page);
    const auto no_help = run.lines_with("is not an option or help is not available yet.");
    EXPECT_EQ(no_help, page.empty() ? std::vector{concat("Either '", code,
                                                         "' is not an option or help is not available yet.")}
                                    : std::vector<std::string>{});
  }
  for (const char* withdrawn : {"nsc", "nse"}) {
    MenuRun run;
    zghop(withdrawn, run.status);
    run.expect_refusal("E-Options NSC/NSE no longer available",
                       "The options NSC and NSE are no longer available.", "ZGHOP");
    EXPECT_EQ(pages_shown(run), "");
  }
}

// A help request without a code asks for one, as often as the answer is blank, before any page is shown.
TEST(OptionHelp, AProgramHelpRequestWithoutACodeAsksForOneFirst) {
  MenuRun run;
  // Two blank answers and then a code make three prompts, which is the count checked below.
  run.type("\n\nnwt\n");
  EXPECT_EQ(zghop("", run.status), "nwt");
  EXPECT_EQ(run.status.text(), "");
  EXPECT_EQ(pages_shown(run), "NWT");
  const std::string output = run.terminal();
  EXPECT_EQ(run.lines_with("Please enter help option").size(), 3u);
  // The last prompt must stand before the first heading, so no page appears while the code is
  // still being asked for.
  EXPECT_LT(output.rfind("Please enter help option"), output.find("==== NWT"));
}

TEST(OptionHelp, TheStartUpKnowsOnlyTheBasicOptions) {
  MenuRun run;
  qvhop("log", run.status);
  // EAA belongs to the program's own options, which qvhop does not know, though zghop has a page
  // for it. The reply here is worded "no help is available yet", unlike the one from zghop.
  qvhop("eaa", run.status);
  EXPECT_EQ(pages_shown(run), "LOG");
  EXPECT_THAT(run.terminal(), HasSubstr("Either 'eaa' is not an option or no help is available yet."));
}

TEST(OptionHelp, TheStartUpHelpShowsOnePageOrSaysThereIsNone) {
  const struct {
    const char* line;
    const char* answers;
    const char* pages;
    const char* none;  // the code that has no help, if any
    const char* code;  // the code found, which the help hands back
  } cases[] = {{"batch", "", "BAT", nullptr, "bat"},
               {"klg", "", "", nullptr, "klg"},
               {"xyz", "", "", "xyz", "xyz"},
               {"", "\n\nsif\n", "SIF", nullptr, "sif"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    MenuRun run;
    run.type(c.answers);
    EXPECT_EQ(qvhop(c.line, run.status), c.code);
    EXPECT_EQ(run.status.text(), "");
    EXPECT_EQ(pages_shown(run), c.pages);
    // KLG has no page, yet it is a known basic option, so its help still closes with the end
    // message. An unknown code gets the "Either" reply and no end message.
    const bool basic = c.none == nullptr;
    EXPECT_EQ(run.lines_with("End of help - Returned to main menu").size(), basic ? 1u : 0u);
    EXPECT_EQ(run.lines_with("Please enter help option").size(), c.line[0] == '\0' ? 3u : 0u);
    if (!basic) {
      EXPECT_THAT(run.terminal(), HasSubstr(concat(" Either '", c.none,
                                                   "' is not an option or no help is available yet.\n")));
    }
  }
}

// The help of the extra options screen hands back the code that it found: the word after the "?" cut to three
// characters, or nothing when all pages were asked for.
TEST(OptionHelp, TheExtraScreensHelpHandsBackTheCodeFound) {
  const struct {
    const char* line;
    const char* answers;
    const char* code;
    const char* pages;
  } cases[] = {{"nelson", "", "nel", "NEL"}, {"xyz", "", "xyz", ""}, {"", "\ndpl\n", "dpl", "DPL"},
               {"?", "q\n", "", "DPW"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    MenuRun run;
    run.type(c.answers);
    // "nelson" is cut to "nel" and finds its page. For "?" the first page, DPW, is shown, "q"
    // stops the series, and the code handed back is empty.
    EXPECT_EQ(zghxo1(c.line, run.status), c.code);
    EXPECT_EQ(run.status.text(), "");
    EXPECT_EQ(pages_shown(run), c.pages);
  }
}

// Between pages only the first character of the answer decides: a blank goes on, anything else stops.
TEST(OptionHelp, ThePauseLooksAtTheFirstCharacterOfTheAnswer) {
  MenuRun run;
  // The blank answer after BAT leads to BPR. The answer " x" begins with a blank, so it also goes
  // on, to LOG, and "q" stops there.
  run.type("\n x\nq\n");
  qvhop("?", run.status);
  EXPECT_EQ(run.status.text(), "");
  EXPECT_EQ(pages_shown(run), "BAT BPR LOG");
  EXPECT_THAT(run.terminal(), HasSubstr("\n  \n  " + std::string(77, '=') +
                                        "\n  \n"
                                        "  Enter <Carriage Return> to continue HELP information, or\n"
                                        "  any other key to stop HELP information.\n"));
  EXPECT_EQ(run.lines_with("End of help - Returned to main menu").size(), 1u);
}

// The label stands from column 16 while the rule can still hold it, else from column 6 with nothing after it.
TEST(OptionHelp, TheHeadingRuleHoldsTheLabel) {
  // Declared before the cases because their titles are views into this string, which has to
  // outlive them.
  const std::string long_title(60, 't');
  const struct {
    std::string_view code;
    std::string_view title;
    std::string rule;
  } cases[] = {
      {"RH2", "Report when this program writes Version 2 header arrays",
       " " + std::string(14, '=') + " RH2  Report when this program writes Version 2 header arrays ="},
      {"ABC", std::string_view(long_title).substr(0, 56),
       " " + std::string(14, '=') + " ABC  " + long_title.substr(0, 56) + " "},
      {"ABC", std::string_view(long_title).substr(0, 57), " ==== ABC  " + long_title.substr(0, 57) + " "},
      {"ABC", long_title, " ==== ABC  " + long_title + " "}};
  for (const auto& c : cases) {
    // At width 79 the rule ends in column 78. A label is its title plus 7 characters, so from
    // column 16 a title of 56 ends exactly in column 78. With 57 it would end in column 79, and
    // the label moves to column 6. The title of RH2 has 55 characters, which leaves room for one
    // "=".
    const std::array<std::string, 3> heading = qvbhm(c.code, c.title, 79);
    EXPECT_EQ(trimmed(heading[0]), "");
    EXPECT_EQ(trimmed(heading[1]), trimmed(c.rule)) << c.title.size();
    EXPECT_EQ(trimmed(heading[2]), "");
  }
}

// A heading narrower than its label: the label stands from column 6, over what there is of the rule, which
// holds columns 2 to one before the width.
TEST(OptionHelp, ANarrowHeadingHasTheRuleOnlyWithinItsWidth) {
  const std::pair<int, std::string_view> cases[] = {
      {1, "      BAT  Run in batch"},   {2, "      BAT  Run in batch"},   {3, " =    BAT  Run in batch"},
      {5, " ===  BAT  Run in batch"},   {6, " ==== BAT  Run in batch"},   {34, " ==== BAT  Run in batch"},
      {35, " ============== BAT  Run in batch"}, {36, " ============== BAT  Run in batch ="}};
  for (const auto& [width, rule] : cases) {
    // This label has 19 characters and ends in column 34 when it starts in column 16. Width 35 is
    // the first whose rule reaches that far; at 34 the label drops back to column 6. Width 3 has a
    // rule of column 2 alone, and widths 1 and 2 have none.
    const std::array<std::string, 3> heading = qvbhm("BAT", "Run in batch", width);
    EXPECT_EQ(trimmed(heading[1]), rule) << width;
    EXPECT_EQ(trimmed(heading[0]), "") << width;
    EXPECT_EQ(trimmed(heading[2]), "") << width;
  }
}

TEST(OptionHelp, HeadingsAndTextsFitTheScreen) {
  EXPECT_EQ(qvbhm("BAT", "Run in batch", 79)[1],
            " " + std::string(14, '=') + " BAT  Run in batch " + std::string(44, '='));
  for (const auto pages : {basic_option_pages(), program_option_pages(), display_option_pages()}) {
    for (const HelpPage& page : pages) {
      // The limits apply to the page tables themselves, so a new page with a long title or text
      // line fails here without any menu being run.
      EXPECT_LE(qvbhm(page.heading_code, page.title, 79)[1].size(), 79u) << page.title;
      for (const std::string& line : lines_of(page.text)) EXPECT_LE(line.size(), 69u) << line;
    }
  }
}

// A page is its three heading lines, a text line for each line end of its text, two lines for each manual
// reference and a closing blank; it must fit the 24 lines of a help page.
TEST(OptionHelp, EveryPageFitsItsTwentyFourLines) {
  for (const auto pages : {basic_option_pages(), program_option_pages(), display_option_pages()}) {
    for (const HelpPage& page : pages) {
      const auto lines = 3 + std::ranges::count(page.text, '\n') + 2 * std::ssize(page.references) + 1;
      EXPECT_LE(lines, 24) << page.title;
    }
  }
}

// A basic option's page is printed in full, so each page has the number of lines that its layout gives it,
// whether its manual reference takes two lines or, in the old form of the references, one: then the second
// line of the reference is a blank line of the page, before its closing blank line.
TEST(OptionHelp, EachBasicPageHasAllItsLinesWhateverTheFormOfItsReference) {
  const std::pair<std::string_view, int> pages[] = {{"bat", 15}, {"bpr", 12}, {"log", 18}, {"sti", 14}, {"sif", 15},
                                                    {"asi", 17}, {"whs", 14}, {"sh2", 12}, {"rh2", 12}};
  for (const bool long_form : {true, false}) {
    for (const auto& [code, length] : pages) {
      SCOPED_TRACE(concat(code, long_form ? " long form" : " old form"));
      MenuRun run;
      qvmanref::use_qvmanref = long_form;
      qvbhop(code, false, run.status);
      // The form is put back before any check, because a failing ASSERT leaves the test at once
      // and would pass the old form on to later tests.
      qvmanref::use_qvmanref = true;
      EXPECT_EQ(run.status.text(), "");
      const std::vector<std::string> lines = lines_of(run.terminal());
      const std::string heading = concat("==== ", upper_case(code), "  ");
      const auto rule = std::ranges::find_if(
          lines, [&](const std::string& line) { return line.find(heading) != std::string::npos; });
      const auto end = std::ranges::find_if(
          lines, [](const std::string& line) { return stripped(line) == "End of help - Returned to main menu"; });
      ASSERT_NE(rule, lines.end());
      ASSERT_NE(end, lines.end());
      // The page runs from the blank line before its rule to the line before the end message's own empty line.
      EXPECT_EQ(end - rule, length);
      // The line just before the end message is that message's own empty line, and the one before
      // it closes the page. The page thus runs from rule - 1 to end - 2, which is end - rule
      // lines.
      EXPECT_EQ(stripped(*(end - 1)), "");
      EXPECT_EQ(stripped(*(end - 2)), "");
      EXPECT_EQ(stripped(*(rule - 1)), "");
    }
  }
}

// The DEB dialogue starts from all switches off; a number out of range is ignored in recovery mode and fatal
// otherwise.
TEST(DebugDialogue, SetsTheListedSwitchesAndIgnoresOthersOnlyInRecoveryMode) {
  struct Case {
    bool recovery;
    std::string_view answers;
    std::string_view reason;
    std::vector<int> set;
  };
  // The first answer says how many numbers follow. Outside recovery mode the dialogue stops at
  // 401, so 5 is already set and 9 is never reached.
  const Case cases[] = {
      {true, "0\n", "", {}},
      {true, "3\n5 401 9\n", "", {5, 9}},
      {false, "3\n5 401 9\n", no_recovery, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    CommandRun run;
    qvsrec(c.recovery);
    // Switch 7 is turned on beforehand and appears in no expected list, so it shows that the
    // dialogue clears the switches, even when the answer is 0.
    zgdebg::debg(7) = true;
    run.type(c.answers);
    qvdbsl(run.status);
    EXPECT_EQ(run.status.text(), c.reason) << run.terminal();
    std::vector<int> set;
    for (int k = 1; k <= zgdebg::switch_count; ++k) {
      if (zgdebg::debg(k)) set.push_back(k);
    }
    EXPECT_EQ(set, c.set);
    EXPECT_THAT(run.terminal(), HasSubstr("Enter the list of DEBUG numbers:"));
    // A size above 2 means a script longer than "0\n", that is, one that lists 401. The message
    // says "ignored" in both modes, also where the run then fails.
    EXPECT_EQ(run.lines_with("DEBUG option number 401 is invalid and has been ignored.").size(),
              c.answers.size() > 2 ? 1u : 0u);
    EXPECT_EQ(run.lines_with("ROUTINE: QVDBSL)").size(), c.reason.empty() ? 0u : 1u);
  }
}

}  // namespace
}  // namespace yarv::test
