#include "frame/open_close.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>

#include "frame/allocation.h"
#include "frame/connection.h"
#include "frame/input_files.h"
#include "frame/internal/input_identity.h"
#include "frame/io_reports.h"
#include "frame/machine.h"
#include "frame/number_edits.h"
#include "frame/operating_system.h"
#include "frame/qvbas1.h"
#include "frame/result_files.h"
#include "frame/routine.h"
#include "frame/run_lock.h"
#include "frame/run_settings.h"
#include "frame/stop_watchdog.h"
#include "frame/unit_pool.h"

namespace yarv {
namespace {

constexpr int most_attempts = 4;

enum class Opening { existing, existing_for_writing, replacing, exclusive, result };

bool may_pass(int error_number) {
  return error_number == EINTR || error_number == EAGAIN || error_number == EBUSY || error_number == ETXTBSY;
}

// Set while a WorkFileOpenings lives.
bool opening_work_files = false;
const StateReset opening_work_files_reset{[] { opening_work_files = false; }};

// The system's error number of the last failed attempt, which decides whether another attempt may pass.
int attempt_error = 0;

// Only a failing open is described by its I/O status; a file that cannot be deleted or written to is described
// by the failure kind alone, whatever the system said.
bool failed_with(Oseq::Failure kind, int error_number = 0) {
  attempt_error = error_number;
  oseq.omess = kind;
  oseq.ohaveios = kind == Oseq::none && error_number != 0;
  oseq.oiostat = oseq.ohaveios ? error_number : 0;
  if (oseq.ohaveios) qvbas1::iomsgstring = std::strerror(error_number);
  return false;
}

bool is_standard_stream(const struct stat& file) {
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (fstat(descriptor, &stream) != 0) continue;
    if (stream.st_dev == file.st_dev && stream.st_ino == file.st_ino) return true;
  }
  return false;
}

// A link such as /dev/stdout belongs to the system, even when the stream has been redirected to a file.
bool link_is_replaceable(const std::string& name) {
  struct stat target {};
  return stat(name.c_str(), &target) != 0 || (S_ISREG(target.st_mode) && !is_standard_stream(target));
}

// Only a writable file, or a link to a file, that this run does not have open may be replaced.
bool may_be_replaced(const std::string& name) {
  struct stat facts {};
  if (lstat(name.c_str(), &facts) != 0) return true;
  const bool writable_file = S_ISREG(facts.st_mode) && (facts.st_mode & 0222) != 0;
  const bool replaceable = S_ISLNK(facts.st_mode) ? link_is_replaceable(name) : writable_file;
  return (replaceable && unit_of_file(name) == 0) || failed_with(Oseq::cannot_delete);
}

bool name_is_free(const std::string& name) {
  struct stat facts {};
  return lstat(name.c_str(), &facts) != 0 && errno == ENOENT;
}

bool make_way_for(const std::string& name, const Routine& routine) {
  std::error_code unknown;
  if (!std::filesystem::exists(std::filesystem::symlink_status(name, unknown))) return true;
  if (!may_be_replaced(name)) return false;
  if (unlink(name.c_str()) != 0) return failed_with(Oseq::cannot_delete, errno);
  routine.say(R"(\n  (Existing file \b'%s'\b has been deleted.))", name);
  return true;
}

// An input that is opened again must be the file that the run first read (frame/internal/input_identity.h).
// This mends a run that ended with exit code 0 on results computed from two versions of its data, when
// another run's result replaced a file that it reads (a chained simulation run beside the one before it).
bool refuse_changed_input(std::string_view name, const Routine& routine) {
  const std::string_view role = role_as_input(name);
  if (role.empty() || input_is_unchanged(name)) return false;
  routine.say(R"(\n \%\% The file \b'%t'\n   has been replaced or changed since this run first read it.)", name);
  routine.say("   It is %t. (Another run may have written it.)", role);
  routine.say("   This run stops: what it would read now may not fit what it has read.");
  if (!routine.failed()) routine.fail("E-Input file changed during the run");
  return true;
}

// An output opened over a file that the run reads would destroy that input while the run may still need it
// (an updated data file given the name of the data, say): it is refused before anything is replaced.
bool refuse_input_file(std::string_view name, const Routine& routine) {
  const std::string_view role = role_as_input(name);
  if (role.empty()) return false;
  routine.say(R"(\n \%\% Will not create the file \b'%t'\n   since it is %t.)", name, role);
  if (!routine.failed()) routine.fail("E-Output file would replace an input file");
  return true;
}

// A file that this run replaces belongs to it alone (frame/run_lock.h).
bool belongs_to_another_run(const std::string& name, const Routine& routine) {
  std::string lock;
  if (claim_output(name, lock) != OutputClaim::another_run) return false;
  say_file_of_another_run(routine, name, lock);
  routine.fail(another_run_holds_the_lock);
  return true;
}

// A new file is tried with a record written to it; the file is then removed and made again, empty. Cutting the
// record off again would be simpler, but ext4 takes a file that was cut down to nothing and then written for one
// that is being replaced, and writes the whole of it to disk when it is closed: a work file that is written, read
// back and removed (the enlargement of the LU store) would go to disk every time. Null when the probe failed
// (cannot_write) or the file could not be made again (error_number says why).
std::unique_ptr<Connection> probed(std::unique_ptr<Connection> file, const std::string& path, Connection::Form form,
                                   bool& cannot_write, int& error_number) {
  // One record of the file's form that holds the six characters: a line, or the characters between their two
  // lengths.
  constexpr std::string_view probe = "OPSEQ2";
  constexpr auto length = static_cast<std::int32_t>(probe.size());
  std::array<char, probe.size() + 2 * sizeof length> record{};
  std::size_t size = 0;
  const auto add = [&](const void* bytes, std::size_t count) {
    std::memcpy(record.data() + size, bytes, count);
    size += count;
  };
  if (form == Connection::Form::formatted) {
    add(probe.data(), probe.size());
    add("\n", 1);
  } else {
    add(&length, sizeof length);
    add(probe.data(), probe.size());
    add(&length, sizeof length);
  }
  const int written = file->write(record.data(), size);
  // No memory for the record to be buffered in is a lack of memory of the opening, not a file that cannot be
  // written to: it goes up as std::bad_alloc, as a refusal of the opening's other texts does (see opseq2). The
  // file made for the probe goes.
  if (written == iostat::allocation_failed) {
    file->close(true);
    throw std::bad_alloc();
  }
  cannot_write = written != iostat::ok || file->flush() != iostat::ok;
  if (file->close(true) != iostat::ok) cannot_write = true;
  if (cannot_write) return nullptr;
  return Connection::open(path, Connection::Access::create, form, error_number);
}

// A result replaces what has its name only at the good end of the run; until then it lies under a temporary
// name, which a later opening of the result's name reaches.
bool open_result(int unit, const std::string& name, Connection::Form form) {
  if (!may_be_replaced(name)) return false;
  int error_number = 0;
  const std::string temporary = create_pending_result(name, error_number);
  if (temporary.empty()) return failed_with(Oseq::none, error_number);
  std::unique_ptr<Connection> file = Connection::open(temporary, Connection::Access::read_write, form, error_number);
  bool cannot_write = false;
  try {
    if (file) file = probed(std::move(file), temporary, form, cannot_write, error_number);
  } catch (const std::bad_alloc&) {
    give_up_result(temporary);
    throw;
  }
  if (!file) {
    give_up_result(temporary);
    return cannot_write ? failed_with(Oseq::cannot_write) : failed_with(Oseq::none, error_number);
  }
  file->show_as(name);
  connect(unit, std::move(file));
  return true;
}

bool try_to_open(int unit, const std::string& name, Opening opening, Connection::Form form,
                 const Routine& routine) {
  using Access = Connection::Access;
  const bool creating = opening == Opening::replacing || opening == Opening::exclusive;
  // The system takes a name only up to a zero byte: a name that holds one would reach another file, the one
  // named by its part before that byte. It is a name that the system refuses, a failed opening.
  if (name.find('\0') != std::string::npos) return failed_with(Oseq::none, EINVAL);
  // The name is looked up by the opening itself, and a lookup that fails tells only that the file is not there:
  // a name that the system refuses (a part of it too long, a folder on the way that cannot be searched) is a
  // failed opening with the system's error number, so oseq.oinqerr stays unset.
  if (opening == Opening::result) return open_result(unit, name, form);
  if (opening == Opening::replacing && !make_way_for(name, routine)) return false;

  // One opening serves where a run-time library would need an opening and a closing before the file is opened
  // again for reading and writing ("wro"), and asking by name afterwards whether the file is there and
  // connected: the system opens the file, or fails with its reason, in one call, and the descriptor it returns
  // is the connection. A file opened here is at its first record.
  const Access access = creating                       ? Access::create
                        : opening == Opening::existing ? Access::read
                                                       : Access::read_write;
  const std::string pending = creating ? "" : pending_result(name);
  // Listed before it exists (a run that ended between the making and the listing would leave it), and only
  // while the name is free: an exclusive opening leaves another's file of that name alone.
  if (creating && opening_work_files && name_is_free(name)) note_run_file(name, RunFileKind::work);
  int error_number = 0;
  std::unique_ptr<Connection> file = Connection::open(pending.empty() ? name : pending, access, form, error_number);
  if (!file && !creating && error_number == ENOENT) return failed_with(Oseq::missing);
  if (!file) return failed_with(Oseq::none, error_number);
  if (creating) {
    bool cannot_write = false;
    file = probed(std::move(file), name, form, cannot_write, error_number);
    if (cannot_write) return failed_with(Oseq::cannot_write);
    if (!file) return failed_with(Oseq::none, error_number);
  }
  if (!pending.empty()) file->show_as(name);
  connect(unit, std::move(file));
  if (opening == Opening::exclusive) note_work_file(name);
  return true;
}

std::optional<Opening> opening_for(std::string_view status_word) {
  if (iccheq(status_word, "old")) return Opening::existing;
  if (iccheq(status_word, "wro")) return Opening::existing_for_writing;
  if (iccheq(status_word, "new") || iccheq(status_word, "nwk")) return Opening::replacing;
  if (iccheq(status_word, "tmp")) return Opening::exclusive;
  if (iccheq(status_word, "res")) return results_held_until_the_end ? Opening::result : Opening::replacing;
  return std::nullopt;
}

}  // namespace

