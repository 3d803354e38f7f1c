// The header VCTP: one letter per variable, written without an echo whatever the run's echo setting.
#include "tests/closure/closure_run.h"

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

}  // namespace
}  // namespace yarv::test
