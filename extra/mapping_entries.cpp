#include "extra/mapping_entries.h"

#include "modeldesc/modeldesc.h"

namespace yarv::table {

void zbaddmf(std::string_view needed_for, int domain, int codomain, Status& status) {
  using namespace zbzgcom1;
  const Routine routine("ZBADDMF", status);
  const std::string_view code = trimmed(needed_for);
  if (code.size() != 1 || (code[0] != kNeededByProgram && code[0] != kNeededByInterpreter)) {
    // The reason is made as a string, and the notice is lines of text: a lack of memory for any of them is
    // this routine's own allocation failure, reported under its name, and not an end of the run past its
    // trace.
    with_work_arrays(routine, [&] { routine.internal_error({"E-Unexpected NeededFor: ", code}); });
    return;
  }
  // Two descriptions disagree on the letter of this lookup: one takes this program's own letter, the other
  // the letter asked for. We follow the second, so that the same two sets are recorded once for each kind of
  // program that needs them, and each is found by its own letter.
  if (findmfnumber(domain, codomain, code[0]) != 0) return;
  if (nummf >= mmnmf) {
    // The mapping table's allocator takes one capacity: it has no smaller size to fall back on, and a
    // failure to grow ends the addition.
    zbalmf("d", 2 * mmnmf + 1, status);
    if (routine.failed()) return;
  }
  ++nummf;
  mfdomain(nummf) = domain;
  mfcodomain(nummf) = codomain;
  mfneededforzgordq(nummf) = code[0];
}

}  // namespace yarv::table
