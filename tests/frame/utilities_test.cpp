#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>

#include "frame/common/zgdebg.h"
#include "frame/internal/memory_estimate.h"
#include "frame/qvdup1.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"
#include "tests/support/time_limits.h"

namespace yarv::test {
namespace {

using Utilities = RunTest;

TEST_F(Utilities, ArrayIsColumnMajorAndStopsTheRunOnABadIndex) {
  Array<int, 2> array(2, 3);
  array(2, 2) = 7;
  EXPECT_THAT(array, ElementsAre(0, 0, 0, 7, 0, 0));
  EXPECT_THROW(array(3, 1), OrderlyStop);
  EXPECT_THROW(array.slice(6, 2), OrderlyStop);
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_FALSE(array.try_allocate({-1, 0}));
  array.allocate({std::int64_t{1} << 32, std::int64_t{1} << 32}, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
}

// Under a limit of the process the report of a refused array names the memory refused; an array whose count
// no allocation could hold asks for none, and its report names none, not that of a refusal just before it.
TEST_F(Utilities, AnArrayTooLargeToAskForNamesNoRefusedMemory) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  const AddressSpaceLimit limit;
  ASSERT_TRUE(limit.set());
  const struct {
    const char* what;
    Array<float, 2>::Extents extents;
    bool refused;
  } cases[] = {{"memory refused", {std::int64_t{1} << 15, std::int64_t{1} << 15}, true},
               {"too many elements", {std::int64_t{1} << 32, std::int64_t{1} << 32}, false},
               {"memory refused", {std::int64_t{1} << 15, std::int64_t{1} << 15}, true},
               {"a negative extent", {-1, 2}, false}};
  for (const auto& c : cases) {
    status.clear();
    take_terminal();
    Array<float, 2> array;
    array.allocate(c.extents, status);
    EXPECT_EQ(status.text(), "E-Insufficient memory") << c.what;
    const std::string output = take_terminal();
    EXPECT_THAT(output, HasSubstr("(IOSTAT value is 5014.)")) << c.what;
    EXPECT_EQ(output.find("was refused under") != std::string::npos, c.refused) << c.what << ":\n" << output;
  }
}

// Large vectors of numbers change length where they lie: the leading values kept, the new ones zero, also
// where a shortened vector grows again over what it held; small ones, and lengths below the mapped size, are
// refused and left as they were.
TEST_F(Utilities, MappedVectorsChangeLengthKeepingTheirLeadingValues) {
  constexpr std::int64_t large = static_cast<std::int64_t>(mapped_block_bytes / sizeof(float));
  Array<float> small(100);
  EXPECT_FALSE(small.mapped());
  EXPECT_FALSE(small.try_resize_mapped(large));
  EXPECT_EQ(small.size(), 100);

  Array<float> values(large + 3);
  ASSERT_TRUE(values.mapped());
  for (std::int64_t k = 1; k <= values.size(); ++k) values(k) = static_cast<float>(k);
  struct Case {
    std::int64_t length;
    std::int64_t kept;  // the leading values still there
  };
  // Each length is reached from the one before it; the shortened lengths leave values in the last page.
  const std::vector<Case> cases = {{3 * large + 5, large + 3}, {large + 1, large + 1}, {large + 1000, large + 1},
                                   {2 * large, large + 1}, {large, large}};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.length);
    ASSERT_TRUE(values.try_resize_mapped(each.length));
    ASSERT_EQ(values.size(), each.length);
    ASSERT_EQ(values.extent(1), each.length);
    for (std::int64_t k = 1; k <= each.kept; ++k) ASSERT_EQ(values(k), static_cast<float>(k)) << k;
    for (std::int64_t k = each.kept + 1; k <= each.length; ++k) ASSERT_EQ(values(k), 0.0f) << k;
    EXPECT_THROW(values(each.length + 1), OrderlyStop);
  }
  EXPECT_FALSE(values.try_resize_mapped(large - 1));
  EXPECT_FALSE(values.try_resize_mapped(-1));
  EXPECT_EQ(values.size(), large);
  EXPECT_EQ(values(large), static_cast<float>(large));

  // A copy is a vector of its own.
  Array<float> copy(values);
  ASSERT_TRUE(copy.try_resize_mapped(2 * large));
  EXPECT_EQ(copy(large), static_cast<float>(large));
  EXPECT_EQ(values.size(), large);
  values.release();
  EXPECT_FALSE(values.mapped());
  EXPECT_FALSE(values.try_resize_mapped(large));
}

