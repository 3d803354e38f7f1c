// The parser of a TRANSFER statement and the checks of its writes report the statement's faults through the
// formatter, which makes texts: a refusal of that memory is the parser's or the check's own allocation failure,
// not an exception out of the statement reader.
#include "extra/extra.h"
#include "extra/internal/processors.h"
#include "extra/internal/reader.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// Statements 1 to 3 declare the files, 4 is a correct transfer; each of the others has its fault.
constexpr std::string_view kStatements =
    "xfile in1 ;\nxfile (new) out1 ;\nxfile (new, text) t ;\n"
    "xtransfer \"ABCD\" from file in1 to file out1 ;\n"
    "xtransfer \"ABCD\" from file in1 to file out1 ;\n"
    "xtransfer (ifheaderexists) unwritten from file t to file in1 ;\n"
    "xtransfer \"ABCD\" from file in1 to updated file out1 ;\n";

// Each allocation that the parse of a faulty statement makes is refused in turn: each refusal is the parser's own
// failure, traced once under its name (after that of the check of its writes, when the refusal came there), and
// no std::bad_alloc leaves the parser.
TEST(TransferMemory, EveryAllocationOfTheParseOfAFaultyTransferIsItsOwnFailure) {
  CommandRun run(kStatements);
  dqinc5::allig(12, run.status);
  dqinc5::allfl(4, run.status);
  dqinc5::alltr(8, run.status);
  dqinc5::allwr(2, run.status);
  int displays = 0;
  zgpeac(true, displays, 0, run.status);
  ASSERT_EQ(dqinc5::numtr, 1) << run.terminal();
  units1.infun = 0;  // the INF work file is closed: the reports go to the terminal alone
  const struct {
    int statement;
    std::string_view report;  // of the fault, with the memory
  } cases[] = {
      {5, " A previous TRANSFER statement writes to the"},
      {6, " Transfer statements only apply to Header Array files."},
      {7, " Expecting ';'."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.statement);
    const auto parse = [&] {
      run.status.clear();
      zbsdec::qvok = true;
      start_reading(each.statement, static_cast<int>(std::string_view("xtransfer").size()) + 1);
      ExtraRun extra{.numds = displays};
      zgpetr(extra, run.status);
    };
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      run.take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, parse);
      const std::string said = run.terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(run.status.failed());
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZBSTR)"), 1) << said;
      EXPECT_EQ(dqinc5::numtr, 1);
    }
    EXPECT_GT(refused, 0);
    // With the memory, the fault is reported and the statement is not recorded.
    run.take_terminal();
    parse();
    EXPECT_EQ(run.status.text(), "");
    EXPECT_FALSE(zbsdec::qvok);
    EXPECT_THAT(run.terminal(), HasSubstr(std::string(each.report)));
    EXPECT_EQ(dqinc5::numtr, 1);
  }
}

}  // namespace
}  // namespace yarv::test
