// The equation groups, which fill the linearised system of a step.
#pragma once

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// Each consumes its own records of the Auxiliary Statement file, so they are called in this order, starting
// just after the marker "BEQS".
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
