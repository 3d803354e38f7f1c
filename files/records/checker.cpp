/*
 * Compares values and, on a mismatch, lets file_ pick the reporter that sets the routine's status;
 * the false result then ends an && chain.
 */
#include "files/records/checker.h"

#include "files/records/record.h"

namespace yarv {

bool Checker::at_most(std::int64_t a, std::int64_t b, std::string_view code) const {
  // Equal values pass: 7 against 7 holds, 8 against 7 is reported.
  if (a <= b) return true;
  (file_ ? file_tstlei : tstlei)(a, b, code, routine_.status());
  routine_.fail_as_reported();
  return false;
}

bool Checker::equal(std::int64_t a, std::int64_t b, std::string_view code) const {
  if (a == b) return true;
  (file_ ? file_tsteqi : tsteqi)(a, b, code, routine_.status());
  routine_.fail_as_reported();
  return false;
}

bool Checker::blank(std::string_view tag, std::string_view code) const {
  // A short tag is padded only for the report.
  if (is_blank(tag)) return true;
  (file_ ? file_tsteqc : tsteqc)(padded(tag, blank_tag.size()), blank_tag, code, routine_.status());
  routine_.fail_as_reported();
  return false;
}

}  // namespace yarv
