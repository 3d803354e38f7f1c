// The backsolves and updates: every one against its statement in the model description on random values, the
// rules of the solution methods on small arrays, and the way the groups run their routines.
#include "generated/backsolve_update/backsolve_update.h"

#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "modelrun/solution_steps/solution_steps.h"
#include "modelrun/storage/storage.h"
#include "tests/generated/model_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using namespace model;
using namespace yarv_c11;
using namespace yarv_v1;
using solution_step::Backsolve;
using solution_step::Update;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr int kBlocks = 200;

// Element e of the small set of subset relation q, in its big set.
int map(int q, int e) { return dqinc6::ssmp(dqinc5::ssmpst(q) + e - 1); }

const Backsolve& backsolve(std::string_view routine) {
  for (const auto table : {solution_step::group26, solution_step::group27, solution_step::group28}) {
    for (const Backsolve& entry : table) {
      if (entry.routine == routine) return entry;
    }
  }
  throw std::out_of_range("no such backsolve");
}

const Update& update(std::string_view routine) {
  for (const auto table : {solution_step::group29, solution_step::group30}) {
    for (const Update& entry : table) {
      if (entry.routine == routine) return entry;
    }
  }
  throw std::out_of_range("no such update");
}

class SolutionGroups : public ModelTest {
 protected:
  // The statement file holds numbered blocks of one record each, one per statement.
  SolutionGroups() {
    context.axsun = open_unit("statements", "new", "unformatted");
    for (int block = 1; block <= kBlocks; ++block) {
      EXPECT_EQ(OutputRecord::tagged().integer(1).integer(block).write(context.axsun), iostat::ok);
    }
    qvrew(context.axsun, status);
    dqinc1::method = "euler";
    dqinc1::dwkpos = filled(kCoefficients, 0);
    zgpf1.kpass = 1;
    zgpf1.nsteps = 1;
  }

  // Sets whose subset maps lead somewhere else than to the first elements of the big sets, and every coefficient,
  // variable and update array allocated and filled with values that differ from one element to the next.
  void make_model() {
    resize_sets({{REGIONS, 2}, {GOODS, 3}, {MARGINS, 2}, {ENDOWMENTS, 2}, {PRODUCERS, 4}, {INPUTS, 5},
                 {SUPPLIES, 6}, {ENDWS_COMM, 1}, {MOBILE, 1}});
    const std::map<int, std::vector<int>> maps{
        {MARGINS_in_GOODS, {3, 1}},      {GOODS_in_PRODUCERS, {2, 4, 1}},    {PRODUCERS_in_SUPPLIES, {6, 3, 4, 5}},
        {ENDOWMENTS_in_INPUTS, {2, 5}},  {GOODS_in_INPUTS, {1, 3, 4}},       {INPUTS_in_SUPPLIES, {2, 1, 6, 5, 4}},
        {ENDWS_COMM_in_ENDOWMENTS, {2}}, {MOBILE_in_ENDOWMENTS, {1}}};
    constexpr int room = 8;
    dqinc5::ssmpst = Array<int>(kSets);
    dqinc6::ssmp = Array<int>(kSets * room);
    for (int subset = 1; subset <= kSets; ++subset) {
      const int start = dqinc5::ssmpst(subset) = (subset - 1) * room + 1;
      for (int k = 0; k < room; ++k) dqinc6::ssmp(start + k) = k + 1;
      if (maps.contains(subset)) std::ranges::copy(maps.at(subset), &dqinc6::ssmp(start));
    }
    float value = 0.5f;
    for (const StorageCatalogue catalogue : {coefficient_arrays, variable_arrays, update_arrays}) {
      release_all(catalogue);
      for (const StoredArray& array : catalogue) {
        array.allocate(status);
        ASSERT_FALSE(status.failed()) << array.number;
        for (float& element : array.view().reals) element = value = std::fmod(value * 7.3f + 1.1f, 9.0f) - 3.0f;
      }
    }
  }

  void compute(const Backsolve& entry) {
    StatementRun run({}, context.axsun, status);
    entry.compute(run);
  }

  int blocks_consumed() {
    InputRecord record(context.axsun);
    record.skip(8);
    const int next = record.integer();
    qvrew(context.axsun, status);
    return next - 1;
  }

  // The tiny database's sets, with every coefficient and variable given the random values of
  // tests/support/write_solution_data.py, which also gives what the backsolves and updates must make of them.
  void load_described_model() {
    data = described_data("write_solution_data.py", {"tiny"});
    take_sets(data);
    for (const StorageCatalogue catalogue : {coefficient_arrays, variable_arrays, update_arrays}) {
      release_all(catalogue);
      for (const StoredArray& array : catalogue) {
        array.allocate(status);
        ASSERT_FALSE(status.failed()) << array.number;
      }
    }
    for (const auto& [catalogue, kind] : {std::pair{coefficient_arrays, "coefficient"}, {variable_arrays, "variable"}}) {
      for (const StoredArray& array : catalogue) {
        const std::string name = concat(kind, std::to_string(array.number));
        if (data.contains(name)) take_values(data, name, array);
      }
    }
  }

  static std::vector<float> values_of(const StoredArray& array) {
    const ModelArray view = array.view();
    if (!view.integer) return {view.reals.begin(), view.reals.end()};
    return {view.integers.begin(), view.integers.end()};
  }

  // Element by element, with the first few differences reported.
  static void expect_values(std::span<const float> found, const std::vector<double>& expected, std::string_view what) {
    ASSERT_EQ(found.size(), expected.size()) << what;
    int differences = 0;
    for (std::size_t k = 0; k < found.size(); ++k) {
      if (found[k] == static_cast<float>(expected[k]) || ++differences > 3) continue;
      ADD_FAILURE() << what << ": element " << k + 1 << " is " << found[k] << ", not " << expected[k];
    }
    EXPECT_EQ(differences, 0) << what;
  }

