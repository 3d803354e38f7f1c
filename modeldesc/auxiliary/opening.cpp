// Finding and opening the two Auxiliary files.
#include <algorithm>

#include "cmdfile/cmdfile.h"
#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/mslave.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/auxiliary_files.h"
#include "modeldesc/internal/table_reader.h"
#include "modeldesc/run_tables.h"

namespace yarv {
namespace {

// The first source that applies decides: the names given to a slave, then the program's own path,
// then the command file. Only a slave can get two different names here; the other branches set one
// name for both files, which the suffixes then tell apart. When no branch applies, the names stay
// as the caller passed them.
void choose_names(std::string& statement_name, std::string& table_name, bool command_file_used,
                  const Routine& routine) {
  Status& status = routine.status();
  if (mslave::isslave) {
    statement_name = mslave::thisslavexsfile;
    table_name = mslave::thisslavextfile;
  } else if (qvbas1::programfullpathnameknown) {
    const std::string_view path = trimmed(qvbas1::programfullpathname);
    const std::string_view system = qvwopsys();
    if (system == "unix") {
      statement_name = table_name = path;
    } else if (system == "windows") {
      // Never taken here, where qvwopsys is always "unix"; kept so that the rule for a program named "*.exe"
      // stays in one place.
      constexpr std::string_view exe = ".exe";
      // The length is tested first, since the subtraction in substr would wrap round for a path
      // shorter than four characters. A path of just ".exe" is refused too, as nothing would be
      // left for a name; "run.exe" gives "run".
      if (path.size() <= exe.size() || !iccheq(path.substr(path.size() - exe.size()), exe)) {
        routine.say(R"(Name of this program does not end in ".exe".)");
        if (routine.failed()) return;
        return routine.internal_error("E-Problem with program name");
      }
      statement_name = table_name = path.substr(0, path.size() - exe.size());
    } else {
      return routine.internal_error({"E-Unexpected operating system: ", padded(system, 7)});
    }
  } else if (command_file_used) {
    // Without this statement in the command file, both names keep the caller's values and no
    // failure is raised.
    CommandValue statement = cmpsc("auxiliary files =", 'c', 4, status);
    if (status.failed() || !statement.found) return;
    // A failure here is met by open_both, which tests for one before it opens a file.
    zgecmf(statement.text, status);
    statement_name = table_name = statement.text;
  }
}

struct AuxiliaryFile {
  std::string_view title;
  std::string suffix;
  std::string_view type;
};

// False means either a failure or a file that was not opened, and both leave the routine failed.
bool open_file(const Routine& routine, const AuxiliaryFile& file, int unit, std::string_view name) {
  Status& status = routine.status();
  const std::string heading = concat("Auxiliary ", file.title, " File");
  // The underline is as long as the heading: 20 dashes for "Auxiliary Table File".
  routine.say(R"(\n %t\n%t)", heading, concat(" ", std::string(heading.size(), '-')));
  if (routine.failed()) return false;
  const bool opened =
      opsfl(unit,
            {.status_word = "old", .type = file.type, .name = name, .suffix = file.suffix, .essential = true},
            status)
          .opened;
  if (routine.failed()) return false;
  // Noted among the run's inputs, so that no file that the run writes can take its name.
  if (opened) auxiliary_files.push_back(file_name_of(unit));
  if (!opened) {
    routine.say(R"(\n Unable to open Auxiliary %t file.)", file.title);
    // A failure already raised by the message itself is kept, not replaced.
    if (!routine.failed()) routine.fail({"E-Unable to open Auxiliary ", file.title, " file"});
  }
  return opened;
}

// Before anything is read from it: a damaged copy would be read as another model.
bool is_sound(const Routine& routine, std::string_view title, int unit) {
  check_header_checksums_with(
      unit, concat("Auxiliary ", title),
      [unit, title](const Routine& checking, std::span<const std::string> where) {
        refuse_damaged_auxiliary_file(checking, unit, title, where);
      },
      routine.status());
  return !routine.failed();
}

// The Statement file is opened and checked before the Table file is touched, so a failure with the
// first leaves axt_open as it was.
void open_both(std::string& statement_name, std::string& table_name, bool command_file_used,
               const Routine& routine) {
  Status& status = routine.status();
  zgun1.axsun = new_unit("AXSUN", status);
  if (!status.failed()) zgun1.axtun = new_unit("AXTUN", status);
  if (routine.failed()) return;
  const AuxiliaryFile statement_file{"Statement", qvsuf("axs", status), "unformatted"};
  if (routine.failed()) return;
  const AuxiliaryFile table_file{"Table", qvsuf("axt", status), "header"};
  if (routine.failed()) return;
  qvseci(false);
  choose_names(statement_name, table_name, command_file_used, routine);
  if (routine.failed()) return;

  // The flag tells that the file was opened, not that it is sound: it stays true when the checksum
  // test then fails.
  zglg1.axs_open = open_file(routine, statement_file, zgun1.axsun, statement_name);
  if (!zglg1.axs_open || !is_sound(routine, "Statement", zgun1.axsun)) return;
  qvseci(true);
  zglg1.axt_open = open_file(routine, table_file, zgun1.axtun, table_name);
  if (!zglg1.axt_open || !is_sound(routine, "Table", zgun1.axtun)) return;

  // The creation time serves only the message below, but a failure to read it still ends the
  // routine as failed.
  const std::string created = TableReader(zgun1.axtun, routine).text("DTXT", 40);
  if (status.failed()) return;
  routine.say("[Auxiliary Table File was created by Zuvel %t.]", created);
  routine.trace();
}

}  // namespace

void zgipfl() { zglg1 = {}; }

// Both names are input and output: the caller gets back those chosen, without the suffixes, which
// go to opsfl separately.
void zgoaxf(std::string& statement_name, std::string& table_name, bool command_file_used, Status& status) {
  const Routine routine("ZGOAXF", status);
  // The names, headings and suffixes are strings: a lack of memory for one is this routine's allocation
  // failure, with its report and its trace.
  with_work_arrays(routine, [&] { open_both(statement_name, table_name, command_file_used, routine); });
}

// Whole arrays are filled, whatever the number of files, so no count need be known first.
void zgiafs() {
  dqinc5::afs.fill('n');
  dqinc5::fltempcopy.fill('n');
}

}  // namespace yarv
