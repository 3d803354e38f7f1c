// The backsolve and update groups. Each consumes its own records of the Auxiliary Statement file.
#pragma once

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// The substituted-out variables of one result column; called in this order, just after the marker "BBSL".
void m00026(PassContext& context, int column, Status& status);
void m00027(PassContext& context, int column, Status& status);
void m00028(PassContext& context, int column, Status& status);

// The updates, just after the marker "BUPD". They clear `context.range` when the step cannot be carried on.
void m00029(PassContext& context, Status& status);
void m00030(PassContext& context, Status& status);

}  // namespace yarv
