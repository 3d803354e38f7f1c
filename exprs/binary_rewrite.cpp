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

struct Operand {
  char type;
  char ec;
  int length;
  std::vector<TokenWord> words;
};

}  // namespace

void zbrwob(const OperatorCode& op, int& division_stop, Status& status) {
  const Routine routine("ZBRWOB", status);
  division_stop = 0;
  if (!one_of(op, {"*", "/", "SM", "R+", "LT", "LE", "GT", "GE", "NE", "EQ", "OR", "AND", "V+", "R-", "V-", "^",
                   ":="})) {
    return routine.internal_error(concat("E-UNEXPECTED OPERATION [2]:", op.view()));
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

  const int first = top - lv2 - lv1 + 1;
  const int words_of_operator = zbstack::oelsk.at(zbstack::tpopsk);
  const Operand left{vt1, ec1, lv1, stack_values::words(first, first + lv1 - 1)};
  const Operand right{vt2, ec2, lv2, stack_values::words(top - lv2 + 1, top)};
  Operand result;
  auto keep = [&](const Operand& kept) { result = kept; };
  auto known = [&](char type, std::vector<TokenWord> words) {
    result = {type, 't', static_cast<int>(words.size()), std::move(words)};
  };

  if (op == "SM" && vt2 == 'z') {
    known('z', {});
  } else if (op == "*" && vt2 == '0') {
    known('0', {});
  } else if (op == "/" && vt2 == '0') {
    division_stop = 1;
    return;
  } else if (op == "^" && vt2 == '0' && vt1 != '0') {
    known('1', {stack_values::single("rc", "1.0")});
  } else if (op == "^" && vt1 == '0' && vt2 == '0') {
    return routine.fail("E-Zero raised to the power zero is undefined");
  } else if (one_of(op, {"*", "/"}) && vt1 == '0') {
    known('0', {});
  } else if ((one_of(op, {"*", "/"}) && vt2 == '1') || (one_of(op, {"V+", "V-"}) && vt2 == 'z') ||
             (one_of(op, {"R+", "R-"}) && vt2 == '0') || (op == "^" && (vt1 == '1' || vt2 == '1'))) {
    keep(left);
  } else if ((op == "R+" && vt1 == '0') || (op == "*" && vt1 == '1') || (op == "V+" && vt1 == 'z')) {
    keep(right);
  } else if (op == ":=" && in(vt2, "0z")) {
    result = left;
    const std::vector<TokenWord> operator_text = stack_values::operator_words(words_of_operator);
    result.words.insert(result.words.end(), operator_text.begin(), operator_text.end());
    result.words.push_back(stack_values::single("rc", "0.0"));
  } else {
    const bool negation = (op == "R-" && vt1 == '0') || (op == "V-" && vt1 == 'z');
    const bool subtraction = one_of(op, {"R-", "V-"});
    const bool left_brackets = op == "^" || (one_of(op, {"*", "SM", "/"}) && ec1 == 'w');
    const bool right_brackets = op == "^" || (one_of(op, {"*", "SM"}) && ec2 == 'w') ||
                                (op == "/" && in(ec2, "sw")) || (subtraction && ec2 == 'w');
    const TokenWord open = stack_values::single("op", "("), close = stack_values::single("op", ")");
    std::vector<TokenWord>& words = result.words;
    if (!negation) {
      if (left_brackets) words.push_back(open);
      if (vt1 == '0') {
        words.push_back(stack_values::single("rc", "0"));
      } else {
        words.insert(words.end(), left.words.begin(), left.words.end());
      }
      if (left_brackets) words.push_back(close);
    }
    if (op == "SM" && ec2 == 's') {
      words.push_back(stack_values::single("op", "*"));
    } else if (op == "R-" && negation) {
      words.push_back(stack_values::single("op", "RN"));
    } else if (op == "V-" && negation) {
      words.push_back(stack_values::single("op", ec2 == 's' ? "RN" : "VN"));
    } else {
      const std::vector<TokenWord> operator_text = stack_values::operator_words(words_of_operator);
      words.insert(words.end(), operator_text.begin(), operator_text.end());
    }
    if (right_brackets) words.push_back(open);
    if (vt2 == '0') {
      words.push_back(stack_values::single("rc", "0"));
    } else {
      words.insert(words.end(), right.words.begin(), right.words.end());
    }
    if (right_brackets) words.push_back(close);
    result.length = static_cast<int>(words.size());

    if (one_of(op, {"SM", "V-"})) {
      result.type = 'v';
    } else if (one_of(op, {"*", "/", "^", "R+", "R-"})) {
      result.type = 'r';
    } else if (one_of(op, {"LT", "LE", "GT", "GE", "NE", "EQ"})) {
      result.type = 'l';
    } else {
      result.type = vt1;
    }
    if (one_of(op, {"*", "SM", "AND"})) {
      result.ec = 's';
    } else if (op == "/") {
      result.ec = zbstack::divisionecskchar;
    } else if (negation) {
      result.ec = ec2 == 's' ? 's' : 't';
    } else if (one_of(op, {"LT", "LE", "GT", "GE", "NE", "EQ"})) {
      result.ec = 't';
    } else {
      result.ec = 'w';
    }
  }
  result.length = static_cast<int>(result.words.size());
  if (!stack_values::place(first, result.words, routine)) return;
  if (result.words.empty()) zbstack::tpvesk = first - 1;
  zbstack::tpoesk -= words_of_operator;
  zbstack::tpopsk -= 1;
  zbstack::tpvtsk = n - 1;
  zbstack::vtsk.at(n - 1) = result.type;
  zbstack::ecsk.at(n - 1) = result.ec;
  zbstack::velsk.at(n - 1) = result.length;
  // No run reaches this check: the length is the number of the result's words, so it is never negative.
  if (zbstack::velsk.at(n - 1) < 0) return routine.internal_error("E-New LV error");
}

}  // namespace yarv
