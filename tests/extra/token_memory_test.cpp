// A long word of an extra statement takes memory for its characters as it is read: a refusal of that memory is
// the tokeniser's own allocation failure, traced through it and the parser that asked for the token.
#include <cstddef>
#include <string>

#include "tests/extra/one_coefficient_model.h"

namespace yarv::test {
namespace {

// An element name of 250 characters: its characters outgrow a room of 240 at the 241st, and the room of 480
// that follows is a size that nothing else of the statement asks for before it.
const std::string kStatements = "xset REG (" + std::string(250, 'a') + ") ;\n";
constexpr std::size_t kWordGrowth = 481;

TEST(TokenMemory, WithoutRoomForALongWordTheTokeniserFailsInOrder) {
  {
    CommandRun run(kStatements);
    expect_lack_of_memory_traced(run, "V5", {}, kWordGrowth, {"ZBSNT2"});
  }
  // With the memory, the word is read whole and refused as an element name of more than 12 characters.
  CommandRun run(kStatements);
  const allocations::Refusal refusal = check_with_one_coefficient(run, "V5", {}, 0);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), R"(E-Errors found in "extra" statements on Command file)");
  EXPECT_THAT(run.terminal(), ::testing::HasSubstr("Set element names are restricted to 12 characters."));
  EXPECT_THAT(run.terminal(), ::testing::Not(::testing::HasSubstr("Unable to allocate")));
}

}  // namespace
}  // namespace yarv::test
