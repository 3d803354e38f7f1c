// Set names in extra statements.
#include "extra/instruction_records.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

int zbsmst(const Token& name, Status& status) {
  const Routine routine("ZBSMST", status);
  const int found = gicfd(name.text, dqinc5::stnm, 1, dqinc5::numst, status);
  if (routine.failed()) return 0;
  if (found == 0) {
    zbsme2(name.position, status);
    say_both(routine, R"( Unknown set.)");
    routine.trace();
    return 0;
  }
  // From here on the set's number is the result, also when a fault follows.
  if (zbsdec::currentpostsim != 'n' && zbsdec::currentpostsim != 'y') {
    // Two descriptions of this routine disagree on a blank after the colon. We follow the one that gives the
    // routine's steps, which puts the state straight after the colon ("...CurrentPostsim:?"); the other only
    // sums the routine up for its callers.
    internal_error_both(routine,
                        concat("E-Unexpected value of CurrentPostsim:", std::string(1, zbsdec::currentpostsim)));
    return found;
  }
  if (zbsdec::currentpostsim == 'n') {
    const char flag = zbsstp(found, status);
    if (routine.failed()) return found;
    if (flag == 'y') {
      zbsme2(name.position, status);
      say_both(routine, R"( This set "%t" is a Postsim one, so is\x  only allowed in Postsim statements.)",
               dqinc5::stnm(found));
      routine.trace();
    }
  }
  return found;
}

std::string set_element(int set, int k, Status& status) {
  const int position = dqinc5::elad(set) + k - 1;
  if (units1.eltun <= 0) return std::string(dqinc3::stel(position).trimmed());
  std::string name(12, ' ');
  zbgtrc(units1.eltun, position, name, status);
  return std::string(trimmed(name));
}

}  // namespace yarv