TEST_F(Utilities, NamedConstantsAreFoundByTheirExactKey) {
  const std::pair<const char*, int> integers[] = {
      {"page width", 132}, {"page width   ", 132}, {"machf", 6}, {"max read length", 512},
      {"ctrlz", 26},       {"dirsep", '/'},        {"ff", 12},   {"case-sensitive file names", 1}};
  for (const auto& [key, value] : integers) EXPECT_EQ(qvbnf1(key, status), value) << key;
  EXPECT_EQ(qvbnfc("min int", status), "-2147483647");
  EXPECT_EQ(qvbnfc("npch", status), "\1");
  EXPECT_TRUE(status.blank());

  EXPECT_EQ(qvbnfc("MAX INT", status), "");
  EXPECT_EQ(status.text(), "E-Unexpected key");
  EXPECT_THAT(terminal(), HasSubstr("Unexpected KEY 'MAX INT'."));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  status.clear();
  qvbnf1("Page width", status);
  EXPECT_EQ(status.text(), "E-Unexpected key");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

// The line that names an unknown key is made on the heap: without the memory for it the line is not shown,
// and the key is refused all the same, with the routine's trace line.
TEST_F(Utilities, AnUnknownTextKeyIsRefusedWithoutMemoryForItsLine) {
  int refused = 0;
  for (std::size_t size = 1; size <= 200; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { EXPECT_EQ(qvbnfc("no such constant", status), ""); });
    const std::string said = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    EXPECT_EQ(status.text(), "E-Unexpected key") << said;
    if (!refusal.thrown) {
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVBNFC)"), 1) << said;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

TEST_F(Utilities, BlockCopy) {
  std::vector<int> source(12), destination(12);
  std::iota(source.begin(), source.end(), 1);
  const Dimensions7 extents{3, 2, 1, 1, 1, 1, 2};
  qveqai(extents, source, destination, {2, 1, 1, 1, 1, 1, 2}, {2, 2, 1, 1, 1, 1, 1}, status);
  EXPECT_THAT(destination, ElementsAre(0, 0, 0, 0, 0, 0, 0, 8, 9, 0, 11, 12));
  qveqi7(extents, source, destination, status);
  EXPECT_EQ(destination, source);
  qveqai(extents, source, destination, {1, 2, 1, 1, 1, 1, 1}, {1, 2, 1, 1, 1, 1, 1}, status);
  EXPECT_EQ(status.text(), "E--TYPE: 1  POSITION: 320");
}

// The checks of a block copy come in a fixed order, all first indices, then all counts, then all last indices, and
// the first that fails ends the copy before anything is copied; a count of 0 copies nothing and is no error.
TEST_F(Utilities, BlockCopyChecksItsRangesInOrderBeforeCopying) {
  const struct {
    Dimensions7 starts, counts;
    std::string_view failure;
    std::vector<int> copied;
  } cases[] = {
      {{2, 1, 1, 1, 1, 1, 1}, {2, 2, 1, 1, 1, 1, 1}, "", {0, 2, 3, 0, 5, 6}},
      {{2, 1, 1, 1, 1, 1, 1}, {2, 0, 1, 1, 1, 1, 1}, "", {0, 0, 0, 0, 0, 0}},
      {{0, 1, 1, 1, 1, 1, 1}, {2, 2, 1, 1, 1, 1, 1}, "E--TYPE: 1  POSITION: 110", {0, 0, 0, 0, 0, 0}},
      {{3, 1, 1, 1, 1, 1, 1}, {2, 2, 1, 1, 1, 1, 1}, "E--TYPE: 1  POSITION: 310", {0, 0, 0, 0, 0, 0}},
      {{1, 0, 1, 1, 1, 1, 1}, {-1, 2, 1, 1, 1, 1, 1}, "E--TYPE: 1  POSITION: 120", {0, 0, 0, 0, 0, 0}},
      {{3, 1, 1, 1, 1, 1, 1}, {2, -1, 1, 1, 1, 1, 1}, "E--TYPE: 1  POSITION: 220", {0, 0, 0, 0, 0, 0}},
  };
  const Dimensions7 extents{3, 2, 1, 1, 1, 1, 1};
  const std::vector source{1, 2, 3, 4, 5, 6};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure);
    status.clear();
    std::vector<int> destination(6);
    qveqai(extents, source, destination, c.starts, c.counts, status);
    EXPECT_EQ(status.text(), c.failure);
    EXPECT_EQ(destination, c.copied);
  }

  status.clear();
  const std::vector values{1, 2, 3};
  EXPECT_EQ(inttot(0, values, status), 0);
  EXPECT_EQ(inttot(3, values, status), 6);
  EXPECT_TRUE(status.blank());
  EXPECT_EQ(inttot(-1, values, status), 0);
  EXPECT_EQ(status.text(), "E--TYPE: 1  POSITION: 110");
}

// A whole-array copy is the block copy of all of it: its failure is traced through both routines.
TEST_F(Utilities, WholeArrayCopiesFailThroughTheBlockCopy) {
  const Dimensions7 extents{2, -1, 1, 1, 1, 1, 1};
  std::vector<int> integers(2);
  std::vector<float> reals(2);
  const std::function<void()> copies[] = {[&] { qveqi7(extents, integers, integers, status); },
                                          [&] { qveqr7(extents, reals, reals, status); }};
  const char* traces[] = {"(ERROR RETURN FROM ROUTINE: QVEQAI)\n   (ERROR RETURN FROM ROUTINE: QVEQI7)\n",
                          "(ERROR RETURN FROM ROUTINE: QVEQAR)\n   (ERROR RETURN FROM ROUTINE: QVEQR7)\n"};
  for (int c = 0; c < 2; ++c) {
    status.clear();
    take_terminal();
    copies[c]();
    EXPECT_EQ(status.text(), "E--TYPE: 1  POSITION: 220");
    EXPECT_THAT(take_terminal(), HasSubstr(traces[c]));
  }
}

// The report of a failed range check (and the internal-error notice) is made on the heap: without the memory
// for it, the routine fails with its own lack of memory and its trace line once, and no exception leaves it.
// Only a lack of memory once the check's error is set may end the run past it.
TEST_F(Utilities, RangeChecksWithoutMemoryForTheirReportFailWithTheirOwnTrace) {
  const std::vector list{1, 2, 3};
  const std::vector<FixedText<12>> names{"FOOD", "USA", "EU"};
  const std::vector source{1, 2, 3, 4, 5, 6};
  std::vector<int> destination(6);
  const Dimensions7 extents{3, 2, 1, 1, 1, 1, 1}, starts{0, 1, 1, 1, 1, 1, 1}, counts{1, 1, 1, 1, 1, 1, 1};
  const struct {
    std::string_view routine, failure;
    std::function<void()> call;
  } cases[] = {
      {"IARFD ", "E-END too large", [&] { iarfd(9, list, 2, 3, status); }},
      {"INTTOT", "E--TYPE: 1  POSITION: 110", [&] { inttot(-1, list, status); }},
      {"GICFD", "E--TYPE: 1  POSITION: 110", [&] { gicfd("USA", names, 0, 3, status); }},
      {"QVEQAI", "E--TYPE: 1  POSITION: 110", [&] { qveqai(extents, source, destination, starts, counts, status); }},
  };
  for (const auto& c : cases) {
    int short_of_memory = 0;
    for (std::size_t size = 1; size <= 1200; ++size) {
      SCOPED_TRACE(concat(c.routine, " ", std::to_string(size)));
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      EXPECT_EQ(destination, std::vector<int>(6));
      if (refusal.thrown) {
        EXPECT_EQ(status.text(), c.failure) << said;
        continue;
      }
      if (status.text() == "E-Insufficient memory") ++short_of_memory;
      EXPECT_THAT(status.text(), ::testing::AnyOf("E-Insufficient memory", c.failure)) << said;
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
    }
    EXPECT_GT(short_of_memory, 0) << c.routine;
  }
}

TEST_F(Utilities, SubsetPositionsAndSearches) {
  const std::vector list{9, 4, 2, 5};
  std::vector<int> values(5, -1);
  int position = 1;
  cntpos(5, 2, list, position, values);
  vlset(5, 1, 8, list, position, values);
  EXPECT_THAT(values, ElementsAre(0, 2, 0, 1, 8));
  cntpos(5, 5, list, position, values);
  EXPECT_THAT(values, ElementsAre(1, 2, 3, 4, 5));
  EXPECT_EQ(position, 4);

  const std::vector<FixedText<12>> names{"FOOD", "USA", "EU"};
  EXPECT_EQ(gicfd("usa", names, 1, 3, status), 2);
  EXPECT_EQ(gicfd("US", names, 1, 3, status), 0);
  EXPECT_EQ(iarfd(9, list, 2, 3, status), 0);
  EXPECT_EQ(iarfd(5, list, 2, 3, status), 4);
}

