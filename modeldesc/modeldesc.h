// The model description: Auxiliary files, the tables filled from them, run-time sets and subsets,
// and the run-time arrays.
#pragma once

#include "modeldesc/auxiliary_files.h"
#include "modeldesc/data_file_units.h"
#include "modeldesc/dqinc1.h"
#include "modeldesc/element_codes.h"
#include "modeldesc/element_file.h"
#include "modeldesc/extra_instructions.h"
#include "modeldesc/mapping_table.h"
#include "modeldesc/model_memory.h"
#include "modeldesc/pass_schedule.h"
#include "modeldesc/result_buffers.h"
#include "modeldesc/run_tables.h"
#include "modeldesc/set_expression.h"
#include "modeldesc/sets.h"
#include "modeldesc/simulation_arrays.h"
#include "modeldesc/statement_file_start.h"
#include "modeldesc/subsets.h"
#include "modeldesc/table_file.h"
#include "modeldesc/work_arrays.h"
#include "modeldesc/work_file_swapping.h"
