// Operations on texts. Trailing blanks carry no meaning; letters are the 52 ASCII letters.
#pragma once

#include <string>
#include <string_view>

namespace yarv {

class Status;

// The text without trailing blanks (empty when all blank); the text without blanks at either end.
constexpr std::string_view trimmed(std::string_view text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
constexpr std::string_view stripped(std::string_view text) {
  text = trimmed(text);
  return text.empty() ? text : text.substr(text.find_first_not_of(' '));
}
constexpr bool is_blank(std::string_view text) { return trimmed(text).empty(); }

// Equality with trailing blanks ignored and case significant.
constexpr bool same_text(std::string_view a, std::string_view b) { return trimmed(a) == trimmed(b); }

// The text cut or blank-padded to the width; the text with blanks in front up to the width (never cut).
std::string padded(std::string_view text, std::size_t width);
std::string right_aligned(std::string_view text, std::size_t width);

std::string upper_case(std::string_view text);
std::string lower_case(std::string_view text);

// A text read from a file that may be damaged, as far as it is printable ('?' for any other byte), without
// trailing blanks: for messages.
std::string printable(std::string_view text);

// Joins anything that converts to a string view, as it stands.
template <class... Texts>
std::string concat(const Texts&... texts) {
  std::string result;
  (result.append(std::string_view(texts)), ...);
  return result;
}

// Trimmed length: 1, not 0, for a text that is all blank but not empty.
int zbsll(std::string_view text);

// Translates the case in place; type is "upper", "UPPER", "lower" or "LOWER".
void zbtrcs(std::string& text, std::string_view type, Status& status);

// The character, or each character, with its case swapped.
char chcs1(char character);
std::string chcs(std::string_view text);

// Equality without regard to case: over the full lengths (iccheq), or with trailing blanks ignored (icceq2).
bool iccheq(std::string_view a, std::string_view b);
bool icceq2(std::string_view a, std::string_view b);

constexpr bool qvisdg(char c) { return c >= '0' && c <= '9'; }
constexpr bool qvislt(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text without its enclosing pair of double quotes, if it has one around at least one character.
std::string qvomq(std::string_view text);

// The name in double quotes: unless it has them already (qvadqn), or only if it holds a blank (qvadqn1).
std::string qvadqn(std::string_view name);
std::string qvadqn1(std::string_view name);

// Position (from 1) of the last occurrence of the pattern, 0 when there is none.
int qvfplc(std::string_view text, std::string_view pattern);

struct CleanedText {
  std::string text;
  int count = 0;           // control characters replaced
  int first_position = 0;  // of the first one, from 1; 0 when none
};

// Turns the characters of blank_list into blanks, and the other control characters that are not in keep_list
// into the replacement (a blank for qvrmcc).
CleanedText qvrmcc2(std::string_view text, std::string_view blank_list, std::string_view keep_list,
                    char replacement);
CleanedText qvrmcc(std::string_view text, std::string_view blank_list, std::string_view keep_list);

// Replaces every occurrence of one character within the trimmed length. Both are single characters by their
// type, so there is nothing to refuse ("E-Expect InChar and OutChar to be single characters").
void qvrcst(std::string& text, char old_character, char new_character);

// Fills the whole text with the character. It is one character by its type, so there is nothing to refuse
// ("E-LEN(CH) not 1").
void initch(std::string& text, char character);

// The status text that describes a check code such as "E 1 110".
std::string dcdev(std::string_view check_code);

}  // namespace yarv
