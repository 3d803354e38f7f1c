#include "frame/operating_system.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>

#include "frame/routine.h"
#include "frame/stop_signals.h"
#include "frame/text.h"

namespace yarv {

namespace fs = std::filesystem;

std::string_view qvwopsys() { return "unix"; }

// The whole value: cut to the room of a caller's text, or at a double quote inside it, a directory's name
// would name another directory. It is read straight from the environment, in no field of fixed room that it
// could overflow. A value that begins with a double quote is taken for one not set. No length comes with it,
// so the two lengths that two descriptions give a variable that is not set (1 and -1) have no place here: the
// callers ask only whether the value is empty.
std::string qvgetenv(std::string_view name) {
  const char* value = std::getenv(std::string(trimmed(name)).c_str());
  return value && *value != '"' ? std::string(trimmed(value)) : "";
}

void hold_for_tests_until_file(std::string_view variable) {
  const std::string release = qvgetenv(variable);
  if (release.empty()) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  std::error_code unused;
  while (!fs::exists(release, unused) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Through the system's own service, the name handed over as one argument: one description has the directory
// made by a command, but then a command processor would read the name, and its blanks or quotes could change
// what is made.
void qvmkdir(std::string_view name) {
  std::error_code ignored;
  fs::create_directory(trimmed(name), ignored);
}

void qvcpmt(Status& status) {
  const Routine routine("qvcpmt", status);
  if (qvwopsys() == "windows") routine.say(R"(\n )");
  routine.trace();
}

// The system gives the directory as a text ended by its first NUL, so the name holds no NUL to blank out. The
// name is memory of its own: without it the directory is not obtained, and that is said as any failure is, by
// nothing returned, not by an exception that would end the run past the caller's report.
std::optional<std::string> qvjobs::qvgetcurrentdirectory(std::size_t room) {
  try {
    std::error_code error;
    const fs::path directory = fs::current_path(error);
    if (error || directory.native().size() > room) return std::nullopt;
    return directory.string();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::string> qvjobs::qvgetprogrampathname() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? std::nullopt : std::optional(program.string());
}

std::optional<qvjobs::OsVersion> qvjobs::qvosversion() { return std::nullopt; }

// The name is handed to the system as a path, which is memory of its own. A lack of it is not taken for "no
// such file", as the lack of a current directory's name is taken for none known: a caller that acted on that
// answer could replace or pass over a file that is there. It is left to the caller, as for any text it makes.
bool qvjobs::qvfileexists(std::string_view name) {
  std::error_code ignored;
  const fs::file_status facts = fs::status(trimmed(name), ignored);
  return fs::exists(facts) && !fs::is_directory(facts);
}

bool qvjobs::qvdirexists(std::string_view name) {
  std::error_code ignored;
  return fs::is_directory(trimmed(name), ignored);
}

void qvjobs::qvsleep(int milliseconds) {
  // In short slices, so that a run that is asked to stop does not wait on.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(milliseconds / 1000);
  while (!stop_signal_pending() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(20), end - std::chrono::steady_clock::now()));
  }
}

}  // namespace yarv