// A subset smaller than its set takes its elements from the list and moves the list position past them; a subset
// as large as the set is all of it and takes none; a subset larger than its set changes nothing.
TEST_F(Utilities, SubsetMappingsMoveTheListPositionPastTheSubsetsOwnEntries) {
  const std::vector list{4, 2, 3};
  const struct {
    int subset_size;
    std::vector<int> positions;  // cntpos over a set of 5, from list position 0
    std::vector<int> marked;     // vlset with the value 7 on a vector of zeros
    int list_position;           // after each
  } cases[] = {{2, {0, 2, 0, 1, 0}, {0, 7, 0, 7, 0}, 2},
               {5, {1, 2, 3, 4, 5}, {7, 7, 7, 7, 7}, 0},
               {6, {-1, -1, -1, -1, -1}, {0, 0, 0, 0, 0}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subset_size);
    std::vector<int> positions(5, -1);
    int position = 0;
    cntpos(5, c.subset_size, list, position, positions);
    EXPECT_EQ(positions, c.positions);
    EXPECT_EQ(position, c.list_position);
    std::vector<int> marked(5, 0);
    position = 0;
    vlset(5, c.subset_size, 7, list, position, marked);
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(position, c.list_position);
  }
}

TEST_F(Utilities, NameSearchesTakeTheNameToItsTrimmedLength) {
  const std::vector<FixedText<12>> names{"FOOD", "USA", "", "EU"};
  const std::pair<std::string_view, int> cases[] = {
      {"usa", 2}, {"US", 0}, {"eu  ", 4}, {"", 3}, {"   ", 0}, {" USA", 0}, {"ABCDEFGHIJKLM", 0}};
  for (const auto& [name, position] : cases) {
    EXPECT_EQ(gicfd(name, names, 1, 4, status), position) << '"' << name << '"';
    EXPECT_EQ(gicfd(name, names, 1, 0, status), 0);
  }
  EXPECT_EQ(status.text(), "");

  // Names longer than the search's working length are refused, unless the entries are shorter still.
  const std::string longest(200, 'a');
  const std::vector<FixedText<255>> long_names{"x", longest};
  EXPECT_EQ(gicfd(longest, long_names, 1, 2, status), 2);
  EXPECT_EQ(gicfd(longest + "b", names, 1, 4, status), 0);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(gicfd(longest + "b", long_names, 1, 2, status), 0);
  EXPECT_EQ(status.text(), "E-Parameter value problem");
  EXPECT_THAT(terminal(), HasSubstr("Must increase parameter MMLEN declared locally in subroutine 'GICFD'."));
  EXPECT_THAT(terminal(), HasSubstr("(Current value is 200 but should be at least 201.)"));
}

// The message about a name too long for the search is made on the heap: without the memory for it, or for the
// parameter report that follows, the search fails with its own lack of memory and its trace line once, and no
// exception leaves it.
TEST_F(Utilities, ANameSearchWithoutMemoryForItsMessageReportsItsOwnFailure) {
  const std::string name(201, 'a');
  const std::vector<FixedText<255>> names{"x", name};
  int refused = 0;
  for (std::size_t size = 1; size <= 1200; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    take_terminal();
    int position = -1;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { position = gicfd(name, names, 1, 2, status); });
    const std::string said = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(position, 0);
    // Until the parameter report is written, a refusal is the search's lack of memory; once its error is set,
    // that error stands, whatever the trace of the report could not show.
    if (said.find("(Current value is 200 but should be at least 201.)") == std::string::npos) {
      EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
    } else {
      EXPECT_THAT(status.text(), ::testing::AnyOf("E-Insufficient memory", "E-Parameter value problem")) << said;
    }
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: GICFD)"), 1) << said;
  }
  EXPECT_GT(refused, 0);
}

TEST_F(Utilities, SortsFixTheOrderOfEqualKeys) {
  std::vector<int> index(3);
  std::vector<float> work(3);
  const std::vector values{2.0f, 2.0f, 1.0f};
  qvrank(false, values, work, index);
  EXPECT_THAT(index, ElementsAre(3, 2, 1));
  EXPECT_THAT(work, ElementsAre(1.0f, 2.0f, 2.0f));
  EXPECT_THAT(values, ElementsAre(2.0f, 2.0f, 1.0f));
  qvrank(true, std::vector{3.0f, 1.0f, 2.0f}, work, index);
  EXPECT_THAT(index, ElementsAre(1, 3, 2));
  EXPECT_THAT(work, ElementsAre(3.0f, 2.0f, 1.0f));

  std::vector<std::string> texts{"apple", "Banana", "APPLE"};
  lexicalsort::sortchar(texts, index, true, status);
  EXPECT_THAT(texts, ElementsAre("APPLE", "apple", "Banana"));
  EXPECT_THAT(index, ElementsAre(3, 1, 2));
  lexicalsort::sortchar(texts, index, false, status);
  EXPECT_THAT(texts, ElementsAre("APPLE", "Banana", "apple"));
  EXPECT_TRUE(status.blank()) << status.text();

  // Without the flag, case counts.
  std::vector<std::string> names{"b", "B", "a", "A"};
  std::vector<int> order(names.size());
  lexicalsort::sortchar(names, order, status);
  EXPECT_THAT(names, ElementsAre("A", "B", "a", "b"));
  EXPECT_THAT(order, ElementsAre(4, 2, 3, 1));
  EXPECT_TRUE(status.blank()) << status.text();
}

// With no memory for its working copies the name sort reports the lack of memory under its own name and leaves
// the names as they were.
TEST_F(Utilities, TheNameSortReportsALackOfMemory) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#endif
  // Their working copies of 50 characters each take 300 MB, more than the limit leaves.
  std::vector<std::string> texts(6'000'000);
  texts.front() = "b";
  texts.back() = "a";
  std::vector<int> index(texts.size());
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    lexicalsort::sortchar(texts, index, false, status);
  }
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: SORTCHAR)"));
  EXPECT_EQ(texts.front(), "b");
  EXPECT_EQ(texts.back(), "a");
}

