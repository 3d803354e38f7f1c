// The files that hold the values of all coefficients.
#pragma once

#include <string_view>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"

namespace yarv {

struct CoefficientFileRequest {
  std::string_view sets;  // set and subset information: "all", "notstss", "juststss" or "none"
  std::string_view kind;  // "slc" (also for the CVL file), "udc", "udctmp" or "avc"
  bool presim = false;    // the first pass of the simulation
  int nucs = 0;           // the model's own coefficients
  // The UDC and AVC files also get the coefficients that condensation added. Two descriptions disagree on
  // whether the Command file can turn this off: one has the set-up read "slc system_coefficients" (or the CVL
  // one) into it, the set-up's own admits those statements but leaves the switch as its caller gave it. We
  // follow the set-up's own, so no statement changes it and every run keeps it on.
  bool system_coefficients = true;
};

// Writes coefficient values and their description to the SLC, CVL, UDC or AVC file.
void zgwacv(const CoefficientFileRequest& request, const SimulationSetup& setup, Status& status);

// Ends a new SLC file (or the CVL file that stands for one): the checksums of its headers last, so that a
// later run can tell a damaged copy from a sound one, then closed as a new Header Array file with "keep". It is
// a step of its caller and writes no trace line of its own.
void close_slc_file(int unit, Status& status);

// Writes ('w') or reads ('r') the base values of the subinterval ('b') or those parked during a solve ('u').
void zgrwcv(char action, char kind, int unit, std::string_view file_name, Status& status);

// After a failure: deletes the CVL, SLC, UDC and AVC files that the run had begun but not finished, and says
// so. Runs whatever the status holds.
void delete_unfinished_coefficient_files(const SimulationSetup& setup);

}  // namespace yarv