  PassContext context;
  DescribedData data;
};

// ---- Backsolves -----------------------------------------------------------------------------------------------------

// Every backsolve, in the order of groups 26 to 28, on the tiny database's sets and random values of every
// coefficient and variable, against the values of its variable that tests/support/write_solution_data.py works
// out from the equation solved for it in model/backsolves.txt: exactly, since both round as the text says.
TEST_F(SolutionGroups, EveryBacksolveGivesItsVariableTheValuesOfItsEquation) {
  load_described_model();
  const std::vector<double>& routines = data.at("backsolve_routines");
  const std::vector<double>& variables = data.at("backsolve_variables");
  int number = 0;
  for (const auto table : {solution_step::group26, solution_step::group27, solution_step::group28}) {
    for (const Backsolve& entry : table) {
      ASSERT_LT(number, std::ssize(routines));
      EXPECT_EQ(entry.routine, concat("S0", std::to_string(static_cast<int>(routines[number]))));
      const StoredArray* array = find_array(variable_arrays, static_cast<int>(variables[number]));
      ASSERT_NE(array, nullptr) << entry.routine;
      compute(entry);
      ASSERT_TRUE(status.blank()) << entry.routine << terminal();
      ++number;
      expect_values(array->view().reals, data.at(concat("backsolve", std::to_string(number))), entry.routine);
    }
  }
  EXPECT_EQ(number, 60);
  EXPECT_EQ(number, std::ssize(routines));
}

TEST_F(SolutionGroups, AZeroDenominatorGivesOneAndRecordsWhereItWasFirstMet) {
  make_model();
  c00035(2) = -0.0f;
  compute(backsolve("S01208"));
  float expected = 0;
  for (int i = 1; i <= size_of(GOODS); ++i) expected += 1.0f * v00052(i, 2);
  EXPECT_EQ(v00033(2), expected);
  EXPECT_EQ(aritherror::errorrval1, c00034(1, 2));
  EXPECT_TRUE(std::signbit(aritherror::errorrval2));
  EXPECT_EQ(aritherror::numactiveind, 2);
  EXPECT_EQ(aritherror::errorindname[0], "r");
  EXPECT_EQ(aritherror::errorindval[0], 2);
  EXPECT_EQ(aritherror::errorindname[1], "i");
  EXPECT_EQ(aritherror::errorindval[1], 1);
  EXPECT_EQ(aritherror::errordivno, 1);

  // A denominator that is not a number is divided; the routine itself sees no failure.
  aritherror::reset();
  c00035(2) = kNan;
  compute(backsolve("S01208"));
  EXPECT_TRUE(std::isnan(v00033(2)));
  EXPECT_EQ(aritherror::errordivno, 0);
}

// The government's spending in region 2 is zero: each routine that divides by it records the first place it met
// the zero, with its active indexes in their order, their sets and the number of the division.
TEST_F(SolutionGroups, TheGovernmentBacksolvesRecordTheirOwnIndexesAtAZeroSpending) {
  struct Case {
    std::string_view routine;
    std::vector<std::pair<std::string, int>> indexes;  // name and set
    std::vector<int> positions;
    float sign;  // of the numerator, the spending on good 1
  };
  const std::vector<Case> cases{
      {"S01203", {{"i", GOODS}, {"s", REGIONS}, {"XX01", GOODS}}, {1, 2, 1}, -1.0f},
      {"S01207", {{"i", GOODS}, {"r", REGIONS}, {"XX01", GOODS}}, {1, 2, 1}, -1.0f},
      {"S01208", {{"r", REGIONS}, {"i", GOODS}}, {2, 1}, 1.0f},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.routine);
    make_model();
    aritherror::reset();
    c00035(2) = 0.0f;
    compute(backsolve(item.routine));
    ASSERT_EQ(aritherror::numactiveind, std::ssize(item.indexes));
    for (std::size_t k = 0; k < item.indexes.size(); ++k) {
      EXPECT_EQ(aritherror::errorindname[k], item.indexes[k].first) << k;
      EXPECT_EQ(aritherror::errorindsetno[k], item.indexes[k].second) << k;
      EXPECT_EQ(aritherror::errorindval[k], item.positions[k]) << k;
    }
    EXPECT_EQ(aritherror::errordivno, 1);
    EXPECT_EQ(aritherror::errorrval1, item.sign * c00034(1, 2));
    EXPECT_EQ(aritherror::errorrval2, 0.0f);
  }
  // With the quotient 1 in every term, the government's demands of region 2 follow from its prices alone.
  make_model();
  c00035(2) = 0.0f;
  compute(backsolve("S01207"));
  for (int i = 1; i <= size_of(GOODS); ++i) {
    float sum = 0.0f;
    for (int k = 1; k <= size_of(GOODS); ++k) sum += 1.0f * v00052(k, 2);
    EXPECT_EQ(v00053(i, 2), -sum - (-v00030(2) - v00035(2) + v00052(i, 2))) << i;
  }
}

