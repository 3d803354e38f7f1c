// The positions of a set's elements in a bigger set are gathered in a list that grows with them: a refusal of
// its memory is the allocation failure of the routine that follows the chain, with its trace line, not an
// exception out of it.
#include <new>
#include <string>
#include <vector>

#include "closure/internal/subset_positions.h"
#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(SubsetPositionsMemory, EveryAllocationOfThePositionsIsTheFollowersOwnFailure) {
  // SUB ("c1","c3") in COM ("c1","c2","c3") through subset 1, by its mapping or (as if intertemporal) by its
  // offset 0.
  const struct {
    bool intertemporal;
    std::vector<int> positions;
  } cases[] = {{false, {1, 3}}, {true, {1, 2}}};
  const std::vector<int> chain{1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intertemporal);
    ClosureRun run("");
    const auto follow = [&](std::size_t size, std::optional<std::vector<int>>& found) {
      run.status.clear();
      (void)run.take_terminal();
      return allocations::refuse_allocation(size, [&] {
        found = closure_internal::positions_through(3, chain, c.intertemporal, "E-Bad POS1",
                                                    Routine("CLCMA1", run.status));
      });
    };
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      std::optional<std::vector<int>> found;
      const allocations::Refusal refusal = follow(size, found);
      const std::string shown = run.take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << shown;
      EXPECT_FALSE(found.has_value());
      EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: CLCMA1)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
    std::optional<std::vector<int>> found;
    EXPECT_FALSE(follow(0, found).thrown);
    EXPECT_EQ(run.status.text(), "");
    EXPECT_EQ(found, c.positions);
  }
}

}  // namespace
}  // namespace yarv::test
