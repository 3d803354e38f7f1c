#include <cmath>
#include <functional>

#include "frame/common/cplog4.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgrcw2.h"
#include "tests/statements/toy_model.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

class RangeChecks : public ToyModel {
 protected:
  RangeChecks() { context.kpass = context.kattmp = zgpf1.kmstsl = 1; }

  void check(char when, std::string_view relation, std::string_view bound, std::string_view name = "val",
             const std::vector<int>& sets = {COM, REG}, bool no_initial_test = false) {
    write_check(when, relation, bound, name, sets, no_initial_test);
    zgpcuv(context, val(), callers_flag(when), status);
    EXPECT_TRUE(all_records_consumed());
  }

  // The flag that the group making such a check hands over: the data's group the coefficient-range flag, an
  // update group the flag of the subinterval's results.
  bool& callers_flag(char when) {
    return when == 's' ? context.initial_values_in_range : context.range.in_range;
  }

  // The two records of a check, ready to be read.
  void write_check(char when, std::string_view relation, std::string_view bound,
                   std::string_view name = "val", const std::vector<int>& sets = {COM, REG},
                   bool no_initial_test = false) {
    next_case();
    context.range = {};
    context.initial_values_in_range = true;
    add(OutputRecord::tagged().text("cv"));
    add(OutputRecord::tagged()
            .text({&when, 1})
            .text(relation)
            .text(bound, 20)
            .integer(record_csno)
            .integer(static_cast<int>(sets.size()))
            .integers(sets)
            .text(name, 12)
            .logical(no_initial_test));
    rewind();
  }

