// The pool of unit numbers 51 to 290, each with a description, a line width and its marks.
#pragma once

#include <string>
#include <string_view>

#include "frame/status.h"

namespace yarv {

constexpr int first_unit = 51;
constexpr int last_unit = 290;

// Actions: "begin" frees all; "new" hands out the lowest free unit with the description; "end" frees one;
// "width" replaces the unit by its width; "w132" sets the width; "desc" gives the description; "tempcopy" and
// "nottempc" mark the file as a temporary copy or not; "tempc?" gives "y" or "n" as the description.
void qvuni2(std::string_view action, int& unit, std::string& description, Status& status);

// The actions that need no description.
void qvunit(std::string_view action, int& unit, Status& status);

// The common actions by name. free_unit also closes, keeping it, a file still connected to the unit.
int new_unit(std::string_view description, Status& status);
void free_unit(int unit, Status& status);
void mark_temporary_copy(int unit, bool is_copy, Status& status);

}  // namespace yarv
