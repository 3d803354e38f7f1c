// POSTSIM (BEGIN) and POSTSIM (END): the statements after BEGIN, up to END, belong to the post-simulation
// part.
#include "extra/internal/processors.h"
#include "extra/internal/reader.h"

namespace yarv {
namespace {

bool is_word(const Token& token, std::string_view word) {
  return token.kind == 'n' && icceq2(token.text, word);
}

// Reads the statement after its keyword; false when the text ended inside it.
bool read_postsim(const Routine& routine) {
  Status& status = routine.status();
  for (int state = 1; state <= 4; ++state) {
    const Token token = zbsnt2(status);
    if (routine.failed()) return true;
    if (token.kind == 'f') return false;
    bool expected = false;
    switch (state) {
      case 1: expected = token.kind == 'o' && token.text == "("; break;
      case 2:
        // The name takes effect as it is read: after "xpostsim (begin ;" the statements that follow are
        // checked as part of the post-simulation part, although the statement itself is faulty.
        expected = is_word(token, "BEGIN") || is_word(token, "END");
        if (expected) zbsdec::dfpostsim = is_word(token, "BEGIN") ? 'y' : 'n';
        break;
      case 3: expected = token.kind == 'o' && token.text == ")"; break;
      default: expected = token.kind == 'o' && token.text == ";"; break;
    }
    if (expected) continue;
    if (token.kind != 'e') zbsse2(token.position, status);
    if (routine.failed()) return true;
    switch (state) {
      case 1: say_both(routine, R"( Expected '('.)"); break;
      case 2: say_both(routine, R"( Expected "BEGIN" or "END".)"); break;
      case 3: say_both(routine, R"( Expected ')'.)"); break;
      default: say_both(routine, R"( Expected '%s'.)", ";"); break;
    }
    return true;
  }
  return true;
}

}  // namespace

bool zbsps(Status& status) {
  const Routine routine("ZBSPS", status);
  bool complete = true;
  // The detail lines are made on the heap: a lack of memory for one is this routine's allocation failure,
  // reported under its name, not an exception that leaves past its trace.
  with_work_arrays(routine, [&] { complete = read_postsim(routine); });
  routine.trace();
  return complete;
}

}  // namespace yarv
