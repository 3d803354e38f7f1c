#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "tests/support/sanitizer.h"

namespace yarv::test {

// While it lives, the process may map only a little more than it has already: a larger allocation then fails.
// (The address sanitizer reserves far more than it maps, so tests that use this skip themselves under it.)
class AddressSpaceLimit {
 public:
  AddressSpaceLimit() {
    getrlimit(RLIMIT_AS, &saved_);
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    rlimit limit = saved_;
    limit.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, pages * sysconf(_SC_PAGESIZE) + (rlim_t{256} << 20));
    set_ = setrlimit(RLIMIT_AS, &limit) == 0;
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
  bool set() const { return set_; }

 private:
  rlimit saved_{};
  bool set_ = false;
};

}  // namespace yarv::test
