// The fixture of every test that touches run state, files or the terminal.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"
#include "tests/support/sandbox.h"

namespace yarv::test {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// How many times `piece` stands in `text`: a fault must be reported, and its trace line written, once.
inline int occurrences(std::string_view text, std::string_view piece) {
  int found = 0;
  for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++found;
  return found;
}

// Each test starts with all state reset, in an empty directory of its own, with the terminal captured
// (terminal(), take_terminal(), type()).
class RunTest : public ::testing::Test, protected Sandbox {
 protected:
  // Opens a file on a new unit with a status word and form of opseq2.
  int open_unit(std::string_view name, std::string_view status_word, std::string_view form = "formatted") {
    const int unit = new_unit("TEST", status);
    EXPECT_TRUE(opseq2(unit, name, status_word, form, 0, status)) << name;
    return unit;
  }

  Status status;
};

}  // namespace yarv::test
