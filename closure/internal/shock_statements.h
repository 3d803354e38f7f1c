// The shock statements of the Command file.
#pragma once

#include "frame/frame.h"

namespace yarv::closure_internal {

// Takes every shock statement and leaves the shocked list (dqinc1::shcomp, dqinc5::shlst, dqinc5::tshlst)
// and the shock values (dqinc5::shock, dqinc5::tshock) in the order of the shocked list.
void cmchsh(bool auto_shocks, Status& status);

}  // namespace yarv::closure_internal
