// Opening the Auxiliary files, reporting what the model was compiled from and checking that the program and
// the files belong together all make strings (names, headings, texts read, messages): a refusal of that
// memory is the routine's own allocation failure, with its report and its trace, not an exception out of it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/common/zglg1.h"
#include "tests/modeldesc/toy_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

class AuxiliaryFilesMemory : public ToyRun {
 protected:
  AuxiliaryFilesMemory() {
    model = {.sets = {{"REG", {"usa", "eu"}}},
             .coefficients = {{"A", {1}}},
             .variables = {{"x", {1}, {1}}},
             .equations = {{"E_x", {1}}},
             .statements = {{"fm", {1}}}};
  }

  // Fresh state, the files written, and the terminal taken; with `opened`, the files are open as the run
  // opens them.
  void prepare(bool opened) {
    restart();
    model.write("toy");
    if (!opened) return;
    std::string statement_stem = "toy";
    std::string table_stem = "toy";
    zgoaxf(statement_stem, table_stem, false, status);
    ASSERT_EQ(status.text(), "") << terminal();
    take_terminal();
  }
};

// Every allocation that each routine makes is refused in turn; each refusal fails the routine, traced under
// its name once and last, with the run's report of a lack of memory when the allocation was the routine's
// own.
TEST_F(AuxiliaryFilesMemory, EveryAllocationIsTheRoutinesOwnFailure) {
  const struct {
    std::string_view routine;
    bool opened;  // the call needs the files open
    std::function<void(Status&)> call;
  } cases[] = {
      {"ZGOAXF", false,
       [](Status& status) {
         std::string statement_stem = "toy";
         std::string table_stem = "toy";
         zgoaxf(statement_stem, table_stem, false, status);
       }},
      {"ZGIPNV", true,
       [](Status& status) { zgipnv("<toy 16-MAR-2017 (a Zuvel-generated program)>", zgun1.axtun, status); }},
      {"ZGCAXD", true, [](Status& status) { zgcaxd(aux::kCreated, zgun1.axtun, aux::kCreated, status); }},
      {"ZGCGRN", true, [](Status& status) { zgcgrn(zgun1.axtun, status); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    int own = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      prepare(c.opened);
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(status); });
      if (!refusal.used) continue;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      const std::string shown = terminal();
      EXPECT_TRUE(traced_last_and_once(shown, c.routine)) << shown;
      if (status.text() != "E-Insufficient memory") continue;
      ++own;
      EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
    }
    EXPECT_GT(own, 0);
    // With the memory, the routine does its work.
    prepare(c.opened);
    c.call(status);
    EXPECT_EQ(status.text(), "") << terminal();
  }
}

}  // namespace
}  // namespace yarv::test
