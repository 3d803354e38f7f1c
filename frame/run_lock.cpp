#include "frame/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "frame/input_files.h"
#include "frame/routine.h"
#include "frame/state_reset.h"
#include "frame/text.h"

namespace yarv {
namespace {

namespace fs = std::filesystem;

// The first line of a lock file that lists the files of its run; a lock file without it is somebody else's.
constexpr std::string_view list_header = "yarv run files\n";

struct HeldLock {
  int descriptor = -1;
  int folder_descriptor = -1;  // for the way out, which names files relative to it
  std::string name;            // as given
  std::string folder;          // absolute, for the comparison of names
  std::string stem;
  std::string base_name;  // of the lock file
  dev_t device = 0;
  ino_t inode = 0;
  bool created = false;  // by this run (or taken over from a run that was killed), which then removes it
  bool listing = false;  // this run lists its files on it
  bool whole_folder = false;
  std::vector<std::string> left;  // the list of a run that was killed, "<kind> <name>"
};

// A fixed table, so that the last way out reads it without allocating while the main thread is stuck.
constexpr std::size_t most_locks = 64;
std::array<HeldLock, most_locks> held;
std::atomic<std::size_t> held_count{0};
bool outputs_locked = false;

bool same_file(int descriptor, const std::string& name) {
  struct stat facts {};
  struct stat named {};
  return fstat(descriptor, &facts) == 0 && lstat(name.c_str(), &named) == 0 && facts.st_dev == named.st_dev &&
         facts.st_ino == named.st_ino;
}

void give_up(HeldLock& lock) {
  // Removed while still locked, and only while the name is still this file: a run that opened it meanwhile
  // finds, once it has the lock, that the name has gone, and starts again on a new file.
  if (lock.created && same_file(lock.descriptor, lock.name)) unlink(lock.name.c_str());
  close(lock.descriptor);
  if (lock.folder_descriptor >= 0) close(lock.folder_descriptor);
  lock = {};
}

void release_all() {
  const std::size_t count = held_count.exchange(0);
  for (std::size_t i = 0; i < count; ++i) give_up(held[i]);
  outputs_locked = false;
}

const StateReset state_reset{release_all};

std::string absolute_form(const fs::path& path) {
  std::error_code error;
  const fs::path full = fs::absolute(path, error);
  return (error ? path : full).lexically_normal().native();
}

// "<stem>" itself, or "<stem>" followed by a character that cannot continue a word of a name.
bool named_after(std::string_view name, std::string_view stem) {
  if (stem.empty() || !name.starts_with(stem)) return false;
  if (name.size() == stem.size()) return true;
  const unsigned char next = static_cast<unsigned char>(name[stem.size()]);
  return !std::isalnum(next) && next != '_';
}

HeldLock* lock_covering(const fs::path& full) {
  const std::string folder = full.parent_path().native();
  const std::string name = full.filename().native();
  const std::size_t count = held_count.load();
  for (std::size_t i = 0; i < count; ++i) {
    if (held[i].folder == folder && (held[i].whole_folder || named_after(name, held[i].stem))) return &held[i];
  }
  return nullptr;
}

HeldLock* held_as(const struct stat& facts) {
  const std::size_t count = held_count.load();
  for (std::size_t i = 0; i < count; ++i) {
    if (held[i].device == facts.st_dev && held[i].inode == facts.st_ino) return &held[i];
  }
  return nullptr;
}

// The list of a killed run, when the file is one of ours; the file then holds only its first line again.
void take_over_list(HeldLock& lock) {
  std::string text;
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t got = pread(lock.descriptor, buffer, sizeof buffer, offset);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
    if (text.size() > (1u << 20)) break;  // no list of ours is that long
  }
  if (!text.starts_with(list_header)) return;
  if (ftruncate(lock.descriptor, static_cast<off_t>(list_header.size())) != 0) return;
  lock.created = lock.listing = true;
  std::string_view rest = std::string_view(text).substr(list_header.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;  // cut short by the kill
    lock.left.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
}

void list_line(const HeldLock& lock, RunFileKind kind, std::string_view name) {
  if (!lock.listing || name.empty() || name.find_first_of("/\n") != std::string_view::npos) return;
  const std::string line = concat(std::string(1, static_cast<char>(kind)), " ", name, "\n");
  // A line that cannot be written costs only the clean-up after a kill.
  [[maybe_unused]] const ssize_t written = write(lock.descriptor, line.data(), line.size());
}

bool ends_as_temporary_result(std::string_view name) {
  constexpr std::string_view mark = ".incomplete";
  const std::size_t at = name.rfind(mark);
  if (at == std::string_view::npos) return false;
  const std::string_view number = name.substr(at + mark.size());
  return std::ranges::all_of(number, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// A new lock file that appears under its name already locked and holding its first line, so that no other run
// can take its lock first, nor find it empty and take it for a file that is not ours: an unnamed file in the
// folder, linked to the name only when it is ready. -1 when the name exists (errno EEXIST) or cannot be made;
// `unsupported` when the folder's file system has no unnamed files, and the caller creates the file itself.
int create_ready(const std::string& name, bool& unsupported) {
  const std::string folder = fs::path(name).parent_path().native();
  const int descriptor =
      open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_APPEND | O_CLOEXEC, 0644);
  const auto give_way = [&] {
    if (descriptor >= 0) close(descriptor);
    unsupported = true;
    return -1;
  };
  if (descriptor < 0) return give_way();
  if (write(descriptor, list_header.data(), list_header.size()) != static_cast<ssize_t>(list_header.size()) ||
      flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    return give_way();
  }
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", descriptor);
  if (linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return descriptor;
  const int error = errno;
  if (error != EEXIST) return give_way();
  close(descriptor);
  errno = error;
  return -1;
}

}  // namespace

RunLock lock_run(std::string_view name_given, std::string& reason, LockScope scope) {
  const std::string name(name_given);
  if (held_count.load() >= most_locks) {
    reason = "this run holds too many lock files";
    return RunLock::failed;
  }
  // Each try loses only to a run that removed the file at its end, so a few tries are plenty.
  for (int tries = 0; tries < 100; ++tries) {
    bool created = true;
    bool unsupported = false;
    int descriptor = create_ready(name, unsupported);
    const bool ready = descriptor >= 0;
    if (unsupported) {
      descriptor = open(name.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    }
    if (descriptor < 0 && errno == EEXIST) {
      created = false;
      descriptor = open(name.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (descriptor < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == EISDIR))
        descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (descriptor < 0 && errno == ENOENT) continue;
    }
    if (descriptor < 0) {
      reason = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
      return RunLock::failed;
    }
    struct stat facts {};
    if (fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode)) {
      close(descriptor);
      reason = "it is not a plain file";
      return RunLock::failed;
    }
    if (held_as(facts) != nullptr) {
      close(descriptor);
      return RunLock::taken;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      close(descriptor);
      if (error == EWOULDBLOCK) return RunLock::held_by_another_run;
      reason = std::strerror(error);
      return RunLock::failed;
    }
    if (!same_file(descriptor, name)) {
      close(descriptor);
      continue;
    }
    const fs::path path(name);
    const std::string folder = path.parent_path().native();
    HeldLock& lock = held[held_count.load()];
    lock = HeldLock{};
    lock.descriptor = descriptor;
    lock.folder_descriptor = open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    lock.name = name;
    lock.folder = fs::path(absolute_form(path)).parent_path().native();
    lock.base_name = path.filename().native();
    lock.stem = path.stem().native();
    lock.device = facts.st_dev;
    lock.inode = facts.st_ino;
    lock.created = created;
    lock.whole_folder = scope == LockScope::folder;
    if (ready) {
      lock.listing = true;
    } else if (created) {
      lock.listing = write(descriptor, list_header.data(), list_header.size()) ==
                     static_cast<ssize_t>(list_header.size());
    } else {
      take_over_list(lock);
    }
    held_count.store(held_count.load() + 1);
    return RunLock::taken;
  }
  reason = "it keeps being removed and created again";
  return RunLock::failed;
}

const std::string& run_lock_name() {
  static const std::string none;
  return held_count.load() > 0 ? held[0].name : none;
}

void release_run_lock() { release_all(); }

void release_lock(std::string_view name) {
  const std::size_t count = held_count.load();
  struct stat facts {};
  const bool known = stat(std::string(name).c_str(), &facts) == 0;
  for (std::size_t i = 0; i < count; ++i) {
    const bool same = held[i].name == name || (known && held[i].device == facts.st_dev && held[i].inode == facts.st_ino);
    if (!same) continue;
    give_up(held[i]);
    if (i + 1 < count) held[i] = std::move(held[count - 1]);
    held[count - 1] = {};
    held_count.store(count - 1);
    return;
  }
}

bool is_held_lock_file(std::string_view name) {
  struct stat facts {};
  return lstat(std::string(name).c_str(), &facts) == 0 && held_as(facts) != nullptr;
}

std::string lock_file_of(std::string_view output) {
  const fs::path path{std::string(trimmed(output))};
  const std::string base = path.filename().native();
  const std::size_t dot = base.rfind('.');
  std::string lock = concat(dot != std::string::npos && dot > 0 ? base.substr(0, dot) : base, ".lock");
  if (lock == base) lock = concat(base, ".lock");
  return (path.parent_path() / lock).native();
}

bool output_is_locked(std::string_view output) {
  for (fs::path full = absolute_form(std::string(trimmed(output))); full.has_filename() && full.has_parent_path();
       full = full.parent_path()) {
    if (lock_covering(full) != nullptr) return true;
    if (full.parent_path() == full) break;
  }
  return false;
}

void hold_outputs_by_lock(bool on) { outputs_locked = on; }
bool outputs_held_by_lock() { return outputs_locked; }

OutputClaim claim_output(std::string_view output, std::string& lock, bool named) {
  lock.clear();
  if (!outputs_locked || (!named && output_is_locked(output))) return OutputClaim::yours;
  const std::string name(trimmed(output));
  struct stat facts {};
  if (stat(name.c_str(), &facts) == 0 && !S_ISREG(facts.st_mode)) return OutputClaim::not_lockable;
  lock = lock_file_of(name);
  std::string reason;
  switch (lock_run(lock, reason)) {
    case RunLock::taken: return OutputClaim::yours;
    case RunLock::held_by_another_run: return OutputClaim::another_run;
    case RunLock::failed: break;
  }
  return OutputClaim::not_lockable;
}

void note_run_file(std::string_view name, RunFileKind kind, std::string_view owner) {
  const fs::path full(absolute_form(std::string(trimmed(name))));
  HeldLock* lock = lock_covering(full);
  if (lock == nullptr && !owner.empty()) {
    const fs::path owner_path(absolute_form(std::string(trimmed(owner))));
    if (owner_path.parent_path() == full.parent_path()) lock = lock_covering(owner_path);
  }
  if (lock != nullptr) list_line(*lock, kind, full.filename().native());
}

void say_file_of_another_run(const Routine& routine, std::string_view file, std::string_view lock) {
  routine.say(R"(\n \%\% Another run is using the file "%t":\x\n   it holds the lock file "%t".)", file, lock);
  routine.say("   This run stops, and leaves every file as it is.");
}

std::vector<std::string> remove_files_of_ended_runs() {
  std::vector<std::string> removed;
  const std::size_t count = held_count.load();
  for (std::size_t i = 0; i < count; ++i) {
    HeldLock& lock = held[i];
    for (const std::string& line : lock.left) {
      if (line.size() < 3 || line[1] != ' ') continue;
      const std::string_view name = std::string_view(line).substr(2);
      if (name == "." || name == ".." || name.find('/') != std::string_view::npos) continue;
      const bool fits = line[0] == static_cast<char>(RunFileKind::work)     ? named_after(name, lock.stem)
                        : line[0] == static_cast<char>(RunFileKind::result) ? ends_as_temporary_result(name)
                                                                            : false;
      if (!fits || name == lock.base_name) continue;
      const std::string path = (fs::path(lock.name).parent_path() / name).native();
      struct stat facts {};
      if (lstat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) || !role_as_input(path).empty()) continue;
      if (unlink(path.c_str()) == 0) removed.push_back(path);
    }
    lock.left.clear();
  }
  return removed;
}

void discard_files_of_run() noexcept {
  const std::size_t count = held_count.exchange(0);
  for (std::size_t i = 0; i < count; ++i) {
    HeldLock& lock = held[i];
    if (lock.listing && lock.folder_descriptor >= 0) {
      // Line by line; a name longer than the line store is no name of ours.
      char buffer[4096];
      char line[4096];
      std::size_t length = 0;
      bool too_long = false;
      for (off_t offset = static_cast<off_t>(list_header.size());;) {
        const ssize_t got = pread(lock.descriptor, buffer, sizeof buffer, offset);
        if (got <= 0) break;
        offset += got;
        for (ssize_t k = 0; k < got; ++k) {
          if (buffer[k] != '\n') {
            if (length + 1 < sizeof line) line[length++] = buffer[k];
            else too_long = true;
            continue;
          }
          line[length] = '\0';
          if (!too_long && length > 2 && line[1] == ' ' && (line[0] == 'w' || line[0] == 'r') &&
              std::strchr(line + 2, '/') == nullptr) {
            unlinkat(lock.folder_descriptor, line + 2, 0);
          }
          length = 0;
          too_long = false;
        }
      }
    }
    // A servant's directory keeps its lock file: a servant may still be writing there as this run ends, and the
    // next run of the same name knows the directory as one of ours by that file, free once this process is gone,
    // and takes it over.
    if (lock.created && !lock.whole_folder && lock.folder_descriptor >= 0) {
      struct stat facts {};
      struct stat named {};
      if (fstat(lock.descriptor, &facts) == 0 &&
          fstatat(lock.folder_descriptor, lock.base_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          facts.st_dev == named.st_dev && facts.st_ino == named.st_ino) {
        unlinkat(lock.folder_descriptor, lock.base_name.c_str(), 0);
      }
    }
    close(lock.descriptor);
    if (lock.folder_descriptor >= 0) close(lock.folder_descriptor);
  }
}

}  // namespace yarv
