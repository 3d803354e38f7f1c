#include "modeldesc/set_expression.h"

#include <algorithm>

#include "exprs/exprs.h"
#include "modeldesc/internal/set_expression_errors.h"
#include "modeldesc/internal/set_support.h"
#include "modeldesc/run_tables.h"

namespace yarv {
namespace {

using namespace zgbas1;

constexpr char kBottom = 'B';  // of the operator stack

// Each operand on the set stack owns one block of the element stack; the blocks follow each other.
std::span<ElementName> block_of(int operand) {
  return setexpeltstack.slice(setexpstartstack(operand), setexpsizestack(operand));
}

// Moves to the front of a block the names that are (or are not) among the others; returns their number.
// The result is built in place rather than above the stack's top: remove_if keeps the order and never writes
// ahead of where it reads, and `others` is the other operand's block, which it does not touch, so the names
// compared with are those the operand had when the reduction began and no room above the top is needed.
int keep_where(std::span<ElementName> block, std::span<const ElementName> others, bool among) {
  const auto end = std::remove_if(block.begin(), block.end(), [&](const ElementName& name) {
    return (position_among(others, name) > 0) != among;
  });
  return static_cast<int>(end - block.begin());
}

// Where the terms and the one-element operands of a set's expression start, summed over the sets before it.
ExpressionPlace place_of(int setno, Status& status) {
  const std::int64_t terms = inttot(setno - 1, ntermssetexp, status);
  if (status.failed()) return {};
  return {static_cast<int>(terms) + 1, static_cast<int>(inttot(setno - 1, numsetsingleton, status))};
}

// Every method returns false when the evaluation has to stop.
class Evaluator {
 public:
  Evaluator(const Routine& routine, const SetExpressionRequest& request)
      : routine_(routine),
        request_(request),
        store_{extra() ? request.eltun : 0},
        place_{place_of(request.setno, routine.status())} {}

  SetExpressionResult run() {
    // The place of the expression is summed over the sets before it; a set number outside their table fails
    // there, and the error goes up before a term is taken.
    if (routine_.failed()) return result_;
    topsetexpstack = topsetexpeltstack = topsetexpopstack = 0;
    result_.done_ok = push_operator(kBottom, place_.start - 1) && take_terms() && finish();
    return result_;
  }

 private:
  bool extra() const { return request_.caller == "zb"; }

  bool internal_error(std::string_view reason) const {
    if (!routine_.failed()) routine_.internal_error(reason);
    return false;
  }

  // The terms do not make an expression. Those of a set of the model were read from the Auxiliary files, so
  // the files are refused; those of an extra statement were put there by this program's own parser, so for
  // them it is a fault of the program.
  bool damaged(std::string_view reason) const {
    if (extra()) return internal_error(reason);
    refuse_damaged_files(routine_, reason);
    return false;
  }

  bool ensure(std::int64_t needed, int capacity, void (*regrow)(int, Status&)) const {
    if (needed <= capacity) return true;
    // Twice the needed length must fit the integer capacity of the regrow routines, and the element stack
    // cannot be had with more names than the element table may ever hold. The set and operator stacks, one
    // entry per pending operand or operator, are held to the same limit, which only an expression of as many
    // terms could reach. Beyond it the growth is reported as the failed allocation it would be, before a
    // wrapped length is asked for.
    if (needed > dqinc3::kMaxNames / 2) {
      refuse_allocation(routine_);
      return false;
    }
    regrow(static_cast<int>(2 * needed), routine_.status());
    return !routine_.failed();
  }

  bool take_terms() {
    const int end = place_.start + ntermssetexp(request_.setno);
    for (int position = place_.start; position < end; ++position) {
      const int term = setexparray(position);
      // A one-element operand takes the next name whichever operand or operator is due, so that one out of
      // place is first checked against the names there are.
      if ((term == 0 || term <= kSingletonBase) && !next_singleton()) return false;
      if (!(operand_due_ ? take_operand(position) : take_operator(position))) return false;
    }
    return !operand_due_ || damaged("E-Expect STATE=2 at end of expression");
  }

