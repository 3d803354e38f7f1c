// Explaining why the operands of "+" or "-" in a set expression do not suit the operator.
#pragma once

#include "modeldesc/model_memory.h"
#include "modeldesc/set_expression.h"

namespace yarv {

// Where a set's expression lies among those of all sets.
struct ExpressionPlace {
  int start = 0;              // position of its first term
  int singletons_before = 0;  // one-element operands of earlier sets
};

struct FailedSetTest {
  char symbol = ' ';
  int left = 0;  // the operands, as entries of the set stack
  int right = 0;
  ElementName element;  // the first of the right operand to fail the test
};

// For a set of the model the routine fails; for an extra statement the status stays clean.
void report_failed_set_test(const Routine& routine, const SetExpressionRequest& request,
                            const ExpressionPlace& place, const FailedSetTest& test);

}  // namespace yarv
