// Subtotal statements against the SBT file, and the other variable-list statements.
#include <numeric>

#include "frame/common/cpch2.h"
#include "frame/common/zglg1.h"
#include "tests/closure/closure_run.h"
#include "tests/support/statement_marker.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

// A run whose set-up has taken the SBT file's unit, as the program's set-up takes it with the run's other units.
class SubtotalRun : public ShockRun {
 public:
  explicit SubtotalRun(std::string_view shocks) : ShockRun(shocks) {
    zgun1.sbtun = new_unit("SBTUN", status);
  }
};

// The records of the SBT file as text: each subtotal's number, description, entries, counts and list.
std::vector<std::string> sbt_records() {
  std::vector<std::string> records;
  qvrew(zgun1.sbtun, *std::make_unique<Status>());
  while (true) {
    InputRecord number(zgun1.sbtun);
    number.text(4);
    const int n = number.integer();
    Status status;
    if (number.failed(Routine("TEST", status))) break;
    InputRecord text(zgun1.sbtun);
    text.text(4);
    const std::string description(trimmed(text.text(77)));
    InputRecord entries(zgun1.sbtun);
    entries.text(4);
    const int count = entries.integer();
    std::vector<int> counts(numcvc);
    r1i1bd(zgun1.sbtun, "counts", counts, 1, status);
    std::vector<int> list(std::max(count, 1));
    r1i1bd(zgun1.sbtun, "list", list, 1, status);
    std::string record = concat(qvaitc(n), " ", description, " |");
    for (const int c : counts) record += concat(" ", qvaitc(c));
    record += " |";
    for (int k = 0; k < count; ++k) record += concat(" ", qvaitc(list[k]));
    records.push_back(record);
  }
  return records;
}

TEST(Subtotals, SumOverTheShockedComponentsThatTheyName) {
  SubtotalRun run(
      "shock t = 1 2 3 ; shock q 1 3 = 4 5 ;\n"
      "subtotal t 1-2 q = tariffs\non two lines ;\n"
      "subtotal y = nothing shocked here ;\n");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  cpch2.approx_subtotal = 'l';
  EXPECT_EQ(fquist("run.sl4", false, run.status), 3);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_TRUE(file_exists("run.sbt"));
  EXPECT_THAT(sbt_records(), ElementsAre("1 tariffs on two lines | 0 2 0 2 0 | 1 3 1 2",
                                         "2 nothing shocked here | 0 0 0 0 0 |",
                                         "3 Cumulative solution from approximate run | 0 2 0 3 0 | 1 3"));
}

// The cumulative solution of an approximate run is a subtotal of all shocked components, first or last; with
// no statements and no such subtotal no SBT file is made.
TEST(Subtotals, TheApproximateRunIsTheFirstOrLastSubtotal) {
  const struct {
    std::string statements;
    char choice;
    std::vector<std::string> records;
  } cases[] = {
      {"", ' ', {}},
      {"", 'f', {"1 Cumulative solution from approximate run | 0 0 0 3 0 |"}},
      {"subtotal t 2 = second ;",
       'f',
       {"1 Cumulative solution from approximate run | 0 0 0 3 0 |", "2 second | 0 0 0 1 0 | 2"}},
      {"subtotal t 2 = second ;",
       'l',
       {"1 second | 0 0 0 1 0 | 2", "2 Cumulative solution from approximate run | 0 0 0 3 0 |"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.statements, " '", std::string(1, c.choice), "'"));
    SubtotalRun run("shock t = 1 2 3 ; " + c.statements);
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    cpch2.approx_subtotal = c.choice;
    EXPECT_EQ(fquist("run.sl4", false, run.status), std::ssize(c.records));
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(file_exists("run.sbt"), !c.records.empty());
    if (!c.records.empty()) {
      EXPECT_EQ(sbt_records(), c.records);
    }
    if (c.choice != ' ') {
      EXPECT_THAT(run.terminal(),
                  HasSubstr(concat("\n  SUBTOTAL NUMBER ", qvaitc(c.choice == 'f' ? 1 : 2),
                                   " will be the cumulative\n     solution from the approximate run.\n")));
    }
  }
}

