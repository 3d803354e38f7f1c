// The table of the model's mappings between sets.
#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv::zbzgcom1 {

// The letters of mfneededforzgordq.
inline constexpr char kNeededByProgram = 't';
inline constexpr char kNeededByInterpreter = 'g';

inline int nummf = 0;
inline int mmnmf = 0;
inline Array<int> mfdomain;  // set numbers
inline Array<int> mfcodomain;
inline Array<char> mfneededforzgordq;  // the kind of program that needs it
inline Array<char> mfneededhere;       // 'y' once an expression of this run has used it
inline Array<char> mfpostsim;          // 'y': defined by a post-simulation statement
inline Array<char> mfvalueschecked;
inline Array<int> mfskippos;  // position of its values; -1 while unset

// The values of the mappings, back to back; -1 while unset.
inline int topmfvaluesarray = 0;
inline int dimmfvaluesarray = 0;
inline Array<int> mfvaluesarray;

inline bool haveconvertediinstosums = false;
inline bool mfalldonefstpas = false;  // no mapping is left to work out on the first pass

// The number of the first mapping with these sets and this letter; 0 when there is none. Mappings are
// numbered from 1, so the number is also the found flag (0: not found), and a lookup that cannot fail takes
// no status.
int findmfnumber(int domain, int codomain, char needed_for);

// The six columns: "p" allocates, "d" grows them keeping the contents, "dnc" without.
void zbalmf(std::string_view action, int capacity, Status& status);
// The columns and mfskippos: "p" or "d".
void zgallmf(std::string_view action, int capacity, Status& status);
// The values: "p", or "d" keeping those in use.
void zgallmfval(std::string_view action, int length, Status& status);

void reset_mapping_table();
inline const StateReset mapping_table_reset{reset_mapping_table};

}  // namespace yarv::zbzgcom1
