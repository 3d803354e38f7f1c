// The groups of general statements that zgopcf applies. Each does nothing once the status holds an error.
#pragma once

#include "cmdfile/reader/option_values.h"
#include "cmdfile/run_options.h"
#include "cmdfile/stepwise_routine.h"

namespace yarv::option_statements {

// The LOG file.
void read_log_file(RunOptions& options, const OptionContext& context, StepwiseRoutine& routine);

// What the run does.
void read_simulation_choice(RunOptions& options, StepwiseRoutine& routine);
void read_reporting(RunOptions& options, StepwiseRoutine& routine);
void read_omitted_actions(RunOptions& options, StepwiseRoutine& routine);
void read_result_choices(RunOptions& options, StepwiseRoutine& routine);
void read_coefficient_initialisation(StepwiseRoutine& routine);
void read_servants(const OptionContext& context, StepwiseRoutine& routine);

// Displays, information files and Header Array files.
void read_terminal_writes(RunOptions& options, StepwiseRoutine& routine);
void read_display_layout(RunOptions& options, StepwiseRoutine& routine);
void read_information_files(RunOptions& options, StepwiseRoutine& routine);
void read_check_on_read(StepwiseRoutine& routine);
void read_duplicate_headers(StepwiseRoutine& routine);
void read_sparse_headers(StepwiseRoutine& routine);
void read_version2_headers(StepwiseRoutine& routine);

// Solving the equations.
void read_step_solving(RunOptions& options, StepwiseRoutine& routine);
void read_solver_choice(RunOptions& options, StepwiseRoutine& routine);
void read_newton_reports(StepwiseRoutine& routine);
void read_memory_sharing(const OptionContext& context, StepwiseRoutine& routine);
void read_ma48_settings(RunOptions& options, StepwiseRoutine& routine);
void read_pivot_changes(RunOptions& options, StepwiseRoutine& routine);

void read_complementarity(ComplementarityOptions& options, StepwiseRoutine& routine);

}  // namespace yarv::option_statements
