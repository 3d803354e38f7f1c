// How a change becomes a new value under each solution method, and the filling of a block of an array.
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "modelrun/solution_steps/solution_steps.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Tests of three things: the step that turns a vector of changes into new values, the count of
// records an array takes in the work file, and the filling of a block of an array of up to seven
// dimensions. The fixture writes a head record and a value record by hand, and the update reads
// them back when its method needs the previous values. Refusals are checked through the shared
// status and the terminal text, so a test that goes on after an error clears the status first.
constexpr int kRecordWords = 200;
constexpr int kPosition = 3;

// Packs the integers as their raw bytes in the machine's own order, which is how the records are
// written; floats go through here too, as bit patterns.
std::string words(std::initializer_list<int> numbers) {
  std::string bytes;
  for (const int number : numbers) bytes.append(reinterpret_cast<const char*>(&number), sizeof number);
  return bytes;
}

// Extents not given are 1, so sizes({2}) is a (2, 1) array and sizes({}) a single value. At most
// seven numbers fit.
Dimensions7 sizes(std::initializer_list<int> leading) {
  Dimensions7 result{1, 1, 1, 1, 1, 1, 1};
  std::ranges::copy(leading, result.begin());
  return result;
}

class UpdateRules : public RunTest {
 protected:
  // The Data Work file holds, at kPosition, the values of a (2, 1) array at the start of the previous pass.
  UpdateRules() {
    unit = new_unit("DWK", status);
    EXPECT_TRUE(opdir(unit, "work.dwk", "new", "unformatted", {.integers = kRecordWords}, status));
    keep_previous({7.0f, 9.0f}, sizes({2}));
  }

