// The rewriting of a stored expression on the stacks of zbstack: each operator that is applied takes its
// operand values off the value stack and pushes the text of the result, with the brackets that its operands
// need. Value types and expression classes are those of zbstack::vtsk and zbstack::ecsk.
#pragma once

#include <span>
#include <string_view>

#include "exprs/tokens.h"

namespace yarv {

// The precedence of an operator code (a smaller value binds more tightly), or -1000 on failure.
int zbprec(const OperatorCode& op, Status& status);

// Pushes words p to q - 1 of `store` onto zbstack::oesk for the operator on top of zbstack::opsk.
void zbpsop(std::span<const TokenWord> store, int p, int q, Status& status);

// Applies the binary operator on top of the operator stack to the two top values. Sets `division_stop` and
// changes nothing when the divisor of a division is a known zero.
void zbrwob(const OperatorCode& op, int& division_stop, Status& status);

// Closes the group that `top_op` opened with the closing word `closing`, stored at positions `pos` to
// `next - 1` of `store`. `value_first` moves past the opening records of a whole equation, update or ALL.
void zbrwoe(const OperatorCode& top_op, const OperatorCode& closing, std::span<const TokenWord> store, int pos,
            int next, int& value_first, Status& status);

// Applies the unary operator RP, RN, VP, VN or NOT on top of the operator stack to the top value.
void zbrwou(const OperatorCode& op, Status& status);

// Takes one token of a function call: its name (state 1), "(" (6), BFARG (7), "," or ")" (8); sets the state
// that follows.
void zbrwof(int& state, std::string_view kind, const OperatorCode& op, std::string_view characters, int count,
            Status& status);

}  // namespace yarv
