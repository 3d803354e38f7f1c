// The variable and equation information writers copy the selected variables and blocks into work arrays of their
// own: a refusal of that memory is the writer's own allocation failure, with its trace line, not an exception out
// of the routine.
#include <functional>
#include <new>
#include <string>

#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(VariableInformationMemory, WithoutRoomForItsWorkArraysAWriterFailsWithItsOwnTrace) {
  using Write = std::function<void(int, Status&)>;
  const struct {
    const char* writer;
    Write write;
  } cases[] = {
      {"ZGWCVA", [](int unit, Status& status) { zgwcva('b', unit, "ha", false, status); }},
      {"ZGWCEI", [](int unit, Status& status) { zgwcei(unit, true, status); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer);
    ClosureRun run("cpu = yes ;");
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "info.har", "new", "header", run.status);
    ASSERT_EQ(run.status.text(), "");
    run.take_terminal();
    // The first label, padded to 80 characters.
    const bool thrown = allocations::throws_when_refused(81, [&] { c.write(unit, run.status); });
    EXPECT_FALSE(thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), std::vector<std::string>{c.writer}) << shown;

    // With the memory, the same writer succeeds.
    run.status.clear();
    c.write(unit, run.status);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
  }
}

}  // namespace
}  // namespace yarv::test
