// Helpers of the rewriters for the words of values on zbstack::vesk.
#pragma once

#include <string_view>
#include <vector>

#include "exprs/tokens.h"

namespace yarv::stack_values {

// The words of positions first to last of zbstack::vesk.
std::vector<TokenWord> words(int first, int last);

// The one record of an operator token or a short constant.
TokenWord single(std::string_view kind, std::string_view characters);

// Growth before a push onto the values or operators.
bool room_for_value(const Routine& routine);
bool room_for_operator(const Routine& routine);

bool one_of(const OperatorCode& word, std::initializer_list<std::string_view> words);

}  // namespace yarv::stack_values
