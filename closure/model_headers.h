// The model headers that the Equations, Environment and Solution files share: MODL and VARS with VNCP.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// The model's name, version number and identifier.
void wmodel(int unit, std::string_view write_type, Status& status);

// The names and numbers of components of the variables of a kind: 'c' condensed, 'b' condensed and
// backsolved, '?' unqualified.
void wrvars(int unit, std::string_view write_type, char kind, std::span<const FixedText<15>> names,
            std::span<const int> components, Status& status);

}  // namespace yarv
