// The extra statements of the Command file.
#pragma once

#include "extra/extra_statements.h"
#include "extra/instruction_records.h"
#include "extra/mapping_entries.h"
#include "extra/mapping_reads.h"
#include "extra/argument_ranges.h"
#include "extra/element_arguments.h"
#include "extra/read_write_instructions.h"
#include "extra/read_write_walk.h"
#include "extra/statement_reading.h"
#include "extra/subset_chains.h"
