#include "datafiles/naming/naming.h"

#include <algorithm>

#include "datafiles/internal/logical_files.h"
#include "files/files.h"
#include "frame/common/mslave.h"
#include "frame/common/niouf.h"
#include "frame/common/zgun1.h"
#include "frame/frame.h"

namespace yarv::naming {
namespace {

int word_count(std::string_view phrase) {
  return 1 + static_cast<int>(std::count(phrase.begin(), phrase.end(), ' '));
}

void expand_root(std::string& name, const Naming& naming) {
  if (!naming.failed()) qvreps("cmf", naming.root.found, naming.root.root, name, naming.status());
}

bool retry(std::string_view advice, std::string_view rest, std::string_view reason, const Naming& naming) {
  if (naming.can_ask_again()) {
    naming.routine.say(" Please enter your answer again.");
    return !naming.routine.failed();
  }
  naming.routine.say(advice, rest);
  if (!naming.routine.failed()) naming.routine.fail(reason);
  return false;
}

}  // namespace

std::optional<FileStatement> next_file_statement(std::string_view keywords, const Naming& naming) {
  Status& status = naming.status();
  const int number = naming.command_file && !naming.failed() ? cmgnck(keywords) : 0;
  if (number == 0) return std::nullopt;
  int position = 1;
  const std::string logical_name = cmgnwc(number, position, position, word_count(keywords), status);
  const int row = status.failed() ? 0 : gicfd(logical_name, dqinc5::fllnam, 1, dqinc5::numfl, status);
  if (!status.failed() && row == 0) cmsep("sm", number, statement_start(number), status);
  if (naming.routine.failed()) return std::nullopt;
  if (row == 0) {
    naming.routine.say(R"(\n \%\% Unknown logical file name '%t'.)", logical_name);
    if (!naming.routine.failed()) naming.routine.fail("E-Unknown logical file name");
    return std::nullopt;
  }
  // The "=" and the closing ";" are checked in every statement of a file name: a statement with a word
  // missing or one too many would otherwise name its file after a stray word. They are checked as the
  // statement is read, so a faulty statement is refused for its words before the row it names is looked at.
  cmexwd("=", number, position, position, 0, status);
  std::string name = status.failed() ? "" : cmgnwc(number, position, position, 0, status);
  // A statement whose ";" stands where the name belongs names no file, rather than a file called ";": the
  // file is then as if not named (refused with the statement to write, or an intermediate file's default
  // stem).
  if (name == ";") name.clear();
  if (!status.failed() && !name.empty()) cmexwd(";", number, position, position, 0, status);
  expand_root(name, naming);
  if (naming.routine.failed()) return std::nullopt;
  return FileStatement{number, row, name};
}

void refuse_statement(const FileStatement& statement, std::string_view format, std::string_view reason,
                      const Naming& naming) {
  cmsep("sm", statement.number, statement_start(statement.number), naming.status());
  naming.routine.say(format, dqinc5::fllnam(statement.row));
  if (!naming.routine.failed()) naming.routine.fail(reason);
}

std::optional<std::string> file_name_statement(std::string_view keywords, const Naming& naming) {
  CommandValue value = cmpsc(keywords, 'c', word_count(keywords) + 1, naming.status());
  if (value.found) expand_root(value.text, naming);
  if (naming.routine.failed() || !value.found) return std::nullopt;
  return value.text;
}

// A name too long for the table is refused rather than cut, as the openers refuse one: cut, it could lead to
// another file.
void set_name(int row, int version, std::string_view name, const Naming& naming) {
  if (trimmed(name).size() > max_file_name_length) return naming.routine.fail("E-NAME too long");
  dqinc5::afn(row, version) = name;
}

int input_row_named(std::string_view name, const Naming& naming) {
  for (int row = 1; row <= dqinc5::numfl; ++row) {
    if (same_file(name, naming.given_names(row))) return row;
  }
  return 0;
}

void say_input_would_be_overwritten(std::string_view name, std::string_view logical_name, int input_row,
                                    const Naming& naming) {
  naming.routine.say(R"(\n \%\% Names for %s\x\n  not be the same as for any original data file.)",
                     "updated data files must");
  naming.routine.say(R"( But you have used the same name \x"%t"\n  for updated logical file "%t"\x)"
                     R"( as for\n  original logical file "%t".)",
                     name, logical_name, dqinc5::fllnam(input_row));
}

int updated_row_named(std::string_view name, int last_row) {
  // Callers ask up to the extra row, whose room in the table only the runs that use that row check: a row
  // beyond the table holds no name.
  for (int row = 1; row <= std::min(last_row, dqinc5::mmnfl); ++row) {
    if (same_file(name, dqinc5::afn(row, logical_files::kUpdated))) return row;
  }
  return 0;
}

void say_name_used_twice(std::string_view name, std::string_view first_logical_name,
                         std::string_view second_logical_name, const Naming& naming) {
  naming.routine.say(R"(\n \%\% Names for %s\x\n  be different for different logical files.)",
                     "updated data files must");
  naming.routine.say(R"( But you have used the same name \x'%t'\n  for logical files '%t'\x and '%t'.)", name,
                     first_logical_name, second_logical_name);
}

bool retry_after_input_clash(const Naming& naming) {
  return retry(R"( Please re-run the program and choose a different \n%s)",
               "  name for the updated data file.", "E-Update file name same as orig file name", naming);
}

bool retry_after_name_clash(std::string_view reason, const Naming& naming) {
  return retry(" Please re-run the program and choose %s", "different names for one of these.", reason,
               naming);
}

void say_heading(std::string_view start, int row, const Naming& naming) {
  const std::string heading =
      concat(start, " DATA FILE WITH LOGICAL NAME '", dqinc5::fllnam(row).trimmed(), "'");
  naming.routine.say(R"(\n %t)", heading);
  naming.routine.say(" %t", std::string(heading.size(), '-'));
}

void report_file(bool header_array, std::string_view direction, std::string_view logical_name,
                 std::string_view name) {
  if (!qvrpt().on) return;
  const std::string count = qvaitc(++niouf.count);
  report_line(trimmed(padded(concat(padded(concat("Lfile ", count, " ="), 14),
                                    header_array ? "HA   " : "text ", padded(direction, 8), logical_name),
                             45)));
  report_line(concat("File ", count, " = ", trimmed(name)));
}

}  // namespace yarv::naming

