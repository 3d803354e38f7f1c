#include "exprs/stored_statement.h"

#include "exprs/tokens.h"

namespace yarv {
namespace {

constexpr int kLongestToken = 128;
constexpr int kMarkingBuffer = 24;

}  // namespace

std::optional<TokenRecords> from_assignment(TokenRecords statement) {
  const int last = static_cast<int>(statement.size());
  Status status;
  for (int at = 1; at <= last;) {
    const std::optional<StoredToken> token = zbnxpt2(statement, at, last, kLongestToken, status);
    if (!token) return std::nullopt;
    if (token->kind == "op" && token->op == ":=") return statement.subspan(static_cast<std::size_t>(at - 1));
    at = token->next;
  }
  return std::nullopt;
}

void zbtoix(TokenRecords tokens, std::string_view kind, std::vector<bool>& marks, Status& status) {
  const Routine routine("ZBTOIX", status);
  const int last = static_cast<int>(tokens.size());
  for (int at = 1; at <= last;) {
    const std::optional<StoredToken> token = zbnxpt(tokens, at, last, kMarkingBuffer, status);
    if (routine.failed()) return;
    at = token->next;
    if (token->kind != kind) continue;
    // The notice goes to the terminal only: the INF file of the extra statements is deleted once they are
    // read, long before a statement of the model is computed.
    if (token->integer < 1 || token->integer > std::ssize(marks)) return routine.internal_error("E-TKINT out of range");
    marks[static_cast<std::size_t>(token->integer - 1)] = true;
  }
}

}  // namespace yarv
