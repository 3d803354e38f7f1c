#include <filesystem>

#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

namespace fs = std::filesystem;

using FailedRun = RunTest;

// A run that fails after it has begun its coefficient files leaves none of them half written: each name keeps
// the file that an earlier run left there, since a result takes its name only at the good end of a run.
TEST_F(FailedRun, LeavesNoUnfinishedCoefficientFile) {
  const struct {
    const char* command_file;
    std::string extra_statements;
    std::vector<std::string> files;
  } cases[] = {
      {"coefficients.cmf", "", {"coefficients.cvl"}},
      {"tariff_cut.cmf",
       "UDC file = yes ;\nAVC file = yes ;\n",
       {"tariff_cut.slc", "tariff_cut.udc", "tariff_cut.avc"}},
  };
  for (const auto& c : cases) {
    for (const char* name : {"sets.har", "data.har", "parameters.har"}) {
      fs::copy_file(build_path(std::string("databases/tiny/") + name), name, fs::copy_options::overwrite_existing);
    }
    write_file(c.command_file, read_file(source_path(std::string("examples/") + c.command_file)) +
                                   c.extra_statements);
    for (const std::string& name : c.files) write_file(name, "the file of an earlier run");
    // The parameters are missing, which the run finds only once it reads them.
    fs::copy_file("sets.har", "parameters.har", fs::copy_options::overwrite_existing);

    const ProgramRun run = run_yarv({"-cmf", c.command_file});
    EXPECT_EQ(run.exit_code, 1) << c.command_file;
    for (const std::string& name : c.files) {
      EXPECT_EQ(read_file(name), "the file of an earlier run") << name;
      EXPECT_FALSE(file_exists(name + ".incomplete")) << name;
    }
  }
}

}  // namespace
}  // namespace yarv::test
