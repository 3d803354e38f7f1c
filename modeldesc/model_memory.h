// Model-wide arrays: element names, subset mappings, the coefficient memory pools and the
// complementarity table. The actions of the allocators are explained in frame/allocation.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/frame.h"

namespace yarv {
using ElementName = FixedText<12>;
}

// The element names of all sets, a block per set in set order; zgtpei.tpstel are in use.
namespace yarv::dqinc3 {
inline constexpr int kMaxNames = 357913941;  // four gigabytes of them
inline int mmel = 0;
inline Array<ElementName> stel;
void allel(std::string_view action, int length, Status& status);  // "p", "d"; at least 1 name
}  // namespace yarv::dqinc3

// The mappings of all subsets: for each element of the small set, its position in the big set.
// zgtpsi.nssmp words are in use.
namespace yarv::dqinc6 {
inline int dssmp = 0;
inline Array<int> ssmp;
void allssm(std::string_view action, int length, Status& status);  // "p", "d"
}  // namespace yarv::dqinc6

// Flat vectors through which the values of one coefficient at a time are passed. A new pool holds
// the run's initial coefficient value when there is one. Actions "p", "d" and "?".
namespace yarv::dqinc4 {
inline int drcmem = 0;
inline Array<float> rcmem;
inline int dicmem = 0;
inline Array<int> icmem;
void allrcm(std::string_view action, int length, Status& status);
void allicm(std::string_view action, int length, Status& status);
}  // namespace yarv::dqinc4

// The same for post-simulation coefficients.
namespace yarv::psimmod2 {
inline int tprcmps = 0;  // in use
inline int drcmemps = 0;
inline Array<float> rcmemps;
inline int tpicmps = 0;  // in use
inline int dicmemps = 0;
inline Array<int> icmemps;
void allrcmps(std::string_view action, int length, Status& status);
void allicmps(std::string_view action, int length, Status& status);
}  // namespace yarv::psimmod2

// Updated values.
namespace yarv::dqinc7 {
inline int ducmem = 0;
inline Array<float> ucmem;
// Those of calculations 1 to 3 and their extrapolation; the multi-step routines allocate them.
inline int ducmemudx = 0;
inline Array<float> ucmemud5;
inline Array<float> ucmemud6;
inline Array<float> ucmemud7;
inline Array<float> ucmemextrap;
void allucm(std::string_view action, int length, Status& status);  // "p", "d", "?"
}  // namespace yarv::dqinc7

// Work vector for the values of a coefficient that is not held in memory.
namespace yarv::dqinc8 {
inline int drcow = 0;
inline Array<float> rcow;
void allcow(std::string_view action, int length, Status& status);  // "p", "d"
}  // namespace yarv::dqinc8

// Complementarities.
namespace yarv::dqcomp {
// Coefficients: 1 the variable, 2 the expression, 5 and 6 the bounds. Variables: 3 the variable, 4 the
// expression, 7 the dummy, 9 and 11 the differences from the bounds.
inline constexpr int kIntegers = 11;
inline int numcp = 0;
inline int mmncp = 0;
inline Array<int, 2> cpint;          // (item, complementarity)
inline Array<FixedText<63>> cpchar;  // 1: bounds 'L', 'U' or 'B'; 4 to 23: the name
inline Array<float> cpeactol;        // tolerance of the expression
inline Array<float> cpbactol;        // tolerance of the variable
void zgalcp(std::string_view action, int capacity, Status& status);  // "p", "d"
}  // namespace yarv::dqcomp

namespace yarv {

// Makes the memory called "MMEL", "DSSMP", "DRCMEM", "DICMEM", "DRCMEMPS" or "DICMEMPS" hold at
// least `needed` entries, keeping its contents. `current` is its size variable.
void zgincp(std::int64_t needed, int current, std::string_view name, Status& status);

void reset_model_memory();
inline const StateReset model_memory_reset{reset_model_memory};

}  // namespace yarv