WorkFileOpenings::WorkFileOpenings() : previous_(opening_work_files) { opening_work_files = true; }
WorkFileOpenings::~WorkFileOpenings() { opening_work_files = previous_; }

int record_length_used(int requested_record_length) {
  return requested_record_length > 0 ? std::clamp(requested_record_length, 80, machine::mxrecl) : 0;
}

// The name, the messages and the record that proves a new file writable are held in memory. A lack of memory
// for any of them goes up as std::bad_alloc to the caller's guard of its work memory, which reports it as its
// own allocation failure: it is not told as a file that cannot be opened or written, and callers that open a
// file on the way out after an error (the markers of a servant) add nothing to that error, which a report
// made here could not know to leave out.
bool opseq2(int unit, std::string_view name, std::string_view status_word, std::string_view form,
            int requested_record_length, Status& status) {
  const Routine routine("OPSEQ2", status);
  oseq = {};
  const std::optional<Opening> opening = opening_for(status_word);
  const bool formatted = iccheq(form, "formatted");
  if (!opening || !(formatted || iccheq(form, "unformatted"))) {
    routine.internal_error("E-Unexpected STATUS or FORM");
    return false;
  }
  // Files are connected only to the pool's units: a file opened on any other number would be reported as open
  // while no unit holds it.
  if (unit < first_unit || unit > last_unit) {
    routine.internal_error("E - LUNIT does not exist");
    return false;
  }
  if (name.empty()) return false;
  // A text file of this system has no longest line, so the length used is no limit given to the opening, and
  // a longer line is written whole rather than refused: the length lives on as the unit's width, within which
  // the formatter breaks its lines, and callers that keep it ask record_length_used. A unit's width is at most
  // 999.
  if (formatted && requested_record_length > 0) {
    const int width = std::min(record_length_used(requested_record_length), 999);
    qvunit(concat("w", std::to_string(width)), unit, status);
    if (routine.failed()) return false;
  }

  // A file that the unit still holds is closed, and kept, before anything is tried, as an opening of a unit
  // closes the file connected to it: a unit whose opening fails then holds no file that would stay in use
  // until the end of the run, and a file that the unit itself holds can be replaced through it.
  connect(unit, nullptr);
  // The name is used up to its last non-blank, so a blank name is tried as the empty name, which names no
  // file: "old" finds it missing and no file can be made under it. It is not taken as the name of one blank,
  // under which "new" would make a file that a listing of the folder shows as nothing.
  const std::string file_name(trimmed(name));
  const bool replacing = *opening == Opening::replacing || *opening == Opening::result;
  if (replacing && refuse_input_file(file_name, routine)) return false;
  if (replacing && belongs_to_another_run(file_name, routine)) return false;
  const auto file_form = formatted ? Connection::Form::formatted : Connection::Form::unformatted;
  // Up to four attempts; here only a failure that may pass by itself is tried again, as any other gives the
  // same result every time. The pause between attempts is 20 milliseconds, which a pause in whole seconds
  // rounds down to none. The advice on exhausted file handles belongs to a compiler family whose code this
  // program never carries, so a failure adds nothing to what oseq tells.
  int attempt = 1;
  while (!try_to_open(unit, file_name, *opening, file_form, routine)) {
    if (!may_pass(attempt_error) || ++attempt > most_attempts) return false;
    qvjobs::qvsleep(20);
  }
  oseq = {};
  // The unit holds the file from here on: a lack of memory for the lines below lets it go again, as a failed
  // opening does.
  try {
    if (attempt > 1) routine.say(R"( [OPSEQ2. Success with ThisTry=%i. File="%t"])", attempt, file_name);
    if (*opening == Opening::existing && refuse_changed_input(file_name, routine)) {
      connect(unit, nullptr);
      return false;
    }
  } catch (const std::bad_alloc&) {
    connect(unit, nullptr);
    throw;
  }
  return !routine.failed();
}

