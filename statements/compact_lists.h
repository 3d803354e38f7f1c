// Lists of component (or row and column) numbers printed compactly: runs of three or more consecutive numbers
// as "a - b", the others as single numbers, separated by ", " and broken into lines of a given width.
#pragma once

#include <span>
#include <string>

#include "frame/frame.h"

namespace yarv {

// One line composed from list[offset] on (indices from 0), at most `width` characters (200 at most) wide: its
// text and how many numbers it holds.
struct CompactLine {
  std::string text;
  int numbers = 0;
};
CompactLine prcmpc(std::span<const int> list, int count, int offset, int width, Status& status);

// Prints `count` numbers of the list from list[offset] on (indices from 0), in lines of at most `width`
// characters (200 at most), each after one blank; unit 0 is the terminal.
// Every list of the program is printed in lines of kCompactListWidth: with the blank before it such a line
// fills the 79 columns of the terminal, where a wider one would be broken again by the formatter.
inline constexpr int kCompactListWidth = 78;
void prcmp(int unit, std::span<const int> list, int count, int offset, int width, Status& status);

}  // namespace yarv
