// The consistency checks of a routine, in a form that can be chained with &&.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Each test is true when it holds; otherwise the failure has been reported, with the routine's trace line.
// A failed check is the program's fault (an internal error), or, for a checker of_file, that of the file
// being read (a user error).
class Checker {
 public:
  explicit Checker(const Routine& routine) : routine_(routine) {}
  static Checker of_file(const Routine& routine) { return Checker(routine, true); }

  [[nodiscard]] bool at_most(std::int64_t a, std::int64_t b, std::string_view code) const;
  [[nodiscard]] bool equal(std::int64_t a, std::int64_t b, std::string_view code) const;
  [[nodiscard]] bool blank(std::string_view tag, std::string_view code) const;

 private:
  Checker(const Routine& routine, bool file) : routine_(routine), file_(file) {}

  const Routine& routine_;
  bool file_ = false;
};

}  // namespace yarv