namespace {

// The pool's mark of a converted temporary copy, which is never kept. Null when the pool cannot say (the unit
// is not one of its own); the pool's error is then in the scratch status.
std::optional<bool> is_temporary_copy(int unit, Status& scratch) {
  std::string mark;
  qvuni2("tempc?", unit, mark, scratch);
  if (scratch.failed()) return std::nullopt;
  return mark == "y";
}


// Up to four attempts at closing; the number of the one that succeeded, or 0 with the last I/O status.
// A flush of the buffered records or a removal can fail and pass (a full disk that is cleared meanwhile, a
// directory that is busy); the pause between attempts is 15 milliseconds, which a pause in whole seconds
// rounds down to none. Giving the descriptor back cannot be tried again on Linux: the system lets it go
// whatever it reports, so a failure there ends the attempts at once.
int close_attempts(Connection& file, bool remove, int& result) {
  for (int attempt = 1; attempt <= most_attempts; ++attempt) {
    result = file.try_close(remove);
    if (result == iostat::ok) return attempt;
    if (!file.is_open() || attempt == most_attempts) break;
    qvjobs::qvsleep(15);
  }
  // Whatever was not written is lost: the file is let go all the same, so that no descriptor is left behind.
  if (file.is_open()) file.close(remove);
  return 0;
}

}  // namespace

