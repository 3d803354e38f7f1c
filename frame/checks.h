// Consistency checks, whose failure is an internal error, and the run's count of warnings.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/status.h"

namespace yarv {

class Routine;

// The code, such as "E 1 110", tells the checks of one routine apart.
void tsteqi(std::int64_t a, std::int64_t b, std::string_view code, Status& status);
void tstlei(std::int64_t a, std::int64_t b, std::string_view code, Status& status);
void tsteqc(std::string_view a, std::string_view b, std::string_view code, Status& status);

// The same tests of what a file holds. Their failure is the file's, which may be damaged, not the program's:
// a user error (exit code 1) with the same status text.
void file_tsteqi(std::int64_t a, std::int64_t b, std::string_view code, Status& status);
void file_tstlei(std::int64_t a, std::int64_t b, std::string_view code, Status& status);
void file_tsteqc(std::string_view a, std::string_view b, std::string_view code, Status& status);

// The line with which a check of what a file holds ends when it fails. It names the file of the last record
// read, the header last found on that file and where the file stands.
void say_file_is_damaged(Status& status);
// The same line for the file of a unit, at the place where that file stands.
void say_file_is_damaged(int unit, Status& status);
// What a file holds does not fit together: the file's fault, which may be damaged, not the program's. Says so and
// fails the routine with the reason.
void refuse_damaged_file(std::string_view reason, const Routine& routine);

// What the line of say_file_is_damaged names: the unit of each record read, and each header found.
void note_record_read(int unit);
void note_header_found(int unit, std::string_view header);

// Fails when the current value of a named limit is below the value needed.
void incpar(std::int64_t needed, std::int64_t current, std::string_view name, Status& status);

// "st" sets the warning count to the value, "in" adds the value, "hm" only asks. Returns the count.
int qvwrn(std::string_view action, int value = 0);

inline void count_warning() { qvwrn("in", 1); }

}  // namespace yarv
