// Linked into every fuzz target, so that each run with the same seed tries the same inputs (the options of the
// test suite turn off the rest): what a run does must not depend on when it runs, on where the system puts the
// program, its stack and its memory, nor on what freshly allocated memory happens to hold.
#include <sys/personality.h>
#include <unistd.h>

#include <cstdlib>

// The sound files that the targets damage say when they were written: all of them are written at the same
// moment, noon on 1 January 2026 in universal time. (No header of the C library is included that declares this
// function, which takes the place of the library's for the whole program.)
extern "C" long time(long* now) {
  constexpr long fixed = 1767268800;
  if (now != nullptr) *now = fixed;
  return fixed;
}

extern "C" void tzset();

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  setenv("TZ", "UTC0", 1);
  tzset();
  // The program starts again, once, without randomised addresses. Where the system does not allow that (some
  // containers), it goes on as it is.
  const int current = personality(0xffffffff);
  if (current != -1 && (current & ADDR_NO_RANDOMIZE) == 0 && personality(current | ADDR_NO_RANDOMIZE) != -1) {
    execv("/proc/self/exe", *argv);
  }
  return 0;
}

// Options given in ASAN_OPTIONS come after these and so prevail.
extern "C" const char* __asan_default_options() { return "max_malloc_fill_size=2147483647"; }
