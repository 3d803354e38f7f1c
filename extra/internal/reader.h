// The statement reader of the extra statements: its state, the tokeniser and the error reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "extra/statement_reading.h"
#include "frame/common/units1.h"
#include "frame/frame.h"

namespace yarv {

// Flags of the extra-statement processor.
struct Pflgl {
  bool semchk = true;  // 4: semantic checking on
  bool allok = true;   // 9: every extra statement correct so far
};
inline Pflgl pflgl;
inline const StateReset pflgl_reset{[] { pflgl = {}; }};

// Subset relations that existed before the statement being processed.
inline int nssbfi = 0;
inline const StateReset nssbfi_reset{[] { nssbfi = 0; }};

namespace zbsdec {
// The reading position, the saved one and the post-simulation flag of the statement are in
// extra/statement_reading.h.
inline int statement = 0;  // the statement being checked
inline int last = 0;       // position of its last character, the ";"
inline bool qvok = true;   // the statement has no error so far
inline char dfpostsim = 'n';
inline bool rqszub = false;
// The model's own index names, at the head of dqinc5::innam; the extra statements' names follow them.
inline int model_indices = 0;
// Where the reads of the statement's tokens that reported a fault began (see zbsnt2).
inline std::vector<int> reported_reads;
inline const StateReset state_reset{[] {
  statement = last = 0;
  qvok = true;
  dfpostsim = 'n';
  rqszub = false;
  model_indices = 0;
  reported_reads.clear();
}};
}  // namespace zbsdec

// Places the reader just after the first `skip` characters of a statement.
void start_reading(int statement, int skip);

// A message of the statement reader: to the terminal and LOG, and a copy to the INF work file. That file is open
// (unit above 0) all the while the extra statements are checked; a reader called with no INF file open, as its
// unit tests do, writes to the terminal alone rather than to unit 0.
template <class... Arguments>
void say_both(const Routine& routine, std::string_view format, const Arguments&... arguments) {
  routine.say_to(units1.infun > 0 ? 'b' : 't', units1.infun, format, arguments...);
}

// A fault of the program found by the statement reader: the internal-error notice goes to the terminal and to
// the INF work file (when one is open, as for say_both), then the status is set and the trace begins. Memory
// refused for a line of the notice is the routine's allocation failure, as in Routine::internal_error.
inline void internal_error_both(const Routine& routine, std::string_view reason) {
  try {
    qvpger(0);
    if (units1.infun > 0) qvpger(units1.infun);
  } catch (const std::bad_alloc&) {
    return fail_allocation(routine);
  }
  routine.fail(reason);
}

// One token of an extra statement. Classes: 'n' name, 'd' integer, 'r' real, 'o' punctuation, operator or
// reserved word, 'q' text between double quotes, 'i' text between '#', '$' the word $POS, 'e' malformed
// (already reported), 'f' end of the statement.
struct Token {
  char kind = ' ';
  int position = 0;  // in qvcm::cmch, of its first character
  std::string text;
  int length = 1;
};

inline constexpr int kTokenWidth = 255;

Token zbsnt2(Status& status);

// Report a syntax or semantic error of the statement at a position of qvcm::cmch, and mark the statement
// and the extra statements as a whole as faulty. The caller then says what was wrong.
void zbsse2(int position, Status& status);
void zbsme2(int position, Status& status);

// A semantic or a syntax error at a position of the statement, then its message when the status allows.
template <class... Arguments>
void say_semantic(const Routine& routine, int position, std::string_view format, const Arguments&... arguments) {
  zbsme2(position, routine.status());
  if (!routine.status().failed()) say_both(routine, format, arguments...);
}
template <class... Arguments>
void say_syntax(const Routine& routine, int position, std::string_view format, const Arguments&... arguments) {
  zbsse2(position, routine.status());
  if (!routine.status().failed()) say_both(routine, format, arguments...);
}

}  // namespace yarv

namespace yarv {

// The number of the set of that name (letter case ignored), or 0 after reporting an unknown set. A
// post-simulation set in an ordinary statement is reported, and its number returned. A caller that keeps the
// set of an index stores the number itself, and -1 for an unknown set.
int zbsmst(const Token& name, Status& status);

// Looks at the next tokens for the opening "(ALL," of a quantifier: its first `tokens` (1 to 3) of them.
// The caller saves the reading position before and restores it after, unless the statement ended (a
// malformed token, already reported).
struct QuantifierLook {
  bool ended = false;
  bool found = false;
};
QuantifierLook zbsiq(int tokens, Status& status);

// The name of element k of a set whose elements are known, from the set-element file when it is open.
std::string set_element(int set, int k, Status& status);

}  // namespace yarv

namespace yarv {

// A name looked up among the coefficients, then the variables.
struct ModelName {
  char kind = ' ';  // 'c' coefficient, 'v' variable, blank when not found
  int number = 0;
  char postsim = ' ';  // of a coefficient: 'y' or 'n'
};
ModelName zbsmcv(std::string_view name, Status& status);

}  // namespace yarv
