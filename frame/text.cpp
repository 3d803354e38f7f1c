#include "frame/text.h"

#include <algorithm>

#include "frame/routine.h"

namespace yarv {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? chcs1(c) : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? chcs1(c) : c; }

std::string translated(std::string_view text, char (*translate)(char)) {
  std::string result(text);
  for (char& c : result) c = translate(c);
  return result;
}

bool is_control(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }
bool holds(std::string_view list, char c) { return list.find(c) != std::string_view::npos; }

}  // namespace

std::string padded(std::string_view text, std::size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

std::string right_aligned(std::string_view text, std::size_t width) {
  return concat(std::string(width - std::min(width, text.size()), ' '), text);
}

std::string upper_case(std::string_view text) { return translated(text, upper); }
std::string lower_case(std::string_view text) { return translated(text, lower); }

std::string printable(std::string_view text) {
  std::string shown;
  for (const char c : trimmed(text)) shown += (c >= ' ' && c <= '~') ? c : '?';
  return shown;
}

int zbsll(std::string_view text) {
  return text.empty() ? 0 : std::max(1, static_cast<int>(trimmed(text).size()));
}

void zbtrcs(std::string& text, std::string_view type, Status& status) {
  const Routine routine("ZBTRCS", status);
  if (text.empty()) return;
  if (type.empty()) return routine.fail("E - Empty TYPE");
  type = trimmed(type);
  // In place, letter by letter: no copy is made, so there is no memory to be refused.
  char (*translate)(char) = nullptr;
  if (type == "UPPER" || type == "upper") translate = upper;
  if (type == "LOWER" || type == "lower") translate = lower;
  if (translate == nullptr) return routine.fail("E - Invalid TYPE of case translation");
  for (char& c : text) c = translate(c);
}

char chcs1(char character) {
  return qvislt(character) ? static_cast<char>(character ^ ('a' - 'A')) : character;
}
std::string chcs(std::string_view text) { return translated(text, chcs1); }

bool iccheq(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return upper(x) == upper(y); });
}

// An empty text is how a blank one travels here (trimmed(), FixedText::str()), so it equals an all-blank text,
// though its trimmed length is 0 and not 1.
bool icceq2(std::string_view a, std::string_view b) { return iccheq(trimmed(a), trimmed(b)); }

// The text may be of any length: there is no working copy that could be too short for it.
std::string qvomq(std::string_view text) {
  const std::string_view word = trimmed(text);
  const bool quoted = word.size() >= 3 && word.front() == '"' && word.find('"', 1) == word.size() - 1;
  return std::string(quoted ? word.substr(1, word.size() - 2) : text);
}

// A name that is all blank keeps one blank between the quotes, as its trimmed length says. The result is
// made as long as it needs to be, so it cannot be too short for the quoted name ("E-OutputString too short"),
// here nor in qvadqn1.
std::string qvadqn(std::string_view name) {
  name = name.substr(0, zbsll(name));
  return name.starts_with('"') && name.ends_with('"') ? std::string(name) : concat("\"", name, "\"");
}

std::string qvadqn1(std::string_view name) {
  name = name.substr(0, zbsll(name));
  return holds(name, ' ') ? concat("\"", name, "\"") : std::string(name);
}

int qvfplc(std::string_view text, std::string_view pattern) {
  // Each search starts one character after the last match, so an empty pattern is last found at the last
  // character, and not at all in an empty text.
  if (pattern.empty()) return static_cast<int>(text.size());
  return static_cast<int>(text.rfind(pattern) + 1);
}

// The cleaned text is a copy of the text, so it always has room for it ("E-OUTSTR not long enough"); a caller
// that only wants the count and the first position ignores the text (there is no write flag).
CleanedText qvrmcc2(std::string_view text, std::string_view blank_list, std::string_view keep_list,
                    char replacement) {
  CleanedText cleaned{std::string(text)};
  int position = 0;
  for (char& c : cleaned.text) {
    ++position;
    if (holds(blank_list, c)) {
      c = ' ';
    } else if (is_control(c) && !holds(keep_list, c)) {
      c = replacement;
      if (cleaned.count++ == 0) cleaned.first_position = position;
    }
  }
  return cleaned;
}

CleanedText qvrmcc(std::string_view text, std::string_view blank_list, std::string_view keep_list) {
  return qvrmcc2(text, blank_list, keep_list, ' ');
}

void qvrcst(std::string& text, char old_character, char new_character) {
  std::replace(text.begin(), text.begin() + zbsll(text), old_character, new_character);
}

void initch(std::string& text, char character) { std::fill(text.begin(), text.end(), character); }

std::string dcdev(std::string_view check_code) {
  // The description is returned rather than written over the caller's, so a code of no characters, which
  // would leave that text as it was, gives an empty one: the checks describe only codes that begin with E.
  if (check_code.size() <= 1) return std::string(check_code);
  if (check_code.size() <= 3) return concat(check_code.substr(0, 1), "- TYPE:", check_code.substr(1));
  return concat(check_code.substr(0, 1), "--TYPE:", check_code.substr(1, 2),
                "  POSITION:", check_code.substr(3));
}

}  // namespace yarv