// The name sort's memory is that of its working copies and of the store that puts the texts in order. Each of
// its allocations refused in turn is its own allocation failure, traced once: the texts are then as they
// were, and no lack of memory leaves the sort.
TEST_F(Utilities, TheNameSortTakesEachRefusalOfItsMemoryAsItsOwnFailure) {
  const std::vector<std::string> unsorted{"d", "b", "a", "c", "f", "e", "h", "g"};
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    std::vector<std::string> texts = unsorted;
    std::vector<int> order(texts.size());
    status.clear();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { lexicalsort::sortchar(texts, order, false, status); });
    const std::string said = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: SORTCHAR)"), 1) << said;
    EXPECT_EQ(texts, unsorted);
  }
  // The working copies and the store.
  EXPECT_EQ(refused, 2);
  status.clear();
}

// Neither sort takes memory for the ranges it has still to sort: with the room of one such range refused, the
// keys and the names still end in order, and no lack of memory is thrown past the sorts (nor past the name
// sort's own report of one).
TEST_F(Utilities, SortsTakeNoMemoryForTheRangesStillToBeSorted) {
  constexpr std::size_t one_range = 2 * sizeof(std::ptrdiff_t);
  std::vector<float> keys(1000);
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<float>(i * 7919 % 1000);
  std::vector<int> index(keys.size());
  EXPECT_FALSE(allocations::throws_when_refused(one_range, [&] { qvqsort(false, keys, index); }));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

  std::vector<std::string> texts{"d", "b", "a", "c", "f", "e", "h", "g"};
  std::vector<int> order(texts.size());
  EXPECT_FALSE(allocations::throws_when_refused(one_range,
                                                [&] { lexicalsort::sortchar(texts, order, false, status); }));
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_THAT(texts, ElementsAre("a", "b", "c", "d", "e", "f", "g", "h"));
  EXPECT_THAT(order, ElementsAre(3, 2, 4, 1, 6, 5, 8, 7));
}

TEST_F(Utilities, QuickSortReturnsItsPermutation) {
  for (const int distinct : {1, 3, 1000}) {
    std::vector<float> keys(200);
    for (float& key : keys)
      key = static_cast<float>(static_cast<int>(uniform_random() * static_cast<float>(distinct)));
    const std::vector<float> before = keys;
    std::vector<int> index(keys.size());
    qvqsort(false, keys, index);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], before[index[i] - 1]);
    std::sort(index.begin(), index.end());
    EXPECT_EQ(std::adjacent_find(index.begin(), index.end()), index.end());
  }
}

TEST_F(Utilities, DuplicateNames) {
  const std::vector<std::string_view> names{"X", "Y", "X ", "y", "X"};
  const auto search = [&](std::string_view action, bool ignore_case) {
    const Duplicate found = qvcda(action, names, ignore_case, status).value_or(Duplicate{0, 0});
    return std::pair(found.first_position, found.duplicate_position);
  };
  EXPECT_EQ(search("all", true), std::pair(1, 3));
  EXPECT_EQ(search("continue", true), std::pair(2, 4));
  EXPECT_EQ(search("all", false), std::pair(1, 3));
  EXPECT_EQ(search("continue", false), std::pair(1, 5));
  EXPECT_EQ(search("continue", false), std::pair(0, 0));
  EXPECT_FALSE(qvcda("first", {}, true, status));
  search("continue", true);
  EXPECT_EQ(status.text(), "E-PreviousAction problem");
}

// "first" reports the earliest later name against the first one with its text; blank names are equal too.
TEST_F(Utilities, FirstDuplicateNames) {
  struct Case {
    std::vector<std::string_view> names;
    bool ignore_case;
    std::pair<int, int> found;
  };
  const Case cases[] = {{{"A", "B", "a"}, true, {1, 3}},
                        {{"A", "B", "a"}, false, {0, 0}},
                        {{"  ", "B", ""}, false, {1, 3}},
                        {{"SAME", "other", "same", "Same"}, true, {1, 3}}};
  for (const Case& c : cases) {
    const Duplicate found = qvcda("first", c.names, c.ignore_case, status).value_or(Duplicate{0, 0});
    EXPECT_EQ(std::pair(found.first_position, found.duplicate_position), c.found) << c.names[0];
    EXPECT_FALSE(status.failed()) << status.text();
  }
  // A "first" search keeps nothing to continue from.
  qvcda("continue", cases[0].names, true, status);
  EXPECT_EQ(status.text(), "E-PreviousAction problem");
}

// The table that "all" keeps for "continue" has three slots for each of its three names. A "continue" given a
// longer list fills it with positions past its size; the next lookup meets one and stops as an internal error
// instead of probing for a free slot that is no longer there.
TEST_F(Utilities, ADuplicateSearchRefusesATableThatHoldsPositionsPastItsSize) {
  const std::vector<std::string_view> kept{"A", "A", "B"};
  const std::optional<Duplicate> first = qvcda("all", kept, false, status);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->duplicate_position, 2);
  const std::vector<std::string_view> longer{"A", "A", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", "C11"};
  EXPECT_FALSE(qvcda("continue", longer, false, status));
  EXPECT_EQ(status.text(), "E-Q out of range");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string shown = terminal();
  const std::size_t inner = shown.find("(ERROR RETURN FROM ROUTINE: QVHASHPR)");
  ASSERT_NE(inner, std::string::npos) << shown;
  EXPECT_NE(shown.find("(ERROR RETURN FROM ROUTINE: QVCDA)", inner), std::string::npos) << shown;
}

// A search keeps its table for "continue" only while it has found a duplicate before the last name; one that
// finds nothing releases it, also a "continue" given a list whose names it has all entered already.
TEST_F(Utilities, ADuplicateSearchKeepsItsTableOnlyAfterADuplicateBeforeTheLastName) {
  struct Call {
    std::string_view action;
    std::vector<std::string_view> names;
    std::pair<int, int> found;
    bool table_kept;
  };
  const std::vector<std::vector<Call>> sequences = {
      {{"all", {"A", "A", "B"}, {1, 2}, true}},
      {{"all", {"A", "B", "A"}, {1, 3}, false}},
      {{"all", {"A", "B"}, {0, 0}, false}},
      {{"first", {"A", "A", "B"}, {1, 2}, false}},
      {{"all", {"A", "A", "B"}, {1, 2}, true}, {"continue", {"A"}, {0, 0}, false}},
      {{"all", {"A", "A", "B", "A", "C"}, {1, 2}, true},
       {"continue", {"A", "A", "B", "A", "C"}, {1, 4}, true},
       {"continue", {"A", "A", "B", "A", "C"}, {0, 0}, false}},
  };
  for (const std::vector<Call>& sequence : sequences) {
    for (const Call& call : sequence) {
      SCOPED_TRACE(concat(call.action, " ", std::to_string(call.names.size())));
      const Duplicate found = qvcda(call.action, call.names, false, status).value_or(Duplicate{0, 0});
      EXPECT_EQ(std::pair(found.first_position, found.duplicate_position), call.found);
      EXPECT_EQ(qvdup1::hashtable.allocated(), call.table_kept);
      EXPECT_FALSE(status.failed()) << status.text();
    }
  }
}

