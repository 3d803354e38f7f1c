// The reader of the variable-list statements takes a status list of a place for every component of the model,
// and the lists of the components that its items name: a refusal of that memory is its own allocation failure,
// with its trace and that of the subtotals that asked for the list, not an exception out of them.
#include <new>
#include <string>

#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

constexpr int kWide = 1237;  // components of v, so that the status list has a size of its own

TEST(VariableListsMemory, WithoutRoomForTheStatusListASubtotalFailsWithTheTraceOfTheReader) {
  ClosureRun run(
      "exogenous y t w q(SUB,REG) v ; rest endogenous ;\n"
      "shock y = 1 2 ; subtotal v y = wide ;\n",
      kWide);
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  PassContext context;
  RunOptions options;
  zgshk(true, 0, context, options, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  zgun1.sbtun = new_unit("SBTUN", run.status);
  run.take_terminal();
  // The status list: a character for each component.
  const auto components = static_cast<std::size_t>(dqinc1::totcol);
  const allocations::Refusal refusal =
      allocations::refuse_allocation(components, [&] { fquist("run.sl4", false, run.status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"CMCHSS", "FQUIST"})) << shown;

  // With the memory, the same subtotal is read.
  run.status.clear();
  EXPECT_EQ(fquist("run.sl4", true, run.status), 1);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
}

}  // namespace
}  // namespace yarv::test
