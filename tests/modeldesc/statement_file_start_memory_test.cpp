// The start part of the Auxiliary Statement file holds texts (the name of the Information file, the time of
// creation) that are read into strings, and its version check writes messages: a refusal of that memory is
// the reader's own allocation failure, with its report and its trace, not an exception out of it.
#include <string>
#include <vector>

#include "tests/modeldesc/toy_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

class StartPartMemory : public ToyRun {
 protected:
  StartPartMemory() {
    model = {.sets = {{"REG", {"usa", "eu"}}},
             .coefficients = {{"A", {1}}},
             .variables = {{"x", {1}, {1}}},
             .equations = {{"E_x", {1}}},
             .statements = {{"fm", {1}}}};
  }

  void open_files(const aux::Records& start_part) {
    restart();
    aux::write_records("toy.axs", start_part);
    aux::write_headers("toy.axt", model.table_headers());
    std::string statement_stem = "toy";
    std::string table_stem = "toy";
    zgoaxf(statement_stem, table_stem, false, status);
    ASSERT_EQ(status.text(), "") << terminal();
    take_terminal();
  }
};

// Every allocation that reading the start part makes is refused in turn, for a file of this version and for
// one of another; each refusal fails the reader, traced under its name once. A refusal that comes while the
// reader reports that the file is of another version leaves that failure as it is.
TEST_F(StartPartMemory, EveryAllocationOfTheStartPartIsTheReadersOwnFailure) {
  aux::Records other_version = model.start_part();
  ASSERT_EQ(other_version[0], "XSVN");
  other_version[1] = aux::Fields().integer(61);
  for (const aux::Records& records : {model.start_part(), other_version}) {
    const bool of_this_version = records == model.start_part();
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      open_files(records);
      bool complementarity_run = true;
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { zgraxs(zgun1.axsun, aux::kVersion, complementarity_run, status); });
      if (!refusal.used) continue;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (!of_this_version && status.text() == "E-Incompatible Auxiliary files") continue;
      ++refused;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      const std::string shown = terminal();
      EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
      EXPECT_TRUE(traced_last_and_once(shown, "ZGRAXS")) << shown;
    }
    EXPECT_GT(refused, 0);
  }
  // With the memory, the start part is read.
  open_files(model.start_part());
  bool complementarity_run = true;
  axs = zgraxs(zgun1.axsun, aux::kVersion, complementarity_run, status);
  EXPECT_EQ(status.text(), "") << terminal();
  EXPECT_EQ(axs.information_file, "toy.inf");
}

}  // namespace
}  // namespace yarv::test
