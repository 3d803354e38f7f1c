#pragma once

#include <array>
#include <string>

#include "frame/state_reset.h"

// Basic run-wide values of a generated program. (Its set-expression data are in exprs/.)
namespace yarv::zgbas1 {

inline bool iszgprog = true;   // a generated program ...
inline bool isdovmir = false;  // ... and not the interpreter

// Command-line parameters -p0= to -p9=, indexed by their digit.
inline std::array<std::string, 10> cmfparam{};
inline std::array<bool, 10> cmfparamset{};
inline std::array<int, 10> lencmfparam{};

inline std::string origcmfname;            // the Command file as the user named it
inline bool newcmffilewritten = false;     // a copy with the parameters put in is used instead
inline bool newcmfsetcommandline = false;  // -newcmf= was given
inline std::string newcmfnamecommandline;

// Minimum accuracy faces given on the command line.
inline bool minvfacesetcommandline = false;
inline int minvfaceintcommandline = 0;
inline bool mindfacesetcommandline = false;
inline int mindfaceintcommandline = 0;
inline bool minoallvfacesetcommandline = false;
inline int minoallvfaceintcommandline = 0;
inline bool minoalldfacesetcommandline = false;
inline int minoalldfaceintcommandline = 0;

inline std::string zuvfilename;       // the model's source text
inline std::string zuvelstifilename;  // the Stored-input file with which it was compiled

inline char doasch = 'y';      // a failed assertion is 'y' fatal, 'w' a warning, 'n' ignored
inline int naswn = 0;          // assertion failures turned into warnings so far
inline int mxaswn = 0;         // most of those that are shown
inline int numassfailpos = 0;  // failing positions of the current assertion
inline int mxassfailpos = 0;   // most positions reported per assertion

// The file that receives the values involved in a failed assertion or arithmetic check.
inline int assertfailunit = 0;
inline bool assertfailopen = false;
inline std::string assertfailfilename;
inline int numheadassertfailwritten = 0;

// Largest residual ratios: of calculations 1 to 3, and of the whole simulation.
inline float maxresidrat1wholesim = 0.0f;
inline float maxresidrat2wholesim = 0.0f;
inline float maxresidrat3wholesim = 0.0f;
inline float maxresidratwholesim = 0.0f;

inline void reset() {
  iszgprog = true;
  isdovmir = false;
  cmfparam = {};
  cmfparamset = {};
  lencmfparam = {};
  origcmfname.clear();
  newcmffilewritten = false;
  newcmfsetcommandline = false;
  newcmfnamecommandline.clear();
  minvfacesetcommandline = false;
  minvfaceintcommandline = 0;
  mindfacesetcommandline = false;
  mindfaceintcommandline = 0;
  minoallvfacesetcommandline = false;
  minoallvfaceintcommandline = 0;
  minoalldfacesetcommandline = false;
  minoalldfaceintcommandline = 0;
  zuvfilename.clear();
  zuvelstifilename.clear();
  doasch = 'y';
  naswn = 0;
  mxaswn = 0;
  numassfailpos = 0;
  mxassfailpos = 0;
  assertfailunit = 0;
  assertfailopen = false;
  assertfailfilename.clear();
  numheadassertfailwritten = 0;
  maxresidrat1wholesim = 0.0f;
  maxresidrat2wholesim = 0.0f;
  maxresidrat3wholesim = 0.0f;
  maxresidratwholesim = 0.0f;
}
inline const StateReset state_reset{reset};

}  // namespace yarv::zgbas1
