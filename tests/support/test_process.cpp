// Linked into every test program, which then starts as the program does (driver/main.cpp): with
// OPENBLAS_NUM_THREADS=1, and so with no thread but its own.
//
// The BLAS library starts a server thread for each processor as soon as it is loaded, unless that setting says
// otherwise, and each of those threads maps a work buffer of 128 MiB when it first runs. On a busy machine that
// is late, in the middle of a test, where the buffer takes the address space that an address-space limit
// (tests/support/address_space_limit.h) left to the test; a buffer refused there makes the thread try again,
// and reserve arenas of the allocator, until the limit is lifted. The program never has those threads: the LU
// runs BLAS on a single thread from its own team.
#include "tests/support/test_process.h"

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace {

constexpr char blas_threads_setting[] = "OPENBLAS_NUM_THREADS=1";
constexpr std::size_t most_environment_entries = 4096;

// Runs before any library is initialised (the C library's getenv and setenv are not ready yet), and starts the
// test program again, once, with the setting added; where that cannot be done it goes on as it is.
void start_with_single_threaded_blas(int, char** argv, char** environment) {
  static char* entries[most_environment_entries + 2];
  std::size_t count = 0;
  entries[count++] = const_cast<char*>(blas_threads_setting);
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strcmp(*entry, blas_threads_setting) == 0) return;
    if (std::strncmp(*entry, "OPENBLAS_NUM_THREADS=", 21) == 0) continue;
    if (count == most_environment_entries) return;
    entries[count++] = *entry;
  }
  entries[count] = nullptr;
  execve("/proc/self/exe", argv, entries);
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const single_threaded_blas)(int, char**, char**) =
    start_with_single_threaded_blas;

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