void clfile(int unit, std::string_view disposition, Status& status) {
  const Routine routine("CLFILE", status);
  const bool stopping = qvistp();

  // Clean-up mode, in which nothing is added to the status: an error is already being reported, or the unit
  // has no file while the run is stopping. A unit with no file has no copy to delete and no mark to reset, so
  // the pool is not asked about it: a unit that has been given back would draw an internal-error report (and
  // its exit code) into a run that is already failing or stopping.
  bool cleaning_up = status.failed();
  const bool has_file = qvflatun(unit, true, "internal", status);
  if (!has_file && !cleaning_up) {
    if (!stopping) return routine.trace();
    cleaning_up = true;
  }

  // The action.
  bool remove = same_text(disposition, "delete");
  bool closing = has_file;
  if (!remove && !same_text(disposition, "keep")) {
    if (cleaning_up) {
      write_as_memory_allows([] {
        terminal_line(" (In subroutine CLFILE,");
        terminal_line("  status set to 'keep' for file in fatal error situation.)");
      });
    } else {
      write_as_memory_allows([] {
        qvpger(0);
        terminal_line(" Status must be lowercase 'keep' or 'delete'");
      });
      routine.fail("E-Unexpected status");
      if (!stopping) return;
      cleaning_up = true;
      closing = false;
    }
  }
  if (closing && !remove) {
    Status scratch;
    const std::optional<bool> temporary_copy = is_temporary_copy(unit, scratch);
    if (!temporary_copy && !cleaning_up) {
      status = scratch;
      return routine.trace();
    }
    remove = temporary_copy.value_or(false);
  }

  // The close.
  int attempt = 1;
  if (closing) {
    // The name is taken where the connection keeps it, which lasts until the unit is let go below: a copy
    // could be refused memory, and a close, made in clean-up as well, must not fail for that.
    const std::string& path = connection(unit)->path();
    int result = iostat::ok;
    attempt = close_attempts(*connection(unit), remove, result);
    if (remove) give_up_result(path);
    forget_work_file(path, remove);
    connect(unit, nullptr);
    if (attempt == 0) {
      if (cleaning_up) return;
      write_as_memory_allows([&] {
        terminal_line("");
        terminal_line(concat("   ** ERROR closing file attached to unit number ", edit_i(unit, 6), "."));
        terminal_line(concat("      (IOSTAT value is ", edit_i(result, 6), ".)"));
        qvtios(result);
      });
      return routine.fail("E-Error closing unit");
    }
  }

  // The unit's mark goes with its file.
  if (!has_file) return;
  Status scratch;
  mark_temporary_copy(unit, false, scratch);
  if (scratch.failed() && !cleaning_up) {
    status = scratch;
    return routine.trace();
  }
  if (attempt > 1) routine.say(R"( [CLFILE. Success with ThisTry=%i. UNIT=%i.]\x)", attempt, unit);
}

