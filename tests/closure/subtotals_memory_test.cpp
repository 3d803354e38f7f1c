// The reader of the subtotals forms the SBT file's name from the Solution file's: a refusal of the memory for
// that name is its own allocation failure, with its trace, not an exception out of it.
#include <new>
#include <string>

#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(SubtotalsMemory, WithoutRoomForTheNameOfTheSbtFileNothingIsOpened) {
  ClosureRun run(
      "exogenous y t w q(SUB,REG) ; rest endogenous ;\n"
      "shock y = 1 2 ; subtotal y = the shock ;\n");
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  PassContext context;
  RunOptions options;
  zgshk(true, 0, context, options, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  zgun1.sbtun = new_unit("SBTUN", run.status);
  run.take_terminal();
  // A name of a length that no other text of the reading has.
  const std::string solution = "a-simulation-whose-solution-file-has-a-long-name.sl4";
  int found = -1;
  const allocations::Refusal refusal = allocations::refuse_allocation(
      solution.size() + 1, [&] { found = fquist(solution, false, run.status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"FQUIST"})) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("SUBTOTAL NUMBER"))) << shown;
  EXPECT_EQ(connection(zgun1.sbtun), nullptr);

  // With the memory, the same subtotal is read.
  run.status.clear();
  EXPECT_EQ(fquist(solution, false, run.status), 1);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
}

}  // namespace
}  // namespace yarv::test
