/*
 * Reads the factor from the environment on the first call and keeps it; unset or empty gives 1.
 */
#include "tests/support/time_limits.h"

#include <cstdio>
#include <cstdlib>

namespace yarv::test {

double time_factor() {
  static const double factor = [] {
    const char* text = std::getenv("YARV_TEST_TIME_FACTOR");
    if (text == nullptr || *text == '\0') return 1.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Text left over, as in "2x", is refused, and the negated comparison refuses "nan" too.
    if (end == text || *end != '\0' || !(value > 0)) {
      std::fprintf(stderr, "YARV_TEST_TIME_FACTOR must be a number above 0, not \"%s\"\n", text);
      std::exit(2);
    }
    return value;
  }();
  return factor;
}

}  // namespace yarv::test
