// Version 1 of each logical file: the input files, which must exist, and the new files, which are created.
#include <algorithm>

#include "datafiles/internal/logical_files.h"
#include "datafiles/naming/naming.h"
#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/mslave.h"
#include "frame/common/zgpf1.h"
#include "textio/textio.h"

namespace yarv::naming {
namespace {

using logical_files::kOriginal;

bool is_new(int row) { return dqinc5::fltyp(row) == "new"; }
int unit_for(int row, const Naming& naming) { return is_new(row) ? naming.units.wrun : naming.units.rdun; }

bool takes_part(int row, const Naming& naming) {
  return dqinc5::flsm(row) && dqinc5::fltyp(row) != "wuv" &&
         (!is_new(row) || (naming.settings.wrrun && !mslave::isslave));
}

// An input file of a row that takes part in the run, as named, even after a converted copy stands for it.
void note_given_name(int row, Naming& naming) {
  if (dqinc5::fltyp(row) != "old" || dqinc5::afn(row, kOriginal).blank()) return;
  naming.given_names(row) = dqinc5::afn(row, kOriginal).str();
  input_data_files.push_back(naming.given_names(row));
}

void take_name(int row, std::string_view name, Naming& naming) {
  set_name(row, kOriginal, name, naming);
  if (!naming.failed()) note_given_name(row, naming);
}

void read_file_statements(Naming& naming) {
  while (const std::optional<FileStatement> statement = next_file_statement("file", naming)) {
    const int row = statement->row;
    if (!dqinc5::afn(row, kOriginal).blank()) {
      return refuse_statement(
          *statement,
          R"(\n \%\% Name of original version of file '%t'\x\n  has been specified twice on the Command file.)",
          "E-Original file name specified twice", naming);
    }
    if (dqinc5::fltyp(row) != "wuv") {
      set_name(row, kOriginal, statement->name, naming);
      continue;
    }
    naming.routine.say(R"(\n \%\% For information only. Logical file '%t'\x is only to hold updated)",
                       dqinc5::fllnam(row));
    naming.routine.say(R"( values.  Thus a statement of the form\x\n  "file %t = ... ;"\n is not needed %s.)",
                       dqinc5::fllnam(row), "in your Command file");
  }
}

void refuse_unnamed(int row, const Routine& routine) {
  routine.say(R"(\n \%\% No name has been given to \xdata file with logical name '%t'.)",
              dqinc5::fllnam(row));
  routine.say(R"( (Put a statement of the form\x\n  "file %t = <file_name> ;"\x\n in your Command file.))",
              dqinc5::fllnam(row));
  if (!routine.failed()) routine.fail("E-One data file not named");
}

// The type chooses the unit: a row of any other type is refused once its file is named (or about to be asked
// for), before the file is announced. The type comes from the Auxiliary Table file, which nothing in the run
// writes, so another type means those files are damaged: the user's error, with the files named, not a fault of
// the program.
bool has_known_type(int row, const Routine& routine) {
  if (is_new(row) || dqinc5::fltyp(row) == "old") return true;
  refuse_damaged_files(routine, "E-Unexpected FLTYP");
  return false;
}

// A new file is checked before it is created, against the input files of later rows too: the opener would
// refuse to create it under an input's name, with a message that names neither logical file. An input file is
// checked once it is open.
bool name_is_free_of_conflict(int row, const Naming& naming) {
  // An input file by its name as given, not by that of a converted copy that stands for it: the copy's
  // temporary name would let a new file take the input's own name and replace it.
  const auto name_of = [&](int r) {
    return naming.given_names(r).empty() ? dqinc5::afn(r, kOriginal).str() : naming.given_names(r);
  };
  for (int other = 1; other <= dqinc5::numfl; ++other) {
    if (is_new(other) == is_new(row) || !same_file(name_of(row), name_of(other))) continue;
    if (other > row && (is_new(other) || !takes_part(other, naming))) continue;  // found at that row's turn
    naming.routine.say(
        R"(\n \%\% The same name has been given for files with\x\n  logical names '%t' and '%t'.)",
        dqinc5::fllnam(std::max(row, other)), dqinc5::fllnam(std::min(row, other)));
    naming.routine.say(R"( You must change one of these since one is for\n%s)",
                       "  an existing file and the other for a new file.");
    if (!naming.routine.failed()) naming.routine.fail("E-File name conflict");
    return false;
  }
  return true;
}

// The record length for a text file whose lines hold flrls numbers; 0 when it has no such setting. The
// setting comes from the Auxiliary Table file and is capped so that 16 times it cannot overflow; the opener
// keeps a record length within mxrecl either way.
int record_length_for(int row) {
  if (dqinc5::flfm(row) != 't' || dqinc5::flrls(row) <= 0) return 0;
  return 16 * std::min(dqinc5::flrls(row), machine::mxrecl) + 1;
}

bool open_named(int row, const Naming& naming) {
  if (is_new(row) && !name_is_free_of_conflict(row, naming)) return false;
  const int record_length = record_length_for(row);
  // A new data file is a result of the run, so it is created as one ("res") rather than "new", which would
  // replace a file of that name at once: it is written under a temporary name and takes its own only at the
  // good end, so a failed run leaves the file an earlier run wrote there (frame/result_files.h).
  const std::string_view status_word = is_new(row) ? "res" : dqinc5::fltyp(row).trimmed();
  const bool opened = opsfpn(unit_for(row, naming), dqinc5::afn(row, kOriginal), status_word,
                             logical_files::file_type(row), record_length, naming.status());
  if (naming.routine.failed()) return false;
  if (opened && !is_new(row) && !name_is_free_of_conflict(row, naming)) {
    Status own;  // the run fails on the clash; the input is only let go, a converted copy with it
    clseq(unit_for(row, naming), "keep", own);
    return false;
  }
  if (opened && record_length > 0) dqinc5::flrls(row) = record_length_used(record_length);
  return opened;
}

// Nothing for a refused answer; an empty name stands for the terminal.
std::optional<std::string> ask_for_name(bool terminal_allowed, const Routine& routine) {
  if (!terminal_allowed) return ask_for_file_name(routine.status());
  routine.say(" Please input the full name %s", "(including suffix) of this file, or");
  routine.say("  enter a carriage-return to make this the terminal.");
  if (routine.status().failed()) return std::nullopt;
  return qvincs(routine.status());
}

// False after a failure, and when the terminal takes the file's place.
bool ask_and_open(int row, Naming& naming) {
  const Routine& routine = naming.routine;
  const bool header_array = dqinc5::flfm(row) == 'h';
  const bool terminal_allowed = !header_array && record_length_for(row) == 0;
  if (!has_known_type(row, routine)) return false;
  say_heading(is_new(row) ? "NEW" : "ORIGINAL", row, naming);
  do {
    const std::optional<std::string> name = ask_for_name(terminal_allowed, routine);
    if (routine.failed()) return false;
    if (!name) continue;
    take_name(row, *name, naming);
    if (naming.failed() || is_blank(*name)) return false;
    if (open_named(row, naming)) return true;
    if (naming.failed()) return false;
    if (terminal_allowed) routine.say(R"(\n Unable to open this.)");
    if (routine.failed()) return false;
  } while (terminal_allowed ? qvdfnm(naming.status())
                            : ask_again_after_failed_opening(header_array ? "OPFILE" : "", naming.status()));
  if (!routine.failed())
    routine.fail(header_array ? "E-Unable to open original data file" : "E-File not opened");
  return false;
}

bool open_given(int row, const Naming& naming) {
  const bool blank = dqinc5::afn(row, kOriginal).blank();
  if (blank && dqinc5::flstat(row) != 'a') {
    refuse_unnamed(row, naming.routine);
    return false;
  }
  if (!has_known_type(row, naming.routine)) return false;
  naming.routine.say(R"(\n (Data file with logical name '%t'))", dqinc5::fllnam(row));
  if (blank) {
    // The check of zgcfn, made here: the blank name is the one that the Auxiliary Table file fixes, so the
    // refusal names those files rather than the file of the last record read, as zgcfn's would.
    naming.routine.say(R"(\n [AFN(%i,%i) is blank.])", row, kOriginal);
    refuse_damaged_files(naming.routine, "E-AFN problem");
    return false;
  }
  if (mslave::isslave) return false;
  const bool opened = open_named(row, naming);
  if (!opened && !naming.failed()) naming.routine.fail("E-File not opened");
  return opened;
}

// A converted copy stands for the input file until the end of the run. Nothing is read from the file here, so
// it is let go at once ('k', no file left on the read unit) rather than when the next input file is opened:
// the naming ends with every input closed either way.
void finish_input_file(int row, const Naming& naming) {
  const int unit = naming.units.rdun;
  if (qvcvnm.cvflag == 'y') {
    // The copy's name always fits the table: temporary names are made no longer than max_file_name_length,
    // the width of a name in it, so the room for the name needs no check.
    dqinc5::afn(row, kOriginal) = qvcvnm.cvname;
    dqinc5::fltempcopy(row) = 'y';
    mark_temporary_copy(unit, false, naming.status());
  }
  // Which of two arrays under one header a read would find depends on where the file stands.
  if (dqinc5::flfm(row) == 'h' && !check_input_headers(unit, naming.status())) return;
  clseq(unit, "keep", naming.status());
  dqinc5::afs(row, kOriginal) = 'k';
}

void finish_new_file(int row, const Naming& naming) {
  Status& status = naming.status();
  const int unit = naming.units.wrun;
  const bool header_array = dqinc5::flfm(row) == 'h';
  dqinc5::afs(row, kOriginal) = 'w';
  if (dqinc5::flfm(row) == 'g') txtbgf("top", unit, status);
  if (!status.failed())
    wrcref(unit, naming.settings.identification, header_array ? "header" : "print", status);
  if (!status.failed()) (header_array ? clnwhf : clseq)(unit, "keep", status);
  if (!status.failed()) dqinc5::afs(row, kOriginal) = 'd';
}

void open_original_file(int row, Naming& naming) {
  const bool given = naming.command_file || dqinc5::flstat(row) == 'a';
  if (!(given ? open_given(row, naming) : ask_and_open(row, naming))) return;
  // The name reported is the one just opened: both openers refuse a blank one first, and a converted copy
  // takes its place only afterwards (finish_input_file), so it is the name as given and never blank.
  report_file(dqinc5::flfm(row) == 'h', is_new(row) ? "output" : "input", dqinc5::fllnam(row),
              dqinc5::afn(row, kOriginal));
  (is_new(row) ? finish_new_file : finish_input_file)(row, naming);
  naming.routine.trace();
}

}  // namespace

void open_original_files(Naming& naming) {
  if (zgpf1.useeqf) {
    // A user who changed the data would otherwise take the results to reflect the change.
    if (naming.command_file && !input_data_files.empty()) {
      naming.routine.say(R"(\n \%\%WARNING. Data files not read, since the run uses an existing Equations file.)");
      if (!naming.routine.failed()) count_warning();
    }
    return;
  }
  input_data_files.clear();  // so far the new files have counted as input too
  read_file_statements(naming);
  for (int row = 1; row <= dqinc5::numfl && !naming.failed(); ++row) {
    if (!takes_part(row, naming)) continue;
    if (dqinc5::flstat(row) == 'a') set_name(row, kOriginal, dqinc5::flanam(row), naming);
    if (!naming.failed()) note_given_name(row, naming);
  }
  for (int row = 1; row <= dqinc5::numfl && !naming.failed(); ++row) {
    if (takes_part(row, naming)) open_original_file(row, naming);
  }
}

}  // namespace yarv::naming
