// Reading the tables of the Auxiliary Table file and copying its element names onto the element file make strings
// (the creation text, the names of the values that are checked, messages) and lists: a refusal of that memory is
// the reader's own allocation failure, with its report and its trace, not an exception out of it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/modeldesc/toy_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

class TableFileMemory : public ToyRun {
 protected:
  TableFileMemory() {
    model = {.sets = {{"REG", {"usa", "eu"}}, aux::read_set("COMM", 1, "H1"), {"TIME", {"now"}}},
             .subsets = {{1, 3}},
             .coefficients = {{"A", {1, 2}}, {"B"}, {"C", {3}}},
             .variables = {{"x", {1}, {1, 3}}, {"y", {2, 1}, {2}}},
             .equations = {{"E_x", {1}}, {"E_y", {2, 1}}},
             .statements = {{"fm", {2, 1}}, {"rd", {3, -1}}, {"fm", {1}}, {"rd", {1}}, {"wr", {2}}},
             .files = {{"DATA"}, {"OUT", "new"}}};
  }

  // The steps of start-up, as the main program takes them.
  std::vector<std::function<void()>> steps() {
    return {[&] {
              std::string statement_stem = "toy";
              std::string table_stem = "toy";
              zgoaxf(statement_stem, table_stem, false, status);
            },
            [&] {
              bool complementarity_run = true;
              axs = zgraxs(zgun1.axsun, aux::kVersion, complementarity_run, status);
            },
            [&] { allocate_model_tables(axs, extras, Routine("TOY", status)); },
            [&] { zgiafs(); },
            [&] { read_update_tables(zgun1.axtun, Routine("TOY", status)); },
            [&] { nucs = zgrxt1(zgun1.axtun, axs, status).nucs; },
            [&] { read_mapping_tables(zgun1.axtun, Routine("TOY", status)); },
            [&] { zgrxt2(zgun1.axtun, axs, status); },
            [&] { eltun = zgrfe(zgun1.axtun, status); }};
  }

  // Fresh state, with start-up taken as far as the step before `target`.
  void prepare(std::size_t target) {
    restart();
    model.write("toy");
    const std::vector<std::function<void()>> all = steps();
    for (std::size_t step = 0; step < target && !status.failed(); ++step) all[step]();
    ASSERT_EQ(status.text(), "") << terminal();
    take_terminal();
  }

  static std::vector<std::string> element_files() {
    std::vector<std::string> found = list_directory();
    std::erase_if(found, [](const std::string& name) { return !name.ends_with(".el2"); });
    return found;
  }

  int eltun = 0;
};

// Every allocation that each reader makes is refused in turn; each refusal fails the reader, traced under its
// name once and last, with the run's report of a lack of memory when the allocation was the reader's own. The
// update and mapping tables are read by the main program itself, under its name.
TEST_F(TableFileMemory, EveryAllocationOfTheTableReadersIsTheirOwnFailure) {
  const struct {
    std::string_view routine;
    std::size_t step;
  } cases[] = {{"TOY", 4}, {"ZGRXT1", 5}, {"TOY", 6}, {"ZGRXT2", 7}, {"ZGRFE", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    int own = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      prepare(c.step);
      const std::function<void()> step = steps()[c.step];
      const allocations::Refusal refusal = allocations::refuse_allocation(size, step);
      // A copy of the names that succeeded leaves its file, which the run deletes once it has loaded the names.
      if (!refusal.used && eltun > 0) zgtem(eltun, status);
      if (!refusal.used) continue;
      SCOPED_TRACE(size);
      EXPECT_THAT(element_files(), testing::IsEmpty()) << "a failed copy leaves no element file";
      EXPECT_FALSE(refusal.thrown);
      if (refusal.thrown) continue;
      EXPECT_TRUE(status.failed());
      const std::string shown = terminal();
      EXPECT_TRUE(traced_last_and_once(shown, c.routine)) << shown;
      if (status.text() != "E-Insufficient memory") continue;
      ++own;
      EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
    }
    EXPECT_GT(own, 0);
    // With the memory, the reader does its work.
    prepare(c.step);
    steps()[c.step]();
    EXPECT_EQ(status.text(), "") << terminal();
  }
}

}  // namespace
}  // namespace yarv::test
