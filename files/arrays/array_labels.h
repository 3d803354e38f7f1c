// The set and element names that a real header can carry.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "frame/frame.h"

namespace yarv {

// What one dimension of a labelled array ranges over.
struct ArgumentLabel {
  std::string stname;  // the set's name
  char stelst = 'u';   // 'k' element names known, 'u' not known, 'e' fixed to a single element
  int element = 0;     // for 'e', the element's position in its set
  int elad = 0;        // for 'k' and 'e', where the names start in the element store, from 1
};

// The set and element labelling of an array of type "RE". Names are read without trailing blanks.
struct ArrayLabels {
  bool trailing_ones = true;  // the arguments are known: every dimension after them has size 1
  std::string coefficient = {};
  bool element_information = true;       // when false no element names are stored
  std::vector<ArgumentLabel> arguments = {};  // at most 7
  std::vector<std::string> stel = {};  // the element store

  // Makes a copy of the run's element names the element store, so that their addresses hold.
  void set_element_store(std::span<const FixedText<12>> names);

  // The first `count` names of an argument; empty when they don't all lie in the store.
  std::span<const std::string> names_of(const ArgumentLabel& argument, int count) const;

  // Arguments over one set share its names. Gives the first earlier argument with the same set and known
  // elements, or else the argument itself; both count from 0.
  std::size_t first_use_of_set(std::size_t argument) const;
};

// What an array of another type than "RE" has.
inline const ArrayLabels kNoLabels{.trailing_ones = false, .element_information = false};

}  // namespace yarv
