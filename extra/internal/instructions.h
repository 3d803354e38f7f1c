// The set and subset instructions of the EXS work file.
#pragma once

#include <string>

#include "frame/frame.h"

namespace yarv {

// What the set record holds beyond the set table.
struct SetInstruction {
  int setno = 0;
  char postsim = 'n';
  char source = 'u';  // element-source letter of the SET parser
  int elfn = 0;
  std::string elhd;
  int szcn = 0;
  int iscn = -1;  // or a set-definition code
  int iecn = -1;
  int isin = 0;
  int iein = 0;
  std::string stem;
};

struct SubsetInstruction {
  int ssno = 0;
  char postsim = 'n';
  char kind = 'e';  // 'C' complement, 'n' elements from a file, ...
  int elfn = 0;
  std::string elhd;
};

// Write the key record "st" or "ss" and the data records of the instruction.
void zbcdst(int unit, const SetInstruction& set, Status& status);
void zbcdss(int unit, const SubsetInstruction& subset, Status& status);

// Write the key record "tr" and the data record of row `tr` of the run's transfer table.
void zbcdtr(int unit, int tr, Status& status);

}  // namespace yarv
