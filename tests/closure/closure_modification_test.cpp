// The command dialogue that modifies a closure at the terminal.
#include "tests/closure/closure_run.h"

namespace yarv::test {
namespace {

// All endogenous; modify (the default for an invalid closure); the commands; abort, and give up.
std::string dialogue(std::string_view commands) { return concat("n\n\n", commands, "\na\ng\n"); }

TEST(ClosureModification, AQuestionMarkAloneListsTheCommands) {
  TerminalRun run(dialogue("?"));
  run.read_closure();
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  const std::string terminal = run.terminal();
  EXPECT_LT(terminal.find("The commands are:"), terminal.find("COMMAND           MEANING"));
  EXPECT_THAT(terminal, HasSubstr("sns <list>        Set eNdogenous Some components of the variables in the list."));
  EXPECT_THAT(terminal, HasSubstr("a                 Abort (Give up this attempt to specify closure)."));
  // The list comes in its order, and no detailed help is given.
  EXPECT_LT(terminal.find("sw <v1> <v2>"), terminal.find("wx <list>"));
  EXPECT_LT(terminal.find("save              SAVE"), terminal.find("f                 Finish."));
  EXPECT_THAT(terminal, Not(HasSubstr("Rules for use:")));
  EXPECT_THAT(terminal, HasSubstr("(Giving up attempt to specify closure.)"));
}

TEST(ClosureModification, AQuestionMarkWithNamesGivesTheirDetailedHelpInOrder) {
  struct Case {
    std::string_view line;
    std::vector<std::string_view> shown, not_shown;
  };
  const Case cases[] = {
      {"?sw", {"To SWAP two variables.", "---------------------", "(for 'SWap two variables')"}, {"The commands are:"}},
      {"? SXS", {"To set SOME components of a variable exdogenous.", "The ACTUAL components."}, {"To SWAP"}},
      {"? save wn", {"Command: save  (for 'SAVE a closure')", "(for 'Which variables are eNdogenous')"}, {}},
      {"?  bogus f", {"There is no command called 'bogus'.", "Command: f    (for 'Finish')"}, {}},
      {"? ?", {}, {"There is no command", "The commands are:"}},
      {"? swap", {"There is no command called 'swap'."}, {"To SWAP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TerminalRun run(dialogue(c.line));
    run.read_closure();
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    const std::string terminal = run.terminal();
    std::size_t at = 0;
    for (const std::string_view shown : c.shown) {
      const std::size_t found = terminal.find(shown, at);
      EXPECT_NE(found, std::string::npos) << shown << "\n" << terminal;
      if (found != std::string::npos) at = found;
    }
    for (const std::string_view absent : c.not_shown) EXPECT_THAT(terminal, Not(HasSubstr(absent)));
  }
}

}  // namespace
}  // namespace yarv::test
