#include <cmath>
#include <limits>

#include "frame/common/zgdebg.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/statements/toy_model.h"

namespace yarv::test {
namespace {

constexpr StatementInfo kFormula{"S00002", 2, "fm", "formula for coefficient \"SCALE\"",
                                 "at line 20 in the ZUV file"};
constexpr StatementInfo kAssertion{"S00003", 3, "as", "assertion", "at line 30 in the ZUV file"};

class StatementFrame : public ToyModel {
 protected:
  // SCALE = VAL("gas","usa") / price("gas","usa") * 2.5C3. The constant's text holds a record that looks like
  // a coefficient.
  StatementFrame() {
    add_stored_statement({"OBFM", "C2", "O:=", "C1", "E3", "S1", "E1", "S2", "O/", "V1", "E3", "S1", "E1", "S2",
                          "O*", "R2.5", "*C3", "OEFM"});
    rewind();
    open_values_file();
  }

  static void overflow() {
    volatile float large = std::numeric_limits<float>::max();
    large = large * large;
  }
};

TEST_F(StatementFrame, SkippedStatementOnlyConsumesItsRecords) {
  EXPECT_FALSE(StatementRun(kFormula, context.axsun, status).begin('n'));
  EXPECT_EQ(status.text(), "");
  EXPECT_TRUE(all_records_consumed());
}

TEST_F(StatementFrame, ZeroOverZeroTakesTheDefaultAndIsCounted) {
  dqinc1::zdzval = 0.25f;
  dqinc1::echo1 = true;
  StatementRun run(kFormula, context.axsun, status);
  ASSERT_TRUE(run.begin('y'));
  EXPECT_EQ(run.divide(0.0f, 0.0f, DivisionPolicy::zero_over_zero, 1, {}), 0.25f);
  EXPECT_EQ(run.divide(0.0f, -0.0f, DivisionPolicy::zero_over_zero, 1, {}), 0.25f);
  EXPECT_EQ(run.divide(3.0f, 2.0f, DivisionPolicy::zero_over_zero, 1, {}), 1.5f);
  EXPECT_TRUE(std::isnan(run.divide(3.0f, std::nanf(""), DivisionPolicy::no_zero_denominator, 1, {})));
  run.finish();
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(terminal(), HasSubstr("(Number of ZERO DIVIDED BY ZERO operations was 2.)\n"));
  EXPECT_TRUE(all_records_consumed());
}

TEST_F(StatementFrame, ForbiddenDivisionIsReportedAtItsFirstPositionWithTheValuesUsed) {
  StatementRun run(kFormula, context.axsun, status);
  ASSERT_TRUE(run.begin('y'));
  EXPECT_EQ(run.divide(7.0f, 0.0f, DivisionPolicy::zero_over_zero, 1, {{"i", COM, 3}, {"n", NUM, 2}}), 1.0f);
  EXPECT_EQ(run.divide(0.0f, 0.0f, DivisionPolicy::no_zero_denominator, 2, {{"i", COM, 1}}), 1.0f);
  run.finish();

  EXPECT_EQ(status.text(), "E-Unexpected division of nonzero by zero");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  const std::string report = terminal();
  for (const char* part :
       {"Arithmetic error report", "Error doing formula for coefficient \"SCALE\",",
        "Division of a nonzero by zero when this is not allowed.", "nonzero numerator=7.0",
        "(There are 2 active indices)", R"(index "i" from set "COM", value "gas" (element 3))",
        R"(index "n" from set "NUM", value "2" (element 2))", "Expression for numerator is:",
        R"(VAL("gas","usa"))", "Expression for the denominator is:", R"(price("gas","usa"))",
        "Expression being evaluated is:", R"(SCALE = VAL("gas","usa") / price("gas","usa") * 2.5C3)",
        R"(Coeff/Variable values to headers "0001" to "0002")", "End of arithmetic error report",
        "ROUTINE: S00002"}) {
    EXPECT_THAT(report, HasSubstr(part));
  }
  EXPECT_EQ(read_reals(zgbas1::assertfailunit, "0001").values, val());
  EXPECT_EQ(read_reals(zgbas1::assertfailunit, "0002").details.long_name, "Values of price");
}

TEST_F(StatementFrame, EachErrorCodeHasItsStatusAndOperand) {
  const struct {
    int ier;
    const char* reason;
    const char* shown;
  } cases[] = {{2, "E-Division by zero", "numerator=-3."},
               {3, "E-Unexpected division of zero by zero", "Division of zero by zero"},
               {22, "E-Zero raised to negative power", "power = -4."},
               {14, "E-Negative raised to non-integer power", "non-integer power= -4."},
               {32, "E-loge of zero or of a negative number", "LOGE argument is -3."},
               {1, "E-Do not expect IER=1 here", "ZGIER"},
               {15, "E-Unexpected IER=15", "Error doing"}};
  aritherror::currentigtp = "fm";
  aritherror::errorrval1 = -3.0f;
  aritherror::errorrval2 = -4.0f;
  for (const auto& c : cases) {
    next_case();
    zgier(c.ier, context.axsun, status);
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_THAT(terminal(), HasSubstr(c.shown));
  }
}

// A submatrix is shown whole, without the operands of the failing operation, and only the coefficients that it
// names, from its first item on, have their values saved.
TEST_F(StatementFrame, ASubmatrixReportShowsNoOperandsAndSavesCoefficientsOnly) {
  aritherror::currentigtp = "sm";
  aritherror::errorrval1 = 7.0f;
  zgier(2, context.axsun, status);
  EXPECT_EQ(status.text(), "E-Division by zero");
  const std::string report = terminal();
  EXPECT_THAT(report, HasSubstr("Expression being evaluated is:"));
  EXPECT_THAT(report, Not(HasSubstr("Expression for")));
  EXPECT_THAT(report, Not(HasSubstr("Extra info")));
  EXPECT_THAT(report, HasSubstr(R"( [Have written Coefficient values to headers "0001" to "0002")"));
  EXPECT_EQ(zgbas1::numheadassertfailwritten, 2);
  EXPECT_EQ(read_reals(zgbas1::assertfailunit, "0001").details.long_name, "Values of VAL");
  EXPECT_EQ(read_reals(zgbas1::assertfailunit, "0002").details.long_name, "Values of SCALE");
}

// The statement has no square root: the report says so, with the operation's number under debug switch 45,
// and goes on with the whole statement. The active indices are counted in words before they are listed. One
// report to a run, as in a run, which stops after it.
struct LackedOperationCase {
  int indices;
  bool debug;
  const char* count_line;
};

class LackedOperation : public StatementFrame, public ::testing::WithParamInterface<LackedOperationCase> {};

TEST_P(LackedOperation, IsNamedAndTheActiveIndicesAreCounted) {
  const LackedOperationCase& c = GetParam();
  aritherror::currentigtp = "fm";
  aritherror::errorsqrtno = 1;
  aritherror::errorrval1 = -9.0f;
  zgdebg::debg(45) = c.debug;
  if (c.indices == 1) record_active_indices({{"i", COM, 2}});
  if (c.indices == 2) record_active_indices({{"i", COM, 2}, {"r", REG, 1}});
  zgier(31, context.axsun, status);
  EXPECT_EQ(status.text(), "E-square root of a negative number");
  const std::string report = terminal();
  EXPECT_THAT(report, HasSubstr("    Attempt to take square root of a negative number.\n"
                                "     This occurred first when:\n"));
  EXPECT_THAT(report, HasSubstr("    value of square root argument is -9.0000000\n"));
  EXPECT_EQ(report.find("active ind") != std::string::npos, c.count_line != nullptr);
  if (c.count_line != nullptr) {
    EXPECT_THAT(report, HasSubstr(c.count_line));
  }
  EXPECT_EQ(report.find(R"(    index "i" from set "COM", value "cars" (element 2))") != std::string::npos,
            c.indices > 0);
  EXPECT_EQ(report.find(R"(    index "r" from set "REG", value "usa" (element 1))") != std::string::npos,
            c.indices == 2);
  EXPECT_THAT(report, HasSubstr(" [Extra info about the error not found in ZBRWOV2]\n"));
  EXPECT_EQ(report.find(" [ErrorSqrtNo=1]\n") != std::string::npos, c.debug);
  EXPECT_THAT(report, Not(HasSubstr("Suppressing the fatal error")));
  EXPECT_THAT(report, Not(HasSubstr("Expression for the function argument is:")));
  EXPECT_THAT(report, HasSubstr("Expression being evaluated is:"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LackedOperation,
    ::testing::Values(LackedOperationCase{0, false, nullptr},
                      LackedOperationCase{1, true, "    (There is 1 active index)\n"},
                      LackedOperationCase{2, false, "    (There are 2 active indices)\n"}));

// The report's heading belongs to the codes above the check codes; an unknown code below them has none.
TEST_F(StatementFrame, UnknownErrorCodeHasTheHeadingOnlyAboveTheCheckCodes) {
  aritherror::currentigtp = "fm";
  const struct {
    int ier;
    bool heading;
  } cases[] = {{15, true}, {-5, true}, {-110, false}, {-130, false}};
  for (const auto& c : cases) {
    next_case();
    zgier(c.ier, context.axsun, status);
    EXPECT_EQ(status.text(), "E-Unexpected IER=" + std::to_string(c.ier));
    EXPECT_EQ(terminal().find("Arithmetic error report") != std::string::npos, c.heading) << c.ier;
  }
}

// A report whose opening lines cannot be written ends there with the writer's status, traced once, whatever
// its code: an unknown code is not looked at after the failure, so it is no internal error. One case to a
// run, as the LOG that has filled up stays the run's.
struct FullLogCase {
  int ier;
  const char* line;    // the line that cannot be written
  const char* reason;  // of the report written whole
};

class ReportOnAFullLog : public StatementFrame, public ::testing::WithParamInterface<FullLogCase> {};

TEST_P(ReportOnAFullLog, EndsAtTheOpeningLineThatCannotBeWrittenWithTheWritersStatus) {
  const FullLogCase& c = GetParam();
  aritherror::currentigtp = "fm";
  const int ier = c.ier;
  const std::int64_t room = room_halfway_into(c.line, [&] { zgier(ier, context.axsun, status); }, status, c.reason);
  ASSERT_GE(room, 0);
  next_case();
  qvbas1::qvinternalerroroccurred = false;
  {
    const NearlyFullLog log(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    zgier(c.ier, context.axsun, status);
  }
  const std::string shown = terminal();
  const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, c.line);
  expect_traced_last_and_once(routines, "ZGIER", shown);
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(shown, Not(HasSubstr("This occurred first when")));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportOnAFullLog,
                         ::testing::Values(FullLogCase{15, "Arithmetic error report", "E-Unexpected IER=15"},
                                           FullLogCase{-5, "Error doing", "E-Unexpected IER=-5"},
                                           FullLogCase{2, "Arithmetic error report", "E-Division by zero"}));

TEST_F(StatementFrame, OverflowIsFatalOrAWarningAndIsBlamedOnTheRightWork) {
  StatementRun fatal(kFormula, context.axsun, status);
  ASSERT_TRUE(fatal.begin('y'));
  overflow();
  fatal.finish();
  EXPECT_EQ(status.text(), "E-Arithmetic error");
  EXPECT_THAT(terminal(), HasSubstr("arithmetic overflow"));
  EXPECT_THAT(terminal(), HasSubstr("This occurred doing formula for coefficient \"SCALE\""));

  next_case();
  overflow();
  EXPECT_FALSE(StatementRun(kFormula, context.axsun, status).begin('y'));
  EXPECT_THAT(std::string(status.text()), HasSubstr("E-Arithmetic problem - "));
  EXPECT_THAT(terminal(), HasSubstr("before calculating formula"));

  next_case();
  qvbas1::arithmeticproblemfatal = false;
  StatementRun warned(kFormula, context.axsun, status);
  ASSERT_TRUE(warned.begin('y'));
  overflow();
  warned.finish();
  EXPECT_TRUE(status.warned());
  EXPECT_TRUE(all_records_consumed());
}

TEST_F(StatementFrame, ProblemInAnUpdateSavesThatUpdatesObjectsOnce) {
  using namespace dqinc1;
  allud(numud = 2, status);
  alludcvi(4, status);
  udlscn(1) = udcvi(1) = SCALE;
  udlscn(2) = udcvi(2) = udcvi(4) = VAL;
  udcvi(3) = -PRICE;
  udncvi(1) = 1;
  udncvi(2) = 3;
  overflow();
  qvaprw2(true, 0, VAL, "", "", status);
  EXPECT_EQ(status.text(), "E-Arithmetic error");
  EXPECT_THAT(terminal(), HasSubstr("This occurred while completing"));
  EXPECT_EQ(zgbas1::numheadassertfailwritten, 2);
  EXPECT_EQ(read_reals(zgbas1::assertfailunit, "0001").details.long_name, "Values of VAL");
}

// The list of an update's objects grows as it is filled: memory refused for it is the report's own allocation
// failure, reported and traced, before any value is saved.
TEST_F(StatementFrame, NoMemoryForTheObjectsOfAnUpdateIsTheReportsAllocationFailure) {
  using namespace dqinc1;
  allud(numud = 1, status);
  alludcvi(2, status);
  udlscn(1) = udcvi(1) = VAL;
  udcvi(2) = -PRICE;
  udncvi(1) = 2;
  take_terminal();
  const allocations::Refusal refusal =
      allocations::refuse_allocation(2 * sizeof(int), [&] { zgier(kProblemInUpdate, VAL, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string report = terminal();
  EXPECT_THAT(report, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(std::ranges::count(lines_of(report), "   (ERROR RETURN FROM ROUTINE: ZGIER)"), 1) << report;
  EXPECT_EQ(zgbas1::numheadassertfailwritten, 0);
}

// The report makes its texts as it writes them: its lines, the statement's text, its operands, the lists of
// its objects and the names of the headers its values went to. Every allocation of 1 to 512 bytes that a
// report makes is refused in turn, for a forbidden division with its indices and operands, a problem found
// after a statement and one found after an update: each refusal is the report's own allocation failure,
// traced once under its name, or, once the report is written whole, leaves its status; no std::bad_alloc
// leaves it.
TEST_F(StatementFrame, EveryAllocationOfTheReportIsItsOwnFailure) {
  using namespace dqinc1;
  allud(numud = 1, status);
  alludcvi(2, status);
  udlscn(1) = udcvi(1) = VAL;
  udcvi(2) = -PRICE;
  udncvi(1) = 2;
  const struct {
    int ier;
    const char* reason;
  } cases[] = {{kNonzeroByZero, "E-Unexpected division of nonzero by zero"},
               {kProblemInStatement, "E-Arithmetic error"},
               {kProblemInUpdate, "E-Arithmetic error"}};
  aritherror::currentigtp = "fm";
  aritherror::currentaction = R"(formula for coefficient "SCALE")";
  aritherror::currentaction2 = "at line 20 in the ZUV file";
  aritherror::errordivno = 1;
  aritherror::errorrval1 = 7.0f;
  record_active_indices({{"i", COM, 3}, {"n", NUM, 2}});
  int files = 0;
  for (const auto& c : cases) {
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(concat(std::to_string(c.ier), ", ", std::to_string(size)));
      next_case();
      zgbas1::assertfailfilename = concat("fail", std::to_string(++files), ".har");
      zgbas1::assertfailunit = open_header_file(zgbas1::assertfailfilename, "new");
      zgbas1::numheadassertfailwritten = 0;
      const int source = c.ier == kProblemInUpdate ? VAL : context.axsun;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgier(c.ier, source, status); });
      const std::string said = take_terminal();
      Status closing;
      close_and_free(zgbas1::assertfailunit, "delete", closing);
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      if (status.text() != c.reason) {
        EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
        EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.")) << said;
      } else {
        EXPECT_THAT(said, HasSubstr("End of arithmetic error report")) << said;
      }
      EXPECT_EQ(std::ranges::count(lines_of(said), "   (ERROR RETURN FROM ROUTINE: ZGIER)"), 1) << said;
    }
    EXPECT_GT(refused, 0) << c.ier;
  }
}

// The objects of an update come from the Auxiliary Table file: one that is no coefficient or variable of the
// model is damage of that file, found after the objects before it have been saved.
TEST_F(StatementFrame, AnUpdateListingNoCoefficientOrVariableRefusesTheFiles) {
  using namespace dqinc1;
  const struct {
    int object;
    const char* reason;
  } cases[] = {{0, "E-Unexpected ThisCVNO=0"},
               {LATE + 1, "E - csno out of range"},
               {-(GONE + 1), "E - vcno out of range"}};
  allud(numud = 1, status);
  alludcvi(2, status);
  udlscn(1) = udcvi(1) = VAL;
  udncvi(1) = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    next_case();
    qvbas1::qvinternalerroroccurred = false;
    udcvi(2) = c.object;
    const int written = zgbas1::numheadassertfailwritten;
    zgier(kProblemInUpdate, VAL, status);
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    const std::string report = terminal();
    EXPECT_THAT(report, HasSubstr("The Auxiliary files are damaged."));
    EXPECT_THAT(report, HasSubstr("ROUTINE: ZGIER"));
    EXPECT_THAT(report, Not(HasSubstr("End of arithmetic error report")));
    EXPECT_EQ(zgbas1::numheadassertfailwritten, written + 1);
  }
  EXPECT_EQ(read_reals(zgbas1::assertfailunit, "0003").details.long_name, "Values of VAL");
}

TEST_F(StatementFrame, ValuesFileStopsAtItsLastHeader) {
  zgbas1::numheadassertfailwritten = 9998;
  aritherror::currentigtp = "fm";
  zgier(kDivisionByZero, context.axsun, status);
  EXPECT_THAT(terminal(), HasSubstr(R"(values of "price" - have run out of headers)"));
  EXPECT_THAT(terminal(), HasSubstr(R"(Coefficient values to header "9999")"));
}

// Once the values file has no header left, every later object is still looked at and skipped: the line that
// says so comes once, and an object that is no coefficient or variable still refuses the files.
TEST_F(StatementFrame, ObjectsAfterTheLastHeaderAreStillCheckedAndSkipped) {
  using namespace dqinc1;
  allud(numud = 1, status);
  alludcvi(3, status);
  udlscn(1) = udcvi(1) = VAL;
  udcvi(2) = -PRICE;
  udncvi(1) = 3;
  const struct {
    int last;
    const char* status;
  } cases[] = {{SCALE, "E-Arithmetic error"}, {0, "E-Unexpected ThisCVNO=0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    next_case();
    udcvi(3) = c.last;
    zgbas1::numheadassertfailwritten = 9999;
    zgier(kProblemInUpdate, VAL, status);
    EXPECT_EQ(status.text(), c.status);
    const std::string report = terminal();
    const std::size_t said =
        report.find(R"([Sorry unable to write values of "VAL" - have run out of headers])");
    EXPECT_NE(said, std::string::npos) << report;
    EXPECT_EQ(report.find("[Sorry", said + 1), std::string::npos) << report;
    EXPECT_EQ(zgbas1::numheadassertfailwritten, 9999);
  }
}

TEST_F(StatementFrame, FailedAssertionReportsTwentyPositionsAndStops) {
  StatementRun run(kAssertion, context.axsun, status);
  ASSERT_TRUE(run.begin('y'));
  for (int k = 0; k < 25; ++k)
    ASSERT_TRUE(run.check_assertion(false, "positive", {{"i", COM, 2}, {"r", REG, 1}}));
  run.finish();
  EXPECT_EQ(status.text(), "E-Assertion does not hold");
  EXPECT_EQ(std::ranges::count(lines_of(terminal()), R"(   when quantifiers are ("cars","usa").)"), 20);
  EXPECT_THAT(terminal(), HasSubstr("[Suppressed another 5 positions"));
  EXPECT_EQ(read_reals(zgbas1::assertfailunit, "0002").details.long_name,
            "Values of SCALE in assertion positive");
}

TEST_F(StatementFrame, AssertionWarningsGoOnAndFallSilentAfterSix) {
  zgbas1::doasch = 'w';
  for (int failure = 1; failure <= 7; ++failure) {
    next_case();
    StatementRun run(kAssertion, context.axsun, status);
    ASSERT_TRUE(run.begin('y') && run.check_assertion(false));
    run.finish();
    EXPECT_FALSE(status.failed());
    EXPECT_TRUE(all_records_consumed());
    EXPECT_EQ(terminal().find("%% The assertion at line number 30") != std::string::npos, failure <= 6);
  }
  zgerwa(status);
  EXPECT_THAT(terminal(), HasSubstr("There have been 7 warnings that an assertion failed."));
}

// Past the limit of warnings the positions are no longer shown, nor how many were not, but the assertion is
// still named, its values are still saved and the warning counted; a failure that stops the run names the
// assertion by its label. Without quantifiers there is no "when" line.
TEST_F(StatementFrame, FailedAssertionsAreNamedAndSavedWhateverIsShownOfTheirPositions) {
  struct Case {
    const char* what;
    char doasch;
    int warnings_before;
    const char* label;
    int positions;
    bool with_quantifiers;
    std::vector<std::string> shown, not_shown;
    const char* status;
  };
  const Case cases[] = {
      {"warnings past the limit", 'w', 6, "", 25, true,
       {"Assertion at line number 30 does not hold. ZUV file is", R"("toy.zuv".)",
        R"(values to headers "0001" to "0002")"},
       {"%% The assertion", "when quantifier", "Suppressed another"}, ""},
      {"the last warning in full", 'w', 5, "", 25, true,
       {"%% The assertion at line number 30 does not hold", R"(when quantifiers are ("cars","usa").)",
        "[Suppressed another 5 positions where assertion failed.]"},
       {}, ""},
      {"a labelled assertion without quantifiers that stops the run", 'y', 0, "positive", 1, false,
       {R"(%% Assertion "positive" does not hold)", R"(Assertion "positive" does not hold.)",
        "This Assertion is at line number 30 in the ZUV file", R"(values to headers "0001" to "0002")"},
       {"when quantifier", "Suppressed"}, "E-Assertion does not hold"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    next_case();
    zgbas1::doasch = each.doasch;
    zgbas1::naswn = each.warnings_before;
    zgbas1::numheadassertfailwritten = 0;
    zgbas1::zuvfilename = "toy.zuv";
    StatementRun run(kAssertion, context.axsun, status);
    ASSERT_TRUE(run.begin('y'));
    for (int k = 0; k < each.positions; ++k) {
      if (each.with_quantifiers) {
        ASSERT_TRUE(run.check_assertion(false, each.label, {{"i", COM, 2}, {"r", REG, 1}}));
      } else {
        ASSERT_TRUE(run.check_assertion(false, each.label));
      }
    }
    run.finish();
    const std::string output = terminal();
    EXPECT_EQ(status.text(), each.status) << output;
    for (const std::string& text : each.shown) EXPECT_THAT(output, HasSubstr(text));
    for (const std::string& text : each.not_shown) EXPECT_THAT(output, Not(HasSubstr(text)));
    EXPECT_EQ(zgbas1::numheadassertfailwritten, 2);
    EXPECT_EQ(zgbas1::naswn, each.warnings_before + (each.doasch == 'w' ? 1 : 0));
  }
}

TEST_F(StatementFrame, AssertionWithoutAListOfObjectsSavesNothing) {
  zgasfcv(2, "", status);
  EXPECT_THAT(terminal(), HasSubstr("Unable to write values"));
  EXPECT_EQ(zgbas1::numheadassertfailwritten, 0);
}

// The values of an assertion are the objects after its marker: one header is named alone, a statement without
// the marker (or without entries of its own, before an assertion's) gets the line that it has none, and the marker
// alone writes nothing.
TEST_F(StatementFrame, TheValuesOfAnAssertionAreTheObjectsAfterItsMarker) {
  constexpr int kAssertionMark = dqinc5::kAssertionMark;
  const struct {
    const char* what;
    std::vector<int> counts, entries;
    std::string_view closing;
    bool unable;
    int headers;
  } cases[] = {
      {"one object", {1, 1, 2, 1}, {VAL, SCALE, kAssertionMark, SCALE, VAL},
       "  [Have written coeff/var values to header \"0001\"\n   of file \"fail.har\".]", false, 1},
      {"two objects", {1, 1, 3, 1}, {VAL, SCALE, kAssertionMark, VAL, SCALE, VAL},
       "  [Have written coeff/var values to headers \"0001\" to \"0002\"\n   of file \"fail.har\".]", false, 2},
      {"no marker", {1, 1, 1, 1}, {VAL, SCALE, SCALE, VAL}, "", true, 0},
      {"no entries before an assertion", {1, 1, 0, 2}, {VAL, SCALE, kAssertionMark, VAL}, "", true, 0},
      {"the marker alone", {1, 1, 1, 1}, {VAL, SCALE, kAssertionMark, VAL}, "", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    next_case();
    zgbas1::numheadassertfailwritten = 0;
    std::ranges::copy(c.counts, dqinc5::ncsrig.slice(1, std::ssize(c.counts)).begin());
    std::ranges::copy(c.entries, dqinc5::csrig.slice(1, std::ssize(c.entries)).begin());
    zgasfcv(3, "positive", status);
    ASSERT_FALSE(status.failed()) << status.text();
    const std::string said = terminal();
    EXPECT_EQ(said.find("Unable to write values") != std::string::npos, c.unable) << said;
    EXPECT_EQ(zgbas1::numheadassertfailwritten, c.headers);
    if (c.closing.empty()) {
      EXPECT_THAT(said, Not(HasSubstr("Have written"))) << said;
    } else {
      EXPECT_THAT(said, HasSubstr(c.closing)) << said;
    }
  }
}

// The long names, the headers of an assertion's values and the closing line that names them take memory: a
// refusal of any of it fails the saving with its report and the trace line of the assertion's values once, not
// by an exception out of it.
TEST_F(StatementFrame, MemoryRefusedWhileTheValuesOfAnAssertionAreSavedIsReportedAndTraced) {
  std::ranges::copy(std::array{1, 1, 3, 1}, dqinc5::ncsrig.slice(1, 4).begin());
  std::ranges::copy(std::array{VAL, SCALE, dqinc5::kAssertionMark, VAL, SCALE, VAL},
                    dqinc5::csrig.slice(1, 6).begin());
  for (std::size_t bytes = 1; bytes <= 512; ++bytes) {
    SCOPED_TRACE(bytes);
    next_case();
    zgbas1::assertfailfilename = concat("fail", std::to_string(bytes), ".har");
    zgbas1::assertfailunit = open_header_file(zgbas1::assertfailfilename, "new");
    zgbas1::numheadassertfailwritten = 0;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(bytes, [&] { zgasfcv(3, "positive", status); });
    const std::string said = terminal();
    EXPECT_FALSE(refusal.thrown);
    if (status.failed()) {
      EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.")) << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGASFCV)"), 1) << said;
    }
    Status closing;
    close_and_free(zgbas1::assertfailunit, "delete", closing);
  }
}

// The text of the elements at which an assertion fails is made on the heap, and so are the lines that show
// it: memory refused for any of them is the position report's own allocation failure, with its report and
// its trace line once, not an exception out of it.
TEST_F(StatementFrame, MemoryRefusedWhileAFailedPositionIsReportedIsItsOwnFailure) {
  const std::array<int, 3> positions{2, 1, 2};
  const std::array<int, 3> sets{COM, REG, NUM};
  const std::string when = R"(   when quantifiers are ("cars","usa",2).)";
  int refused = 0;
  for (std::size_t bytes = 1; bytes <= 256; ++bytes) {
    SCOPED_TRACE(bytes);
    next_case();
    zgbas1::numassfailpos = 0;
    bool holds = true;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(bytes, [&] { zgasf1(holds, "positive", positions, sets, status); });
    const std::string said = terminal();
    EXPECT_FALSE(refusal.thrown);
    EXPECT_FALSE(holds);
    EXPECT_EQ(zgbas1::numassfailpos, 1);
    if (!refusal.used) {
      EXPECT_TRUE(status.blank()) << status.text();
      EXPECT_THAT(said, HasSubstr(when)) << said;
      continue;
    }
    ++refused;
    EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.")) << said;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGASF1)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
}

// The closing lines of a failed assertion are made on the heap: memory refused for any of them is the closing
// routine's own allocation failure, or leaves its status traced once, with no exception out of it, whether
// the failure stops the run or only warns.
TEST_F(StatementFrame, MemoryRefusedWhileAFailedAssertionIsClosedIsItsOwnFailure) {
  std::ranges::copy(std::array{1, 1, 3, 1}, dqinc5::ncsrig.slice(1, 4).begin());
  std::ranges::copy(std::array{VAL, SCALE, dqinc5::kAssertionMark, VAL, SCALE, VAL},
                    dqinc5::csrig.slice(1, 6).begin());
  aritherror::currentigno = 3;
  for (const char doasch : {'y', 'w'}) {
    zgbas1::doasch = doasch;
    int refused = 0;
    for (std::size_t bytes = 1; bytes <= 512; ++bytes) {
      SCOPED_TRACE(concat(std::string(1, doasch), ", ", std::to_string(bytes), " bytes refused"));
      next_case();
      zgbas1::assertfailfilename = concat("closing", std::to_string(bytes), ".har");
      zgbas1::assertfailunit = open_header_file(zgbas1::assertfailfilename, "new");
      zgbas1::numheadassertfailwritten = 0;
      zgbas1::numassfailpos = 25;
      zgbas1::naswn = 0;
      take_terminal();
      bool holds = false;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(bytes, [&] { zgasf2("positive", holds, status); });
      const std::string said = terminal();
      Status closing;
      close_and_free(zgbas1::assertfailunit, "delete", closing);
      EXPECT_FALSE(refusal.thrown) << said;
      if (!refusal.used) continue;
      ++refused;
      if (status.text() == "E-Insufficient memory") {
        EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.")) << said;
        EXPECT_FALSE(holds);
      } else {
        EXPECT_EQ(status.text(), doasch == 'y' ? "E-Assertion does not hold" : "") << said;
      }
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGASF2)"), status.failed() ? 1 : 0) << said;
    }
    EXPECT_GT(refused, 0) << doasch;
  }
}

// The same formula with an element beyond its set in the stored form, which cannot be written back.
class UnshownStatement : public ToyModel {
 protected:
  UnshownStatement() {
    add_stored_statement({"OBFM", "C2", "O:=", "C1", "E99", "S1", "E1", "S2", "O/", "V1", "E3", "S1", "E1",
                          "S2", "OEFM"});
    rewind();
    open_values_file();
  }
};

TEST_F(UnshownStatement, StatementThatCannotBeWrittenBackEndsTheReportWithItsFault) {
  aritherror::currentigtp = "fm";
  zgier(kProblemInStatement, context.axsun, status);
  EXPECT_EQ(status.text(), "E-IEINT(INDREC) out of range");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string report = terminal();
  EXPECT_THAT(report, HasSubstr("Expression being evaluated is:"));
  EXPECT_THAT(report, Not(HasSubstr("End of arithmetic error report")));
  EXPECT_EQ(std::ranges::count(lines_of(report), "   (ERROR RETURN FROM ROUTINE: ZGIER)"), 1) << report;
  EXPECT_EQ(zgbas1::numheadassertfailwritten, 0);
}

// A stored statement whose record counts more items than it holds: whether or not the rest of the file could
// hold them, the report ends there, with the file refused as damaged.
class ShortStoredStatement : public ToyModel {};

TEST_F(ShortStoredStatement, CountBeyondTheItemsOfTheRecordRefusesTheFile) {
  const struct {
    int total;
    const char* reason;
  } cases[] = {{5, "E--TYPE: 4  POSITION: 260"},
               {10, "E-nrec/nrec2 problem"},
               {1000, "E--TYPE: 1  POSITION: 220"}};
  aritherror::currentigtp = "fm";
  open_values_file();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    context.axsun = open_unit(concat("records", std::to_string(c.total)), "new", "unformatted");
    add(OutputRecord::tagged().integer(1).integer(c.total).integer(2).text("OBFM").text("OEFM"));
    next_case();
    zgier(kProblemInStatement, context.axsun, status);
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    const std::string report = terminal();
    EXPECT_THAT(report, HasSubstr("it may be damaged"));
    EXPECT_THAT(report, Not(HasSubstr("Expression being evaluated is:")));
    EXPECT_EQ(std::ranges::count(lines_of(report), "   (ERROR RETURN FROM ROUTINE: ZGIER)"), 1) << report;
  }
}

// A stored statement of many items, whose text takes memory of a size that nothing else of the report
// asks for.
class LongStoredStatement : public ToyModel {
 protected:
  static constexpr std::size_t kItems = 1001;
  LongStoredStatement() {
    std::vector<FixedText<4>> tokens(kItems, "C1");
    tokens.front() = "OBFM";
    tokens.back() = "OEFM";
    add_stored_statement(tokens);
    rewind();
    open_values_file();
  }
};

// Memory refused for the statement's text is the report's own allocation failure, reported and traced.
TEST_F(LongStoredStatement, NoMemoryForTheStatementsTextIsTheReportsAllocationFailure) {
  aritherror::currentigtp = "fm";
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(
      kItems * sizeof(FixedText<4>), [&] { zgier(kProblemInStatement, context.axsun, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string report = terminal();
  EXPECT_THAT(report, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(report, Not(HasSubstr("Expression being evaluated is:")));
  EXPECT_EQ(std::ranges::count(lines_of(report), "   (ERROR RETURN FROM ROUTINE: ZGIER)"), 1) << report;
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

TEST_F(StatementFrame, IntegerOperationsFlagOverflow) {
  const struct {
    int a;
    char operation;
    int b;
    int result;
    bool overflow;
  } cases[] = {{1000000000, '+', 1000000000, 2000000000, false},
               {2147483647, '+', 1, 1, true},
               {-2147483647, '-', 2, 1, true},
               {50000, '*', 50000, 1, true},
               {2, '^', -1, 0, false},
               {-1, '^', -3, -1, false},
               {-2, '^', 31, std::numeric_limits<int>::min(), false},
               {2, '^', 2000000000, 1, true}};
  for (const auto& c : cases) {
    qvbas1::intarithproblem = false;
    EXPECT_EQ(qvintop(c.operation, c.a, c.b), c.result) << c.a << c.operation << c.b;
    EXPECT_EQ(qvbas1::intarithproblem, c.overflow) << c.a << c.operation << c.b;
  }
  EXPECT_EQ(qvintop('+', 1, 1), 1);
}

// An operand within a billion either way is added or subtracted directly; one beyond goes through qvintop, which
// gives 1 once an overflow has been flagged. The flag is set before each case, so the route shows in the result.
TEST_F(StatementFrame, OnlyOperandsBeyondABillionAreCheckedForOverflow) {
  const struct {
    char operation;
    int a, b;
    int result;
  } cases[] = {{'-', 1, 1000000000, -999999999},   {'-', 1, -1000000000, 1000000001},
               {'-', 1, 1000000001, 1},            {'-', 1, 1500000000, 1},
               {'-', 1, -1000000001, 1},           {'-', 1500000000, 1, 1},
               {'+', 1000000000, -1000000000, 0},  {'+', -1000000001, 1, 1}};
  for (const auto& c : cases) {
    qvbas1::intarithproblem = true;
    const int result = c.operation == '-' ? checked_subtract(c.a, c.b) : checked_add(c.a, c.b);
    EXPECT_EQ(result, c.result) << c.a << c.operation << c.b;
  }
  // Without an earlier overflow the checked route gives the exact difference and raises nothing.
  qvbas1::intarithproblem = false;
  EXPECT_EQ(checked_subtract(1, 1500000000), -1499999999);
  EXPECT_FALSE(qvbas1::intarithproblem);
}

// The check before a statement names the problems that the flags show, in a fixed order, with an integer
// overflow last; a fatal one stops with them, a warning leaves them in the status and goes on.
TEST_F(StatementFrame, TheCheckBeforeAStatementNamesEachProblemFound) {
  const struct {
    bool overflow, division, invalid, integer;
    const char* list;
  } cases[] = {
      {false, false, false, false, ""},
      {true, false, true, false, " arithmetic overflow, invalid operation"},
      {false, true, false, false, " division by zero"},
      {true, true, true, false, " arithmetic overflow, division by zero, invalid operation"},
      {false, false, false, true, "integer overflow"},
      {false, true, false, true, " division by zero, integer overflow"},
  };
  for (const bool fatal : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.list);
      next_case();
      qvbas1::arithmeticproblemfatal = fatal;
      qvbas1::intarithproblem = c.integer;
      std::feclearexcept(FE_ALL_EXCEPT);
      if (c.overflow) std::feraiseexcept(FE_OVERFLOW);
      if (c.division) std::feraiseexcept(FE_DIVBYZERO);
      if (c.invalid) std::feraiseexcept(FE_INVALID);
      const int found = qvbas1::numberarithmeticproblemsfound;
      qvaprw(R"( before calculating formula for coefficient "SCALE")", "at line 20 in the ZUV file", status);
      const std::string said = take_terminal();
      EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID));
      if (std::string_view(c.list).empty()) {
        EXPECT_EQ(status.text(), "");
        EXPECT_EQ(said, "");
        EXPECT_EQ(qvbas1::numberarithmeticproblemsfound, found);
        continue;
      }
      EXPECT_EQ(qvbas1::numberarithmeticproblemsfound, found + 1);
      // The status keeps what its width holds.
      EXPECT_EQ(std::string(status.text()),
                (std::string(fatal ? "E-" : "W-") + "Arithmetic problem - " + c.list).substr(0, 70));
      // Each line shown begins with a blank.
      EXPECT_THAT(said, HasSubstr(std::string(fatal ? "%% Have" : "%%WARNING. Have") +
                                  " encountered the following arithmetic problem(s)\n    " + c.list + "\n"));
      EXPECT_THAT(said, HasSubstr(R"(before calculating formula for coefficient "SCALE")"));
      EXPECT_THAT(said, HasSubstr("at line 20 in the ZUV file"));
      EXPECT_THAT(said, HasSubstr("[See section 7.4 of QVD-9 about arithmetic problems.]"));
      EXPECT_EQ(said.find("(ERROR RETURN FROM ROUTINE: QVAPRW)") != std::string::npos, fatal);
      EXPECT_THAT(said, Not(HasSubstr("Arithmetic error report")));
    }
  }
}

// The list of problems, the statuses made from it and the lines of the check and of the report of divisions
// are made on the heap: each refusal of that memory ends the routine that asked for it with a failure and its
// trace, rather than with an exception out of it. (The trace lines of the routines that called it ask for no
// memory; the sweep starts at the routine.)
TEST_F(StatementFrame, MemoryRefusedToTheChecksIsTheirAllocationFailure) {
  const struct {
    const char* what;
    bool fatal;
    const char* routine;
  } cases[] = {
      {"fatal problem", true, "QVAPW3"},
      {"warning", false, "QVAPW3"},
      {"divisions", true, "ZBEDZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      next_case();
      qvbas1::arithmeticproblemfatal = c.fatal;
      std::feclearexcept(FE_ALL_EXCEPT);
      const bool divisions = std::string_view(c.routine) == "ZBEDZ";
      if (!divisions) overflow();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        if (divisions) {
          zbedz(3, 0.25f, 2, 2.0f, status);
        } else {
          qvapw3(nullptr, R"( before calculating formula for coefficient "SCALE")",
                 "at line 20 in the ZUV file", true, status);
        }
      });
      const std::string said = take_terminal();
      std::feclearexcept(FE_ALL_EXCEPT);
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      // A refusal after the routine has set its status leaves that status.
      EXPECT_TRUE(status.failed()) << said;
      if (status.text() == "E-Insufficient memory") {
        EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory")) << said;
      }
      const std::vector<std::string> routines = traced_routines(said);
      EXPECT_FALSE(routines.empty()) << said;
      EXPECT_THAT(routines, testing::Each(testing::Eq(c.routine))) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

// The report of the divisions that took a default value: nothing for counts of zero, zero by zero first.
TEST_F(StatementFrame, DivisionsThatTookADefaultAreCountedByKind) {
  take_terminal();
  zbedz(0, 0.25f, 0, 2.0f, status);
  EXPECT_EQ(take_terminal(), "");
  zbedz(3, 0.25f, 2, 2.0f, status);
  EXPECT_EQ(status.text(), "");
  const std::string said = take_terminal();
  const std::size_t zero = said.find("(Number of ZERO DIVIDED BY ZERO operations was 3.)\n    ( Default value used");
  const std::size_t nonzero = said.find("< Number of NONZERO DIVIDED BY ZERO operations was 2. >");
  ASSERT_NE(zero, std::string::npos) << said;
  ASSERT_NE(nonzero, std::string::npos) << said;
  EXPECT_LT(zero, nonzero);
  EXPECT_THAT(said, HasSubstr("< Default value used was 2.0000000. >"));
  zbedz(0, 0.25f, 1, 2.0f, status);
  const std::string nonzero_only = take_terminal();
  EXPECT_THAT(nonzero_only, HasSubstr("< Number of NONZERO DIVIDED BY ZERO operations was 1. >"));
  EXPECT_THAT(nonzero_only, Not(HasSubstr("(Number of ZERO DIVIDED BY ZERO")));
}

}  // namespace
}  // namespace yarv::test
