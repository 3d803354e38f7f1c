#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "exprs/rewriters.h"

namespace yarv {
namespace {

// The operator codes by length, each list with the precedence values of its codes in the same order. From two
// characters on, every code is followed by one blank, so a code can only be found at the start of its entry.
constexpr std::string_view cop1 = "^/*)(";
constexpr std::string_view cop2 = "RN VN RP VP SM R- V- R+ V+ LT LE EQ NE GT GE OR := ";
constexpr std::string_view cop3 = "NOT AND ALL EEQ EFM EUD BEQ BFM BUD ECE BCE ";
constexpr std::string_view cop4 = "ESUM RSUM VSUM VSU( EALL MAXS MINS ";
constexpr std::string_view cop5 = "ECOND BCOND EFARG BFARG RPROD EPROD EMAXS EMINS ";
constexpr std::array<int, 5> vop1 = {5, 40, 40, 100, 102};
constexpr std::array<int, 17> vop2 = {10, 10, 20, 20, 40, 60, 60, 70, 70, 72, 72, 72, 72, 72, 72, 78, 113};
constexpr std::array<int, 11> vop3 = {74, 76, 130, 140, 140, 140, 150, 150, 150, 80, 90};
constexpr std::array<int, 7> vop4 = {80, 90, 90, 90, 120, 90, 90};
constexpr std::array<int, 8> vop5 = {105, 106, 111, 112, 88, 82, 80, 80};
static_assert(cop1.size() == vop1.size() && cop2.size() == 3 * vop2.size() &&
              cop3.size() == 4 * vop3.size() && cop4.size() == 5 * vop4.size() &&
              cop5.size() == 6 * vop5.size());

struct CodeList {
  std::string_view codes;
  std::span<const int> values;
};
constexpr std::array<CodeList, 5> kLists = {
    {{cop1, vop1}, {cop2, vop2}, {cop3, vop3}, {cop4, vop4}, {cop5, vop5}}};

// Refuses the code with a text that names its 6 characters. The text is made in place, so that the refusal
// asks for no memory of its own: what it takes is only that of the lines of the notice and the trace.
void refuse(const Routine& routine, std::string_view start, const OperatorCode& op, std::string_view end) {
  routine.internal_error(joined<status_width>({start, op.view(), end}).trimmed());
}

}  // namespace

int zbprec(const OperatorCode& op, Status& status) {
  const Routine routine("ZBPREC", status);
  const std::size_t blank = op.view().find(' ');
  if (blank == 0 || blank == std::string_view::npos) {
    refuse(routine, "E-Length error for '", op, "'");
    return -1000;
  }
  // A code found at character `at` (from 0) of its list is entry at / (length + 1), each code being followed
  // by its blank; the 1-character codes have none.
  const std::size_t length = blank;
  const CodeList& list = kLists[length - 1];
  const std::size_t at = list.codes.find(op.view().substr(0, length));
  if (at != std::string_view::npos) return list.values[length == 1 ? at : at / (length + 1)];
  refuse(routine, "E-Unknown operator: ", op, "");
  return -1000;
}

void zbpsop(std::span<const TokenWord> store, int p, int q, Status& status) {
  const Routine routine("ZBPSOP", status);
  const int count = q - p;
  if (zbstack::tpoesk + count > zbstack::mmoesk) {
    // The regrowth's report is made on the heap: a lack of memory for it is this routine's allocation
    // failure, traced once, and nothing is pushed.
    with_work_arrays(routine, [&] {
      zbstack::zbaoek("d", 2 * (zbstack::tpoesk + count), zbstack::tpoesk + count, status);
      routine.trace();
    });
    if (routine.failed()) return;
  }
  for (int word = 1; word <= count; ++word) {
    zbstack::oesk.at(zbstack::tpoesk + word) = store[static_cast<std::size_t>(p + word - 2)];
  }
  zbstack::tpoesk += count;
  zbstack::oelsk.at(zbstack::tpopsk) = count;
}

}  // namespace yarv
