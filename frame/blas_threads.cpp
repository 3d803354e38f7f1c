/*
 * Builds a new environment in a static table, with the single-thread setting first, and executes
 * the running binary again with it.
 */
#include "frame/blas_threads.h"

#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace yarv {

namespace {

constexpr char blas_threads_setting[] = "OPENBLAS_NUM_THREADS=1";
constexpr std::size_t most_environment_entries = 4096;

}  // namespace

void start_with_single_threaded_blas(int, char** argv, char** environment) {
  static char* entries[most_environment_entries + 2];
  std::size_t count = 0;
  entries[count++] = const_cast<char*>(blas_threads_setting);
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    // The restarted process returns here; without this test it would execute itself endlessly.
    if (std::strcmp(*entry, blas_threads_setting) == 0) return;
    if (std::strncmp(*entry, "OPENBLAS_NUM_THREADS=", 21) == 0) continue;
    if (count == most_environment_entries) return;
    entries[count++] = *entry;
  }
  entries[count] = nullptr;
  // Comes back only on failure, with the old environment still in place.
  execve("/proc/self/exe", argv, entries);
}

}  // namespace yarv