TEST(Subtotals, RefuseWhatSumsOverNothingOrIsTooLong) {
  const Refusal cases[] = {
      {"shock t = uniform 1 ; subtotal p = endogenous ;", "E-Nothing summed over",
       "(Zero components of 'p' have been chosen to be summed over.)"},
      {"shock t = uniform 1 ; subtotal %none = empty ;", "E-Nothing summed over",
       "No exogenous components chosen to be summed over."},
      {"shock t = uniform 1 ; subtotal %abc = unknown ;", "E-Unknown % command",
       "Unknown % command '%abc',."},
      {"shock t = uniform 1 ; subtotal t t = twice ;", "E-NOTNEW > 0 after CHAI1V called.",
       "more than once."},
      {"shock t = uniform 1 ; subtotal t = " + std::string(78, 'x') + " ;", "E-Subtotal too long",
       "(Subtotal descriptions cannot exceed 77 characters.)"},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    SubtotalRun run(refusal.input);
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    fquist("run.sl4", false, run.status);
    EXPECT_EQ(run.status.text(), refusal.reason);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(refusal.message)));
    EXPECT_TRUE(file_exists("run.sbt"));
  }
}

TEST(Subtotals, AListLongerThanItsRoomNamesTheRoomOfTheSubtotalList) {
  SubtotalRun run("shock q 1 3 = 4 5 ; subtotal q 1 3 = two components ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  dqinc5::sblist.allocate(1, run.status);
  ASSERT_EQ(run.status.text(), "");
  fquist("run.sl4", false, run.status);
  EXPECT_EQ(run.status.text(), "E-Parameter value problem");
  EXPECT_THAT(run.terminal(), HasSubstr("(Parameter problem with 'MMAXLI'.)"));
}

// A subtotal that its writer refuses (a list shorter than its count): the trace lines of the check and the
// writer, then this routine's, once.
TEST(Subtotals, AFailedWriteOfASubtotalEndsTheTraceWithThisRoutine) {
  for (const char choice : {'f', 'l'}) {
    SCOPED_TRACE(std::string(1, choice));
    SubtotalRun run("shock q 1 3 = 4 5 ;");
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    ASSERT_EQ(dqinc5::tshlst, 2);
    dqinc5::shlst.allocate(1, run.status);
    ASSERT_EQ(run.status.text(), "");
    cpch2.approx_subtotal = choice;
    run.take_terminal();
    fquist("run.sl4", false, run.status);
    EXPECT_TRUE(run.status.failed());
    EXPECT_THAT(traced_routines(run.terminal()), ElementsAre("TSTLEI", "WR1I1B", "FQUIST"));
  }
}

// A subtotal's heading that cannot be written ends the reading there, with this routine's trace line once: the
// statement is not read, so no routine of the choice of its components is traced.
TEST(Subtotals, TheReadingEndsAtTheHeadingOfASubtotalThatCannotBeWritten) {
  const std::string input = "shock t = 1 2 3 ; subtotal t 1 = first ; subtotal t 2 = second ;";
  for (const std::string_view line :
       {" SHOCKED VARIABLES DEFINING SUBTOTAL NUMBER 1", " SHOCKED VARIABLES DEFINING SUBTOTAL NUMBER 2"}) {
    SCOPED_TRACE(line);
    std::int64_t room = -1;
    {
      SubtotalRun sound(input);
      sound.read_shocks();
      ASSERT_EQ(sound.status.text(), "") << sound.terminal();
      room = room_halfway_into(line, [&] { fquist("run.sl4", false, sound.status); }, sound.status);
    }
    ASSERT_GE(room, 0);
    SubtotalRun run(input);
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    run.take_terminal();
    {
      const NearlyFullLog full(room, run.status);
      ASSERT_FALSE(run.status.failed()) << run.status.text();
      fquist("run.sl4", false, run.status);
    }
    const std::string shown = run.terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, run.status, line);
    expect_traced_last_and_once(routines, "FQUIST", shown);
    EXPECT_THAT(routines, Not(::testing::Contains("CMCHSS"))) << shown;
  }
}

