// The order of a run. Start-up is a straight sequence; the loops are a state machine in which every phase
// names the one that follows it.
#pragma once

#include "driver/internal/run.h"

namespace yarv::driver {

[[noreturn]] void carry_out(Run& run);

// Start-up, in this order.
void start_up(Run& run);
void read_model_description(Run& run);
void set_up_run(Run& run);

// Parts of start-up.
void read_program_options(Run& run);
void start_as_servant(Run& run, int kmstsl, std::string_view directory);
void decide_on_postsim_job(Run& run);
void decide_on_servants(Run& run);

// In the order of an undisturbed simulation. Each has a function of the same name.
enum class Phase {
  begin_subinterval,
  begin_attempt,  // again when automatic accuracy rejects the subinterval
  begin_calculation,
  next_pass,
  begin_pass,  // again for a Newton correction, or to redo a step with another length
  reads_and_formulas,
  after_formulas,
  size_simulation,  // ends the preliminary pass
  build_equations,
  solve_step,
  share_first_step,  // between a master and its servants
  backsolve,
  update,
  end_step,
  test_for_another_pass,
  end_calculation,
  next_calculation,
  end_attempt,
  end_subinterval,
  end_simulation,
  begin_postsim_job,
  end_postsim_job,
  closing_results,
  final_reports,
  finish,
};

Phase begin_subinterval(Run& run);
Phase begin_attempt(Run& run);
Phase begin_calculation(Run& run);
Phase next_pass(Run& run);
Phase begin_pass(Run& run);
Phase reads_and_formulas(Run& run);
Phase after_formulas(Run& run);
Phase size_simulation(Run& run);
Phase build_equations(Run& run);
Phase solve_step(Run& run);
Phase share_first_step(Run& run);
Phase backsolve(Run& run);
Phase update(Run& run);
Phase end_step(Run& run);
Phase test_for_another_pass(Run& run);
Phase end_calculation(Run& run);
Phase next_calculation(Run& run);
Phase end_attempt(Run& run);
Phase end_subinterval(Run& run);
Phase end_simulation(Run& run);
Phase begin_postsim_job(Run& run);
Phase end_postsim_job(Run& run);
Phase closing_results(Run& run);
Phase final_reports(Run& run);
[[noreturn]] void finish(Run& run);

}  // namespace yarv::driver
