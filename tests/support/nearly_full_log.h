// A LOG on a disk that is nearly full, for the tests of what a routine does when a line cannot be written.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "frame/frame.h"

namespace yarv::test {

// While it lives, the LOG of the run has `room` bytes left: the line that would pass them cannot be written,
// as on a full disk. The limit is that of every file the process writes, so files written meanwhile stay small.
class NearlyFullLog {
 public:
  NearlyFullLog(std::int64_t room, Status& status) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    const int unit = new_unit("TEST", status);
    opseq2(unit, "full.log", "new", "formatted", 0, status);
    write_line(unit, std::string(kFilled - 1, '-'));
    connection(unit)->flush();
    qvslog(true, unit, 'b', status);
    rlimit limit = saved_;
    limit.rlim_cur = static_cast<rlim_t>(kFilled + room);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  NearlyFullLog(const NearlyFullLog&) = delete;
  NearlyFullLog& operator=(const NearlyFullLog&) = delete;
  ~NearlyFullLog() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    Status own;
    qvslog(false, 0, 'n', own);
  }

 private:
  static constexpr std::int64_t kFilled = 1 << 16;
  rlimit saved_{};
};

}  // namespace yarv::test
