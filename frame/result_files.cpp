#include "frame/result_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "frame/allocation.h"
#include "frame/connection.h"
#include "frame/file_names.h"
#include "frame/io_reports.h"
#include "frame/messages.h"
#include "frame/routine.h"
#include "frame/run_lock.h"
#include "frame/state_reset.h"
#include "frame/unit_pool.h"

namespace yarv {
namespace {

struct PendingResult {
  std::string name;
  std::string temporary;
  bool retained = false;
  bool done = false;  // renamed, given up or discarded
};

std::vector<PendingResult> pending;
bool kept_despite_failure = false;
const StateReset pending_reset{[] {
  discard_result_files();
  pending.clear();
  kept_despite_failure = false;
}};

PendingResult* find_pending(std::string_view name) {
  const auto found = std::ranges::find_if(pending, [&](const PendingResult& result) {
    return !result.done && (same_file(result.name, name) || same_file(result.temporary, name));
  });
  return found != pending.end() ? &*found : nullptr;
}

constexpr int most_names_tried = 100;

// "<name>.incomplete", then "<name>.incomplete2" and so on; a name too long for the folder gives way to one
// of the run's own there.
std::string temporary_name(const std::filesystem::path& result, int attempt, bool short_form) {
  const std::string number = attempt > 1 ? std::to_string(attempt) : "";
  if (!short_form) return concat(result.native(), ".incomplete", number);
  return (result.parent_path() / concat("yarv-result", number, ".incomplete")).native();
}

// Whether the system takes the result's own name, so that only the temporary name is too long.
bool name_fits(const std::filesystem::path& result) {
  struct stat facts {};
  return lstat(result.c_str(), &facts) == 0 || errno != ENAMETOOLONG;
}

}  // namespace

std::string pending_result(std::string_view name) {
  const PendingResult* result = find_pending(name);
  return result != nullptr ? result->temporary : "";
}

std::string create_pending_result(std::string_view name, int& error_number) {
  const std::filesystem::path result{std::string(trimmed(name))};
  bool short_form = false;
  for (int attempt = 1; attempt <= most_names_tried; ++attempt) {
    const std::string temporary = temporary_name(result, attempt, short_form);
    // Listed on the lock file before it exists, so that no way out of the run misses it; a name that another
    // file holds is not listed, and the next one is tried.
    struct stat facts {};
    if (lstat(temporary.c_str(), &facts) == 0) {
      error_number = EEXIST;
      continue;
    }
    if (errno == ENOENT) note_run_file(temporary, RunFileKind::result, result.native());
    const auto file =
        Connection::open(temporary, Connection::Access::create, Connection::Form::unformatted, error_number);
    if (file) {
      file->close(false);
      // A result begun again replaces what the run had written under its name.
      if (PendingResult* earlier = find_pending(result.native())) {
        unlink(earlier->temporary.c_str());
        earlier->done = true;
      }
      pending.push_back({result.native(), temporary});
      return temporary;
    }
    if (error_number == ENAMETOOLONG && !short_form && name_fits(result)) {
      short_form = true;
      attempt = 0;
    } else if (error_number != EEXIST) {
      return "";
    }
  }
  return "";
}

void give_up_result(std::string_view temporary) {
  for (PendingResult& result : pending) {
    if (!result.done && result.temporary == trimmed(temporary)) result.done = true;
  }
}

namespace {

// The search for the result's unit compares names made in memory: it comes before the result is marked, so
// that a lack of memory there leaves it pending, for the end of the run to give it up with the error.
void commit(PendingResult& result, const Routine& routine) {
  if (const int unit = unit_of_file(result.temporary); unit != 0) connection(unit)->flush();
  result.done = true;
  if (std::rename(result.temporary.c_str(), result.name.c_str()) == 0) return;
  const int error_number = errno;
  if (error_number == ENOENT && !std::filesystem::exists(result.temporary)) return;  // deleted on purpose
  routine.say(R"(\n \%\% Unable to give the result file \b'%t'\x its name \b'%t'\x: %t.)", result.temporary,
              result.name, std::strerror(error_number));
  report_retained_file(result.temporary);
  if (!routine.status().failed()) routine.fail("E-Unable to rename result file");
}

}  // namespace

// A lack of memory is this routine's own allocation failure; the results that have not taken their names by
// then are left pending.
void commit_result_files(Status& status) {
  const Routine routine("COMMITRESULTFILES", status);
  with_work_arrays(routine, [&] {
    for (PendingResult& result : pending) {
      if (!result.done && !result.retained) commit(result, routine);
    }
  });
}

void keep_results_despite_failure() { kept_despite_failure = true; }

bool results_kept_despite_failure() { return kept_despite_failure; }

// The same for one result: the result is then left pending.
void commit_result_file(std::string_view name, Status& status) {
  const Routine routine("COMMITRESULTFILE", status);
  with_work_arrays(routine, [&] {
    if (PendingResult* result = find_pending(name)) commit(*result, routine);
  });
}

void discard_result_files() noexcept {
  for (PendingResult& result : pending) {
    if (result.done || result.retained) continue;
    unlink(result.temporary.c_str());
    result.done = true;
  }
}

bool retain_result_file(std::string_view name) {
  PendingResult* result = find_pending(name);
  if (result == nullptr) return false;
  result->retained = true;
  report_retained_file(result->temporary);
  return true;
}

void report_retained_file(std::string_view name) {
  write_file_name_line(0, name, "%%Information. Retained (possibly incomplete) file");
}

}  // namespace yarv