void clseq(int unit, std::string_view disposition, Status& status) {
  const bool quiet = status.failed() || qvistp();
  const auto stops = [&] { return !quiet && status.failed(); };
  const bool connected = connection(unit) != nullptr;
  // A unit without a file is the caller's fault, reported here; in clean-up clfile makes the same check.
  if (!connected && !quiet) {
    qvflatun(unit, true, "internal", status);
    return Routine("CLSEQ", status).trace();
  }
  // A unit without a file has nothing to rewind, as a rewind of an unconnected unit does nothing. Nor is a
  // file that is to be deleted: the rewind would first write out its last records, which can fail (a full
  // disk, a file size limit) and would then report an error and leave behind a file that was to go.
  if (connected && !same_text(disposition, "delete")) qvrew(unit, status);
  if (stops()) return Routine("CLSEQ", status).trace();
  // Two accounts of the close disagree on whether it gives the unit back to the pool. It does not: the owners of
  // the run's files take a unit once and open and close files on it many times (see the declaration), and
  // close_and_free is the close that also gives it back.
  clfile(unit, disposition, status);
  if (stops()) return Routine("CLSEQ", status).trace();
  // Nor is the Header-Array mark of a unit without a file cleared: such a unit reaches here only in clean-up or
  // while the run is stopping, and it may have been given back, which took its mark with it; asking the pool about
  // it would then draw an internal-error report (and its exit code) into a run that is failing or stopping. Every
  // opening by file type sets the mark afresh.
  if (connected) qvbas1::setqvishafile(unit, false, status);
  if (!quiet) Routine("CLSEQ", status).trace();
}

void close_and_free(int unit, std::string_view disposition, Status& status) {
  clseq(unit, disposition, status);
  free_unit(unit, status);
}

}  // namespace yarv
