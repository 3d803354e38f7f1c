// What the SET parser of the extra statements gives its processor.
#pragma once

#include <string>

#include "frame/frame.h"

namespace yarv {

struct SetParse {
  char source = 'u';  // element-source letter
  int elfn = 0;
  std::string elhd = "    ";
  int szcn = 0;
  int iscn = -1;
  int iecn = -1;
  int isin = 0;
  int iein = 0;
  std::string stem;
  char definition = ' ';
  // Read only when the definition has entered subset relations, which set it; the value here is never used.
  char subset_kind = 'e';
  int conditional = 0;  // 1: a set defined by a condition was refused
};

// Parses a SET statement; a correct one becomes set numst + 1. Returns false when the text ended inside the
// statement.
bool zbsst(SetParse& parse, Status& status);

}  // namespace yarv
