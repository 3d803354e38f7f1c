#include "exprs/internal/stack_values.h"

#include <algorithm>
#include <array>

namespace yarv::stack_values {

std::vector<TokenWord> words(int first, int last) {
  std::vector<TokenWord> result;
  for (int position = first; position <= last; ++position) result.push_back(zbstack::vesk.at(position));
  return result;
}

TokenWord single(std::string_view kind, std::string_view characters) {
  std::array<TokenWord, 1> record;
  // The rewriters pass operator codes and constants of at most three characters, which one record always
  // holds, so the writer cannot fail here and there is no failure of it for the rewriter to pass up.
  Status status;
  zbttk0(record, "MMVESK", 1, kind, 0, characters, false, status);
  return record[0];
}

// Twice the top, as the growth rule has it; at least one place, so that an empty group of no capacity still
// gets room for the push.
bool room_for_value(const Routine& routine) {
  if (zbstack::tpvtsk < zbstack::mmvtsk) return true;
  zbstack::zbavtk("d", std::max(2 * zbstack::tpvtsk, 1), zbstack::tpvtsk + 1, routine.status());
  return !routine.failed();
}

// The same rule for the operators.
bool room_for_operator(const Routine& routine) {
  if (zbstack::tpopsk < zbstack::mmopsk) return true;
  zbstack::zbaopk("d", std::max(2 * zbstack::tpopsk, 1), zbstack::tpopsk + 1, routine.status());
  return !routine.failed();
}

bool one_of(const OperatorCode& word, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view each) { return word == each; });
}

}  // namespace yarv::stack_values
