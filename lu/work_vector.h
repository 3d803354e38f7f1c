// Internal to lu/: IQB, the column order of a block that the solves hand to ma50c, which has none of its
// own: its first entry 0 says so, and nothing beyond the first entry is read.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace yarv::lu {

class NoColumnPermutation {
 public:
  // Stops the run, with the message of the routine named, when n is beyond what the solves can address.
  NoColumnPermutation(std::string_view routine_name, long long n);
  std::span<const int> span() const { return entries_; }

 private:
  std::array<int, 1> entries_{0};
};

}  // namespace yarv::lu
