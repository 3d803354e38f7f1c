// The work lists of a subset statement are the statement's own: memory refused for one of them is its
// allocation failure, told with its trace, and not an exception out of the sets pass.
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "frame/common/zgtpsi.h"
#include "tests/modeldesc/toy_run.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

using Names = std::vector<std::string>;
using SubsetMemory = ToyRun;

// A sorted name and its place in the set, as the match of names by sorting keeps them.
constexpr std::size_t kSortedName = sizeof(std::pair<std::string, std::size_t>);

// The room for a subset's map and the check of its positions, steps of the sets pass, ask for no memory while
// the tables are sound: no allocation that could be refused escapes them as an exception, past the trace of
// the group that takes them.
TEST_F(SubsetMemory, ReservingAndCheckingAMapAskForNoMemory) {
  model.sets = {{"BIG", {"a", "b", "c"}}, {"SMALL", {"c", "a"}}};
  model.subsets = {{2, 1}};
  ASSERT_TRUE(build_all()) << terminal();
  const int start = dqinc5::ssmpst(1);
  const int handed_out = zgtpsi.nssmp;
  const Routine group("M00001", status);
  for (std::size_t bytes = 1; bytes <= 256; ++bytes) {
    const allocations::Refusal checked =
        allocations::refuse_allocation(bytes, [&] { check_subset_mapping(1, group); });
    dqinc5::ssmpst(1) = 0;
    const allocations::Refusal reserved =
        allocations::refuse_allocation(bytes, [&] { reserve_subset_mapping(1, 2, group); });
    EXPECT_FALSE(checked.used || reserved.used) << bytes << " bytes";
    EXPECT_EQ(status.text(), "");
    dqinc5::ssmpst(1) = start;
    zgtpsi.nssmp = handed_out;
  }
  EXPECT_THAT(mapping(1), ElementsAre(3, 1));
}

TEST_F(SubsetMemory, AWorkListOfASubsetByElementsThatCannotBeHadEndsTheStatementInOrder) {
  const Names big{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"};
  const Names small{"m", "k", "i", "g", "e", "c", "a"};
  const struct {
    std::size_t refused;
    std::string_view list;
  } cases[] = {
      {small.size() * kSortedName, "the small set's sorted names"},
      {big.size() * kSortedName, "the big set's sorted names"},
      {small.size() * sizeof(int), "the mapping"},
  };
  model.sets = {{"BIG", big}, {"SMALL", small}};
  model.subsets = {{2, 1}};
  ASSERT_TRUE(build_all()) << terminal();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.list);
    // The statement is carried out again on the same pass, with the list refused.
    status.clear();
    std::ranges::fill(dqinc6::ssmp.slice(dqinc5::ssmpst(1), dqinc5::ssz(2)), 0);
    take_terminal();
    const bool escaped = allocations::throws_when_refused(
        each.refused, [&] { zgniss("zg", statements(model.subset_records(1)), 1, status); });
    EXPECT_FALSE(escaped);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = terminal();
    EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSSEL)\n   (E-Insufficient memory)\n"
                                "   (ERROR RETURN FROM ROUTINE: ZGNISS)"));
    EXPECT_THAT(mapping(1), testing::Each(0));
  }

  // With the memory, the same statement gives the mapping.
  status.clear();
  zgniss("zg", statements(model.subset_records(1)), 1, status);
  EXPECT_EQ(status.text(), "") << terminal();
  EXPECT_THAT(mapping(1), ElementsAre(13, 11, 9, 7, 5, 3, 1));
}

// A subset by elements with an element that the big set lacks is refused with lines made on the heap: each
// refusal of memory for them is the mapping's own allocation failure, traced once, before the statement's.
TEST_F(SubsetMemory, EveryAllocationOfTheRefusalOfAnElementOutsideTheBigSetIsTheMappingsOwnFailure) {
  model.sets = {{"BIG", {"a", "b", "c"}}, {"SMALL", {"c", "an_element_not_in_the_big_set"}}};
  model.subsets = {{2, 1}};
  ASSERT_TRUE(load());
  ASSERT_TRUE(build_set(1) && build_set(2)) << terminal();
  reserve_subset_mapping(1, 2, Routine("M00001", status));
  ASSERT_EQ(status.text(), "");
  zgniss("zg", statements(model.subset_records(1)), 1, status);
  ASSERT_EQ(status.text(), "E-Subset declaration not satisfied") << terminal();
  const std::string refused_without_refusal(status.text());
  int own = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    status.clear();
    const SetContext context = statements(model.subset_records(1));
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgniss("zg", context, 1, status); });
    const std::string said = take_terminal();
    Status closing;
    close_and_free(context.axsun, "keep", closing);
    if (!refusal.used) continue;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    if (status.text() == refused_without_refusal) continue;
    EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGNISS)"), 1) << said;
    own += occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGSSEL)") == 1;
  }
  EXPECT_GT(own, 0);
}