  bool take_operand(int position) {
    const int term = setexparray(position);
    const std::optional<char> symbol = zgintissetop(term, routine_.status());
    if (routine_.failed()) return false;
    if (symbol == '(') return push_operator('(', position);
    if (symbol) return damaged(std::string("E-Unexpected OP in state 1: ") + *symbol);
    operand_due_ = false;
    return term > 0 ? push_set(term, position) : push_singleton(position);
  }

  bool take_operator(int position) {
    const int term = setexparray(position);
    if (term >= 0) {
      routine_.say("ThisOpInt=%i", term);
      return damaged("E-Unexpected value in state 2");
    }
    const char symbol = zgsetopaschar(term, routine_.status());
    if (routine_.failed()) return false;
    // No run finds the operator stack empty here: its bottom entry is never reduced, and only brackets are
    // popped.
    while (topsetexpopstack >= 1 && top_operator() != '(' && top_operator() != kBottom) {
      if (!reduce()) return false;
    }
    if (topsetexpopstack < 1) return internal_error("E-Expect at least one operator on stack in STATE 2");
    if (symbol == ')' && top_operator() == '(') {
      --topsetexpopstack;
      --setexpstposstack(topsetexpstack);
      ++setexpendposstack(topsetexpstack);
      return true;
    }
    operand_due_ = true;
    return push_operator(symbol, position);
  }

  static char top_operator() { return setexpopstack(topsetexpopstack); }

  bool push_operator(char symbol, int position) const {
    if (!ensure(topsetexpopstack + 1, dimsetexpopstack, zgrasetexpopstack)) return false;
    setexpopstack(++topsetexpopstack) = symbol;
    setexpopposstack(topsetexpopstack) = position;
    return true;
  }

  bool push_operand(int size, int position) const {
    if (!ensure(topsetexpstack + 1, dimsetexpstack, zgrasetexpstack)) return false;
    const int top = ++topsetexpstack;
    setexpsizestack(top) = size;
    setexpstartstack(top) = topsetexpeltstack + 1;
    setexpstposstack(top) = setexpendposstack(top) = position;
    if (request_.just_do_size) return true;
    if (!ensure(std::int64_t{topsetexpeltstack} + size, dimsetexpeltstack, zgrasetexpeltstack)) return false;
    topsetexpeltstack += size;
    return true;
  }

  bool push_set(int set, int position) const {
    // The set numbers of a model's expression come from the Auxiliary Table file: a number that is no set of
    // the model, a set not yet sized, or names placed outside the element table would be read from beyond
    // the tables, so they refuse the file. The extra-statement parser evaluates an expression only after it
    // has checked its operands itself.
    if (!extra() &&
        !(request_.just_do_size ? require_built_set(routine_, set) : require_named_set(routine_, set)))
      return false;
    if (!push_operand(request_.sizes ? (*request_.sizes)(set) : dqinc5::ssz(set), position)) return false;
    return request_.just_do_size || store_.read(routine_, dqinc5::elad(set), block_of(topsetexpstack));
  }

  // The names and their counts come from the Auxiliary Table file. A name beyond those of this set would be
  // one of the next set's, so that too refuses the file.
  bool next_singleton() {
    const int entry = place_.singletons_before + ++singletons_seen_;
    if (entry <= dimsetsingletonarray && singletons_seen_ <= numsetsingleton(request_.setno)) return true;
    routine_.say("SingletonPos=%i, DimSetSingletonArray=%i", entry, dimsetsingletonarray);
    return damaged("E-DimSetSingletonArray problem");
  }

  bool push_singleton(int position) const {
    if (!push_operand(1, position)) return false;
    if (!request_.just_do_size) {
      block_of(topsetexpstack)[0] = setsingletonarray(place_.singletons_before + singletons_seen_);
    }
    return true;
  }

