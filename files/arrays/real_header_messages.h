// Messages that the readers of real headers share.
#pragma once

#include <string_view>

#include "files/header_array/description.h"
#include "frame/frame.h"

namespace yarv {

// False, after saying what it holds instead, for a header of integers or strings.
inline bool holds_reals(const Description& description, std::string_view header, const Routine& routine) {
  if (description.type != "2I" && description.type != "1C") return true;
  routine.say(R"(\n Expected real data, found %t data)", description.type == "2I" ? "integer" : "character");
  routine.say("  at header '%s'.", header);
  return false;
}

inline void announce_sparse_read(const Description& description, std::string_view header,
                                 const Routine& routine) {
  if (description.storage == "SPSE" && qvbas1::echosparseheaderreadswrites) {
    routine.say(R"( [Reading sparse header "%t".])", header);
  }
}

}  // namespace yarv
