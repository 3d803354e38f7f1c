#include "frame/checks.h"

#include "frame/allocation.h"
#include "frame/connection.h"
#include "frame/internal/settings_store.h"
#include "frame/routine.h"
#include "frame/state_reset.h"
#include "frame/text.h"

namespace yarv {
namespace {

// A code that does not begin with E is a calling error, reported without testing anything.
bool code_is_usable(const Routine& routine, std::string_view code) {
  if (code.starts_with('E')) return true;
  qvto2(R"( \%\%WARNING in subroutine '%t')", R"(\n  ERRVAL is \b'%t'.)", routine.name(), code, 0, 0,
        routine.status());
  // Only TSTLEI counts the warning when the warning could not be written.
  if (routine.status().failed() && routine.name() != "TSTLEI") {
    routine.trace();
    return false;
  }
  count_warning();
  // The status is made in memory, as the warning's lines before it are: a refusal of that memory goes up as
  // std::bad_alloc, as one of theirs does, to a caller that guards its work memory or to the run driver.
  const std::string_view previous = routine.status().text();
  routine.status() = concat("E", previous.substr(previous.empty() ? 0 : 1));
  return false;
}

enum class Culprit { program, file };

// The two pieces of a report, and its values: two integers, or two texts.
struct Report {
  std::string_view piece1;
  std::string_view piece2;
};

void write_report(const Report& report, std::int64_t a, std::int64_t b, Status& status) {
  qvto2(report.piece1, report.piece2, " ", " ", a, b, status);
}

void write_report(const Report& report, std::string_view a, std::string_view b, Status& status) {
  qvto2(report.piece1, report.piece2, a, b, 0, 0, status);
}

template <class Value>
void check(const Routine& routine, bool passed, const Report& report, Value a, Value b, std::string_view code,
           Culprit culprit = Culprit::program) {
  if (!code_is_usable(routine, code) || passed) return;
  // A status that holds an error already is the caller's, carried up from a read whose count is being checked
  // (tsteqi(r1r1bd(unit, ..., status), n, ...)): the formatter would stop the run over that error, so the
  // report is left out and the check returns through its trace line with the caller's error.
  if (routine.status().failed()) return routine.trace();
  write_report(report, a, b, routine.status());
  // The integer checks end with the error of a report that could not be written; the check of two texts
  // goes on to its own verdict, which replaces that error.
  if (routine.name() != "TSTEQC" && routine.failed()) return;
  // The status from the code is made in memory, as the report before it is: a refusal of that memory goes
  // up as std::bad_alloc, as one of the report's does, and the run ends as a lack of memory.
  if (culprit == Culprit::program) return routine.internal_error(dcdev(code));
  refuse_damaged_file(dcdev(code), routine);
}

constexpr Report unequal_integers{R"(\n \%\% Two unequal integers should have been equal.)",
                                  R"(\n  Their values are %i and %i.\n)"};
constexpr Report greater_integer{R"(\n \%\% One integer with value %i)",
                                 R"(\b  should not have been greater than %i.\n)"};
constexpr Report unequal_texts{R"(\n \%\% Unequal character variables should have been equal.)",
                               R"(\n  Their values are \b'%t' and \b'%t'.\n)"};

void compare_texts(const Routine& routine, std::string_view a, std::string_view b, std::string_view code,
                   Culprit culprit) {
  if (a.size() != b.size()) {
    qvto2(R"( \%\%WARNING in subroutine '%t')", R"(\n  Unequal lengths %i and %i.)", "TSTEQC", " ",
          std::ssize(a), std::ssize(b), routine.status());
    // A warning that could not be written ends the check with the write error: the warning status would
    // replace that error, and the run would go on without its output.
    if (routine.failed()) return;
    count_warning();
    routine.status() = "W-Warning in TSTEQC";
  }
  check(routine, same_text(a, b), unequal_texts, a, b, code, culprit);
}

// Where the last record that the run read came from.
struct LastRead {
  int unit = 0;
  int header_unit = 0;
  std::string header;
};
LastRead last_read;
const StateReset last_read_reset{[] { last_read = {}; }};

}  // namespace

void note_record_read(int unit) { last_read.unit = unit; }

void note_header_found(int unit, std::string_view header) {
  last_read.header_unit = unit;
  last_read.header = header;
}

void say_file_is_damaged(Status& status) { say_file_is_damaged(last_read.unit, status); }

void refuse_damaged_file(std::string_view reason, const Routine& routine) {
  say_file_is_damaged(routine.status());
  // A line that cannot be written ends the routine with the write error, which the refusal would hide.
  if (!routine.failed()) routine.fail(reason);
}

// The lines and the header's text take memory from the heap: without it, the report fails for want of memory
// under its own name, and the refusal that would follow is not made (refuse_damaged_file).
void say_file_is_damaged(int unit, Status& status) {
  const Routine routine("CHKFIL", status);
  with_work_arrays(routine, [&] {
    const Connection* file = unit == 0 ? nullptr : connection(unit);
    if (file == nullptr)
      return routine.say(R"(  (What the file holds does not fit together: it may be damaged.))");
    const std::string header = last_read.header_unit == unit ? printable(last_read.header) : "";
    routine.say(R"(  (What the file '%t' holds does not fit together: it may be damaged.))", file->name());
    if (header.empty()) return routine.say("  (The file stands before byte %i.)", file->position());
    routine.say("  (At header '%t', before byte %i.)", header, file->position());
  });
}

void file_tsteqi(std::int64_t a, std::int64_t b, std::string_view code, Status& status) {
  check(Routine("TSTEQI", status), a == b, unequal_integers, a, b, code, Culprit::file);
}

void file_tstlei(std::int64_t a, std::int64_t b, std::string_view code, Status& status) {
  check(Routine("TSTLEI", status), a <= b, greater_integer, a, b, code, Culprit::file);
}

void file_tsteqc(std::string_view a, std::string_view b, std::string_view code, Status& status) {
  compare_texts(Routine("TSTEQC", status), a, b, code, Culprit::file);
}

void tsteqi(std::int64_t a, std::int64_t b, std::string_view code, Status& status) {
  check(Routine("TSTEQI", status), a == b, unequal_integers, a, b, code);
}

void tstlei(std::int64_t a, std::int64_t b, std::string_view code, Status& status) {
  check(Routine("TSTLEI", status), a <= b, greater_integer, a, b, code);
}

void tsteqc(std::string_view a, std::string_view b, std::string_view code, Status& status) {
  compare_texts(Routine("TSTEQC", status), a, b, code, Culprit::program);
}

void incpar(std::int64_t needed, std::int64_t current, std::string_view name, Status& status) {
  if (current >= needed) return;
  const Routine routine("INCPAR", status);
  qvto2(R"(\n (Parameter problem with '%t'.))", R"(\n (Current value is %i but should be at least %i.)\n)",
        name, " ", current, needed, status);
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
