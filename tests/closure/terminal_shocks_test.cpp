// Shocks chosen through the menu and typed at the terminal (answers from a Stored-input file).
#include "closure/internal/component_menu.h"
#include "frame/common/sh0x.h"
#include "frame/common/zgdebg.h"
#include "tests/closure/closure_run.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

// The closure of kClosure read from the Command file; the shocks then come from the terminal.
class TerminalShockRun : public ClosureRun {
 public:
  explicit TerminalShockRun(std::string_view answers) : ClosureRun(kClosure) {
    read_closure();
    EXPECT_EQ(status.text(), "") << terminal();
    take_terminal();
    qvscmf(false);
    type(answers);
  }
  void read_shocks() {
    PassContext context;
    RunOptions options;
    zgshk(true, 0, context, options, status);
  }
  std::vector<int> shocked_list() const { return list(dqinc5::shlst, dqinc5::tshlst); }
  // The menu of the given letters, every column allowed; `chosen` holds what it chose.
  bool choose_shocked(std::string_view letters, std::vector<char>& chosen) {
    std::vector<char> allowed(static_cast<std::size_t>(dqinc1::totcol), 'y');
    chosen.assign(allowed.size(), '?');
    return closure_internal::chss({.from = "exogenous", .to = "shocked", .letters = letters, .allowed = allowed},
                                  chosen, status);
  }
};

