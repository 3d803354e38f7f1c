// A few sets, and text files to write and read, for the tests of this folder.
#pragma once

#include <numeric>

#include "tests/support/run_test.h"
#include "textio/textio.h"

namespace yarv::test {

using Lines = std::vector<std::string>;

inline Dimensions7 shape_of(std::initializer_list<int> leading) {
  Dimensions7 all = kOnes7;
  std::copy(leading.begin(), leading.end(), all.begin());
  return all;
}

template <class T>
std::vector<T> one_to(std::int64_t count) {
  std::vector<T> values(static_cast<std::size_t>(count));
  std::iota(values.begin(), values.end(), T{1});
  return values;
}

class TextTest : public RunTest {
 protected:
  enum Set { kReg = 1, kCom, kOne, kUnnamed };

  // The lines that `action` writes to its unit, which are left in the file data.txt.
  template <class Action>
  Lines written_by(const Action& action) {
    use_file("new", action);
    return lines_of(read_file("data.txt"));
  }

  template <class Action>
  void use_file(std::string_view status_word, const Action& action) {
    status.clear();
    const int unit = open_unit("data.txt", status_word);
    action(unit);
    Status closing;
    close_and_free(unit, "keep", closing);
  }

  template <class Action>
  void reading(std::string_view text, const Action& action) {
    write_file("data.txt", text);
    take_terminal();
    use_file("old", action);
  }

  std::vector<FixedText<12>> stnm{"REG", "COM", "ONE", "UNNAMED"};
  std::vector<int> ssz{3, 2, 1, 2};
  std::vector<char> stelst{'k', 'k', 'k', 'u'};
  std::vector<int> elad{1, 4, 6, 0};
  std::vector<FixedText<12>> stel{"USA", "EU", "ROW", "food", "manufactures", "only"};
  SetTablesView tables{stnm, ssz, stelst, elad, stel};
};

}  // namespace yarv::test
