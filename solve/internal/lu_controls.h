// The MA48 control and result arrays of the step being solved, and what the step solver keeps between steps.
#pragma once

#include <array>
#include <string>

#include "frame/frame.h"
#include "lu/lu.h"

namespace yarv::zgsim_state {

// The controls belong to the LU work of one step: they are kept here only to be shared by the routines of the
// step solver, and the step solver sets them afresh with ma48i at the start of every step that uses MA48, so
// each step starts from the defaults whatever an earlier step changed.
inline std::array<float, ma48_cntl_size> cntl{};
inline std::array<int, ma48_icntl_size> icntl{};
inline std::array<int, ma48_info_size> info{};
inline std::array<float, ma48_rinfo_size> rinfo{};
inline std::array<float, 3> error{};

// The headers of the pivot information and of the pivot structure on the PWK file, "????" before the
// first analysis of the run.
inline std::string pivath = "????";
inline std::string lhsath = "????";
inline int lhsnz_pivot = 0;  // entries of the pivot structure
inline bool usedlu = false;  // the first factorisation of the run came from an LU file

// The package of the step: MA48, or MA28 (using48 false).
inline bool using48 = true;

// MA28 destroys the matrix it factorises: the assembled entries are kept at the top of the store, their
// values and columns in eqcoef and eqcol from copy_coef_start, their rows in eqrow from copy_row_start. Without
// a copy (copy_count 0) both starts lie one past the arrays. MA28 may use the positions below the starts.
inline int copy_coef_start = 1;
inline int copy_row_start = 1;
inline int copy_count = 0;

// ma28h: the iteration limit of refinement, the iterations made, the largest last correction. The refinement
// keeps them here rather than in MA28's own block: with MA48 the limit is ICNTL(9), and MA28's block is set back
// to its initial values before every MA28 factorisation, so no value could pass from one package to the other.
inline int maxit = 16;
inline int noiter = 0;
inline float errmax = 0.0f;

inline void reset() {
  cntl = {};
  icntl = {};
  info = {};
  rinfo = {};
  error = {};
  pivath = lhsath = "????";
  lhsnz_pivot = 0;
  usedlu = false;
  using48 = true;
  copy_coef_start = copy_row_start = 1;
  copy_count = 0;
  maxit = 16;
  noiter = 0;
  errmax = 0.0f;
}
inline const StateReset state_reset{reset};

}  // namespace yarv::zgsim_state