TEST(TerminalShocks, EachWayOfTheMenuChoosesItsComponentsAndTheirValues) {
  struct Case {
    std::string_view answers;
    std::vector<int> counts;
    std::vector<int> list;
    std::vector<float> values;
    std::string_view shown;
  };
  // Exogenous: q 1, 3, 4, 6; y 1-2; t 1-3; w.
  const Case cases[] = {
      {"a\ny\n", {0, 4, 2, 3, 1}, {1, 3, 4, 6}, std::vector<float>(10, 1.0F), "All shocks equal 1%."},
      {"m\nn\n2.5\n", {0, 0, 0, 0, 1}, {}, {2.5F}, "Type in numerical shock for 'w'."},
      {"1\nt\nn\ny\n3\n", {0, 0, 0, 3, 0}, {}, {3, 3, 3}, "(All components of 't' chosen to be shocked.)"},
      {"f\n2\nq\ny\nn\nn\nt\n1 2*3 4\ny\n5\n", {0, 4, 2, 0, 0}, {1, 3, 4, 6}, {1, 3, 3, 4, 5, 5},
       "Enter the NAME of the last vector to be shocked."},
      {"s\ns\n2\n1 6\nn\nw\na\nn\ny\n", {0, 2, 0, 3, 0}, {1, 6}, {1, 1, 1, 1, 1},
       "All 3 components of variable 't' are"},
      {"s\ns\n2\n1\n6\nn\nw\na\nn\ny\n", {0, 2, 0, 3, 0}, {1, 6}, {1, 1, 1, 1, 1},
       "(The following components of 'q' have been chosen to be shocked :"},
      {"w\ns\nn\nn\nn\nn\na\ny\n", {0, 4, 2, 3, 1}, {1, 3, 4, 6}, std::vector<float>(10, 1.0F),
       "This is not a valid choice since there must be at least one."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TerminalShockRun run(c.answers);
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(ClosureRun::counts(shcomp), c.counts);
    EXPECT_EQ(run.shocked_list(), c.list);
    EXPECT_EQ(ClosureRun::shocks(), c.values);
    EXPECT_THAT(run.terminal(), HasSubstr(c.shown)) << run.terminal();
  }
}

// A wrong answer to the menu is told with the answers expected: the menu's letters in their order, then the
// blank that stands for L.
TEST(TerminalShocks, AWrongMenuAnswerListsTheLettersInTheirOrder) {
  TerminalShockRun run("z\n");
  run.read_shocks();
  EXPECT_TRUE(run.status.failed());
  EXPECT_THAT(run.terminal(), HasSubstr("Your choice 'z' is not one of those expected."));
  EXPECT_THAT(run.terminal(), HasSubstr("Your choice must be one of the following:\n   a  m  1  f  s  L  w\n"))
      << run.terminal();
}

TEST(TerminalShocks, WhichListsTheComponentsThatMayBeShocked) {
  TerminalShockRun run("w\na\ny\n");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::string terminal = run.terminal();
  EXPECT_THAT(terminal, HasSubstr("TOTAL NUMBER OF exogenous VARIABLES IS 10."));
  EXPECT_THAT(terminal, HasSubstr("Just 4 of the 6 components of 'q' -- namely components:"));
  EXPECT_THAT(terminal, HasSubstr("All 3 components of 't'"));
  EXPECT_THAT(terminal, Not(HasSubstr("components of 'p'")));
}

// A list of variables and their components stops at the first line that cannot be written: the components of
// a variable are not listed after its line could not be written.
TEST(TerminalShocks, AListOfVariablesStopsAtItsFirstLineThatCannotBeWritten) {
  const struct {
    std::string_view answers, line;
    std::vector<std::string_view> unreached;
  } cases[] = {
      {"w\na\ny\n", "Just 4 of the 6 components of 'q'", {"PRCMP"}},  // what may be shocked
      {"L\na q t\nm\nc\nf\ny\n", "Just 4 of the 6 components of 'q'",
       {"QVLSPR", "QVLSTC"}},  // what has been chosen so far
      // what may be shocked of one variable, asked while choosing some components of each
      {"s\nw\ns\n2\n1 6\nn\na\nn\ny\n", "Just 4 of the 6 components of variable 'q'", {"PRCMP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    const FailedReading reading = read_with_log_full_at<TerminalShockRun>(
        [&] { return std::make_unique<TerminalShockRun>(c.answers); }, &TerminalShockRun::read_shocks, c.line);
    EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW");
    EXPECT_THAT(reading.terminal, HasSubstr(std::string(c.line)));
    for (const std::string_view routine : c.unreached) {
      EXPECT_THAT(reading.terminal, Not(HasSubstr(concat("ROUTINE: ", routine)))) << reading.terminal;
    }
  }
}

TEST(TerminalShocks, ComponentsThatAreNotExogenousCannotBeShocked) {
  struct Case {
    std::string_view answers, error, shown;
  };
  const Case cases[] = {
      {"1\np\n", "E - Error in non-recovery mode", "No components of 'p' are shocked."},
      {"1\np\n", "E - Error in non-recovery mode",
       "  Hence none can be chosen to be shocked.\n  (No change made to components of 'p'.)\n"},
      {"1\nzz\n", "E - Error in non-recovery mode", " zz\n  'zz' is not one of the variables.\n"},
      {"f\n2\nt\nt\n", "E - Error in non-recovery mode", "This is a repetition since vector 't' has"},
      // The second naming marks the components again, and says so, before it is refused.
      {"f\n2\nt\nt\n", "E - Error in non-recovery mode",
       "  (All components of 't' chosen to be shocked.)\n  \n  (3 of these components were already shocked.)\n"},
      // The marking names the variable as the model has it, whatever the case it was typed in.
      {"1\nP\n", "E - Error in non-recovery mode",
       "  No components of 'p' are exogenous.\n  Hence none can be chosen to be shocked.\n"
       "  (No change made to components of 'p'.)\n"},
      {"s\ns\n1\n2\n", "E-Unexpected input in non-recovery mode",
       "[this is component number 2] is not exogenous\n   and so it cannot be chosen to be shocked."},
      // q has 6 components, of which 4 may be shocked: no more than those 4 can be asked for.
      {"s\ns\n5\n", "E-INVALID INPUT IN NON-RECOVERY MODE", "It must not be more than 4."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TerminalShockRun run(c.answers);
    run.read_shocks();
    EXPECT_EQ(run.status.text(), c.error) << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(c.shown));
  }
}

// The routines named in the error-return trace of a terminal text, in their order.
std::vector<std::string> traced_routines(const std::string& terminal) {
  std::vector<std::string> names;
  constexpr std::string_view kTrace = "(ERROR RETURN FROM ROUTINE: ";
  for (std::size_t at = terminal.find(kTrace); at != std::string::npos; at = terminal.find(kTrace, at + 1)) {
    const std::size_t from = at + kTrace.size();
    names.emplace_back(trimmed(terminal.substr(from, terminal.find(')', from) - from)));
  }
  return names;
}

// A variable named one by one that cannot be chosen fails in the routine that asks for the names, once.
TEST(TerminalShocks, ARefusedNameIsTracedFromTheRoutineThatAskedForIt) {
  for (const std::string_view answers : {"1\nzz\n", "f\n2\nt\nt\n"}) {
    SCOPED_TRACE(answers);
    TerminalShockRun run(answers);
    run.read_shocks();
    EXPECT_EQ(run.status.text(), "E - Error in non-recovery mode") << run.terminal();
    EXPECT_THAT(traced_routines(run.terminal()), ElementsAre("CHFEW", "CHSS", "ZGSHK"));
  }
}

// An error while a variable's components are asked for or marked is traced through the routines that did
// each step. Shocks are chosen at the terminal only in a run without a Command file, which the program refuses
// for this model ("E-Must use Command file"), so the routines are run here on their own.
TEST(TerminalShocks, AnErrorInAVariablesComponentsIsTracedThroughEachStep) {
  const struct {
    std::string_view answers, error;
    std::vector<std::string> traced;
  } cases[] = {
      {"s\ns\n5\n", "E-INVALID INPUT IN NON-RECOVERY MODE", {"QVBET", "CHGCN", "CHSOME", "CHSS", "ZGSHK"}},
      // A refused marking fails the marking, whose trace lines come before those of the routine that asked for
      // the variable's components, as in the command mode.
      {"s\ns\n1\n2\n", "E-Unexpected input in non-recovery mode", {"CAI1V2", "CHAI1V", "CHSOME", "CHSS", "ZGSHK"}},
      {"L\na zz\n", "E-Unexpected input in non-recovery mode",
       {"CAI1V2", "CHAI1V", "CHASL", "CHSSL", "CHSS", "ZGSHK"}},
      // In a command, the arguments of a variable are turned into its components, which refuses an unknown
      // name as well as arguments that do not fit; the components of an s command are asked for.
      {"L\na zz(COM)\n", "E-Unexpected input in non-recovery mode", {"CLCMPA", "CHASL", "CHSSL", "CHSS", "ZGSHK"}},
      {"L\na q(SUB)\n", "E-Unexpected input in non-recovery mode", {"CLCMPA", "CHASL", "CHSSL", "CHSS", "ZGSHK"}},
      {"L\ns q\n9\n", "E-INVALID INPUT IN NON-RECOVERY MODE", {"QVBET", "CHGCN", "CHASL", "CHSSL", "CHSS", "ZGSHK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    TerminalShockRun run(c.answers);
    run.read_shocks();
    EXPECT_EQ(run.status.text(), c.error) << run.terminal();
    EXPECT_EQ(traced_routines(run.terminal()), c.traced) << run.terminal();
  }
}

// Where statements may shock a variable without exogenous components, naming one chooses none of its
// components, which the menu then refuses.
TEST(TerminalShocks, NamingAVariableWithoutExogenousComponentsChoosesNone) {
  TerminalShockRun run("1\np\n");
  sh0x.none_exogenous_ok = true;
  run.read_shocks();
  EXPECT_EQ(run.status.text(), "E - Error in non-recovery mode") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("  (Zero components of 'p' have been chosen to be shocked.)\n  \n"
                                        "    No components of 'p' are shocked.\n"));
  EXPECT_THAT(run.terminal(), Not(HasSubstr("Hence none can be chosen")));
}

TEST(TerminalShocks, TheShocksOfAVariableMayComeFromATextFile) {
  struct Case {
    std::string_view file, error, shown;
    std::vector<float> values;
  };
  const Case cases[] = {
      {"4 ;\n1 2 3 4\n", "", "Type in numerical uniform shock for 'y'.", {1, 2, 3, 4, 7, 7}},
      {"3 ;\n1 2 3\n", "E-Error reading shocks", "Expected 4 values but found 3.", {}},
      // More values than the room for shocks: the reader names the room.
      {"50 ;\n50*1\n", "E-Error reading shocks", "the value of the parameter 'MMSHK in FQSHK' would need to", {}},
      // The reader's own error.
      {"3 ;\n1 2\n", "E-Unexpected input in non-recovery mode", "NAME OF FILE CONTAINING THE SHOCKS", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string shock_file = "terminal_shocks_q.txt";  // in the run's own folder
    TerminalShockRun run("f\n2\nq\ny\nn\nn\nf\n" + shock_file + "\ny\n7\n");
    write_file(shock_file, c.file);
    run.read_shocks();
    EXPECT_EQ(run.status.text(), c.error) << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(c.shown));
    if (c.error.empty()) {
      EXPECT_EQ(ClosureRun::shocks(), c.values);
      EXPECT_EQ(run.shocked_list(), (std::vector<int>{1, 3, 4, 6}));
    } else {
      // The routine that reads the values passes the error to the shock routine, which passes it on once;
      // an error of the text file's reader comes straight from it.
      const std::vector<std::string> traced = traced_routines(run.terminal());
      ASSERT_GE(traced.size(), 2u) << run.terminal();
      EXPECT_EQ(std::vector(traced.end() - 2, traced.end()), (std::vector<std::string>{"FQSHK", "ZGSHK"}))
          << run.terminal();
      if (c.error == "E-Unexpected input in non-recovery mode") {
        ASSERT_GE(traced.size(), 3u) << run.terminal();
        EXPECT_EQ(traced.end()[-3], "RWR7TX");
      }
    }
  }
}

// The values are typed or read from a file through questions, names and lines made on the heap. Every
// allocation of 1 to 512 bytes that a way of giving the values makes is refused in turn (also after the first
// requests of its size): once the values are asked for, a refusal is the allocation failure of the routine
// that reads them, traced through it and then through the shock routine, once each; no std::bad_alloc leaves
// them. The shocks are kept as typed (debug switch 97) and the run does not simulate, so that nothing after
// the reading asks for memory.
TEST(TerminalShocks, MemoryRefusedWhileTheValuesAreReadIsTheirReadersAllocationFailure) {
  const std::string shock_file = "terminal_shocks_q.txt";  // in the run's own folder
  const std::string ways[] = {
      "a\ny\n",                                           // all equal to 1
      "m\nn\n2.5\n",                                      // one component typed
      "1\nt\nn\ny\n3\n",                                  // uniform
      "1\nt\nn\nn\nt\n1 2*3\n",                           // a list typed at the terminal
      "f\n2\nq\ny\nn\nn\nf\n" + shock_file + "\ny\n7\n",  // from a file
  };
  int refused_while_reading = 0;
  for (const std::string& answers : ways) {
    for (std::size_t size = 1; size <= 512; ++size) {
      for (std::size_t passed = 0;; ++passed) {
        TerminalShockRun run(answers);
        zgdebg::debg(97) = true;
        ASSERT_FALSE(dqinc1::pgdsim);
        write_file(shock_file, "4 ;\n1 2 3 4\n");
        const allocations::Refusal refusal = allocations::refuse_allocation(
            size, [&] { run.read_shocks(); }, passed);
        if (!refusal.used) break;
        SCOPED_TRACE(testing::Message() << answers << " size " << size << " passed " << passed);
        const std::string shown = run.terminal();
        EXPECT_FALSE(refusal.thrown) << shown;
        if (run.status.text() != "E-Insufficient memory" ||
            shown.find("Are all (repeat ALL) shocks equal to 1.0?") == std::string::npos)
          continue;
        ++refused_while_reading;
        const std::vector<std::string> traced = traced_routines(shown);
        EXPECT_EQ(std::count(traced.begin(), traced.end(), "FQSHK"), 1) << shown;
        if (traced.size() < 2) continue;
        EXPECT_EQ(std::vector(traced.end() - 2, traced.end()), (std::vector<std::string>{"FQSHK", "ZGSHK"}))
            << shown;
        EXPECT_EQ(std::count(traced.begin(), traced.end(), "ZGSHK"), 1) << shown;
      }
    }
  }
  EXPECT_GT(refused_while_reading, 0);
}

// The name of a shock file is asked for as that of any file to be opened: one that opens no file ends the run
// outside recovery mode, and in it may be given again, or given up, which leaves the shocks without the file.
TEST(TerminalShocks, TheNameOfAShockFileIsAskedForAsThatOfAnyFileToOpen) {
  const std::string shock_file = "terminal_shocks_q.txt";  // in the run's own folder
  const std::string before_name = "f\n2\nq\ny\nn\nn\nf\n";
  struct Case {
    bool recovering;
    std::string answers;
    std::string_view error, shown;
  };
  const Case cases[] = {
      {false, before_name + "missing.txt\n", "E-Unexpected input in non-recovery mode",
       "(ERROR RETURN FROM ROUTINE: OPFILE)"},
      {false, before_name + " " + shock_file + "\n", "E-Unexpected input in non-recovery mode",
       " Filenames should not begin with a blank character."},
      {true, before_name + "missing.txt\nn\n", "E-Shock file not opened", "(Not attempting again to open the file.)"},
      {true, before_name + "missing.txt\ny\n" + shock_file + "\ny\n7\n", "",
       "Do you wish to enter a different file name?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TerminalShockRun run(c.answers);
    qvsrec(c.recovering);
    write_file(shock_file, "4 ;\n1 2 3 4\n");
    run.read_shocks();
    EXPECT_EQ(run.status.text(), c.error) << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr("NAME OF FILE CONTAINING THE SHOCKS\n"
                                          "   ----------------------------------\n  \n"
                                          "  Input the full name (INCLUDING suffix) of this file.\n"))
        << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(c.shown)));
    if (c.error.empty()) {
      EXPECT_EQ(ClosureRun::shocks(), (std::vector<float>{1, 2, 3, 4, 7, 7}));
    } else {
      const std::vector<std::string> traced = traced_routines(run.terminal());
      ASSERT_GE(traced.size(), 2u) << run.terminal();
      EXPECT_EQ(std::vector(traced.end() - 2, traced.end()), (std::vector<std::string>{"FQSHK", "ZGSHK"}));
    }
  }
}

// The values of a file are taken first index fastest: an array of two or more sizes other than 1 must have the
// sizes of the variable's sets, in their order, and be for all of its components; one list is always taken.
TEST(TerminalShocks, AFileOfTwoOrMoreDimensionsMustHaveTheShapeOfTheShockedComponents) {
  struct Case {
    bool all_of_q;  // every component of q (3 by 2) exogenous, else components 1, 3, 4 and 6
    std::string_view file, error, shown;
    std::vector<float> values;
  };
  const Case cases[] = {
      {true, "3 2 ;\n1 4\n2 5\n3 6\n", "", "", {1, 2, 3, 4, 5, 6}},
      {true, "3 1 2 ;\n1\n2\n3\n4\n5\n6\n", "", "", {1, 2, 3, 4, 5, 6}},
      {true, "6 ;\n1 2 3 4 5 6\n", "", "", {1, 2, 3, 4, 5, 6}},
      {true,
       "2 3 ;\n1 2 3\n4 5 6\n",
       "E-Error reading shocks",
       "The array on shock file \"q.txt\" is of size 2x3, but the components\n  shocked are of size 3x2.",
       {}},
      {false, "4 ;\n1 2 3 4\n", "", "", {1, 2, 3, 4}},
      {false, "4 1 ;\n1\n2\n3\n4\n", "", "", {1, 2, 3, 4}},
      // Read first index fastest, the rows "1 2" and "3 4" would give 1, 3, 2 and 4: refused, not misread.
      {false,
       "2 2 ;\n1 2\n3 4\n",
       "E-Error reading shocks",
       "The array on shock file \"q.txt\" is of size 2x2, but the components\n  shocked are of size 4.",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ClosureRun run(c.all_of_q ? "exogenous y t w q ; rest endogenous ;" : kClosure);
    if (c.all_of_q) dqinc1::totrow = 6;
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    run.take_terminal();
    qvscmf(false);
    run.type("1\nq\nn\nn\nf\nq.txt\n");
    write_file("q.txt", c.file);
    PassContext context;
    RunOptions options;
    zgshk(true, 0, context, options, run.status);
    EXPECT_EQ(run.status.text(), c.error) << run.terminal();
    if (c.error.empty()) {
      EXPECT_EQ(ClosureRun::shocks(), c.values);
    } else {
      EXPECT_THAT(run.terminal(), HasSubstr(c.shown));
    }
  }
}

// The values of a file go after those of the variables before it, so the room left is MMSHK less those; the
// reader's message names the setting itself and the places that the file would need in it.
TEST(TerminalShocks, AFileTooLargeForTheRoomLeftIsToldAgainstTheSettingAndTheValuesRead) {
  const std::string shock_file = "terminal_shocks_y.txt";  // in the run's own folder
  // q takes a uniform shock of 5 on its 4 components, then y's 2 shocks come from the file.
  TerminalShockRun run("f\n2\nq\ny\nn\ny\n5\nn\nf\n" + shock_file + "\n");
  const int room = dqinc5::mmshk;
  ASSERT_GT(room, 4);
  const int on_file = room - 4 + 1;  // one more than the room left after q's values
  write_file(shock_file, concat(std::to_string(on_file), " ;\n", std::to_string(on_file), "*1\n"));
  run.read_shocks();
  EXPECT_EQ(run.status.text(), "E-Error reading shocks") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("the value of the parameter 'MMSHK in FQSHK' would need to"));
  EXPECT_THAT(run.terminal(),
              HasSubstr(concat("be increased from its present value of ", std::to_string(room),
                               " to at least ", std::to_string(4 + on_file), ".")))
      << run.terminal();
  // A file that fits the room left is read after q's values.
  TerminalShockRun fits("f\n2\nq\ny\nn\ny\n5\nn\nf\n" + shock_file + "\n");
  write_file(shock_file, "2 ;\n1 2\n! the end\n3\n");
  fits.read_shocks();
  EXPECT_EQ(fits.status.text(), "W-Values after the array on a shock file not read") << fits.terminal();
  EXPECT_EQ(ClosureRun::shocks(), (std::vector<float>{5, 5, 5, 5, 1, 2}));
  EXPECT_THAT(fits.terminal(), HasSubstr(concat("\"", shock_file, "\" holds more than the one array")));
  EXPECT_THAT(fits.terminal(), HasSubstr("its line 4 and any after it were not read."));
}

TEST(TerminalShocks, ListsTypedAsCommandsChooseTheShockedComponents) {
  struct Case {
    std::string_view answers;
    std::vector<int> counts, list;
    std::string_view shown;
  };
  const Case cases[] = {
      {"L\na q t\nm\nc\nf\ny\n", {0, 4, 0, 3, 1}, {1, 3, 4, 6}, "TOTAL NUMBER OF shocked VARIABLES (SO FAR) IS 8."},
      {"\ns y\n1\n2\nf\ny\n", {0, 0, 1, 0, 0}, {2}, "Type in the NUMBER of components of 'y' you"},
      // The numbers typed count among all 6 components of q, not among the 4 that may be shocked.
      {"\ns q\n1\n6\nf\ny\n", {0, 1, 0, 0, 0}, {6}, "Type in the NUMBER of components of 'q' you"},
      {"L\n?\nw\nf\na\ny\n", {0, 4, 2, 3, 1}, {1, 3, 4, 6}, "This is not a valid choice since there must be at least one."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TerminalShockRun run(c.answers);
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(ClosureRun::counts(shcomp), c.counts);
    EXPECT_EQ(run.shocked_list(), c.list);
    EXPECT_THAT(run.terminal(), HasSubstr(c.shown)) << run.terminal();
  }
  TerminalShockRun help("L\n?\nf\na\ny\n");
  help.read_shocks();
  EXPECT_THAT(help.terminal(), HasSubstr("c                Which are the shocked variables (so far)?"));
  TerminalShockRun detailed("L\n?s Q bogus\nf\na\ny\n");
  detailed.read_shocks();
  ASSERT_EQ(detailed.status.text(), "") << detailed.terminal();
  const std::string terminal = detailed.terminal();
  const std::size_t some = terminal.find("TO CHOOSE SOME exogenous COMPONENTS OF A VARIABLE");
  const std::size_t quit = terminal.find("TO QUIT THIS ATTEMPT AT CHOOSING A SET OF VARIABLES");
  const std::size_t none = terminal.find("There is no command called 'bogus'.");
  EXPECT_NE(some, std::string::npos) << terminal;
  EXPECT_LT(some, quit);
  EXPECT_LT(quit, none);
  EXPECT_NE(none, std::string::npos);
  EXPECT_THAT(terminal, Not(HasSubstr("COMMAND          MEANING")));
}

TEST(TerminalShocks, BracketedListsChooseComponentsByTheirArgumentsOrVariablesByTheirSets) {
  struct Case {
    std::string_view command;
    std::vector<int> counts, list;
  };
  // Exogenous: q 1, 3, 4, 6; y 1-2; t 1-3; w. p has no exogenous component, so (COM,REG) chooses only q.
  const Case cases[] = {
      {"a q(SUB,REG)", {0, 4, 0, 0, 0}, {1, 3, 4, 6}},
      {R"(a q( "C3" , REG ) w)", {0, 2, 0, 0, 1}, {3, 6}},
      {R"(a q(SUB,"r2"))", {0, 2, 0, 0, 0}, {4, 6}},
      {"a t(SUB)", {0, 0, 0, 2, 0}, {1, 3}},
      {"a (REG)", {0, 0, 2, 0, 0}, {}},
      {"a (COM,REG) t", {0, 4, 0, 3, 0}, {1, 3, 4, 6}},
      {"a ( com ) q(SUB,REG)trailing", {0, 4, 0, 3, 0}, {1, 3, 4, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TerminalShockRun run(concat("L\n", c.command, "\nf\ny\n"));
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(ClosureRun::counts(shcomp), c.counts);
    EXPECT_EQ(run.shocked_list(), c.list);
  }
}

TEST(TerminalShocks, BracketedListsTypedWronglyAreShownWithTheirMistake) {
  struct Case {
    std::string_view command, shown;
  };
  const Case cases[] = {
      {"a q(SUB,REG", " a q(SUB,REG\n            ?\n Expecting ')' to end arguments"},
      {"a q(SUB,BOGUS)", " a q(SUB,BOGUS)\n         ?\n Unknown set name 'BOGUS'."},
      {"a (\"c1\")", " a (\"c1\")\n    ?\n Element names not allowed here"},
      {"a q(SUB REG)", "?\n Expected ',' or ')'."},
      {"a q()", "?\n Expecting a set name"},
      {"a q(\"c1234567890123\",REG)", "Element names are restricted to 12 characters."},
      {"a q(COM,SUB)", "This is not a subset of the required set 'REG'."},
      {"a q(\"c4\",REG)", "This is not an element of the required set 'COM'."},
      {"a q(SUB)", "Expected 2 arguments for variable 'q',"},
      {"a zz(COM)", "Unknown variable 'zz'."},
      {"a q(\"c2\",REG)", R"(q("c2","r1") [this is component number 2] is not)"},
      {"a (REG,COM)", "There are no variables of the form '(REG,COM)'"},
      {"a q(SUB,REG) q(\"c1\",REG)", "Some components of 'q' have been specified more than once."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TerminalShockRun run(concat("L\n", c.command, "\nf\ny\n"));
    run.read_shocks();
    EXPECT_EQ(run.status.text(), "E-Unexpected input in non-recovery mode") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(c.shown));
  }
  // A parse that fails ignores the rest of the line.
  TerminalShockRun run("L\na q(SUB,REG\n");
  run.read_shocks();
  EXPECT_THAT(run.terminal(), HasSubstr("Ignoring the rest of this input line."));
}

TEST(TerminalShocks, InRecoveryModeAMistakenItemIsSkippedAndTheOthersKept) {
  TerminalShockRun run(
      "L\na q(SUB,REG) q(\"c1\",REG) zz(COM) q(\"c2\",REG) t\na y(BOGUS) w\nq\nn\n m\nn\nc\nf\ny\n");
  qvsrec(true);
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 4, 0, 3, 0}));
  EXPECT_EQ(run.shocked_list(), (std::vector<int>{1, 3, 4, 6}));
  const std::string terminal = run.terminal();
  for (const std::string_view shown :
       {"Some components of 'q' have been specified more than once.", "Unknown variable 'zz'.",
        "[this is component number 2] is not", "Ignoring the rest of this input line.", "Are you sure [y/n] ?",
        "This is not one of the expected commands.", "TOTAL NUMBER OF shocked VARIABLES (SO FAR) IS 7."}) {
    EXPECT_THAT(terminal, HasSubstr(shown));
  }
  // A refusal in recovery mode is no error of the run.
  EXPECT_THAT(terminal, Not(HasSubstr("ERROR RETURN"))) << terminal;
}

TEST(TerminalShocks, ListCommandsTypedWronglyFailOutsideRecoveryMode) {
  struct Case {
    std::string_view answers, error, shown;
  };
  const Case cases[] = {
      {"L\na p\n", "E-Unexpected input in non-recovery mode", "No components of 'p' are exogenous."},
      {"L\na zz\n", "E-Unexpected input in non-recovery mode", " 'zz' is not one of the variables.\n"},
      {"L\na\n", "E-Unexpected input in non-recovery mode", "No variables specified. (No change made.)"},
      {"L\nbogus\n", "E - Error in non-recovery mode", "This is not one of the expected commands."},
      {"L\nq\n", "E-Unexpected input in non-recovery mode", "Please make your choice again."},
      {"L\n w\n", "E - Error in non-recovery mode", "This is not one of the expected commands."},
      {"L\nw q\n", "E - Error in non-recovery mode", "This is not one of the expected commands."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TerminalShockRun run(c.answers);
    run.read_shocks();
    EXPECT_EQ(run.status.text(), c.error) << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(c.shown));
  }
}

// Some components of a variable none of whose components may be chosen: there is no number of them to ask for.
// The word is refused as the user's mistake, with the reason; in recovery mode the next word is taken.
TEST(TerminalShocks, SomeComponentsOfAVariableWithNoneExogenousAreRefusedWithoutAQuestion) {
  const struct {
    bool recovery;
    std::string_view answers, error;
    std::vector<int> counts, list;
  } cases[] = {
      {false, "L\ns p\n", "E-Unexpected input in non-recovery mode", {}, {}},
      {true, "L\ns p y\n1\n2\nf\ny\n", "", {0, 0, 1, 0, 0}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    TerminalShockRun run(c.answers);
    if (c.recovery) qvsrec(true);
    run.read_shocks();
    EXPECT_EQ(run.status.text(), c.error) << run.terminal();
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr("\n  No components of 'p' are exogenous.\n"
                                    "  Hence none can be chosen to be shocked.\n"));
    EXPECT_THAT(terminal, Not(HasSubstr("components of 'p' you")));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << terminal;
    if (c.recovery) {
      EXPECT_EQ(ClosureRun::counts(shcomp), c.counts);
      EXPECT_EQ(run.shocked_list(), c.list);
      EXPECT_THAT(terminal, Not(HasSubstr("ERROR RETURN"))) << terminal;
    } else {
      EXPECT_EQ(traced_routines(terminal),
                (std::vector<std::string>{"CAI1V2", "CHAI1V", "CHASL", "CHSSL", "CHSS", "ZGSHK"}));
    }
  }
}


// The component numbers typed for a chosen count: more than the count, or a word after a range that is neither a
// comma nor a number, refuse the answer with the line and its message; outside recovery mode the run then fails.
TEST(TerminalShocks, ComponentNumbersTypedWronglyAreShownWithTheirMistake) {
  const struct {
    std::string_view answers, shown;
  } cases[] = {
      {"s\ns\n2\n1 3 6\n", "\n  Expected 2 integers but found 3."},
      {"s\ns\n2\n1-2 x\n", "\n 1-2 x\n     ?\n  Expecting ',' or an integer."},
      {"s\ns\n2\n1 x\n", "\n 1 x\n   ?\n  Expecting an integer."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    TerminalShockRun run(c.answers);
    run.read_shocks();
    EXPECT_EQ(run.status.text(), "E - Error in non-recovery mode") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(c.shown)) << run.terminal();
  }
}

// A typed line is taken whole, so the "?" stands under the refused word however far along the line it is (the
// terminal breaks both long lines alike, so the word and the mark end up in the same column).
TEST(TerminalShocks, TheMarkOfAWordFarAlongATypedLineStandsUnderIt) {
  for (const int blanks : {10, 198, 199, 200, 260}) {
    SCOPED_TRACE(blanks);
    TerminalShockRun run(concat("s\ns\n2\n1", std::string(static_cast<std::size_t>(blanks), ' '), "x\n"));
    run.read_shocks();
    EXPECT_EQ(run.status.text(), "E - Error in non-recovery mode") << run.terminal();
    const std::string terminal = run.terminal();
    const std::size_t mark = terminal.find("?\n  Expecting an integer.");
    ASSERT_NE(mark, std::string::npos) << terminal;
    const std::size_t word = terminal.rfind('x', mark);
    ASSERT_NE(word, std::string::npos) << terminal;
    EXPECT_EQ(mark - terminal.rfind('\n', mark), word - terminal.rfind('\n', word)) << terminal;
  }
}

// w is given no type; a simulation of two passes cannot shock it.
TEST(TerminalShocks, AVariableWithoutATypeIsShockedOnlyInASingleStep) {
  struct Case {
    bool recovery;
    int passes;
    std::string_view answers, error;
    std::vector<int> counts;
  };
  const Case cases[] = {
      {false, 1, "1\nw\ny\n", "", {0, 0, 0, 0, 1}},
      {false, 2, "1\nw\ny\n", "E-Unexpected input in non-recovery mode", {}},
      {true, 2, "1\nw\ny\n1\nt\ny\n", "", {0, 0, 0, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TerminalShockRun run(c.answers);
    dqinc1::cvctp(5) = ' ';
    qvsrec(c.recovery);
    PassContext context;
    context.npass = c.passes;
    RunOptions options;
    zgshk(true, 0, context, options, run.status);
    EXPECT_EQ(run.status.text(), c.error) << run.terminal();
    if (c.error.empty()) {
      EXPECT_EQ(ClosureRun::counts(dqinc1::shcomp), c.counts);
    }
    if (c.passes > 1) {
      EXPECT_THAT(run.terminal(), HasSubstr("Variable 'w' is of unspecified type, and so"));
      EXPECT_EQ(run.terminal().find("Please re-specify the shocks.") != std::string::npos, c.recovery);
    }
  }
}

// The shock statements of a Command file are not read again: the run stops, also in recovery mode.
TEST(SimulationShocks, AVariableWithoutATypeStopsAMultiStepRunInAnyMode) {
  for (const bool recovery : {false, true}) {
    ShockRun run("shock w = 1 ;\n");
    dqinc1::cvctp(5) = ' ';
    qvsrec(recovery);
    PassContext context;
    context.npass = 2;
    RunOptions options;
    zgshk(true, 0, context, options, run.status);
    EXPECT_EQ(run.status.text(), "E-Unexpected input in non-recovery mode") << run.terminal();
    EXPECT_THAT(run.terminal(), Not(HasSubstr("Please re-specify the shocks.")));
  }
}


// Without the sets and the variables' arguments a bracketed word cannot be taken; in recovery mode the
// words after it still are.
TEST(TerminalShocks, WithoutArgumentInformationBracketedWordsAreNotTaken) {
  ClosureRun run("cpu = yes ;");
  qvscmf(false);
  qvsrec(true);
  run.type("a (REG) q(SUB,REG) y\nf\n");
  const std::string allowed(static_cast<std::size_t>(dqinc1::totcol), 'y');
  std::string chosen(allowed.size(), 'n');
  const closure_internal::MenuChoice choice{
      .from = "all", .to = "chosen", .letters = "L", .allowed = allowed, .arguments_known = false};
  EXPECT_TRUE(closure_internal::chssl(choice, chosen, run.status)) << run.terminal();
  EXPECT_EQ(run.status.text(), "");
  // Only y, components 13 and 14 of all.
  EXPECT_EQ(chosen, std::string(12, 'n') + "yy" + std::string(4, 'n'));
  EXPECT_THAT(run.terminal(), HasSubstr("Cannot process '(REG)'."));
  EXPECT_THAT(run.terminal(), HasSubstr("Set name and/or variable argument info is not available."));
  EXPECT_THAT(run.terminal(), HasSubstr("Set,subset and/or variable argument info is not available."));
}


// A component that may not be chosen, asked for among some components of a variable, is named by its text
// when the variables' arguments are known and by its number when they are not.
TEST(TerminalShocks, AComponentThatMayNotBeChosenIsNamedByItsNumberWithoutArgumentInformation) {
  const struct {
    bool arguments_known;
    std::string_view shown, not_shown;
  } cases[] = {{true, "[this is component number 2] is not all", "Component number 2 of variable 'p'"},
               {false, "Component number 2 of variable 'p' is not all", "[this is component number 2]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments_known);
    ClosureRun run("cpu = yes ;");
    qvscmf(false);
    qvsrec(false);
    run.type("s\ns\n1\n2\n");
    std::string allowed(static_cast<std::size_t>(dqinc1::totcol), 'y');
    allowed[1] = 'n';
    std::string chosen(allowed.size(), 'n');
    const closure_internal::MenuChoice choice{
        .from = "all", .to = "chosen", .letters = "as", .allowed = allowed, .arguments_known = c.arguments_known};
    EXPECT_FALSE(closure_internal::chss(choice, chosen, run.status));
    EXPECT_EQ(run.status.text(), "E-Unexpected input in non-recovery mode") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(c.shown));
    EXPECT_THAT(run.terminal(), Not(HasSubstr(c.not_shown)));
    EXPECT_EQ(chosen, std::string(allowed.size(), 'n'));
  }
}

// The chosen marks are kept per component: a list without room for every component is refused before any
// command is read.
TEST(TerminalShocks, AChosenListShorterThanTheComponentsIsRefused) {
  ClosureRun run("cpu = yes ;");
  qvscmf(false);
  qvsrec(true);
  run.type("f\n");
  const std::string allowed(static_cast<std::size_t>(dqinc1::totcol), 'y');
  std::string chosen(allowed.size() - 1, 'n');
  const closure_internal::MenuChoice choice{
      .from = "all", .to = "chosen", .letters = "L", .allowed = allowed, .arguments_known = false};
  EXPECT_FALSE(closure_internal::chssl(choice, chosen, run.status));
  EXPECT_EQ(run.status.text(), "E--TYPE: 1  POSITION: 110");
  EXPECT_THAT(run.terminal(), Not(HasSubstr("Next command")));
  EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: CHSSL)"));
}


// A command letter stands alone on its line: one after a leading blank, or followed by another word, is no
// command of its own.
TEST(TerminalShocks, ACommandLetterMustStandAloneButForTrailingBlanks) {
  for (const std::string_view line : {" f", "f x"}) {
    SCOPED_TRACE(line);
    ClosureRun run("cpu = yes ;");
    qvscmf(false);
    qvsrec(true);
    run.type(concat(line, "\nn\nF  \n"));
    const std::string allowed(static_cast<std::size_t>(dqinc1::totcol), 'y');
    std::string chosen(allowed.size(), 'n');
    const closure_internal::MenuChoice choice{
        .from = "all", .to = "chosen", .letters = "L", .allowed = allowed, .arguments_known = false};
    EXPECT_TRUE(closure_internal::chssl(choice, chosen, run.status)) << run.terminal();
    EXPECT_EQ(run.status.text(), "");
    EXPECT_THAT(run.terminal(), HasSubstr("This is not one of the expected commands."));
    EXPECT_THAT(run.terminal(), HasSubstr("Do you want a list of the legal commands?"));
  }
}

// The status lists of the menu have a place for every component of the model. When there is no memory for them,
// the shocks' routine reports its own allocation failure, and the run ends the orderly way.
TEST(TerminalShocks, ReportsAFailedAllocationOfTheStatusListsAsItsOwn) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  TerminalShockRun run("");
  dqinc1::cvcncp(5) = 1 << 30;  // a place for each of a GiB of components, more than the limit leaves
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    EXPECT_NO_THROW(run.read_shocks());
  }
  dqinc1::cvcncp(5) = 1;
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  EXPECT_THAT(run.terminal(), HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSHK)"));
  EXPECT_THAT(run.terminal(), Not(HasSubstr("Are all (repeat ALL) shocks equal to 1.0?")));
}

