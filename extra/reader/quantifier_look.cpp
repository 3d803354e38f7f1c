// The look-ahead for the opening of an ALL quantifier in extra statements.
#include "extra/internal/reader.h"

namespace yarv {

QuantifierLook zbsiq(int tokens, Status& status) {
  const Routine routine("ZBSIQ", status);
  QuantifierLook look;
  if (tokens < 1 || tokens > 3) {
    internal_error_both(routine, "E-Unexpected value of NMCHRQ");
    return look;
  }
  // The look-ahead ends early on the class 'e', the tokeniser's class of a malformed token that it has reported
  // already: the callers then end the statement's parse instead of putting the reader back. The statement's ";" is
  // an ordinary 'o' token, and the class 'f' (the end of its text) comes only after it; neither opens a quantifier.
  const auto next = [&](auto&& fits) {
    const Token token = zbsnt2(status);
    if (routine.failed()) return false;
    if (token.kind == 'e') {
      look.ended = true;
      return false;
    }
    return fits(token);
  };
  if (!next([](const Token& token) { return token.kind == 'o' && token.text == "("; })) return look;
  if (tokens == 1) return look.found = true, look;
  if (!next([](const Token& token) { return token.kind == 'n' && icceq2(token.text, "ALL"); })) return look;
  if (tokens == 2) return look.found = true, look;
  look.found = next([](const Token& token) { return token.kind == 'o' && token.text == ","; });
  return look;
}

}  // namespace yarv