// The SBT file takes the Solution file's name with as many last characters as its suffix has replaced.
TEST(Subtotals, NameTheSbtFileAfterTheSolutionFile) {
  const struct {
    std::string_view solution;
    std::string sbt;
  } cases[] = {{"abc.sl4", "abc.sbt"}, {"abc.sl9", "abc.sbt"}, {"longer", "lo.sbt"}, {"abc", ".sbt"}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.solution);
    SubtotalRun run("shock t = uniform 1 ; subtotal t = tariffs ;");
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(fquist(expected.solution, false, run.status), 1);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_TRUE(file_exists(expected.sbt));
    EXPECT_THAT(sbt_records(), ElementsAre("1 tariffs | 0 0 0 3 0 |"));
  }
}

// Read again for a later subinterval, the statements replace the definitions on the SBT file, so that the file
// holds those of the shocks now in force.
TEST(Subtotals, WriteTheDefinitionsAnewWhenTheStatementsAreReadAgain) {
  SubtotalRun run("shock t = 1 2 3 ; subtotal t = tariffs ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  ASSERT_EQ(fquist("run.sl4", false, run.status), 1);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(sbt_records(), ElementsAre("1 tariffs | 0 0 0 3 0 |"));
  run.take_terminal();
  // The later subinterval shocks only component 2 of t.
  shcomp(4) = 1;
  dqinc5::shlst(1) = 2;
  dqinc5::tshlst = 1;
  EXPECT_EQ(fquist("run.sl4", true, run.status), 1);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("(Existing file 'run.sbt' has been deleted.)"));
  EXPECT_THAT(run.terminal(), HasSubstr("SHOCKED VARIABLES DEFINING SUBTOTAL NUMBER 1"));
  EXPECT_THAT(sbt_records(), ElementsAre("1 tariffs | 0 0 0 1 0 | 2"));
}

// A choice among the endogenous components, as the cumulatively-retained statement asks for it.
ListRequest endogenous_request() {
  return {.required_text = "endogenous",
          .keyword = "cumulatively-retained endogenous",
          .allowed_counts = endcmp.slice(1, numcvc),
          .allowed_list = dqinc5::endlst.slice(1, dqinc5::endlst.size())};
}

TEST(VariableLists, TakeAllAllowedComponentsWithoutAStatement) {
  ShockRun run("shock t = uniform 1 ; XAC-retained %none q 2 5 ;");
  std::vector<int> counts(numcvc), list(10);
  int entries = 0;
  std::vector<char> chosen(totcol);
  const ListRequest endogenous = endogenous_request();
  EXPECT_EQ(cmchss(endogenous, counts, entries, list, chosen, run.status).chosen, 8);
  EXPECT_EQ(counts, (std::vector<int>{6, 2, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + entries), (std::vector<int>{2, 5}));
  ListRequest xac = endogenous;
  xac.keyword = "XAC-retained";
  EXPECT_EQ(cmchss(xac, counts, entries, list, chosen, run.status).chosen, 2);
  EXPECT_EQ(counts, (std::vector<int>{0, 2, 0, 0, 0}));
  EXPECT_EQ(run.status.text(), "") << run.terminal();
}

TEST(VariableLists, ChooseTheVariablesOverTheSetsGiven) {
  const struct {
    std::string statement;
    std::string_view reason;
    std::vector<int> counts;
    std::string_view message = "";
  } cases[] = {{"XAC-retained (COM,REG) (REG) ;", "", {0, 4, 2, 0, 0}},
               {"XAC-retained (REG,COM) ;", "E-None chosen from set specification", {}},
               {"XAC-retained (\"c1\",REG) ;",
                "E-Error reading set arguments",
                {},
                " (\"c1\",REG)\n  ?\n Element names not allowed here\n"}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.statement);
    ShockRun run(expected.statement);
    std::vector<int> counts(numcvc), list(10);
    int entries = 0;
    std::vector<char> chosen(totcol);
    const ListRequest exogenous{.required_text = "exogenous",
                                .keyword = "XAC-retained",
                                .allowed_counts = excmp.slice(1, numcvc),
                                .allowed_list = dqinc5::exlst.slice(1, dqinc5::exlst.size())};
    cmchss(exogenous, counts, entries, list, chosen, run.status);
    EXPECT_EQ(run.status.text(), expected.reason);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(expected.message)));
    if (expected.reason.empty()) {
      EXPECT_EQ(counts, expected.counts);
    } else {
      // A refused list of sets passes its error up through the statement's reader.
      EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: CMCHSS)"));
    }
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The one scalar, w, is exogenous: among the endogenous components there is no macro to choose.
TEST(VariableLists, RefuseMacrosWhereThereAreNone) {
  ShockRun run("cumulatively-retained endogenous p %macro ;");
  std::vector<int> counts(numcvc), list(10);
  int entries = 0;
  std::vector<char> chosen(totcol);
  const ListRequest endogenous = endogenous_request();
  cmchss(endogenous, counts, entries, list, chosen, run.status);
  EXPECT_EQ(run.status.text(), "E-No macros chosen");
  EXPECT_THAT(run.terminal(), HasSubstr("  There are no macro variables available for selection.\n  \n"
                                        "  cumulatively-retained endogenous p %macro ;\n"
                                        "                                     ?\n"));
}

