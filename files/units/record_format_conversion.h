// Recognising and converting binary files whose records are framed in the other compiler family's way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// The read code is "lah" (Lahey) or "fuj" (Fujitsu, this program's own), or "laq" or "fuq" to look at the
// first record only. The write code is "lah", "fuj", or blank for no output. True when the input has the
// format of the read code and, with output, has been converted in full; an incomplete output is removed.
bool qvtclf(std::string_view read_code, std::string_view input_name, std::string_view write_code,
            std::string_view output_name, bool quiet, Status& status);

// The codes of `qvtclf` for files that this build cannot read as they are.
struct ForeignFormat {
  std::string_view test_code;
  std::string_view read_code;
  std::string_view write_code;
};

// Nothing for a compiler code whose record format is not known.
std::optional<ForeignFormat> foreign_format(std::string_view compiler_code);

// When the file has the foreign format, makes a temporary copy in this build's own and returns its name.
std::optional<std::string> qvlahcvb(std::string_view name, bool report, Status& status);

}  // namespace yarv
