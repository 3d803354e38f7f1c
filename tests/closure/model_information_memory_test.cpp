// The reader of an Equations file's model information reads the sizes of the sets into a work array of its
// own: a refusal of that memory is the set reader's own allocation failure, with its trace, not an exception
// out of the routine.
#include <new>
#include <string>
#include <vector>

#include "closure/equations_file.h"
#include "closure/internal/header_writes.h"
#include "tests/closure/closure_run.h"
#include "tests/closure/four_byte_variables.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(ModelInformationMemory, WithoutRoomForTheSetSizesTheSetReaderFailsWithItsTrace) {
  ClosureRun run("cpu = yes ;");
  // Seven sets, so that their sizes take an amount of memory that nothing before them in the reader asks for.
  constexpr int kSets = 7;
  const int unit = new_unit("EQSUN", run.status);
  opflpn(unit, "sets.eq4", "new", "unformatted", run.status);
  FixedText<2> type = "4b";
  qvflwt("wr", unit, type, run.status);
  {
    std::vector<FixedText<15>> names;
    std::vector<int> components;
    for (int v = 1; v <= dqinc1::numcvc; ++v) {
      names.push_back(dqinc1::cvcnam(v));
      components.push_back(dqinc1::cvcncp(v));
    }
    wrvars(unit, "4b", 'c', names, components, run.status);
    const Routine writer("TEST", run.status);
    using closure_internal::write_integers;
    using closure_internal::write_strings;
    std::vector<std::string> set_names;
    for (int s = 1; s <= kSets; ++s) set_names.push_back(concat("SET", qvaitc(s)));
    write_strings(unit, "4b", "STNM", "STNM", set_names, 12, "names", writer);
    write_integers(unit, "4b", "SSZ ", "STSZ", std::vector<int>(kSets, 2), "sizes", writer);
    write_strings(unit, "4b", "STLB", "STLB", std::vector<std::string>(kSets, "x"), 80, "labels", writer);
    write_strings(unit, "4b", "ELST", "ELST", std::vector<std::string>(kSets, "k"), 1, "statuses", writer);
  }
  close_and_free(unit, "keep", run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();

  const int reading = new_unit("EQSUN", run.status);
  opflpn(reading, "sets.eq4", "old", "unformatted", run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  run.take_terminal();
  const bool thrown =
      allocations::throws_when_refused(kSets * sizeof(int), [&] { (void)rdneqsl(reading, run.status); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"RDSTS", "RDNEQSL"})) << shown;

  // With the memory, the same file gives its sets and their element names.
  run.status.clear();
  const ModelInformationCounts counts = rdneqsl(reading, run.status);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(counts.sets, kSets);
  EXPECT_EQ(counts.element_names, 2 * kSets);
  Status closing;
  close_and_free(reading, "keep", closing);
}

// The variables are read into scratch arrays of their own number: a refusal of the room for their names is the
// reader's allocation failure, with the trace of the reader of the variables and of this routine.
TEST(ModelInformationMemory, WithoutRoomForTheVariableNamesTheReaderFailsWithItsTrace) {
  ClosureRun run("cpu = yes ;");
  // So many variables that the room for their names has a size of its own.
  constexpr int kVariables = 1241;
  write_four_byte_variables("variables.eq4", kVariables, "v", run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();

  const int reading = new_unit("EQSUN", run.status);
  opflpn(reading, "variables.eq4", "old", "unformatted", run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  run.take_terminal();
  const bool thrown = allocations::throws_when_refused(kVariables * sizeof(FixedText<15>),
                                                       [&] { (void)rdneqsl(reading, run.status); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"RDVARS", "RDNEQSL"})) << shown;

  // With the memory, the same file gives its variables.
  run.status.clear();
  const ModelInformationCounts counts = rdneqsl(reading, run.status);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(counts.variables, kVariables);
  EXPECT_EQ(counts.largest_variable, 1);
  EXPECT_EQ(counts.sets, 1);
  Status closing;
  close_and_free(reading, "keep", closing);
}

}  // namespace
}  // namespace yarv::test
