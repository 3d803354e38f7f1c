// At the end of a run its results take their names, all of them or one: the names are compared with those of
// the files that the run has open, which takes no memory, and a failed renaming is reported in texts made in
// memory. Every allocation of a commit is refused in turn: a refusal is the committer's own allocation
// failure, with its report and its trace line once, and no std::bad_alloc leaves it; a result that has not
// taken its name is still the run's to give up, so that none is left behind under its temporary name when the
// run then ends with the error. (This program's allocator can refuse one request: answers_memory_test.cpp
// replaces it.)
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
  struct Case {
    std::string_view routine;
    std::function<void()> commit;
  };
  const std::vector<Case> cases{
      {"COMMITRESULTFILES", [&] { commit_result_files(status); }},
      {"COMMITRESULTFILE", [&] { commit_result_file("the_first_result_of_this_run.txt", status); }},
      {"COMMITRESULTFILE", [&] { commit_result_file("the_second_result_of_this_run.txt", status); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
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
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.commit);
      const std::string shown = take_terminal();
      // As the end of a run that failed does, and the end of any run for the results not committed here.
      discard_result_files();
      Status closing;
      close_and_free(open, "keep", closing);
      const std::vector<std::string> left = left_incomplete();
      const bool named = std::filesystem::exists("the_first_result_of_this_run.txt") ||
                         std::filesystem::exists("the_second_result_of_this_run.txt");
      std::filesystem::remove("the_first_result_of_this_run.txt");
      std::filesystem::remove("the_second_result_of_this_run.txt");
      for (const std::string& name : left) std::filesystem::remove(name);
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_THAT(left, ElementsAre());
      if (!refusal.used) {
        // Nothing of the commit was refused: it took no memory, or none of that size.
        EXPECT_EQ(status.text(), "") << shown;
        EXPECT_TRUE(named);
        continue;
      }
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
      EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << shown;
    }
  }
}

}  // namespace
}  // namespace yarv::test
