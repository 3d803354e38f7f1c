// The location clause of reads and writes: FROM FILE f HEADER "h", TO FILE f HEADER "h" LONGNAME "l", TO
// TERMINAL.
#pragma once

#include <string>

#include "extra/internal/reader.h"

namespace yarv {

struct Location {
  char kind = 'r';  // 'r' read, 'w' write, 'S' a write whose clause ends after the file name
  int state = 1;
  bool header_array = false;  // the file must be a Header Array file
  int file = 0;               // -1 the terminal
  std::string header = "    ";
  std::string longname;
};

struct LocationStep {
  bool complete = false;
  bool error = true;     // the caller must stop parsing the statement
  bool consumed = true;  // false: the caller must look at the token again
};

// Takes one token of the clause, starting with state 1.
LocationStep zbsloc(Location& location, const Token& token, Status& status);

// Accepts the token when it is the keyword; otherwise reports a syntax error and returns false.
bool zbsxw(const Token& token, std::string_view keyword, Status& status);

}  // namespace yarv
