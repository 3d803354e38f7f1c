// The sets over which the arguments of an extra READ, WRITE or DISPLAY range, and their chains of subset maps.
#pragma once

#include <vector>

#include "extra/read_write_instructions.h"

namespace yarv {

// What the walk of the stored statement found.
struct WalkedArguments {
  struct Index {
    int index;
    int set;
  };
  struct Argument {
    char kind;    // INEL: 'i' an index of an ALL, 'e' an element
    int integer;  // the index or element number
    int set;      // of an element
  };
  // INSK and STNISK: the indexes of the statement's ALL quantifiers, TPINSK of them, at most 7.
  std::vector<Index> active;
  std::vector<Argument> arguments;  // NIE of them
};

// Fills the form, the argument values, range sets, subset map counts and maps of the statement. An element of a
// one-element set made for it becomes an index over that set.
void set_argument_ranges(InstructionDescription& statement, WalkedArguments& walked, Status& status);

}  // namespace yarv
