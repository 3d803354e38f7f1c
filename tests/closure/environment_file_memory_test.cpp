// The reader of a closure on a Solution file sizes its work arrays from the file's own counts: a refusal of
// that memory is the reader's own allocation failure, with its trace, not an exception out of the routine.
#include <new>
#include <string>
#include <vector>

#include "closure/environment_file.h"
#include "closure/model_headers.h"
#include "closure/pointer_list_headers.h"
#include "tests/closure/closure_run.h"

#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// A Solution file of `omitted` variables that are neither condensed nor backsolved, then p and q, condensed,
// with the exogenous components 1 and 3 of q.
void write_solution_file(int omitted, Status& status) {
  const WritingTestInputs writing;
  const int unit = new_unit("TEST", status);
  opflpn(unit, "old.sl4", "new", "unformatted", status);
  FixedText<2> type = "ha";
  qvflwt("wr", unit, type, status);
  std::vector<std::string> all(static_cast<std::size_t>(omitted), "o");
  std::vector<std::string> kinds(static_cast<std::size_t>(omitted), "o");
  all.insert(all.end(), {"p", "q"});
  kinds.insert(kinds.end(), {"c", "c"});
  put_strings(unit, "VCNM", all, 15, "All variables", status);
  put_strings(unit, "VCS0", kinds, 1, "Statuses", status);
  wrvars(unit, "ha", 'b', std::vector<FixedText<15>>{"p", "q"}, std::vector<int>{2, 4}, status);
  wmodel(unit, "ha", {"MOD", 3, "an identifier"}, status);
  wrptr(unit, "OREX", "ha", "Exogenous components", 2, std::vector<int>{0, 2}, 2, std::vector<int>{1, 3},
        status);
  close_and_free(unit, "keep", status);
}

TEST(EnvironmentFileMemory, WithoutRoomForTheNamesOfAllVariablesTheSolutionFileReaderFailsWithItsTrace) {
  // So many variables that the room for their names has a size of its own.
  constexpr int kOmitted = 1235;
  constexpr std::size_t kNames = (kOmitted + 2) * sizeof(FixedText<15>);
  for (const bool count_only : {true, false}) {
    SCOPED_TRACE(count_only ? "count only" : "in full");
    ClosureRun run("cpu = yes ;");
    write_solution_file(kOmitted, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "old.sl4", "old", "unformatted", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    run.take_terminal();
    FileClosure closure;
    const bool thrown = allocations::throws_when_refused(
        kNames, [&] { (void)rdensl(unit, count_only, dqinc5::mmlist, false, closure, run.status); });
    EXPECT_FALSE(thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"RDENSL"})) << shown;

    // With the memory, the same file gives its closure.
    run.status.clear();
    Status rewinding;
    qvrew(unit, rewinding);
    const int condensed = rdensl(unit, count_only, dqinc5::mmlist, false, closure, run.status);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(condensed, 2);
    if (!count_only) {
      EXPECT_EQ(closure.exogenous.counts, (std::vector<int>{0, 2}));
      EXPECT_EQ(closure.endogenous.counts, (std::vector<int>{2, 2}));
      EXPECT_EQ(closure.endogenous.list, (std::vector<int>{2, 4}));
    }
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// The variables at VARS are read into room of their own number too: a refusal of it is the reader's allocation
// failure, with the trace of the reader of the variables and of this routine.
TEST(EnvironmentFileMemory, WithoutRoomForTheNamesAtVarsTheSolutionFileReaderFailsWithItsTrace) {
  constexpr int kVariables = 1243;
  ClosureRun run("cpu = yes ;");
  {
    const WritingTestInputs writing;
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "wide.sl4", "new", "unformatted", run.status);
    FixedText<2> type = "ha";
    qvflwt("wr", unit, type, run.status);
    std::vector<std::string> all;
    std::vector<FixedText<15>> names;
    for (int v = 1; v <= kVariables; ++v) {
      all.push_back(concat("v", qvaitc(v)));
      names.emplace_back(all.back());
    }
    put_strings(unit, "VCNM", all, 15, "All variables", run.status);
    put_strings(unit, "VCS0", std::vector<std::string>(kVariables, "c"), 1, "Statuses", run.status);
    wrvars(unit, "ha", 'b', names, std::vector<int>(kVariables, 1), run.status);
    close_and_free(unit, "keep", run.status);
  }
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const int unit = new_unit("TEST", run.status);
  opflpn(unit, "wide.sl4", "old", "unformatted", run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  run.take_terminal();
  FileClosure closure;
  const bool thrown = allocations::throws_when_refused(
      kVariables * sizeof(FixedText<15>),
      [&] { (void)rdensl(unit, true, dqinc5::mmlist, false, closure, run.status); });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"RDVARS", "RDENSL"})) << shown;

  // With the memory, the same file gives its number of condensed variables.
  run.status.clear();
  Status rewinding;
  qvrew(unit, rewinding);
  EXPECT_EQ(rdensl(unit, true, dqinc5::mmlist, false, closure, run.status), kVariables);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  Status closing;
  close_and_free(unit, "keep", closing);
}

