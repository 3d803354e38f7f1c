// The basic run options (BAT, LOG, STI, ...), which the start-up and the options menu share.
#pragma once

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Whether a code (three lower-case characters) is that of a basic run option.
bool qvbop(std::string_view code);

// Selects ('+') or deselects ('-') a basic run option and returns the line that describes the result.
std::string qvpbop(char sign, std::string_view code, BasicOptions& options,
                   std::string_view program_identification, Status& status);

// Applies the batch and prompt choices when option selection ends; it also clears the debug switches.
void qvsbop(bool bat, bool bpr, Status& status);

// Prints the "top" part of an options screen, with its title, or the "bot" part.
void qvdbop(std::string_view title, std::string_view part, const BasicOptions& options, Status& status);

// Help on the basic run options, for the text that follows a "?". Returns the code found (blank for "??").
std::string qvhop(std::string_view line, Status& status);

// What qvstrt takes.
inline BasicOptionsHandler basic_options_handler() { return {qvpbop, qvsbop}; }

}  // namespace yarv