TEST(VariableLists, NameBacksolvedVariablesWhenAskedTo) {
  ShockRun run("cumulatively-retained endogenous z p(\"c2\",REG) ;");
  using namespace dqinc1;
  // The condensed variables, then z(REG), which is backsolved.
  int sets = 0;
  for (int v = 1; v <= numcvc; ++v) {
    bvcnam(v) = cvcnam(v);
    bvcncp(v) = cvcncp(v);
    bvcnin(v) = cvcnin(v);
    for (int k = 1; k <= cvcnin(v); ++k, ++sets) bvcstn(sets + 1) = cvcstn(sets + 1);
  }
  numbvc = numcvc + 1;
  bvcnam(numbvc) = "z";
  bvcncp(numbvc) = 2;
  bvcnin(numbvc) = 1;
  bvcstn(sets + 1) = 1;
  const std::vector<int> sizes{6, 6, 2, 3, 1, 2};
  std::vector<int> counts(numbvc), list(20);
  int entries = 0;
  std::vector<char> chosen(20);
  const ListRequest all{.required_text = "endogenous",
                        .keyword = "cumulatively-retained endogenous",
                        .allowed_counts = sizes,
                        .allowed_list = list,
                        .backsolved = true};
  EXPECT_EQ(cmchss(all, counts, entries, list, chosen, run.status).chosen, 4);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(counts, (std::vector<int>{2, 0, 0, 0, 0, 2}));
  EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + entries), (std::vector<int>{2, 5}));
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The words of the lists: "%all" and "%none" replace the choice so far, "%macro" and "%scalar" (in any case)
// take the variables without arguments, and a component may be named once only, over all statements.
TEST(VariableLists, ReadTheWordsOfTheListInTheirOrder) {
  const struct {
    std::string statements;
    std::string_view reason;
    std::vector<int> counts;
    std::string_view message = "";
  } cases[] = {
      {"XAC-retained q %ALL ;", "", {0, 4, 2, 3, 1}},
      {"XAC-retained %all %None y ;", "", {0, 0, 2, 0, 0}},
      {"XAC-retained %Scalar ;", "", {0, 0, 0, 0, 1}},
      {"XAC-retained %MACRO ;", "", {0, 0, 0, 0, 1}},
      {"XAC-retained y %mac ;", "E-Unknown % command", {}, "XAC-retained y %mac ;\n                 ?\n"},
      {"XAC-retained t 2 ; XAC-retained t 1 2 ;", "E-NOTNEW > 0 after CHAI1V called.", {},
       "Some components of 't' have been specified more than once."},
      {"XAC-retained q(\"c1\",\"r1\") q 1 ;", "E-NOTNEW > 0 after CHAI1V called.", {}, "more than once."},
      {"XAC-retained q 1 q(\"c1\",\"r1\") ;", "E-NOTNEW > 0 after CLCMPA called.", {},
       "Some components of 'q' have been specified more than once."},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.statements);
    ShockRun run(expected.statements);
    std::vector<int> counts(numcvc), list(12);
    int entries = 0;
    std::vector<char> chosen(totcol);
    const ListRequest exogenous{.required_text = "exogenous",
                                .keyword = "XAC-retained",
                                .allowed_counts = excmp.slice(1, numcvc),
                                .allowed_list = dqinc5::exlst.slice(1, dqinc5::exlst.size())};
    const std::int64_t total = cmchss(exogenous, counts, entries, list, chosen, run.status).chosen;
    EXPECT_EQ(run.status.text(), expected.reason);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(expected.message)));
    if (!expected.reason.empty()) continue;
    EXPECT_EQ(counts, expected.counts);
    EXPECT_EQ(total, std::accumulate(expected.counts.begin(), expected.counts.end(), 0));
    EXPECT_THAT(run.terminal(), HasSubstr(concat("Total number (of components) chosen to\n    be XAC-retained is ",
                                                 qvaitc(static_cast<int>(total)), ".")));
  }
}

