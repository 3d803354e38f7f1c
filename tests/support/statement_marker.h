// The marker under a refused statement: the statement echoed on a line of its own ("\n  <statement>\n"), and
// under it a line with "?" under the given character, counted from 1.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "frame/text.h"

namespace yarv::test {

inline ::testing::AssertionResult marked_under(const std::string& shown, std::string_view statement, int character) {
  const std::string echoed = concat("\n  ", statement, "\n");
  const auto at = shown.find(echoed);
  if (at == std::string::npos) return ::testing::AssertionFailure() << "statement not echoed in:\n" << shown;
  const std::string expected = concat(std::string(character + 1, ' '), "?\n");
  if (shown.substr(at + echoed.size(), expected.size()) != expected)
    return ::testing::AssertionFailure() << "no \"?\" under character " << character << " in:\n" << shown;
  return ::testing::AssertionSuccess();
}

}  // namespace yarv::test
