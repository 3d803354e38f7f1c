// Complementarities: their states, and the approximate run that precedes each accurate one.
#pragma once

#include <string_view>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "solve/solve.h"

// The recorded states of the complementarities: one character '1', '2' or '3' per component, those of
// complementarity 1 first. The first processing of the run allocates them; they last for the run.
namespace yarv::dqcomp {
inline int dcpcst = 0;
inline Array<char> cpcst;
inline const StateReset cpcst_reset{[] {
  dcpcst = 0;
  cpcst.release();
}};
}  // namespace yarv::dqcomp

namespace yarv {

// Reads the tolerance statements of the Command file.
void zgcpbt(bool command_file_used, Status& status);

// The settings of the main program that an approximate run replaces for its duration.
struct CalculationPlan {
  int ncalc = 1;  // calculations of an attempt, the closing one included
  bool extrapolating = false;
  bool displays = false;
  bool writes = false;
};

// Switches to the approximate run ("approx") or back to the user's settings ("accurate").
void zgcppr(std::string_view which, int attempt, const RunOptions& options, CalculationPlan& plan,
            Status& status);

// The most values that the processing of one complementarity needs at a time.
int zgcpms(Status& status);

// Processes the states at the point that the action names: "end-step", "acc", "end-subint", "end" or
// "rep-states". Under automatic accuracy an error clears `usable` instead of failing.
void zgcpsc(std::string_view action, const ComplementarityOptions& options,
            const SubintervalFractions& fractions, bool& usable, Status& status);

// After a step of the approximate run: sets the length with which it is redone (cplog2), or that of the next.
// When the approximate run is the whole simulation, a redone step lets go of the file being written on
// `files.wrun`: the redone step writes it afresh.
void zgcprs(const ComplementarityOptions& options, ShockEntryFile& ewk, DataFileUnits& files, Status& status);

// Divides the shocks over the subintervals for the accurate run.
void zgcpsi(const SubintervalFractions& fractions, Status& status);

}  // namespace yarv
