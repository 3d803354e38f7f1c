#pragma once

#include <string>

#include "frame/state_reset.h"

// Memory sharing, its work files, and the estimates of memory.
namespace yarv::zgmemwf {

// Sharing memory: arrays are moved to work files while the equations are solved.
inline bool nzshm = false;   // sharing is on
inline bool csshm = false;   // the coefficients take part
inline bool udcshm = false;  // so do the updated coefficients
inline bool vcshm = false;   // and the variables

// The work file of the figures of agreement: used, unit, open, name.
inline bool usefgawk = false;
inline int fgawkun = 0;
inline bool fgawkop = false;
inline std::string fgawkfil;

// The work file of the extrapolation summary: used, unit, open, name.
inline bool usemvwk = false;
inline int mvwkun = 0;
inline bool mvwkop = false;
inline std::string mvwkfil;

// The work file of the solution of a step: used, unit, open, name.
inline bool usesol1wk = false;
inline int sol1wkun = 0;
inline bool sol1wkop = false;
inline std::string sol1wkfil;

// The work file of the multi-step solutions: used, unit, open, name.
inline bool usemstsolwk = false;
inline int mstsolwkun = 0;
inline bool mstsolwkop = false;
inline std::string mstsolwkfil;

// The work file of the simulation arrays: used, unit, open, name.
inline bool usesimwk = false;
inline int simwkun = 0;
inline bool simwkop = false;
inline std::string simwkfil;

// The CND work file.
inline std::string cndwkfil;
inline bool iscndwkfil = false;  // it exists
inline bool slxoncndwk = false;  // it holds the XAC-retained list

// Estimates of memory, in bytes.
inline float tmem1 = 0.0f;              // coefficient, equation and simulation arrays
inline float tmem2 = 0.0f;              // arrays sized by the model description
inline float unshareablezgmem1 = 0.0f;  // the part of tmem1 that cannot be moved to work files
inline float coeffmem = 0.0f;
inline float updatedcoeffmem = 0.0f;
inline float variablesmem = 0.0f;
inline float formulasmem = 0.0f;
inline float updatemem = 0.0f;
inline float submatricesmem = 0.0f;
inline float backsolvemem = 0.0f;
inline float extrapmem = 0.0f;
inline float lusolvememexcmmnz = 0.0f;  // the LU solve without the arrays of nonzeros
inline float mstsolmem = 0.0f;
inline float vnfgamem = 0.0f;
inline float dimmvmem = 0.0f;
inline float sol1mem = 0.0f;

inline void reset() {
  for (bool* item : {&nzshm, &csshm, &udcshm, &vcshm, &usefgawk, &fgawkop, &usemvwk, &mvwkop, &usesol1wk,
                     &sol1wkop, &usemstsolwk, &mstsolwkop, &usesimwk, &simwkop, &iscndwkfil, &slxoncndwk})
    *item = {};
  for (int* item : {&fgawkun, &mvwkun, &sol1wkun, &mstsolwkun, &simwkun}) *item = {};
  for (std::string* item : {&fgawkfil, &mvwkfil, &sol1wkfil, &mstsolwkfil, &simwkfil, &cndwkfil}) *item = {};
  for (float* item : {&tmem1, &tmem2, &unshareablezgmem1, &coeffmem, &updatedcoeffmem, &variablesmem,
                      &formulasmem, &updatemem, &submatricesmem, &backsolvemem, &extrapmem,
                      &lusolvememexcmmnz, &mstsolmem, &vnfgamem, &dimmvmem, &sol1mem})
    *item = {};
}
inline const StateReset state_reset{reset};

}  // namespace yarv::zgmemwf
