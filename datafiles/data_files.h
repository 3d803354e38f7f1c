// The input and updated data files of a run, each in its nine versions (dqinc5::afn).
#pragma once

#include <functional>
#include <string>

#include "frame/frame.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

// What the main program has settled about the data files.
struct DataFileSettings {
  std::string identification;  // for the creation information of new files
  bool updrun = false;         // the run updates the model's data
  bool finupd = false;         // ... and writes the final updated files
  bool wrrun = false;          // it writes new data files
  bool termup = false;         // the extra file has an updated version
  bool termrd = false;         // the extra file carries data
  bool stepfl = false;         // data pass from step to step through versions 3 and 4
  bool fiupd = false;          // the model updates coefficients that initial formulas set
  bool ufidat = false;         // their updated values are written to a file (option SUI) ...
  bool ufireq = false;         // ... because the user asked, not just for the post-simulation job
  std::string ufinam;          // that file's name, set by zgoadf
  // In a servant run: reads the name of the master's Command file from the Slave Job file into
  // mslave::mastercmffile, for the root name that file names are made from.
  std::function<void(Status&)> read_master_command_file;
};

// The file of the updated formula-initial data, once this run has created it (zgudex, in the last subinterval).
// When only the post-simulation job wanted it, the job's end deletes it; so does the end of a run that fails
// before then.
namespace formula_initial_data {
inline bool created = false;
inline const StateReset created_reset{[] { created = false; }};
}  // namespace formula_initial_data

// Names and checks all data files of the run and takes the units for them (`files`, zgun1).
void zgoadf(DataFileSettings& settings, DataFileUnits& files, Status& status);

// Prepares the files, of version files.wrfsno, that receive a step's updated data.
void zgocuf(const DataFileSettings& settings, const DataFileUnits& files, Status& status);

// Closes the data files after the reads and formulas ('c'), after the updates ('u') or at the end of a
// subinterval ('e'), which the accuracy check accepted if `siacc`.
void zgcdf(char phase, const DataFileSettings& settings, DataFileUnits& files, bool siacc, Status& status);

// Closes and tidies them at the end of a run, also of a failed one.
void zgcdfe(const DataFileSettings& settings, DataFileUnits& files, Status& status);

}  // namespace yarv
