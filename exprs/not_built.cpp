/*
 * Both routines only hand their name and status to not_built; zbrwov2 returns no operands.
 */
#include "exprs/stored_statement.h"

namespace yarv {

std::optional<Operands> zbrwov2(TokenRecords, std::string_view, std::string_view, int, Status& status) {
  not_built("zbrwov2", status);
  return std::nullopt;
}

void zbcndm2(TokenRecords, Status& status) { not_built("zbcndm2", status); }

}  // namespace yarv
