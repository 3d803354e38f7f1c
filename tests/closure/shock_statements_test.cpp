// The shock statements against the shocked lists and the shock values they leave.
#include <functional>
#include <regex>

#include "frame/common/sh0x.h"
#include "frame/common/zganalpolclosure.h"
#include "frame/common/zgclospluszeros.h"
#include "frame/common/zgdebg.h"
#include "tests/closure/closure_run.h"
#include "tests/support/statement_marker.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

TEST(ShockStatements, ChooseTheShockedComponentsAndTheirValues) {
  const struct {
    std::string text;
    std::vector<int> counts, list;
    std::vector<float> values;
  } cases[] = {
      {"shock t = uniform 2 ;", {0, 0, 0, 3, 0}, {}, {2, 2, 2}},
      {"shock q = 1 2 3 4 ;", {0, 4, 0, 0, 0}, {1, 3, 4, 6}, {1, 2, 3, 4}},
      {"shock q 3 6 = select from 1 2 3 4 5 6 ;", {0, 2, 0, 0, 0}, {3, 6}, {3, 6}},
      {"shock q(\"c3\",REG) = 7 8 ;", {0, 2, 0, 0, 0}, {3, 6}, {7, 8}},
      {"shock t = 2*1.5 4 ;", {0, 0, 0, 3, 0}, {}, {1.5f, 1.5f, 4}},
      // Plain statements come first, additional and target ones after them, whatever their order.
      {"ashock t 1 = 5 ; shock t 1 = 10 ;", {0, 0, 0, 1, 0}, {1}, {15.5f}},
      {"ashock y 1 = 5 ; shock y 1 = 10 ;", {0, 0, 1, 0, 0}, {1}, {15}},
      {"tshock t 1 = 3 ; shock t 1 = 10 ;", {0, 0, 0, 1, 0}, {1}, {3}},
      {"ashock t 3 = 5 ; shock t 1 = 1 ;", {0, 0, 0, 2, 0}, {1, 3}, {1, 5}},
      // Variables in any order leave the values by variable and component.
      {"shock w = 9 ; shock t 3 = 3 ; shock q 4 = 4 ; shock t 1 = 1 ; shock y = 5 6 ;",
       {0, 1, 2, 2, 1},
       {4, 1, 3},
       {4, 5, 6, 1, 3, 9}},
      // Values go in among the committed ones at their components' places, in whatever order they come, and
      // the shocks of later variables make room for them.
      {"shock t 1 = 7 ; shock q 6 = 6 ; shock q 1 = 1 ;", {0, 2, 0, 1, 0}, {1, 6, 1}, {1, 6, 7}},
      {"shock q 6 1 = uniform 2 ; shock q 4 = 4 ;", {0, 3, 0, 0, 0}, {1, 4, 6}, {2, 4, 2}},
      {"shock q 3 = 1 ; ashock q 6 1 3 = uniform 2 ;", {0, 3, 0, 0, 0}, {1, 3, 6}, {2, 3.02f, 2}},
      {"shock q 4 = 4 ; tshock q 6 4 1 = uniform 3 ; shock t 2 = 5 ;", {0, 3, 0, 1, 0}, {1, 4, 6, 2}, {3, 3, 3, 5}},
      // An all choice shocks only the exogenous components.
      {"shock q = uniform 1 ; ashock q 3 = 1 ;", {0, 4, 0, 0, 0}, {1, 3, 4, 6}, {1, 2.01f, 1, 1}},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.text);
    ShockRun run(expected.text);
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(ClosureRun::counts(shcomp), expected.counts);
    EXPECT_EQ(ClosureRun::list(dqinc5::shlst, dqinc5::tshlst), expected.list);
    EXPECT_THAT(ClosureRun::shocks(), testing::Pointwise(testing::FloatEq(), expected.values));
  }
}

TEST(ShockStatements, RefuseFaultyStatements) {
  const Refusal cases[] = {
      {"shock t 1 = 1 ; change t 1-2 = 1 2 ;", "E-NOTNEW > 0 after CHAI1V called.",
       "have been specified more than once."},
      {"ashock t 1 = 1 ; ashock t 1 = 2 ;", "E-NOTNEW > 0 after CHAI1V called (ashock case)",
       "once in Additional-type shock [ashock etc] statements."},
      {"ashock t 1 = 1 ; tshock t 1 = 2 ;", "E-NOTNEW > 0 after CHAI1V called (tshock case)",
       "[Cannot give Target-type to component already given Additional-type.]"},
      {"shock p = uniform 1 ;", no_recovery, "No components of 'p' are exogenous."},
      {"shock q 2 = 1 ;", no_recovery, R"(q("c2","r1") [this is component number 2] is not)"},
      // Every number is checked against the range before any is checked against the closure.
      {"shock q 2 9 = 1 2 ;", no_recovery, "Component number 9 chosen is out of range."},
      {"shock q 6 3 = 1 2 ;", "E-Component numbers not in increasing order",
       "The components of 'q' are not in increasing order."},
      {"shock q 6 3 = select from 1 2 3 4 5 6 ;", "E-Component numbers not in increasing order",
       "The components of 'q' are not in increasing order."},
      {"shock t = 1 ;", "E-Too few shock values", R"(same shock, use the word "uniform" as in)"},
      {"shock t = 3*1.5 2 ;", "E-Too many shock values", "but found at least 4."},
      {"shock t = 1 x 2 ;", "E-problem converting string to real(s) in shock command [2]",
       R"(Shock value input "x" not as expected.)"},
      {"shock t = uniform x ;", "E-problem converting string to real in shock command [1]",
       R"(Expected a real number but found "x".)"},
      {"ashock t = rate% 5 ;", "E-Rate% only allowed in shock statements",
       R"(The word "rate%" is only allowed in statements)"},
      {"cpu = yes ;", "E-No shock statements", R"(There are no "shock" statements in the Command file.)"},
      {"shock t = file s.har header \"LONGER\" ;", "E - Syntax error reading CMF shock statement",
       R"(Incorrect syntax for header name ["LONGER"])"},
      // A statement that ends after "file" names no file: its ";" is not taken for one.
      {"shock t = file ;", "E - Syntax error reading CMF shock statement", "Expected a file name but found ';'."},

      {"shock t = coefficient NOPE ;", "E-Not a coeff", R"(Sorry, "NOPE" is not a Coefficient.)"},
      {"shock q 1 3 = coefficient NOPE ;", "E-Var comp numbers not allowed with shock from coeff",
       "allowed when taking shocks from a coefficient."},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    ShockRun run(refusal.input);
    run.read_shocks();
    EXPECT_EQ(run.status.text(), refusal.reason);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(refusal.message)));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << run.terminal();
  }
}

// A component refused for a shock whose statement cannot be shown is not named after the failure.
TEST(ShockStatements, StopARefusalWhoseStatementCannotBeShown) {
  const FailedReading reading = read_with_log_full_at<ShockRun>(
      [] { return std::make_unique<ShockRun>("shock q 2 = 1 ;"); }, &ShockRun::read_shocks, "shock q 2 = 1 ;");
  EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(occurrences(reading.terminal, "(ERROR RETURN FROM ROUTINE: CAI1V2)"), 1) << reading.terminal;
  EXPECT_THAT(reading.terminal, Not(HasSubstr("QVCTA2"))) << reading.terminal;
  EXPECT_THAT(reading.terminal, Not(HasSubstr("[this is component number 2]"))) << reading.terminal;
}

