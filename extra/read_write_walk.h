// The code writer of an extra READ, WRITE or DISPLAY statement: it walks the statement's stored tokens and
// writes its instruction to the EXS work file.
#pragma once

#include <span>
#include <string>

#include "frame/frame.h"

namespace yarv {

// A stored statement and what its parser found.
struct StoredReadWrite {
  int statement = 0;
  std::string type;                       // "rd", "wr" or "ds"
  std::span<const FixedText<4>> records;  // its tokens from `first` to `last`
  int first = 1;
  int last = 0;
  char postsim = ' ';  // 'y' for a post-simulation statement
  char read_flag = 'n';
  char by_elements = 'n';  // 'e' for READ(BY_ELEMENTS)
  char if_header_exists = 'n';
  int read_number = 0;
  FixedText<4> read_header;
  int read_file = 0;
  int mapping = 0;  // the set mapping that a READ BY_ELEMENTS reads
  FixedText<80> write_label;
  FixedText<80> display_label;
  int logical_files = 0;
};

void zbcd3t(const StoredReadWrite& stored, int unit, Status& status);

}  // namespace yarv
