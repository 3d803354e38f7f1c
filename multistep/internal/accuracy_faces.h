// The accuracy "face" numbers: scores from 0 to 10 of how many figures the results of three calculations
// agree to.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv::multistep {

inline constexpr int kNoFace = -1;

// The face number of figure counts (element k counts the results agreeing to k figures; only 0 to 6 are
// read), or kNoFace when they count nothing.
int face_number(std::span<const int> counts, Status& status);

// The faces after a subinterval ("endint") or of the overall results ("end"), with their checks; `kind` 'b'
// judges the variables and the data, 'v' the variables only.
void judge_faces(std::string_view when, char kind, std::span<const int> data, std::span<const int> solution,
                 int current, int last, Status& status);

}  // namespace yarv::multistep
