// The size of the model before and after condensation.
#pragma once

#include <string>

#include "frame/frame.h"

namespace yarv {

// Numbers of components. They are held as integers only: zgapr2 refuses every total above the largest
// integer, so no copy in double precision is needed for the sizes that the memory estimates take. The totals of
// a simulation's variables, which zgapr2 has already summed to test them, are handed back too, for the length of
// the results vector.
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