// A description may fill its room exactly; one without "=" is read as more variables.
TEST(Subtotals, TakeADescriptionAsLongAsItsRoom) {
  const std::string description(77, 'x');
  SubtotalRun run("shock t = uniform 1 ; subtotal t = " + description + " ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(fquist("run.sl4", false, run.status), 1);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr(concat("(Subtotal description is\n  '", description, "\n '.)")));
  EXPECT_THAT(sbt_records(), ElementsAre(concat("1 ", description, " | 0 0 0 3 0 |")));
}

// A word that the list refuses, and a description too long, are marked under their first character.
TEST(VariableLists, MarkARefusedWordUnderItsFirstCharacter) {
  const struct {
    std::string statement;
    std::string_view reason;
    int character;  // of the statement, counted from 1
  } cases[] = {
      {"subtotal t %abc = unknown ;", "E-Unknown % command", 12},
      {"subtotal t zz = unknown ;", "E-Unknown variable", 12},
      // The whole status of this refusal is checked where variables are chosen over sets.
      {"subtotal t (REG,COM) = no variable over these sets ;", "E-None chosen from set", 12},
      {"subtotal t = " + std::string(78, 'x') + " ;", "E-Subtotal too long", 14},
      // The one scalar, w, is exogenous: among the endogenous components there is no macro to choose.
      {"cumulatively-retained endogenous p %macro ;", "E-No macros chosen", 36},
      // A variable named again is marked under its own name, not under the word after it.
      {"subtotal t t = twice ;", "E-NOTNEW > 0 after CHAI1V called.", 12},
      {"subtotal q 1 q(\"c1\",\"r1\") = twice ;", "E-NOTNEW > 0 after CLCMPA called.", 14},
      {"cumulatively-retained endogenous p p ;", "E-NOTNEW > 0 after CHAI1V called.", 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    ASSERT_NE(c.statement[c.character - 1], ' ');
    ASSERT_EQ(c.statement[c.character - 2], ' ');
    ShockRun run(c.statement);
    std::vector<int> counts(numcvc), list(12);
    int entries = 0;
    std::vector<char> chosen(totcol);
    const ListRequest request =
        c.statement.starts_with("subtotal")
            ? ListRequest{.required_text = "exogenous",
                          .keyword = "subtotal",
                          .allowed_counts = excmp.slice(1, numcvc),
                          .allowed_list = dqinc5::exlst.slice(1, dqinc5::exlst.size())}
            : endogenous_request();
    cmchss(request, counts, entries, list, chosen, run.status);
    EXPECT_THAT(run.status.text(), ::testing::StartsWith(c.reason));
    const std::string shown = run.terminal();
    EXPECT_TRUE(marked_under(shown, std::string_view(c.statement).substr(0, 76), c.character));
    EXPECT_THAT(shown, HasSubstr(concat("near\n       character number ", qvaitc(c.character), ".")));
  }
}

TEST(Subtotals, ReadAStatementWithoutEqualsAsVariables) {
  SubtotalRun run("shock t = uniform 1 ; subtotal t tariffs ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  fquist("run.sl4", false, run.status);
  EXPECT_TRUE(run.status.failed());
  EXPECT_THAT(run.terminal(), HasSubstr("subtotal t tariffs ;\n"));
  EXPECT_THAT(run.terminal(), HasSubstr("'tariffs'"));
}

}  // namespace
}  // namespace yarv::test
