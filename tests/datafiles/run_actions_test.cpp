// What a run does, and the settings that it refuses.
#include <functional>

#include "datafiles/datafiles.h"
#include "frame/common/zglg1.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using ::testing::EndsWith;

// Settles the actions of a run with zgpop from a model, the options and the simulation switch,
// lists them with zbcdpd, and checks which settings zgcaa and zgntds refuse. The RunActions that
// zgpop returns are handed on to zbcdpd, while dqinc1::pgdsim is both an input and a result of the
// settling and so has to be set before it. A refusal shows in the status and in lines on the
// terminal. File names and counts are read from shared tables, so a test of several cases puts
// back what the case before has changed.
class RunActionsTest : public RunTest {
 protected:
  RunActionsTest() {
    model.switches = {.linear_system = true, .has_updates = true, .creates_equations_file = true};
    model.equations_file_count = model.numds = model.display_actions = 1;
  }

  // The simulation is asked for anew at each call, because zgpop turns pgdsim off when the options
  // rule a simulation out, and a later case would otherwise start from that result.
  RunActions settle(bool complementarities = false) {
    dqinc1::pgdsim = true;
    return zgpop(model, options, 3, complementarities, status);
  }

  AxsStart model;
  RunOptions options;
};

// One option is turned on at a time. Turning off the simulation also takes away the final updates
// and brings the full echo, and turning off the equations takes the simulation with them.
TEST_F(RunActionsTest, FollowFromTheOptions) {
  const struct {
    // A pointer to the member lets each row name the option that the loop turns on in a fresh set
    // of options.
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
    // This needs equations that are built but not used to simulate: of the four rows only
    // no_simulation gives it, since no_equations leaves neither.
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
    // The count of warnings starts from 0 in each pass, so that the 1 or 0 read at the end belongs
    // to this pass alone.
    qvwrn("st", 0);
    const std::string log = writable ? "sound.log" : "unwritable.log";
    const int unit = open_unit(log, "new");
    // In the second pass the log is a file opened as new and then again as old, and the write to
    // that second unit is the one that fails.
    qvslog(true, writable ? unit : open_unit(log, "old"), 'b', status);
    settle();
    qvslog(false, 0, 'n', status);
    const std::string shown = take_terminal();
    // The warning is missing from the terminal too when the log cannot take it.
    EXPECT_EQ(shown.find(R"(No simulation is done: "NEQ = yes ;" leaves no equations)") != std::string::npos,
              writable);
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGPOP)"), writable ? 0 : 1) << shown;
    EXPECT_EQ(status.text(), writable ? "" : "E-WRITE ERROR in QVTOW");
    EXPECT_EQ(qvwrn("hm"), writable ? 1 : 0);
  }
}

// The model has one display, but 3 is passed to zgpop and 3 DISPLAYs are listed; the 2 TRANSFERs
// come from the shared count numtr and not from the model.
TEST_F(RunActionsTest, AreListedWithTheExtraStatementsCountedIn) {
  dqinc5::numtr = 2;
  const RunActions actions = settle();
  EXPECT_TRUE(actions.writes);
  zbcdpd(model, actions, true, status);
  // The match is on the whole list in its order, so a fifth line would fail it: the writes are
  // among the actions but have no line of their own.
  EXPECT_THAT(lines_of(terminal()),
              ElementsAre(HasSubstr("o can create the Equations file"), HasSubstr("o can produce 3 DISPLAYs"),
                          HasSubstr("o can carry out 2 TRANSFERs"), HasSubstr("o can carry out multi-step simulations")));
}

// A program that builds the equations but cannot simulate: no simulation, so complementarities do not stop it, and
// its actions name the Equations file, of the condensed system when condensation took equations away.
TEST_F(RunActionsTest, AProgramThatCannotSimulateOffersTheEquationsFileAlone) {
  // Four equations before condensation and four after mean that nothing was condensed; three after
  // mean that one was taken away, and the Equations file is then named as that of the condensed
  // system.
  model.equations_before_condensation = 4;
  for (const int numeq : {4, 3}) {
    SCOPED_TRACE(numeq);
    status.clear();
    take_terminal();
    dqinc1::numeq = numeq;
    dqinc1::pgdsim = false;
    // Called directly and not through settle, which would turn the simulation on.
    const RunActions actions = zgpop(model, options, 1, true, status);
    ASSERT_TRUE(status.blank()) << status.text();
    EXPECT_FALSE(dqinc1::pgdsim);
    EXPECT_TRUE(actions.equations);
    EXPECT_TRUE(actions.equations_without_simulation);
    // The final updates stay here, unlike with the option no_simulation, which takes them away as
    // well.
    EXPECT_TRUE(actions.final_updates);
    EXPECT_TRUE(actions.echo_all);
    zbcdpd(model, actions, true, status);
    ASSERT_TRUE(status.blank()) << status.text();
    // The end of each line is compared, because the text for four equations is also the beginning
    // of the text for three, and a search within the line could not tell them apart.
    EXPECT_THAT(lines_of(take_terminal()),
                ElementsAre(EndsWith(numeq == 4 ? "o can create the Equations file"
                                                : "o can create the Equations file (for the condensed system)"),
                            EndsWith("o can produce 1 DISPLAYs")));
  }
}

