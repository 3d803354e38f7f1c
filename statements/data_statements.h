#pragma once

#include "frame/frame.h"
#include "statements/pass_context.h"

namespace yarv {

struct ExecutedStatement {
  bool iswr = false;  // the statement was a write ...
  int wrig = 0;       // ... with this statement number
};

// Consumes the records of the next read, write or display statement on `context.axsun` and carries
// the statement out if this pass calls for it. Every caller carries out one statement at a time: a group of
// the generated code at the statement's place in model order, or the main program for an extra statement
// whose instruction it has just read. So the call takes no count of statements; and every caller is part of
// this program, whose values live in the model arrays, so it takes no program kind either.
ExecutedStatement zgscrs(PassContext& context, Status& status);

}  // namespace yarv
