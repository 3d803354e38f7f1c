#include "multistep/internal/servant_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "frame/common/mslave.h"
#include "frame/frame.h"

extern char** environ;

namespace yarv::multistep {

int start_process(std::span<const std::string> arguments, int* error) {
  if (error != nullptr) *error = 0;
  if (arguments.empty()) return 0;
  std::vector<std::string> words(arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (const int failed = posix_spawn_file_actions_init(&actions); failed != 0) {
    if (error != nullptr) *error = failed;
    return 0;
  }
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The servant starts with the default handling of signals, whatever its master has chosen for itself, and
  // with the stop signals blocked: one that comes before its handlers are in place waits for them (they unblock
  // it) instead of ending the servant where it stands, its temporary LOG left in its master's folder.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  add_stop_signals(defaults);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int started = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0 && error != nullptr) *error = started;
  return started == 0 ? static_cast<int>(child) : 0;
}

bool process_ended(int& pid, int* end) {
  if (end != nullptr) *end = unknown_end;
  if (pid <= 0) return true;
  int state = 0;
  pid_t reaped = 0;
  do {
    reaped = waitpid(static_cast<pid_t>(pid), &state, WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  if (reaped == 0) return false;
  if (reaped > 0 && end != nullptr) *end = state;
  pid = 0;  // reaped now, or not a child of this process at all
  return true;
}

bool ended_well(int end) { return end != unknown_end && WIFEXITED(end) && WEXITSTATUS(end) == 0; }

std::string ending_of(int end) {
  if (end == unknown_end) return "in a way that is not known";
  if (WIFEXITED(end)) return "with exit code " + std::to_string(WEXITSTATUS(end));
  if (WIFSIGNALED(end)) {
    const char* const name = sigabbrev_np(WTERMSIG(end));
    return "by the signal " + std::to_string(WTERMSIG(end)) + (name != nullptr ? concat(" (SIG", name, ")") : "");
  }
  return "in a way that is not known";
}

namespace {

// The fields of /proc/<pid>/stat after the program's name, which is in brackets and may hold blanks and
// brackets itself: the state is the first, utime the 12th and stime the 13th. Empty when the process cannot
// be looked at.
std::vector<std::string> stat_fields(int pid, int wanted) {
  std::vector<std::string> fields;
  if (pid <= 0) return fields;
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return fields;
  std::istringstream words(stat.substr(name_end + 1));
  for (std::string field; static_cast<int>(fields.size()) < wanted && words >> field;) fields.push_back(field);
  return fields;
}

}  // namespace

long long process_cpu_ticks(int pid) {
  const std::vector<std::string> fields = stat_fields(pid, 13);
  if (fields.size() < 13) return -1;
  return std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
}

std::string process_state(int pid) {
  const std::vector<std::string> fields = stat_fields(pid, 1);
  return fields.empty() ? std::string() : fields.front();
}

std::string_view stopped_state_meaning(std::string_view state) {
  if (state == "T") return "stopped by a signal";
  if (state == "t") return "stopped by a debugger";
  return {};
}

int end_process(int& pid, int seconds) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
  int end = unknown_end;
  while (!process_ended(pid, &end) && steady_clock::now() < deadline && !stop_hurried()) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  if (pid <= 0) return end;
  kill(static_cast<pid_t>(pid), SIGKILL);
  int state = 0;
  pid_t reaped = 0;
  while ((reaped = waitpid(static_cast<pid_t>(pid), &state, 0)) < 0 && errno == EINTR) {
  }
  pid = 0;
  return reaped > 0 ? state : unknown_end;
}

bool servant_ended(int k) {
  int end = unknown_end;
  const bool was_running = mslave::slavepid.at(static_cast<std::size_t>(k)) > 0;
  const bool ended = process_ended(mslave::slavepid[k], &end);
  if (ended && was_running) mslave::slaveend[k] = end;
  return ended;
}

void end_servant(int k, int seconds) {
  if (mslave::slavepid.at(static_cast<std::size_t>(k)) <= 0) return;
  mslave::slaveend[k] = end_process(mslave::slavepid[k], seconds);
}

bool ask_process_to_end(int pid) {
  if (pid <= 0 || kill(static_cast<pid_t>(pid), SIGTERM) != 0) return false;
  kill(static_cast<pid_t>(pid), SIGCONT);  // a stopped process could not heed it
  return true;
}

}  // namespace yarv::multistep