// The reader of a pointer list compares the components of each partly listed variable in a sorted copy: a
// refusal of the memory for that copy is the reader's own allocation failure, with its trace.
TEST(EnvironmentFileMemory, WithoutRoomForTheCopyOfAVariablesComponentsThePointerListReaderFailsWithItsTrace) {
  // So many components listed that their copy has a size of its own.
  constexpr int kListed = 1247;
  const std::vector<int> sizes{kListed + 2};
  const std::vector<int> counts{kListed};
  std::vector<int> list(kListed);
  for (int c = 1; c <= kListed; ++c) list[static_cast<std::size_t>(c - 1)] = c;
  ClosureRun run("cpu = yes ;");
  for (const std::string_view type : {"ha", "4b"}) {
    SCOPED_TRACE(type);
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, concat("long.", type), "new", "unformatted", run.status);
    wrptr(unit, "OREX", type, "Exogenous components", 1, counts, kListed, list, run.status);
    qvrew(unit, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    run.take_terminal();
    std::vector<int> read_counts(1);
    std::vector<int> read_list(kListed + 3);
    int entries = 0;
    const bool thrown = allocations::throws_when_refused(kListed * sizeof(int), [&] {
      rptrd(unit, "OREX", type, 1, sizes, read_counts, entries, read_list, "MMLIST", run.status);
    });
    EXPECT_FALSE(thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"RPTRD"})) << shown;

    // With the memory, the same list is read.
    run.status.clear();
    rptrd(unit, "OREX", type, 1, sizes, read_counts, entries, read_list, "MMLIST", run.status);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(entries, kListed);
    EXPECT_EQ(std::vector<int>(read_list.begin(), read_list.begin() + entries), list);
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// The long name of a list header is made in a text of its own fixed length: with the memory for a copy of it
// refused, the list is still written whole after its counts. (The writer of the header pads the long name in
// memory of its own, which it reports itself when refused, so only the copy as put together is refused here.)
TEST(EnvironmentFileMemory, TheLongNameOfAListIsMadeWithoutMemoryOfItsOwn) {
  const std::vector<int> sizes{6, 6, 2, 3, 1};
  const std::vector<int> counts{0, 4, 2, 1, 1};
  const std::vector<int> list{1, 3, 4, 6, 2};
  // Long names whose lists' names fit their 70 characters, and one cut to them.
  for (const std::string long_name : {"Exogenous components", "Endogenous components of the condensed system",
                                      "Components of the condensed and backsolved variables that are shocked"}) {
    SCOPED_TRACE(long_name);
    const std::string list_name = concat("LIST for ", long_name);
    ClosureRun run("cpu = yes ;");
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "named.har", "new", "unformatted", run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        list_name.size() + 1, [&] { wrptr(unit, "OREX", "ha", long_name, 5, counts, 5, list, run.status); });
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    qvrew(unit, run.status);
    std::vector<int> read_counts(5), read_list(10);
    int entries = 0;
    rptrd(unit, "OREX", "ha", 5, sizes, read_counts, entries, read_list, "MMLIST", run.status);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(read_counts, counts);
    EXPECT_EQ(std::vector<int>(read_list.begin(), read_list.begin() + entries), list);
    Status closing;
    close_and_free(unit, "keep", closing);
    EXPECT_NE(read_file("named.har").find(padded(list_name, 70)), std::string::npos) << list_name.size();
  }
}

// The closure is saved from the run's own lists, so a save needs no memory for copies of them that could run out
// halfway through the file: with the memory for a copy of the exogenous list refused, the save is whole.
TEST(EnvironmentFileMemory, ASaveWritesTheListsOfTheRunWithoutCopyingThem) {
  constexpr int kWide = 1237;
  // All but the last two components of v are exogenous, so the exogenous list has an entry for each of them.
  ClosureRun run("exogenous y t w q v 1-1235 ; rest endogenous ; save environment file saved ;", kWide);
  const auto list = static_cast<std::size_t>(kWide - 2) * sizeof(int);
  const allocations::Refusal refusal = allocations::refuse_allocation(list, [&] { run.read_closure(); });
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  ASSERT_EQ(dqinc5::texlst, kWide - 2);
  EXPECT_THAT(run.terminal(), HasSubstr("( Saved Environment file 'saved.en4'.)"));
  EXPECT_TRUE(file_exists("saved.en4"));
}