// The government's import demands by good: a zero spending gives each of the two quotients 1, and the first
// one met names the good, the region and the good summed over; the price of the people is multiplied by 0, so
// that a population that is not a number still spoils the demands of its region.
TEST_F(SolutionGroups, TheGovernmentImportBacksolveTakesOneOverAZeroSpendingAndKeepsItsZeroFactor) {
  make_model();
  aritherror::reset();
  c00035(2) = 0.0f;
  compute(backsolve("S01163"));
  ASSERT_EQ(aritherror::numactiveind, 3);
  const std::vector<std::pair<std::string, int>> indexes{{"i", GOODS}, {"r", REGIONS}, {"XX01", GOODS}};
  const std::vector<int> positions{1, 2, 1};
  for (std::size_t k = 0; k < indexes.size(); ++k) {
    EXPECT_EQ(aritherror::errorindname[k], indexes[k].first) << k;
    EXPECT_EQ(aritherror::errorindsetno[k], indexes[k].second) << k;
    EXPECT_EQ(aritherror::errorindval[k], positions[k]) << k;
  }
  EXPECT_EQ(aritherror::errordivno, 1);
  EXPECT_EQ(aritherror::errorrval2, 0.0f);
  const auto supplied = [](int good) { return map(PRODUCERS_in_SUPPLIES, map(GOODS_in_PRODUCERS, good)); };
  for (int i = 1; i <= size_of(GOODS); ++i) {
    float imported = 0.0f;
    float domestic = 0.0f;
    for (int k = 1; k <= size_of(GOODS); ++k) {
      imported += 1.0f * (1.0f - GMSHR(k, 2)) * v00005(supplied(k), 2);
      domestic += 1.0f * GMSHR(k, 2) * v00008(k, 2);
    }
    const float tax = 0.01f * IGTAX(i, 2) * EVSCALFACT(2);
    const float expected =
        -imported + (1.0f - GMSHR(i, 2)) * (tax * (SIGMA_HOME(i) - 1.0f)) * v00005(supplied(i), 2) -
        (SIGMA_HOME(i) - GMSHR(i, 2) * (SIGMA_HOME(i) - 1.0f)) * tax * v00008(i, 2) - domestic +
        tax * 0.0f * v00030(2) + tax * v00035(2);
    EXPECT_EQ(v00206(i, 2), expected) << i;
  }

  make_model();
  v00030(1) = kNan;
  compute(backsolve("S01163"));
  for (int i = 1; i <= size_of(GOODS); ++i) {
    EXPECT_TRUE(std::isnan(v00206(i, 1))) << i;
    EXPECT_FALSE(std::isnan(v00206(i, 2))) << i;
  }
}

TEST_F(SolutionGroups, AnEmptySetLeavesTheArrayAloneAndTheRecordsAreStillConsumed) {
  make_model();
  const std::vector<float> before = values(v00067);
  resize_sets({{PRODUCERS, 0}});
  compute(backsolve("S01198"));
  resize_sets({{PRODUCERS, 4}});
  EXPECT_EQ(values(v00067), before);
  resize_sets({{GOODS, 0}});
  const std::vector<float> prices = values(v00033);
  compute(backsolve("S01208"));  // a sum over nothing is 0
  EXPECT_THAT(values(v00033), ElementsAre(0, 0));
  EXPECT_NE(values(v00033), prices);
}

