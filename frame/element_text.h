// The printable form of an array element.
#pragma once

#include <span>
#include <string>

#include "frame/fixed_text.h"

namespace yarv {

// A view of the run's set tables, for the layers that lie below them. Entry 0 belongs to set 1.
struct SetTablesView {
  std::span<const FixedText<12>> stnm;  // set names
  std::span<const int> ssz;             // set sizes
  std::span<const char> stelst;         // 'k' when the set's element names are known
  std::span<const int> elad;            // position (from 1) in stel of the set's first element
  std::span<const FixedText<12>> stel;  // element names
};

// Such as ("USA",COMM,%1,3). Element number 0 shows the set's name, a negative one a free index, any other
// the element's name or, when that is not known, its number.
std::string qvses2(std::span<const int> sets, std::span<const int> elements, const SetTablesView& tables,
                   char separator);

}  // namespace yarv
