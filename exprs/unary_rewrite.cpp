#include "exprs/internal/stack_values.h"
#include "exprs/rewriters.h"

namespace yarv {
namespace {

bool in(char type, std::string_view types) { return types.find(type) != std::string_view::npos; }

// Shows the top value's records, then reports the fault. A line that cannot be written is passed up instead.
void dump_and_fail(std::string_view reason, const Routine& routine) {
  if (zbstack::tpvtsk >= 1) {
    for (int position = zbstack::tpvesk - zbstack::velsk.at(zbstack::tpvtsk) + 1; position <= zbstack::tpvesk;
         ++position) {
      // Stacks that count more records for the top value than lie below the top would have the dump read
      // before the first record; only the records that exist are shown.
      if (position >= 1) qvto1(R"(VESK(%i)="%t")", zbstack::vesk.at(position).view(), position, routine.status());
      if (routine.failed()) return;
    }
  }
  routine.internal_error(reason);
}

void apply_unary(const OperatorCode& op, const Routine& routine) {
  Status& status = routine.status();
  using stack_values::one_of;
  if (!one_of(op, {"RP", "RN", "VP", "VN", "NOT"})) {
    return dump_and_fail(concat("E-UNEXPECTED OPERATION [2]:", op.view()), routine);
  }
  if (zbstack::tpvtsk < 1 || zbstack::tpopsk < 1) return dump_and_fail("E-TOO FEW VALUES ON STACK", routine);
  const int top = zbstack::tpvtsk;
  char& type = zbstack::vtsk.at(top);
  const std::string type_text(1, type);
  if (one_of(op, {"RP", "RN"}) && !in(type, "01r")) {
    qvtol("AreFixing", zbrw.arefixing != 0, status);
    if (routine.failed()) return;
    qvto2(R"(VT="%t", OP="%t")", R"(\x)", type_text, op.view(), 0, 0, status);
    if (routine.failed()) return;
    return dump_and_fail(concat("E-UNEXPECTED VALUE TYPE FOR REAL OPERATION [2]:", type_text), routine);
  }
  if (one_of(op, {"VP", "VN"}) && !in(type, "vz")) {
    return dump_and_fail(concat("E-UNEXPECTED VALUE TYPE FOR VECTOR OPERATION:", type_text), routine);
  }
  if (op == "NOT" && type != 'l') {
    return dump_and_fail(concat("E-UNEXPECTED VALUE TYPE FOR LOGICAL OPERATION:", type_text), routine);
  }
  const int operator_words = zbstack::oelsk.at(zbstack::tpopsk);
  const int value_words = zbstack::velsk.at(top);
  const char ec = zbstack::ecsk.at(top);
  if (!in(ec, "stw")) return dump_and_fail("E-Unexpected expression complexity", routine);
  if (in(type, "0z") && value_words != 0) return dump_and_fail("E-length error", routine);

  const bool dropped = type == 'z' || one_of(op, {"RP", "VP"}) || (op == "RN" && type == '0');
  if (!dropped) {
    // A negated product takes one RN record in front, whatever records its VN has; a sum gets brackets.
    const bool negated_product = op == "VN" && ec == 's';
    const bool brackets = ec == 'w' && op != "NOT";
    const int shift = negated_product ? 1 : brackets ? operator_words + 1 : operator_words;
    const int added = negated_product ? 1 : brackets ? operator_words + 2 : operator_words;
    const int needed = zbstack::tpvesk + added;
    if (needed > zbstack::mmvesk) {
      zbstack::zbavek("d", 2 * needed, needed, status);
      if (routine.failed()) return;
    }
    // The value moves up within the value elements and the records go in front of it there: the rewriter
    // needs no memory of its own, whose lack would not be reported as the rewriter's.
    const int first = zbstack::tpvesk - value_words + 1;
    for (int position = zbstack::tpvesk; position >= first; --position) {
      zbstack::vesk.at(position + shift) = zbstack::vesk.at(position);
    }
    if (negated_product) {
      zbstack::vesk.at(first) = stack_values::single("op", "RN");
    } else {
      for (int k = 1; k <= operator_words; ++k) {
        zbstack::vesk.at(first + k - 1) = zbstack::oesk.at(zbstack::tpoesk - operator_words + k);
      }
      if (brackets) {
        zbstack::vesk.at(first + operator_words) = stack_values::single("op", "(");
        zbstack::vesk.at(zbstack::tpvesk + shift + 1) = stack_values::single("op", ")");
      }
    }
    zbstack::tpvesk += added;
    zbstack::velsk.at(top) += added;
    if (op == "NOT" && ec != 't') return dump_and_fail("E-NOT only applies to t", routine);
    if (brackets) zbstack::ecsk.at(top) = 't';
    if (op == "RN") type = 'r';
    if (op == "VN") type = 'v';
  }
  zbstack::tpoesk -= operator_words;
  zbstack::tpopsk -= 1;
}

}  // namespace

void zbrwou(const OperatorCode& op, Status& status) {
  const Routine routine("ZBRWOU", status);
  // A refusal's text is joined as it is reported: without the memory for it, the failure is the rewriter's
  // own lack of memory, traced under its name.
  with_work_arrays(routine, [&] { apply_unary(op, routine); });
}

}  // namespace yarv
