// The result files of a run (the Solution file, the updated data, the coefficient files and the like) are
// written under a temporary name in the folder of their own name, and take that name only at the good end of
// the run. So a failed or interrupted run never leaves an empty or partial file under a result's name, and
// the file that an earlier run left there survives it.
//
// opseq2 creates a result with the status word "res" (open_close.h). Opening a result's name again while the
// run is on, to read or to write, reaches the temporary file, and the unit shows the result's name.
#pragma once

#include <string>
#include <string_view>

#include "frame/state_reset.h"
#include "frame/status.h"

namespace yarv {

// Set by the program's driver for the whole run. Without it (routines tried on their own) "res" is "new".
inline bool results_held_until_the_end = false;
inline const StateReset results_held_reset{[] { results_held_until_the_end = false; }};

// The temporary file that holds the named result while the run writes it; empty when the name is none.
std::string pending_result(std::string_view name);

// Creates the temporary file of a result exclusively beside its name and notes it; empty, with the error
// number, when no temporary file can be made.
std::string create_pending_result(std::string_view name, int& error_number);

// The temporary file was closed with "delete": the result is given up, and what has its name stays.
void give_up_result(std::string_view temporary);

// At the good end of the run (a servant: before it reports to its master): each result takes its name,
// replacing what had it. A result that cannot take its name is an error and stays under the temporary name,
// which the message names.
void commit_result_files(Status& status);

// A run whose results are all written and that still ends with an error, because they may mislead (a left-hand
// side solved with modified equations): its results take their names all the same, for the user to study
// them, and its complete Solution file is kept.
void keep_results_despite_failure();
bool results_kept_despite_failure();

// One result that is finished before a run that ends with an error, as the files of a closure analysis are:
// it takes its name now. Nothing happens when the name is no result of the run.
void commit_result_file(std::string_view name, Status& status);

// The way out after a failure: deletes every unfinished result but those kept on purpose, and leaves what has
// their names alone. It allocates nothing and reports nothing, so that it can be called from anywhere on the
// way out; what qvstop does not reach (a run that dies) it cannot help.
void discard_result_files() noexcept;

// Keeps an unfinished result under its temporary name past discard_result_files, and says so with the line
// "%%Information. Retained (possibly incomplete) file" and that name; false when the name is no result of the
// run.
bool retain_result_file(std::string_view name);

// The line that says that a possibly incomplete file stays, under the name given.
void report_retained_file(std::string_view name);

}  // namespace yarv
