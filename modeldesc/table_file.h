// Allocating the model's tables and filling them from the Auxiliary Table file. Start-up calls these
// in the order in which they stand here. Every number that points into another table is checked.
#pragma once

#include <string>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "modeldesc/statement_file_start.h"

namespace yarv {

// Allocates every table whose size the Statement file gives, with room for the extra statements. A step of
// the main program's start, whose trace line it writes.
void allocate_model_tables(const AxsStart& axs, const ExtraStatementCounts& extras, const Routine& routine);

// Allocates the value-restriction list, and allocates and reads the update table. These are steps of the
// main program's start, whose trace line they write.
void read_update_tables(int axtun, const Routine& routine);

struct TableFileValues {
  std::string created;  // creation time of the Table file
  int nucs = 0;         // coefficients 1 to nucs are recomputed on the first post-simulation pass
};

// Reads the statement groups, formulas, index names, coefficients, sets, set expressions, subsets,
// files, reads, transfers and writes.
TableFileValues zgrxt1(int axtun, const AxsStart& axs, Status& status);

// Allocates and reads the mapping table: a step of the main program's start, whose trace line it writes.
void read_mapping_tables(int axtun, const Routine& routine);

// Reads the variables and equations (for a program with a linear system) and the complementarities.
void zgrxt2(int axtun, const AxsStart& axs, Status& status);

}  // namespace yarv
