#include "frame/arithmetic.h"

#include <cfenv>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "frame/allocation.h"
#include "frame/checks.h"
#include "frame/internal/arithmetic_limits.h"
#include "frame/qvbas1.h"
#include "frame/routine.h"

namespace yarv {
namespace {

void print_old_text(std::string_view, std::string_view old_text, Status& status) {
  qvto1("  %t", old_text, 0, status);
}

ManualReferencePrinter manreftt = print_old_text;
const StateReset state_reset{[] { manreftt = print_old_text; }};

void report_problem(const Routine& routine, std::string_view problem, bool in_statement,
                    std::string_view location1, std::string_view location2) {
  const bool fatal = qvbas1::arithmeticproblemfatal;
  if (fatal && in_statement) routine.say(R"(\n    Arithmetic error report\n    -----------------------)");
  routine.say(R"(\n \%\%%t Have encountered the following arithmetic problem(s)\n   %t)",
              fatal ? "" : "WARNING.", problem);
  if (in_statement) return;
  routine.say(R"( This problem occurred \b %t)", location1);
  if (!is_blank(location2)) routine.say(" %t", location2);
  if (routine.status().failed()) return;
  manreftt("qvd9.7.4", "[See section 7.4 of QVD-9 about arithmetic problems.]", routine.status());
}

// The flags are read and written through <cfenv> and the processor's own instructions, which need no
// set-up: there is no register access to make on first use (mxcsr_init) nor a mark that it was made
// (mxcsr_allocated), and so no failure to set it up.

// Clears the six sticky exception flags and leaves the control bits as they are.
void clear_flags() {
#if defined(__x86_64__)
  // The checks run after every component of a backsolve, so this is kept cheap: the x87 unit's flags, which
  // the program's own arithmetic hardly ever raises, are cleared through <cfenv> only when one is raised
  // (its saving and loading of the unit's environment is slow), and the SSE status register is written only
  // when it holds a flag. <cfenv> knows five of the flags: the denormal-operand flag is cleared with them.
  constexpr unsigned int sticky_flags = 0x3F;
  unsigned short x87_status = 0;
  asm volatile("fnstsw %0" : "=am"(x87_status) : : "memory");
  if ((x87_status & sticky_flags) != 0) std::feclearexcept(FE_ALL_EXCEPT);
  const unsigned int sse_status = _mm_getcsr();
  if ((sse_status & sticky_flags) != 0) _mm_setcsr(sse_status & ~sticky_flags);
#else
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

}  // namespace

void set_manual_reference_printer(ManualReferencePrinter printer) { manreftt = printer; }

void print_manual_reference(std::string_view topic, std::string_view old_text, Status& status) {
  manreftt(topic, old_text, status);
}

namespace {

// The problem flags raised, as std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID) gives them: read
// here without a call, since the checks run after every component of a backsolve.
int raised_problem_flags() {
#if defined(__x86_64__)
  unsigned short x87_status = 0;
  asm volatile("fnstsw %0" : "=am"(x87_status) : : "memory");
  return static_cast<int>((x87_status | _mm_getcsr()) & (FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID));
#else
  return std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
#endif
}

}  // namespace

std::string qvaprb(bool clear) {
  const int raised = raised_problem_flags();
  if (clear) clear_flags();
  if (raised == 0) return {};
  std::string text;
  const auto name = [&](int flag, std::string_view problem) {
    if (raised & flag) text += concat(text.empty() ? " " : ", ", problem);
  };
  name(FE_OVERFLOW, "arithmetic overflow");
  name(FE_DIVBYZERO, "division by zero");
  name(FE_INVALID, "invalid operation");
  return text;
}

bool arithmetic_problem_flagged() { return raised_problem_flags() != 0; }

namespace {

bool check_flags(const std::function<void(Status&)>& statement_report, std::string_view location1,
                 std::string_view location2, bool set_error, const Routine& routine) {
  Status& status = routine.status();
  // Two routines' descriptions disagree on the front of this list: the statements' check names the problems with
  // nothing before the first, the reader of the flags puts one blank there. We follow the reader, whose text the
  // component checks and the end of the run show too, so that every report of a problem shows the same list.
  std::string problem = qvaprb(true);
  // The longest text, every problem named, has 75 characters: it always fits the report's 78, so nothing is cut.
  // The integer-overflow flag is read, not cleared: it stays up until a routine that uses it for its own sizes
  // clears it, so with problems as warnings every later check reports the overflow again.
  if (qvbas1::intarithproblem) problem += problem.empty() ? "integer overflow" : ", integer overflow";
  if (problem.empty()) return false;

  const bool fatal = qvbas1::arithmeticproblemfatal;
  if (++qvbas1::numberarithmeticproblemsfound <= most_arithmetic_problems_shown || fatal) {
    report_problem(routine, problem, statement_report != nullptr, location1, location2);
  }
  // A report that could not be written ends the routine there, before a fatal problem is taken as found.
  if (routine.failed()) return false;
  if (!fatal) {
    count_warning();
    status = concat("W-Arithmetic problem - ", problem);
  } else if (set_error) {
    // After a computation the statement's Arithmetic error report has named the problems and the statement, and
    // it ends with a status of its own, "E-Arithmetic error": that is the status the statement, its group and the
    // run stop with. Writing "E-Arithmetic problem - " and the problems over it would give one fault two statuses
    // in its trace; only a check without the report, or a report that left no error, sets that status here.
    if (statement_report) statement_report(status);
    if (!routine.failed()) routine.fail({"E-Arithmetic problem - ", problem});
  }
  return fatal;
}

}  // namespace

bool qvapw3(const std::function<void(Status&)>& statement_report, std::string_view location1,
            std::string_view location2, bool set_error, Status& status) {
  const Routine routine("QVAPW3", status);
  // The list of problems, the statuses made from it and the lines of the report are texts on the heap: memory
  // refused for one ends the check as this routine's allocation failure, with its trace, before a fatal
  // problem is taken as found, as a report that cannot be written does.
  bool fatal = false;
  with_work_arrays(routine,
                   [&] { fatal = check_flags(statement_report, location1, location2, set_error, routine); });
  return fatal;
}

bool qvapw2(std::string_view location1, std::string_view location2, bool set_error, Status& status) {
  const bool fatal = qvapw3(nullptr, location1, location2, set_error, status);
  Routine("QVAPW2", status).trace();
  return fatal;
}

bool qvapsc(bool set_error, const std::function<std::string(Status&)>& component_name,
            std::string_view location, std::string_view prefix, Status& status) {
  if (!arithmetic_problem_flagged()) return false;
  const Routine routine("QVAPSC", status);
  // The component's name and the location made from it are texts on the heap: memory refused for one ends the
  // check as this routine's allocation failure, with its trace, before the problem is reported.
  bool fatal = false;
  with_work_arrays(routine, [&] {
    const std::string component = component_name(status);
    if (routine.failed()) return;
    const std::string where = concat(prefix, " ", trimmed(component), ".").substr(0, 128);
    fatal = qvapw2(location, where, set_error, status);
  });
  routine.trace();
  return fatal;
}

}  // namespace yarv
