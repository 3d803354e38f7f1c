/*
 * Hands out statement characters one at a time, from a given text or the current line, both
 * through the shared index rdcpos, which zbssrp and zbsrrp save and rewind.
 */
#include "extra/statement_reading.h"

#include "extra/instruction_records.h"
#include "extra/internal/reader.h"

namespace yarv {
namespace {

void reset() {
  using namespace zbsdec;
  rdcpos = rdlen = rdlno = stlen = stcpos = stlno = stok = 0;
  rdlin = stlin = {};
  currentpostsim = 'n';
}
const StateReset state_reset{reset};

}  // namespace

NextCharacter zbsgnc(bool from_text, std::span<const char> text, int last, Status& status) {
  const Routine routine("ZBSGNC", status);
  using namespace zbsdec;
  NextCharacter next;
  if (from_text) {
    if (rdcpos < last && rdcpos < std::ssize(text)) {  // never beyond the text, whatever its last position
      next.character = text[static_cast<std::size_t>(rdcpos++)];
    } else {
      next.end_of_text = true;
    }
    return next;
  }
  if (rdcpos < rdlen) {
    next.character = rdlin[static_cast<std::size_t>(rdcpos++)];
  } else if (rdcpos == rdlen) {
    // With rdlen 3, calls at rdcpos 0 to 2 give characters and the call at 3 reports the line end;
    // stepping to 4 sends the next call to zbsgnl.
    ++rdcpos;
    next.end_of_line = true;
  } else if (rdcpos == rdlen + 1) {
    zbsgnl(status);
    routine.trace();
  } else {
    internal_error_both(routine, "E-Unexpected value of RDCPOS");
  }
  return next;
}

void zbssrp() {
  using namespace zbsdec;
  // There is one slot, so a second save replaces the first.
  stlno = rdlno, stcpos = rdcpos, stlin = rdlin, stlen = rdlen;
  stok = 1;
}

void zbsrrp(Status& status) {
  const Routine routine("ZBSRRP", status);
  using namespace zbsdec;
  if (stok == 0) return internal_error_both(routine, "E-values not stored");
  rdlno = stlno, rdcpos = stcpos, rdlin = stlin, rdlen = stlen;
  // Another restore needs a new zbssrp first.
  stok = 0;
}

}  // namespace yarv