TEST(TerminalShocks, TheNewtonVariableNeedsRoomForItsShock) {
  // t's three shocks fill the room; w, renamed, is the Newton variable, which needs one more.
  for (const int room : {4, 3}) {
    SCOPED_TRACE(room);
    TerminalShockRun run("1\nt\nn\ny\n3\n");
    dqinc1::cvcnam(5) = "$del_Newton";
    dqinc5::mmshk = room;
    PassContext context;
    RunOptions options;
    options.newton = true;
    zgshk(true, 0, context, options, run.status);
    if (room == 4) {
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      EXPECT_EQ(ClosureRun::counts(dqinc1::shcomp), (std::vector<int>{0, 0, 0, 3, 1}));
      EXPECT_EQ(ClosureRun::shocks(), (std::vector<float>{3, 3, 3, 0}));
      continue;
    }
    EXPECT_EQ(run.status.text(), "E-Parameter value problem") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr("(Current value is 3 but should be at least 4.)"));
    // The capacity check's trace line, then the shock routine's.
    const std::vector<std::string> traced = traced_routines(run.terminal());
    EXPECT_EQ(traced, (std::vector<std::string>{"INCPAR", "ZGSHK"})) << run.terminal();
  }
}


// The components that may be chosen are listed compactly in lines that fit the terminal: fifteen numbers of
// three digits fill a line of 78 characters, and no line is broken again by the formatter.
TEST(TerminalShocks, WhichListsTheComponentsInLinesThatFitTheTerminal) {
  ClosureRun run("cpu = yes ;", 200);
  std::vector<char> allowed(static_cast<std::size_t>(dqinc1::totcol), 'n');
  const std::size_t first_of_v = allowed.size() - 200;
  for (int c = 101; c < 200; c += 2) allowed[first_of_v + static_cast<std::size_t>(c) - 1] = 'y';
  run.take_terminal();
  closure_internal::whichc("exogenous", allowed, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::string terminal = run.terminal();
  const std::string header = "Just 50 of the 200 components of 'v' -- namely components:\n";
  const std::size_t at = terminal.find(header);
  ASSERT_NE(at, std::string::npos) << terminal;
  std::vector<std::string> lines;
  for (std::size_t start = at + header.size(); start < terminal.size();) {
    const std::size_t end = terminal.find('\n', start);
    lines.push_back(terminal.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 4U) << terminal;
  std::string joined;
  for (const std::string& line : lines) {
    // Two blanks, then the text of the line.
    ASSERT_TRUE(line.starts_with("  1")) << terminal;
    EXPECT_LE(line.size(), 2U + 78U) << line;
    joined += concat(joined.empty() ? "" : " ", line.substr(2));
  }
  EXPECT_EQ(lines[0], "  101, 103, 105, 107, 109, 111, 113, 115, 117, 119, 121, 123, 125, 127, 129,");
  std::string expected;
  for (int c = 101; c < 200; c += 2) expected += concat(expected.empty() ? "" : ", ", std::to_string(c));
  EXPECT_EQ(joined, expected);
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The menu takes at most 20 answers: its letters, and the blank that stands for L when L is one of them.
TEST(TerminalShocks, TheMenuTakesAtMostTwentyAnswers) {
  const struct {
    std::string_view letters, error;
  } cases[] = {
      {"amn1fswamn1fswamn1fs", ""},
      {"Lamn1fswamn1fswamn1f", "E--TYPE: 1  POSITION: 133"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    TerminalShockRun run("n\n");
    std::vector<char> chosen;
    const bool done = run.choose_shocked(c.letters, chosen);
    EXPECT_EQ(run.status.text(), c.error) << run.terminal();
    EXPECT_EQ(done, c.error.empty()) << run.terminal();
    if (c.error.empty()) {
      EXPECT_THAT(chosen, testing::Each('n'));
    }
  }
}

// With brief prompts the menu is one line, built in a template of 79 characters, for lines of 80: a line longer
// than either is refused before it is shown.
TEST(TerminalShocks, TheBriefMenuLineFitsItsTemplateAndTheLine) {
  const struct {
    std::string_view letters, error, message;
  } cases[] = {
      {"amn1fsw", "", "  A(ll) M(acros) N(one) 1(one) F(ew) S(ome) W(hich)\n"},
      {"wwwwwwwwan", "", "W(hich) A(ll) N(one)\n"},  // 79 with its last blank
      {"wwwwwwwwnn", "E-Parameter value problem", "(Parameter problem with 'LLTMPL in CHSS'.)"},
      {"wwwwwwwwam", "E-Parameter value problem", "(Parameter problem with 'LLINEW in CHSS'.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    TerminalShockRun run("n\n");
    qvsfpr(false);
    std::vector<char> chosen;
    const bool done = run.choose_shocked(c.letters, chosen);
    EXPECT_EQ(run.status.text(), c.error) << run.terminal();
    EXPECT_EQ(done, c.error.empty()) << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(c.message))) << run.terminal();
    if (!c.error.empty()) {
      EXPECT_THAT(run.terminal(), Not(HasSubstr("W(hich)"))) << run.terminal();
    }
  }
}

// A refusal of the naming of variables whose message cannot be written ends with the write error and not with
// the refusal's own status, and with the trace line of the menu once: the status of the failed output is
// passed up.
TEST(TerminalShocks, ARefusedNameThatCannotBeSaidPassesUpTheWriteError) {
  const struct {
    std::string_view answers, line;
  } cases[] = {
      {"1\nzz\n", "is not one of the variables"},
      {"1\np\n", "Hence none can be chosen"},
      {"1\np\n", "No components of 'p' are shocked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const FailedReading reading = read_with_log_full_at<TerminalShockRun>(
        [&] { return std::make_unique<TerminalShockRun>(c.answers); }, &TerminalShockRun::read_shocks, c.line);
    EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW") << reading.terminal;
    const std::vector<std::string> traced = traced_routines(reading.terminal);
    EXPECT_EQ(std::count(traced.begin(), traced.end(), "CHFEW"), 1) << reading.terminal;
  }
}

}  // namespace
}  // namespace yarv::test