// A subset whose elements stand in another order than in its set: the values of a select-from statement
// follow the argument list, those of a list must come in increasing order of the components.
TEST(ShockStatements, TakeSelectedValuesInTheOrderOfAnArgumentList) {
  {
    ShockRun run("shock q(SUB,REG) = select from 1 2 3 4 5 6 ;");
    dqinc6::ssmp(1) = 3;
    dqinc6::ssmp(2) = 1;
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(ClosureRun::list(dqinc5::shlst, dqinc5::tshlst), (std::vector<int>{1, 3, 4, 6}));
    EXPECT_THAT(ClosureRun::shocks(), testing::Pointwise(testing::FloatEq(), std::vector<float>{1, 3, 4, 6}));
  }
  {
    ShockRun run("shock q(SUB,REG) = 3 1 6 4 ;");
    dqinc6::ssmp(1) = 3;
    dqinc6::ssmp(2) = 1;
    run.read_shocks();
    EXPECT_EQ(run.status.text(), "E-Component numbers not in increasing order");
  }
}

// A shock file that cannot be opened is reported by the opener alone: the statement is not shown again.
TEST(ShockStatements, LeaveAnUnopenedShockFileToTheOpener) {
  for (const std::string_view text : {"shock t = file none.har header \"TSHK\" ;", "shock t = file none.txt ;"}) {
    SCOPED_TRACE(text);
    ShockRun run(text);
    run.read_shocks();
    EXPECT_EQ(run.status.text(), "E-Shock file not opened");
    EXPECT_THAT(run.terminal(), HasSubstr("none."));
    EXPECT_THAT(run.terminal(), Not(HasSubstr("error in Command file statement")));
  }
}

// The name of a shock file is settled first, "<cmf>" included, before the words that follow it are looked at.
TEST(ShockStatements, SettleTheShockFileNameBeforeItsHeader) {
  for (const std::string_view text :
       {"shock t = file <cmf>.har header \"LONGER\" ;", "shock t = file <cmf>.har header \"TSHK\" slice ;"}) {
    SCOPED_TRACE(text);
    ShockRun run(text);
    qvbas1::cmdfil = "sim.txt";
    run.read_shocks();
    EXPECT_EQ(run.status.text(), "E-<cmf> replacement not allowed here");
    EXPECT_THAT(run.terminal(), Not(HasSubstr("Incorrect syntax")));
    // The replacement is a step of the shock routine: its error passes from the replacing routine straight up.
    const std::string terminal = run.terminal();
    const std::size_t replacing = terminal.find("(ERROR RETURN FROM ROUTINE: QVREPS");
    ASSERT_NE(replacing, std::string::npos) << terminal;
    const std::size_t next = terminal.find("(ERROR RETURN FROM ROUTINE: ", replacing + 1);
    ASSERT_NE(next, std::string::npos) << terminal;
    EXPECT_EQ(terminal.substr(next, 34), "(ERROR RETURN FROM ROUTINE: CMCHSH") << terminal;
  }
}

// A coefficient over other sets than the variable: every differing argument is shown with the statement.
TEST(ShockStatements, RefuseACoefficientOverOtherSets) {
  ShockRun run("shock q = select from coefficient CT ;");
  using namespace dqinc1;
  numcs = 1;
  allcss(2, run.status);
  csnam(1) = "CT";
  cspostsim(1) = 'n';
  csnind(1) = 2;
  csstnp(1) = 1;
  csstn(1) = 1;  // REG
  csstn(2) = 2;  // COM
  run.own_coefficients = 1;
  run.read_shocks();
  EXPECT_EQ(run.status.text(), "E-Var and coeff args do not match");
  const std::string terminal = run.terminal();
  EXPECT_THAT(terminal, HasSubstr(R"(Sorry, argument number 1 "REG" in coeff "CT")"));
  EXPECT_THAT(terminal, HasSubstr(R"(Sorry, argument number 2 "COM" in coeff "CT")"));
  std::size_t markers = 0;
  for (std::size_t at = terminal.find("Semantic error"); at != std::string::npos;
       at = terminal.find("Semantic error", at + 1))
    ++markers;
  EXPECT_EQ(markers, 2u) << terminal;
  EXPECT_THAT(terminal, HasSubstr("case it is the sets\n       over which the whole variable ranges"));
  EXPECT_THAT(terminal, Not(HasSubstr("\\n")));
}

