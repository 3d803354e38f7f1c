#include "frame/checks.h"

#include "frame/internal/settings_store.h"
#include "frame/routine.h"

namespace yarv {
namespace {

// A code that does not begin with E is a calling error, reported without testing anything.
bool code_is_usable(const Routine& routine, std::string_view code) {
  if (code.starts_with('E')) return true;
  routine.say(R"( \%\%WARNING in subroutine '%t'\n  ERRVAL is \b'%t'.)", routine.name(), code);
  count_warning();
  const std::string_view previous = routine.status().text();
  routine.status() = concat("E", previous.substr(previous.empty() ? 0 : 1));
  return false;
}

template <class Value>
void check(const Routine& routine, bool passed, std::string_view report, Value a, Value b,
           std::string_view code) {
  if (!code_is_usable(routine, code) || passed) return;
  routine.say(report, a, b);
  if (routine.failed()) return;
  routine.internal_error(dcdev(code));
}

}  // namespace

void tsteqi(std::int64_t a, std::int64_t b, std::string_view code, Status& status) {
  check(Routine("TSTEQI", status), a == b,
        R"(\n \%\% Two unequal integers should have been equal.\n  Their values are %i and %i.\n)", a, b,
        code);
}

void tstlei(std::int64_t a, std::int64_t b, std::string_view code, Status& status) {
  check(Routine("TSTLEI", status), a <= b,
        R"(\n \%\% One integer with value %i\b  should not have been greater than %i.\n)", a, b, code);
}

void tsteqc(std::string_view a, std::string_view b, std::string_view code, Status& status) {
  const Routine routine("TSTEQC", status);
  if (a.size() != b.size()) {
    routine.say(R"( \%\%WARNING in subroutine '%t'\n  Unequal lengths %i and %i.)", "TSTEQC", a.size(),
                b.size());
    if (routine.failed()) return;
    count_warning();
    status = "W-Warning in TSTEQC";
  }
  check(
      routine, same_text(a, b),
      R"(\n \%\% Unequal character variables should have been equal.\n  Their values are \b'%t' and \b'%t'.\n)",
      a, b, code);
}

void incpar(std::int64_t needed, std::int64_t current, std::string_view name, Status& status) {
  if (current >= needed) return;
  const Routine routine("INCPAR", status);
  routine.say(R"(\n (Parameter problem with '%t'.)\n (Current value is %i but should be at least %i.)\n)",
              name, current, needed);
  if (routine.failed()) return;
  routine.internal_error("E-Parameter value problem");
}

int qvwrn(std::string_view action, int value) {
  int& count = settings::integer(settings::warning_count);
  if (action == "st") count = value;
  if (action == "in") count += value;
  return count;
}

}  // namespace yarv
