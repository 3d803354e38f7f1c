// The "how much data" line that stands before each array of a text data file.
//
// A layout (DFTOPT) is "row", "col", "sso" (spreadsheet) or "sse" (spreadsheet with element labels,
// which is only written). A kind is 'r' real, 'i' integer or 'c' character.
#pragma once

#include <optional>
#include <string>

#include "files/files.h"

namespace yarv {

inline bool is_spreadsheet(std::string_view dftopt) { return dftopt == "sso" || dftopt == "sse"; }
inline bool is_layout(std::string_view dftopt) {
  return dftopt == "row" || dftopt == "col" || is_spreadsheet(dftopt);
}

// What a line states.
struct HowMuchData {
  bool nothing_read = true;  // the file ended before the first word
  bool success = true;       // false after a fault, which is no error in recovery mode
  int count = 0;             // number of sizes; for strings 2, their number and their length
  Dimensions7 sizes = kOnes7;
  char kind = 'r';
  std::string dftopt = "row";
  std::optional<std::string> header;
  std::optional<std::string> long_name;
  std::optional<std::string> coefficient;
};

// A longer header or long name is a fault; a longer coefficient name is cut.
struct NameCapacities {
  std::size_t header = 4;
  std::size_t long_name = 70;
  std::size_t coefficient = 12;
};

// Reads the next line from a text file. Data of another kind than the expected one is a fault.
HowMuchData txhmdf(int unit, std::optional<char> expected_kind, const NameCapacities& capacities,
                   Status& status);

// The same, where a missing or faulty line is always an error.
HowMuchData txhmd2(int unit, std::optional<char> expected_kind, Status& status);

// The dimensions that a text array shows: those whose size is 0 or above 1, and at least one.
struct RetainedDimensions {
  int count = 1;
  Dimensions7 sizes = kOnes7;
  Dimensions7 map{};  // where each stands among the array's seven, from 1; 0 after the last

  std::span<const int> shown() const { return std::span(sizes).first(static_cast<std::size_t>(count)); }

  // The first two dimensions make a matrix; the others tell the matrices apart.
  std::int64_t matrices() const { return value_count(std::span(sizes).subspan(2)); }

  // The indices, from 1, of the first value of a matrix, which is counted from 0.
  Dimensions7 indices_of(std::int64_t matrix) const;

  std::string size_text() const;      // "2x3x4"
  std::string matrices_text() const;  // "4 matrices - each of size 2x3"
};

// The line of one array, as its reader or writer sees it.
struct HowMuchDataRequest {
  char action = 'r';  // 'r' read, 'w' write
  int unit = 0;       // 0: the terminal
  char kind = 'r';
  std::optional<Dimensions7> sizes = {};  // may be left out only when a file is read
  char separator = ',';
  bool show_shape = false;  // write the comment that tells the retained sizes
  bool element_names = false;
};

// Reads the line and checks it against the sizes, or announces them on the terminal, or writes the line
// with its comments. Reading a file sets `dftopt` ("xxx" when its line is faulty). Returns nothing when the
// transfer cannot go on.
std::optional<RetainedDimensions> txphmd(const HowMuchDataRequest& request, std::string& dftopt,
                                         Status& status);

// Asks whether a matrix will be typed in "row" or "col" order.
std::string txortr(int dimensions, Status& status);

// Writes the comment heading of a new data file in GAMS form; the action is "top".
void txtbgf(std::string_view action, int unit, Status& status);

}  // namespace yarv
