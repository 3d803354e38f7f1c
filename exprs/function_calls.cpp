/*
 * Turns a function call, token by token, into one value on the zbstack stacks, with state saying
 * which token may come next. The name pushes a value of type 'f', and "(", each argument and each
 * "," or ")" are then folded into it. Calls may nest, because BFARG returns to state 1 and the
 * zbdqim stack holds one entry per open call. State 8 is accepted but not set here, so the caller
 * must set it once an argument is complete.
 */
#include "exprs/internal/stack_values.h"
#include "exprs/rewriters.h"

namespace yarv {

void zbrwof(int& state, std::string_view kind, const OperatorCode& op, std::string_view characters, int count,
            Status& status) {
  const Routine routine("ZBRWOF", status);
  // No characters when the count is negative. The walk passes a token's characters with their number as the
  // count; the count is held to them all the same, so that no character beyond the ones given is read.
  const int taken = std::clamp<int>(count, 0, static_cast<int>(characters.size()));
  const std::string_view name = characters.substr(0, static_cast<std::size_t>(taken));
  if (state == 1) {
    if (kind != "fn") return routine.internal_error("E-Expected function");
    const int used = zbttk("MMVESK", {}, zbstack::tpvesk + 1, "fn", 0, name, status);
    if (routine.failed()) return;
    zbstack::tpvesk += used;
    if (!stack_values::room_for_value(routine)) return;
    ++zbstack::tpvtsk;
    zbstack::vtsk.at(zbstack::tpvtsk) = 'f';
    // The value's word count must match what was written to vesk, since zbrwoe finds a value's
    // first word by counting back from tpvesk.
    zbstack::velsk.at(zbstack::tpvtsk) = used;
    zbstack::ecsk.at(zbstack::tpvtsk) = ' ';
    state = 6;
    if (zbdqim::tpfskzbrwof >= zbdqim::mmfskzbrwof) {
      // The added 3 lets an empty stack grow: capacity 0 becomes 3, and 3 becomes 12.
      const int size = 3 * zbdqim::mmfskzbrwof + 3;
      zbdqim::zbafskzbrwof("d", size, size, status);
      if (routine.failed()) return;
    }
    ++zbdqim::tpfskzbrwof;
    zbdqim::fnskzbrwof.at(zbdqim::tpfskzbrwof) = name;
    zbdqim::fnnaskzbrwof.at(zbdqim::tpfskzbrwof) = 0;
    zbdqim::fnvtskzbrwof.at(zbdqim::tpfskzbrwof) = ' ';
    return;
  }
  if (state != 6 && state != 7 && state != 8) return routine.internal_error("E-Unexpected state");
  if (kind != "op") {
    // A line that cannot be written ends the routine with the writer's status, as any failed call does.
    qvto1(R"(STATE=%i, TKTP="%t")", kind, state, status);
    if (routine.failed()) return;
    return routine.internal_error("E-Expected operator");
  }
  if (state == 6 && op == "(") {
    if (zbstack::tpvtsk < 1) return routine.internal_error("E-Expected TPVTSK at least 1");
    const int used = zbttk("MMVESK", {}, zbstack::tpvesk + 1, "op", 0, "(", status);
    if (routine.failed()) return;
    zbstack::tpvesk += used;
    zbstack::velsk.at(zbstack::tpvtsk) += used;
    state = 7;
  } else if (state == 7 && op == "BFARG") {
    if (!stack_values::room_for_operator(routine)) return;
    ++zbstack::tpopsk;
    zbstack::opsk.at(zbstack::tpopsk) = op;
    const int used = zbttk("MMOESK", {}, zbstack::tpoesk + 1, "op", 0, op.view(), status);
    if (routine.failed()) return;
    zbstack::tpoesk += used;
    zbstack::oelsk.at(zbstack::tpopsk) = used;
    state = 1;
  } else if (state == 8 && (op == "," || op == ")")) {
    // The argument lies on top and the unfinished call just below it.
    if (zbstack::tpvtsk < 2) return routine.internal_error("E-Expected TPVTSK at least 2");
    const int used = zbttk("MMVESK", {}, zbstack::tpvesk + 1, "op", 0, op.view().substr(0, 1), status);
    if (routine.failed()) return;
    zbstack::tpvesk += used;
    const int top = zbstack::tpvtsk;
    // Both values' words already adjoin on vesk, so merging only adds counts: a call of 2 words,
    // an argument of 3 and a comma of 1 give 6.
    zbstack::velsk.at(top - 1) += zbstack::velsk.at(top) + used;
    zbstack::tpvtsk -= 1;
    if (op == ")") {
      // Until now the type was 'f', which no pair in zbrwoe accepts; 'r' makes the finished call
      // usable as an operand.
      zbstack::vtsk.at(top - 1) = 'r';
      zbstack::ecsk.at(top - 1) = 't';
      state = 2;
      if (zbdqim::tpfskzbrwof <= 0) {
        qvto1(R"(\n  tpfskZBRWOF=%i)", " ", zbdqim::tpfskzbrwof, status);
        if (routine.failed()) return;
        return routine.internal_error("E-Expect tpfskZBRWOF>0 at end of a function");
      }
      zbdqim::tpfskzbrwof -= 1;
    } else {
      state = 7;
    }
  } else {
    qvto1(R"(STATE=%i, TKOP="%t")", op.view(), state, status);
    if (routine.failed()) return;
    routine.internal_error("E-Unexpected operator for this state");
  }
}

}  // namespace yarv
