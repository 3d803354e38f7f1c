// The equation groups, which fill the linearised system of a step.
#pragma once

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// Each consumes its own records of the Auxiliary Statement file, so they are called in this order, starting
// just after the marker "BEQS". A group takes by argument only what is the pass's own: the Auxiliary Statement
// unit and the pass in the context, the shock-entry file with its switch, unit and count. The store, the step
// and calculation counts, the row buffers, the tables and the coefficients it reads from their modules and
// COMMON blocks, as every caller would pass those very ones.
void m00011(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00012(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00013(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00014(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00015(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00016(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00017(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00018(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00019(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00020(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00021(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00022(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00023(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00024(PassContext& context, ShockEntryFile& shock_file, Status& status);
void m00025(PassContext& context, ShockEntryFile& shock_file, Status& status);

}  // namespace yarv