// The element numbers of a coefficient's arguments are told once every argument has been checked: a refused
// argument stops the statement before any of them is told.
TEST(ShockStatements, TellTheCoefficientsElementNumbersOnceAllItsArgumentsAreChecked) {
  struct Case {
    std::string_view input;
    std::string_view reason;
    bool told;
  };
  const Case cases[] = {
      {R"(shock q = select from coefficient CT("r2",COM) ;)", "E-Var and coeff args do not match", true},
      {R"(shock q = select from coefficient CT(REG,"nope") ;)", "E-Element not in expected set", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ShockRun run(c.input);
    using namespace dqinc1;
    numcs = 1;
    allcss(2, run.status);
    csnam(1) = "CT";
    cspostsim(1) = 'n';
    csnind(1) = 2;
    csstnp(1) = 1;
    csstn(1) = 1;  // REG
    csstn(2) = 2;  // COM
    run.own_coefficients = 1;
    run.read_shocks();
    EXPECT_EQ(run.status.text(), c.reason);
    const std::string terminal = run.terminal();
    if (c.told) {
      EXPECT_THAT(terminal, HasSubstr("CoeffArgEltNo(1)=2\n CoeffArgEltNo(2)=0")) << terminal;
    } else {
      EXPECT_THAT(terminal, Not(HasSubstr("CoeffArgEltNo"))) << terminal;
    }
  }
}

// What the choice of components lets through and the statement itself must refuse: a variable without
// exogenous components when such statements are allowed (only a select-from statement may then shock
// nothing), and an additional shock, added to a plain one, to a variable that is neither a change nor a
// percentage change.
TEST(ShockStatements, RefuseWhatTheChoiceOfComponentsLetsThrough) {
  {
    ShockRun run("shock p = uniform 1 ;");
    sh0x.none_exogenous_ok = true;
    run.read_shocks();
    EXPECT_EQ(run.status.text(), "E-Invalid shock statement");
    EXPECT_THAT(run.terminal(), HasSubstr("No components of 'p' are exogenous."));
    EXPECT_THAT(run.terminal(), HasSubstr("Hence none can be chosen to be shocked."));
  }
  {
    ShockRun run("shock t 1 = 10 ; ashock t 1 = 5 ;");
    dqinc1::cvctp(4) = 'l';
    run.read_shocks();
    EXPECT_EQ(run.status.text(), "E-Invalid ashock statement");
    EXPECT_THAT(run.terminal(), HasSubstr("ashock only allowed for change and percentage-change variables."));
    EXPECT_THAT(run.terminal(), HasSubstr("Hence not allowed for variable 't'."));
  }
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

TEST(ShockStatements, ReadATextFileOfShocks) {
  ShockRun run("shock q = select from file s.txt ;");
  write_file("s.txt", "3 2 ;\n1 4\n2 5\n3 6\n");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(ClosureRun::shocks(), (std::vector<float>{1, 3, 4, 6}));

  ShockRun transposed("shock q = select from file s.txt ;");
  write_file("s.txt", "2 3 ;\n1 2 3\n4 5 6\n");
  transposed.read_shocks();
  EXPECT_EQ(transposed.status.text(), "E-Error reading shocks");
  ShockRun short_file("shock t = file s.txt ;");
  write_file("s.txt", "2 ;\n1 2\n");
  short_file.read_shocks();
  EXPECT_THAT(short_file.terminal(), HasSubstr(R"(Expected 3 values on shock file "s.txt" but found 2.)"));
}

// A reader that stops at the last line of a text file of shocks stopped there for want of values only when
// the file holds fewer than its array's; a value mistyped or one too many on that line is told as that line.
TEST(ShockStatements, TellWhetherATextFileOfShocksEndedBeforeItsValues) {
  constexpr std::string_view kEnded = R"((The file "s.txt" ends at its line 2, before the 3 values)";
  constexpr std::string_view kLine = R"((Line 2 of the file "s.txt" is not as expected:)";
  const struct {
    std::string_view file, note;
  } cases[] = {
      {"3 ;\n1 2\n", kEnded},
      {"3 ;\n2*1\n", kEnded},
      {"3 ;\n1 x\n", kEnded},
      {"3 ;\n1 2 3 4\n", kLine},
      {"3 ;\n1 2 x\n", kLine},
      {"3 ;\n1 2x 3\n", kLine},
      {"3 ;\n2*1 5 6 ! a comment\n", kLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ShockRun run("shock t = file s.txt ;");
    write_file("s.txt", c.file);
    run.read_shocks();
    EXPECT_EQ(run.status.text(), "E-Unexpected input in non-recovery mode");
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr(c.note)) << terminal;
    EXPECT_THAT(terminal, Not(HasSubstr(c.note == kEnded ? kLine : kEnded))) << terminal;
  }
}

// Sizes of 1 on the file may stand anywhere among the sizes of the variable's sets; the sizes of 2 or more
// must be those of its sets, in their order.
TEST(ShockStatements, MatchTheSizesOfAFileWithThoseOfTheVariableUpToSizesOfOne) {
  const struct {
    std::string_view file;
    bool taken;
  } cases[] = {
      {"3 2 ;\n1 4\n2 5\n3 6\n", true},
      {"3 1 2 ;\n1\n2\n3\n4\n5\n6\n", true},
      {"1 3 2 ;\n1 2 3\n4 5 6\n", true},
      {"3 2 1 ;\n1 4\n2 5\n3 6\n", true},
      {"6 ;\n1 2 3 4 5 6\n", true},
      {"2 3 ;\n1 2 3\n4 5 6\n", false},
      {"2 1 3 ;\n1\n2\n3\n4\n5\n6\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ShockRun run("shock q = select from file s.txt ;");
    write_file("s.txt", c.file);
    run.read_shocks();
    if (c.taken) {
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      EXPECT_EQ(ClosureRun::shocks(), (std::vector<float>{1, 3, 4, 6}));
    } else {
      EXPECT_EQ(run.status.text(), "E-Error reading shocks");
      EXPECT_THAT(run.terminal(), HasSubstr("Expecting data of size 3x2 but found\n"));
      EXPECT_THAT(run.terminal(), HasSubstr("qvd3.5.8"));
    }
  }
}

TEST(ShockStatements, DropZeroShocksUnlessAllAreZero) {
  ShockRun some("shock t = 0 1 0 ; shock y = 0 2 ;");
  some.read_shocks();
  ASSERT_EQ(some.status.text(), "") << some.terminal();
  EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 0, 1, 1, 0}));
  EXPECT_EQ(ClosureRun::list(dqinc5::shlst, dqinc5::tshlst), (std::vector<int>{2, 2}));
  EXPECT_EQ(ClosureRun::shocks(), (std::vector<float>{2, 1}));
  EXPECT_THAT(some.terminal(), HasSubstr("(Total number of nonzero shocks is 2.)"));

  ShockRun none("shock t = uniform 0 ;");
  none.read_shocks();
  EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 0, 0, 3, 0}));
  EXPECT_EQ(ClosureRun::shocks(), (std::vector<float>{0, 0, 0}));
  EXPECT_THAT(none.terminal(), Not(HasSubstr("nonzero shocks")));
}

// A Newton variable of more than one component is shocked in its first component, which takes a place in the
// shocked list after the entries of the variables before it; a list without that place stops the run.
TEST(ShockStatements, ANewtonVariableOfSeveralComponentsNeedsAPlaceInTheShockedList) {
  for (const int room : {5, 4}) {
    SCOPED_TRACE(room);
    ClosureRun run(concat(kClosure, "shock q(SUB,REG) = 1 2 3 4 ;"));
    dqinc5::mmlist = room;  // the shocked list alone is made short; the others keep room to spare
    dqinc5::shlst = Array<int>(room);
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    cvcnam(3) = "$del_Newton";  // y, of two components
    PassContext context;
    RunOptions options;
    options.newton = true;
    zgshk(true, 0, context, options, run.status);
    if (room == 5) {
      ASSERT_EQ(run.status.text(), "") << run.terminal();
      EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 4, 1, 0, 0}));
      EXPECT_EQ(ClosureRun::list(dqinc5::shlst, dqinc5::tshlst), (std::vector<int>{1, 3, 4, 6, 1}));
      EXPECT_EQ(ClosureRun::shocks(), (std::vector<float>{1, 2, 3, 4, 0}));
      continue;
    }
    EXPECT_EQ(run.status.text(), "E-Parameter value problem") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr("(Current value is 4 but should be at least 5.)"));
  }
}

// Debug switch 97 keeps the zero shocks in the lists and the values.
TEST(ShockStatements, DebugSwitch97KeepsZeroShocks) {
  ShockRun run("shock t = 0 1 0 ; shock y = 0 2 ;");
  zgdebg::debg(97) = true;
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 0, 2, 3, 0}));
  EXPECT_EQ(dqinc5::tshlst, 0);
  EXPECT_EQ(ClosureRun::shocks(), (std::vector<float>{0, 2, 0, 1, 0}));
  EXPECT_THAT(run.terminal(), Not(HasSubstr("nonzero shocks")));
}

// The work file is written only in a run that simulates, and the values behind "SHCI" end it.
TEST(ShockStatements, TheWorkFileIsWrittenOnlyWhenSimulatingAndEndsWithTheSecondValues) {
  for (const bool simulating : {false, true}) {
    SCOPED_TRACE(simulating);
    ShockRun run("shock t = 1 2 3 ;");
    pgdsim = simulating;
    zgun1.swkun = new_unit("SWK", run.status);
    opflpn(zgun1.swkun, "run.swk", "new", "unformatted", run.status);
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    if (!simulating) {
      qvrew(zgun1.swkun, run.status);
      EXPECT_EQ(bytes_left(zgun1.swkun), 0);
      continue;
    }
    std::vector<float> values(dqinc5::mmshk);
    EXPECT_EQ(read_shock_values(zgun1.swkun, "SHCI", values, Routine("TEST", run.status)), 3);
    EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(bytes_left(zgun1.swkun), 0);
  }
}

