// What a run does, and the settings that it refuses.
#include "datafiles/datafiles.h"
#include "frame/common/zglg1.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class RunActionsTest : public RunTest {
 protected:
  RunActionsTest() {
    model.switches = {.linear_system = true, .has_updates = true, .creates_equations_file = true};
    model.equations_file_count = model.numds = model.display_actions = 1;
  }

  RunActions settle(bool complementarities = false) {
    dqinc1::pgdsim = true;
    return zgpop(model, options, 3, complementarities, status);
  }

  AxsStart model;
  RunOptions options;
};

TEST_F(RunActionsTest, FollowFromTheOptions) {
  const struct {
    bool RunOptions::*option;
    bool equations, simulation, final_updates, echo_all;
  } cases[] = {{&RunOptions::no_writes, true, true, true, false},
               {&RunOptions::no_updates, true, true, false, false},
               {&RunOptions::no_simulation, true, false, false, true},
               {&RunOptions::no_equations, false, false, false, true}};
  for (const auto& expected : cases) {
    options = {};
    options.*expected.option = true;
    const RunActions actions = settle();
    EXPECT_EQ(actions.equations, expected.equations);
    EXPECT_EQ(dqinc1::pgdsim, expected.simulation);
    EXPECT_EQ(actions.equations_without_simulation, expected.equations && !expected.simulation);
    EXPECT_EQ(actions.final_updates, expected.final_updates);
    EXPECT_EQ(actions.echo_all, expected.echo_all);
  }
}

// The warning of a simulation that cannot be done is counted when it has been written, and only then.
TEST_F(RunActionsTest, AWarningThatCannotBeWrittenIsNotCounted) {
  options.no_equations = true;
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable);
    status.clear();
    qvwrn("st", 0);
    const std::string log = writable ? "sound.log" : "unwritable.log";
    const int unit = open_unit(log, "new");
    qvslog(true, writable ? unit : open_unit(log, "old"), 'b', status);
    settle();
    qvslog(false, 0, 'n', status);
    const std::string shown = take_terminal();
    EXPECT_EQ(shown.find(R"(No simulation is done: "NEQ = yes ;" leaves no equations)") != std::string::npos,
              writable);
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGPOP)"), writable ? 0 : 1) << shown;
    EXPECT_EQ(status.text(), writable ? "" : "E-WRITE ERROR in QVTOW");
    EXPECT_EQ(qvwrn("hm"), writable ? 1 : 0);
  }
}

TEST_F(RunActionsTest, AreListedWithTheExtraStatementsCountedIn) {
  dqinc5::numtr = 2;
  const RunActions actions = settle();
  EXPECT_TRUE(actions.writes);
  zbcdpd(model, actions, true, status);
  EXPECT_THAT(lines_of(terminal()),
              ElementsAre(HasSubstr("o can create the Equations file"), HasSubstr("o can produce 3 DISPLAYs"),
                          HasSubstr("o can carry out 2 TRANSFERs"), HasSubstr("o can carry out multi-step simulations")));
}

TEST_F(RunActionsTest, NoneAtAllStopsTheRunUnlessAClosureIsToBeChecked) {
  options.no_equations = options.no_displays = true;
  zbcdpd(model, settle(), false, status);
  EXPECT_TRUE(status.blank());
  zbcdpd(model, settle(), true, status);
  EXPECT_EQ(status.text(), "E-No actions to carry out");
}

TEST_F(RunActionsTest, ComplementaritiesNeedTheFinalUpdates) {
  options.no_updates = true;
  settle(true);
  EXPECT_EQ(status.text(), "E-Must do final updates when are complementarities");
}

TEST_F(RunActionsTest, AutomaticAccuracyExcludesOtherSettings) {
  const auto refusal = [](const RunOptions& given, bool low_memory, bool final_updates) {
    Status own;
    zgcaa(given, low_memory, final_updates, own);
    return std::string(own.text());
  };
  EXPECT_EQ(refusal({}, false, true), "");
  EXPECT_EQ(refusal({.newton = true}, true, false), "E-Aut acc and Newton incompatible");
  EXPECT_EQ(refusal({}, true, false), "E-Aut acc and low memory options incompatible");
  EXPECT_EQ(refusal({.sup = 'a'}, false, false), "E-Aut acc and NUD incompatible");
  EXPECT_EQ(refusal({.sup = 'a'}, false, true), "E-Aut acc and SUP,SSL incompatible");
}

TEST_F(RunActionsTest, DisplayFileMayNotBeADataFile) {
  dqinc5::allfl(4, status);
  dqinc5::numfl = 1;
  dqinc5::fllnam(1) = "DATA";
  dqinc5::afn(1, 2) = "new.dis";
  zglg1.display_open = true;
  zgntds("NEW.dis", status);
  EXPECT_TRUE(status.blank());
  zgntds("new.dis", status);
  EXPECT_EQ(status.text(), "E-Display file is same as for another file");
  EXPECT_THAT(terminal(), HasSubstr("The name of the updated file with logical name 'DATA'"));
}

}  // namespace
}  // namespace yarv::test
