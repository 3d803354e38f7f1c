// Texts, such as the Command file, kept as headers of binary files.
#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv {

struct TextTransfer {
  // From and to: "t" text file, "d" direct-access file, "4b" a header of one record a line, "ha" a header
  // of strings. One of "tto4b", "ttoha", "dto4b", "dtoha", "4btot", "hatot", "4btod", "hatod", "4bto4b".
  std::string_view action;
  int first_unit;   // the text or direct-access file; for "4bto4b" the source
  int second_unit;  // the binary file
  std::string_view header;
  int lldaf = 0;  // record length of the direct-access file
  int lines = 0;  // how many of its records are to be stored
};

struct TextTransferResult {
  bool found = false;  // false when the header to be read is not there, which is no error
  int lines = 0;
};

TextTransferResult qvdt4b(const TextTransfer& transfer, Status& status);

}  // namespace yarv
