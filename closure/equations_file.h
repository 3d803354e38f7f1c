// The Equations file: the linearised equation system of the condensed model in column order, with the
// model information that tells a later run what its rows and columns stand for.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"

namespace yarv {

// What the model-information headers that Equations and Solution files share tell of the model (rdneqsl).
// An amount is -1 when its header is absent.
struct ModelInformationCounts {
  int variables = 0;
  int largest_variable = 0;  // components of the largest variable
  int argument_sets = -1;    // the amount under VCAR
  bool sets_found = false;   // STNM; with ELST, also its names, sizes and labels read
  int sets = 0;
  bool element_list = false;
  int element_names = 0;
  bool variable_labels = false;  // VCLB, looked for only with VCAR
  bool subsets_found = false;    // SSLS ("ha") or SSI1 ("4b"), and SSMP
  int subset_amount = -1;
  int subset_mappings = -1;
};

// Reads those headers of the file; the write type is the file's own. No write type is passed in: the one run
// that reads these headers, a run using an existing Equations file, always takes it from the file.
ModelInformationCounts rdneqsl(int unit, Status& status);

struct EquationsFileCounts {
  int variables = 0;  // of the condensed system
  int rows = 0;
  int columns = 0;  // the amount under CPTR
  int nonzeros = 0;
  ModelInformationCounts model;
  int equation_names = -1;     // the amount under EQNM
  int equation_arguments = 0;  // the amount under EQAR
  bool equation_labels = false;
};

// The sizes of an existing Equations file, read before the run's arrays are sized (rdneq). The write type is
// the file's own, as for rdneqsl: the run that uses the file always takes it from the file.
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

// Writes the type letters ('p' percentage change, 'c' change) of the condensed and backsolved variables ('b'),
// of the condensed ones ('c') or of all ('?') as header VCTP in the file's write type.
void wrvctp(int unit, std::string_view write_type, char which, std::span<const char> letters, Status& status);

// Writes the equation system of the run to the Equations file on zgun1.eqsun once per run: the model
// information headers, the check and the system headers. A row without entries keeps the file and stops the
// run with "E-One row is zero"; any other failure after the model information deletes the file.
void zgoreq(Status& status);

// Reads the equation system of an existing Equations file into the store (zgmnz::eqcoef, eqrow, eqcol,
// eqnz) and dqinc5::colptr, checked against the model and the store's room. The run reads the one system of
// the file into the start of the store, its first entry at position 1 and its first column pointer at column 1,
// so there is no first position or first column to pass or check, and the pointers are kept as stored.
void rdeq4(int unit, Status& status);

}  // namespace yarv
