#pragma once

#include "frame/frame.h"

// The left-hand-side store: entry k is (eqrow(k), eqcol(k), eqcoef(k)).
namespace yarv::zgmnz {

inline Array<int> eqrow;
inline Array<float> eqcoef;
inline Array<int> eqcol;
inline int eqnz = 0;  // entries counted in this pass; those beyond the capacity are on the E2K file

inline int mmnz = 0;     // length of eqrow
inline int mmnz1 = 0;    // length of eqcoef
inline int mmnz2 = 0;    // length of eqcol
inline int mmnz48 = 0;   // the smaller of mmnz and mmnz1
// The smallest of the three: the capacity. Two descriptions of the store disagree on this value, one calling
// it the smallest size found to suffice; it is the capacity, since the entry writer stores an entry only at a
// position within it and the step solver measures the room it needs against it. The sizes found to suffice
// are fqnz2's.
inline int minmmnz = 0;

inline int numnwalnz = 0;  // enlargements of the arrays so far

// Failed first, second and third tries of an enlargement.
inline int numtry1fails = 0;
inline int numtry2fails = 0;
inline int numtry3fails = 0;

inline void reset() {
  eqrow.release();
  eqcoef.release();
  eqcol.release();
  eqnz = mmnz = mmnz1 = mmnz2 = mmnz48 = minmmnz = numnwalnz = 0;
  numtry1fails = numtry2fails = numtry3fails = 0;
}
inline const StateReset state_reset{reset};

}  // namespace yarv::zgmnz
