// An element named as an argument of an extra READ, WRITE or DISPLAY statement, and the one-element sets that
// stand for elements of sets whose elements are known only in the run.
#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv {

struct ElementArgument {
  int pos = 0;    // the element's position within set `setno`
  int setno = 0;  // 0 when the element was refused
};

// Checks the element against the set that its argument expects (a semantic error at `position` of the
// statement when it is refused). For a set of fixed elements the result is the element's place in it; for a
// set named only in the run it is a one-element subset of it, found or made (with its "st" and "ss" groups).
ElementArgument zbscen(std::string_view elname, int expected, int position, Status& status);

}  // namespace yarv
