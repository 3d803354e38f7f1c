// An answer line is read whole, so the room for it grows with the line: a lack of memory for it is the
// answer reader's allocation failure, with its own trace line, on each of its three sources.
#include <string>

#include "tests/support/run_test.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

using AnswersMemory = RunTest;

TEST_F(AnswersMemory, NoRoomForALongAnswerLineIsTheReadersAllocationFailure) {
  const std::string long_line(3000, 'x');
  struct Case {
    const char* source;
    std::size_t refused;  // the request that the line makes as it grows to 3000 characters
  };
  // A line from a file comes in one piece: room for its 3000 characters and the end. A line typed at the
  // terminal comes a character at a time, in room that doubles from 15 characters.
  const Case cases[] = {{"terminal", 3841}, {"Stored-input file", 3001}, {"text unit", 3001}};
  for (const Case& c : cases) {
    reset_all_state();
    status.clear();
    (void)take_terminal();
    // Another line follows, so that the file is longer than the line read from it.
    write_file("answers.txt", long_line + "\nnext\n");
    int unit = 0;
    if (std::string_view(c.source) == "terminal") {
      type(long_line + "\nnext\n");
    } else if (std::string_view(c.source) == "Stored-input file") {
      qvssti('u', open_unit("answers.txt", "old"), status);
    } else {
      unit = open_unit("answers.txt", "old");
    }
    ASSERT_FALSE(status.failed()) << status.text();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(c.refused, [&] { (void)qvinc2(unit, status); });
    EXPECT_TRUE(refusal.used) << c.source;
    EXPECT_FALSE(refusal.thrown) << c.source;
    EXPECT_TRUE(status.failed()) << c.source;
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.\n  (IOSTAT value is 5014.)"))
        << c.source << "\n" << said;
    EXPECT_THAT(traced_routines(said), ElementsAre("QVINC2")) << c.source << "\n" << said;
  }
}

}  // namespace
}  // namespace yarv::test
