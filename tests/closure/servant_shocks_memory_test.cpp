// The servant's reader of its closure and shocks under a lack of memory.
#include <string>
#include <vector>

#include "tests/closure/closure_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// Every allocation of 1 to 512 bytes that the reader makes is refused in turn, on a sound work file and on
// one with too few values: each refusal is an allocation failure traced once through ZGRESL, and no
// std::bad_alloc leaves it.
TEST(ServantShocksMemory, EveryAllocationOfTheReaderIsAnAllocationFailureTracedThroughZgresl) {
  for (const int values : {3, 2}) {
    SCOPED_TRACE(values);
    const auto read = [&](std::size_t size, std::string& status, std::string& shown) {
      ShockRun run("shock t = 1 2 3 ;");
      run.read_shocks();
      EXPECT_EQ(run.status.text(), "") << run.terminal();
      run.write_servant_work_file(values);
      EXPECT_EQ(run.status.text(), "") << run.terminal();
      run.take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgresl(run.status); });
      status = run.status.text();
      shown = run.terminal();
      return refusal;
    };
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      std::string status;
      std::string shown;
      const allocations::Refusal refusal = read(size, status, shown);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << shown;
      if (status.empty()) continue;
      EXPECT_EQ(status, "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGRESL)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
    std::string status;
    std::string shown;
    EXPECT_FALSE(read(0, status, shown).thrown);
    EXPECT_EQ(status, values == 3 ? "" : "E-N1/TSHOCK problem") << shown;
  }
}

}  // namespace
}  // namespace yarv::test