// Without equations the simulation is dropped as well, and without displays nothing is left to
// list. The same empty actions then pass or stop the run by the third argument of zbcdpd alone.
TEST_F(RunActionsTest, NoneAtAllStopsTheRunUnlessAClosureIsToBeChecked) {
  options.no_equations = options.no_displays = true;
  zbcdpd(model, settle(), false, status);
  EXPECT_TRUE(status.blank());
  zbcdpd(model, settle(), true, status);
  EXPECT_EQ(status.text(), "E-No actions to carry out");
}

// The refusal depends on a simulation being asked for, which settle does; a run that cannot
// simulate passes with complementarities.
TEST_F(RunActionsTest, ComplementaritiesNeedTheFinalUpdates) {
  options.no_updates = true;
  settle(true);
  EXPECT_EQ(status.text(), "E-Must do final updates when are complementarities");
}

// Where several settings clash at once, the first in a fixed order gives the reason: Newton, low
// memory, missing final updates, then SUP and SSL.
TEST_F(RunActionsTest, AutomaticAccuracyExcludesOtherSettings) {
  const auto refusal = [](const RunOptions& given, bool low_memory, bool final_updates) {
    // A status of its own for each call keeps one refusal from being carried into the next.
    Status own;
    zgcaa(given, low_memory, final_updates, own);
    return std::string(own.text());
  };
  EXPECT_EQ(refusal({}, false, true), "");
  // Newton, low memory and missing final updates all clash here, and only Newton is reported; each
  // row after it removes the clash that was reported before.
  EXPECT_EQ(refusal({.newton = true}, true, false), "E-Aut acc and Newton incompatible");
  EXPECT_EQ(refusal({}, true, false), "E-Aut acc and low memory options incompatible");
  EXPECT_EQ(refusal({.sup = 'a'}, false, false), "E-Aut acc and NUD incompatible");
  EXPECT_EQ(refusal({.sup = 'a'}, false, true), "E-Aut acc and SUP,SSL incompatible");
}

// Names are compared with regard to case: NEW.dis passes beside new.dis, and only the exact name
// is refused.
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

// A Display file without a name is a fault of the program, found when there is a file name to compare it with.
TEST_F(RunActionsTest, ADisplayFileWithoutANameIsAFaultOnlyWhenThereIsANameToCompare) {
  dqinc5::allfl(4, status);
  dqinc5::numfl = 1;
  zglg1.display_open = true;
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named);
    status.clear();
    // The flag is shared and is put back by hand, as clearing the status is a separate step.
    qvbas1::qvinternalerroroccurred = false;
    dqinc5::afn(1, 1) = named ? "data.har" : "";
    zgntds("", status);
    EXPECT_EQ(status.text(), named ? "E-FLEN/LDSPF problem" : "");
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, named);
  }
}

// The clashing file is named by its use: the files of the model by their version and logical name, the two extra
// rows after them by what they hold. A name where those rows hold none is a fault of the program.
TEST_F(RunActionsTest, ADisplayFileClashNamesTheFileItMeets) {
  // With one file in the model, row 1 is that file, rows 2 and 3 are the two extra ones and row 4
  // lies beyond them. Version 1 of the file is its original or its output by its type, old or new.
  // The line end in the texts of rows 2 and 3 shows that no logical name follows.
  const struct {
    int row, version;
    std::string_view type, named, reason;
  } cases[] = {
      {1, 1, "old", "The name of the original file with logical name 'DATA'", ""},
      {1, 1, "new", "The name of the output file with logical name 'DATA'", ""},
      {1, 2, "old", "The name of the updated file with logical name 'DATA'", ""},
      {1, 9, "old", "The name of the intermediate file with logical name 'DATA'", ""},
      {2, 2, "old", "The name of the updated terminal or formula initial file\n", ""},
      {3, 5, "old", "The name of the intermediate extra file\n", ""},
      {2, 1, "old", "", "E-Unexpected FSNO"},
      {4, 2, "old", "", "E-Unexpected LFNO"},
  };
  dqinc5::allfl(4, status);
  dqinc5::numfl = 1;
  dqinc5::fllnam(1) = "DATA";
  zglg1.display_open = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " " << c.version << " " << c.type);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    dqinc5::fltyp(1) = c.type;
    dqinc5::afn(c.row, c.version) = "shown.dis";
    zgntds("shown.dis", status);
    // The name is taken out again, so that the next case has a single clash and cannot meet this
    // one first.
    dqinc5::afn(c.row, c.version) = "";
    const std::string said = take_terminal();
    if (c.reason.empty()) {
      EXPECT_EQ(status.text(), "E-Display file is same as for another file");
      EXPECT_THAT(said, HasSubstr(c.named));
      EXPECT_THAT(said, HasSubstr("must be different from the name 'shown.dis' of the Display file."));
      EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    } else {
      EXPECT_EQ(status.text(), c.reason);
      EXPECT_THAT(said, Not(HasSubstr("must be different")));
      EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    }
  }
}

