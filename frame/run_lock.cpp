#include "frame/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frame/state_reset.h"

namespace yarv {
namespace {

struct HeldLock {
  int descriptor = -1;
  std::string name;
  bool created = false;  // by this run, which then removes it
};
HeldLock held;

bool same_file(int descriptor, const std::string& name) {
  struct stat facts {};
  struct stat named {};
  return fstat(descriptor, &facts) == 0 && lstat(name.c_str(), &named) == 0 && facts.st_dev == named.st_dev &&
         facts.st_ino == named.st_ino;
}

void release() {
  if (held.descriptor < 0) return;
  // Removed while still locked, and only while the name is still this file: a run that opened it meanwhile
  // finds, once it has the lock, that the name has gone, and starts again on a new file.
  if (held.created && same_file(held.descriptor, held.name)) unlink(held.name.c_str());
  close(held.descriptor);
  held = {};
}

const StateReset state_reset{release};

}  // namespace

RunLock lock_run(std::string_view name_given, std::string& reason) {
  release();
  const std::string name(name_given);
  // Each try loses only to a run that removed the file at its end, so a few tries are plenty.
  for (int tries = 0; tries < 100; ++tries) {
    bool created = true;
    int descriptor = open(name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0 && errno == EEXIST) {
      created = false;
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
    held = {descriptor, name, created};
    return RunLock::taken;
  }
  reason = "it keeps being removed and created again";
  return RunLock::failed;
}

const std::string& run_lock_name() { return held.name; }

void release_run_lock() { release(); }

}  // namespace yarv
