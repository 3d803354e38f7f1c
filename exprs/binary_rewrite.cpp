#include "exprs/internal/stack_values.h"
#include "exprs/rewriters.h"

namespace yarv {
namespace {

using stack_values::one_of;

bool in(char type, std::string_view types) { return types.find(type) != std::string_view::npos; }

bool types_suit(const OperatorCode& op, char left, char right) {
  if (one_of(op, {"*", "/", "^", "R+", "R-", "LT", "LE", "GT", "GE", "NE", "EQ"})) {
    return in(left, "01r") && in(right, "01r");
  }
  if (op == "SM") return left == 'r' && in(right, "zv");
  if (one_of(op, {"V+", "V-"})) return in(left, "zv") && in(right, "zv");
  if (op == ":=") return left == 'r' ? in(right, "0r1") : left == 'v' ? in(right, "zrv") : true;
  return left == 'l' && right == 'l';  // AND, OR
}

void show_value_types(const OperatorCode& op, char left, char right, int left_length, int right_length,
                      Status& status) {
  // The formatter stops the run when it is called once the status holds an error: when a line of the dump
  // could not be written, the lines after it are not tried, and the refusal of the values follows as before.
  if (!status.failed()) qvto2i("LV1=%i, LV2=%i", R"(\x)", left_length, right_length, status);
  for (int position = zbstack::tpvesk - left_length - right_length + 1;
       position <= zbstack::tpvesk && !status.failed(); ++position) {
    // Operands that count more words than lie on the stack would have the dump read before its first word;
    // only the words that exist are shown, and the refusal follows as for any other pair of values.
    if (position < 1) continue;
    qvto1(R"(VESK(%i)="%t")", zbstack::vesk.at(position).view(), position, status);
  }
  if (!status.failed()) qvto1(R"( ZBRWOB. OP="%t")", op.view(), 0, status);
  if (!status.failed()) {
    qvto2(R"( ZBRWOB. VT1="%t", VT2="%t")", R"(\x)", std::string(1, left), std::string(1, right), 0, 0,
          status);
  }
}

// Moves words first to first + count - 1 of zbstack::vesk by `shift` places, in the order that overwrites
// none of them before it is moved.
void move_words(int first, int count, int shift) {
  if (shift > 0) {
    for (int position = first + count - 1; position >= first; --position) {
      zbstack::vesk.at(position + shift) = zbstack::vesk.at(position);
    }
  } else if (shift < 0) {
    for (int position = first; position < first + count; ++position) {
      zbstack::vesk.at(position + shift) = zbstack::vesk.at(position);
    }
  }
}

// Copies the top `count` words of zbstack::oesk to zbstack::vesk from `first` on.
void copy_operator_words(int first, int count) {
  for (int k = 0; k < count; ++k)
    zbstack::vesk.at(first + k) = zbstack::oesk.at(zbstack::tpoesk - count + 1 + k);
}

void apply_binary(const OperatorCode& op, int& division_stop, const Routine& routine) {
  Status& status = routine.status();
  if (!one_of(op, {"*", "/", "SM", "R+", "LT", "LE", "GT", "GE", "NE", "EQ", "OR", "AND", "V+", "R-", "V-", "^",
                   ":="})) {
    return routine.internal_error({"E-UNEXPECTED OPERATION [2]:", op.view()});
  }
  const int n = zbstack::tpvtsk;
  if (n <= 1 || zbstack::tpopsk < 1) return routine.internal_error("E-TOO FEW VALUES ON STACK");
  const int top = zbstack::tpvesk;
  const char vt1 = zbstack::vtsk.at(n - 1), vt2 = zbstack::vtsk.at(n);
  const char ec1 = zbstack::ecsk.at(n - 1), ec2 = zbstack::ecsk.at(n);
  const int lv1 = zbstack::velsk.at(n - 1), lv2 = zbstack::velsk.at(n);
  if (!types_suit(op, vt1, vt2)) {
    show_value_types(op, vt1, vt2, lv1, lv2, status);
    return routine.internal_error("E-Unexpected value types");
  }
  if (!in(ec1, "stw") || !in(ec2, "stw")) return routine.internal_error("E-unexpected expression complexity");
  if (op == "AND" && (ec1 == 'w' || ec2 == 'w')) return routine.internal_error("E-Unexpected EC for AND");
  if ((in(vt2, "0z") && lv2 != 0) || (in(vt1, "0z") && lv1 != 0)) return routine.internal_error("E-length error");
  // Operands longer than the words on the stack would be read below its bottom: "E-LV error" as well.
  if (lv1 < 0 || lv2 < 0 || lv1 + lv2 > top) return routine.internal_error("E-LV error");

  // The result is written where the left operand's words begin, within the value elements themselves:
  // applying an operator needs no memory of its own beyond a regrowth of the value elements, so it never
  // fails for want of it.
  const int first = top - lv2 - lv1 + 1;
  const int words_of_operator = zbstack::oelsk.at(zbstack::tpopsk);
  char type = vt1, ec = ec1;
  int length = lv1;
  // Makes room for the result's `count` words before anything is moved, so that a failed regrowth leaves the
  // values as they were.
  const auto room_for = [&](int count) {
    const int last = first + count - 1;
    if (last <= zbstack::mmvesk) return true;
    zbstack::zbavek("d", 2 * last, last, status);
    return !routine.failed();
  };

  if (op == "SM" && vt2 == 'z') {
    type = 'z', ec = 't', length = 0;
  } else if (op == "*" && vt2 == '0') {
    type = '0', ec = 't', length = 0;
  } else if (op == "/" && vt2 == '0') {
    division_stop = 1;
    return;
  } else if (op == "^" && vt2 == '0' && vt1 != '0') {
    if (!room_for(1)) return;
    zbstack::vesk.at(first) = stack_values::single("rc", "1.0");
    type = '1', ec = 't', length = 1;
  } else if (op == "^" && vt1 == '0' && vt2 == '0') {
    return routine.fail("E-Zero raised to the power zero is undefined");
  } else if (one_of(op, {"*", "/"}) && vt1 == '0') {
    type = '0', ec = 't', length = 0;
  } else if ((one_of(op, {"*", "/"}) && vt2 == '1') || (one_of(op, {"V+", "V-"}) && vt2 == 'z') ||
             (one_of(op, {"R+", "R-"}) && vt2 == '0') || (op == "^" && (vt1 == '1' || vt2 == '1'))) {
    // The left operand, as it is.
  } else if ((op == "R+" && vt1 == '0') || (op == "*" && vt1 == '1') || (op == "V+" && vt1 == 'z')) {
    move_words(first + lv1, lv2, -lv1);
    type = vt2, ec = ec2, length = lv2;
  } else if (op == ":=" && in(vt2, "0z")) {
    length = lv1 + words_of_operator + 1;
    if (!room_for(length)) return;
    copy_operator_words(first + lv1, words_of_operator);
    zbstack::vesk.at(first + length - 1) = stack_values::single("rc", "0.0");
  } else {
    const bool negation = (op == "R-" && vt1 == '0') || (op == "V-" && vt1 == 'z');
    const bool subtraction = one_of(op, {"R-", "V-"});
    const bool left_brackets = op == "^" || (one_of(op, {"*", "SM", "/"}) && ec1 == 'w');
    const bool right_brackets = op == "^" || (one_of(op, {"*", "SM"}) && ec2 == 'w') ||
                                (op == "/" && in(ec2, "sw")) || (subtraction && ec2 == 'w');
    const bool replaced_operator = (op == "SM" && ec2 == 's') || negation;
    // The words of each part of the result: a known zero stands as the token "0", and in the negation forms
    // the left operand leaves no words.
    const int left_core = negation ? 0 : vt1 == '0' ? 1 : lv1;
    const int left_part = left_core + (!negation && left_brackets ? 2 : 0);
    const int operator_part = replaced_operator ? 1 : words_of_operator;
    const int right_core = vt2 == '0' ? 1 : lv2;
    const int right_part = right_core + (right_brackets ? 2 : 0);
    length = left_part + operator_part + right_part;
    if (!room_for(length)) return;

    // The right operand's words move up first, then the left operand's by one place when it is bracketed; the
    // new tokens go into the gaps.
    const int right_start = first + left_part + operator_part + (right_brackets ? 1 : 0);
    if (vt2 != '0') move_words(first + lv1, lv2, right_start - (first + lv1));
    const int left_start = first + (!negation && left_brackets ? 1 : 0);
    if (!negation && vt1 != '0') move_words(first, lv1, left_start - first);
    const TokenWord open = stack_values::single("op", "("), close = stack_values::single("op", ")");
    if (!negation) {
      if (vt1 == '0') zbstack::vesk.at(left_start) = stack_values::single("rc", "0");
      if (left_brackets) {
        zbstack::vesk.at(first) = open;
        zbstack::vesk.at(left_start + left_core) = close;
      }
    }
    const int operator_start = first + left_part;
    if (op == "SM" && ec2 == 's') {
      zbstack::vesk.at(operator_start) = stack_values::single("op", "*");
    } else if (op == "R-" && negation) {
      zbstack::vesk.at(operator_start) = stack_values::single("op", "RN");
    } else if (op == "V-" && negation) {
      zbstack::vesk.at(operator_start) = stack_values::single("op", ec2 == 's' ? "RN" : "VN");
    } else {
      copy_operator_words(operator_start, words_of_operator);
    }
    if (vt2 == '0') zbstack::vesk.at(right_start) = stack_values::single("rc", "0");
    if (right_brackets) {
      zbstack::vesk.at(right_start - 1) = open;
      zbstack::vesk.at(right_start + right_core) = close;
    }

    if (one_of(op, {"SM", "V-"})) {
      type = 'v';
    } else if (one_of(op, {"*", "/", "^", "R+", "R-"})) {
      type = 'r';
    } else if (one_of(op, {"LT", "LE", "GT", "GE", "NE", "EQ"})) {
      type = 'l';
    } else {
      type = vt1;
    }
    if (one_of(op, {"*", "SM", "AND"})) {
      ec = 's';
    } else if (op == "/") {
      ec = zbstack::divisionecskchar;
    } else if (negation) {
      ec = ec2 == 's' ? 's' : 't';
    } else if (one_of(op, {"LT", "LE", "GT", "GE", "NE", "EQ"})) {
      ec = 't';
    } else {
      ec = 'w';
    }
  }
  zbstack::tpvesk = first + length - 1;
  zbstack::tpoesk -= words_of_operator;
  zbstack::tpopsk -= 1;
  zbstack::tpvtsk = n - 1;
  zbstack::vtsk.at(n - 1) = type;
  zbstack::ecsk.at(n - 1) = ec;
  zbstack::velsk.at(n - 1) = length;
  // No run reaches this check: the length is the number of the words written for the result, among them the
  // operator's words, whose count was taken when the operator was pushed and is never negative.
  if (zbstack::velsk.at(n - 1) < 0) return routine.internal_error("E-New LV error");
}

}  // namespace

void zbrwob(const OperatorCode& op, int& division_stop, Status& status) {
  const Routine routine("ZBRWOB", status);
  division_stop = 0;
  // The result needs no memory (see apply_binary), but the text of a refused operator and the lines shown
  // before operands of the wrong types are made as they are reported: without the memory for them, the
  // failure is the rewriter's own lack of memory, traced under its name.
  with_work_arrays(routine, [&] { apply_binary(op, division_stop, routine); });
}

}  // namespace yarv
