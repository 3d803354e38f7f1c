// The instruction of an extra READ of a set mapping BY_ELEMENTS.
#pragma once

#include "extra/argument_ranges.h"

namespace yarv {

inline constexpr int kMostMappingSubsetMaps = 6;

// The read as the walk and the argument ranges left it: the mapping's coefficient number, the read's file and
// header, and the element named by the statement (blank when none).
struct MappingRead {
  int coefficient = 0;
  int file = 0;
  FixedText<4> header;
  FixedText<12> element;
};

// Writes the key record "    me" and the mapping-read record to the EXS work file on `unit`.
void write_mapping_read(const MappingRead& read, const InstructionDescription& statement,
                        const WalkedArguments& walked, int unit, Status& status);

}  // namespace yarv
