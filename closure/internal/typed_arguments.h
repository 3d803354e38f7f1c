// Bracketed argument lists typed at the terminal, such as "(COM,REG)" or "q(SUB, "r1")".
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "closure/internal/condensed_variables.h"
#include "frame/frame.h"

namespace yarv::closure_internal {

struct TypedArguments {
  std::vector<Argument> arguments;
  std::size_t next = 0;  // the index in the line after the word that holds ")"
};

// Reads the argument list whose "(" is at index `open` of the line; it may run over the later words of the
// line. Each mistake is shown as the line, a line with "?" under the word and the message; nothing is then
// returned. Without `elements`, element names are refused. At most 7 arguments.
std::optional<TypedArguments> typed_arguments(std::string_view line, std::size_t open, bool elements,
                                              const Routine& routine);

// The sets of a list of sets, and the message that no variable ranges over exactly these sets.
std::vector<int> sets_of(const TypedArguments& typed);
void say_no_variable_over(const std::vector<int>& sets, const Routine& routine);

}  // namespace yarv::closure_internal