TEST(ShockStatements, AWorkFileThatCannotBeWrittenEndsTheShocksWithOneTraceLine) {
  ShockRun run("shock t = 1 2 3 ;");
  {
    const WritingTestInputs writing;
    write_file("run.swk", "");
  }
  pgdsim = true;
  zgun1.swkun = new_unit("SWK", run.status);
  opflpn(zgun1.swkun, "run.swk", "old", "unformatted", run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  run.read_shocks();
  EXPECT_TRUE(run.status.failed()) << run.terminal();
  const std::string terminal = run.terminal();
  const std::string traced = "(ERROR RETURN FROM ROUTINE: ZGSHK)";
  const std::size_t at = terminal.find(traced);
  ASSERT_NE(at, std::string::npos) << terminal;
  EXPECT_EQ(terminal.find(traced, at + 1), std::string::npos) << terminal;
}

// The word "header" may be glued to the quoted header name.
TEST(ShockStatements, AHeaderNameGluedToTheWordHeaderIsReadAsTwoWordsAre) {
  for (const std::string_view statement : {"shock t = file s.har header \"TSHK\" ;",
                                           "shock t = file s.har HEADER\"TSHK\" ;",
                                           "shock t = file \"s.har\" header \"TSHK\" ;"}) {
    SCOPED_TRACE(statement);
    ShockRun run(statement);
    {
      const WritingTestInputs writing;
      const int unit = new_unit("TEST", run.status);
      opflpn(unit, "s.har", "new", "header", run.status);
      putrv(unit, "TSHK", std::vector<float>{1, 2, 3}, 1, {3, 1}, "t", run.status);
      close_and_free(unit, "keep", run.status);
    }
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(ClosureRun::shocks(), (std::vector<float>{1, 2, 3}));
  }
}

// A header or slice that the shock array has room for is read whatever its number of values, and only then
// counted: a header that cannot be read as reals is refused by its reader, and the count refuses the others.
TEST(ShockStatements, ReadAHeaderThatHasRoomBeforeCountingItsValues) {
  const struct {
    std::string_view statement, reason, message;
  } cases[] = {
      {"shock t = file s.har header \"INTS\" ;", "E--UNEXPECTED DATA TYPE", "Expected real data, found integer data"},
      {"shock t = file s.har header \"INT3\" ;", "E--UNEXPECTED DATA TYPE", "Expected real data, found integer data"},
      {"shock t = file s.har header \"REAL\" ;", "E-Error reading shocks",
       R"(Expected 3 values at header "REAL" on file "s.har" but found 5.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    ShockRun run(c.statement);
    {
      const WritingTestInputs writing;
      const int unit = new_unit("TEST", run.status);
      opflpn(unit, "s.har", "new", "header", run.status);
      putiv(unit, "INTS", std::vector<int>{1, 2, 3, 4, 5}, 1, {5, 1}, "five integers", run.status);
      putiv(unit, "INT3", std::vector<int>{1, 2, 3}, 1, {3, 1}, "three integers", run.status);
      putrv(unit, "REAL", std::vector<float>{1, 2, 3, 4, 5}, 1, {5, 1}, "five reals", run.status);
      close_and_free(unit, "keep", run.status);
    }
    run.read_shocks();
    EXPECT_EQ(run.status.text(), c.reason);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(c.message)));
    EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: CMCHSH)"));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << run.terminal();
  }
}

TEST(ShockStatements, ReadHeadersOfOneFileAndKeepTheShocksOnTheWorkFile) {
  ShockRun run("shock t = file s.har header \"TSHK\" ;\nshock q = select from file s.har header \"QSHK\" ;");
  {
    const WritingTestInputs writing;
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "s.har", "new", "header", run.status);
    putrv(unit, "TSHK", std::vector<float>{1, 2, 3}, 1, {3, 1}, "t", run.status);
    putrv(unit, "QSHK", std::vector<float>{1, 2, 3, 4, 5, 6}, 1, {3, 2}, "q", run.status);
    close_and_free(unit, "keep", run.status);
  }
  pgdsim = true;
  zgun1.swkun = new_unit("SWK", run.status);
  opflpn(zgun1.swkun, "run.swk", "new", "unformatted", run.status);  // as the set-up opens it
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(ClosureRun::shocks(), (std::vector<float>{1, 3, 4, 6, 1, 2, 3}));

  // The values come back from behind both markers, and the lists from their headers, which follow the first.
  std::vector<float> values(dqinc5::mmshk);
  for (const std::string_view marker : {"SHCI", "SHOC"}) {
    EXPECT_EQ(read_shock_values(zgun1.swkun, marker, values, Routine("TEST", run.status)), 7);
    EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 7), ClosureRun::shocks());
  }
  std::vector<int> counts(numcvc);
  std::vector<int> list(10);
  int entries = -1;
  rptrd(zgun1.swkun, "OREX", "ha", numcvc, cvcncp.slice(1, numcvc), counts, entries, list, "MMLIST",
        run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(counts, ClosureRun::counts(excmp));
  EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + entries), (std::vector<int>{1, 3, 4, 6}));
  rptrd(zgun1.swkun, "SHCK", "ha", numcvc, cvcncp.slice(1, numcvc), counts, entries, list, "MMLIST",
        run.status);
  EXPECT_EQ(counts, (std::vector<int>{0, 4, 0, 3, 0}));
  EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + entries), (std::vector<int>{1, 3, 4, 6}));
}


// Levels from the ORIG_LEVEL constants: q at 0, y (change) and t (percentage change) as given.
void give_levels(std::string_view t_level = "100", std::string_view y_level = "100") {
  using namespace dqinc1;
  for (const int v : {2, 3, 4}) vclev(v) = -1;
  vclevc(2) = "0";
  vclevc(3) = y_level;
  vclevc(4) = t_level;
}

