// docs/command_file.md lists every statement that the Command-file reader accepts, in the reader's own form, so a
// keyword added to the reader without a line on the page fails here.
#include <gtest/gtest.h>

#include <string>

#include "cmdfile/reader/prototypes.h"
#include "tests/support/sandbox.h"

namespace yarv::test {
namespace {

// The page with its table cells' escaped bars as the reader writes them.
std::string reference_page() {
  std::string page = read_file(source_path("docs/command_file.md"));
  for (std::size_t at = 0; (at = page.find("\\|", at)) != std::string::npos;) page.erase(at, 1);
  return page;
}

TEST(CommandFileReference, ListsEveryStatementThatTheReaderAccepts) {
  const std::string page = reference_page();
  ASSERT_FALSE(page.empty());
  for (const std::string_view prototype : prototype_commands()) {
    EXPECT_NE(page.find(std::string("`").append(prototype).append("`")), std::string::npos)
        << "docs/command_file.md does not list \"" << prototype << "\"";
  }
}

}  // namespace
}  // namespace yarv::test