  // Applies the top operator to the top two operands, leaving the result in the place of the first.
  bool reduce() {
    if (topsetexpstack < 2) return internal_error("E-Expect 2 sets on set expression stack");
    const int b = topsetexpstack;
    const int a = b - 1;
    if (!(request_.just_do_size ? combine_sizes(a, b) : combine_elements(a, b))) return false;
    setexpendposstack(a) = setexpendposstack(b);
    --topsetexpstack;
    --topsetexpopstack;
    // Sizes alone put no name on the element stack, so its top stays at 0 and every operand starts at 1.
    if (!request_.just_do_size) topsetexpeltstack = setexpstartstack(a) + setexpsizestack(a) - 1;
    return true;
  }

  bool combine_sizes(int a, int b) const {
    const char symbol = top_operator();
    if (symbol != '+' && symbol != '-')
      return internal_error(std::string("E-When JustDoSize is true, do not expect ") + symbol);
    const std::int64_t size =
        std::int64_t{setexpsizestack(a)} + (symbol == '+' ? 1 : -1) * std::int64_t{setexpsizestack(b)};
    // A size that a 32-bit integer cannot hold can be no set's size: it is refused rather than wrapped.
    if (std::abs(size) > machine::max_int) return internal_error("E-SSZ(SETNO) problem");
    setexpsizestack(a) = static_cast<int>(size);
    return true;
  }

  bool combine_elements(int a, int b) {
    const std::span<ElementName> left = block_of(a);
    const std::span<ElementName> right = block_of(b);
    const char symbol = top_operator();
    if ((symbol == '+' || symbol == '-') && !test_operands(symbol, a, b)) return false;
    if (symbol == 'u' || symbol == '+') {
      setexpsizestack(a) += keep_where(right, left, false);
    } else if (symbol == 'i' || symbol == '-' || symbol == '\\') {
      setexpsizestack(a) = keep_where(left, right, symbol == 'i');
    } else {
      return internal_error(std::string("E-Unexpected operator in state 2: ") + symbol);
    }
    return true;
  }

  // "+" needs operands without a common element, "-" a right operand inside the left one.
  bool test_operands(char symbol, int a, int b) {
    for (const ElementName& element : block_of(b)) {
      if ((position_among(block_of(a), element) > 0) == (symbol == '-')) continue;
      result_.error_type = symbol == '+' ? "disj union" : "set comp";
      report_failed_set_test(routine_, request_, place_, {symbol, a, b, element});
      return false;
    }
    return true;
  }

  bool finish() {
    while (top_operator() != kBottom) {
      if (!reduce()) return false;
    }
    if (topsetexpstack != 1 || topsetexpopstack != 1) {
      routine_.say("TopSetExpStack=%i, TopSetExpOpStack=%i", topsetexpstack, topsetexpopstack);
      return internal_error("E-Expect TopSetExpStack=1 and TopSetExpOpStack=1");
    }
    result_.size = setexpsizestack(1);
    return !request_.do_elements || store_.write(routine_, dqinc5::elad(request_.setno), block_of(1));
  }

  const Routine& routine_;
  const SetExpressionRequest& request_;
  ElementStore store_;
  ExpressionPlace place_;
  SetExpressionResult result_;
  bool operand_due_ = true;
  int singletons_seen_ = 0;
};

}  // namespace

SetExpressionResult zgstexp(const SetExpressionRequest& request, Status& status) {
  const Routine routine("ZGSTEXP", status);
  SetExpressionResult result;
  // The texts of its statuses and the lines of its messages and of the internal-error notice are made as they
  // are written: a lack of memory for any of them is this routine's allocation failure, with its report and
  // its trace line, not an exception out of the evaluation.
  with_work_arrays(routine, [&] {
    if (request.caller != "zg" && request.caller != "zb") {
      routine.internal_error({"E-Unexpected CALLER: ", request.caller});
    } else if (request.do_elements && request.just_do_size) {
      routine.internal_error("E-Do not allow both JustDoSize and DoElements true");
    } else if (request.caller == "zb" && !request.just_do_size && request.eltun == 0) {
      // Checked before any name is read, not only before the result is written: the element store takes
      // unit 0 for dqinc3::stel, so the operands would otherwise be read from the model's names.
      routine.internal_error("E-Expect ELTUN nonzero");
    } else {
      result = Evaluator(routine, request).run();
    }
  });
  return result;
}

}  // namespace yarv
