#include "files/units/file_services.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "files/units/open_file.h"

namespace yarv {
namespace {

// Lines are cut to this length when one text file is appended to another.
constexpr std::size_t appended_line_length = 256;

// A unit's buffer that is refused memory gives its read or write that status value instead of an exception: it
// is the append's allocation failure too, like a line that has no memory, and not a read error or a write
// error that asks whether the disk is full.
void copy_lines(int source, int target, const Routine& routine) {
  std::string line;
  int result = iostat::ok;
  while ((result = read_line(source, line)) == iostat::ok) {
    const std::string_view text = trimmed(std::string_view(line).substr(0, appended_line_length));
    const int written = write_line(target, text.empty() ? " " : text);
    if (written == iostat::ok) continue;
    if (written == iostat::allocation_failed) return fail_allocation(routine);
    qvwerr(target, written, routine.status());
    return routine.fail_as_reported();
  }
  if (result == iostat::end_of_file) return;
  report_failed_read(source, result, routine.status());
  routine.fail_as_reported();
}

}  // namespace

// This system knows how to test for a file, so the report of an implementation that cannot never arises; a
// name that cannot be looked at (a folder without access, a name too long) counts as no file. With no way to
// fail, it has no status: a lack of memory for the path made of the name goes up as std::bad_alloc, to a
// caller that holds its work in memory under its own name (qvd1fl) or to the run driver, which ends the run
// for it.
bool qvflexst(std::string_view name) { return qvjobs::qvfileexists(trimmed(name)); }

// The names compared with the run's files and the message of a refusal are made in memory: no memory for them
// is this routine's own allocation failure. The opening and the close report their own.
bool can_write_file(int unit, std::string_view name, std::string_view type, Status& status) {
  const Routine routine("QVCWFL", status);
  bool replaces = false;
  bool refused = true;
  with_work_arrays(routine, [&] {
    // A file that the run reads, or has open (its LOG, say), is no place for an output: that is said as such,
    // rather than left to the failure of an opening that would replace nothing.
    const int open_on = unit_of_file(trimmed(name));
    std::string_view role = role_as_input(name);
    std::string_view reason = "E-Output file would replace an input file";
    if (role.empty() && open_on != 0) {
      const bool log = qvlog().mode != 'n' && open_on == qvlog().unit;
      role = log ? "the LOG file of this run" : "a file that this run has open";
      reason = log ? "E-Output file would replace the LOG file" : "E-Output file would replace a file of this run";
    }
    if (!role.empty()) {
      routine.say(R"(\n \%\% Will not create the file \b'%t'\n   since it is %t.)", trimmed(name), role);
      if (routine.failed()) return;
      return routine.fail(reason);
    }
    replaces = qvflexst(name);
    refused = false;
  });
  if (refused) return false;
  // A failed opening or close is traced here too, as a refusal is. An opening that failed after it had
  // connected the file (in its echo, say) leaves it connected: it is closed, as a sound test closes it, in
  // clean-up mode under the error, so that no empty file made for the test is left under the output's name.
  const std::string_view disposition = replaces ? "keep" : "delete";
  const bool unit_was_free = connection(unit) == nullptr;
  const bool opened = opflpn(unit, name, replaces ? "wro" : "tmp", type, status);
  if (opened || (unit_was_free && connection(unit) != nullptr)) clseq(unit, disposition, status);
  routine.trace();
  return opened && !status.failed();
}

namespace {

void copy_named_file(std::string_view source, std::string_view target, const Routine& routine) {
  // A result of this run that is still being written lies under its temporary name.
  const std::string named = qvomq(trimmed(source));
  const std::string pending = pending_result(named);
  const std::string from = pending.empty() ? named : pending;
  const std::string to = qvomq(trimmed(target));
  // No command is built: the names are taken as they stand, less enclosing double quotes, so that no
  // character of a name (a blank, a quote, a ';', a '$') is read as part of a command and no length of a
  // command line cuts a long name; so there are no command words to choose by operating system either.
  std::error_code error;
  // A source that this run has open may hold lines not yet written out to it: they are written out first, so
  // that the copy has all of them.
  Connection* const open_source = connection(unit_of_file(from));
  if (open_source != nullptr) error.assign(open_source->flush(), std::generic_category());
  if (!error) std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (!error) return;
  // Copied by the program itself, not by a command; and a copy that fails is reported, where an unchecked
  // command would let a missing or stale target pass for the copy.
  routine.say(R"(\n Unable to copy file \b"%t"\b to "%t".\n (%t.))", from, to, error.message());
  if (!routine.failed()) routine.fail("E-Unable to copy file");
}

void try_deletion(std::string_view name, std::string_view method, const Routine& routine) {
  Status& status = routine.status();
  if (method == "opsys") {
    // No command processor is run: the name is removed as it stands, so that none of its characters is read
    // as part of a command, and a failure shows only in the file's being there still. A directory is no file
    // and is left, as the delete command leaves it; a link is removed itself, as that command removes it,
    // whatever it points to: a link to a folder or to nothing is not what qvflexst counts as a file, but a
    // file made later under its name would be made where it points.
    std::error_code ignored;
    const std::filesystem::file_status facts = std::filesystem::symlink_status(trimmed(name), ignored);
    if (std::filesystem::exists(facts) && !std::filesystem::is_directory(facts)) {
      std::filesystem::remove(trimmed(name), ignored);
    }
    return;
  }
  if (method != "unit") return routine.internal_error({"E-Unexpected MethodToUse ", method});
  // The echo comes back on every return: the only caller, qvd1fl, goes on after an attempt that failed.
  const QuietOpenings quiet;
  const int unit = new_unit("DELFIL", status);
  if (routine.failed()) return;
  // The unit is given back after a lack of memory in the opening as well, so that no unit is lost to the
  // pool.
  with_work_arrays(routine, [&] {
    if (opflpn(unit, name, "old", "formatted", status)) {
      // A file that will not go (an immutable one, a folder without write access) shows in its being there
      // still, which qvd1fl tests after each attempt; so the close is made in clean-up mode, with a status
      // that already holds an error, and adds no error report and no trace to a deletion that may go on
      // quietly.
      Status quiet;
      quiet = "E-File may stay";
      clseq(unit, "delete", quiet);
    }
  });
  free_unit(unit, status);
}

void delete_file(std::string_view name, bool report, const Routine& routine) {
  Status& status = routine.status();
  for (int attempt = 1; attempt <= 6; ++attempt) {
    // An attempt that leaves the file adds no error: that shows in the file's being there still. An error of
    // the attempt itself (no unit left to open the file on) ends the deletion.
    qvtd1fl(name, attempt % 2 == 1 ? "opsys" : "unit", status);
    if (routine.failed()) return;
    // No pause between attempts: pauses of 12 and 28 milliseconds, asked of a service that counts whole
    // seconds, are none.
    if (!qvflexst(name)) return;
  }
  if (!report) return;
  routine.say(R"(\n Unable to delete file "%t")", name);
  if (!routine.failed()) routine.fail("E-Unable to delete file");
}

}  // namespace

void qvcpfl(std::string_view source, std::string_view target, Status& status) {
  const Routine routine("QVCPFL", status);
  // The names, the paths made of them and the message are held in memory: a lack of memory for any of them is
  // this routine's own allocation failure, reported under its name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] { copy_named_file(source, target, routine); });
}

void qvtd1fl(std::string_view name, std::string_view method, Status& status) {
  const Routine routine("QVTD1FL", status);
  // The path made of the name, the texts of the opening and the status of an unexpected method are held in
  // memory: a lack of memory for any of them is this routine's own allocation failure, reported under its
  // name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] { try_deletion(name, method, routine); });
  routine.trace();
}

void qvd1fl(std::string_view name, bool report, Status& status) {
  const Routine routine("QVD1FL", status);
  // The tests for the file and the message are held in memory as well, as in qvtd1fl.
  with_work_arrays(routine, [&] { delete_file(name, report, routine); });
}

void qvaptf(int unit, std::string_view source, Status& status) {
  const Routine routine("QVAPTF", status);
  const int source_unit = new_unit("TXTFIL", status);
  if (routine.failed()) return;
  const bool opened = opflpn(source_unit, source, "old", "formatted", status);
  if (opened) qvrew(source_unit, status);
  if (!routine.failed()) {
    // A line too long for the memory left is the routine's allocation failure, so that the source is still
    // closed and its unit given back below.
    opened ? with_work_arrays(routine, [&] { copy_lines(source_unit, unit, routine); })
           : routine.fail("E-Unable to open old text file");
  }
  // The source is closed and its unit given back after a failed opening, read or write as well: only this
  // routine knows the unit, so a unit left taken, with its file open, would be lost to the pool for the rest of
  // the run. While an error passes up, the close adds nothing to it.
  if (opened) clseq(source_unit, "keep", status);
  free_unit(source_unit, status);
  // A close that fails here passes up through this routine as well. No test reaches it: a file that was only
  // read has nothing to write out, and giving back its descriptor fails only on a fault of the disk itself.
  routine.trace();
}

namespace {

void run_program(std::span<const std::string> command, const Routine& routine) {
  std::vector<std::string> words(command.begin(), command.end());
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  pid_t child = 0;
  if (words.empty() || posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0) {
    return routine.fail("E-Unable to start program");
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

// The program is started directly, not through a command processor, so that its words reach it as they stand
// and no character of a file name among them is read as part of a command. No shell is then there to say that
// it could not be found or started: that is said here, with an error status, instead of passing in silence.
void qvsyst(std::span<const std::string> command, Status& status) {
  const Routine routine("QVSYST", status);
  // The words are copied before the program is started: a lack of memory for them is this routine's own
  // allocation failure, reported under its name, and no program is started.
  with_work_arrays(routine, [&] { run_program(command, routine); });
}

}  // namespace yarv
