// A call of a routine that only the model compiler has, short of memory for its message or for a line of the
// internal-error notice: the refusal is the report's own allocation failure, traced through QVNCAL and the
// stub, not an exception that leaves past both.
#include <string>
#include <string_view>

#include "exprs/compiler_stubs.h"
#include "extra/extra.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using CompilerStubsMemory = RunTest;

TEST_F(CompilerStubsMemory, EveryAllocationOfTheReportIsItsOwnFailure) {
  const struct {
    std::string_view name;
    void (*routine)(Status&);
  } stubs[] = {{"ZBCDFA", zbcdfa}, {"ZBSGNL", zbsgnl}, {"ZBTTK9", zbttk9}};
  for (const auto& stub : stubs) {
    SCOPED_TRACE(stub.name);
    const std::string stub_line = concat("(ERROR RETURN FROM ROUTINE: ", stub.name, ")");
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      take_terminal();
      qvbas1::qvinternalerroroccurred = false;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { stub.routine(status); });
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      const std::string shown = take_terminal();
      EXPECT_FALSE(refusal.thrown) << shown;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: QVNCAL)"), 1) << shown;
      EXPECT_EQ(occurrences(shown, stub_line), 1) << shown;
      EXPECT_LT(shown.find("(ERROR RETURN FROM ROUTINE: QVNCAL)"), shown.find(stub_line)) << shown;
      // A refusal in the notice comes after the notice has marked the run as ended by a fault of the program.
      if (shown.find("%%%%%%%%") != std::string::npos) {
        EXPECT_TRUE(qvbas1::qvinternalerroroccurred) << shown;
      }
    }
    EXPECT_GT(refused, 0);
  }
  status.clear();
}

}  // namespace
}  // namespace yarv::test
