// Choosing components at the terminal, variable by variable.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv::closure_internal {

// Asks, for each condensed variable, whether all, some or none of its components get the status `to`
// (the answer w shows which may be chosen). The chosen components get the character `chosen` in the
// status list over all components, the others `other`. False when the user's answers fail the choice.
bool chsome(std::string_view from, std::string_view to, char chosen, char other, std::span<char> status_list,
            Status& status);

}  // namespace yarv::closure_internal
