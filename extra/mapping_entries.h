// The mappings between sets that the extra statements need.
#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv::table {

// Records that a mapping from `domain` to `codomain` is needed by the generated program (need code 't') or the
// interpreter ('g'), unless it is recorded already. The parser of extra statements does not call it: it
// refuses a set mapping in the arguments of a statement.
void zbaddmf(std::string_view needed_for, int domain, int codomain, Status& status);

}  // namespace yarv::table
