// Real arrays kept on direct-access work files between the passes of a calculation.
#pragma once

#include <span>

#include "frame/frame.h"

namespace yarv {

// Reads the chain of records that starts at `record` into `array`, of the declared extents `dims`, from the
// start indices `starts`; the sizes stored with the chain must be `expected` ("E-Sizes not as expected").
void r7rdc(int unit, int record, const Dimensions7& dims, std::span<float> array, const Dimensions7& starts,
           const Dimensions7& expected, Status& status);

}  // namespace yarv
