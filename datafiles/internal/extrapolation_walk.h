// The state of one walk of zgudex over the "BUDX" section of the Auxiliary Statement file.
#pragma once

#include <string>

#include "datafiles/extrapolated_data.h"
#include "frame/frame.h"

namespace yarv::extrapolation_walk {

struct Walk {
  const DataFileSettings& settings;
  const RunOptions& options;
  PassContext& context;
  const UpdateExtrapolation& extrapolation;
  const Routine& routine;

  int axsun = 0;
  int nmstsl = 1;
  int ksint = 1;
  int nsubint = 1;
  int machf = 6;
  std::array<int, 3> calculation_units{};
  int output_unit = 0;

  int rdfn = 0;
  int wrfn = -100;
  char wrfltp = ' ';
  int vers = 2;
  bool skipf = false;
  bool fdone = false;
  bool fwrite = false;
  bool prevcv = false;
  std::string range_relation;
  std::string range_bound;
  bool arith = false;
  int nsumm = 0;
  UpdateTallies all, file;
  UpdateTallies initial;  // of the values written to the updated formula-initial data file
  int initial_unit = 0;   // that file, open in the last subinterval when it is wanted
  int postsim_unit = 0;   // the extra file's version that the post-simulation job reads, while it is written

  bool last_subinterval() const { return ksint == nsubint; }
  // The post-simulation job follows this subinterval.
  bool postsim() const;
  int extra_row() const;
};

// Handles a "wr" record (`mapping` for "wm") of the current data file.
void write_coefficient(Walk& walk, bool mapping);

}  // namespace yarv::extrapolation_walk
