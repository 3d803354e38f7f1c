/*
 * Looks through the stored statements in order to claim the first unread one with a given keyword,
 * then reads its words by one-based position.
 */
#include "closure/internal/statement_scan.h"

#include "cmdfile/cmdfile.h"

namespace yarv::closure_internal {

int take_first_statement(std::initializer_list<std::string_view> keywords) {
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    if (statement_taken(statement)) continue;
    int next = 0;
    const std::string word = first_word(statement, next);
    for (const std::string_view keyword : keywords) {
      if (!icceq2(word, keyword)) continue;
      // The flipped sign marks the statement as taken, so the next call goes on to a later one.
      qvcm::cmst(statement) = -qvcm::cmst(statement);
      return statement;
    }
  }
  return 0;
}

std::string first_word(int statement, int& next) {
  const std::string_view text = statement_text(statement);
  const std::size_t end = std::min(text.find(' '), text.size());
  // This is the blank's own one-based position, or one past the end: 5 for both "swap x" and
  // "swap".
  next = static_cast<int>(end) + 1;
  return std::string(text.substr(0, end));
}

bool at_end(int statement, int position) {
  const std::string_view text = statement_text(statement);
  // The position is clamped at both ends, because substr throws when it starts beyond the text.
  const std::string_view rest = stripped(text.substr(std::min<std::size_t>(std::max(position, 1) - 1, text.size())));
  return rest.empty() || rest == ";";
}

std::string peek_word(int statement, int position, int skip, Status& status) {
  int next = position;
  return cmgnwc(statement, position, next, skip, status);
}

}  // namespace yarv::closure_internal
