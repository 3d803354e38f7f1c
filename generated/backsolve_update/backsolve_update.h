// The backsolve and update groups. Each consumes its own records of the Auxiliary Statement file.
#pragma once

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// The substituted-out variables of one result column, from the results of the others that stand in the
// variables' arrays; called in this order, just after the marker "BBSL". The caller has put the column's results
// in place, and adds the whole column, backsolved variables included, into the calculation's result afterwards.
void m00026(PassContext& context, Status& status);
void m00027(PassContext& context, Status& status);
void m00028(PassContext& context, Status& status);

// The updates, just after the marker "BUPD". They leave each updated coefficient's new values in its update
// array and write them out when `context.wtupd` says so. A range check that clears `context.range.contsi`
// ends the group at once, without an error.
void m00029(PassContext& context, Status& status);
void m00030(PassContext& context, Status& status);

}  // namespace yarv