// With every set of one element each backsolve computes one value, and each of its sums is its one term.
TEST_F(SolutionGroups, OneElementSetsLeaveEachSumItsOneTerm) {
  make_model();
  for (int set = 1; set <= kSets; ++set) resize_sets({{set, 1}});
  for (int subset = 1; subset <= kSets; ++subset) dqinc6::ssmp(dqinc5::ssmpst(subset)) = 1;
  float value = 0.25f;
  for (const StorageCatalogue catalogue : {coefficient_arrays, variable_arrays}) {
    release_all(catalogue);
    for (const StoredArray& array : catalogue) {
      array.allocate(status);
      ASSERT_FALSE(status.failed()) << array.number;
      for (float& element : array.view().reals) element = value = std::fmod(value * 5.7f + 1.3f, 7.0f) - 2.0f;
    }
  }
  struct Case {
    std::string_view routine;
    Array<float, 2>* variable;  // or, when null, the one-dimensional one below
    Array<float, 1>* vector;
    std::function<float()> expected;
  };
  const std::vector<Case> cases{
      {"S01179", nullptr, &v00190,
       [] { return (v00014(1, 1) - v00030(1)) * (0.01f * EVSCALFACT(1) * PTAX(1, 1)); }},
      {"S01188", &v00063, nullptr,
       [] {
         return -(SVA(1, 1, 1) * v00088(1, 1, 1)) -
                (C00261(1, 1) * v00087(1) + (SVA(1, 1, 1) * v00085(1) + -(SVA(1, 1, 1) * v00015(1, 1, 1)) +
                                             C00261(1, 1) * v00086(1)));
       }},
      {"S01177", nullptr, &v00192,
       [] {
         return -(C00305(1, 1, 1) * v00088(1, 1, 1)) -
                (C00303(1, 1) * v00086(1) +
                 (C00302(1, 1) * v00085(1) +
                  (C00301(1) * v00076(1) +
                   (C00299(1) * v00030(1) +
                    (C00298(1, 1, 1) * v00015(1, 1, 1) + (C00297(1, 1) * v00014(1, 1) + C00296(1, 1) * v00013(1, 1))) +
                    C00300(1, 1) * v00072(1) + C00301(1) * v00073(1) + C00300(1, 1) * v00074(1, 1) +
                    C00300(1, 1) * v00075(1)))) +
                 C00304(1) * v00087(1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const float before = c.variable ? (*c.variable)(1, 1) : (*c.vector)(1);
    compute(backsolve(c.routine));
    const float found = c.variable ? (*c.variable)(1, 1) : (*c.vector)(1);
    EXPECT_EQ(c.variable ? c.variable->size() : c.vector->size(), 1);
    EXPECT_NE(found, before);
    EXPECT_EQ(found, c.expected());
  }
}

// A backsolve names what it computes before it starts, and consumes its chain of records only when it has
// computed its variable without a failure: a problem left by earlier work stops it before it computes; an
// overflow of its own, when arithmetic problems are not fatal, is only a warning and it goes on.
TEST_F(SolutionGroups, ABacksolveConsumesItsRecordsOnlyAfterASoundComputation) {
  struct Case {
    std::string_view name;
    bool fatal;
    std::function<void()> prepare;
    std::string_view status;  // the start of the status left, empty for none
    bool computed;            // the variable holds new values
    bool consumed;            // the chain of records has been read past
  };
  const std::vector<Case> cases{
      {"sound", true, [] {}, "", true, true},
      {"pending problem", true, [] { std::feraiseexcept(FE_OVERFLOW); }, "E-Arithmetic problem", false, false},
      {"overflow, not fatal", false, [] { v00072(1) = v00073(1) = 3.0e38f; }, "W-Arithmetic problem", true, true},
  };
  const Backsolve& entry = backsolve("S01198");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status.clear();
    make_model();
    take_terminal();
    aritherror::reset();
    qvbas1::arithmeticproblemfatal = c.fatal;
    std::feclearexcept(FE_ALL_EXCEPT);
    const std::vector<float> before = values(v00067);
    c.prepare();
    solution_step::run_backsolves("M00027", std::span<const Backsolve>(&entry, 1), context, status);
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(values(v00067) != before, c.computed);
    EXPECT_EQ(aritherror::currentigno, 302);
    EXPECT_EQ(aritherror::currentigtp, "bs");
    EXPECT_EQ(aritherror::currentaction, "backsolve for variable \"ao\"");
    EXPECT_EQ(aritherror::currentaction2, " using equation \"AOWORLD\"");
    EXPECT_EQ(blocks_consumed(), c.consumed ? 1 : 0);
    const std::string output = terminal();
    const std::vector<std::string> trace = take_trace();
    if (c.status.empty()) {
      EXPECT_TRUE(status.blank()) << status.text();
      EXPECT_EQ(output, "");
      continue;
    }
    EXPECT_THAT(std::string(status.text()), ::testing::StartsWith(c.status));
    if (c.fatal) {
      EXPECT_THAT(output, HasSubstr("before calculating backsolve for variable \"ao\""));
      ASSERT_GE(trace.size(), 3u);
      EXPECT_EQ(std::vector<std::string>(trace.end() - 3, trace.end()),
                (std::vector<std::string>{"QVAPRW", "S01198", "M00027"}));
    } else {
      EXPECT_THAT(output, HasSubstr("%%WARNING. Have encountered the following arithmetic problem(s)"));
      EXPECT_EQ(trace, std::vector<std::string>{});
    }
  }
  qvbas1::arithmeticproblemfatal = true;
}

// The texts of a backsolve's context are made on the heap: memory refused for one of them (here the text of
// what it computes, which grows to room for 30 characters as its pieces are joined) is the routine's allocation
// failure, with its trace and its group's, and nothing escapes from the call.
TEST_F(SolutionGroups, ABacksolveWithoutMemoryForItsTextsFailsWithItsTrace) {
  make_model();
  take_terminal();
  const Backsolve& entry = backsolve("S01198");
  const allocations::Refusal refusal = allocations::refuse_allocation(31, [&] {
    solution_step::run_backsolves("M00027", std::span<const Backsolve>(&entry, 1), context, status);
  });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: S01198)"), 1);
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: M00027)"), 1);
  EXPECT_EQ(blocks_consumed(), 0);
}

// With the echo on, the line that names each backsolve is made on the heap too: memory refused for it, or for
// anything the backsolve makes, is a failure traced through the group's driver, and nothing escapes the call.
TEST_F(SolutionGroups, AGroupWithoutMemoryForItsEchoFailsWithItsTrace) {
  const Backsolve& entry = backsolve("S01198");
  int failed = 0;
  for (std::size_t size = 1; size <= 256; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    make_model();
    qvrew(context.axsun, status);  // each try reads the statement's chain from the start
    take_terminal();
    take_trace();
    dqinc1::echo1 = true;
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
      solution_step::run_backsolves("M00027", std::span<const Backsolve>(&entry, 1), context, status);
    });
    dqinc1::echo1 = false;
    EXPECT_FALSE(refusal.thrown);
    if (!status.failed()) continue;
    ++failed;
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::vector<std::string> trace = take_trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "M00027");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "M00027"), 1);
  }
  EXPECT_GT(failed, 0);
}

TEST_F(SolutionGroups, BackSolveGroupsEchoTheirRoutinesAndConsumeOneChainEach) {
  make_model();
  for (const bool echo : {false, true}) {
    dqinc1::echo1 = echo;
    m00026(context, status);
    m00027(context, status);
    m00028(context, status);
    ASSERT_TRUE(status.blank()) << terminal();
    EXPECT_EQ(blocks_consumed(), 60);
    const std::string output = take_terminal();
    std::size_t echoes = 0;
    for (std::size_t at = 0; (at = output.find("Backsolving for variable", at)) != std::string::npos; ++at) ++echoes;
    EXPECT_EQ(echoes, echo ? 60u : 0u) << output;
    if (!echo) {
      EXPECT_EQ(output, "");
    }
    if (echo) {
      EXPECT_THAT(output, HasSubstr(" Backsolving for variable 'CNTtech_amsirs' using equation 'CONT_EV_tech_amsirs'"));
      EXPECT_THAT(output, HasSubstr(" Backsolving for variable 'pgov' using equation 'GPRICEINDEX'"));
    }
  }
}

