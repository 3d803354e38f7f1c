// The backsolve and update groups on the records that tools/auxiliary writes into the program's own
// Auxiliary Statement file: each group must consume exactly its statements, writes and range checks.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "files/files.h"
#include "frame/common/zgpf1.h"
#include "frame/common/cplog4.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgrcw1.h"
#include "generated/backsolve_update/backsolve_update.h"
#include "modelrun/solution_steps/solution_steps.h"
#include "modelrun/storage/storage.h"
#include "tests/generated/model_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using namespace model;
using ::testing::HasSubstr;
using ::testing::Not;

class SolutionRecords : public ModelTest {
 protected:
  SolutionRecords() {
    resize_sets({{REGIONS, 2}, {GOODS, 2}, {PRODUCERS, 3}, {SUPPLIES, 5}, {INPUTS, 4}, {ENDOWMENTS, 2}});
    constexpr int room = 8;
    dqinc5::ssmpst = Array<int>(kSets);
    dqinc6::ssmp = Array<int>(kSets * room);
    for (int subset = 1; subset <= kSets; ++subset) {
      const int start = dqinc5::ssmpst(subset) = (subset - 1) * room + 1;
      for (int k = 0; k < room; ++k) dqinc6::ssmp(start + k) = k + 1;
    }
    dqinc5::stelst = filled(kSets, ' ');  // elements are shown by their numbers
    dqinc5::stnm = Array<FixedText<12>>(kSets);
    dqinc5::stnm(REGIONS) = "REGIONS";
    dqinc5::stnm(GOODS) = "GOODS";
    dqinc1::csiufm = filled(kCoefficients, 'n');
    for (const StoredArray& array : update_arrays) dqinc1::csiufm(array.number) = 'y';
    dqinc1::dwkpos = filled(kCoefficients, 0);
    for (const auto table : {solution_step::group29, solution_step::group30}) {
      for (const solution_step::Update& entry : table) dqinc1::csnam(entry.csno) = entry.coefficient;
    }
    dqinc1::method = "euler";
    dqinc1::mmnrd = 60;
    for (const StorageCatalogue catalogue : {coefficient_arrays, variable_arrays, update_arrays}) {
      release_all(catalogue);
      for (const StoredArray& array : catalogue) {
        array.allocate(status);
        array.fill(1.0f);
      }
    }
    zgpf1.kpass = 1;
    context.kpass = context.npass = 1;
    context.axsun = open_unit(build_path("yarv.axs"), "old", "unformatted");
    zgirwa();
    install_model_storage(model_storage());
  }

  // The marker header that follows the records read so far.
  std::string next_marker() {
    InputRecord record(context.axsun);
    return record.text(4);
  }

  PassContext context;
};

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t found = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string_view::npos; ++at) ++found;
  return found;
}

TEST_F(SolutionRecords, EveryGroupConsumesItsOwnRecords) {
  dqinc1::echo1 = true;
  posfil(context.axsun, "BBSL", status);
  m00026(context, status);
  m00027(context, status);
  m00028(context, status);
  ASSERT_TRUE(status.blank()) << terminal();
  EXPECT_EQ(next_marker(), "BUPD");
  m00029(context, status);
  m00030(context, status);
  ASSERT_TRUE(status.blank()) << terminal();
  EXPECT_TRUE(context.range.contsi);
  EXPECT_EQ(next_marker(), "BUDX");
  const std::string output = terminal();
  EXPECT_EQ(count(output, "Backsolving for variable '"), 60u);
  EXPECT_EQ(count(output, " Update of '"), 24u + 15u);
  EXPECT_EQ(count(output, " Update of 'VFM'"), 2u);
}

// Each update group echoes one line per statement, VFM's two included, and nothing at all with the echo off.
TEST_F(SolutionRecords, EachUpdateGroupEchoesItsStatementsOnlyWithTheEchoOn) {
  for (const bool echo : {false, true}) {
    SCOPED_TRACE(echo);
    dqinc1::echo1 = echo;
    posfil(context.axsun, "BUPD", status);
    take_terminal();
    m00029(context, status);
    ASSERT_TRUE(status.blank()) << terminal();
    const std::string group29 = take_terminal();
    m00030(context, status);
    ASSERT_TRUE(status.blank()) << terminal();
    const std::string group30 = take_terminal();
    EXPECT_EQ(next_marker(), "BUDX");
    EXPECT_EQ(count(group29, " Update of '"), echo ? 24u : 0u);
    EXPECT_EQ(count(group30, " Update of '"), echo ? 15u : 0u);
    if (!echo) {
      EXPECT_EQ(group29, "");
      EXPECT_EQ(group30, "");
    }
  }
}

