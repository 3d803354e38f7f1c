/*
 * Each function reads its answer straight from the dqinc5 tables and keeps no state, so results
 * follow any change to those tables.
 */
#include "datafiles/internal/logical_files.h"

#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv::logical_files {

int extra_row() { return dqinc5::numfl + 1; }

// With 12 model rows the extra row is 13, so a table limit of 12 fails the check and one of 13
// passes.
bool has_extra_row(std::string_view check_code, const Routine& routine) {
  return Checker(routine).at_most(extra_row(), dqinc5::mmnfl, check_code);
}

bool is_input(int row) { return dqinc5::flsm(row) && (dqinc5::fltyp(row) == "old" || dqinc5::fltyp(row) == "wuv"); }

bool is_header_input(int row) { return is_input(row) && dqinc5::flfm(row) == 'h'; }

bool is_updated(int row) { return dqinc5::fludst(row) == 'y' || dqinc5::fltyp(row) == "wuv"; }

int first_text_input() {
  for (int row = 1; row <= dqinc5::numfl; ++row) {
    if (is_input(row) && dqinc5::flfm(row) == 't') return row;
  }
  return 0;
}

std::string_view file_type(int row) { return dqinc5::flfm(row) == 'h' ? "header" : "formatted"; }

}  // namespace yarv::logical_files
