// The end of a run when memory is refused: the files are put in order all the same.
#include "datafiles/datafiles.h"
#include "frame/common/mslave.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgun1.h"
#include "tests/support/refused_allocation.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// A master's simulation with all results complete and a report file, in a place of its own; `earlier` is the
// error that the run has already met, if any.
class Ending : public Sandbox {
 public:
  explicit Ending(std::string_view earlier) {
    open("axs", zgun1.axsun, zglg1.axs_open);
    open("eq4", zgun1.eqsun, zglg1.equations_open);
    open("sl4", zgun1.slnun, zglg1.solution_open);
    open("xac", zgun1.slxun, zglg1.xac_open);
    open("slc", zgslc1.unit, zgslc1.open);
    open("swk", zgun1.swkun, zglg1.swk_open);
    open("mvwk", zgmemwf::mvwkun, zgmemwf::mvwkop);
    zgmemwf::usemvwk = true;
    zglg1.equations_complete = zglg1.solution_complete = zglg1.xac_complete = zgslc1.complete = true;
    dqinc1::pgdsim = mslave::ismaster = mslave::dokmstslbyslave[2] = true;
    qvmkdir(mslave::slaveworkdir[2] = "servant");
    qvbas1::cmdfil = "sim.cmf";
    const int report = new_unit("TEST", status);
    opseq2(report, "report", "new", "formatted", 0, status);
    qvsrpt(true, report);
    EXPECT_EQ(status.text(), "");
    status = earlier;
    take_terminal();
  }

  void open(const std::string& name, int& unit, bool& is_open) {
    unit = new_unit("TEST", status);
    EXPECT_TRUE(opseq2(unit, name, "new", "unformatted", 0, status)) << name;
    is_open = true;
  }

  Status status;
};

// Names, messages and report lines take memory. Whichever allocation is refused, nothing is thrown past the
// routine: a good run that meets the refusal fails with a trace and still deletes its work files, or ends as a
// good run ends; a failed run keeps its first error and leaves no result behind.
TEST(EndOfRunMemory, ARefusedAllocationLeavesTheRestOfTheFilesInOrder) {
  for (const std::string_view earlier : {"", "E-The first error"}) {
    for (std::size_t refused = 1; refused <= 512; ++refused) {
      SCOPED_TRACE(concat(earlier, " refused ", qvaitc(static_cast<std::int64_t>(refused))));
      Ending run(earlier);
      EXPECT_FALSE(allocations::throws_when_refused(refused, [&] { zgcmf({.command_file_used = true}, run.status); }));
      const std::vector<std::string> left = list_directory();
      EXPECT_THAT(left, Not(testing::Contains("mvwk")));
      EXPECT_THAT(left, Not(testing::Contains("swk")));
      if (!earlier.empty()) {
        EXPECT_EQ(run.status.text(), earlier);
        EXPECT_THAT(left, Not(testing::Contains("sl4")));
      } else if (run.status.failed()) {
        EXPECT_THAT(run.terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: "));
      } else {
        EXPECT_THAT(left, ElementsAre("axs", "eq4", "report", "sl4", "slc", "xac"));
      }
    }
  }
}

}  // namespace
}  // namespace yarv::test
