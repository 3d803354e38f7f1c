// The Equations file: the linearised equation system of the condensed model in column order, with the
// model information that tells a later run what its rows and columns stand for.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"

namespace yarv {

struct EquationsFileCounts {
  int variables = 0;  // of the condensed system
  int rows = 0;
  int columns = 0;  // the amount under CPTR
  int nonzeros = 0;
};

// The sizes of an existing Equations file, read before the run's arrays are sized (rdneq).
EquationsFileCounts rdneq(int unit, Status& status);

// The name, version and identifier of the model that wrote the file (rmodel with the file's write type).
ModelIdentity rmodel(int unit, Status& status);

// What the structure check of the whole equation system found.
struct EquationsMatrixFindings {
  bool row_without_entries = false;
  bool row_all_zero = false;
  bool column_without_entries = false;
  bool column_all_zero = false;
};

// The structure check of the whole system ("eqs"): entries 1..zgmnz::eqnz of the store are put into column
// order (dqinc5::colptr filled), and rows and columns without entries or with only zero entries are
// reported: rows by their equations, columns by number.
EquationsMatrixFindings eqrcz2_equations(int rows, int columns, Status& status);

// Writes the system headers MODL, VARS, VNCP, NROW, NONZ, RPOS and CPTR of the store, in column order.
void wreq4(int unit, std::string_view write_type, int rows, int columns, int nonzeros, Status& status);

// Writes the equation system of the run to the Equations file on zgun1.eqsun once per run: the model
// information headers, the check and the system headers. A row without entries keeps the file and stops the
// run with "E-One row is zero"; any other failure deletes the file.
void zgoreq(Status& status);

// Reads the equation system of an existing Equations file into the store (zgmnz::eqcoef, eqrow, eqcol,
// eqnz) and dqinc5::colptr, checked against the model and the store's room.
void rdeq4(int unit, Status& status);

}  // namespace yarv
