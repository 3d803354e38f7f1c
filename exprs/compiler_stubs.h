// The report of a call of a routine that only the model compiler has, and the stand-in of the compiler's token
// writer, which the token writer of this folder reaches.
#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv {

// A routine of the model compiler was called: a fault of this program.
void qvncal(std::string_view routine_name, Status& status);

// The model compiler's writer of tokens onto its own stacks; ends the run as a program fault. Like the other
// stubs of the compiler's routines it uses only the status, its last argument, and so takes nothing else.
void zbttk9(Status& status);

}  // namespace yarv