  // Refuses in turn each allocation of 1 to 512 bytes that `call` makes: each refusal used must be the
  // routine's own allocation failure, traced once under its name, and no std::bad_alloc may leave the
  // routine. `prepare` sets up each try.
  void expect_each_refusal_its_own(std::string_view routine, const std::function<void()>& prepare,
                                   const std::function<void()>& call) {
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      prepare();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", routine, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }

  int record_csno = VAL;  // the coefficient number written in the check's record
};

TEST_F(RangeChecks, EachRelationCountsItsOwnFailuresAndPassesNotANumber) {
  val() = {0.0f, -0.0001f, 5.0f, 6.0f, 7.0f, std::nanf("")};
  for (const auto& [relation, failures] : {std::pair{"GE", 1}, {"GT", 2}, {"LE", 3}, {"LT", 4}}) {
    zgirwa();
    check('s', relation, "0");
    EXPECT_EQ(zgrcw1.initial_warnings, failures) << relation;
    EXPECT_EQ(status.text(), "W-Initial value out of range");
  }
  EXPECT_FALSE(std::fetestexcept(FE_INVALID));
}

TEST_F(RangeChecks, FirstFiveInitialValuesAreNamed) {
  check('s', "GT", "10");
  EXPECT_EQ(zgrcw1.initial_warnings, 6);
  EXPECT_THAT(terminal(), HasSubstr("%% Test that initial values of val GT 10 fails since"));
  EXPECT_THAT(terminal(), HasSubstr(R"(VAL("cars","eu")=5.)"));
  EXPECT_THAT(terminal(), Not(HasSubstr(R"(VAL("gas","eu"))")));
}

TEST_F(RangeChecks, UpdatedValuesCountOncePerArrayUnlessDebugging) {
  check('u', "GT", "3");
  EXPECT_EQ(zgrcw1.updated_warnings, 1);
  zgdebg::debg(76) = true;
  check('u', "GT", "3");
  zgerwa(status);
  EXPECT_THAT(terminal(), HasSubstr("There have been 4 range-check warnings."));
  EXPECT_THAT(terminal(), HasSubstr("values:\n  Updated\n"));
}

TEST_F(RangeChecks, PolicyAndAccuracyDecideTheOutcome) {
  const struct {
    char when;
    char policy;
    bool automatic;
    double length;
    bool in_range;
    bool contsi;
    const char* shown;
  } cases[] = {{'s', 'y', false, 1.0, false, true, "fails since"},
               {'s', 'w', false, 1.0, true, true, "fails since"},
               {'s', 'n', false, 1.0, true, true, ""},
               {'u', 'b', false, 1.0, false, true, "fails since"},
               {'u', 'e', true, 1.0, true, true, "fails since"},
               {'u', 'u', true, 1.0, false, false, "Redoing this subinterval."},
               {'u', 'b', true, 0.1, false, true, "(But continuing since subinterval length is minimum.)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string({c.when, c.policy}));
    zgrcw2.initial = zgrcw2.updated = c.policy;
    cplog4.automatic_accuracy = zgrcw1.automatic_accuracy = c.automatic;
    context.subinterval = {c.length, 0.1f, 'c'};
    check(c.when, "GE", "2");
    EXPECT_EQ(context.initial_values_in_range, c.in_range || c.when == 'u');
    EXPECT_EQ(context.range.in_range, c.in_range || c.when == 's');
    EXPECT_EQ(context.range.contsi, c.contsi);
    EXPECT_THAT(terminal(), HasSubstr(c.shown));
  }
}

TEST_F(RangeChecks, InitialValuesAreTestedOnlyInTheFirstPass) {
  zgrcw2.initial = 'y';
  context.kattmp = 2;
  check('s', "GT", "10");
  EXPECT_EQ(terminal(), "");
  EXPECT_TRUE(context.initial_values_in_range);
}

// A failure clears the flag that the caller hands over, whatever kind of values the record names; the other
// flag keeps its value.
TEST_F(RangeChecks, AFailureClearsTheFlagOfTheCallerWhateverValuesTheRecordNames) {
  zgrcw2.initial = 'y';
  zgrcw2.updated = 'b';
  const struct {
    char when;
    bool data_group;
  } cases[] = {{'s', true}, {'u', true}, {'s', false}, {'u', false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string({c.when}) + (c.data_group ? " in the data's group" : " in an update group"));
    write_check(c.when, "GT", "10");
    bool& handed = c.data_group ? context.initial_values_in_range : context.range.in_range;
    const bool& other = c.data_group ? context.range.in_range : context.initial_values_in_range;
    zgpcuv(context, val(), handed, status);
    EXPECT_EQ(status.text(), c.when == 's' ? "W-Initial value out of range" : "W-Updated value out of range");
    EXPECT_FALSE(handed);
    EXPECT_TRUE(other);
  }
}

// The flag against testing initial values leaves the updated ones tested.
TEST_F(RangeChecks, ACheckWithoutInitialTestStillTestsUpdatedValues) {
  zgrcw2.initial = 'y';
  zgrcw2.updated = 'b';
  check('s', "GT", "10", "val", {COM, REG}, true);
  EXPECT_EQ(terminal(), "");
  EXPECT_EQ(zgrcw1.initial_warnings, 0);
  EXPECT_TRUE(context.initial_values_in_range);
  EXPECT_TRUE(context.range.contsi);
  check('u', "GT", "10", "val", {COM, REG}, true);
  EXPECT_EQ(zgrcw1.updated_warnings, 1);
  EXPECT_FALSE(context.range.in_range);
  EXPECT_THAT(terminal(), HasSubstr("%% Test that updated values of val GT 10 fails since"));
}

// The summary at the end names the kinds of values that had warnings, and then the assertions.
TEST_F(RangeChecks, TheSummaryCountsTheWarningsOfEveryKindAndThoseOfAssertions) {
  zgrcw1.initial_warnings = 2;
  zgrcw1.updated_warnings = 1;
  zgbas1::naswn = 4;
  zgbas1::assertfailfilename = "fails.har";
  zgerwa(status);
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(lines_of(take_terminal()),
            (std::vector<std::string>{"  ",
                                      "  %%WARNING. There have been 3 range-check warnings.",
                                      "   [Search for '%% Test that ' in your log",
                                      "     file to see the first few of each type of these warnings.]",
                                      "   These warnings relate to the following types of values:",
                                      "  Initial Updated",
                                      "  ",
                                      "  %%WARNING. There have been 4 warnings that an assertion failed.",
                                      R"(   [Search for "%% Assertion " or "%% This assertion")",
                                      "  in your log file to see the first few of these warnings.]",
                                      "  The values of the Coefficients and Variables involved in",
                                      "   these assertion failures are in Header Array file",
                                      R"(   "fails.har".)"}));
  zgirwa();
  zgbas1::naswn = 0;
  zgerwa(status);
  EXPECT_EQ(take_terminal(), "");
}

TEST_F(RangeChecks, FaultyRecordsAreRefused) {
  check('x', "GE", "0");
  EXPECT_EQ(status.text(), "E-Unexpected WHEN");
  check('s', "EQ", "0");
  EXPECT_EQ(status.text(), "E-Unexpected OP:EQ");
  // A bound is read as a number from its first character: one after blanks is none.
  for (const char* bound : {"zero", " 0"}) {
    check('s', "GE", bound);
    EXPECT_EQ(status.text(), "E-Not a real") << bound;
  }
  check('s', "GE", "0", "OTHER");
  EXPECT_EQ(status.text(), "E-Unknown coefficient OTHER");
  check('s', "GE", "0", "VAL", {COM, 99});
  EXPECT_EQ(status.text(), "E-Range check has other sets than VAL");
}

// The coefficient is found by its name; the record's number only tells whether an initial-values check is of a
// post-simulation coefficient, so it is looked at only there.
TEST_F(RangeChecks, TheRecordsNumberCountsOnlyWhereInitialValuesAreTested) {
  record_csno = 0;
  check('u', "GT", "10");
  EXPECT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(zgrcw1.updated_warnings, 1);
  EXPECT_THAT(terminal(), HasSubstr("%% Test that updated values of val GT 10 fails since"));
  zgrcw2.initial = 'n';
  check('s', "GT", "10");
  EXPECT_FALSE(status.failed()) << status.text();
  zgrcw2.initial = 'y';
  check('s', "GT", "10");
  EXPECT_EQ(status.text(), "E - csno out of range");
}

TEST_F(RangeChecks, ExtrapolatedValuesAreErrorsUnlessOnlyUpdatedOnesAreTested) {
  cplog4.automatic_accuracy = true;
  for (const char policy : {'u', 'e'}) {
    zgrcw2.updated = policy;
    RangeFlags flags;
    zgcuv({"LT", "6", "VAL", VAL, TestedValues::extrapolated}, coefficients[VAL].extents, val(), {}, flags,
          status);
    EXPECT_EQ(flags.in_range, policy == 'u');
    EXPECT_EQ(take_terminal().find("(Will redo this subinterval.)") != std::string::npos, policy == 'e');
  }
  EXPECT_EQ(zgrcw1.extrapolated_warnings, 2);
}

// The texts and the list of sets read from a check's records, the names and reports of the values out of
// range, and the copies of those that only warn, kept to be said again at the end, are memory of the range
// checks' own: a refusal of any of it is the check's own allocation failure, reported with its trace, and not
// an end of the run past it.
TEST_F(RangeChecks, ARefusedAllocationIsTheChecksOwnFailure) {
  const struct {
    char when;
    char policy;
    bool automatic;
  } cases[] = {{'s', 'w', false}, {'s', 'y', false}, {'u', 'w', false}, {'u', 'u', true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string({c.when, c.policy}));
    expect_each_refusal_its_own(
        "ZGPCUV",
        [&] {
          zgirwa();
          zgrcw2.initial = zgrcw2.updated = c.policy;
          cplog4.automatic_accuracy = zgrcw1.automatic_accuracy = c.automatic;
          zgdebg::debg(76) = true;
          write_check(c.when, "GT", "3");
        },
        [&] { zgpcuv(context, val(), callers_flag(c.when), status); });
  }
  // Extrapolated values are tested by the writer of the updated data, which calls the test itself.
  expect_each_refusal_its_own(
      "ZGCUV",
      [&] {
        status.clear();
        zgrcw2.updated = 'u';
        cplog4.automatic_accuracy = false;
      },
      [&] {
        RangeFlags flags;
        zgcuv({"LT", "6", "VAL", VAL, TestedValues::extrapolated}, coefficients[VAL].extents, val(), {},
              flags, status);
      });
  expect_each_refusal_its_own(
      "ZGERWA",
      [&] {
        status.clear();
        zgrcw1.initial_warnings = zgrcw1.updated_warnings = zgrcw1.extrapolated_warnings = 1;
        zgbas1::naswn = 4;
        zgbas1::assertfailfilename = "a values file of failures with a long name.har";
      },
      [&] { zgerwa(status); });
}

}  // namespace
}  // namespace yarv::test
