// The actual files behind the logical files that statements read and write.
#pragma once

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// The actual name of version 1 to 9 of a logical file, which must have one.
std::string zgcfn(const Array<FixedText<512>, 2>& afn, int file, int version, Status& status);

struct DataFileOpening {
  std::string_view name;
  char action;  // 'r' read, 'w' append
  char form;    // 'h' Header Array, 't' text
  int file;     // logical file number
  int version;
  int record_length = 0;  // of a text file whose spreadsheet lines are limited; otherwise 0
};

// Opens a data file on a statement unit. `open_file` is the logical file on the unit, 0 for none; one that
// is open there, of the form `open_form`, is closed and kept first. The states in `afs` follow.
void zgcofl(int unit, int& open_file, char open_form, const DataFileOpening& opening, Array<char, 2>& afs,
            Status& status);

}  // namespace yarv
