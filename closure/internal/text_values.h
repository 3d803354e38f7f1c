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
};

// Opens the file (quietly), learns the size of its array from its "how much data" line, and reads the array
// when it holds at most `limit` values. The file is closed again. A step of the routine that wants the
// values, whose trace line it writes on an error. With `room_told_by_reader` a larger array is handed to the
// reader all the same, which tells the user that the room named `capacity_name` is too small; it is not read.
TextValues read_text_values(const std::string& name, std::string_view capacity_name, std::int64_t limit,
                            const Routine& routine, bool room_told_by_reader = false);

// The same for an array that must hold exactly `size` values: an array of another size is not read, and
// `count` tells its size.
TextValues read_text_values_of_size(const std::string& name, std::string_view capacity_name, std::int64_t size,
                                    const Routine& routine);

}  // namespace yarv::closure_internal
