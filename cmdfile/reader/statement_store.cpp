#include "cmdfile/statement_store.h"

#include <cstdlib>

namespace yarv {

namespace qvcm {

void qvalcm(std::string_view action, int statements, int characters, Status& status) {
  const Routine routine("QVALCM", status);
  // The lists of arrays that the helpers take are a little memory of their own: without it the routine fails
  // as it would without the arrays, with its report and its trace, not by an exception out of it.
  if (same_text(action, "d")) {
    if (!with_array_list(routine, [&] { return free_group(routine, {cmst, cmen, cmch}); })) return;
  } else if (!same_text(action, "p")) {
    return routine.internal_error("E-Unexpected ACTION");
  }
  with_work_arrays(routine, [&] {
    if (allocate_group(routine, {cmst, cmen}, statements, mmcm))
      allocate_group(routine, {cmch}, characters, mmcmch);
  });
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
