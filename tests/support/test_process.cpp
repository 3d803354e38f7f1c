// Linked into every test program, which then starts as the program does (driver/main.cpp): with
// OPENBLAS_NUM_THREADS=1, and so with no thread but its own.
//
// Why: frame/blas_threads.h. A late thread of the library would also map its buffer in the middle of a test,
// where it takes the room that an address-space limit (tests/support/address_space_limit.h) left to the test.
#include "tests/support/test_process.h"

#include <dirent.h>

#include <cstring>

#include "frame/blas_threads.h"

namespace {

[[gnu::used, gnu::section(".preinit_array")]] void (*const single_threaded_blas)(int, char**, char**) =
    yarv::start_with_single_threaded_blas;

int threads_now() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
  }
  closedir(tasks);
  return count;
}

// The test program's own initialisation comes after that of every library that it uses.
const int threads_at_start = threads_now();

}  // namespace

namespace yarv::test {

int threads_before_main() { return threads_at_start; }

}  // namespace yarv::test
