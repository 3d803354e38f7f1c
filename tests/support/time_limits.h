#pragma once

// The time limits of the tests. A test waits for events, not for the clock: a limit only guards against a
// hang, and it is generous. Every limit is multiplied by YARV_TEST_TIME_FACTOR (1 when it is not set), which
// a build that runs slower sets (the sanitizer build, through its CMake setting of the same name), as may
// anyone who tests on a busy machine. tests/support/time_limits.py is the same for the Python tests.

#include <chrono>

namespace yarv::test {

// The factor; a value that is not a number above 0 ends the test program with a message.
double time_factor();

// A limit of the given seconds on an idle machine and the release build, scaled by the factor.
inline double scaled_seconds(double seconds) { return seconds * time_factor(); }
inline std::chrono::duration<double> scaled(std::chrono::duration<double> limit) {
  return limit * time_factor();
}

// What a run of the program may take before it is held to be hung.
inline double run_limit_seconds() { return scaled_seconds(600); }

}  // namespace yarv::test