TEST_F(SolutionGroups, AFailingBacksolveStopsItsGroup) {
  make_model();
  // The tenth routine of group 26 finds the end of the statement file.
  close_and_free(context.axsun, "delete", status);
  context.axsun = open_unit("short", "new", "unformatted");
  for (int block = 1; block <= 9; ++block) {
    ASSERT_EQ(OutputRecord::tagged().integer(1).integer(block).write(context.axsun), iostat::ok);
  }
  qvrew(context.axsun, status);
  const std::vector<float> eleventh = values(v00210);
  m00026(context, status);
  EXPECT_TRUE(status.failed());
  EXPECT_THAT(take_trace(), ::testing::IsSupersetOf({"S01158", "M00026"}));
  EXPECT_EQ(values(v00210), eleventh);
}

// An echo line that the LOG does not take fails the group through the echo's own writer, before any
// statement.
TEST_F(SolutionGroups, AnEchoThatCannotBeWrittenIsTracedThroughItsWriter) {
  make_model();
  dqinc1::csiufm = filled(kCoefficients, 'n');
  for (const StoredArray& array : update_arrays) dqinc1::csiufm(array.number) = 'y';
  dqinc1::echo1 = true;
  open_unit("run.log", "new");
  struct Case {
    void (*run)(PassContext&, Status&);
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {[](PassContext& c, Status& s) { m00026(c, s); }, {"QVTOW", "QVTOG", "QVTO2", "M00026"}},
      {[](PassContext& c, Status& s) { m00029(c, s); }, {"QVTOW", "QVTOG", "QVTO1", "M00029"}},
  };
  for (const Case& c : cases) {
    status.clear();
    qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
    ASSERT_FALSE(status.failed()) << status.text();
    take_trace();
    c.run(context, status);
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    EXPECT_EQ(take_trace(), c.trace);
    status.clear();
    EXPECT_EQ(blocks_consumed(), 0);
  }
}

// ---- Updates --------------------------------------------------------------------------------------------------------

TEST_F(SolutionGroups, TheUpdatedCoefficientsTakeTheirPlacesOnTheDataWorkFileInTurn) {
  make_model();
  dqinc1::csiufm = filled(kCoefficients, 'n');
  for (const StoredArray& array : update_arrays) dqinc1::csiufm(array.number) = 'y';
  dqinc1::dwkpos(2) = 9;
  m00030(context, status);  // places them before it reads any record
  EXPECT_EQ(dqinc1::dwkpos(1), 1);     // VERNUM
  EXPECT_EQ(dqinc1::dwkpos(8), 3);     // SAVE
  EXPECT_EQ(dqinc1::dwkpos(9), 5);     // VDGA, 3 x 2 values
  EXPECT_EQ(dqinc1::dwkpos(2), 0);
  int last = 0;
  for (const StoredArray& array : update_arrays) {
    EXPECT_GT(dqinc1::dwkpos(array.number), last);
    last = dqinc1::dwkpos(array.number);
  }
}

// Places beyond the reach of a record number fail the group before any update, in the group's own trace line.
TEST_F(SolutionGroups, ADataWorkFileTooLargeFailsTheGroupBeforeAnyRecordIsRead) {
  make_model();
  dqinc1::csiufm = filled(kCoefficients, 'n');
  for (const StoredArray& array : update_arrays) dqinc1::csiufm(array.number) = 'y';
  // Only the set table grows: VXWD would need some 10^11 records.
  dqinc5::ssz(GOODS) = 30000;
  dqinc5::ssz(REGIONS) = 30000;
  m00029(context, status);
  EXPECT_EQ(status.text(), "E-Data Work file too large");
  EXPECT_THAT(take_trace(), ElementsAre("M00029"));
  EXPECT_EQ(blocks_consumed(), 0);
}

// Every update of groups 29 and 30 in an Euler step, on the same values, against the new values that
// tests/support/write_solution_data.py works out from its statements in model/updates.txt.
TEST_F(SolutionGroups, EveryUpdateMovesItsCoefficientByItsStatements) {
  load_described_model();
  int updated = 0;
  for (const auto table : {solution_step::group29, solution_step::group30}) {
    for (const Update& entry : table) {
      const std::vector<float> before = values_of(*find_array(coefficient_arrays, entry.csno));
      update_coefficient(entry, context, status);
      ASSERT_TRUE(status.blank()) << entry.routine << terminal();
      expect_values(values_of(*find_array(update_arrays, entry.csno)),
                    data.at(concat("update", std::to_string(entry.csno))), entry.coefficient);
      // The coefficient itself keeps the values of the pass.
      EXPECT_EQ(values_of(*find_array(coefficient_arrays, entry.csno)), before) << entry.coefficient;
      ++updated;
    }
  }
  EXPECT_EQ(updated, 38);
  EXPECT_EQ(blocks_consumed(), 39);
}

