// The header VCTP: one letter per variable, written without an echo whatever the run's echo setting.
#include "tests/closure/closure_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using VariableTypes = RunTest;

TEST_F(VariableTypes, TheLongNameTellsWhichVariablesAndTheEchoSettingReturns) {
  const struct {
    char which;
    std::string_view echo;
    std::string_view long_name;
  } cases[] = {
      {'c', "local", "CVCTP(NUMCVC) p=%-change, c=change [condensed var only]"},
      {'b', "on", "BVCTP(NUMBVC) p=%-change, c=change [condensed+backsolved var only]"},
      {'?', "off", "VCTP(NUMVC) p=%-change, c=change"},
  };
  const std::vector<char> letters{'p', 'c', 'p'};
  for (const auto& [which, echo, long_name] : cases) {
    SCOPED_TRACE(which);
    status.clear();
    qvseha(echo, status);
    int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "types.har", "new", "header", status)) << terminal();
    take_terminal();
    wrvctp(unit, "ha", which, letters, status);
    ASSERT_TRUE(status.blank()) << status.text();
    EXPECT_EQ(trimmed(qveha()), echo);
    EXPECT_EQ(take_terminal(), "");
    close_and_free(unit, "keep", status);

    unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "types.har", "old", "header", status)) << terminal();
    ASSERT_TRUE(ps4bfs(unit, "VCTP", status));
    const Description found = rdr2hav2(unit, "VCTP", {}, status);
    EXPECT_EQ(found.type, "1C");
    EXPECT_EQ(found.sizes[0], 3);
    EXPECT_EQ(found.sizes[1], 1);
    EXPECT_EQ(trimmed(found.long_name), long_name);
    close_and_free(unit, "keep", status);
    ASSERT_TRUE(status.blank()) << status.text();
  }
}

TEST_F(VariableTypes, RefusesAnUnknownChoiceOfVariablesOrWriteType) {
  const struct {
    std::string_view write_type;
    char which;
    std::string_view reason;
  } cases[] = {{"ha", 'x', "E-Unexpected WhichVar:x"}, {"zz", 'c', "E-Unexpected WriteType:zz"}};
  for (const auto& [write_type, which, reason] : cases) {
    status.clear();
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "types.har", "new", "header", status)) << terminal();
    wrvctp(unit, write_type, which, std::vector<char>{'p'}, status);
    EXPECT_EQ(status.text(), reason);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    qvbas1::qvinternalerroroccurred = false;
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// The letters are copied into work memory of the routine: a refusal of it is its own allocation failure, with
// its trace line, not an exception out of it, under either write type.
TEST_F(VariableTypes, WithoutRoomForTheLettersItFailsWithItsOwnTrace) {
  for (const std::string_view write_type : {"ha", "4b"}) {
    SCOPED_TRACE(write_type);
    status.clear();
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "types.har", "new", write_type == "ha" ? "header" : "unformatted", status))
        << terminal();
    take_terminal();
    // The first of them is the room for the first letter.
    const bool thrown = allocations::throws_when_refused(
        sizeof(std::string), [&] { wrvctp(unit, write_type, 'b', std::vector<char>{'p', 'c', 'p'}, status); });
    EXPECT_FALSE(thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"WRVCTP"}) << shown;
    Status closing;
    close_and_free(unit, "delete", closing);
  }
}

}  // namespace
}  // namespace yarv::test
