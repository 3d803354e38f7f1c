// The verbal description of a simulation: the user's lines, a line on the solution method and lines that name
// the Command file. The multi-step simulation writes them to the Solution file.
#pragma once

#include <span>

#include "frame/frame.h"

namespace yarv {

namespace verbal_description {
inline constexpr int kLineWidth = 79;
inline int mmdesc = 0;                      // lines allocated
inline int numdes = 0;                      // lines in use
inline Array<FixedText<kLineWidth>> desc;  // from 1
void reset();
inline const StateReset state_reset{reset};
}  // namespace verbal_description

// The settings of the simulation that the method line states.
struct MethodLine {
  std::string_view method;       // dqinc1::method
  std::span<const int> steps;    // of each multi-step calculation
  int subintervals = 1;
  bool automatic_accuracy = false;
};

// Reads the description at the terminal (or from the Stored-input file), up to a line "**end".
void vbdsc(const MethodLine& method, Status& status);

// Takes the description from the "verbal description" statement of the Command file and echoes it.
void fqvdcf(const MethodLine& method, Status& status);

// Appends the method line and, with a Command file, the lines that name it.
void vbdsce(const MethodLine& method, Status& status);

}  // namespace yarv