TEST_F(SolutionGroups, TheTwoStatementsOfVfmCoverTheirOwnEndowments) {
  make_model();
  resize_sets({{ENDOWMENTS, 3}, {INPUTS, 6}, {SUPPLIES, 7}});
  dqinc6::ssmp(dqinc5::ssmpst(ENDOWMENTS_in_INPUTS) + 2) = 6;
  dqinc6::ssmp(dqinc5::ssmpst(INPUTS_in_SUPPLIES) + 5) = 7;
  for (const StorageCatalogue catalogue : {coefficient_arrays, variable_arrays, update_arrays}) {
    for (const int number : {5, 13, 15, 16, 21, 17, 18}) {
      if (const StoredArray* array = find_array(catalogue, number)) {
        array->release();
        array->allocate(status);
        float value = 1.0f;
        for (float& element : array->view().reals) element = value += 1.5f;
      }
    }
  }
  // Mobile: endowment 1; sluggish: endowment 2; endowment 3 is neither.
  const Array<float, 3> before = VFM;
  update_coefficient(update("S01224"), context, status);
  ASSERT_TRUE(status.blank()) << terminal();
  EXPECT_EQ(blocks_consumed(), 2);
  for (int r = 1; r <= size_of(REGIONS); ++r) {
    for (int j = 1; j <= size_of(PRODUCERS); ++j) {
      const float mobile = (v00016(1, j, r) / 100 + v00005(map(7, map(5, 1)), r) / 100) * before(1, j, r);
      const float sluggish = (v00016(2, j, r) / 100 + v00021(1, j, r) / 100) * before(2, j, r);
      EXPECT_EQ(yarv_u11::u00021(1, j, r), mobile + before(1, j, r));
      EXPECT_EQ(yarv_u11::u00021(2, j, r), sluggish + before(2, j, r));
      EXPECT_EQ(yarv_u11::u00021(3, j, r), before(3, j, r));
    }
  }
  // The changes start from zeros, which an empty set forbids.
  resize_sets({{PRODUCERS, 0}});
  for (const StorageCatalogue catalogue : {coefficient_arrays, update_arrays}) {
    find_array(catalogue, 21)->release();
    find_array(catalogue, 21)->allocate(status);
  }
  update_coefficient(update("S01224"), context, status);
  EXPECT_EQ(status.text(), trimmed(dcdev("E 1 220")));
  EXPECT_THAT(take_trace(), ElementsAre("TSTLEI", "QVCVAR", "S01224"));
}

// An endowment that is both mobile and sluggish takes the change of the second statement, written over that of the
// first; one that is neither keeps the zero change and so its value.
TEST_F(SolutionGroups, AnEndowmentInBothSubsetsOfVfmTakesTheSecondStatement) {
  make_model();
  dqinc6::ssmp(dqinc5::ssmpst(ENDWS_COMM_in_ENDOWMENTS)) = 1;
  const Array<float, 3> before = VFM;
  update_coefficient(update("S01224"), context, status);
  ASSERT_TRUE(status.blank()) << terminal();
  EXPECT_EQ(blocks_consumed(), 2);
  for (int r = 1; r <= size_of(REGIONS); ++r) {
    for (int j = 1; j <= size_of(PRODUCERS); ++j) {
      const float sluggish = (v00016(1, j, r) / 100 + v00021(1, j, r) / 100) * before(1, j, r);
      const float mobile = (v00016(1, j, r) / 100 + v00005(map(7, map(5, 1)), r) / 100) * before(1, j, r);
      ASSERT_NE(sluggish, mobile);
      EXPECT_EQ(yarv_u11::u00021(1, j, r), sluggish + before(1, j, r));
      EXPECT_EQ(yarv_u11::u00021(2, j, r), before(2, j, r));
    }
  }
}

// VDGM moves by qgd and by pm at the supply of its good, reached through two maps that lead elsewhere than to the
// first elements: with pm at 10 everywhere and qgd at 0 every element grows by a tenth, wherever the maps lead.
// VERNUM does not move, whatever the results.
TEST_F(SolutionGroups, DomesticGovernmentImportsMoveByTheirPriceWhereverItsMapsLead) {
  make_model();
  v00005.fill(10.0f);
  v00004.fill(0.0f);
  const Array<float, 2> vdgm = VDGM;
  update_coefficient(update("S01213"), context, status);
  ASSERT_TRUE(status.blank()) << terminal();
  for (int r = 1; r <= size_of(REGIONS); ++r) {
    for (int i = 1; i <= size_of(GOODS); ++i) {
      EXPECT_EQ(yarv_u11::u00010(i, r), (0.0f / 100 + 10.0f / 100) * vdgm(i, r) + vdgm(i, r)) << i << ' ' << r;
    }
  }
  const float vernum = VERNUM(1);
  ASSERT_NE(vernum, 0.0f);
  update_coefficient(update("S01209"), context, status);
  ASSERT_TRUE(status.blank()) << terminal();
  EXPECT_EQ(yarv_u11::u00001(1), vernum);
  EXPECT_EQ(blocks_consumed(), 2);
}

// The texts of an update's context are made on the heap: memory refused for one of them (here the text of the
// problems raised before VERNUM's update, which grows to room for 60 characters as its pieces are joined) is the
// routine's allocation failure, with its trace, and nothing escapes from the call.
TEST_F(SolutionGroups, AnUpdateWithoutMemoryForItsTextsFailsWithItsTrace) {
  make_model();
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(61, [&] {
    update_coefficient(update("S01209"), context, status);
  });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: S01209)"), 1);
}

// Without producers the updates over them have no element to compute, and each still takes its one statement's
// records and ends without a fault; only VFM, whose changes start from zeros, refuses the empty set.
TEST_F(SolutionGroups, UpdatesOverNoProducersComputeNothingAndStillEnd) {
  make_model();
  resize_sets({{PRODUCERS, 0}});
  for (const StorageCatalogue catalogue : {coefficient_arrays, variable_arrays, update_arrays}) {
    release_all(catalogue);
    for (const StoredArray& array : catalogue) array.allocate(status);
  }
  ASSERT_TRUE(status.blank()) << terminal();
  int consumed = 0;
  for (const std::string_view routine : {"S01221", "S01222", "S01223", "S01225", "S01226"}) {
    const Update& entry = update(routine);
    ASSERT_EQ(find_array(update_arrays, entry.csno)->view().reals.size(), 0u) << entry.coefficient;
    update_coefficient(entry, context, status);
    EXPECT_TRUE(status.blank()) << entry.coefficient << terminal();
    ++consumed;
  }
  EXPECT_EQ(blocks_consumed(), consumed);
  EXPECT_TRUE(take_trace().empty());
}