// With the echo on, the line that names each update is made on the heap too: memory refused for it, or for
// anything the update, the write after it or the range check makes, is a failure traced through the group's
// driver, and nothing escapes the call.
TEST_F(SolutionRecords, AnUpdateGroupWithoutMemoryForItsEchoFailsWithItsTrace) {
  struct Case {
    std::string_view name;
    void (*run)(PassContext&, Status&);
  };
  const Case cases[] = {{"M00029", [](PassContext& c, Status& s) { m00029(c, s); }},
                        {"M00030", [](PassContext& c, Status& s) { m00030(c, s); }}};
  for (const Case& group : cases) {
    int failed = 0;
    for (std::size_t size = 1; size <= 256; ++size) {
      SCOPED_TRACE(testing::Message() << group.name << " " << size);
      status.clear();
      posfil(context.axsun, "BUPD", status);
      if (group.name == "M00030") m00029(context, status);
      ASSERT_TRUE(status.blank()) << terminal();
      take_terminal();
      dqinc1::echo1 = true;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { group.run(context, status); });
      dqinc1::echo1 = false;
      EXPECT_FALSE(refusal.thrown);
      if (!status.failed()) continue;
      ++failed;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      const std::vector<std::string> trace = take_trace();
      ASSERT_FALSE(trace.empty());
      EXPECT_EQ(trace.back(), group.name);
      EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string(group.name)), 1);
    }
    EXPECT_GT(failed, 0);
  }
}

TEST_F(SolutionRecords, AValueOutOfRangeEndsTheUpdatesOfThePass) {
  zgrcw1.automatic_accuracy = cplog4.automatic_accuracy = true;
  yarv_v1::v00004.fill(-300.0f);  // qgd takes VDGA and VDGM below zero
  posfil(context.axsun, "BUPD", status);
  m00029(context, status);
  ASSERT_FALSE(status.failed()) << terminal();
  EXPECT_FALSE(context.range.contsi);
  EXPECT_THAT(terminal(), HasSubstr("VDGA"));
  // The group stopped after the check of VDGA: VDGM still holds its update array's first values.
  EXPECT_EQ(yarv_u11::u00010(1, 1), 1.0f);
  EXPECT_EQ(yarv_u11::u00009(1, 1), (1.0f / 100 + -300.0f / 100) * 1.0f + 1.0f);
}

// Without automatic accuracy a value out of range cannot be mended by a redo: the check clears only the
// results-acceptable flag, and every later update of both groups is still made.
TEST_F(SolutionRecords, AValueOutOfRangeWithoutARedoLetsTheUpdatesGoOn) {
  yarv_v1::v00004.fill(-300.0f);  // qgd takes VDGA and VDGM below zero
  posfil(context.axsun, "BUPD", status);
  m00029(context, status);
  ASSERT_FALSE(status.failed()) << terminal();
  EXPECT_TRUE(context.range.contsi);
  EXPECT_FALSE(context.range.in_range);
  m00030(context, status);
  ASSERT_FALSE(status.failed()) << terminal();
  EXPECT_EQ(next_marker(), "BUDX");
  EXPECT_EQ(yarv_u11::u00010(1, 1), (-300.0f / 100 + 1.0f / 100) * 1.0f + 1.0f);  // VDGM
  EXPECT_EQ(yarv_u11::u00029(1, 1), (1.0f / 100 + 1.0f / 100) * 1.0f + 1.0f);     // VST, the last of group 29
  EXPECT_EQ(yarv_u11::u00157(1), 1.0f / 100 + 1.0f);  // UTILELASEV, the last of group 30
}