// At a level of 100 a percentage and a change are the same number, so the levels here are other than 100, one
// of them below 1. Each expected value is worked out from the definitions: a final level L1 from the level L is
// the change L1 - L, or the percentage change (L1 - L) * 100 / L; an additional change or percentage change
// applies to the level that the plain shock has reached, and the merge compounds percentage changes and adds
// changes.
TEST(ShockConversion, TurnsLevelsChangesAndRatesIntoShocks) {
  const struct {
    std::string text;
    std::string_view t_level, y_level;
    std::vector<float> values;
  } cases[] = {
      {"final_level t 1 = 110 ;", "100", "100", {10}},
      {"change t 1 = 5 ;", "100", "100", {5}},
      {"percent_change t 1 = 7 ;", "100", "100", {7}},
      {"final_level y 1 = 110 ;", "100", "100", {10}},
      {"percent_change y 2 = 10 ;", "100", "100", {10}},
      {"final_level t 1 = 50 ;", "40", "100", {25}},
      {"change t 1 = 5 ;", "40", "100", {12.5f}},
      {"percent_change t 1 = 7 ;", "40", "100", {7}},
      {"final_level t 2 = 0.6 ;", "0.5", "100", {20}},
      {"change t 3 = 0.1 ;", "0.5", "100", {20}},
      {"final_level y 1 = 50 ;", "100", "40", {10}},
      {"change y 1 = 5 ;", "100", "40", {5}},
      {"percent_change y 2 = 10 ;", "100", "40", {4}},
      {"percent_change y 2 = 10 ;", "100", "0.5", {0.05f}},
      {"final_level y 1 = 0.25 ;", "100", "0.5", {-0.25f}},
      {"shock t 1 = rate% 10 ;", "1.2", "100", {(1.22f - 1.2f) * 100 / 1.2f}},
      // A power of 0.8 is a subsidy of 20%; 10% more of it is 22%, a power of 0.78.
      {"shock t 1 = rate% 10 ;", "0.8", "100", {-2.5f}},
      {"final_level q 1 = 0 ;", "100", "100", {0}},
      // The change is applied to the level that the plain shock has reached: 110, so 11 is 10%.
      {"shock t 1 = 10 ; achange t 1 = 11 ;", "100", "100", {21}},
      // 40 moved by 25% is 50, so a change of 25 more is 50%, and 1.25 * 1.5 is 1.875.
      {"shock t 1 = 25 ; achange t 1 = 25 ;", "40", "100", {87.5f}},
      {"shock t 1 = 25 ; apercent_change t 1 = 50 ;", "40", "100", {87.5f}},
      // 40 moved by the change 5 is 45, so 10% more is a change of 4.5.
      {"shock y 1 = 5 ; apercent_change y 1 = 10 ;", "100", "40", {9.5f}},
      {"shock y 1 = 5 ; achange y 1 = 3 ;", "100", "40", {8}},
      // The earlier shock of component 2 is the second of t's shocks: 100 moved by 20% is 120, so 12 is 10%,
      // and 1.2 * 1.1 is 1.32.
      {"shock t 1 2 = 10 20 ; achange t 2 = 12 ;", "100", "100", {10, 32}},
      {"shock y 1 = 0.5 ; apercent_change y 1 = 10 ;", "100", "0.5", {0.6f}},
      // A component new to the additional statement moves from the level as it was, and the earlier shock of
      // the other is its own, not the one in its list place; so too after the shocks of an earlier variable.
      {"shock t 2 = 20 ; achange t 1 2 = 11 12 ;", "100", "100", {11, 32}},
      {"shock y 1 = 5 ; shock t 1 = 10 ; achange t 1 = 11 ;", "100", "100", {5, 21}},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(testing::Message() << expected.text << " t at " << expected.t_level << ", y at "
                                    << expected.y_level);
    ShockRun run(expected.text);
    give_levels(expected.t_level, expected.y_level);
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(ClosureRun::shocks(), testing::Pointwise(testing::FloatNear(1e-4f), expected.values));
  }
}

// Levels values that are the values of a coefficient over the variable's set: TLEV(COM) for t(COM), at 0, 50
// and 200. A zero level is refused with the coefficient's component text.
class LevelsCoefficient : public ModelStorage {
 public:
  explicit LevelsCoefficient(Status& status, char calculated = 'y') {
    using namespace dqinc1;
    numcs = 1;
    allcss(1, status);
    csnam(1) = "TLEV";
    cstp(1) = 'r';
    cspostsim(1) = 'n';
    cscalc(1) = calculated;
    csnind(1) = 1;
    csstnp(1) = 1;
    csstn(1) = 2;  // COM
    vclev(4) = 1;
    install_model_storage(*this);
  }
  ModelArray ssctp(int, Status&) override {
    return {.rank = 1, .extents = {3, 1, 1, 1, 1, 1, 1}, .reals = values_};
  }
  ModelArray ssutp(int, Status&) override { return {}; }
  ModelArray ssvtp(int, Status&) override { return {}; }

 private:
  std::array<float, 3> values_{0.0f, 50.0f, 200.0f};
};

TEST(ShockConversion, TakesTheLevelsFromTheLevelsCoefficient) {
  const struct {
    std::string text;
    std::vector<float> values;
  } cases[] = {
      {"final_level t 2 3 = 55 100 ;", {10, -50}},
      {"change t 3 = 20 ;", {10}},
      {"final_level t 1 = 0 ;", {0}},
      // 50 moved by 20% is 60, so 12 more is 20%, and 1.2 * 1.2 is 1.44.
      {"shock t 1 2 = 10 20 ; achange t 2 = 12 ;", {10, 44}},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.text);
    ShockRun run(expected.text);
    LevelsCoefficient levels(run.status);
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(ClosureRun::shocks(), testing::Pointwise(testing::FloatNear(1e-4f), expected.values));
  }
}

TEST(ShockConversion, RefusesAZeroLevelOfTheLevelsCoefficientWithItsComponent) {
  const Refusal cases[] = {
      {"final_level t 1 = 5 ;", "E-LEVEL not possible via %-change shock",
       "  Cannot move to levels value 5"},
      {"change t 1 2 = 6 5 ;", "E-CHANGE not possible via %-change shock",
       "  Cannot change value by 6"},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    ShockRun run(refusal.input);
    LevelsCoefficient levels(run.status);
    run.read_shocks();
    EXPECT_EQ(run.status.text(), refusal.reason);
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr(R"(%% Coefficient "TLEV" corresponding to linear variable "t".)")) << shown;
    EXPECT_THAT(shown, HasSubstr(R"(  Original levels value of TLEV("c1") is zero.)")) << shown;
    EXPECT_THAT(shown, HasSubstr(std::string(refusal.message))) << shown;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << shown;
  }
}

TEST(ShockConversion, ALevelsCoefficientNotCalculatedIsAnInternalError) {
  ShockRun run("final_level t 1 = 5 ;");
  LevelsCoefficient levels(run.status, 'n');
  run.read_shocks();
  EXPECT_EQ(run.status.text(), "E-Values of coeff TLEV         not calculated");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

TEST(ShockConversion, RefusesWhatTheLevelsDoNotAllow) {
  const Refusal cases[] = {
      {"final_level q 1 = 5 ;", "E-LEVEL not possible via %-change shock", "Cannot move to levels value"},
      {"change q 1 = 5 ;", "E-CHANGE not possible via %-change shock", "Cannot change value by"},
      {"final_level w = 2 ;", "E-Values of coeff not available",
       R"(Hence the corresponding "final_level" statement)"},
      {"shock y 1 = rate% 5 ;", "E-Change variables not allowed with Rate%", "Rate% shock statements."},
      {"shock t 1 = rate% -600 ;", "E-Post-sim rate out of range in Rate% case", "and larger than 100."},
      {"shock q 1 = rate% 5 ;", "E-Pre-sim value must be positive for Rate%",
       "A pre-simulation value in this Rate% shock is zero or negative."},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.input);
    ShockRun run(refusal.input);
    give_levels("1.2");
    run.read_shocks();
    EXPECT_EQ(run.status.text(), refusal.reason);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(refusal.message)));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << run.terminal();
  }
}


TEST(ServantShocks, ComeBackFromTheWorkFileThatTheMasterWrote) {
  using namespace dqinc1;
  ShockRun run("shock t = 1 2 3 ; shock q 3 = 4 ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::vector<int> exogenous = ClosureRun::list(dqinc5::exlst, dqinc5::texlst);
  const std::vector<float> values = ClosureRun::shocks();
  run.write_servant_work_file();
  for (int v = 1; v <= numcvc; ++v) excmp(v) = endcmp(v) = shcomp(v) = 0;
  dqinc5::texlst = dqinc5::tshock = 0;
  zgresl(run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(ClosureRun::list(dqinc5::exlst, dqinc5::texlst), exogenous);
  EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 1, 0, 3, 0}));
  EXPECT_EQ(ClosureRun::shocks(), values);
  EXPECT_EQ(zgpf1.harwell_u, 0.25f);
}

