#include "textio/actions/data_file_opening.h"

#include "files/files.h"

namespace yarv {

std::string zgcfn(const Array<FixedText<512>, 2>& afn, int file, int version, Status& status) {
  const Routine routine("ZGCFN", status);
  if (file < 1 || file > afn.extent(1)) {
    routine.internal_error("E-ARG1 problem");
  } else if (version < 1 || version > 9) {
    routine.internal_error("E-ARG2 problem");
  } else if (afn(file, version).blank()) {
    // The logical file comes from a statement of the Auxiliary files.
    routine.say(R"(\n [AFN(%i,%i) is blank.])", file, version);
    refuse_damaged_file("E-AFN problem", routine);
  } else {
    // The name is handed back as a string: a lack of memory for it is this routine's allocation failure.
    std::string name;
    with_work_arrays(routine, [&] { name = afn(file, version).str(); });
    return name;
  }
  return {};
}

void zgcofl(int unit, int& open_file, char open_form, const DataFileOpening& opening, Array<char, 2>& afs,
            Status& status) {
  const Routine routine("ZGCOFL", status);
  const bool writing = opening.action == 'w';
  if (!writing && opening.action != 'r') return routine.internal_error("E-Unexpected type");
  if (opening.form != 'h' && opening.form != 't') return routine.internal_error("E-Unexpected form");

  if (open_file != 0) {
    if (writing && open_form == 'h') {
      clnwhf(unit, "keep", status);
    } else {
      clseq(unit, "keep", status);
    }
    if (routine.failed()) return;
    afs(open_file, opening.version) = 'k';
    open_file = 0;
  }

  const std::string_view type = opening.form == 'h' ? "header" : "formatted";
  // A text file that statements read as a spreadsheet keeps the longest of those lines as its record length,
  // and the writers hand it on; it is used for the file rather than refused as an inconsistency, which would
  // stop a sound write. The length that the opener then takes (record_length_used, from 80 to mxrecl) is the
  // file's, so it is not compared with the one asked for either.
  const std::string_view mode = writing ? "wro" : "old";
  const bool opened = opening.form == 'h' ? opflpn(unit, opening.name, mode, type, status)
                                          : opsfpn(unit, opening.name, mode, type, opening.record_length, status);
  if (routine.failed()) return;
  if (!opened) return routine.fail("E-New file not opened");
  open_file = opening.file;
  afs(opening.file, opening.version) = opening.action;
  if (!writing) return;

  if (!endseq(unit, type, status)) fail_after_endseq(routine, "E-Could not go to end of file");
}

}  // namespace yarv
