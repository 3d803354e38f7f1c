// The prototype commands: the forms that the statements of a Command file may take.
//
// A word of a prototype lists its alternatives between "|"; "*" is a free place for one word and "..." for
// any number of words up to the ";". Capitals mark abbreviations and default values and are kept in the
// stored statement.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace yarv {

inline constexpr int prototype_count = 106;

// Made afresh by each call, with no memory from the heap, so making it cannot fail.
std::array<std::string_view, prototype_count> prototype_commands();

// Word n (from 1) of a text whose words are separated by blanks; nothing when it has fewer.
std::optional<std::string_view> cmsubw(std::string_view text, int n);

// What to store for a word that answers a word of a prototype: the word itself at a free place, otherwise the
// one alternative of which it is an abbreviation. Nothing when it fits none, or more than one.
std::optional<std::string_view> cmmat(std::string_view word, std::string_view prototype_word);

}  // namespace yarv
