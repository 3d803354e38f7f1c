// The temporary LOG file, which holds the output until the run names a LOG file of its own.
#pragma once

#include <string_view>

#include "frame/state_reset.h"
#include "frame/status.h"

namespace yarv {

// Opens the temporary LOG, sets LOG mode 'b' and writes the heading.
void qvtlog(std::string_view program, Status& status);

// A LOG named on the command line is opened once the run's input files are known, so that it can replace
// none of them; until then the temporary LOG holds the output.
inline bool command_line_log_pending = false;
inline const StateReset command_line_log_pending_reset{[] { command_line_log_pending = false; }};

// The mode in which that LOG opens: 'l' (the LOG alone) with -lon or -los, else 'b', unless the user has
// since answered the question of the LOG mode (set_log_mode) while the temporary LOG stood in for it.
inline char command_line_log_mode = 'b';
inline const StateReset command_line_log_mode_reset{[] { command_line_log_mode = 'b'; }};

// Sets the mode of the LOG in use to the one the user chose. While the temporary LOG stands in for the LOG
// named on the command line, the choice is that LOG's, and the temporary LOG takes its mode until it opens
// (in a silent run it keeps to the LOG alone).
void set_log_mode(char mode, Status& status);

// For a run that stops before then: the temporary LOG goes to the LOG file named on the command line, unless
// a file of that name is there which may be one of the inputs not yet known (anything but an earlier LOG).
void open_pending_log_at_stop();

// Whether the stop would take the temporary LOG to the LOG named on the command line (unless it then cannot be
// opened), as open_pending_log_at_stop decides.
bool pending_log_may_take_output();

// The mode of the temporary LOG: 'l' (no terminal) in a silent run and while it stands in for a LOG named on
// the command line that is to take the output alone, else 'b'.
char temporary_log_mode(bool silent);
char temporary_log_mode();

// A servant's temporary LOG is made in its own directory, which the master removes with all that is in it;
// one that had to be made in its master's folder (its directory would not take it) moves there now, and
// stays where it is when it cannot move.
void move_temporary_log_into(std::string_view directory);

// Copies the temporary LOG to the newly opened LOG file and deletes it; the caller then calls qvslog.
void qvplog(int unit, Status& status);

// The heading with which every LOG file begins.
void write_log_heading(int unit, std::string_view program, Status& status);

// A LOG file needs no closing step of its own.
inline void qvclog() {}

}  // namespace yarv
