// Messages at the end of a run that are written with a scratch status: memory refused for one of them is a
// failure of that message only, and the run ends as it would have without it.
#include <string>
#include <utility>

#include "frame/common/shsolcheck1.h"
#include "frame/common/shsolcheck2.h"
#include "tests/driver/faked_run.h"
#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

using driver::errmes;

// A line of the shock check's description, long enough to be held outside the text itself wherever it is
// copied, and of a length that no other text of the end of the run has.
const std::string described_line = " The result for X(\"a\",\"b\") was 1.234 but its shock was 1.250, which" + std::string(3, '.');

struct ShockCheckEnd {
  const char* name;
  bool suppressed;  // debug switch 30
  int exit_code;
  const char* status;
  const char* shown;
};

class ShockCheckWithoutMemory : public FakedRun, public ::testing::WithParamInterface<ShockCheckEnd> {};

TEST_P(ShockCheckWithoutMemory, EndsTheRunAsWithItsMessages) {
  const ShockCheckEnd& end = GetParam();
  zgdebg::debg(30) = end.suppressed;
  shsolcheck1 = {.found = true, .error = 0.5f, .count = 2};
  shsolcheck2.lines[0] = described_line;
  // The first copy of the line that is made after the run's files are settled is the formatter's.
  bool refused = false;
  on["zgcmf"] = [&] {
    if (!std::exchange(refused, true)) allocations::refused_size = described_line.size() + 1;
  };
  EXPECT_EQ(carry_out(), end.exit_code);
  EXPECT_EQ(allocations::refused_size, 0U);  // the allocation was refused
  EXPECT_EQ(std::string(errmes.text()), end.status);
  EXPECT_EQ(count("zgcmf"), end.exit_code == 0 ? 1 : 2);
  EXPECT_THAT(terminal(), HasSubstr(end.shown));
  EXPECT_THAT(terminal(), Not(HasSubstr("Insufficient memory")));
}

INSTANTIATE_TEST_SUITE_P(
    WithAndWithoutDebugSwitch30, ShockCheckWithoutMemory,
    ::testing::Values(ShockCheckEnd{"AnInternalError", false, 4, "E-Shock/Solution check problem",
                                    "probably indicates a bug in this program."},
                      ShockCheckEnd{"Suppressed", true, 0, "", "[Suppress the associated fatal error.]"}),
    [](const ::testing::TestParamInfo<ShockCheckEnd>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yarv::test