// Without regions every coefficient of group 30 has no element: none is computed, yet each update still takes
// its one statement's records, hands its empty arrays on to form the new values and ends without a fault.
TEST_F(SolutionGroups, TheUpdatesOfGroup30OverNoRegionsComputeNothingAndStillEnd) {
  make_model();
  resize_sets({{REGIONS, 0}});
  for (const StorageCatalogue catalogue : {coefficient_arrays, variable_arrays, update_arrays}) {
    release_all(catalogue);
    for (const StoredArray& array : catalogue) array.allocate(status);
  }
  ASSERT_TRUE(status.blank()) << terminal();
  int consumed = 0;
  for (const Update& entry : solution_step::group30) {
    ASSERT_EQ(find_array(update_arrays, entry.csno)->view().reals.size(), 0u) << entry.coefficient;
    update_coefficient(entry, context, status);
    EXPECT_TRUE(status.blank()) << entry.coefficient << terminal();
    ++consumed;
  }
  EXPECT_EQ(consumed, 15);
  EXPECT_EQ(blocks_consumed(), consumed);
  EXPECT_TRUE(take_trace().empty());
}

// The savings' utilities change by the difference of a quantity and the population, the savings first, in percent
// of their own value: equal terms leave them alone, a difference of 100 doubles them and one of -100 takes them
// to 0, so a swapped pair of terms shows. Every region has its own values.
TEST_F(SolutionGroups, TheSavingsUtilitiesMoveByTheSavingsLessThePopulation) {
  struct Case {
    std::string_view routine;
    Array<float, 1>& savings;       // the minuend
    std::vector<float> minuend, pop;  // by region
    std::vector<float> factor;      // of the new value to the old, by region
  };
  const std::vector<Case> cases{
      {"S01247", v00002, {3.0f, 103.5f}, {3.0f, 3.5f}, {1.0f, 2.0f}},
      {"S01247", v00002, {3.5f, 0.0f}, {103.5f, 0.0f}, {0.0f, 1.0f}},
      {"S01251", v00177, {7.0f, 96.0f}, {7.0f, -4.0f}, {1.0f, 2.0f}},
      {"S01251", v00177, {-4.0f, 50.0f}, {96.0f, -50.0f}, {0.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    make_model();
    const Update& entry = update(c.routine);
    for (int r = 1; r <= 2; ++r) {
      c.savings(r) = c.minuend[r - 1];
      v00030(r) = c.pop[r - 1];
    }
    const std::vector<float> before = values_of(*find_array(coefficient_arrays, entry.csno));
    ASSERT_EQ(before.size(), 2U);
    update_coefficient(entry, context, status);
    ASSERT_TRUE(status.blank()) << status.text();
    const std::vector<float> after = values_of(*find_array(update_arrays, entry.csno));
    for (int r = 0; r < 2; ++r) EXPECT_EQ(after[r], c.factor[r] * before[r]) << "region " << r + 1;
    qvrew(context.axsun, status);
  }
}

// With no change of their own the margin flows move by the price of their margin alone, by the same factor on
// every route and for every good.
TEST_F(SolutionGroups, MarginFlowsWithoutAChangeOfTheirOwnMoveByTheirMarginsPrice) {
  make_model();
  for (float& element : v00105) element = 0.0f;
  v00114(1) = 50.0f;
  v00114(2) = -100.0f;
  const std::vector<float> before = values(VTMFSD);
  update_coefficient(update("S01242"), context, status);
  ASSERT_TRUE(status.blank()) << status.text();
  int k = 0;
  for (int s = 1; s <= size_of(REGIONS); ++s) {
    for (int r = 1; r <= size_of(REGIONS); ++r) {
      for (int i = 1; i <= size_of(GOODS); ++i) {
        const float old_first = before[k++], old_second = before[k++];
        EXPECT_EQ(yarv_u11::u00086(1, i, r, s), old_first + 0.5f * old_first) << i << r << s;
        EXPECT_EQ(yarv_u11::u00086(2, i, r, s), 0.0f) << i << r << s;
        EXPECT_NE(old_second, 0.0f);
      }
    }
  }
  EXPECT_EQ(k, static_cast<int>(before.size()));
}

// The update of SAVE reports each arithmetic problem where it arose: one left by earlier work before the update,
// with the statement's context not yet stored and the records still unread; one of its own change, here only a
// warning, after which it goes on; one of the new values, once they already stand in the update array. An empty
// set of regions leaves nothing to compute, and the records are still consumed.
TEST_F(SolutionGroups, AnUpdateReportsEachArithmeticProblemWhereItArose) {
  struct Case {
    std::string_view name;
    bool fatal;
    std::function<void()> prepare;
    std::string_view status;         // the start of the status left, empty for none
    std::string_view text;           // in the report of the problem
    std::vector<std::string> trace;  // its last lines
    bool context;                    // the statement's context is stored
    int consumed;                    // chains of records read past
  };
  const std::vector<Case> cases{
      {"sound", true, [] {}, "", "", {}, true, 1},
      {"pending problem", true, [] { std::feraiseexcept(FE_OVERFLOW); }, "E-Arithmetic problem",
       " before calculating update of coefficient \"SAVE\"", {"QVAPRW", "S01211"}, false, 0},
      {"overflow of the change, not fatal", false,
       [] {
         SAVE(1) = 3.0e38f;
         v00001(1) = 1000.0f;
       },
       "W-Arithmetic problem", "%%WARNING. Have encountered the following arithmetic problem(s)", {}, true, 1},
      {"overflow of the new value", true,
       [] {
         SAVE(1) = 3.0e38f;
         v00001(1) = v00002(1) = 50.0f;
       },
       "E-Arithmetic error", "This occurred while completing update of coefficient \"SAVE\".", {"QVAPRW2", "S01211"},
       true, 1},
      {"no regions", true,
       [this] {
         resize_sets({{REGIONS, 0}});
         for (const StorageCatalogue catalogue : {coefficient_arrays, update_arrays}) {
           find_array(catalogue, 8)->release();
           find_array(catalogue, 8)->allocate(status);
         }
       },
       "", "", {}, true, 1},
  };
  const Update& entry = update("S01211");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status.clear();
    make_model();
    take_terminal();
    take_trace();
    aritherror::reset();
    qvbas1::arithmeticproblemfatal = c.fatal;
    std::feclearexcept(FE_ALL_EXCEPT);
    c.prepare();
    const std::vector<float> old = values(SAVE);
    const std::vector<float> changes_before = values(yarv_u11::u00008);
    const float psave = old.empty() ? 0.0f : v00001(1), q_saving = old.empty() ? 0.0f : v00002(1);
    update_coefficient(entry, context, status);
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(blocks_consumed(), c.consumed);
    EXPECT_EQ(values(SAVE), old);  // the coefficient keeps the values of the pass
    if (c.context) {
      EXPECT_EQ(aritherror::currentigno, 50);
      EXPECT_EQ(aritherror::currentigtp, "ud");
      EXPECT_EQ(aritherror::currentaction, "update of coefficient \"SAVE\"");
      EXPECT_EQ(aritherror::currentaction2, "at line 295 in the ZUV file");
    } else {
      EXPECT_EQ(aritherror::currentigno, 0);
      EXPECT_EQ(aritherror::currentigtp, "");
    }
    if (c.consumed == 0) {
      EXPECT_EQ(values(yarv_u11::u00008), changes_before);
    }
    if (c.consumed == 1 && !old.empty()) {
      const float change = (psave / 100 + q_saving / 100) * old[0];
      EXPECT_EQ(yarv_u11::u00008(1), old[0] + change);
    }
    const std::string output = terminal();
    const std::vector<std::string> trace = take_trace();
    if (c.status.empty()) {
      EXPECT_TRUE(status.blank()) << status.text();
      EXPECT_EQ(output, "");
    } else {
      EXPECT_THAT(std::string(status.text()), ::testing::StartsWith(c.status));
      EXPECT_THAT(output, HasSubstr(c.text));
    }
    ASSERT_GE(trace.size(), c.trace.size());
    EXPECT_EQ(std::vector<std::string>(trace.end() - static_cast<std::ptrdiff_t>(c.trace.size()), trace.end()),
              c.trace);
    if (c.trace.empty()) {
      EXPECT_EQ(trace, std::vector<std::string>{});
    }
  }
  qvbas1::arithmeticproblemfatal = true;
}

// A uniform change of every price by 10 per cent, with every quantity as it was.
TEST_F(SolutionGroups, ANumeraireStepRaisesEveryValueByTheShockAndNoQuantity) {
  make_model();
  // The prices among the variables of the updates: psave, pgd, pm, pgm, pim, ppd, ppm, ps, pfe, pfd, pfm, pmes,
  // pcgds, pms, pcif, pfob and pt. Quantities, utilities, parameters and values at initial prices stay.
  const std::set<int> prices{1, 3, 5, 6, 8, 9, 11, 13, 15, 17, 19, 21, 23, 24, 26, 27, 114};
  for (const StoredArray& array : variable_arrays) array.fill(prices.contains(array.number) ? 10.0f : 0.0f);
  std::map<int, std::vector<float>> before;
  for (const StoredArray& array : coefficient_arrays) {
    if (find_array(update_arrays, array.number)) {
      const std::span<const float> reals = array.view().reals;
      before[array.number].assign(reals.begin(), reals.end());
    }
  }
  const std::set<std::string_view> values_at_current_prices{
      "SAVE", "VDGA", "VDGM", "VIGA", "VIGM", "VDPA", "VDPM", "VIPA", "VIPM", "EVOA", "EVFA", "VDFA",
      "VIFA", "VFM",  "VIFM", "VDFM", "VDEP", "VIMS", "VIWS", "VXWD", "VXMD", "VST",  "VKB",  "VTMFSD"};
  int updated = 0;
  for (const auto table : {solution_step::group29, solution_step::group30}) {
    for (const Update& entry : table) {
      update_coefficient(entry, context, status);
      ASSERT_TRUE(status.blank()) << entry.routine << terminal();
      const std::vector<float>& old = before.at(entry.csno);
      const std::span<const float> now = find_array(update_arrays, entry.csno)->view().reals;
      const bool grows = values_at_current_prices.contains(entry.coefficient);
      for (std::size_t k = 0; k < old.size(); ++k) {
        if (grows) {
          EXPECT_FLOAT_EQ(now[k], old[k] * 1.1f) << entry.coefficient << ' ' << k;
        } else {
          EXPECT_EQ(now[k], old[k]) << entry.coefficient << ' ' << k;
        }
      }
      ++updated;
    }
  }
  EXPECT_EQ(updated, 38);
}

}  // namespace
}  // namespace yarv::test
