// Reading the closure, the shocks and the subtotals, and the information files that describe them.
#pragma once

#include <span>
#include <string_view>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// Reads the closure, and saves an Environment or LU file when asked, with the run identification (`creation`)
// in its creation information, as the run's other new files have it. Sets zgpf1.stop_after_closure when no
// simulation is to follow.
void zgen(const RunOptions& options, const SimulationSetup& setup, std::string_view creation, Status& status);

// After a closure that failed part way: the counts and the exogenous and endogenous lists are made again from
// the components that had been given a status, so that they agree with each other (all empty when the closure
// had not begun).
void keep_closure_so_far(Status& status);

// Processes the shock statements onto the SWK file. The closure must have been read (`szendn`). A data file
// that the reads left open is closed first. Shocks may come from the model's own coefficients, 1 to
// `own_coefficients`.
void zgshk(bool szendn, int own_coefficients, PassContext& context, const RunOptions& options,
           Status& status);

// The SWK file, written at the unit's current position: the shock values after the record "SHOC", the
// exogenous, endogenous and shocked pointer lists under "OREX", "ORND" and "SHCK" (with their list headers
// "OREL", "ORNL", "SHCL"), and the shock values again after "SHCI", the file's last record.
void write_shock_work_file(int unit, Status& status);

// Reads the shock values that follow the record `marker` ("SHOC" or "SHCI") of an SWK file into values from
// position 1; returns their number. A step of the routine that reads them, whose trace line it writes on an
// error.
int read_shock_values(int unit, std::string_view marker, std::span<float> values, const Routine& routine);

// Writes the subtotal definitions to the SBT file and returns their number. With `reread`, statements that
// were read before count again.
int fquist(std::string_view solution_file, bool reread, Status& status);

// On a servant: reads the master's closure and shocks back from the SWK file.
void zgresl(Status& status);

// Counts and lists the components whose closure the complementarities have changed.
void zgcpep(Status& status);

// The exogenous, endogenous and shocked pointer lists (counts excmp, endcmp, shcomp; lists exlst, endlst,
// shlst) rebuilt from a closure status list ('x' or 'n' per component) and a shock status list ('y' for
// shocked); the counts must already hold how many components of each variable carry the character.
void rebuild_closure_lists(std::span<const char> closure, std::span<const char> shocked, Status& status);

// Writes the Set/Variable Information file (kind "svi") or the Closure Information file ("cli") and returns
// its unit, still open.
int zgwcli(std::string_view kind, std::string_view file_name, Status& status);

}  // namespace yarv
