#include "frame/stop_watchdog.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "frame/result_files.h"
#include "frame/run_lock.h"
#include "frame/stop_signals.h"
#include "frame/text.h"

namespace yarv {
namespace {

sem_t signalled;
std::atomic<bool> watching{false};
std::once_flag started;

struct WorkFile {
  std::string name;
  bool until_closed;
};
std::mutex work_files_lock;
std::vector<WorkFile> work_files;

void write_out(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t written = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// The servants are this process's children: each is asked to stop, and takes its own orderly stop.
void stop_children() {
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
    kill(static_cast<pid_t>(std::atol(entry.path().filename().c_str())), SIGTERM);
  }
}

[[noreturn]] void end_at_once(int signal) {
  const std::string name(stop_signal_name(signal));
  write_out(concat("\n %% This run has received the signal ", name, " and has not stopped in order within ",
                   std::to_string(orderly_stop_seconds), " seconds: it stops here.\n",
                   "   (Its incomplete files and its work files are deleted.)\n\n", "  (E-Stopped by signal ", name,
                   ")\n\n (The program terminated with an error.)\n"));
  if (work_files_lock.try_lock()) {
    for (const WorkFile& file : work_files) unlink(file.name.c_str());
    work_files_lock.unlock();
  }
  discard_result_files();
  stop_children();
  // What the lock files list (intermediate versions, servants' results) goes too, then the locks themselves.
  discard_files_of_run();
  _exit(1);
}

void watch() {
  for (;;) {
    while (sem_wait(&signalled) != 0) {
    }
    std::this_thread::sleep_for(std::chrono::seconds(orderly_stop_seconds));
    // A run never forgets its signal; a test that has reset the run's state since then has no stop to watch.
    if (const int signal = last_stop_signal(); signal != 0) end_at_once(signal);
    while (sem_trywait(&signalled) == 0) {
    }
  }
}

}  // namespace

void start_stop_watchdog() {
  std::call_once(started, [] {
    if (sem_init(&signalled, 0, 0) != 0) return;
    // The signals go to the main thread, where they interrupt what waits (a prompt); the watchdog never
    // takes them.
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
  });
}

void wake_stop_watchdog() noexcept {
  if (watching.load(std::memory_order_relaxed)) sem_post(&signalled);
}

void note_work_file(std::string_view name, bool until_closed) {
  const std::lock_guard lock(work_files_lock);
  work_files.push_back({std::string(name), until_closed});
}

void forget_work_file(std::string_view name, bool removed) {
  const std::lock_guard lock(work_files_lock);
  std::erase_if(work_files, [&](const WorkFile& file) { return file.name == name && (removed || file.until_closed); });
}

}  // namespace yarv