namespace yarv {

namespace {

void name_data_files(DataFileSettings& settings, DataFileUnits& files, const Routine& routine) {
  Status& status = routine.status();
  // Every comparison of two names below is made by same_file, by the file that each leads to, not by the
  // texts: "./data.har" is then the name "data.har", so an updated or intermediate file cannot take another
  // spelling of an input's name and overwrite it. File names are case-sensitive here, so names that differ
  // only in letter case lead to two files, and there is nothing to ask about case.
  settings.ufidat = settings.ufidat && settings.fiupd;
  settings.ufireq = settings.ufireq && settings.fiupd;
  zgun1.rdun = files.rdun = new_unit("RDUN", status);
  if (routine.failed()) return;
  zgun1.wrun = files.wrun = new_unit("WRUN", status);
  if (routine.failed()) return;
  // One stem serves the seven intermediate names of a row. The suffixes are built in and of one length, so
  // this only guards a change to them.
  const std::size_t suffix_length = qvsuf("ud3", status).size();
  for (int version = logical_files::kFirstStep + 1; version <= logical_files::kLast && !status.failed();
       ++version) {
    if (qvsuf(concat("ud", qvaitc(version)), status).size() != suffix_length && !status.failed())
      return routine.fail("E-Suffix lengths not equal");
  }
  if (routine.failed()) return;
  const bool command_file = qvcmdf();
  if (command_file && mslave::isslave && settings.read_master_command_file) {
    settings.read_master_command_file(status);
    if (routine.failed()) return;
  }
  const CommandFileRoot root =
      command_file ? zgcmrt2(mslave::isslave ? mslave::mastercmffile : qvbas1::cmdfil) : CommandFileRoot{};
  files.lfnord = files.lfnowr = 0;
  files.lffowr = ' ';
  if (settings.termrd && !logical_files::has_extra_row("E 1 110", routine)) return;
  dqinc5::afn.fill({});
  dqinc5::flntru.fill(0);

  naming::Naming naming{routine, settings, files, command_file, root, {}};
  if (!naming.given_names.try_allocate({dqinc5::mmnfl})) return fail_allocation(routine);
  if (dqinc5::numfl > 0 || settings.termrd) {
    naming::open_original_files(naming);
    if (!status.failed()) naming::name_updated_files(naming);
    if (!status.failed()) naming::name_intermediate_files(naming);
    if (!status.failed()) naming::create_updated_files(naming);
    // The stages trace their own failures; a remark that could not be written is traced here.
    if (status.failed()) return routine.trace();
  }
  qvseci(false);
  report_line(concat("Number of IOU files = ", qvaitc(niouf.count)));
}

}  // namespace

void zgoadf(DataFileSettings& settings, DataFileUnits& files, Status& status) {
  const Routine routine("ZGOADF", status);
  // The names, headings, messages and report lines of the naming, and the lists of names it keeps, are made
  // in memory: a lack of memory for one is the naming's own allocation failure, with its trace line, not an
  // exception out of it.
  with_work_arrays(routine, [&] { name_data_files(settings, files, routine); });
}

}  // namespace yarv
