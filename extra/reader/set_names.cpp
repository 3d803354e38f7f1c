// Set names in extra statements.
#include "extra/instruction_records.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

namespace {

// Finds the set into `found`, which is kept whatever follows.
void find_set(const Token& name, const Routine& routine, int& found) {
  Status& status = routine.status();
  found = gicfd(name.text, dqinc5::stnm, 1, dqinc5::numst, status);
  if (routine.failed()) {
    found = 0;
    return;
  }
  if (found == 0) {
    zbsme2(name.position, status);
    say_both(routine, R"( Unknown set.)");
    routine.trace();
    return;
  }
  // From here on the set's number is the result, also when a fault follows.
  if (zbsdec::currentpostsim != 'n' && zbsdec::currentpostsim != 'y') {
    // Two descriptions of this routine disagree on a blank after the colon. We follow the one that gives the
    // routine's steps, which puts the state straight after the colon ("...CurrentPostsim:?"); the other only
    // sums the routine up for its callers.
    internal_error_both(routine,
                        concat("E-Unexpected value of CurrentPostsim:", std::string(1, zbsdec::currentpostsim)));
    return;
  }
  if (zbsdec::currentpostsim == 'n') {
    const char flag = zbsstp(found, status);
    if (routine.failed()) return;
    if (flag == 'y') {
      zbsme2(name.position, status);
      say_both(routine, R"( This set "%t" is a Postsim one, so is\x  only allowed in Postsim statements.)",
               dqinc5::stnm(found));
      routine.trace();
    }
  }
}

}  // namespace

// The reports of an unknown set or of a post-simulation set out of its place are made on the heap, and their
// copies on the INF work file are held in its buffer: a lack of memory for them is this routine's allocation
// failure, with its trace, and the result is still 0 or the set's number as found.
int zbsmst(const Token& name, Status& status) {
  const Routine routine("ZBSMST", status);
  int found = 0;
  with_work_arrays(routine, [&] { find_set(name, routine, found); });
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
