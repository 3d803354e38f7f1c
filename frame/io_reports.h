// Reports of failed input and output, and the positioning of units.
#pragma once

#include <string_view>

#include "frame/routine.h"

namespace yarv {

// Each writes its report and sets the status; the caller then calls Routine::fail_as_reported.
void qvrerr(int unit, int status_value, Status& status);
void qveofe(int unit, Status& status);
void qvwerr(int unit, int status_value, Status& status);
void qviwer(int status_value, Status& status);
void qvefer(int unit, int status_value, Status& status);

// qveofe for an end of file, qvrerr for any other failed read.
void report_failed_read(int unit, int status_value, Status& status);

// Writes a line as it stands. A failure is reported as the routine's error (a buffer refused memory as its
// allocation failure), and gives false.
[[nodiscard]] bool write_line(int unit, std::string_view line, const Routine& routine);

// Makes the routine fail because the name of the unit's file cannot be had.
void report_failed_inquiry(const Routine& routine, int unit);

// Rewind; go back by some records; end the file at the current position.
void qvrew(int unit, Status& status);
void qvbsp(int unit, int records, Status& status);
void qvwndf(int unit, Status& status);

// Positions a file of kind "header", "formatted" or "unformatted" after its last record; true when done.
bool endseq(int unit, std::string_view kind, Status& status);

// After endseq has failed, which it does only with an error of its own: the routine's failure, as its caller
// names it, takes the place of the read error, after the lines and the trace that endseq has written for it
// (with the internal-error notice when the file is one of the run's own); a lack of memory on the way stays
// the lack of memory it is.
void fail_after_endseq(const Routine& routine, std::string_view reason, bool internal = false);

// Writes (prefix 'name of the unit's file'.) to the terminal output (output unit 0) or as a comment of a
// file.
void qviefn(int output_unit, int unit, std::string_view prefix, Status& status);

// The line of qviefn, for a file known by its name. A name too long for the line goes on a line of its own,
// wrapped by the formatter unless that must not be called (while a status holds an error).
void write_file_name_line(int output_unit, std::string_view name, std::string_view prefix, bool wrapped = true);

// Writes the unit's description and file name.
void qvtun(int unit);

// True when a file is connected to the unit. With report set, a missing one is an error: an internal one
// unless kind is "fatal".
bool qvflatun(int unit, bool report, std::string_view kind, Status& status);

}  // namespace yarv
