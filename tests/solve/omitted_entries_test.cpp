#include <fstream>

#include "frame/common/zgdebg.h"
#include "solve/internal/omitted_entries.h"
#include "tests/solve/small_system.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using Entries = std::vector<std::tuple<int, int, float>>;

class OmittedEntries : public SmallSystem {
 protected:
  OmittedEntries() {
    describe(3, {1, 1, 1}, "nnn");
    fill({{1, 1, 2.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}});
    lhsnz = zgmnz::eqnz;
    take_terminal();
  }
  int lhsnz = 0;
};

TEST_F(OmittedEntries, ListedPositionsLeaveTheStoreAndThePointersFollow) {
  omit_entries_at({2, 4}, lhsnz, Routine("ZGSIM", status));
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(lhsnz, 2);
  zgmnz::eqnz = lhsnz;
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {2, 2, 3.0f}}));
  EXPECT_EQ((std::vector{dqinc5::colptr(1), dqinc5::colptr(2), dqinc5::colptr(3), dqinc5::colptr(4)}),
            (std::vector{1, 2, 3, 3}));
  EXPECT_TRUE(zgdebg::debg(20));
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("Omitting entry number 4"));
  EXPECT_THAT(output, HasSubstr("After omitting 2, LHSNZ=2"));
}

TEST_F(OmittedEntries, APositionOutsideTheStoreIsRefusedBeforeAnythingMoves) {
  omit_entries_at({1, 5}, lhsnz, Routine("ZGSIM", status));
  EXPECT_EQ(status.text(), "E-Omit position out of range");
  EXPECT_EQ(lhsnz, 4);
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}}));
}

// The marks of the listed positions are taken from the heap: when they cannot be had, that is the allocation
// failure of the step, reported with its trace line; nothing is thrown past it and nothing moves.
TEST_F(OmittedEntries, MarksOfTheListedPositionsThatCannotBeHadAreTheStepsAllocationFailure) {
  const std::vector<int> positions{2, 4};
  // The marks of the four entries fill one word.
  const allocations::Refusal refusal = allocations::refuse_allocation(sizeof(unsigned long), [&] {
    omit_entries_at(positions, lhsnz, Routine("ZGSIM", status));
  });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
  EXPECT_EQ(lhsnz, 4);
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}}));
}

// The number of positions is read from the first line of the omit-data file, which comes from outside and may
// be of any length: when the memory for that line cannot be had, that is the allocation failure of the step,
// reported with its trace line, and nothing is thrown past it. (The LHS is of the size the switch applies to in
// count only: nothing of it is reached once the read fails.)
TEST_F(OmittedEntries, AFirstLineOfTheOmitDataThatCannotBeHeldIsTheStepsAllocationFailure) {
  zgdebg::debg(39) = true;
  qvbas1::cmdfil = "omit.cmf";
  constexpr std::size_t kLine = 6000;
  // A second, empty line makes the file's buffer one byte longer than the first line's text.
  std::ofstream("omit.omt") << std::string(kLine - 1, ' ') << "0\n\n";
  int size = kOmissionLhsSize;
  // The first line read into an empty text takes one allocation of its length and the ending zero.
  const allocations::Refusal refusal = allocations::refuse_allocation(kLine + 1, [&] {
    omit_listed_entries(size, true, Routine("ZGSIM", status));
  });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
  EXPECT_EQ(size, kOmissionLhsSize);
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}}));
}

TEST_F(OmittedEntries, AnyOtherSizeOfLeftHandSideIsUntouched) {
  zgdebg::debg(39) = true;
  omit_listed_entries(lhsnz, true, Routine("ZGSIM", status));
  EXPECT_TRUE(status.blank());
  EXPECT_EQ(lhsnz, 4);
  EXPECT_EQ(terminal(), "");
}

}  // namespace
}  // namespace yarv::test