  // Replaces both records: the head at kPosition, and after it a block of 15 leading words (a 1,
  // then seven pairs of 1 and an extent) followed by the values. The fatal assertions need a void
  // function, and they leave this helper only, not the test that called it.
  void keep_previous(std::initializer_list<float> values, const Dimensions7& stored) {
    std::string block = words({1, 1, stored[0], 1, stored[1], 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    for (const float value : values) block += words({std::bit_cast<int>(value)});
    ASSERT_EQ(write_direct(unit, kPosition, words({2, 7, stored[0], stored[1], 1, 1, 1, 1, 1})), iostat::ok);
    ASSERT_EQ(write_direct(unit, kPosition + 1, block), iostat::ok);
  }

  // The new values of the coefficient (50, 60) with the changes given.
  std::vector<float> apply(std::string_view method, int pass, int steps, std::vector<float> change,
                           UpdateKind kind = UpdateKind::percent) {
    // The change is taken by value because zguda writes its result over it; a refused update
    // therefore returns the changes as they were given.
    const std::vector<float> old{50.0f, 60.0f};
    std::vector<float> work(2, -1.0f);
    zguda({.dwkun = unit, .position = kPosition, .pass = pass, .steps = steps, .method = method}, sizes({2}),
          sizes({2}), old, change, work, true, kind, status);
    return change;
  }

  int unit = 0;
};

TEST_F(UpdateRules, EachMethodHasItsRuleInEachPass) {
  struct Case {
    std::string_view method;
    int pass;
    int steps;
    std::vector<float> expected;
  };
  const std::vector<float> change{-2.0f, 4.0f};
  // With previous values (7, 9), the midpoint rule gives 7 + 2 * -2 = 3 and 9 + 2 * 4 = 17. The
  // extra pass is pass steps + 1: (7 + 50 - 2) / 2 = 27.5 and (9 + 60 + 4) / 2 = 36.5.
  for (const Case& each : {
           Case{"euler", 1, 4, {48, 64}},       // old + change
           Case{"euler", 5, 4, {48, 64}},       // nothing is read
           Case{"johans", 2, 1, {48, 64}},      // any other method is Euler's
           Case{"midpt", 1, 4, {48, 64}},       // every calculation begins with an Euler step
           Case{"midpt", 2, 4, {3, 17}},        // prev + 2 * change
           Case{"midpt ", 4, 4, {3, 17}},       // trailing blanks do not count
           Case{"gragg", 3, 4, {3, 17}},
           Case{"gragg", 5, 4, {27.5f, 36.5f}},  // (prev + old + change) / 2 in the extra pass
       }) {
    SCOPED_TRACE(::testing::Message() << each.method << " pass " << each.pass);
    EXPECT_EQ(apply(each.method, each.pass, each.steps, change), each.expected);
    EXPECT_TRUE(status.blank()) << terminal();
  }
}

TEST_F(UpdateRules, UnderDebugSwitch11APercentChangeCannotMakeAValueNegative) {
  EXPECT_EQ(apply("euler", 1, 1, {-80.0f, -60.0f}), (std::vector<float>{-30, 0}));
  zgdebg::debg(11) = true;
  // 50 - 80 is negative and becomes a hundredth of the old value, 0.5; 60 - 60 is exactly 0 and
  // stays.
  EXPECT_EQ(apply("euler", 1, 1, {-80.0f, -60.0f}), (std::vector<float>{0.5f, 0}));
  // A NaN result is replaced as a negative one is: 60 / 100 = 0.6.
  EXPECT_EQ(apply("euler", 1, 1, {-80.0f, std::numeric_limits<float>::quiet_NaN()}),
            (std::vector<float>{0.5f, 0.6f}));
  EXPECT_EQ(apply("euler", 1, 1, {-80.0f, -60.0f}, UpdateKind::change), (std::vector<float>{-30, 0}));
  // The replacement comes from the old value 50, not from the previous value 7, although the rule
  // started from 7: 7 - 160 is negative.
  EXPECT_EQ(apply("midpt", 2, 2, {-80.0f, 0.0f}), (std::vector<float>{0.5f, 9}));
}

TEST_F(UpdateRules, KeptValuesOfAnotherShapeAreRefusedAndTheChangesStay) {
  // Overwrites the (2, 1) record of the constructor, so the read meets one value where two are
  // expected.
  keep_previous({7.0f}, sizes({1}));
  EXPECT_EQ(apply("gragg", 2, 2, {1.0f, 2.0f}), (std::vector<float>{1, 2}));
  EXPECT_EQ(status.text(), "E-Sizes not as expected");
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGUDA)"));
}

TEST_F(UpdateRules, AnEmptyBlockChangesNothingButTheKeptValuesAreStillRead) {
  std::vector<float> change{1.0f, 2.0f};
  std::vector<float> work(2);
  const std::vector<float> old{50.0f, 60.0f};
  // The block is empty but the file still holds a (2, 1) array; the size error shows that the read
  // takes place.
  zguda({.dwkun = unit, .position = kPosition, .pass = 2, .steps = 2, .method = "midpt"}, sizes({2}), sizes({0}),
        old, change, work, true, UpdateKind::percent, status);
  EXPECT_EQ(status.text(), "E-Sizes not as expected");
  status.clear();
  keep_previous({}, sizes({0}));
  zguda({.dwkun = unit, .position = kPosition, .pass = 2, .steps = 2, .method = "midpt"}, sizes({0}), sizes({0}),
        old, change, work, true, UpdateKind::percent, status);
  EXPECT_TRUE(status.blank()) << terminal();
  EXPECT_THAT(change, ElementsAre(1, 2));
}

TEST(DataWorkFile, AnArrayTakesAHeadAndAsManyBlocksAsItsValuesNeed) {
  // The counts fit blocks of at most 180 values that do not run on across a higher dimension. For
  // (40, 10, 6), four columns of 40 fit in a block, so each plane takes 3 blocks: 6 * 3 + 1 = 19,
  // where dense packing would give 15. An array without values still takes its head and one block.
  const std::pair<Dimensions7, std::int64_t> cases[] = {
      {sizes({}), 2},         {sizes({10, 18}), 2},  {sizes({10, 19}), 3},      {sizes({181}), 3},
      {sizes({500, 3}), 10},  {sizes({40, 10, 6}), 19}, {sizes({300, 0, 9}), 2}, {sizes({2, 200, 3}), 10}};
  for (const auto& [shape, records] : cases) EXPECT_EQ(data_work_records(shape), records) << shape[0];
}

TEST_F(UpdateRules, ABlockIsFilledWithinItsBoundsOnly) {
  std::vector<float> array(2 * 3 * 4, 5.0f);
  const Dimensions7 dims = sizes({2, 3, 4});
  qvcvar(dims, array, 0.0f, kOnes7, dims, status);
  EXPECT_THAT(array, Each(0.0f));
  // -0.0f compares equal to 0.0f, so only the sign bit tells the filled elements from the rest.
  qvcvar(dims, array, -0.0f, sizes({2, 2, 3}), sizes({1, 2, 2}), status);
  ASSERT_TRUE(status.blank()) << terminal();
  for (int k = 0; k < std::ssize(array); ++k) {
    // Recovers the subscripts, first one fastest: k = 15 gives i = 2, j = 2, l = 3, the first
    // element of the block.
    const int i = k % 2 + 1, j = k / 2 % 3 + 1, l = k / 6 + 1;
    EXPECT_EQ(std::signbit(array[k]), i == 2 && j >= 2 && l >= 3 && l <= 4) << k;
  }
}

TEST_F(UpdateRules, ABlockOutsideTheArrayOrEmptyIsRefusedBeforeAnythingIsStored) {
  const Dimensions7 dims = sizes({2, 3, 4});
  struct Case {
    Dimensions7 starts;
    Dimensions7 counts;
    std::string_view code;
  };
  // In these codes the hundreds tell the check (1 a start below 1, 2 a count below 1, 3 an end
  // past the extent) and the tens the dimension. Start 2 with count 4 ends at 5 in an extent of 4,
  // hence 330.
  for (const Case& each : {Case{sizes({0}), sizes({1}), "E 1 110"}, Case{sizes({1, 1, 1, 1, 1, 1, 0}), sizes({1}), "E 1 170"},
                           Case{kOnes7, sizes({2, 0}), "E 1 220"}, Case{kOnes7, sizes({1, 1, 1, 1, 1, 1, 0}), "E 1 270"},
                           Case{sizes({1, 1, 2}), sizes({1, 1, 4}), "E 1 330"}, Case{kOnes7, sizes({3}), "E 1 310"}}) {
    std::vector<float> array(24, 5.0f);
    qvcvar(dims, array, 0.0f, each.starts, each.counts, status);
    EXPECT_EQ(status.text(), trimmed(dcdev(each.code)));
    EXPECT_THAT(array, Each(5.0f));
    EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: QVCVAR)"));
    status.clear();
  }
}

