// The start-up checks and the memory estimates when memory is refused: the routine that needed it fails with
// its trace, and nothing is thrown past it.
#include <functional>

#include "datafiles/datafiles.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// The set-up runs once for the whole test, so what one routine changes in `model` or in the global
// tables is still there for the routines after it.
class RunChecksMemory : public RunTest {
 protected:
  RunChecksMemory() {
    model.switches = {.linear_system = true, .has_updates = true, .creates_equations_file = true};
    model.equations_file_count = model.numds = model.display_actions = 1;
    model.equations_before_condensation = 4;
    dqinc1::numeq = 3;
    dqinc5::numtr = 2;
    zgdebg::debg(96) = true;
    // The file tables are allocated before the entries for file 1 are written into them.
    dqinc5::allfl(4, status);
    dqinc5::numfl = 1;
    dqinc5::fllnam(1) = "DATA";
    dqinc5::afn(1, 2) = "new.dis";
    zglg1.display_open = true;
  }

  AxsStart model;
  RunOptions options;
};

TEST_F(RunChecksMemory, ARefusedAllocationIsTheFailureOfTheRoutineThatNeededIt) {
  // Each row pairs a routine's name, as the error trace prints it, with a call of it. The calls
  // capture by reference, so they see the status and options as reset for each round.
  const struct {
    const char* trace;
    std::function<void()> call;
  } routines[] = {
      {"ZBCDPD",
       [&] {
         dqinc1::pgdsim = true;
         const RunActions actions = zgpop(model, options, 3, false, status);
         zbcdpd(model, actions, true, status);
       }},
      {"ZGPOP",
       [&] {
         dqinc1::pgdsim = true;
         // This is set inside the call because the loop resets `options` before every round.
         options.no_updates = true;
         zgpop(model, options, 3, true, status);
       }},
      {"ZGCAA", [&] { zgcaa({.newton = true}, false, true, status); }},
      {"ZGNTDS", [&] { zgntds("new.dis", status); }},
      {"ZGMEM2", [&] { zgmem2(true, model, {}, status); }},
      {"ZGMEM1", [&] { zgmem1({.equations = true, .model_report = true}, status); }},
      {"ZGTMEM", [&] { zgtmem({.use_ma48 = true}, status); }},
  };
  for (const auto& routine : routines) {
    for (std::size_t refused = 1; refused <= 256; ++refused) {
      SCOPED_TRACE(concat(routine.trace, " refused ", qvaitc(static_cast<std::int64_t>(refused))));
      // Without these resets an error or trace left by an earlier round could satisfy the check
      // below.
      status.clear();
      options = {};
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(refused, [&] { routine.call(); });
      EXPECT_FALSE(refusal.thrown);
      // The trace is asked for only where the refusal took effect and the routine failed. A
      // routine that copes without the memory passes too.
      if (refusal.used && status.failed()) {
        EXPECT_THAT(terminal(), HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", routine.trace, ")")));
      }
    }
  }
}

}  // namespace
}  // namespace yarv::test
