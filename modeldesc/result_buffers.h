// Small modules that each hold one buffer of a simulation.
#pragma once

#include <string_view>

#include "frame/frame.h"

// The results of all variables, for the post-simulation statements.
namespace yarv::simres0 {
inline int dsmres = 0;
inline Array<float> simres;
void allsmr(int length, Status& status);
}  // namespace yarv::simres0

// One row of a submatrix, as the equation routines build it.
namespace yarv::dqinc5b {
inline int mco = 0;       // most components of one variable
inline Array<int> icn;    // column numbers
inline Array<float> ent;  // entries
inline Array<int> adr;
inline Array<int> lrw;
inline int row = 0;
inline int nz = 0;
void allmco1(int length, Status& status);  // frees the buffers first when they exist
}  // namespace yarv::dqinc5b

// The values of set mappings.
namespace yarv::zgsmvl {
inline int tpsmvl = 0;  // in use
inline int dsmval = 0;
inline Array<int> stmval;
// "p" allocates; "d" only grows, keeping the values in use; any other action does nothing.
void allsmv(std::string_view action, int length, Status& status);
}  // namespace yarv::zgsmvl

// Per coefficient, where its values are in zgsmvl::stmval; -1 when it has none.
namespace yarv::smvlst0 {
inline Array<int> smvlst;
void all_smvlst(int length, Status& status);
}  // namespace yarv::smvlst0

// The extrapolation accuracy summaries kept for the Solution file.
namespace yarv::qvaccsum {
inline Array<FixedText<132>> varaccsumstrings;  // of the variables
inline int numvarsumstrings = 0;
inline char varaccsumtype = ' ';                 // '1', 'o', or blank without a summary
inline Array<FixedText<132>> dataaccsumstrings;  // of the levels values
inline int numdatasumstrings = 0;
inline char dataaccsumtype = ' ';
// Replaces the summary of kind "v" or "d" by blank lines.
void zgacsall(std::string_view kind, int lines, Status& status);
}  // namespace yarv::qvaccsum

namespace yarv {
void reset_result_buffers();
inline const StateReset result_buffers_reset{reset_result_buffers};
}  // namespace yarv
