// Taking the statements of the Command file in their order in the file.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv::closure_internal {

// The first statement not yet taken whose first word is one of the keywords (letter case ignored); it is
// marked taken. 0 when there is none.
int take_first_statement(std::initializer_list<std::string_view> keywords);

// The first word of a statement, and the position after it.
std::string first_word(int statement, int& next);

// True when the words from the position on are only ";" (or nothing).
bool at_end(int statement, int position);

// The word at the position without moving past it.
std::string peek_word(int statement, int position, int skip, Status& status);

}  // namespace yarv::closure_internal
