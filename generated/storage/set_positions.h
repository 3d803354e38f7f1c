// How generated routines range over sets and carry an element from a subset into a larger set.
#pragma once

#include "modeldesc/modeldesc.h"

namespace yarv::model {

inline int size_of(int set) { return dqinc5::ssz(set); }

// The position of an element after following the subset relations in turn, from the smallest set outwards.
template <class... Subsets>
int position(int element, Subsets... subsets) {
  ((element = dqinc6::ssmp(dqinc5::ssmpst(subsets) + element - 1)), ...);
  return element;
}

}  // namespace yarv::model
