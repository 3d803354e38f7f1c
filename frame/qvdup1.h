// The module of the duplicate-name search: its hash table, and a growable list of names to test.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/array.h"
#include "frame/fixed_text.h"
#include "frame/state_reset.h"
#include "frame/status.h"

namespace yarv::qvdup1 {

// One slot per entry: -1 while empty, else the position (from 1) in the list of names of the name stored there.
inline Array<int> hashtable;
inline int lenhashtable = 0;

// A list of names that "d" of alldup1 grows, through the copy dupteststrings2. No search of the system fills
// or reads it.
inline Array<FixedText<12>> dupteststrings;
inline Array<FixedText<12>> dupteststrings2;
inline int dimdupteststrings = 0;

// A hash table of max(size, 1) empty slots: "p" makes it, "d" frees the one that exists first.
void allhst(std::string_view action, int size, Status& status);
// Frees the hash table if it exists.
void dallhst();

// The list of names with `size` entries: "p" makes it, "d" gives it the new size keeping its entries where they
// were (the leading ones, when it shrinks).
void alldup1(std::string_view action, int size, Status& status);
// Frees the list if it exists.
void dalldup1();

// Frees the hash table, then the list.
void qvedp1(Status& status);

inline const StateReset module_reset{[] {
  reset_values(hashtable, lenhashtable, dupteststrings, dupteststrings2, dimdupteststrings);
}};

}  // namespace yarv::qvdup1