// The reports of the checks are lines made in memory: memory refused for any of them ends the fill with the
// status of the check that failed, or as an allocation failure when none had yet set it, and always with the
// fill's own trace line, once; nothing escapes the call and nothing is stored.
TEST_F(UpdateRules, ARefusedBlockWithoutMemoryForItsReportStillEndsInItsOwnTrace) {
  const Dimensions7 dims = sizes({2, 3, 4});
  struct Case {
    Dimensions7 starts;
    Dimensions7 counts;
    std::size_t length;
    std::string_view code;
  };
  // The last case has a valid block but 23 elements for extents that need 24; its empty code
  // selects the literal message below.
  for (const Case& each :
       {Case{kOnes7, sizes({2, 0}), 24, "E 1 220"}, Case{sizes({1, 1, 2}), sizes({1, 1, 4}), 24, "E 1 330"},
        Case{kOnes7, kOnes7, 23, ""}}) {
    SCOPED_TRACE(each.code);
    const std::string code = each.code.empty() ? std::string("E-Array smaller than its extents")
                                               : std::string(trimmed(dcdev(each.code)));
    int refused = 0;
    // Each pass refuses one allocation size, since the sizes the reports ask for are not known
    // here. Sizes that were never requested are skipped.
    for (std::size_t size = 1; size <= 1024; ++size) {
      SCOPED_TRACE(size);
      // Made before the refusal starts, so that only allocations within the fill can fail.
      std::vector<float> array(each.length, 5.0f);
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { qvcvar(dims, array, 0.0f, each.starts, each.counts, status); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_THAT(std::string(status.text()), ::testing::AnyOf(code, "E-Insufficient memory"));
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVCVAR)"), 1) << said;
      EXPECT_THAT(array, Each(5.0f));
    }
    // Without this the test would pass even if no allocation had ever been refused.
    EXPECT_GT(refused, 0);
  }
  status.clear();
  qvbas1::qvinternalerroroccurred = false;
}

}  // namespace
}  // namespace yarv::test
