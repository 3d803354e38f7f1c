// The size of the model before and after condensation.
#pragma once

#include <string>

#include "frame/frame.h"

namespace yarv {

// Numbers of components.
struct ModelSizes {
  int rows = 0;  // of the condensed system
  int columns = 0;
  int largest_variable = 0;
  int results = 0;    // of the condensed and backsolved variables; 0 without a simulation
  int variables = 0;  // of all variables that have values in a simulation; 0 without one
};

// Fills dqinc1::vcdim, checks that every total fits an integer and prints the model report. Without `wanted`
// it does nothing and all sizes are 0.
ModelSizes zgapr2(bool wanted, Status& status);

// A count as short text, such as "12 thousand".
std::string qvrpsize(float count, Status& status);

}  // namespace yarv
