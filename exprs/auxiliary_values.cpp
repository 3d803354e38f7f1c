/*
 * Reports damage in the Auxiliary files and checks numbers against inclusive bounds. A check that
 * passes writes nothing; one that does not ends in the single-value check, which writes the
 * message, the file names when both are known, and the advice, then sets the failure. The refusals
 * return normally, so control goes back to the caller with the routine failed.
 */
#include "exprs/auxiliary_values.h"

#include <algorithm>

#include "frame/common/zgun1.h"

namespace yarv {
namespace {

constexpr std::string_view kAdvice = R"(\n You need to rerun the current version of Zuvel first.)";

// Which of the two holds what does not fit is not known where it is found.
void name_the_files(const Routine& routine) {
  // A unit number of 0 means there is no connection to look up. Unless both files are found,
  // neither is named and the message goes on without this line.
  const Connection* statements = zgun1.axsun == 0 ? nullptr : connection(zgun1.axsun);
  const Connection* tables = zgun1.axtun == 0 ? nullptr : connection(zgun1.axtun);
  if (statements == nullptr || tables == nullptr) return;
  routine.say(R"(  (The Auxiliary files are '%t' and '%t'.))", statements->name(), tables->name());
}

}  // namespace

void refuse_damaged_files(const Routine& routine, std::string_view reason) {
  routine.say(R"(\n \%\% The Auxiliary files are damaged.)");
  name_the_files(routine);
  routine.say(kAdvice);
  // A failure already in the status, such as one from writing the message, is kept; the reason
  // does not replace it.
  if (!routine.failed()) routine.fail(reason);
}

void refuse_damaged_record(const Routine& routine, int unit, std::string_view reason) {
  routine.say(R"(\n \%\% The Auxiliary files are damaged.)");
  say_file_is_damaged(unit, routine.status());
  routine.say(kAdvice);
  if (!routine.failed()) routine.fail(reason);
}

void refuse_damaged_auxiliary_file(const Routine& routine, int unit, std::string_view title,
                                   std::span<const std::string> where) {
  routine.say(R"(\n \%\% The Auxiliary files are damaged.)");
  routine.say(R"(   The Auxiliary %t file '%t':)", title, file_name_of(unit));
  for (const std::string& line : where) routine.say("   %t", line);
  routine.say(kAdvice);
  if (!routine.failed()) routine.fail("E-Damaged Auxiliary file");
}

bool auxiliary_value_ok(const Routine& routine, std::string_view what, std::int64_t value, std::int64_t low,
                        std::int64_t high) {
  // Both ends are allowed: with bounds 1 to 5, 5 passes and 6 is refused. If low exceeds high, no
  // value passes.
  if (value >= low && value <= high) return true;
  routine.say(R"(\n \%\% The Auxiliary files are damaged:\n    %t is %i\b but should be from %i to %i.)",
              what, value, low, high);
  name_the_files(routine);
  routine.say(kAdvice);
  if (!routine.failed()) routine.fail("E-Bad value on Auxiliary file");
  return false;
}

bool auxiliary_value_ok(const Routine& routine, std::string_view what, std::string_view name,
                        std::int64_t value, std::int64_t low, std::int64_t high) {
  return (value >= low && value <= high) || auxiliary_value_ok(routine, concat(what, name), value, low, high);
}

bool auxiliary_values_ok(const Routine& routine, std::string_view header, std::span<const int> values,
                         std::int64_t low, std::int64_t high) {
  // Only the first bad entry is reported, counted from 1: for 3, 9, 12 with bounds 1 to 5, the
  // message names entry 2 with value 9. An empty header passes.
  const auto bad = std::ranges::find_if(values, [=](int value) { return value < low || value > high; });
  if (bad == values.end()) return true;
  return auxiliary_value_ok(routine,
                            concat("entry ", qvaitc(bad - values.begin() + 1), " of header \"", header, "\""),
                            *bad, low, high);
}

}  // namespace yarv
