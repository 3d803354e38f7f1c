#include "exprs/auxiliary_values.h"

#include <algorithm>

namespace yarv {
namespace {

constexpr std::string_view kAdvice = R"(\n You need to rerun the current version of Zuvel first.)";

}  // namespace

void refuse_damaged_files(const Routine& routine, std::string_view reason) {
  routine.say(R"(\n \%\% The Auxiliary files are damaged.)");
  routine.say(kAdvice);
  routine.fail(reason);
}

bool auxiliary_value_ok(const Routine& routine, std::string_view what, std::int64_t value, std::int64_t low,
                        std::int64_t high) {
  if (value >= low && value <= high) return true;
  routine.say(R"(\n \%\% The Auxiliary files are damaged:\n    %t is %i\b but should be from %i to %i.)",
              what, value, low, high);
  routine.say(kAdvice);
  routine.fail("E-Bad value on Auxiliary file");
  return false;
}

bool auxiliary_values_ok(const Routine& routine, std::string_view header, std::span<const int> values,
                         std::int64_t low, std::int64_t high) {
  const auto bad = std::ranges::find_if(values, [=](int value) { return value < low || value > high; });
  if (bad == values.end()) return true;
  return auxiliary_value_ok(routine,
                            concat("entry ", qvaitc(bad - values.begin() + 1), " of header \"", header, "\""),
                            *bad, low, high);
}

}  // namespace yarv