// A saved Environment file whose report cannot be made (no memory for the line that names it) is a failure of
// the save while the file is still open on the save unit: the file is deleted, not kept, and the save fails with
// the report's trace and its own.
TEST(EnvironmentFileMemory, ASaveThatCannotBeReportedDeletesTheFile) {
  // A name of 43 characters, so that the line " Saved Environment file" and the name, as it grows, asks for a room of
  // its own size (139 bytes) that nothing else of the save asks for.
  const std::string kName = "closure_of_the_tariff_cut_in_region_two.en4";
  ClosureRun run(concat(kClosure, "save environment file ", kName, " ;"));
  const allocations::Refusal refusal = allocations::refuse_allocation(139, [&] { run.read_closure(); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"QVIEFN", "FQESV", "ZGEN  "})) << shown;
  EXPECT_FALSE(file_exists(kName)) << shown;
  EXPECT_EQ(connection(zgun1.saveun), nullptr);
}

// The names and sizes of the variables are written from the caller's own tables: an Environment file of many
// variables needs no copies of them, whose memory could run out halfway through the file.
TEST(EnvironmentFileMemory, TheVariablesAreWrittenWithoutCopyingThem) {
  // A power of two, so that a copy of the names grown one by one would come to exactly their number.
  constexpr int kVariables = 1024;
  std::vector<FixedText<15>> names;
  for (int v = 1; v <= kVariables; ++v) names.emplace_back(concat("v", qvaitc(v)));
  std::vector<int> sizes(kVariables, 2);
  std::vector<int> exogenous(kVariables, 2);
  exogenous[0] = 1;
  std::vector<int> endogenous(kVariables, 0);
  endogenous[0] = 1;
  const struct {
    const char* copy;
    std::size_t bytes;
  } copies[] = {{"the names", kVariables * sizeof(std::string)}, {"the sizes", kVariables * sizeof(int)}};
  for (const auto& copy : copies) {
    SCOPED_TRACE(copy.copy);
    ClosureRun run("cpu = yes ;");
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "many.en4", "new", "unformatted", run.status);
    FixedText<2> type = "ha";
    qvflwt("wr", unit, type, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(copy.bytes, [&] {
      wren4(unit, {"MOD", 3, "an identifier"}, names, sizes, exogenous, 1, std::vector<int>{2}, endogenous, 1,
            std::vector<int>{1}, run.status);
    });
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    qvrew(unit, run.status);
    const FileClosure closure = rden4(unit, kVariables, dqinc5::mmlist, false, run.status);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(closure.variables.names, names);
    EXPECT_EQ(closure.variables.sizes, sizes);
    EXPECT_EQ(closure.exogenous.list, (std::vector<int>{2}));
    EXPECT_EQ(closure.endogenous.list, (std::vector<int>{1}));
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

// The information from the old file is shown before its closure is read, in lines made on the heap: each
// refusal of memory in the reading, however small, is the reader's own allocation failure with its trace line
// once, not an exception out of it.
TEST(EnvironmentFileMemory, EveryAllocationOfTheReaderThatShowsTheOldFileIsItsOwnFailure) {
  const std::vector<FixedText<15>> names{"p", "q"};
  const std::vector<int> sizes{2, 4};
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    ClosureRun run("cpu = yes ;");
    const int unit = new_unit("TEST", run.status);
    opflpn(unit, "old.en4", "new", "unformatted", run.status);
    FixedText<2> type = "ha";
    qvflwt("wr", unit, type, run.status);
    wren4(unit, {"MOD", 3, "an identifier"}, names, sizes, std::vector<int>{0, 2}, 2, std::vector<int>{1, 3},
          std::vector<int>{2, 2}, 2, std::vector<int>{2, 4}, run.status);
    qvrew(unit, run.status);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    run.take_terminal();
    FileClosure closure;
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { closure = rden4(unit, 2, dqinc5::mmlist, true, run.status); });
    Status closing;
    close_and_free(unit, "keep", closing);
    SCOPED_TRACE(size);
    const std::string shown = run.terminal();
    if (!refusal.used) {
      // Nothing refused: the file gives its closure.
      EXPECT_EQ(run.status.text(), "") << shown;
      EXPECT_EQ(closure.endogenous.list, (std::vector<int>{2, 4})) << shown;
      continue;
    }
    ++refused;
    EXPECT_FALSE(refusal.thrown) << shown;
    if (refusal.thrown) continue;
    EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
    const std::vector<std::string> traced = traced_routines(shown);
    ASSERT_FALSE(traced.empty()) << shown;
    EXPECT_EQ(traced.back(), "RDEN4") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: RDEN4)"), 1) << shown;
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test
