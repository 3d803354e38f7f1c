#include "frame/words.h"

#include <algorithm>

#include "frame/messages.h"

namespace yarv {

std::optional<Word> qvgnw3(std::string_view line, int position, std::string_view single_characters,
                           bool honour_quotes) {
  constexpr auto none = std::string_view::npos;
  const std::size_t start =
      line.find_first_not_of(" \t", static_cast<std::size_t>(std::max(position, 1) - 1));
  if (start == none) return std::nullopt;

  const auto is_single = [&](char c) { return single_characters.find(c) != none; };
  std::size_t end = start + 1;
  if (honour_quotes && line[start] == '"' && !is_single('"')) {
    const std::size_t closing = line.find('"', end);
    if (closing == none) {
      tell(R"(\n%t)", line);
      tell("%t", right_aligned("?", start + 1));
      tell(R"(\n \%\% No matching quote for quote in position %i.)", start + 1);
      return std::nullopt;
    }
    end = closing + 1;
  } else if (!is_single(line[start])) {
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && !is_single(line[end])) ++end;
  }
  return Word{static_cast<int>(start) + 1, static_cast<int>(end), line.substr(start, end - start)};
}

std::optional<Word> qvgnw2(std::string_view line, int position, std::string_view single_characters) {
  return qvgnw3(line, position, single_characters, false);
}

int qvisex(std::string& line) {
  for (std::size_t mark = line.find('!'); mark != std::string::npos; mark = line.find('!', mark + 1)) {
    const bool doubled = mark + 1 < line.size() && line[mark + 1] == '!';
    line.erase(mark, doubled ? 1 : std::string::npos);
  }
  return static_cast<int>(line.size());
}

}  // namespace yarv
