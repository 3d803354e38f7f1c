// At the end of a run its results take their names: the names are compared with those of the files that the run
// has open, in texts made in memory. Every allocation of that is refused in turn: each refusal is the committer's
// own allocation failure, with its report and its trace line once, and no std::bad_alloc leaves it; a result
// that has not taken its name is still the run's to give up, so that none is left behind under its temporary
// name when the run then ends with the error. (This program's allocator can refuse one request:
// answers_memory_test.cpp replaces it.)
#include <filesystem>

#include "frame/result_files.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using ResultFilesMemory = RunTest;

// The names of the files in the folder that are left under a temporary name.
std::vector<std::string> left_incomplete() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().native();
    if (name.find(".incomplete") != std::string::npos) names.push_back(name);
  }
  return names;
}

TEST_F(ResultFilesMemory, EveryRefusalWhileTheResultsTakeTheirNamesIsTheCommittersOwnFailure) {
  results_held_until_the_end = true;
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    status.clear();
    // One result still open, one closed already: both under long names, which are held outside their texts.
    const int open = open_unit("the_first_result_of_this_run.txt", "res");
    const int closed = open_unit("the_second_result_of_this_run.txt", "res");
    ASSERT_EQ(write_line(open, "first"), iostat::ok);
    ASSERT_EQ(write_line(closed, "second"), iostat::ok);
    close_and_free(closed, "keep", status);
    ASSERT_EQ(status.text(), "");
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { commit_result_files(status); });
    const std::string shown = take_terminal();
    // As the end of a run that failed does.
    if (status.failed()) discard_result_files();
    Status closing;
    close_and_free(open, "keep", closing);
    const std::vector<std::string> left = left_incomplete();
    std::filesystem::remove("the_first_result_of_this_run.txt");
    std::filesystem::remove("the_second_result_of_this_run.txt");
    for (const std::string& name : left) std::filesystem::remove(name);
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
    EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: COMMITRESULTFILES)"), 1) << shown;
    EXPECT_THAT(left, ElementsAre());
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test
