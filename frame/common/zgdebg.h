// The numbered debug switches, set by "-deb=" or by the Command file.
#pragma once

#include "frame/array.h"
#include "frame/state_reset.h"

namespace yarv::zgdebg {

constexpr int switch_count = 400;

constexpr int keep_work_files = 124;

// debg(k) is switch k.
inline Array<bool> debg(switch_count);

inline void reset() { debg.fill(false); }
inline const StateReset state_reset{reset};

}  // namespace yarv::zgdebg
