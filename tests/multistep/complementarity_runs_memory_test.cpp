#include <algorithm>
#include <functional>

#include "frame/common/cpch1.h"
#include "frame/common/cpdbl1.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cpin1.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog3.h"
#include "frame/common/dolevl.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/complementarities.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// The settings of a Gragg 2-4-6 simulation, as the set-up leaves them, and those of the step being redone.
class ComplementarityRunsMemory : public RunTest {
 protected:
  void set_up_run() {
    dqinc1::method = "gragg";
    zgpf1.nmstsl = 3;
    for (int k = 1; k <= 3; ++k) dqinc5::mstsl(k) = 2 * k;
    cpch1.method = "gragg";
    cpin1 = {.nmstsl = 3, .mstsl = {2, 4, 6}};
    zgpf1.useeqf = false;
    dolevl.wanted = true;
    plan = {.ncalc = 4, .extrapolating = true, .displays = true, .writes = true};
    cplog2.redo_step = true;
    cplog3.lengthen_step = false;
    cpdbl2 = {.cpslen = 0.1, .done_before = 0.2, .done_after = 0.0};
    cpdbl1.step_ratio = 0.5;
    zgdebg::debg(188) = true;
  }

  // Every allocation of 1 to 512 bytes that the call makes is refused in turn: each refusal is the routine's
  // own allocation failure, traced once under its name, and no std::bad_alloc leaves it. A call that fails
  // for a reason of its own keeps that reason when the memory refused was that of its report, after its
  // message.
  void expect_every_allocation_its_own(const std::function<void()>& call, std::string_view name,
                                       std::string_view reason = "E-Insufficient memory") {
    set_up_run();
    take_terminal();
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      set_up_run();
      status.clear();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_THAT(status.text(), testing::AnyOf("E-Insufficient memory", reason)) << said;
      const std::vector<std::string> traced = traced_routines(said);
      EXPECT_EQ(std::ranges::count(traced, std::string(name)), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }

  RunOptions options;
  ShockEntryFile ewk;
  DataFileUnits files;
  CalculationPlan plan;
};

TEST_F(ComplementarityRunsMemory, EveryAllocationOfTheSwitchOfRunsIsItsOwnFailure) {
  expect_every_allocation_its_own([&] { zgcppr("approx", 1, options, plan, status); }, "ZGCPPR");
  expect_every_allocation_its_own([&] { zgcppr("accurate", 1, options, plan, status); }, "ZGCPPR");
  // The refusals of a run that complementarities cannot work with have messages of their own.
  expect_every_allocation_its_own(
      [&] {
        zgpf1.useeqf = true;
        zgcppr("approx", 1, options, plan, status);
      },
      "ZGCPPR", "E-Using old Eq/BCV not allowed with complementarities");
  expect_every_allocation_its_own(
      [&] {
        dolevl.wanted = false;
        zgcppr("approx", 1, options, plan, status);
      },
      "ZGCPPR", "E-Ignoring levels results not allowed with complementarities");
  expect_every_allocation_its_own([&] { zgcppr("neither", 1, options, plan, status); }, "ZGCPPR",
                                  "E-Unexpected WHICHZGCPPR");
}

TEST_F(ComplementarityRunsMemory, EveryAllocationOfARedoneStepIsItsOwnFailure) {
  expect_every_allocation_its_own([&] { zgcprs(options.complementarity, ewk, files, status); }, "ZGCPRS");
}

}  // namespace
}  // namespace yarv::test
