// A LOG on a disk that is nearly full, for the tests of what a routine does when a line cannot be written.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame.h"
#include "tests/support/sandbox.h"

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

// The room that a NearlyFullLog needs for the run to stop halfway into `line`: `run` is made once with a
// sound LOG, and the room is what it writes before that line and half of the line. A run that ends with a
// status of its own even so (a warning, a refusal) names it in `ends_with`, and the status is cleared after it.
// -1, the test failed, when that run fails otherwise or writes no such line.
inline std::int64_t room_halfway_into(std::string_view line, const std::function<void()>& run, Status& status,
                                      std::optional<std::string_view> ends_with = std::nullopt) {
  const int unit = new_unit("TEST", status);
  opseq2(unit, "sound.log", "new", "formatted", 0, status);
  qvslog(true, unit, 'b', status);
  run();
  bool ran = !status.failed();
  if (ends_with) {
    ran = status.text() == *ends_with;
    EXPECT_EQ(status.text(), *ends_with);
    status.clear();
  } else {
    EXPECT_TRUE(ran) << status.text();
  }
  qvslog(false, 0, 'n', status);
  close_and_free(unit, "keep", status);
  const std::string log = read_file("sound.log");
  std::filesystem::remove("sound.log");
  const std::size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << line << "\n" << log;
  if (!ran || at == std::string::npos) return -1;
  return static_cast<std::int64_t>(log.rfind('\n', at) + 1 + line.size() / 2);
}

// What a run stopped by a NearlyFullLog halfway into `line` showed: the full disk's error after the start of
// that line, and the routines traced, in order.
inline std::vector<std::string> routines_traced_at_full_log(std::string_view shown, const Status& status,
                                                            std::string_view line) {
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const std::size_t full_at = shown.find("Is the disk full?");
  EXPECT_NE(full_at, std::string::npos) << shown;
  EXPECT_LT(shown.find(line), full_at) << shown;
  std::vector<std::string> routines = traced_routines(shown);
  EXPECT_FALSE(routines.empty()) << shown;
  return routines;
}

// The routine that a stop at a full LOG ends on: the last one traced, and traced once.
inline void expect_traced_last_and_once(const std::vector<std::string>& routines, std::string_view routine,
                                        std::string_view shown) {
  ASSERT_FALSE(routines.empty()) << shown;
  EXPECT_EQ(routines.back(), routine) << shown;
  EXPECT_EQ(std::count(routines.begin(), routines.end(), routine), 1) << shown;
}

}  // namespace yarv::test
