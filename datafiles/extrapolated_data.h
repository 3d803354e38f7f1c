// The updated data at the end of a subinterval.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "cmdfile/cmdfile.h"
#include "datafiles/data_files.h"
#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// How the three solutions of the updated values agree: per convergence code (1 to 18) their number and their
// least figures, and their number by the figures on which they agree (0 to 20).
// The summary's own tallies are assigned from these, so sizes that differ do not build; no call checks them.
struct UpdateTallies {
  std::array<int, 19> count{};
  std::array<int, 19> least_figures{};
  std::array<int, 21> by_figures{};
  void reset(int machf) {
    count.fill(0);
    least_figures.fill(machf);
    by_figures.fill(0);
  }
  bool any() const {
    for (const int n : by_figures) {
      if (n != 0) return true;
    }
    return false;
  }
};

// The extrapolation of the multi-step simulation, which lies above this folder and hands itself down.
struct UpdateExtrapolation {
  // The extrapolation of one value from the run's two or three calculations.
  std::function<double(double x1, double x2, double x3, Status& status)> extrapolate;
  // The convergence code of three solutions and the figures on which they agree.
  std::function<std::pair<int, int>(float r1, float r2, float r3, Status& status)> judge;
  // The three-letter name of a convergence code.
  std::function<std::string(int code)> label;
  // The summary of convergence results of a set of tallies, kept as the data summary of `type` with `keep`.
  std::function<void(const UpdateTallies& tallies, std::string_view type, bool keep, Status& status)> summarise;
};

// What the update after the extrapolation of three calculations leaves for automatic accuracy: the
// tallies of all updated values.
namespace updated_data_accuracy {
inline UpdateTallies all;
inline const StateReset state_reset{[] { all = {}; }};
}  // namespace updated_data_accuracy

// Extrapolates the updated values of the calculations and writes the data files for what follows. A value out
// of range clears `context.range`.
void zgudex(const DataFileSettings& settings, const RunOptions& options, PassContext& context,
            const UpdateExtrapolation& extrapolation, Status& status);

}  // namespace yarv
