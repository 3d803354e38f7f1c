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
// The room is the calling thread's as long as no other thread maps memory meanwhile, which is why the test
// programs start without the BLAS library's threads (tests/support/test_process.cpp). Once a process has had a
// second thread, an allocation that is refused makes the allocator reserve a new arena of 64 MiB, which it keeps
// when that reservation happens to be aligned: a test that counts on the exact room runs with no other thread.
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
