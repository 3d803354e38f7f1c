/*
 * Ends a run by calling zgcmf, then checks which files are left, what the status says and what the
 * terminal shows. The fixture's constructor opens real files on the global units and sets the
 * global flags of a good, finished run. A test then alters some of those flags or the status, and
 * files_left ends the run and lists the directory. The alterations have to come first, because
 * zgcmf acts on the globals as it finds them. The test of how work files are closed calls zgcmf
 * itself, once for each unit.
 */
#include "datafiles/datafiles.h"
#include "frame/common/mslave.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgslc2.h"
#include "frame/common/zgun1.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// A master's simulation with all results complete; each file is named after its kind.
class EndOfRun : public RunTest {
 protected:
  EndOfRun() {
    open("axs", zgun1.axsun, zglg1.axs_open);
    open("eq4", zgun1.eqsun, zglg1.equations_open);
    open("sl4", zgun1.slnun, zglg1.solution_open);
    open("xac", zgun1.slxun, zglg1.xac_open);
    open("slc", zgslc1.unit, zgslc1.open);
    open("swk", zgun1.swkun, zglg1.swk_open);
    open("ewk", zgun1.ewkun, zglg1.ewk_open);
    open("mvwk", zgmemwf::mvwkun, zgmemwf::mvwkop);
    zgmemwf::usemvwk = zgmemwf::iscndwkfil = true;
    // The assignment yields the name, so the global and the file on disk agree. This one is known
    // by name only and has no open unit.
    write_file(zgmemwf::cndwkfil = "cnd", "");
    zglg1.equations_complete = zglg1.solution_complete = zglg1.xac_complete = zgslc1.complete = true;
    dqinc1::pgdsim = mslave::ismaster = mslave::dokmstslbyslave[2] = true;
    qvmkdir(mslave::slaveworkdir[2] = "servant");
    // A file inside makes the servant's directory non-empty, so removing it after a good run has
    // to remove its contents as well.
    write_file("servant/job", "");
    qvbas1::cmdfil = "sim.cmf";
  }

  // `unit` and `is_open` are references to the globals that zgcmf reads, so opening a file here
  // also registers it for the end of the run.
  void open(const std::string& name, int& unit, bool& is_open) {
    unit = open_unit(name, "new", "unformatted");
    is_open = true;
  }

  // The expected lists are in alphabetical order and complete, so a file left over fails a test
  // just as a missing one does.
  std::vector<std::string> files_left() {
    zgcmf({.command_file_used = true}, status);
    return list_directory();
  }
};

TEST_F(EndOfRun, AGoodRunKeepsAndNamesItsResults) {
  const int report = open_unit("report", "new");
  qvsrpt(true, report);
  zgpf1.nmstsl = 2;
  dqinc5::mstsl(2) = 4;
  EXPECT_THAT(files_left(), ElementsAre("axs", "eq4", "report", "sl4", "slc", "xac"));
  EXPECT_EQ(status.text(), "");
  EXPECT_THAT(terminal(), HasSubstr(" (New Equations file is 'eq4'.)\n (Solution file is 'sl4'.)\n"));
  EXPECT_THAT(terminal(), HasSubstr("(Inputs have been taken from the Command file 'sim.cmf')"));
  // The report is still open after the run has ended, so it is closed here before its text is
  // read.
  clseq(report, "keep", status);
  EXPECT_THAT(read_file("report"), HasSubstr("Solution steps 2 = 4\nNumber subintervals = 1\n"));
}

TEST_F(EndOfRun, AFailedRunDeletesWhatIsIncomplete) {
  zglg1.equations_complete = zglg1.solution_complete = zglg1.xac_complete = zgslc1.complete = false;
  // The flag `savelu` takes the place of an open flag here. The file lu4 is missing from the list
  // below, so a failed run deletes it too.
  open("lu4", zgun1.saveun, zglg1.savelu);
  status = "E-The first error";
  // The servant's directory stays after a failure, while a good run removes it.
  EXPECT_THAT(files_left(), ElementsAre("axs", "servant"));
  EXPECT_EQ(status.text(), "E-The first error");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(terminal(), HasSubstr("(Incomplete new Equations file has been deleted.)"));
  EXPECT_THAT(terminal(), HasSubstr(" Inputs have been taken from the Command file\n sim.cmf\n"));
}

// The fixture's complete flags stay true here: eq4 survives on the strength of its flag, but sl4
// goes because the run failed.
TEST_F(EndOfRun, AFailedRunLeavesNoSolutionFileEvenWhenItsResultsWereWritten) {
  status = "E-Failed after the cumulative solution";
  const std::vector<std::string> left = files_left();
  EXPECT_THAT(left, Not(testing::Contains("sl4")));
  EXPECT_THAT(left, testing::Contains("eq4"));
  EXPECT_EQ(status.text(), "E-Failed after the cumulative solution");
}

TEST_F(EndOfRun, AnIncompleteResultOfAGoodRunIsAnInternalError) {
  zglg1.xac_complete = false;
  // The error arises inside zgcmf itself, so sl4 is kept, unlike in a run that had failed before;
  // the servant's directory stays all the same.
  EXPECT_THAT(files_left(), ElementsAre("axs", "eq4", "servant", "sl4", "slc"));
  EXPECT_EQ(status.text(), "E-SLX should be kept");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

TEST_F(EndOfRun, ResultsThatAreNotWantedGo) {
  zgdebg::debg(9) = zgslc2.unwanted = zgpf1.stop_after_closure = true;
  // An incomplete xac is no error here, in contrast to the test above, because the results are not
  // wanted.
  zglg1.xac_complete = false;
  EXPECT_THAT(files_left(), ElementsAre("axs"));
  EXPECT_EQ(status.text(), "");
}

// The two work files of the start of a run are closed as plain files, the others as sequential ones: the
// error trace of a close that fails shows which.
TEST_F(EndOfRun, TheWorkFilesOfTheStartAreClosedAsPlainFiles) {
  struct Case {
    int& unit;
    bool& open;
    const char* closer;
  };
  for (const Case& c : {Case{zgun1.cwkun, zglg1.cwk_open, "CLFILE"}, Case{zgun1.dwkun, zglg1.dwk_open, "CLFILE"},
                        Case{zgun1.swkun, zglg1.swk_open, "CLSEQ"}}) {
    SCOPED_TRACE(c.closer);
    // Each round is meant to fail, so the status and the terminal are cleared for the next one.
    status = Status();
    take_terminal();
    c.unit = new_unit("TEST", status);  // a unit without a file
    c.open = true;
    zgcmf({}, status);
    EXPECT_TRUE(status.failed());
    // The flag is cleared even though the close failed.
    EXPECT_FALSE(c.open);
    const std::string trace = take_terminal();
    EXPECT_THAT(trace, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.closer, ")")));
    if (std::string_view(c.closer) == "CLFILE") {
      EXPECT_THAT(trace, Not(HasSubstr("ROUTINE: CLSEQ")));
    }
  }
}

TEST_F(EndOfRun, DebugSwitch124KeepsMostWorkFiles) {
  zgdebg::debg(124) = zgslc2.unwanted = true;
  // Of the work files only ewk goes. The switch also outweighs `unwanted`, as slc is kept.
  EXPECT_THAT(files_left(), ElementsAre("axs", "cnd", "eq4", "mvwk", "servant", "sl4", "slc", "swk", "xac"));
}

}  // namespace
}  // namespace yarv::test
