// The processors of a TRANSFER and a POSTSIM statement report the statement's faults through the formatter,
// which makes texts: a refusal of that memory is the processor's own allocation failure, traced once under
// its name, not an exception that leaves past it.
#include <string>
#include <string_view>

#include "extra/extra.h"
#include "extra/internal/processors.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// Statement 2 transfers to the updated version of a file that nothing updates, statement 3 is a POSTSIM
// statement with a word other than BEGIN or END.
constexpr std::string_view kStatements =
    "xfile in1 ;\n"
    "xtransfer \"ABCD\" from file in1 to updated file ;\n"
    "xpostsim (middle) ;\n";

struct ProcessorRun : CommandRun {
  ProcessorRun() : CommandRun(kStatements) {
    dqinc5::allig(6, status);
    dqinc5::allfl(2, status);
    dqinc5::alltr(4, status);
    dqinc5::allwr(2, status);
    int displays = 0;
    zgpeac(true, displays, 0, status);
    // The INF work file has been closed: a new one takes the copies of the reports, whose writes to a file
    // ask for memory of their own, as they do in a run.
    status.clear();  // the faulty statements have stopped the check
    units1.infun = new_unit("INFUN", status);
    EXPECT_TRUE(opseq2(units1.infun, "sim.inx", "new", "formatted", 0, status));
  }
};

TEST(ProcessorMemory, EveryAllocationOfTheRefusalOfATransferToAnUpdatedFileIsTheProcessorsOwnFailure) {
  ProcessorRun run;
  const int transfers = dqinc5::numtr - 1;  // the refused transfer stays recorded
  ASSERT_GE(transfers, 0) << run.terminal();
  const std::string message = "%% Semantic problem. Nothing on file 'in1' is being";
  const auto process = [&] {
    run.status.clear();
    zbsdec::qvok = true;
    dqinc5::numtr = transfers;
    start_reading(2, static_cast<int>(std::string_view("xtransfer").size()) + 1);
    int displays = 0;
    ExtraRun extra{.numds = displays};
    zgpetr(extra, run.status);
  };
  int refused = 0;
  int in_message = 0;  // refusals after the parse, while the message was made
  for (std::size_t size = 1; size <= 512; ++size) {
    SCOPED_TRACE(size);
    run.take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, process);
    const std::string said = run.terminal();
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(run.status.failed()) << said;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGPETR)"), 1) << said;
    in_message += occurrences(said, "(ERROR RETURN FROM ROUTINE: ZBSTR)") == 0;
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(in_message, 0);
  // With the memory, the message is shown and the statement is faulty.
  run.take_terminal();
  process();
  EXPECT_EQ(run.status.text(), "");
  EXPECT_FALSE(zbsdec::qvok);
  EXPECT_THAT(run.terminal(), HasSubstr(message));
  Status closing;
  close_and_free(units1.infun, "keep", closing);
  EXPECT_THAT(read_file("sim.inx"), HasSubstr(message));
}

TEST(ProcessorMemory, EveryAllocationOfTheReportOfAFaultyPostsimStatementIsItsOwnFailure) {
  ProcessorRun run;
  const auto process = [&] {
    run.status.clear();
    zbsdec::qvok = true;
    start_reading(3, static_cast<int>(std::string_view("xpostsim").size()) + 1);
    EXPECT_TRUE(zbsps(run.status));  // the text does not end inside the statement
  };
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    SCOPED_TRACE(size);
    run.take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, process);
    const std::string said = run.terminal();
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(run.status.failed()) << said;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZBSPS)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
  run.take_terminal();
  process();
  EXPECT_EQ(run.status.text(), "");
  EXPECT_FALSE(zbsdec::qvok);
  EXPECT_THAT(run.terminal(), HasSubstr(R"( Expected "BEGIN" or "END".)"));
  Status closing;
  close_and_free(units1.infun, "keep", closing);
  EXPECT_THAT(read_file("sim.inx"), HasSubstr(R"(Expected "BEGIN" or "END".)"));
}

}  // namespace
}  // namespace yarv::test
