// The shares of the simulation's shocks, and the tolerances with which results are checked against them.
#pragma once

#include <span>
#include <vector>

#include "frame/frame.h"

namespace yarv::multistep {

// The shocks of the stretch from `start` to `start + length` (fractions of the simulation) of the shocks after
// "SHOC" on the SWK file on `unit`: per condensed variable `shocked` components of its type in `types`.
std::vector<float> shocks_of_stretch(int unit, std::span<const int> shocked, std::span<const char> types,
                                     double start, double length, Status& status);

struct ShockTolerances {
  float upper = 1.01f;
  float lower = 0.99f;
  float difference = 0.0002f;
};
ShockTolerances shock_tolerances(bool tight);

}  // namespace yarv::multistep
