// The list through which the names of a set read from a file are tested for repeats is the set statement's
// own: memory refused for it is the statement's allocation failure, told with its trace, and not an exception
// out of the sets pass.
#include <string>
#include <string_view>

#include "tests/modeldesc/toy_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using SetNamesMemory = ToyRun;

TEST_F(SetNamesMemory, TheListOfNamesTestedForRepeatsThatCannotBeHadEndsTheStatementInOrder) {
  const Names regions{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"};
  model.files = {{"SETS"}};
  model.sets = {aux::read_set("REG", 1, "REG")};
  aux::write_headers("file1.har", {{"REG", aux::strings(regions)}});
  ASSERT_TRUE(load()) << terminal();
  const SetContext context = statements(model.set_records(1));
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(
      regions.size() * sizeof(std::string_view), [&] { zgst(context, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGST)\n   (E-Insufficient memory)"));

  // With the memory, the same statement gives the set.
  ASSERT_TRUE(build_all()) << terminal();
  EXPECT_EQ(names(1), regions);
}

// Every allocation that building a set makes is refused in turn, for sets whose names are read, numbered,
// copied from an equal set and ranked: each refusal is the set statement's own allocation failure, told with
// its trace once, and not an exception out of the sets pass.
TEST_F(SetNamesMemory, EveryAllocationOfASetStatementIsItsOwnFailure) {
  model.files = {{"SETS"}};
  model.coefficients = {{"GDP", {1}}};
  values = {{1, {2.5f, 9, -1}}};
  model.sets = {aux::read_set("REG", 1, "REG"),
                {.name = "TIME", .type = 'i', .szst = 'c', .elst = 'i', .isin = -1, .iein = 2, .istem = "t"},
                {.name = "PLAIN", .elst = '=', .setcnd = '=', .setno1 = 2},
                {.name = "RANKED", .elst = 'R', .isin = 1, .iein = 1, .istem = "d", .setcnd = 'r'}};
  aux::write_headers("file1.har", {{"REG", aux::strings({"a", "b", "c"})}});
  int refused = 0;
  for (int setno = 1; setno <= 4; ++setno) {
    for (std::size_t size = 1; size <= 1024; ++size) {
      ASSERT_TRUE(load()) << terminal();
      for (int earlier = 1; earlier < setno; ++earlier) ASSERT_TRUE(build_set(earlier)) << terminal();
      const SetContext context = statements(model.set_records(setno));
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgst(context, status); });
      if (!refusal.used) continue;
      SCOPED_TRACE(testing::Message() << "set " << setno << ", size " << size);
      EXPECT_FALSE(refusal.thrown);
      if (refusal.thrown) continue;
      // The readers of records and the opener of the data file tell memory refused inside their streams as a
      // failed read or open: that is theirs, not the set statement's.
      if (status.text() == "E--READ ERROR" || status.text() == "E-New file not opened") continue;
      ++refused;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      const std::string said = terminal();
      EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.")) << said;
      const std::string trace = "(ERROR RETURN FROM ROUTINE: ZGST)";
      const std::size_t at = said.find(trace);
      EXPECT_NE(at, std::string::npos) << said;
      if (at != std::string::npos) {
        EXPECT_EQ(said.find(trace, at + 1), std::string::npos) << said;
      }
    }
  }
  EXPECT_GT(refused, 0);
  ASSERT_TRUE(build_all()) << terminal();
  EXPECT_EQ(names(2), (Names{"t[-1]", "t[0]", "t[1]", "t[2]"}));
  EXPECT_EQ(names(3), (Names{"t-1", "t0", "t1", "t2"}));
  EXPECT_EQ(names(4), (Names{"b", "a", "c"}));
}

// The look-ahead over a set statement tells of a statement file that ends, or cannot be read, in messages
// of its own: memory refused for them is the look-ahead's own allocation failure, traced as ZGRSTI once, and
// not an exception that reaches the caller past that trace.
TEST_F(SetNamesMemory, EveryAllocationOfTheLookAheadIsItsOwnFailure) {
  int refused = 0;
  for (const aux::Records& records : {aux::Records{}, aux::Records{aux::key_record("st"), "short"}}) {
    for (std::size_t size = 1; size <= 1024; ++size) {
      ASSERT_TRUE(load()) << terminal();
      const SetContext context = statements(records);
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgrsti(context.axsun, status); });
      if (!refusal.used) continue;
      SCOPED_TRACE(testing::Message() << records.size() << " records, size " << size);
      EXPECT_FALSE(refusal.thrown);
      if (refusal.thrown || status.text() == "E--READ ERROR") continue;
      ++refused;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      const std::string said = terminal();
      const std::string trace = "(ERROR RETURN FROM ROUTINE: ZGRSTI)";
      const std::size_t at = said.find(trace);
      EXPECT_NE(at, std::string::npos) << said;
      if (at != std::string::npos) {
        EXPECT_EQ(said.find(trace, at + 1), std::string::npos) << said;
      }
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test
