#pragma once

// What the generated statement routines and the main program call while a pass runs.
#include "statements/arithmetic_problems.h"
#include "statements/array_copies.h"
#include "statements/array_sizes.h"
#include "statements/assertions.h"
#include "statements/compact_lists.h"
#include "statements/component_names.h"
#include "statements/component_numbers.h"
#include "statements/data_statements.h"
#include "statements/equation_entries.h"
#include "statements/model_arrays.h"
#include "statements/pass_context.h"
#include "statements/range_checks.h"
#include "statements/statement_run.h"
#include "statements/value_writer.h"
