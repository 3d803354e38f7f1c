// Stored expressions and their stacks.
#pragma once

#include "exprs/auxiliary_values.h"
#include "exprs/compiler_stubs.h"
#include "exprs/expression_stacks.h"
#include "exprs/rewriters.h"
#include "exprs/set_expressions.h"
#include "exprs/statement_parts.h"
#include "exprs/statement_table.h"
#include "exprs/statement_table_groups.h"
#include "exprs/stored_statement.h"
#include "exprs/tokens.h"
