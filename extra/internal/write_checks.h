// The checks made before anything is written to a Header Array file or to the updated version of one.
#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Reports a conflict of a write of `header` to file `file` (kind 'w') or to its updated version (kind 'u')
// with the writes, transfers and reads recorded so far; a transfer being checked stands in entry numtr + 1.
// Returns whether a conflict was reported.
bool zbswtr(int file, std::string_view header, char kind, Status& status);

}  // namespace yarv
