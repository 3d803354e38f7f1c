// The memory of a verbal description. The lines typed at the terminal are kept in a list that grows by
// one line each time: a refusal of the memory for it is the terminal reader's own allocation failure, with
// its own report and trace, not an exception out of the routine. The lines themselves are made in place.
#include <new>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "closure/verbal_description.h"
#include "tests/cmdfile/command_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(VerbalDescriptionMemory, WithoutRoomForTheListOfTypedLinesTheReaderFailsWithItsReport) {
  const std::vector<int> steps{2, 4, 6};
  CommandRun run;
  run.type("one\ntwo\nthree\n**end\n");
  // The list's room for four lines, which the third line asks for.
  const bool thrown = allocations::throws_when_refused(4 * sizeof(std::string),
                                                       [&] { vbdsc({"euler", steps}, run.status); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("\n  Unable to allocate sufficient memory.\n  (STAT is ")) << shown;
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"VBDSC"}) << shown;
  EXPECT_FALSE(verbal_description::desc.allocated());
}

// The lines of the description are made in place, in the lines allocated for them: making them takes no
// memory of its own, so a refusal of the room of a text as long as one of them changes nothing. Here the room
// of a text of 79 characters, and that of the text "[CMF file: " with a name of 146 characters.
TEST(VerbalDescriptionMemory, MakesItsLinesWithoutMemoryOfTheirOwn) {
  const std::vector<int> steps{2};
  const std::string long_name = std::string(142, 'n') + ".cmf";
  const struct {
    bool typed;
    std::size_t refused;
    std::string name;
    std::vector<std::string> lines;
  } cases[] = {
      {false, 80, "sim.cmf", {"one", "two", "[Solution method is euler. Steps = 2.]", "[CMF file: sim.cmf]"}},
      {true, 80, "", {"one", "[Solution method is euler. Steps = 2.]"}},
      {false,
       11 + long_name.size() + 1,
       long_name,
       {"one", "two", "[Solution method is euler. Steps = 2.]", "[CMF file: " + long_name.substr(0, 68),
        long_name.substr(68) + "]"}},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.refused);
    std::optional<CommandRun> run;
    if (expected.typed) {
      run.emplace();
      run->type("one\n**end\n");
    } else {
      run.emplace("verbal description =\none\ntwo ;", expected.name);
    }
    const bool thrown = allocations::throws_when_refused(expected.refused, [&] {
      expected.typed ? vbdsc({"euler", steps}, run->status) : fqvdcf({"euler", steps}, run->status);
    });
    EXPECT_FALSE(thrown);
    ASSERT_EQ(run->status.text(), "") << run->terminal();
    std::vector<std::string> lines;
    for (int k = 1; k <= verbal_description::numdes; ++k)
      lines.emplace_back(verbal_description::desc(k).trimmed());
    EXPECT_EQ(lines, expected.lines);
  }
}

// The lines echoed after a description from the Command file are copied for the echo: a refusal of the room
// for the copy is the reader's own allocation failure, with the standard report and its trace.
TEST(VerbalDescriptionMemory, WithoutRoomForTheEchoTheCommandFileReaderFailsWithItsReport) {
  const std::vector<int> steps{2};
  // Six lines of text, the method line and the line of the Command file: eight lines to echo.
  CommandRun run("verbal description =\none\ntwo\nthree\nfour\nfive\nsix ;");
  const bool thrown = allocations::throws_when_refused(8 * sizeof(std::string),
                                                       [&] { fqvdcf({"euler", steps}, run.status); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"FQVDCF"}) << shown;
  EXPECT_EQ(verbal_description::numdes, 8);
}

// The prompts, the lines typed, the messages and the echo are texts made as they are written or read. Every
// allocation of 1 to 512 bytes that a reading makes is refused in turn: each refusal is the reader's own
// allocation failure, traced once under its name, and no std::bad_alloc leaves it. At the terminal it has the
// report of a lack of memory there, or that of the reader of the line that was refused it.
TEST(VerbalDescriptionMemory, EveryAllocationOfAReadingIsTheReadersOwnFailure) {
  const std::vector<int> steps{2, 4, 6};
  const std::string line = "one line that is a good deal longer than the room a text holds in place";
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "Command file");
    const auto read = [&](std::size_t refused) {
      std::optional<CommandRun> run;
      if (typed) {
        run.emplace();
        run->type(concat(line, "\ntwo\n**end\n"));
      } else {
        run.emplace(concat("verbal description =\n", line, "\ntwo ;"), "a-rather-long-command-file-name.cmf");
      }
      const allocations::Refusal refusal = allocations::refuse_allocation(refused, [&] {
        typed ? vbdsc({"euler", steps}, run->status) : fqvdcf({"euler", steps}, run->status);
      });
      const std::string first(verbal_description::numdes > 0 ? verbal_description::desc(1).trimmed() : "");
      return std::make_tuple(refusal, std::string(run->status.text()), run->terminal(), first);
    };
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      const auto [refusal, status, said, first] = read(size);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << said;
      EXPECT_EQ(status, "E-Insufficient memory") << said;
      EXPECT_EQ(occurrences(said, typed ? "(ERROR RETURN FROM ROUTINE: VBDSC)" : "(ERROR RETURN FROM ROUTINE: FQVDCF)"),
                1)
          << said;
      if (typed) {
        EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.")) << said;
      }
    }
    EXPECT_GT(refused, 0);
    // With the memory, the description is whole.
    const auto [refusal, status, said, first] = read(0);
    EXPECT_EQ(status, "") << said;
    EXPECT_EQ(first, line);
  }
}

}  // namespace
}  // namespace yarv::test
