#pragma once

#include <string>

#include "modeldesc/modeldesc.h"

namespace yarv {

// The subinterval under way, as far as it decides what a failed range check leads to.
struct SubintervalLimits {
  double silen = 1.0;  // current length, as a fraction of the simulation
  float simin = 0.0f;  // minimum length
  char simina = 's';   // at the minimum length: 'c' continue, 's' stop
};

// What a range check tells the main program.
struct RangeFlags {
  bool in_range = true;  // cleared by a value out of range that counts as an error
  bool contsi = true;    // false when the subinterval is to be abandoned and redone
};

// What the main program hands to every statement group. The main program keeps one for the whole
// run, since it records which data files are open. KSINT, NSUBINT and KMSTSL come from `zgpf1`.
struct PassContext {
  int axsun = 0;        // the file of statement records (Auxiliary Statement or EXS file)
  int dsunit = 0;       // the Display file
  DataFileUnits files;  // the data files being read and written
  int nwflno = 0;       // number of logical files; updated text data go to file NWFLNO+1

  int kpass = 0;        // pass of the current calculation; 0 is the preliminary pass
  int npass = 0;        // passes of the current calculation
  int kattmp = 0;       // subinterval attempts begun so far in the run
  bool frstcl = false;  // first pass of the first calculation of this subinterval
  bool fstpas = false;  // the same, in the first subinterval

  bool wtupd = false;          // writes are enabled; in the update groups: write the updated values now
  bool rdupd = false;          // data first read from text files now come from their updated copies
  bool wtalls = false;         // the approximate complementarity run leaves the writes to the accurate one
  bool suiopt = false;         // save the updated values of initial formulas
  bool ucshm = false;          // must be false: updated values never share the coefficients' memory
  bool serzuv = false;         // handed on to the set statements
  bool txlab = false;          // text files carry element labels
  std::string txoodf = "row";  // layout of arrays written to the terminal

  SubintervalLimits subinterval;
  RangeFlags range;                     // of the updated values of the current attempt
  bool initial_values_in_range = true;  // once cleared, it stays so and the run ends
};

// The part of `context` that the set and subset statements need.
SetContext set_context(PassContext& context);

}  // namespace yarv