// The master's work file is read from outside: values that do not match its shocked list are its damage.
TEST(ServantShocks, AWorkFileWithTooFewValuesIsRefusedAsDamaged) {
  using namespace dqinc1;
  ShockRun run("shock t = 1 2 3 ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  run.write_servant_work_file(2);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  run.take_terminal();
  zgresl(run.status);
  EXPECT_EQ(run.status.text(), "E-N1/TSHOCK problem");
  EXPECT_THAT(run.terminal(), HasSubstr("servant.swk"));
  EXPECT_THAT(run.terminal(), HasSubstr("It holds another number of shock values than its shocked list has"));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << run.terminal();
}

TEST(ServantShocks, AWorkFileWithoutTheValuesIsRefusedByTheServantsReader) {
  using namespace dqinc1;
  ShockRun run("shock t = 1 2 3 ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  zgun1.swkun = new_unit("SWK", run.status);
  opflpn(zgun1.swkun, "servant.swk", "new", "unformatted", run.status);
  wrptr(zgun1.swkun, "OREX", "ha", "", numcvc, excmp.slice(1, numcvc), dqinc5::texlst,
        dqinc5::exlst.slice(1, dqinc5::exlst.size()), run.status);
  wrptr(zgun1.swkun, "ORND", "ha", "", numcvc, endcmp.slice(1, numcvc), dqinc5::tndlst,
        dqinc5::endlst.slice(1, dqinc5::endlst.size()), run.status);
  wrptr(zgun1.swkun, "SHCK", "ha", "", numcvc, shcomp.slice(1, numcvc), dqinc5::tshlst,
        dqinc5::shlst.slice(1, dqinc5::shlst.size()), run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  zgresl(run.status);
  EXPECT_TRUE(run.status.failed()) << run.terminal();
  // The values are read by the servant's reader itself: its trace line is the one after the finder's.
  const std::string terminal = run.terminal();
  const std::string traced = "(ERROR RETURN FROM ROUTINE: ZGRESL)";
  const std::size_t at = terminal.find(traced);
  ASSERT_NE(at, std::string::npos) << terminal;
  EXPECT_EQ(terminal.find(traced, at + 1), std::string::npos) << terminal;
  EXPECT_THAT(terminal, Not(HasSubstr("ZGRSHV"))) << terminal;
}


std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ShockStatements, WriteTheHeadingOfAKeywordOnceBeforeItsFirstStatement) {
  ShockRun run("ashock t 1 = 1 ; shock t 2 = 1 ; ashock t 3 = 2 ; tshock t 2 = 4 ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::string terminal = run.terminal();
  // The title on its line, then a line of as many dashes, each after the blank of the format.
  EXPECT_EQ(occurrences(terminal, " ADDITIONAL SHOCKS (ashocks)\n  ---------------------------\n"), 1u) << terminal;
  EXPECT_EQ(occurrences(terminal, "ADDITIONAL SHOCKS"), 1u) << terminal;
  EXPECT_EQ(occurrences(terminal, " TARGET SHOCKS (tshocks)\n  -----------------------\n"), 1u) << terminal;
  EXPECT_LT(terminal.find("ADDITIONAL SHOCKS"), terminal.find("TARGET SHOCKS"));
  EXPECT_THAT(ClosureRun::shocks(), testing::Pointwise(testing::FloatEq(), std::vector<float>{1, 4, 2}));
}

TEST(ShockStatements, ShockNothingOfAVariableWithoutExogenousComponentsWhenTheOptionAllowsIt) {
  ShockRun run("shock p = select from 1 2 3 4 5 6 ; shock t 1 = 3 ;");
  sh0x.none_exogenous_ok = true;
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr(" %% For information only. No components of variable 'p'\n"
                                        "   are exogenous, so none will be shocked."));
  EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 0, 0, 1, 0}));
  EXPECT_THAT(ClosureRun::shocks(), testing::Pointwise(testing::FloatEq(), std::vector<float>{3}));
}

TEST(ShockStatements, ShockTheComplementarityVariableByOneUnlessAutomaticShocksAreOff) {
  {
    ShockRun run("shock t 1 = 2 ;");
    cvcnam(5) = "$del_Comp";
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(" (Complementarity variable $del_Comp automatically shocked by 1.)"));
    EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_THAT(ClosureRun::shocks(), testing::Pointwise(testing::FloatEq(), std::vector<float>{2, 1}));
  }
  {
    ShockRun run("shock $DEL_COMP = 3 ;");
    cvcnam(5) = "$del_Comp";
    run.read_shocks();
    EXPECT_EQ(run.status.text(), "E-NOTNEW > 0 after CHAI1V called.");
  }
  {
    ShockRun run("shock t 1 = 2 ;");
    cvcnam(5) = "$del_Comp";
    run.options.auto_shocks = false;
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(run.terminal(), Not(HasSubstr("automatically shocked")));
    EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 0, 0, 1, 0}));
  }
}

// The values read are echoed after the statement: a title for the plain forms other than "shock", one line for
// three or more equal values, else the values themselves.
TEST(ShockStatements, EchoTheValuesOfEachStatement) {
  const struct {
    std::string_view text, echoed, not_echoed;
  } cases[] = {
      {"shock q = uniform 2 ;", "\n   All 4 are equal to 2.0000000.\n", "2.0000000       2.0000000"},
      {"shock y = uniform 2 ;", "\n   2.0000000       2.0000000\n", "are equal"},
      {"shock t = 3*1.5 ;", "\n   All 3 are equal to 1.5000000.\n", "1.5000000       1.5000000"},
      {"change y = 1 2 ;", "\n Change values:\n   1.0000000       2.0000000\n", "are equal"},
      {"ashock y = 1 2 ;", "\n   1.0000000       2.0000000\n", "values:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ShockRun run(c.text);
    give_levels();
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(c.echoed)));
    EXPECT_THAT(run.terminal(), Not(HasSubstr(std::string(c.not_echoed))));
  }
}

// More than 200 values are echoed only when they are all equal, or with debug flag 168.
TEST(ShockStatements, EchoMoreThanTwoHundredValuesOnlyWhenEqualOrAsked) {
  const struct {
    std::string_view shocks;
    bool flag_168;
    std::string_view echoed, not_echoed;
  } cases[] = {
      {"shock v = uniform 3 ;", false, "\n   All 201 are equal to 3.0000000.\n", "Values not echoed"},
      {"shock v = 200*1 2 ;", false, "\n   [Values not echoed - more than 200 of them]\n", "1.0000000       1.0000000"},
      {"shock v = 200*1 2 ;", true, "1.0000000\n   2.0000000\n", "Values not echoed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shocks);
    ClosureRun run(concat("exogenous y t w q(SUB,REG) v ; rest endogenous ;\n", c.shocks), 201);
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    dqinc5::shock.release();
    dqinc5::allsh(500, run.status);
    zgdebg::debg(168) = c.flag_168;
    run.take_terminal();
    PassContext context;
    zgshk(true, 0, context, RunOptions{}, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(c.echoed)));
    EXPECT_THAT(run.terminal(), Not(HasSubstr(std::string(c.not_echoed))));
    EXPECT_EQ(dqinc5::tshock, 201);
  }
}

