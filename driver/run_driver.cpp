#include <exception>
#include <new>

#include "driver/driver.h"
#include "driver/internal/phases.h"

namespace yarv {
namespace driver {
namespace {

Phase run_phase(Phase phase, Run& run) {
  // clang-format off
  switch (phase) {
    case Phase::begin_subinterval:     return begin_subinterval(run);
    case Phase::begin_attempt:         return begin_attempt(run);
    case Phase::begin_calculation:     return begin_calculation(run);
    case Phase::next_pass:             return next_pass(run);
    case Phase::begin_pass:            return begin_pass(run);
    case Phase::reads_and_formulas:    return reads_and_formulas(run);
    case Phase::after_formulas:        return after_formulas(run);
    case Phase::size_simulation:       return size_simulation(run);
    case Phase::build_equations:       return build_equations(run);
    case Phase::solve_step:            return solve_step(run);
    case Phase::share_first_step:      return share_first_step(run);
    case Phase::backsolve:             return backsolve(run);
    case Phase::update:                return update(run);
    case Phase::end_step:              return end_step(run);
    case Phase::test_for_another_pass: return test_for_another_pass(run);
    case Phase::end_calculation:       return end_calculation(run);
    case Phase::next_calculation:      return next_calculation(run);
    case Phase::end_attempt:           return end_attempt(run);
    case Phase::end_subinterval:       return end_subinterval(run);
    case Phase::end_simulation:        return end_simulation(run);
    case Phase::begin_postsim_job:     return begin_postsim_job(run);
    case Phase::end_postsim_job:       return end_postsim_job(run);
    case Phase::closing_results:       return closing_results(run);
    case Phase::final_reports:         return final_reports(run);
    case Phase::finish:                break;
  }
  // clang-format on
  finish(run);
}

}  // namespace

void carry_out(Run& run) {
  // The standard library may throw, above all when memory runs out. The files must still be put in order,
  // and a servant must still tell its master.
  // This is the main program's guard: the program's own work (its messages, and the routines it names after
  // itself for the calls it makes) leaves a lack of memory to it, and it reports that as the program's
  // allocation failure, with its one trace line. A guard of its own at each message would trace the program
  // twice: once as it failed, and again as the check of the status passes the error on.
  try {
    start_up(run);
    read_model_description(run);
    set_up_run(run);
    for (Phase phase = Phase::begin_subinterval;;) phase = run_phase(phase, run);
  } catch (const std::bad_alloc&) {
    fail_for_lack_of_memory(run);
  } catch (const std::exception& error) {
    internal_error(run, error);
  }
}

}  // namespace driver

void run_driver() {
  driver::Run run;
  driver::carry_out(run);
}

}  // namespace yarv
