// The verbal description of a simulation: the user's lines, then a line with the method and steps and, with a
// Command file, lines with its name. The Solution file carries it as header VDSC.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

namespace verbal_description {
inline constexpr int kLineLength = 79;
inline Array<FixedText<kLineLength>> desc;
inline int mmdesc = 0;
inline int numdes = 0;
inline const StateReset state_reset{[] {
  desc.release();
  mmdesc = numdes = 0;
}};
}  // namespace verbal_description

// The settings of the simulation that the generated lines state.
struct SimulationDescription {
  std::string_view method;
  std::span<const int> steps;  // of each calculation
  int subintervals = 1;
  bool automatic_accuracy = false;
};

// Takes the description from the Command file's "verbal description" statement, completes and echoes it.
void fqvdcf(const SimulationDescription& simulation, Status& status);

// Asks for the description at the terminal.
void vbdsc(const SimulationDescription& simulation, Status& status);

// Appends the method line and the Command-file lines to the description.
void vbdsce(const SimulationDescription& simulation, Status& status);

}  // namespace yarv
