// Stored expressions and their stacks.
#pragma once

#include "exprs/auxiliary_values.h"
#include "exprs/set_expressions.h"
#include "exprs/stored_statement.h"
