// The check of arithmetic problems that the LU routines take from their caller.
#pragma once

#include <functional>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Reports the arithmetic problems that the work so far has raised, naming where the work stands ("before
// calling MA50AG for block number 1"), and fails when they are fatal; the step solver passes the check of its
// statements. An empty function checks nothing.
using ArithmeticCheck = std::function<void(std::string_view where, Status& status)>;

}  // namespace yarv
