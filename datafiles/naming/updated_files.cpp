// Version 2: the files for the final updated data, those of the terminal and of initial formulas included.
#include <unistd.h>

#include <filesystem>

#include "datafiles/internal/logical_files.h"
#include "datafiles/naming/naming.h"
#include "files/files.h"
#include "frame/common/mslave.h"
#include "frame/common/psimmod1.h"

namespace yarv::naming {
namespace {

using logical_files::kUpdated;

struct UpdatedFile {
  int row;  // 0 for the file of the initial formulas, which is not in the table
  std::string logical_name;
  bool header_array;
  std::string name = {};  // as far as the Command file gives it
};

bool final_files_wanted(const Naming& naming) { return naming.settings.updrun && naming.settings.finupd; }
bool has_updated_file(int row) { return logical_files::is_input(row) && logical_files::is_updated(row); }

void read_updated_file_statements(const Naming& naming) {
  while (const std::optional<FileStatement> statement = next_file_statement("updated file", naming)) {
    const int row = statement->row;
    if (dqinc5::fltyp(row) == "new") {
      return refuse_statement(
          *statement,
          R"(\n \%\% Logical file '%t' is a NEW file so must not\x\n  produce updated version of it.)",
          "E-Do not update NEW file", naming);
    }
    if (!dqinc5::afn(row, kUpdated).blank()) {
      return refuse_statement(
          *statement,
          R"(\n \%\% Name of updated version of file '%t'\x\n  has been specified twice on the Command file.)",
          "E-Updated file name specified twice", naming);
    }
    if (logical_files::is_updated(row)) {
      set_name(row, kUpdated, statement->name, naming);
      continue;
    }
    naming.routine.say(R"(\n \%\% For information only. Nothing read from logical file\x)"
                       R"( '%t' is\n  updated so an updated version of %s.)",
                       dqinc5::fllnam(row), "this file will not be produced");
    naming.routine.say(
        R"( [Thus a statement of the form\x\n  "updated file %t = ... ;"\n is not needed %s.])",
        dqinc5::fllnam(row), "in your Command file");
  }
}

void refuse_unnamed(std::string_view statement_start, std::string_view reason, const Routine& routine) {
  routine.say(R"( (Put a statement of the form\x\n  "%t = <file_name> ;"\x\n in your Command file.))",
              statement_start);
  if (!routine.failed()) routine.fail(reason);
}

void say_extra_heading(std::string_view source, const Routine& routine) {
  routine.say(R"(\n FILE TO CONTAIN UPDATED VERSIONS OF DATA\n%s)", source);
}

void say_extra_unnamed(std::string_view data, const Routine& routine) {
  routine.say(R"(\n \%\% No name has been given to the \xfile to hold updated versions of\n%s.)", data);
}

// Checks a name; false when it has been rejected, with or without a failure. The files of the terminal data
// and of the initial formulas are kept off the input files too, since creating either would replace one. The
// file of the initial formulas is kept off the final updated files as well (the earlier rows are all of
// them): two results under one name would leave only one of them at the end of the run. A name that an
// earlier row has is refused before the file is tried and listed in the report file, so that the report lists
// no file that the run refused.
bool name_is_acceptable(const UpdatedFile& file, const Naming& naming) {
  if (const int input = input_row_named(file.name, naming)) {
    say_input_would_be_overwritten(file.name, file.logical_name, input, naming);
    retry_after_input_clash(naming);
    return false;
  }
  const int last_named = file.row != 0 ? file.row - 1 : logical_files::extra_row();
  if (const int earlier = updated_row_named(file.name, last_named)) {
    say_name_used_twice(file.name, dqinc5::fllnam(earlier), file.logical_name, naming);
    retry_after_name_clash("E-Update file name problem", naming);
    return false;
  }
  return true;
}

// A symbolic link that leads nowhere is replaced at the good end as a whole, as the Solution file replaces
// one, and nothing is written where it leads: the probe of writing asks only that its folder takes new files.
bool dangling_link_can_be_replaced(std::string_view name) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path path{std::string(trimmed(name))};
  if (!fs::is_symlink(fs::symlink_status(path, error)) || fs::exists(path, error)) return false;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// True when the file has a name under which it can be written.
bool settle_name(UpdatedFile& file, const Naming& naming) {
  Status& status = naming.status();
  while (true) {
    if (!naming.command_file) file.name = ask_for_file_name(status).value_or("");
    if (naming.routine.failed()) return false;
    if (!file.name.empty()) {
      const bool acceptable = name_is_acceptable(file, naming);
      if (status.failed()) return false;
      if (!acceptable) continue;
      if (dangling_link_can_be_replaced(file.name) ||
          can_write_file(naming.units.wrun, file.name, file.header_array ? "header" : "formatted", status))
        return true;
    }
    if (status.failed() || naming.command_file || !ask_again_after_failed_opening("OPFILE", status)) break;
  }
  if (!naming.routine.failed()) naming.routine.fail("E-Unable to open updated data file");
  return false;
}

void take(UpdatedFile file, const Naming& naming) {
  if (!mslave::isslave && !settle_name(file, naming)) return;
  if (file.row != 0) {
    set_name(file.row, kUpdated, file.name, naming);
  } else {
    naming.settings.ufinam = file.name;
  }
  if (!mslave::isslave && (file.row != 0 || naming.settings.ufireq)) {
    report_file(file.header_array, "updated", file.logical_name, file.name);
  }
}

void name_model_file(int row, const Naming& naming) {
  const UpdatedFile file{row, dqinc5::fllnam(row).str(), dqinc5::flfm(row) == 'h',
                         dqinc5::afn(row, kUpdated).str()};
  say_heading("UPDATED VERSION OF", row, naming);
  // A name from the Command file is a word of its statement, never blank: it needs no test for a blank name.
  if (!naming.command_file || !file.name.empty()) return take(file, naming);
  naming.routine.say(R"(\n \%\% No name has been given to \xupdated data file with logical name '%t'.)",
                     file.logical_name);
  refuse_unnamed(concat("updated file ", file.logical_name), "E-One updated data file not named",
                 naming.routine);
}

void name_terminal_file(const Naming& naming) {
  const Routine& routine = naming.routine;
  // The start of the naming checks the terminal row only when terminal data are read; updated terminal data
  // use that row as well, so its check is made again before the row is indexed.
  if (!logical_files::has_extra_row("E 1 110", routine)) return;
  const int row = logical_files::extra_row();
  const bool needed = dqinc5::fludst(row) == 'y';
  if (needed) say_extra_heading("  READ INITIALLY FROM THE TERMINAL", routine);
  const auto name =
      naming.command_file ? file_name_statement("updated terminal data =", naming) : std::nullopt;
  if (naming.failed()) return;
  if (needed && (name || !naming.command_file)) return take({row, "", false, name.value_or("")}, naming);
  if (needed) {
    say_extra_unnamed("   data read initially from the terminal.", routine);
    refuse_unnamed("updated terminal data", "E-Updated terminal data file not named", routine);
  } else if (name) {
    routine.say(R"(\n \%\% For information only. Nothing read from the terminal\x)"
                R"( is updated\n  so an updated version of %s.)",
                "terminal data will not be produced");
    routine.say(R"( [Thus a statement of the form\x\n  "updated terminal data = <file_name> ;"\n %s.])",
                "is not needed in your Command file");
  }
}

void name_formula_initial_file(const Naming& naming) {
  say_extra_heading("  SET INITIALLY VIA FORMULA(INITIAL)s", naming.routine);
  if (!naming.command_file) return take({0, "", true}, naming);
  std::optional<std::string> name = file_name_statement("updated formula initial data =", naming);
  if (naming.failed()) return;
  if (!name && psimmod1::dopostsimpass1)
    name = naming.root.found ? concat(naming.root.root, "-suifil.ud0") : "QVXXX.ud0";
  if (name) return take({0, "", true, *name}, naming);
  say_extra_unnamed("   data set initially via FORMULA(INITIAL)s.", naming.routine);
  refuse_unnamed("updated formula initial data", "E-Updated formula initial data file not named",
                 naming.routine);
}

}  // namespace

void name_updated_files(Naming& naming) {
  if (!final_files_wanted(naming)) return;
  read_updated_file_statements(naming);
  for (int row = 1; row <= dqinc5::numfl && !naming.failed(); ++row) {
    if (has_updated_file(row)) name_model_file(row, naming);
  }
  if (!naming.failed() && naming.settings.termup) name_terminal_file(naming);
  if (!naming.failed() && naming.settings.ufidat) name_formula_initial_file(naming);
}

// Transfers and updates append to these files, so they have to start empty. What had their names is given up
// only now that every name of the run has passed its checks. A text file is opened afresh when its data are
// written, so it was only tried: like every result, it replaces an earlier file only at the good end.
void create_updated_files(const Naming& naming) {
  if (!final_files_wanted(naming) || mslave::isslave) return;
  // Each opening was echoed when its name was tried, after the file's heading; this second one is not, and a
  // failure leaves the echo as that first opening did.
  const QuietOpenings quiet;
  for (int row = 1; row <= dqinc5::numfl; ++row) {
    if (!has_updated_file(row) || dqinc5::flfm(row) != 'h') continue;
    const bool opened =
        opflpn(naming.units.wrun, dqinc5::afn(row, kUpdated), "res", "header", naming.status());
    if (opened) clseq(naming.units.wrun, "keep", naming.status());
    if (naming.routine.failed()) return;
    if (!opened) return naming.routine.fail("E-Unable to open updated data file");
  }
}

}  // namespace yarv::naming
