// Words and comments in lines of input. Positions count from 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yarv {

struct Word {
  int start;
  int end;
  std::string_view text;  // a view into the line
};

// The next word at or after the position, between blanks and tabs. Each of the single characters is a word by
// itself.
std::optional<Word> qvgnw2(std::string_view line, int position, std::string_view single_characters = {});
inline std::optional<Word> qvgnwl(std::string_view line, int position) { return qvgnw2(line, position); }

// The same, where with honour_quotes a word that begins with a double quote runs to the next one. A quote
// without a partner is reported, and no word is found.
std::optional<Word> qvgnw3(std::string_view line, int position, std::string_view single_characters,
                           bool honour_quotes);

// Cuts the comment, which begins at "!", off the line, and turns "!!" into "!". Returns the length left.
int qvisex(std::string& line);

}  // namespace yarv
