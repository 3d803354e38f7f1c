// An answer line is read whole, so the room for it grows with the line: a lack of memory for it is the
// answer reader's allocation failure, with its own trace line, on each of its three sources.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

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

// Each allocation of a reading of one answer, refused in turn (a later request of a size as well as the
// first), is the allocation failure of a routine of the reading, traced once: none leaves the reading by an
// exception past its trace, and a refused buffer of the file is not taken for a line that cannot be read (an
// error of the input) nor, from a text unit in recovery mode, for the end of the data.
TEST_F(AnswersMemory, EveryAllocationOfAnAnswerIsAReadersOwnFailure) {
  const std::string long_line(300, 'x');
  for (const bool text_unit : {false, true}) {
    SCOPED_TRACE(text_unit ? "text unit" : "Stored-input file");
    const std::string_view last_routine = text_unit ? "QVINC2" : "QVINCS";
    const auto read = [&](std::size_t size, std::size_t passed) {
      reset_all_state();
      status.clear();
      (void)take_terminal();
      write_file("answers.txt", long_line + "\nnext\n");
      const int unit = open_unit("answers.txt", "old");
      if (!text_unit) qvssti('u', unit, status);
      qvsrec(text_unit);
      std::string answer;
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { answer = text_unit ? qvinc2(unit, status).value_or("(none)") : qvincs(status); },
          passed);
      return std::make_tuple(refusal, answer, take_terminal());
    };
    int refused = 0;
    for (std::size_t size = 1; size <= 400; ++size) {
      for (std::size_t passed = 0; passed < 8; ++passed) {
        const auto [refusal, answer, said] = read(size, passed);
        if (!refusal.used) continue;
        ++refused;
        SCOPED_TRACE(concat(std::to_string(size), " after ", std::to_string(passed)));
        EXPECT_FALSE(refusal.thrown) << said;
        EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
        EXPECT_THAT(said, Not(HasSubstr("Error reading"))) << said;
        const std::vector<std::string> routines = traced_routines(said);
        EXPECT_EQ(routines.empty() ? "" : routines.back(), last_routine) << said;
        EXPECT_EQ(std::count(routines.begin(), routines.end(), last_routine), 1) << said;
      }
    }
    EXPECT_GT(refused, 0);
    // With the memory, the answer is whole.
    const auto [refusal, answer, said] = read(0, 0);
    EXPECT_TRUE(status.blank()) << said;
    EXPECT_EQ(answer, long_line);
  }
}

}  // namespace
}  // namespace yarv::test