// The record of a subset statement, its texts and the lines of its echo are made on the heap too. Each
// allocation of the statement refused in turn, for a subset by elements and one by numbers, is an allocation
// failure of the statement, traced once, with the routine's that asked for it before it; nothing comes out of
// it as std::bad_alloc.
TEST_F(SubsetMemory, EveryAllocationOfASubsetStatementIsItsAllocationFailure) {
  const Names big{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"};
  const std::vector<int> positions{11, 1, 10, 2, 9, 3, 8, 4, 7, 5, 6};
  const struct {
    const char* name;
    std::function<void()> describe;
    std::vector<int> mapping;
  } cases[] = {
      {"by elements",
       [&] {
         model.sets = {{"BIG", big}, {"SMALL", {"m", "k", "i", "g", "e", "c", "a"}}};
         model.subsets = {{2, 1}};
       },
       {13, 11, 9, 7, 5, 3, 1}},
      {"by numbers",
       [&] {
         model.files = {{"DATA"}};
         model.sets = {{.name = "BIG", .elst = 'u', .szub = 12}, {.name = "SMALL", .elst = 'u', .szub = 11}};
         model.subsets = {{2, 1, 'n', 1, "POS"}};
         aux::write_headers("file1.har", {{"POS", aux::integers(positions)}});
       },
       positions},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.describe();
    ASSERT_TRUE(build_all()) << terminal();
    // One file of the statement, read again from its start each time.
    const SetContext context = statements(model.subset_records(1));
    int failed = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      std::ranges::fill(dqinc6::ssmp.slice(dqinc5::ssmpst(1), dqinc5::ssz(2)), 0);
      qvrew(context.axsun, status);
      ASSERT_FALSE(status.failed()) << status.text();
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgniss("zg", context, 1, status); });
      const std::string said = take_terminal();
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used || !status.failed()) continue;
      ++failed;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGNISS)"), 1) << said;
    }
    EXPECT_GT(failed, 0);
    status.clear();
    zgniss("zg", statements(model.subset_records(1)), 1, status);
    EXPECT_EQ(status.text(), "") << terminal();
    EXPECT_EQ(mapping(1), c.mapping);
  }
}

// Positions that are not in increasing order are tested for repeats in a sorted copy.
TEST_F(SubsetMemory, TheCopyOfPositionsThatCannotBeHadEndsASubsetByNumbersInOrder) {
  const std::vector<int> positions{11, 1, 10, 2, 9, 3, 8, 4, 7, 5, 6};
  model.files = {{"DATA"}};
  model.sets = {{.name = "BIG", .elst = 'u', .szub = 12}, {.name = "SMALL", .elst = 'u', .szub = 11}};
  model.subsets = {{2, 1, 'n', 1, "POS"}};
  aux::write_headers("file1.har", {{"POS", aux::integers(positions)}});
  ASSERT_TRUE(build_all()) << terminal();
  EXPECT_EQ(mapping(1), positions);

  status.clear();
  take_terminal();
  const bool escaped = allocations::throws_when_refused(
      positions.size() * sizeof(int), [&] { zgniss("zg", statements(model.subset_records(1)), 1, status); });
  EXPECT_FALSE(escaped);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSSEN)\n   (E-Insufficient memory)\n"
                                    "   (ERROR RETURN FROM ROUTINE: ZGNISS)"));
}

