#include "frame/stop_watchdog.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "frame/result_files.h"
#include "frame/run_lock.h"
#include "frame/state_reset.h"
#include "frame/stop_signals.h"
#include "frame/text.h"

namespace yarv {
namespace {

sem_t signalled;
std::atomic<bool> watching{false};
// The process whose watchdog runs: a child made by fork alone, which has no thread but the one that forked,
// starts its own.
pid_t started_in = 0;
// SIGXCPU, once it has come: the watchdog then waits for nothing.
std::atomic<int> at_once{0};
std::atomic<bool> ending{false};

struct WorkFile {
  std::string name;
  bool until_closed;
};
// Also guards the LOG's name.
std::mutex work_files_lock;
std::vector<WorkFile> work_files;
std::string log_file;
std::string last_word_file;

const StateReset state_reset{[] {
  at_once.store(0);
  const std::lock_guard lock(work_files_lock);
  log_file.clear();
  last_word_file.clear();
}};

void write_all(int descriptor, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// The main thread writes the LOG line by line and flushes each, so the message follows the last line said.
void add_to_log(const std::string& name, const std::string& text) {
  if (name.empty()) return;
  const int descriptor = open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0) return;
  write_all(descriptor, text);
  close(descriptor);
}

void signal_child(const std::string& pid) {
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) return;
  kill(static_cast<pid_t>(std::atol(pid.c_str())), SIGTERM);
}

// The children of this process's threads, as the system lists them; false when it keeps no such lists.
bool stop_listed_children() {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/self/task", error);
  if (error) return false;
  bool listed = false;
  for (const auto& task : tasks) {
    std::ifstream children(task.path() / "children");
    if (!children) continue;
    listed = true;
    for (std::string pid; children >> pid;) signal_child(pid);
  }
  return listed;
}

// The servants are this process's children: each is asked to stop, and takes its own orderly stop.
void stop_children() {
  if (stop_listed_children()) return;
  const pid_t self = getpid();
  std::error_code unused;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", unused)) {
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(text.c_str() + name_end + 1, " %c %ld", &state, &parent) != 2 || parent != self) continue;
    signal_child(entry.path().filename().native());
  }
}

std::string stop_message(int signal, bool cpu_limit) {
  const std::string name(stop_signal_name(signal));
  const std::string why =
      cpu_limit ? concat(" and stops here.\n",
                         "   (Its CPU time limit is nearly used up: it stops at once, without its orderly stop.)\n")
                : concat(" and has not stopped in order within ", std::to_string(orderly_stop_seconds),
                         " seconds: it stops here.\n");
  return concat("\n %% This run has received the signal ", name, why,
                "   (Its incomplete files and its work files are deleted.)\n\n", "  (E-Stopped by signal ", name,
                ")\n\n (The program terminated with an error.)\n");
}

void leave_last_word(const std::string& name, int signal) {
  if (name.empty()) return;
  const std::string draft = name + ".part";
  const int descriptor = open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (descriptor < 0) return;
  write_all(descriptor, concat("E-Stopped by signal ", stop_signal_name(signal), "\n"));
  close(descriptor);
  // link, unlike rename, never replaces a file that is there already.
  link(draft.c_str(), name.c_str());
  unlink(draft.c_str());
}

[[noreturn]] void end_at_once(int signal, bool cpu_limit) {
  const std::string message = stop_message(signal, cpu_limit);
  // A line that the main thread is writing is finished in far less than this; no other follows it.
  ending.store(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  write_all(STDOUT_FILENO, message);
  // The main thread holds the list only for a moment, unless it is stuck there: then the list waits for the
  // next run, which removes what the lock files name.
  bool listed = false;
  for (int tries = 0; tries < 100 && !(listed = work_files_lock.try_lock()); ++tries) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  if (listed) {
    add_to_log(log_file, message);
    for (const WorkFile& file : work_files) unlink(file.name.c_str());
    leave_last_word(last_word_file, signal);
    work_files_lock.unlock();
  }
  discard_result_files();
  // What the lock files list (work files, intermediate versions, servants' results) goes too, then the locks
  // themselves.
  discard_files_of_run();
  stop_children();
  _exit(1);
}

// The first stop signal has come: the orderly stop has its seconds, unless a SIGXCPU comes meanwhile.
void give_the_orderly_stop_its_time() {
  timespec deadline {};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += orderly_stop_seconds;
  for (;;) {
    if (const int signal = at_once.load(); signal != 0 && last_stop_signal() != 0) end_at_once(signal, true);
    if (sem_clockwait(&signalled, CLOCK_MONOTONIC, &deadline) != 0 && errno == ETIMEDOUT) return;
  }
}

void watch() {
  for (;;) {
    while (sem_wait(&signalled) != 0) {
    }
    give_the_orderly_stop_its_time();
    // A run never forgets its signal; a test that has reset the run's state since then has no stop to watch.
    if (const int signal = last_stop_signal(); signal != 0) end_at_once(signal, false);
    while (sem_trywait(&signalled) == 0) {
    }
  }
}

}  // namespace

void start_stop_watchdog() {
  if (started_in == getpid()) return;
  started_in = getpid();
  watching.store(false);
  if (sem_init(&signalled, 0, 0) != 0) return;
  // The signals go to the main thread, where they interrupt what waits (a prompt); the watchdog never takes
  // them.
  sigset_t stops, before;
  sigemptyset(&stops);
  add_stop_signals(stops);
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  try {
    std::thread(watch).detach();
    watching.store(true);
  } catch (const std::system_error&) {
    // Without it the orderly stop is all there is.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool wake_stop_watchdog(int signal) noexcept {
  if (!watching.load(std::memory_order_relaxed)) return false;
  if (signal == SIGXCPU) at_once.store(signal);
  sem_post(&signalled);
  return signal == SIGXCPU;
}

bool run_ends_without_order() noexcept { return ending.load(std::memory_order_relaxed); }

void note_log_file(std::string_view name) {
  const std::lock_guard lock(work_files_lock);
  log_file = name;
}

void note_work_file(std::string_view name, bool until_closed) {
  const std::lock_guard lock(work_files_lock);
  work_files.push_back({std::string(name), until_closed});
}

void note_last_word_file(std::string_view name) {
  const std::lock_guard lock(work_files_lock);
  last_word_file = name;
}

void forget_work_file(std::string_view name, bool removed) {
  const std::lock_guard lock(work_files_lock);
  std::erase_if(work_files, [&](const WorkFile& file) { return file.name == name && (removed || file.until_closed); });
}

}  // namespace yarv