// The check of VKB, the first update of group 30, asks for the subinterval to be redone: the group returns
// without an error after it, and none of the 14 coefficients after VKB is updated or echoed. The file is left
// behind VKB's records, before the end of the section.
TEST_F(SolutionRecords, AValueOutOfRangeInGroup30LeavesItsLaterCoefficientsAlone) {
  zgrcw1.automatic_accuracy = cplog4.automatic_accuracy = true;
  posfil(context.axsun, "BUPD", status);
  m00029(context, status);
  ASSERT_TRUE(status.blank()) << terminal();
  ASSERT_TRUE(context.range.contsi);
  take_terminal();
  yarv_v1::v00022.fill(-300.0f);  // kb takes VKB below zero
  dqinc1::echo1 = true;
  m00030(context, status);
  ASSERT_FALSE(status.failed()) << terminal();
  EXPECT_FALSE(context.range.contsi);
  EXPECT_EQ(yarv_u11::u00079(1), (-300.0f / 100 + 1.0f / 100) * 1.0f + 1.0f);
  const std::string output = terminal();
  EXPECT_EQ(count(output, " Update of '"), 1u);
  EXPECT_THAT(output, HasSubstr(" Update of 'VKB'"));
  ASSERT_EQ(solution_step::group30.front().coefficient, "VKB");
  for (const solution_step::Update& later : solution_step::group30.subspan(1)) {
    const ModelArray values = yarv_u2::ssutp(later.csno, status);
    ASSERT_TRUE(status.blank());
    for (const float value : values.reals) ASSERT_EQ(value, 1.0f) << later.coefficient;
  }
  EXPECT_EQ(solution_step::group30.size(), 15u);
  EXPECT_NE(next_marker(), "BUDX");
}

// Arrays over an empty set are still checked, with no values: each check consumes its record, so the groups
// end at the next marker. (VFM is not over GOODS: its update routine refuses an empty array.)
TEST_F(SolutionRecords, ArraysWithNoElementsStillHaveTheirRangeChecks) {
  resize_sets({{GOODS, 0}});
  for (const StorageCatalogue catalogue : {coefficient_arrays, variable_arrays, update_arrays}) {
    release_all(catalogue);
    for (const StoredArray& array : catalogue) {
      array.allocate(status);
      array.fill(1.0f);
    }
  }
  ASSERT_TRUE(status.blank()) << terminal();
  ASSERT_EQ(yarv_u11::u00009.size(), 0u);  // VDGA, the first one checked
  zgrcw1.automatic_accuracy = cplog4.automatic_accuracy = true;
  posfil(context.axsun, "BUPD", status);
  m00029(context, status);
  m00030(context, status);
  ASSERT_TRUE(status.blank()) << terminal();
  EXPECT_TRUE(context.range.contsi);
  EXPECT_EQ(next_marker(), "BUDX");
}

TEST_F(SolutionRecords, ADivisionByZeroInABacksolveIsReportedFromItsStoredStatement) {
  yarv_c11::c00035(2) = 0.0f;
  zgbas1::numheadassertfailwritten = 9999;  // no room for the values of the statement's arrays
  posfil(context.axsun, "BBSL", status);
  m00026(context, status);
  EXPECT_EQ(status.text(), "E-Division by zero");
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr(R"(Error doing backsolve for variable "CNTqgmir",)"));
  EXPECT_THAT(output, HasSubstr(R"(using equation "CONT_EV_qgmir".)"));
  EXPECT_THAT(output, HasSubstr(R"(index "r" from set "REGIONS", value "2" (element 2))"));
  EXPECT_THAT(output, HasSubstr(R"(index "XX01" from set "GOODS", value "1" (element 1))"));
  EXPECT_THAT(output, HasSubstr("Sorry unable to write values of"));  // it found the arrays of the statement
  // The failing division is the first one of the backsolve: its numerator is a product led by the constant.
  EXPECT_THAT(output, HasSubstr("Expression for numerator is:\n  \n       -0.01   * "));
  EXPECT_THAT(output, HasSubstr("Expression for the denominator is:"));
  EXPECT_THAT(output, HasSubstr("Expression being evaluated is:"));
  EXPECT_THAT(output, Not(HasSubstr("ZBRWOV2")));
  EXPECT_THAT(take_trace(), ::testing::ElementsAre("ZGIER", "S01163", "M00026"));
}

}  // namespace
}  // namespace yarv::test