// ALL - NONE as a subset of ALL: the chain and the positions of ALL are lists of the statement's own.
TEST_F(SubsetMemory, AWorkListOfAComplementThatCannotBeHadEndsTheStatementInOrder) {
  const Names all{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"};
  model.sets = {{"ALL", all}, {"NONE"}, {"REST", all}};
  model.subsets = {{2, 1}, {3, 1, 'f'}};
  ASSERT_TRUE(build_all()) << terminal();
  // The chain of NONE into ALL has seven links, none of which an element of NONE follows.
  const std::vector<int> chain(7, 1);
  const auto complement = [&](std::size_t refused) {
    status.clear();
    std::ranges::fill(dqinc6::ssmp.slice(dqinc5::ssmpst(2), dqinc5::ssz(3)), 0);
    const std::string key = aux::Fields().integer(2).letter('n').integer(3).letter('C');
    const std::string data = aux::Fields()
                                 .integers({1, 2, static_cast<int>(chain.size())})
                                 .integers(chain)
                                 .text("REST", 12)
                                 .text("ALL", 12);
    const SetContext context = statements({key, data});
    take_terminal();
    return allocations::throws_when_refused(refused, [&] { zgdeac("ss", context, {}, false, status); });
  };
  const struct {
    std::size_t refused;
    std::string_view list;
  } cases[] = {
      {chain.size() * sizeof(int), "the chain"},
      {all.size() * sizeof(int), "the positions of ALL"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.list);
    EXPECT_FALSE(complement(each.refused));
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSSC)\n   (E-Insufficient memory)\n"
                                      "   (ERROR RETURN FROM ROUTINE: ZGDEAC)"));
    EXPECT_THAT(mapping(2), testing::Each(0));
  }
  EXPECT_FALSE(complement(0));
  EXPECT_EQ(status.text(), "") << terminal();
  EXPECT_THAT(mapping(2), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13));
}

// A code that no instruction may have is a fault of the program: the notice of it comes before any memory is
// asked for its status, so a refusal finds the internal error already told.
TEST_F(SubsetMemory, AnUnknownInstructionCodeIsToldBeforeAnyMemoryIsAskedFor) {
  ASSERT_TRUE(build_all()) << terminal();
  const SetContext context = statements({});
  for (std::size_t bytes = 1; bytes <= 256; ++bytes) {
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(bytes, [&] { zgdeac("3t", context, {}, false, status); });
    EXPECT_TRUE(!refusal.thrown || qvbas1::qvinternalerroroccurred) << bytes << " bytes";
  }
  status.clear();
  zgdeac("3t", context, {}, false, status);
  EXPECT_EQ(status.text(), "E-CALLER=zg. Unexpected ACTP:3t");
}

// An instruction of the program's own for a subset reads its identification record and then the statement:
// each allocation of it refused in turn, for a subset by elements and for a complement, is an allocation
// failure, traced once through the instruction, and nothing comes out of it as std::bad_alloc.
TEST_F(SubsetMemory, EveryAllocationOfASubsetInstructionIsItsAllocationFailure) {
  const Names all{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"};
  const std::vector<int> chain(7, 1);
  const struct {
    const char* name;
    int ssno;
    std::function<std::vector<std::string>()> records;
  } cases[] = {
      {"by elements", 1,
       [&] {
         std::vector<std::string> records{aux::Fields().integer(1).letter('n').integer(2).letter(' ')};
         // The statement's records without the key record, which only the model's own statements have.
         const std::vector<std::string> statement = model.subset_records(1);
         records.insert(records.end(), statement.begin() + 1, statement.end());
         return records;
       }},
      {"complement", 2,
       [&] {
         return std::vector<std::string>{aux::Fields().integer(2).letter('n').integer(3).letter('C'),
                                         aux::Fields()
                                             .integers({1, 2, static_cast<int>(chain.size())})
                                             .integers(chain)
                                             .text("REST", 12)
                                             .text("ALL", 12)};
       }},
  };
  model.sets = {{"ALL", all}, {"NONE"}, {"REST", all}};
  model.subsets = {{2, 1}, {3, 1, 'f'}};
  ASSERT_TRUE(build_all()) << terminal();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One file of the instruction, read again from its start each time.
    const SetContext context = statements(c.records());
    const auto carry_out = [&](std::size_t size) {
      status.clear();
      std::ranges::fill(dqinc6::ssmp.slice(dqinc5::ssmpst(c.ssno), dqinc5::ssz(c.ssno + 1)), 0);
      qvrew(context.axsun, status);
      EXPECT_FALSE(status.failed()) << status.text();
      take_terminal();
      return allocations::refuse_allocation(size, [&] { zgdeac("ss", context, {}, false, status); });
    };
    int failed = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      const allocations::Refusal refusal = carry_out(size);
      const std::string said = take_terminal();
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown) << said;
      if (!refusal.used || !status.failed()) continue;
      ++failed;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGDEAC)"), 1) << said;
    }
    EXPECT_GT(failed, 0);
    EXPECT_FALSE(carry_out(0).thrown);
    EXPECT_EQ(status.text(), "") << terminal();
  }
}

}  // namespace
}  // namespace yarv::test
