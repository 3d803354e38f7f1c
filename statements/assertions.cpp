#include "statements/assertions.h"

#include <numeric>

#include "frame/common/zgbas1.h"
#include "modeldesc/modeldesc.h"
#include "statements/arithmetic_problems.h"
#include "statements/component_names.h"
#include "statements/internal/failure_values.h"

namespace yarv {
namespace {

int assertion_line() { return dqinc5::iglno(aritherror::currentigno); }

bool warning_limit_passed() { return zgbas1::doasch == 'w' && zgbas1::naswn > zgbas1::mxaswn; }

std::span<const int> objects_of_statement(int igno) {
  const std::span<const int> earlier = dqinc5::ncsrig.slice(1, igno - 1);
  return dqinc5::csrig.slice(std::accumulate(earlier.begin(), earlier.end(), std::int64_t{1}),
                             dqinc5::ncsrig(igno));
}

void save_assertion_values(int igno, std::string_view label, const Routine& routine) {
  const std::span<const int> entries = objects_of_statement(igno);
  // A statement that owns no entries has no first entry: the entry at its place is the next statement's, which
  // would be taken for this one's marker (and beyond the table for the last statement). It is told as a
  // statement without information.
  if (entries.empty() || entries.front() != dqinc5::kAssertionMark) {
    routine.say(R"( \%\%  [Unable to write values - the formula is NOT\n)"
                "     an assertion OR no information yet in csrig()]");
    return routine.trace();
  }
  const SavedValues saved = save_failure_values(entries.subspan(1), " in assertion ", label, routine);
  if (routine.status().failed() || saved.headers.empty()) return;
  routine.say(R"( [Have written coeff/var values to %t\n  of file "%t".])", saved.headers,
              zgbas1::assertfailfilename);
  routine.trace();
}

void close_assertion(std::string_view label, bool& holds, const Routine& routine) {
  Status& status = routine.status();
  const int suppressed = zgbas1::numassfailpos - zgbas1::mxassfailpos;
  if (suppressed > 0 && !warning_limit_passed()) {
    routine.say(R"(\n [Suppressed another %i positions where assertion failed.])", suppressed);
  }
  if (is_blank(label)) {
    routine.say(R"(\n Assertion at line number %i does not hold. ZUV file is\b  "%t".)", assertion_line(),
                zgbas1::zuvfilename);
  } else {
    routine.say(R"(\n Assertion "%t" does not hold.)", label);
    routine.say(R"( This Assertion is at line number %i in the ZUV file\b  "%t".)", assertion_line(),
                zgbas1::zuvfilename);
  }
  if (routine.failed()) return;
  zgasfcv(aritherror::currentigno, label, status);
  if (routine.failed()) return;
  if (zgbas1::doasch != 'w') return routine.fail("E-Assertion does not hold");
  ++zgbas1::naswn;
  holds = true;
}

}  // namespace

void zgasf1(bool& holds, std::string_view label, std::span<const int> positions, std::span<const int> sets,
            Status& status) {
  const Routine routine("ZGASF1", status);
  holds = false;
  ++zgbas1::numassfailpos;
  if (zgbas1::doasch == 'n' || zgbas1::numassfailpos > zgbas1::mxassfailpos || warning_limit_passed()) return;
  // The text of the elements is made on the heap, and so are the lines that show the position: memory refused
  // for them is this routine's allocation failure, with its report and trace line, not an exception out of it
  // past them.
  with_work_arrays(routine, [&] {
    if (is_blank(label)) {
      routine.say(R"(\n \%\% The assertion at line number %i does not hold)", assertion_line());
    } else {
      routine.say(R"(\n \%\% Assertion "%t" does not hold)", label);
    }
    if (routine.failed() || sets.empty()) return;
    const std::string elements = qvatc2(positions, sets, ",", true, status);
    routine.say("  when %t %t.", sets.size() == 1 ? "quantifier is" : "quantifiers are", elements);
  });
  routine.trace();
}

void zgasf2(std::string_view label, bool& holds, Status& status) {
  const Routine routine("ZGASF2", status);
  // The closing lines are made on the heap: memory refused for them is this routine's allocation failure,
  // with its report and trace line once, not an exception out of it past them.
  with_work_arrays(routine, [&] { close_assertion(label, holds, routine); });
}

void zgasfcv(int igno, std::string_view label, Status& status) {
  const Routine routine("ZGASFCV", status);
  // The headers' names and the line that names them are made on the heap, as are the texts of the values
  // written: memory refused for any of them is this routine's allocation failure, with its report and trace
  // line, not an exception out of it past them.
  with_work_arrays(routine, [&] { save_assertion_values(igno, label, routine); });
}

}  // namespace yarv
