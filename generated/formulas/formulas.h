// The statement groups that make the sets, read the data and compute the model's coefficients.
//
// A pass runs them in order, with the Auxiliary Statement file standing after the marker "BCBC". Every
// statement consumes its own records there, whether it is carried out or not.
#pragma once

#include <array>

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// The sets pass. In the preliminary pass it also allocates every coefficient.
void m00001(PassContext& context, Status& status);

// The model's own coefficients. Group 5 ends with the range checks of the data.
void m00002(PassContext& context, Status& status);
void m00003(PassContext& context, Status& status);
void m00004(PassContext& context, Status& status);
void m00005(PassContext& context, Status& status);

// The coefficients introduced during condensation.
void m00006(PassContext& context, Status& status);
void m00007(PassContext& context, Status& status);
void m00008(PassContext& context, Status& status);
void m00009(PassContext& context, Status& status);
void m00010(PassContext& context, Status& status);

inline constexpr std::array formula_groups{m00001, m00002, m00003, m00004, m00005,
                                           m00006, m00007, m00008, m00009, m00010};

}  // namespace yarv
