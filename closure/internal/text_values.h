// The one array of a text data file, read for a closure or a shock statement.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "frame/frame.h"

namespace yarv::closure_internal {

struct TextValues {
  bool opened = false;
  bool read = false;       // the values were read
  std::int64_t count = 0;  // values on the file (the product of its sizes)
  Dimensions7 sizes = kOnes7;
  std::vector<float> values;
  // The file holds one array: when lines with values follow it, the number (from 1) of the first, which the
  // caller may warn of. 0 when none follows.
  std::int64_t first_line_not_read = 0;
  // Lines on which the reader skipped values after the last it took (the end of a spreadsheet's row or of a
  // list read free-form), and the number of the first; 0 when none.
  int lines_with_values_skipped = 0;
  std::int64_t first_line_with_values_skipped = 0;
};

// Opens the file (quietly), learns the size of its array from its "how much data" line, and reads the array
// when it holds at most `limit` values. The file is closed again. A step of the routine that wants the
// values, whose trace line it writes on an error. With `room_told_by_reader` a larger array is handed to the
// reader all the same, which tells the user that the room named `capacity_name` is too small; it is not read.
// `before` places of that room are taken already: the room left is `limit`, and the reader's message names
// `before` + `limit` as the capacity and `before` + the values on the file as the places needed.
TextValues read_text_values(const std::string& name, std::string_view capacity_name, std::int64_t limit,
                            const Routine& routine, bool room_told_by_reader = false,
                            std::int64_t before = 0);

// The same for a file that the caller has opened (formatted) on the unit under that name.
TextValues read_opened_text_values(int unit, const std::string& name, std::string_view capacity_name,
                                   std::int64_t limit, const Routine& routine, bool room_told_by_reader = false,
                                   std::int64_t before = 0);

// The same for an array that must hold exactly `size` values: an array of another size is not read, and
// `count` tells its size.
TextValues read_text_values_of_size(const std::string& name, std::string_view capacity_name, std::int64_t size,
                                    const Routine& routine);

// What the warnings call the file: "Shock file" and "shock file", or those of a closure values file.
struct TextFileKind {
  std::string_view title;
  std::string_view name;
};
inline constexpr TextFileKind kShockFile{"Shock file", "shock file"};
inline constexpr TextFileKind kClosureValuesFile{"Closure values file", "closure values file"};

// A shock or closure values file holds one array: warns, here and again at the end of the run, when lines with
// values follow the array read from the file, and when the reader skipped values on the lines it read.
void warn_of_lines_not_read(const std::string& name, const TextValues& text, const Routine& routine,
                            const TextFileKind& kind = kShockFile);

}  // namespace yarv::closure_internal
