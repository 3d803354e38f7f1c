// A swap is checked and carried out on the components of its two sides as the statement gives them, all of a
// variable's or those its statement lists, without a list of them of its own: no refused allocation of the size
// of such a list can end the swap past its trace.
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "closure/internal/closure_statements.h"
#include "closure/internal/condensed_variables.h"
#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(SwapStatementsMemory, TheSidesNeedNoListOfTheirOwn) {
  constexpr int kWide = 1000;
  // v(BIG), 1000 components: the first 500 exogenous, the others endogenous.
  ClosureRun run("cpu = yes ;", kWide);
  const int v = dqinc1::numcvc;
  const std::int64_t before = closure_internal::components_before(v);
  for (int c = 1; c <= kWide; ++c) dqinc5::sbset1(before + c) = c <= kWide / 2 ? 'x' : 'n';
  dqinc1::excmp(v) = dqinc1::endcmp(v) = kWide / 2;
  std::vector<int> left(kWide / 2), right(kWide / 2);
  std::iota(left.begin(), left.end(), 1);
  std::iota(right.begin(), right.end(), kWide / 2 + 1);
  run.take_terminal();

  const bool thrown = allocations::throws_when_refused(left.size() * sizeof(int), [&] {
    closure_internal::encksw({"v", false, left}, {"v", false, right}, 1, 1, run.status);
  });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("(Swapped 500 component(s) of 'v' and 'v'.)"));
  const std::string swapped(&dqinc5::sbset1(before + 1), kWide);
  EXPECT_EQ(swapped, std::string(kWide / 2, 'n') + std::string(kWide / 2, 'x'));
  EXPECT_EQ(dqinc1::excmp(v), kWide / 2);
  EXPECT_EQ(dqinc1::endcmp(v), kWide / 2);
}

// A refused swap names its components by their texts, which are made on the heap, and it writes its lines
// through the formatter: a refusal of any allocation that the swap makes, whichever its size, is the swap's
// own allocation failure with its trace line once, never an exception out of it, and it leaves the closure as
// it was. The commodities have names of 12 characters, so that a component's text does not fit in a string's
// own room.
TEST(SwapStatementsMemory, EveryAllocationOfARefusedSwapIsItsOwnFailure) {
  const struct {
    const char* what;
    std::string closure;  // of p and q, 6 components each, before the swap
    std::string_view reason;
  } cases[] = {
      {"no status", std::string(12, ' '), "has not been specified as exogenous"},
      {"mixed left side", "nnnnnnxnxnxn", "different exogenous/endogenous"},
      {"same types", "xxxxxxxxxxxx", "of the SAME exogenous/endogenous"},
  };
  static constexpr int kListed[] = {1, 2};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      ClosureRun run("cpu = yes ;");
      // p(COM,REG) and q(COM,REG), with their arguments, so that their components are named by elements.
      for (int v = 1; v <= 2; ++v) {
        dqinc1::cvcnin(v) = 2;
        dqinc1::cvcstn(2 * v - 1) = 2;
        dqinc1::cvcstn(2 * v) = 1;
      }
      const char* names[] = {"commodity_c1", "commodity_c2", "commodity_c3"};
      for (int k = 0; k < 3; ++k) dqinc3::stel(dqinc5::elad(2) + k) = names[k];
      std::copy(c.closure.begin(), c.closure.end(), &dqinc5::sbset1(1));
      const std::string before = run.closure_characters();
      run.take_terminal();
      // swap q 1-2 = p 1-2
      const closure_internal::SwapSide left{"q", false, kListed};
      const closure_internal::SwapSide right{"p", false, kListed};
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { closure_internal::encksw(left, right, 1, 1, run.status); });
      ASSERT_FALSE(refusal.thrown);
      const std::string shown = run.terminal();
      EXPECT_EQ(run.closure_characters(), before);
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ENCKSW)"), 1) << shown;
      // A refusal that a routine called gets over (a line cut short) leaves the swap's own reason.
      if (run.status.text() == "E-Swap failed") {
        EXPECT_THAT(shown, HasSubstr(c.reason));
        continue;
      }
      ++refused;
      EXPECT_TRUE(refusal.used);
      EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
      EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test
