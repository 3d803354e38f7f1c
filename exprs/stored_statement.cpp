#include "exprs/stored_statement.h"

#include <string>

namespace yarv {
namespace {

// An integer of more than three characters goes on in a second record, which has no tag.
bool is_long_integer(const FixedText<4>& record) {
  constexpr std::string_view integer_tags = "CAVFSIEJoijedmn";
  return integer_tags.find(record[0]) != std::string_view::npos && record[3] == '*';
}

std::size_t next_tagged_record(TokenRecords tokens, std::size_t at) {
  return at + (is_long_integer(tokens[at]) ? 2 : 1);
}

std::optional<int> token_integer(TokenRecords tokens, std::size_t at) {
  const std::string_view first = tokens[at].view();
  if (!is_long_integer(tokens[at])) return qvctai(trimmed(first.substr(1)));
  if (at + 1 == tokens.size()) return std::nullopt;
  return qvctai(concat(first.substr(1, 2), tokens[at + 1].trimmed()));
}

}  // namespace

std::optional<TokenRecords> from_assignment(TokenRecords statement) {
  for (std::size_t at = 0; at < statement.size(); at = next_tagged_record(statement, at)) {
    if (statement[at] == "O:=") return statement.subspan(at);
  }
  return std::nullopt;
}

void zbtoix(TokenRecords tokens, std::string_view kind, std::vector<bool>& marks, Status& status) {
  const Routine routine("ZBTOIX", status);
  const char tag = kind == "rv" ? 'C' : kind == "mp" ? 'm' : 'V';
  for (std::size_t at = 0; at < tokens.size(); at = next_tagged_record(tokens, at)) {
    if (tokens[at][0] != tag) continue;
    const int number = token_integer(tokens, at).value_or(0);
    if (number < 1 || number > std::ssize(marks)) return routine.internal_error("E-TKINT out of range");
    marks[static_cast<std::size_t>(number - 1)] = true;
  }
}

}  // namespace yarv