// An all-blank name hashes as one blank (code 32), so here it shares no slot with B (code 66) in the six
// slots of two names, and the search counts no probe past a taken slot.
TEST_F(Utilities, DuplicateSearchHashesABlankNameAsOneBlank) {
  zgdebg::debg(185) = true;
  const std::vector<std::string_view> names{"  ", "B "};
  EXPECT_FALSE(qvcda("first", names, false, status));
  EXPECT_THAT(terminal(), HasSubstr("[QVCDA. SKIPS=0]"));
}

// A search that ignores case hashes each name upper-cased as it stands, without a copy of it: names longer
// than a short text need no memory beyond the table, so no allocation of a lookup can fail past the search's
// trace.
TEST_F(Utilities, ADuplicateSearchIgnoringCaseMakesNoCopyOfALongName) {
  const std::string first(40, 'n');
  const std::string later(40, 'N');
  const std::vector<std::string_view> names{first, "other", later};
  std::optional<Duplicate> found;
  // The room of a 40-character copy and its end.
  const allocations::Refusal refusal =
      allocations::refuse_allocation(first.size() + 1, [&] { found = qvcda("first", names, true, status); });
  EXPECT_FALSE(refusal.thrown);
  EXPECT_FALSE(status.failed()) << status.text();
  ASSERT_TRUE(found);
  EXPECT_EQ(std::pair(found->first_position, found->duplicate_position), std::pair(1, 3));
}

// The line of probes that debug switch 185 asks for is part of the search: a LOG that cannot take it fails the
// search, which passes the error up with its own trace line instead of reporting what it found.
TEST_F(Utilities, ADuplicateSearchWhoseLineOfProbesCannotBeWrittenFails) {
  struct Case {
    std::string_view action;
    std::vector<std::string_view> names;
  };
  const Case cases[] = {{"first", {"A", "B"}}, {"all", {"A", "B", "A"}}, {"first", {"A", "A"}}};
  zgdebg::debg(185) = true;
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.action, " ", std::to_string(c.names.size())));
    status.clear();
    take_terminal();
    EXPECT_FALSE(qvcda(c.action, c.names, false, status));
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    EXPECT_THAT(traced_routines(terminal()), ElementsAre("QVTOW", "QVTOG", "QVTO1", "QVCDA"));
  }
}

// The hash table: "p" makes max(size, 1) empty slots, "d" frees the one that exists and makes it afresh. Freeing
// a table that does not exist, making one that exists or that finds no memory, and any other action are errors.
TEST_F(Utilities, TheDuplicateSearchModuleMakesAndFreesItsTableAndItsListOfNames) {
  using namespace qvdup1;
  struct Case {
    bool table_before;  // a table of 3 slots, with an entry in its first, exists beforehand
    bool limit_memory;
    std::string_view action;
    int size;
    std::string_view status;  // blank when it succeeds
    std::string_view told;
    int slots;  // of the table afterwards; -1 when there is none
  };
  const Case cases[] = {
      {false, false, "p", 4, "", "", 4},
      {false, false, "p", 0, "", "", 1},
      {true, false, "d", -2, "", "", 1},
      {true, false, "d", 5, "", "", 5},
      {false, false, "d", 2, "E-Trying to deallocate something not allocated", "(IOSTAT value is 1.)", -1},
      {true, false, "p", 5, "E-Insufficient memory", "(IOSTAT value is 5014.)", 3},
      {false, true, "p", 1 << 28, "E-Insufficient memory", "(IOSTAT value is 5014.)", -1},
      {true, false, "?", 5, "E-Unexpected ACTION", "internal program error", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.action, " ", std::to_string(c.size)));
#ifdef YARV_UNDER_ADDRESS_SANITIZER
    if (c.limit_memory) continue;  // the sanitizer's allocator stops the process on a refused allocation
#endif
    dallhst();
    if (c.table_before) {
      allhst("p", 3, status);
      hashtable(1) = 2;
    }
    take_terminal();
    status.clear();
    if (c.limit_memory) {
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      allhst(c.action, c.size, status);
    } else {
      allhst(c.action, c.size, status);
    }
    EXPECT_EQ(status.text(), c.status);
    const std::string shown = terminal();
    if (c.status.empty()) {
      EXPECT_EQ(lenhashtable, c.slots);
      EXPECT_THAT(hashtable, ::testing::Each(-1));
    } else {
      EXPECT_THAT(shown, HasSubstr(c.told));
      EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ALLHST)"));
    }
    EXPECT_EQ(hashtable.allocated() ? hashtable.size() : -1, c.slots);
    if (c.table_before && !c.status.empty()) {
      EXPECT_EQ(hashtable(1), 2);
    }
  }
  status.clear();

  // Growing the list keeps its names where they were; its errors are the table's.
  alldup1("p", 2, status);
  dupteststrings(1) = "FIRST";
  dupteststrings(2) = "SECOND";
  alldup1("d", 4, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(dimdupteststrings, 4);
  EXPECT_THAT(dupteststrings, ElementsAre("FIRST", "SECOND", "", ""));
  EXPECT_FALSE(dupteststrings2.allocated());
  alldup1("p", 4, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_THAT(dupteststrings, ElementsAre("FIRST", "SECOND", "", ""));
  status.clear();

  // A search that "all" may continue keeps its table of three slots per name; qvedp1 frees it and the list.
  ASSERT_TRUE(qvcda("all", std::vector<std::string_view>{"A", "A", "B"}, false, status));
  EXPECT_EQ(lenhashtable, 9);
  qvedp1(status);
  EXPECT_EQ(status.text(), "");
  EXPECT_FALSE(hashtable.allocated());
  EXPECT_FALSE(dupteststrings.allocated());
  alldup1("d", 1, status);
  EXPECT_EQ(status.text(), "E-Trying to deallocate something not allocated");
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ALLDUP1)"));
}

