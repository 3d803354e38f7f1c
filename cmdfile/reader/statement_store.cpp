#include "cmdfile/statement_store.h"

#include <cstdlib>

namespace yarv {

namespace qvcm {

void qvalcm(std::string_view action, int statements, int characters, Status& status) {
  const Routine routine("QVALCM", status);
  if (action != "p" && action != "d") return routine.internal_error(concat("E-Unexpected ACTION: ", action));
  if (action == "d" && !cmst.allocated()) qvderr(1, status);
  if (action == "p" && cmst.allocated()) qvaerr(iostat::allocation_failed, status);
  if (status.failed()) return routine.fail_as_reported();

  mmcm = statements;
  mmcmch = characters;
  cmst.allocate(mmcm, status);
  if (!status.failed()) cmen.allocate(mmcm, status);
  if (!status.failed()) cmch.allocate(mmcmch, status);
  if (status.failed()) routine.fail_as_reported();
}

void reset() { reset_values(cmflines, ncm, mmcm, mmcmch, cmst, cmen, cmch); }

}  // namespace qvcm

int statement_start(int statement) { return std::abs(qvcm::cmst(statement)); }

bool statement_taken(int statement) { return qvcm::cmst(statement) < 0; }

std::string_view statement_text(int statement) {
  const int start = statement_start(statement);
  const std::span<const char> text = qvcm::cmch.slice(start, qvcm::cmen(statement) - start + 1);
  return {text.data(), text.size()};
}

}  // namespace yarv
