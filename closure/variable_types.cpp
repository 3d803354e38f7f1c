// The header VCTP: one letter per variable telling whether its results are percentage changes or changes.
#include <string>
#include <vector>

#include "closure/equations_file.h"
#include "files/files.h"

namespace yarv {

namespace {

void write_types(int unit, std::string_view write_type, char which, std::span<const char> letters,
                 const Routine& routine) {
  Status& status = routine.status();
  const int n = static_cast<int>(letters.size());
  std::vector<std::string> texts;
  for (const char letter : letters) texts.emplace_back(1, letter);
  if (write_type == "ha") {
    // The echo is off while the header is written and returns to its setting afterwards; a failure, which
    // ends the run, leaves it off.
    const std::string saved(trimmed(qveha()));
    qvseha("off", status);
    if (routine.failed()) return;
    std::string_view name;
    if (which == 'c') name = "CVCTP(NUMCVC) p=%-change, c=change [condensed var only]";
    if (which == 'b') name = "BVCTP(NUMBVC) p=%-change, c=change [condensed+backsolved var only]";
    if (which == '?') name = "VCTP(NUMVC) p=%-change, c=change";
    if (name.empty()) return routine.internal_error({"E-Unexpected WhichVar:", std::string(1, which)});
    put_strings(unit, "VCTP", texts, 1, name, status);
    if (routine.failed()) return;
    qvseha(saved, status);
    return routine.trace();
  }
  if (write_type == "4b") {
    // No limit to fetch first: wr1c1b splits the letters by the run's fixed limit of characters in one
    // record (machine::mmrlch), which no lookup can fail to give.
    if (!OutputRecord().text("VCTP").write(unit, routine)) return;
    TextArray fixed;
    if (!fixed.try_assign(texts, 1)) return fail_allocation(routine);
    wr1c1b(unit, fixed, 1, n, status);
    return routine.trace();
  }
  routine.internal_error({"E-Unexpected WriteType:", write_type});
}

}  // namespace

void wrvctp(int unit, std::string_view write_type, char which, std::span<const char> letters,
            Status& status) {
  const Routine routine("WRVCTP", status);
  // The letters are copied as texts into work memory of this routine: a lack of it, for them or for the
  // header's copy of them, is its own allocation failure.
  with_work_arrays(routine, [&] { write_types(unit, write_type, which, letters, routine); });
}

}  // namespace yarv