// The list of a group's arrays is a little memory of its own: without it an allocator of the duplicate search
// fails as it would without the arrays, with its report and its trace, not by an exception out of it, and a table
// or list that exists is left as it was. A search that cannot have its table passes that failure up.
TEST_F(Utilities, TheDuplicateSearchWithoutMemoryForTheListOfItsArraysReportsItsOwnFailure) {
  using namespace qvdup1;
  const auto nothing = [](Status&) {};
  const struct {
    std::string_view trace;
    std::size_t arrays;
    std::function<void(Status&)> call;
    std::function<void(Status&)> before;
    std::int64_t size;  // of the table or list afterwards; -1 when there is none
  } cases[] = {
      {"ALLHST", 1, [](Status& own) { allhst("p", 3, own); }, nothing, -1},
      {"ALLHST", 1, [](Status& own) { allhst("d", 5, own); }, [](Status& own) { allhst("p", 3, own); }, 3},
      {"ALLDUP1", 1, [](Status& own) { alldup1("p", 2, own); }, nothing, -1},
      {"ALLDUP1", 1, [](Status& own) { alldup1("d", 4, own); }, [](Status& own) { alldup1("p", 2, own); }, 2},
      {"QVCDA", 1, [](Status& own) { qvcda("first", std::vector<std::string_view>{"A", "B", "A"}, false, own); },
       nothing, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.trace, " ", std::to_string(c.size)));
    dallhst();
    dalldup1();
    status.clear();
    c.before(status);
    ASSERT_EQ(status.text(), "");
    const bool table = c.trace != "ALLDUP1";
    if (c.size > 0 && table) hashtable(1) = 2;
    if (c.size > 0 && !table) dupteststrings(1) = "FIRST";
    take_terminal();
    const bool escaped =
        allocations::throws_when_refused(c.arrays * sizeof(GroupMember), [&] { c.call(status); });
    EXPECT_FALSE(escaped);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string told = take_terminal();
    EXPECT_THAT(told, HasSubstr("%% Unable to allocate sufficient memory."));
    EXPECT_THAT(told, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")")));
    if (table) {
      EXPECT_EQ(hashtable.allocated() ? hashtable.size() : -1, c.size);
      if (c.size > 0) {
        EXPECT_EQ(hashtable(1), 2);
      }
    } else {
      EXPECT_EQ(dupteststrings.allocated() ? dupteststrings.size() : -1, c.size);
      if (c.size > 0) {
        EXPECT_EQ(dupteststrings(1).str(), "FIRST");
      }
      EXPECT_FALSE(dupteststrings2.allocated());
    }
  }
  status.clear();
}

TEST_F(Utilities, NamingRules) {
  struct Case {
    const char* kind;
    const char* name;
    bool check_rest;
    const char* message;  // empty for a valid name
  };
  const Case cases[] = {
      {"set element", "A_B@23456789", true, ""},
      {"set element", "1USA", true, "Set element names must begin with a letter."},
      {"Set", "A234567890123", true, "Set names are restricted to 12 characters."},
      {"logical file", "A-B", true, R"(Logical file names can contain only letters, digits, "_" or "@".)"},
      {"logical file", "A-B", false, ""},
      {"set", "    ", false, "Set names must begin with a letter."},
      {"SET ELEMENT", " USA", true, "SET ELEMENT names must begin with a letter."},
      {"logical file", "A2345678901234567890   ", true, ""},
      {"logical file", "A23456789012345678901", false, "Logical file names are restricted to 20 characters."},
      {"complementarity", "A2345678901", true, "Complementarity names are restricted to 10 characters."},
      // The length is tested before the characters.
      {"levels variable", "A-2345678901-", true, "Levels variable names are restricted to 12 characters."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message = c.message[0] == '\0' ? "untouched" : "";
    EXPECT_EQ(qvchname(c.kind, c.name, c.check_rest, message, status), c.message[0] == '\0');
    EXPECT_EQ(message, c.message[0] == '\0' ? "untouched" : c.message);
    EXPECT_FALSE(status.failed());
  }
}

// A kind that no caller can mean is a program error, and the name is then neither accepted nor described.
TEST_F(Utilities, NamingRulesRefuseUnknownAndOverlongKinds) {
  const char* cases[][2] = {{"matrix", "E-Unexpected TypeString: matrix"},
                            {"set element or other", "E-Unexpected TypeString: set element or other"},
                            {"set element of a kind", "E-MaxLenTypeString is too small"},
                            {"logical file         ", ""}};
  for (const auto& c : cases) {
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    std::string message = "untouched";
    EXPECT_EQ(qvchname(c[0], "USA", true, message, status), *c[1] == '\0') << c[0];
    EXPECT_EQ(status.text(), c[1]);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, *c[1] != '\0');
    EXPECT_EQ(message, "untouched");
  }
}