// A refusal whose message cannot be written, at any of its lines, ends with the write error and not with the
// refusal's own status, and with the routine's trace line once: the status of the failed output is passed up.
TEST_F(RunActionsTest, ARefusalThatCannotBeWrittenPassesUpTheWriteError) {
  const auto display_clash = [](Status& own) {
    if (!dqinc5::afn.allocated()) dqinc5::allfl(4, own);  // the table is made once for both runs of a case
    dqinc5::numfl = 1;
    dqinc5::fllnam(1) = "DATA";
    dqinc5::afn(1, 2) = "new.dis";
    zglg1.display_open = true;
    zgntds("new.dis", own);
  };
  // Each row gives the line in which the log is to run out of room, and the status that the
  // refusal has when the log has room. A routine has a row for each of several lines, so that a
  // failed write is tried at different points of its message.
  const struct {
    std::string_view routine, line, refused;
    std::function<void(Status&)> refuse;
  } cases[] = {
      {"ZGPOP", "You must do final updates", "E-Must do final updates when are complementarities",
       [this](Status& own) {
         options.no_updates = true;
         dqinc1::pgdsim = true;
         zgpop(model, options, 3, true, own);
       }},
      {"ZGPOP", "[Remove \"nud = yes ;\"", "E-Must do final updates when are complementarities",
       [this](Status& own) {
         options.no_updates = true;
         dqinc1::pgdsim = true;
         zgpop(model, options, 3, true, own);
       }},
      {"ZBCDPD", "Stopping because are no actions", "E-No actions to carry out",
       [this](Status& own) { zbcdpd(model, RunActions{}, true, own); }},
      {"ZGCAA", "cannot be used with", "E-Aut acc and Newton incompatible",
       [](Status& own) { zgcaa({.newton = true}, false, true, own); }},
      {"ZGCAA", "low memory options", "E-Aut acc and low memory options incompatible",
       [](Status& own) { zgcaa({}, true, true, own); }},
      {"ZGCAA", "SUP or SSL are selected", "E-Aut acc and SUP,SSL incompatible",
       [](Status& own) { zgcaa({.sup = 'y'}, false, true, own); }},
      {"ZGCAA", "not doing final updates", "E-Aut acc and NUD incompatible",
       [](Status& own) { zgcaa({}, false, false, own); }},
      {"ZGNTDS", "The name of the updated file", "E-Display file is same as for another file", display_clash},
      {"ZGNTDS", "must be different from", "E-Display file is same as for another file", display_clash},
      {"ZGNTDS", "You must change one", "E-Display file is same as for another file", display_clash},
  };
  model.switches.creates_equations_file = false;
  model.equations_file_count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    reset_all_state();
    status.clear();
    // The cases of ZGPOP turn no_updates on, so the options are put back before each case.
    options = {};
    // The refusal is first run for measuring, to find the room that ends in the middle of the
    // line; a negative result means that no such room was found.
    const std::int64_t room = room_halfway_into(c.line, [&] { c.refuse(status); }, status, c.refused);
    ASSERT_GE(room, 0);
    // The output of the measuring run is dropped, as its trace lines would be counted with those
    // of the run below.
    take_terminal();
    {
      // The log is limited only within this block, and the terminal is read after it has ended.
      const NearlyFullLog log(room, status);
      c.refuse(status);
    }
    const std::string shown = take_terminal();
    expect_traced_last_and_once(routines_traced_at_full_log(shown, status, c.line), c.routine, shown);
  }
}

}  // namespace
}  // namespace yarv::test
