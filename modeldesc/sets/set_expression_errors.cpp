/*
 * Explains to the user why "+" or "-" could not be applied while a set expression was evaluated.
 * The evaluator passes the stack indices of the two operands, and the term positions kept for each
 * are turned back into readable text. Both operands must therefore still be on the set stack when
 * the report is made. The status is failed at the end for a model's set, but not for an extra
 * statement.
 */
#include "modeldesc/internal/set_expression_errors.h"

#include <algorithm>

#include "exprs/exprs.h"
#include "modeldesc/run_tables.h"

namespace yarv {
namespace {

constexpr std::size_t kLongestText = 2048;

bool is_singleton(int term) { return term == 0 || term <= zgbas1::kSingletonBase; }

struct Explanation {
  std::string_view for_sets;
  std::string_view for_expressions;
  std::string_view hint;
  std::string_view hint_operator;
  std::string_view status;
};

constexpr Explanation kOverlap{
    R"( Problem forming disjoint union of sets "%t" and "%t"\n  since element "%t" is in both sets.)",
    R"( Problem forming disjoint union of expressions\b  <%t> and\n  <%t>\b  since element "%t" is in both sets.)",
    R"( Maybe use operator "UNION" here instead of "%t"?)", "+", "E-Sets not disjoint"};

constexpr Explanation kNotInside{
    R"( Problem forming complement of set "%t" in "%t"\n  since element "%t" is in first set above but not in second.)",
    R"( Problem forming complement of expression <%t> in <%t>)"
    R"(\n  since element "%t" is in first expression above but not in second.)",
    R"( Maybe use relative complement operator "%t" here instead of "-"?)", "\\",
    "E-Error forming set complement"};

}  // namespace

SubExpressionText zgstexp1(int start, int singletons_before, int first, int last, Status& status) {
  using namespace zgbas1;
  const Routine routine("ZGSTEXP1", status);
  // Only a lone positive term, a set number, counts as a single set. A quoted element or a
  // bracketed set such as (A) spans other terms and gets the wording for expressions.
  SubExpressionText result{"", first == last && setexparray(first) > 0};
  // The text grows with its terms: memory refused for it is this routine's allocation failure.
  with_work_arrays(routine, [&] {
    // Names of one-element operands are stored apart from the terms, in order of use, so those
    // before this part must be counted. With singletons_before 4 and two such terms between start
    // and first, this gives 6, and the next name is read from entry 7.
    auto singleton =
        singletons_before + std::ranges::count_if(setexparray.slice(start, first - start), is_singleton);
    for (const int term : setexparray.slice(first, last - first + 1)) {
      if (term > 0) {
        result.text += dqinc5::stnm(term).trimmed();
      } else if (is_singleton(term)) {
        result.text += concat("\"", setsingletonarray(++singleton).trimmed(), "\"");
      } else {
        result.text += zgsetopaschar(term, status);
        if (routine.failed()) return;
      }
      // Tested after each whole term, so a text of exactly 2048 characters is accepted.
      if (result.text.size() > kLongestText) {
        routine.say("ExpLen=%i, LenOutputString=%i", result.text.size(), kLongestText);
        if (routine.failed()) return;
        return routine.internal_error("E-ThisExpression not long enough");
      }
    }
  });
  if (status.failed()) return {};
  return result;
}

void report_failed_set_test(const Routine& routine, const SetExpressionRequest& request,
                            const ExpressionPlace& place, const FailedSetTest& test) {
  Status& status = routine.status();
  const auto text_of = [&](int operand) {
    // A failure on the left operand's text keeps the right one from being tried.
    if (status.failed()) return SubExpressionText{};
    return zgstexp1(place.start, place.singletons_before, zgbas1::setexpstposstack(operand),
                    zgbas1::setexpendposstack(operand), status);
  };
  // Both texts are made, the left operand's first, before either is shown: the complement's message names the
  // right operand first.
  const SubExpressionText left = text_of(test.left);
  const SubExpressionText right = text_of(test.right);
  const bool overlap = test.symbol == '+';
  // For A - B the element was found in B but not in A, so B has to come first to fit "in first set
  // above but not in second".
  const SubExpressionText& first = overlap ? left : right;
  const SubExpressionText& second = overlap ? right : left;

  const bool extra = request.caller == "zb";
  if (!extra) {
    routine.say(R"(\n \%\% Sorry, there was an error while working out the\n     expression for set "%t".)",
                dqinc5::stnm(request.setno));
  } else if (request.report_statement && !status.failed()) {
    request.report_statement(status);
  }
  const Explanation& explanation = overlap ? kOverlap : kNotInside;
  const char choice = extra && request.message_unit != 0 ? 'b' : 't';
  routine.say_to(choice, request.message_unit,
                 first.single_set && second.single_set ? explanation.for_sets : explanation.for_expressions,
                 first.text, second.text, test.element);
  routine.say_to(choice, request.message_unit, explanation.hint, explanation.hint_operator);
  // For an extra statement the caller learns of the failure from done_ok and error_type instead.
  if (!routine.failed() && !extra) routine.fail(explanation.status);
}

}  // namespace yarv
