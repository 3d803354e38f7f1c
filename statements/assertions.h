#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Reports one position at which the current assertion fails, and clears `holds`. `positions` and
// `sets` have one entry per quantifier.
void zgasf1(bool& holds, std::string_view label, std::span<const int> positions, std::span<const int> sets,
            Status& status);

// Closes a failed assertion: an error, or with "assertions = warn" sets `holds` again.
void zgasf2(std::string_view label, bool& holds, Status& status);

// Saves the values that assertion `igno` uses on the values file of failures.
void zgasfcv(int igno, std::string_view label, Status& status);

}  // namespace yarv
