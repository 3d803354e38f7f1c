#include <filesystem>
#include <fstream>
#include <string>

#include "frame/common/mslave.h"
#include "multistep/internal/one_line_files.h"
#include "multistep/multistep.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ServantFiles : public RunTest {};

TEST_F(ServantFiles, NameTheDirectoriesAfterTheSolutionFileAlone) {
  struct Case {
    std::string solution;
    std::string directory;
  };
  const std::vector<Case> cases{
      {"tariff_cut.sl4", "tariff_cut-ms"},
      {"runs/today/tariff_cut.sl4", "tariff_cut-ms"},  // the directory part is dropped
      {"tariff cut.sl4", "tariff@cut-ms"},             // one word, whatever the name
      {"results", "res-ms"},                           // no suffix: the last four characters go all the same
  };
  for (const Case& c : cases) {
    mslave::masterslavefilenames(c.solution, status);
    ASSERT_FALSE(status.failed()) << c.solution;
    for (int k = 1; k <= 3; ++k) {
      const std::string directory = c.directory + std::to_string(k);
      EXPECT_EQ(mslave::slaveworkdir[k], directory) << c.solution;
      EXPECT_EQ(fs::path(mslave::slavefiles[k].running).filename(), "servant-running.ms0");
      EXPECT_EQ(fs::path(mslave::slavefiles[k].output).parent_path().filename(), directory);
      EXPECT_EQ(fs::path(mslave::slavefiles[k].swk).filename().string().rfind("servant-output.", 0), 0u);
    }
  }
}

TEST_F(ServantFiles, AServantDirectoryIsCreatedOnlyWhenItDoesNotExistAndRemovedOnlyWhenCreated) {
  mslave::ismaster = true;
  mslave::masterslavefilenames("run.sl4", status);
  fs::create_directory("run-ms2");
  std::ofstream("run-ms2/kept") << "earlier";
  mslave::makeslaveworkdir(3, status);
  ASSERT_FALSE(status.failed());
  mslave::makeslaveworkdir(2, status);
  EXPECT_EQ(status.text(), "E-Unable to create servant directory");
  status.clear();
  std::ofstream("run-ms3/servant-log.ms0") << "log";
  mslave::endslavejobs(status);
  EXPECT_FALSE(status.failed());
  EXPECT_FALSE(fs::exists("run-ms3"));
  EXPECT_EQ(file_text("run-ms2/kept"), "earlier");
}

TEST_F(ServantFiles, TheFinishedFileKeepsTheErrorOfAFailingServant) {
  mslave::isslave = true;
  mslave::thisslavefinishedfile = "absent/servant-finished.ms0";
  status = "E-Earlier trouble";
  mslave::writeslavefinishedfile(status);
  EXPECT_EQ(status.text(), "E-Earlier trouble");
  status.clear();
  mslave::writeslavefinishedfile(status);
  EXPECT_EQ(status.text(), "E-Could not open Servant Finished file");
  status.clear();
  mslave::thisslavefinishedfile = "servant-finished.ms0";
  mslave::writeslavefinishedfile(status);
  EXPECT_FALSE(status.failed());
  EXPECT_EQ(file_text("servant-finished.ms0"), "Finished\n");
}

TEST_F(ServantFiles, AStopFileIsReadOnlyOnceTheServantHasWrittenItWhole) {
  multistep::publish_one_line_file("master-stop", "MASTSF", "outrange", status);
  EXPECT_EQ(multistep::read_one_line_file("master-stop", "MSTPUN", 70, status), "outrange");
  EXPECT_FALSE(fs::exists("master-stop.part"));
  // A file that is there already is never replaced.
  EXPECT_FALSE(multistep::publish_one_line_file("master-stop", "MASTSF", "E-Other", status));
  EXPECT_EQ(multistep::read_one_line_file("master-stop", "MSTPUN", 70, status), "outrange");
  EXPECT_FALSE(multistep::read_one_line_file("missing", "MSTPUN", 70, status));
  EXPECT_FALSE(status.failed());
}

}  // namespace
}  // namespace yarv::test
