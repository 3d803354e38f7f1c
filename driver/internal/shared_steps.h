// Steps that several phases take.
#pragma once

#include <optional>
#include <string_view>

#include "driver/internal/phases.h"

namespace yarv::driver {

// Reports (reports.cpp).

// With debug switch 240: the date and time, and what is starting.
void stamp_time(Run& run, std::string_view what);
void report_elapsed(Run& run, std::string_view caption, const Timer& timer);

// The processor and elapsed times of an activity, when the run reports them.
void report_times(Run& run, std::string_view activity, const Timer& timer);
// The same with the processor time read by the caller at the activity's end, so that two activities that end
// together are timed from one reading, whatever the writing of the first one's lines takes.
void report_times(Run& run, std::string_view activity, const Timer& timer, float now);
void set_header_echo(Run& run, bool on);

// Lists the first calculation's total and first subtotal, for debugging.
void list_cumulative_solution(Run& run, std::string_view when);
void report_log_file(Run& run);

// Memory (simulation_memory.cpp).

// The multi-step results, which wait on a work file when memory is shared.
void fetch_results(Run& run, bool read_back = true);
void park_results(Run& run);

LhsSizes current_lhs_sizes();
LhsSizes largest_lhs_sizes();

// Leaves the status as it is, also an error.
void estimate_memory(Run& run, const LhsSizes& current, const LhsSizes& largest);
void allocate_lhs_store(Run& run);
void allocate_lhs_store_for_equations_file(Run& run, int nonzeros);

// Frees the left-hand-side store, which has done its work, and writes the results to the Solution file.
void write_cumulative_solution(Run& run);

// The closure, the shocks and the extra statements (one_time_jobs.cpp, extra_statements.cpp).

// Each returns false when the run ends with the closure.
[[nodiscard]] bool read_closure(Run& run);
[[nodiscard]] bool carry_out_extra_statements(Run& run);
void read_shocks(Run& run);
void read_subtotals(Run& run, bool reread);

// Sets and coefficients from the SLC file of an earlier run (base_data.cpp).
void take_sets_from_old_run(Run& run);
void take_coefficients_from_old_run(Run& run);

// Complementarities (complementarity_runs.cpp).
void choose_complementarity_run(Run& run);
void process_complementarities(Run& run, std::string_view action);
void report_states_after_failure(Run& run);
void hand_over_to_accurate_run(Run& run);

// Masters and servants (master_and_servants.cpp). A phase that is returned replaces the rest of the caller's.
std::optional<Phase> servant_checks_before_attempt(Run& run);
std::optional<Phase> role_checks_before_pass(Run& run);
std::optional<Phase> role_checks_before_update(Run& run);
Phase take_first_step_from_master(Run& run);
void stop_servants_for_redo(Run& run);

// With debug switch 142 a master or servant waits here for a line of input.
void pause_for_debugging(Run& run, std::string_view prompt);

// Ends the run because an updated value has failed its range test (end_of_step.cpp).
[[noreturn]] void fail_on_updated_value(Run& run);

// Subtotals with an old Equations file or Newton's method stop the run (passes.cpp): at its set-up, and again at
// each pass, where a complementarity run may have added subtotals of its own.
void refuse_impossible_subtotals(Run& run);

// The way out (fatal_exit.cpp); it also works while the status holds an error.
void keep_or_delete_run_files(Run& run);

}  // namespace yarv::driver