// The converted values of more than 200 components are told only with debug flag 168; the conversion is the
// same either way.
TEST(ShockConversion, EchoesMoreThanTwoHundredConvertedValuesOnlyWhenAsked) {
  for (const bool flag_168 : {false, true}) {
    SCOPED_TRACE(flag_168 ? "with flag 168" : "without flag 168");
    ClosureRun run("exogenous y t w q(SUB,REG) v ; rest endogenous ;\nfinal_level v = 200*110 125 ;", 201);
    dqinc1::vclev(6) = -1;
    dqinc1::vclevc(6) = "100";
    run.read_closure();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    dqinc5::shock.release();
    dqinc5::allsh(500, run.status);
    zgdebg::debg(168) = flag_168;
    run.take_terminal();
    PassContext context;
    zgshk(true, 0, context, RunOptions{}, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const std::string terminal = run.terminal();
    const std::size_t converted = terminal.find("Shock values (percent changes):\n");
    ASSERT_NE(converted, std::string::npos) << terminal;
    const std::string after = terminal.substr(converted);
    if (flag_168) {
      EXPECT_THAT(after, HasSubstr("10.000000       10.000000"));
      EXPECT_THAT(after, HasSubstr("25.000000"));
      EXPECT_THAT(after, Not(HasSubstr("Values not echoed")));
    } else {
      EXPECT_THAT(after, testing::StartsWith(
                             "Shock values (percent changes):\n   [Values not echoed - more than 200 of them]\n"));
      EXPECT_THAT(after, Not(HasSubstr("10.000000")));
    }
    ASSERT_EQ(dqinc5::tshock, 201);
    EXPECT_FLOAT_EQ(dqinc5::shock(1), 10.0f);
    EXPECT_FLOAT_EQ(dqinc5::shock(201), 25.0f);
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// A run on the model with the variable v of `wide` components, all exogenous, after the shocks were read.
struct WideShockRun : ClosureRun {
  WideShockRun(std::string_view shocks, int wide)
      : ClosureRun(concat("exogenous y t w q(SUB,REG) v ; rest endogenous ;\n", shocks), wide) {
    read_closure();
    EXPECT_EQ(status.text(), "") << terminal();
    take_terminal();
    PassContext context;
    zgshk(true, 0, context, RunOptions{}, status);
  }
};

// Each merged value of an additional or target statement is echoed up to the tenth; the eleventh brings one
// notice, and the committed values are still all merged.
TEST(ShockStatements, EchoTenMergedValuesOfAStatementAndThenSayItNoLongerDoes) {
  const struct {
    std::string_view later, echo, notice;
    float value;
  } cases[] = {
      {"ashock v = uniform 2 ;", R"((Accumulated shock for component number %i of variable "v" is 3.0200000.))",
       "[Will No longer echo accumulated shock values for this shock statement.  Have already echoed 10 values.]",
       3.02f},
      {"tshock v = uniform 2 ;",
       R"((Target shock of 2.0000000 for component number %i of variable "v" overrides other shock to this.))",
       "[Will no longer echo target shock values for this shock statement.  Have already echoed 10 values.]", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.later);
    WideShockRun run(concat("shock v = uniform 1 ; ", c.later), 12);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    // The messages as one text: each line break, with the blanks that begin the next line, as one blank.
    const std::string terminal = std::regex_replace(run.terminal(), std::regex("\n +"), " ");
    const auto echo_of = [&](int component) {
      std::string line(c.echo);
      line.replace(line.find("%i"), 2, std::to_string(component));
      return line;
    };
    EXPECT_THAT(terminal, HasSubstr(echo_of(1)));
    EXPECT_THAT(terminal, HasSubstr(echo_of(10)));
    EXPECT_THAT(terminal, Not(HasSubstr(echo_of(11))));
    EXPECT_EQ(occurrences(terminal, c.notice), 1u) << terminal;
    EXPECT_LT(terminal.find(echo_of(10)), terminal.find(c.notice));
    const std::vector<float> shocks = ClosureRun::shocks();
    ASSERT_EQ(shocks.size(), 12u);
    EXPECT_THAT(shocks, testing::Each(testing::FloatEq(c.value)));
  }
}

// The plain statements are taken keyword after keyword: a change statement before a shock statement in the file
// is taken after it, under its heading.
TEST(ShockStatements, TakeTheStatementsOfOneKeywordBeforeThoseOfTheNext) {
  ShockRun run("change y 1 = 5 ; shock t 1 = 2 ; percent_change t 2 = 3 ; shock q 1 = 1 ;");
  give_levels();
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::string terminal = run.terminal();
  const std::size_t t = terminal.find("components of 't' have been chosen");
  const std::size_t q = terminal.find("components of 'q' have been chosen");
  const std::size_t change = terminal.find(" CHANGE STATEMENTS\n");
  const std::size_t percent_change = terminal.find(" PERCENT_CHANGE STATEMENTS\n");
  ASSERT_NE(percent_change, std::string::npos) << terminal;
  EXPECT_LT(t, q);
  EXPECT_LT(q, change);
  EXPECT_LT(change, terminal.find("components of 'y' have been chosen"));
  EXPECT_LT(terminal.find("components of 'y' have been chosen"), percent_change);
  EXPECT_THAT(ClosureRun::shocks(), testing::Pointwise(testing::FloatEq(), std::vector<float>{1, 5, 2, 3}));
}

// A heading that the LOG does not take ends the shocks, traced through this routine once, whether it is the
// heading of the first statement taken or of a later one.
TEST(ShockStatements, AHeadingThatCannotBeWrittenEndsTheShocksWithOneTraceLine) {
  for (const std::string_view text : {"change y 1 = 5 ;", "shock t 1 = 2 ; change y 1 = 5 ;"}) {
    SCOPED_TRACE(text);
    const std::string shocks(text);
    const FailedReading reading = read_with_log_full_at<ShockRun>(
        [&] { return std::make_unique<ShockRun>(shocks); }, &ShockRun::read_shocks, " CHANGE STATEMENTS");
    EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW");
    EXPECT_EQ(occurrences(reading.terminal, "(ERROR RETURN FROM ROUTINE: QVTO1)"), 1u) << reading.terminal;
    EXPECT_EQ(occurrences(reading.terminal, "(ERROR RETURN FROM ROUTINE: CMCHSH)"), 1u) << reading.terminal;
    EXPECT_LT(reading.terminal.find("QVTO1)"), reading.terminal.find("CMCHSH)")) << reading.terminal;
  }
}

// A message of the shock statements that the LOG does not take ends them with the write error, traced through
// this routine once.
TEST(ShockStatements, AMessageThatCannotBeWrittenEndsTheShocksWithOneTraceLine) {
  const struct {
    std::string_view text;
    std::function<void()> set;
    std::string_view failing;
  } cases[] = {
      {"shock t 1 = 2 ;", [] { cvcnam(5) = "$del_Comp"; }, " (Complementarity variable"},
      {"cpu = yes ;", [] { zgclospluszeros.on = true; }, " [No shock statements so put in one shock of zero.]"},
      {"cpu = yes ;", [] {}, R"(There are no "shock" statements)"},
      {"shock p = uniform 1 ;", [] { sh0x.none_exogenous_ok = true; }, " Hence none can be chosen to be shocked."},
      {"shock p = select from 1 2 3 4 5 6 ;", [] { sh0x.none_exogenous_ok = true; }, " are exogenous, so none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    const FailedReading reading = read_with_log_full_at<ShockRun>(
        [&] {
          auto run = std::make_unique<ShockRun>(c.text);
          c.set();
          return run;
        },
        &ShockRun::read_shocks, c.failing);
    EXPECT_EQ(reading.status, "E-WRITE ERROR in QVTOW");
    EXPECT_EQ(occurrences(reading.terminal, "(ERROR RETURN FROM ROUTINE: CMCHSH)"), 1u) << reading.terminal;
    EXPECT_LT(reading.terminal.find("(ERROR RETURN FROM ROUTINE: QVTOW)"),
              reading.terminal.find("(ERROR RETURN FROM ROUTINE: CMCHSH)"));
  }
}

// The blank line that closes the shocks, after the last statement or after the one shock of zero, is a line of
// its own: a LOG that cannot take it ends the shocks with the trace of that line's writer, then this routine's.
TEST(ShockStatements, AClosingBlankLineThatCannotBeWrittenIsTracedByItsWriter) {
  const struct {
    std::string_view text;
    std::function<void()> set;
    std::string_view before;  // the end of the line just before the blank one
  } cases[] = {
      {"shock t 1 = 2 ;", [] {}, "2.0000000\n"},
      {"cpu = yes ;", [] { zgclospluszeros.on = true; }, "shock of zero.]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int64_t room = 0;
    {
      ShockRun sound(c.text);
      c.set();
      const int unit = new_unit("TEST", sound.status);
      opseq2(unit, "sound.log", "new", "formatted", 0, sound.status);
      qvslog(true, unit, 'b', sound.status);
      sound.read_shocks();
      qvslog(false, 0, 'n', sound.status);
      close_and_free(unit, "keep", sound.status);
      ASSERT_EQ(sound.status.text(), "") << sound.terminal();
      const std::string log = read_file("sound.log");
      const std::size_t at = log.find(c.before);
      ASSERT_NE(at, std::string::npos) << log;
      room = static_cast<std::int64_t>(at + c.before.size());
    }
    ShockRun run(c.text);
    c.set();
    {
      const NearlyFullLog log(room, run.status);
      ASSERT_EQ(run.status.text(), "");
      run.read_shocks();
    }
    const std::string terminal = run.terminal();
    EXPECT_EQ(run.status.text(), "E-WRITE ERROR in QVTOW") << terminal;
    const std::size_t writer = terminal.find("(ERROR RETURN FROM ROUTINE: QVTOW)");
    const std::size_t shape = terminal.find("(ERROR RETURN FROM ROUTINE: QVTO)");
    const std::size_t shocks = terminal.find("(ERROR RETURN FROM ROUTINE: CMCHSH)");
    ASSERT_NE(shape, std::string::npos) << terminal;
    EXPECT_LT(writer, shape) << terminal;
    EXPECT_LT(shape, shocks) << terminal;
    EXPECT_EQ(occurrences(terminal, "(ERROR RETURN FROM ROUTINE: QVTO)"), 1u) << terminal;
    EXPECT_EQ(occurrences(terminal, "(ERROR RETURN FROM ROUTINE: CMCHSH)"), 1u) << terminal;
  }
}

// A statement whose values do not fit the room of the shock array says how much it needs.
TEST(ShockStatements, RefuseAStatementWhoseValuesHaveNoRoom) {
  WideShockRun run("shock v = uniform 1 ;", 30);
  EXPECT_EQ(run.status.text(), "E-Parameter value problem");
  // The chosen 30 and as many values after them, with the 40 of the array.
  EXPECT_THAT(run.terminal(), HasSubstr("\n  (Need room in SHOCK array for at least 60 numbers.)\n"));
  EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: CMCHSH)"));
}

// Without shock statements, a run that only analyses the closure shocks the first exogenous component of the
// first variable that has one by zero; a variable of one component has no entry in the shocked list.
TEST(ShockStatements, ShockOneComponentByZeroWhenAnAnalysisOfTheClosureHasNoShockStatements) {
  {
    ShockRun run("cpu = yes ;");
    zgclospluszeros.on = true;
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(" [No shock statements so put in one shock of zero.]\n"));
    EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 1, 0, 0, 0}));
    EXPECT_EQ(ClosureRun::list(dqinc5::shlst, dqinc5::tshlst), std::vector<int>{1});
    EXPECT_THAT(ClosureRun::shocks(), testing::ElementsAre(0.0f));
  }
  {
    ShockRun run("cpu = yes ;");
    zganalpolclosure.on = true;
    for (const int v : {2, 3, 4}) excmp(v) = 0;
    run.read_shocks();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(ClosureRun::counts(shcomp), (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_EQ(dqinc5::tshlst, 0);
    EXPECT_THAT(ClosureRun::shocks(), testing::ElementsAre(0.0f));
  }
}

// An ordinary run without shock statements is refused in one message of two lines, the second right under the
// first.
TEST(ShockStatements, RefuseARunWithoutShockStatementsInOneMessage) {
  ShockRun run("cpu = yes ;");
  run.read_shocks();
  EXPECT_EQ(run.status.text(), "E-No shock statements");
  EXPECT_THAT(run.terminal(), HasSubstr("\n  \n  %% There are no \"shock\" statements in the Command file.\n"
                                        "  At least one shock must be specified.\n"));
}

// A word that a shock statement refuses is marked under its first character, with the statement shown above
// it; faults of the values as a whole are marked under the first value word, and too few values under the ";".
TEST(ShockStatements, MarkARefusedWordUnderItsFirstCharacter) {
  const struct {
    std::string_view statement;
    std::string_view file;  // s.txt, when not empty
    std::string_view reason;
    int character;  // of the statement, counted from 1
  } cases[] = {
      {"shock t = 1 x 2 ;", "", "E-problem converting string to real(s) in shock command [2]", 13},
      {"shock t = 3*1.5 2 ;", "", "E-Too many shock values", 17},
      {"shock t = 1 2 ;", "", "E-Too few shock values", 15},
      {"shock q 6 3 = 1 2 ;", "", "E-Component numbers not in increasing order", 15},
      {"shock q 1 3 = coefficient NOPE ;", "", "E-Var comp numbers not allowed with shock from coeff", 15},
      {"shock t = file s.txt ;", "2 ;\n1 2\n", "E-Error reading shocks", 11},
      {"shock t = coefficient NOPE ;", "", "E-Not a coeff", 23},
      {"shock t = file s.har header \"LONGER\" ;", "", "E - Syntax error reading CMF shock statement", 29},
      {"shock t = file s.har HEADER\"LONGER\" ;", "", "E - Syntax error reading CMF shock statement", 22},
      {"shock t = file s.har header \"TSHK\" slice bad ;", "", "E - Syntax error reading CMF shock statement",
       42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    ASSERT_NE(c.statement[c.character - 1], ' ');
    ASSERT_EQ(c.statement[c.character - 2], ' ');
    ShockRun run(c.statement);
    if (!c.file.empty()) write_file("s.txt", std::string(c.file));
    run.read_shocks();
    EXPECT_EQ(run.status.text(), c.reason);
    const std::string shown = run.terminal();
    EXPECT_TRUE(marked_under(shown, c.statement, c.character));
  }
}

}  // namespace
}  // namespace yarv::test
