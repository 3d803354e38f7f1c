#include <array>

#include "exprs/internal/stack_values.h"
#include "exprs/rewriters.h"

namespace yarv {
namespace {

struct GroupPair {
  std::string_view opening;
  std::string_view closing;
  std::string_view types;  // that the value inside may have
};

constexpr std::array<GroupPair, 14> kPairs = {{
    {"BEQ", "EEQ", "rvz"},
    {"BUD", "EUD", "0r"},
    {"BFM", "EFM", "0r"},
    {"RSUM", "ESUM", "01r"},
    {"VSUM", "ESUM", "vz"},
    {"ALL", "EALL", "rvz01"},
    {"BCOND", "ECOND", "l"},
    {"(", ")", "rvz01l"},
    {"BFARG", "EFARG", "01r"},
    {"BCE", "ECE", "01rvz"},
    {"BCE", "ESUM", "01rvz"},
    {"RPROD", "EPROD", "r"},
    {"MAXS", "EMAXS", "r"},
    {"MINS", "EMINS", "r"},
}};

bool in(char type, std::string_view types) { return types.find(type) != std::string_view::npos; }

void pop_opening(int opening_words) {
  zbstack::tpoesk -= opening_words;
  zbstack::tpopsk -= 1;
}

// The condition of a grouped operation joins the records of that operation's opening on the operator words.
void hand_over(std::span<const TokenWord> store, int pos, int next, const Routine& routine) {
  using stack_values::one_of;
  if (zbstack::tpopsk < 2 ||
      !one_of(zbstack::opsk.at(zbstack::tpopsk - 1), {"ALL", "VSUM", "RSUM", "RPROD", "MAXS", "MINS", "BCE"})) {
    return routine.internal_error("E-Unexp OPSK at ECOND");
  }
  const int value_words = zbstack::velsk.at(zbstack::tpvtsk);
  const int closing_words = next - pos;
  const int needed = zbstack::tpoesk + value_words + closing_words;
  if (needed > zbstack::mmoesk) {
    zbstack::zbaoek("d", 2 * needed, needed, routine.status());
    if (routine.failed()) return;
  }
  int at = zbstack::tpoesk;
  for (int word = zbstack::tpvesk - value_words + 1; word <= zbstack::tpvesk; ++word) {
    zbstack::oesk.at(++at) = zbstack::vesk.at(word);
  }
  // The closing token's words come from the statement's own array, as when a group is written.
  for (int word = pos; word < next; ++word) zbstack::oesk.at(++at) = store[static_cast<std::size_t>(word - 1)];
  const int condition_words = zbstack::oelsk.at(zbstack::tpopsk);
  zbstack::tpopsk -= 1;
  zbstack::oelsk.at(zbstack::tpopsk) += condition_words + value_words + closing_words;
  zbstack::tpvesk -= value_words;
  zbstack::tpoesk = at;
  zbstack::tpvtsk -= 1;
}

void close_group(const OperatorCode& top_op, const OperatorCode& closing, std::span<const TokenWord> store,
                 int pos, int next, int& value_first, const Routine& routine) {
  Status& status = routine.status();
  const GroupPair* pair = nullptr;
  for (const GroupPair& each : kPairs) {
    if (top_op == each.opening && closing == each.closing) pair = &each;
  }
  if (pair == nullptr) return routine.internal_error("E-UNEXPECTED OPERATIONS");
  if (zbstack::tpvtsk < 1 || zbstack::tpopsk < 1) return routine.internal_error("E-TOO FEW VALUES");
  const int top = zbstack::tpvtsk;
  char& type = zbstack::vtsk.at(top);
  if (!in(type, pair->types)) {
    // The formatter stops the run when it is called with an error in the status. A first line that cannot be
    // written leaves the second unwritten, so that the refusal still reaches the arithmetic error report, which
    // goes on without the operands rather than ending in the middle of its lines.
    if (!status.failed()) qvto1(R"(ZBRWOE. VT="%t")", std::string(1, type), 0, status);
    if (!status.failed())
      qvto2(R"(ZBRWOE. TOPOP="%t", TKOP="%t")", R"(\x)", top_op.view(), closing.view(), 0, 0, status);
    // The refusal stands even over a write error of these lines: the value type is the program's own fault,
    // the one to mend, and it is what the arithmetic error report is given; the write error shows in the trace.
    return routine.internal_error({"E-UNEXPECTED VALUE TYPE: ", std::string(1, type)});
  }
  const int opening_words = zbstack::oelsk.at(zbstack::tpopsk);
  const bool conditional_sum = top_op == "BCE" && closing == "ESUM";
  const int value_words = zbstack::velsk.at(top);
  if (!in(zbstack::ecsk.at(top), "stw")) return routine.internal_error("E-Unexpected expression complexity");
  if (in(type, "0z") && value_words != 0) return routine.internal_error("E-length mismatch");
  if (closing == "ECOND") return hand_over(store, pos, next, routine);

  if (in(type, "0z") && stack_values::one_of(closing, {")", "ESUM", "ECE"})) {
    zbstack::ecsk.at(top) = 't';
    return pop_opening(opening_words);
  }
  if (!in(type, "0z") && closing == ")" && type != 'l') return pop_opening(opening_words);

  // The group becomes one value in the value's place: the opening operator's words, the value's words (or the
  // constant that stands for a value without any) and the closing words.
  const int constant_words = value_words == 0 && in(type, "01") ? 1 : 0;
  const int closing_words = conditional_sum ? 1 : next - pos;
  const int needed = zbstack::tpvesk + opening_words + constant_words + closing_words;
  if (needed > zbstack::mmvesk) {
    zbstack::zbavek("d", 2 * needed, needed, status);
    if (routine.failed()) return;
  }
  const int first = zbstack::tpvesk - value_words + 1;
  for (int word = zbstack::tpvesk; word >= first; --word) {
    zbstack::vesk.at(word + opening_words) = zbstack::vesk.at(word);
  }
  for (int word = 0; word < opening_words; ++word) {
    zbstack::vesk.at(first + word) = zbstack::oesk.at(zbstack::tpoesk - opening_words + 1 + word);
  }
  if (constant_words == 1) {
    zbttk("MMVESK", {}, zbstack::tpvesk + opening_words + 1, "rc", 0, std::string(1, type), status);
    if (routine.failed()) return;
  }
  int at = zbstack::tpvesk + opening_words + constant_words + 1;
  if (conditional_sum) {
    // The ECE written in place of the stored ESUM must take the one record counted for it. An operator token of
    // three characters always does, so no run fails this check.
    const int used = zbttk("MMVESK", {}, at, "op", 0, "ECE", status);
    if (routine.failed()) return;
    tsteqi(used, closing_words, "E 1 210", status);
    if (status.failed()) return routine.fail_as_reported();
  } else {
    // The walk keeps the statement's words in their own array rather than on the value words below the
    // values, so the closing token is copied from there.
    for (int word = pos; word < next; ++word) {
      zbstack::vesk.at(at++) = store[static_cast<std::size_t>(word - 1)];
    }
  }
  zbstack::tpvesk += opening_words + constant_words + closing_words;
  zbstack::velsk.at(top) = value_words + opening_words + constant_words + closing_words;
  if (in(type, "01")) type = 'r';
  zbstack::ecsk.at(top) = 't';
  if (closing == "EEQ" || closing == "EALL") {
    if (type == 'z') type = 'v';
    value_first += opening_words;
  } else if (closing == "EUD") {
    value_first += opening_words;
  }
  pop_opening(opening_words);
}

}  // namespace

void zbrwoe(const OperatorCode& top_op, const OperatorCode& closing, std::span<const TokenWord> store,
            int pos, int next, int& value_first, Status& status) {
  const Routine routine("ZBRWOE", status);
  // Closing a group asks for memory only where a stack grows, and that allocator reports a refusal itself.
  // The refusals of this routine take memory too: the lines before a refused type, the refusal's text and the
  // internal-error notice are made as strings. A lack of memory for one of them is this routine's allocation
  // failure, with its trace, and not an end of the walk past it.
  with_work_arrays(routine, [&] { close_group(top_op, closing, store, pos, next, value_first, routine); });
}

}  // namespace yarv