// The sentence of a broken rule and the reason of an unknown kind are made in memory. Every allocation of
// such a check is refused in turn: no std::bad_alloc leaves it, and a refusal that keeps it from its answer
// is its own allocation failure, traced once, with the name not accepted.
TEST_F(Utilities, NamingRulesTakeALackOfMemoryAsTheirOwnFailure) {
  struct Case {
    const char* kind;
    const char* name;
    const char* message;  // the sentence, or for an unknown kind the status
  };
  const Case cases[] = {
      {"set element", "1USA", "Set element names must begin with a letter."},
      {"logical file", "A23456789012345678901", "Logical file names are restricted to 20 characters."},
      {"coefficient", "A-B", R"(Coefficient names can contain only letters, digits, "_" or "@".)"},
      {"a kind none means", "USA", "E-Unexpected TypeString: a kind none means"},
      {"a kind that no caller means", "USA", "E-MaxLenTypeString is too small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const bool known_kind = !std::string_view(c.message).starts_with("E-");
    int refused = 0;
    for (std::size_t size = 1; size <= 256; ++size) {
      status.clear();
      qvbas1::qvinternalerroroccurred = false;
      take_terminal();
      std::string message = "untouched";
      bool valid = true;
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { valid = qvchname(c.kind, c.name, true, message, status); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_FALSE(valid);
      if (status.text() == "E-Insufficient memory") {
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVCHNAME)"), 1) << said;
        EXPECT_THAT(message, ::testing::AnyOf("untouched", c.message));
      } else if (known_kind) {
        EXPECT_TRUE(status.blank()) << status.text();
        EXPECT_EQ(message, c.message);
      } else {
        EXPECT_EQ(status.text(), c.message);
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: QVCHNAME)"), 1) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
  status.clear();
}

TEST_F(Utilities, StringListStopsWithAFailureWhenMisused) {
  using namespace qv_list_str;
  List list = create_list_str(1);
  for (const char* text : {" c", "x", "de"}) list_str_append(list, text);
  list_str_insert(list, "ab", 1);
  list_str_delete(list, 3);
  EXPECT_EQ(join_list_str(list, ','), "ab,c,de");
  EXPECT_EQ(list_str_pop(list), "de");
  try {
    list_str_get(list, 3);
    ADD_FAILURE() << "the run went on";
  } catch (const OrderlyStop& stop) {
    EXPECT_EQ(stop.exit_code, 4);
  }
  EXPECT_THAT(terminal(), HasSubstr("list_get out of bounds"));
}

TEST_F(Utilities, StringListEntriesAreFiftyCharactersAndTheCountOutlivesTheTable) {
  using namespace qv_list_str;
  const std::string a50(50, 'a');
  List list = create_list_str();
  EXPECT_EQ(list.name, "UKNOWN");
  EXPECT_EQ(create_list_str(5, "ROWS").name, "ROWS");
  list_str_append(list, a50 + "0123456789");
  list_str_insert(list, "b", 2);
  list_str_insert(list, "  c", 1);
  list_str_set(list, "d", 3);
  EXPECT_EQ(list_str_get(list, 2).view(), a50);
  EXPECT_EQ(join_list_str(list, '/'), "c/" + a50 + "/d");
  for (int popped = 0; popped < 3; ++popped) list_str_pop(list);
  EXPECT_EQ(list_str_top(list).view(), std::string(50, ' '));
  EXPECT_EQ(list_str_pop(list).view(), std::string(50, ' '));
  EXPECT_EQ(list_str_size(list), 0);
  list_str_append(list, "e");
  list_str_append(list, "f");
  list_str_destroy(list);
  EXPECT_EQ(list_str_size(list), 2);

  // A list that was never created has no table, even after it was cleared: destroying it warns on the
  // standard output alone.
  const int log = open_unit("run.log", "new");
  qvslog(true, log, 'b', status);
  List never;
  EXPECT_EQ(list_str_size(never), -1);
  list_str_clear(never);
  EXPECT_EQ(list_str_size(never), 0);
  take_terminal();
  terminal_line("before");
  list_str_destroy(never);
  EXPECT_EQ(take_terminal(), " before\nWARNING: list is not in use check code for destructor\n");
  EXPECT_EQ(read_file("run.log"), " before\n");
}

// The table doubles when it is full, keeping its entries in place, and clearing keeps the room it has.
TEST_F(Utilities, StringListDoublesItsTableWhenFullAndKeepsItsRoomWhenCleared) {
  using namespace qv_list_str;
  List list = create_list_str();
  EXPECT_EQ(list.table->capacity(), 20u);
  for (int k = 1; k <= 20; ++k) list_str_append(list, std::to_string(k));
  EXPECT_EQ(list.table->capacity(), 20u);
  list_str_append(list, "21");
  EXPECT_EQ(list.table->capacity(), 40u);
  EXPECT_EQ(list_str_size(list), 21);
  for (int k = 1; k <= 21; ++k) EXPECT_EQ(stripped(list_str_get(list, k)), std::to_string(k)) << k;

  list_str_clear(list);
  EXPECT_EQ(list_str_size(list), 0);
  for (int k = 1; k <= 40; ++k) list_str_insert(list, std::to_string(k), 1);
  EXPECT_EQ(list.table->capacity(), 40u);
  EXPECT_EQ(stripped(list_str_get(list, 1)), "40");
  EXPECT_EQ(stripped(list_str_top(list)), "1");
}

// A full table of any capacity is replaced by one of twice the count, by insertion as by appending; the
// growth step itself keeps the entries in their places.
TEST_F(Utilities, StringListGrowsToTwiceItsCount) {
  using namespace qv_list_str;
  List list = create_list_str(3);
  for (const char* text : {"b", "c", "d"}) list_str_append(list, text);
  EXPECT_EQ(list.table->capacity(), 3u);
  list_str_insert(list, "a", 1);
  EXPECT_EQ(list.table->capacity(), 6u);
  for (const char* text : {"e", "f"}) list_str_append(list, text);
  EXPECT_EQ(list.table->capacity(), 6u);
  list_str_insert(list, "x", 4);
  EXPECT_EQ(list.table->capacity(), 12u);
  EXPECT_EQ(join_list_str(list, ','), "a,b,c,x,d,e,f");

  change_volume(list, 25);
  EXPECT_EQ(list.table->capacity(), 25u);
  EXPECT_EQ(list_str_size(list), 7);
  EXPECT_EQ(join_list_str(list, ','), "a,b,c,x,d,e,f");

  // A list made with no room still takes entries; an empty one joins to an empty text.
  List roomless = create_list_str(0);
  EXPECT_EQ(join_list_str(roomless, ','), "");
  for (const char* text : {"b", "c"}) list_str_append(roomless, text);
  list_str_insert(roomless, "a", 1);
  EXPECT_EQ(list_str_size(roomless), 3);
  EXPECT_EQ(join_list_str(roomless, ','), "a,b,c");
}

TEST_F(Utilities, StringListMisuseStopsTheRun) {
  using namespace qv_list_str;
  const std::pair<void (*)(), const char*> cases[] = {
      {[] { List never; list_str_append(never, "x"); }, "list is not initialized"},
      {[] { List never; join_list_str(never, ','); }, "list is not initialized"},
      {[] { List cleared; list_str_clear(cleared); list_str_append(cleared, "x"); }, "list is not initialized"},
      {[] { List list = create_list_str(); list_str_insert(list, "x", 2); }, "entry out of bounds"},
      {[] { List list = create_list_str(); list_str_append(list, "x"); list_str_delete(list, 2); },
       "entry out of bounds"},
      {[] { List list = create_list_str(); list_str_append(list, "x"); list_str_set(list, "y", 2); },
       "xxx entry out of bounds"},
      {[] { List list = create_list_str(); list_str_append(list, "x"); list_str_get(list, 0); },
       "list_get out of bounds"},
      {[] { List list = create_list_str(); list_str_insert(list, "x", 0); }, "entry out of bounds"},
      {[] { List list = create_list_str(); list_str_append(list, "x"); list_str_delete(list, 0); },
       "entry out of bounds"},
      {[] { List list = create_list_str(); list_str_append(list, "x"); list_str_set(list, "y", 0); },
       "xxx entry out of bounds"}};
  for (const auto& [misuse, message] : cases) {
    take_terminal();
    try {
      misuse();
      ADD_FAILURE() << message << ": the run went on";
    } catch (const OrderlyStop& stop) {
      EXPECT_EQ(stop.exit_code, 4) << message;
    }
    EXPECT_THAT(terminal(), HasSubstr(concat("(E-", message, ")"))) << message;
  }
}

TEST_F(Utilities, RandomSequences) {
  nd_random_number::s = {1, 2};
  EXPECT_EQ(nd_random_number::random_str_ch19(), "0000000000008388677");
  EXPECT_THAT(nd_random_number::s, ElementsAre(2, 8388675));
  EXPECT_EQ(nd_random_number::next_random_i8(), 33554692);
  EXPECT_EQ(nd_random_number::next_random_i8(), 70368777736387);

  qvsrnd(true, status);
  EXPECT_TRUE(status.blank()) << status.text();
  const float first = uniform_random();
  EXPECT_NE(uniform_random(), first);
  restore_random_seed();
  EXPECT_EQ(uniform_random(), first);
}

// The state from which a step makes the new state word z, and returns the sum y + |z|, where y = s(2).
std::array<std::int64_t, 2> state_before(std::uint64_t y, std::uint64_t z) {
  const std::uint64_t w = z ^ y ^ (y >> 26);            // = x ^ (x >> 17)
  const std::uint64_t x = w ^ (w >> 17) ^ (w >> 34) ^ (w >> 51);  // = s(1) ^ (s(1) << 23)
  const std::uint64_t first = x ^ (x << 23) ^ (x << 46);
  return {static_cast<std::int64_t>(first), static_cast<std::int64_t>(y)};
}

TEST_F(Utilities, TheMostNegativeIntegerStaysAsItIs) {
  constexpr std::int64_t most_negative = std::numeric_limits<std::int64_t>::min();
  constexpr std::uint64_t two_to_63 = std::uint64_t{1} << 63;
  // A new state word of -2**63 stays negative; the sum with 2 wraps to 2**63 - 2.
  nd_random_number::s = state_before(2, two_to_63);
  EXPECT_EQ(nd_random_number::next_random_i8(), std::numeric_limits<std::int64_t>::max() - 1);
  EXPECT_THAT(nd_random_number::s, ElementsAre(2, most_negative));
  // A sum of 2**63 is the one number that stays negative; its text is its magnitude, in 19 digits.
  nd_random_number::s = state_before(1, two_to_63 - 1);
  EXPECT_EQ(nd_random_number::random_str_ch19(), "9223372036854775808");
  nd_random_number::s = state_before(1, two_to_63 - 1);
  EXPECT_EQ(nd_random_number::next_random_i8(), most_negative);
  EXPECT_THAT(nd_random_number::s, ElementsAre(1, std::numeric_limits<std::int64_t>::max()));
}

TEST_F(Utilities, SeedingsAtDifferentClockCountsGiveDifferentNumbers) {
  nd_random_number::seed_random();
  const std::int64_t first = nd_random_number::next_random_i8();
  // The second seeding waits until the clock has moved on from a reading taken after the first.
  const auto seeded = std::chrono::system_clock::now();
  while (std::chrono::system_clock::now() == seeded) {
  }
  nd_random_number::seed_random();
  EXPECT_NE(nd_random_number::next_random_i8(), first);
  EXPECT_GE(first, 0);
}

TEST_F(Utilities, SleepsLastTheWholeSecondsOfTheirMilliseconds) {
  struct Case {
    int milliseconds;
    double seconds;
  };
  // What a busy machine may add to a sleep, short of the second that would hide a sleep a second too long.
  const double late = std::min(scaled_seconds(0.4), 0.9);
  for (const Case& c : {Case{999, 0.0}, Case{1500, 1.0}}) {
    const auto start = std::chrono::steady_clock::now();
    qvjobs::qvsleep(c.milliseconds);
    const std::chrono::duration<double> slept = std::chrono::steady_clock::now() - start;
    EXPECT_GE(slept.count(), c.seconds) << c.milliseconds;
    EXPECT_LT(slept.count(), c.seconds + late) << c.milliseconds;
  }
}

TEST(MemoryEstimate, SearchBracketsThenBisects) {
  constexpr std::int64_t megabyte = 1048576 / 4;  // in reals
  const struct {
    std::int64_t most;  // the largest trial that succeeds
    std::int64_t low, high;
  } cases[] = {{0, 0, 0},
               {3 * megabyte / 10, megabyte / 4, megabyte / 4},
               {7 * megabyte / 10, megabyte / 2, megabyte / 2},
               {1000 * megabyte, 990 * megabyte, 1000 * megabyte},
               {std::int64_t{1} << 40, 2147483647, 2147483647}};
  for (const auto& c : cases) {
    const std::int64_t found = allocatable_reals([&](std::int64_t reals) { return reals <= c.most; });
    EXPECT_GE(found, c.low) << c.most;
    EXPECT_LE(found, c.high) << c.most;
  }

  // When even a megabyte fails, the trials halve until one succeeds, and one bisection follows.
  std::vector<std::int64_t> trials;
  allocatable_reals([&](std::int64_t reals) {
    trials.push_back(reals);
    return reals <= 3 * megabyte / 10;
  });
  EXPECT_THAT(trials, ElementsAre(megabyte, megabyte / 2, megabyte / 4, 3 * megabyte / 8));
}

TEST_F(Utilities, MemoryEstimate) {
  const float megabytes = qvhmem("at the start");
  EXPECT_GT(megabytes, 100);
  EXPECT_LE(megabytes, 8192);
  EXPECT_THAT(terminal(), HasSubstr("Mb of allocatable memory available\n  at the start.)"));
  // The number is the estimate returned, in one decimal of a text of 9 characters, without its trailing blank.
  Status own;
  const std::string number = rtoch(megabytes, 1, 9, own);
  ASSERT_EQ(number.back(), ' ');
  EXPECT_THAT(terminal(), HasSubstr(concat("\n  (Are approx ", number.substr(0, number.size() - 1),
                                           " Mb of allocatable memory available\n  at the start.)")));
}

}  // namespace
}  // namespace yarv::test
