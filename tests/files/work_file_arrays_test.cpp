#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "files/files.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

constexpr int kRecordWords = 200;

// A direct-access work file of 200-word records.
class WorkFileArrays : public RunTest {
 protected:
  WorkFileArrays() {
    unit = new_unit("DWK", status);
    EXPECT_TRUE(opdir(unit, "work.dwk", "new", "unformatted", {.integers = kRecordWords}, status));
  }

  std::vector<int> words(int record, int count) {
    std::string bytes(4 * kRecordWords, '\0');
    EXPECT_EQ(read_direct(unit, record, bytes), iostat::ok);
    std::vector<int> result(static_cast<std::size_t>(count));
    std::memcpy(result.data(), bytes.data(), 4 * static_cast<std::size_t>(count));
    return result;
  }

  static std::vector<float> counting(std::size_t n) {
    std::vector<float> values(n);
    std::iota(values.begin(), values.end(), 1.0f);
    return values;
  }

  int unit = 0;
};

TEST_F(WorkFileArrays, SplitsArraysIntoBlocksOfAtMost180Values) {
  struct Case {
    Dimensions7 sizes;
    int records;
  };
  for (const Case& c :
       {Case{{10, 18, 1, 1, 1, 1, 1}, 2}, Case{{10, 19, 1, 1, 1, 1, 1}, 3}, Case{{181, 1, 1, 1, 1, 1, 1}, 3},
        Case{{500, 3, 1, 1, 1, 1, 1}, 10}, Case{{40, 10, 6, 1, 1, 1, 1}, 19}, Case{{3, 0, 1, 1, 1, 1, 1}, 2},
        Case{{1, 1, 1, 1, 1, 1, 1}, 2}}) {
    EXPECT_EQ(chain_records(c.sizes, kRecordWords), c.records) << c.sizes[0] << "x" << c.sizes[1];
  }
}

// The records of the chain, word by word: the header, then per block its count-down, the ranges of the first
// two dimensions (those after are (1, 1)) and its first and last values, which count the array's elements
// from 1.
TEST_F(WorkFileArrays, EachBlockHoldsTheRangesItCoversAndTheirValues) {
  struct Block {
    int countdown, first1, last1, first2, last2;
    float first_value, last_value;
  };
  const struct Case {
    Dimensions7 sizes;
    std::vector<Block> blocks;
  } cases[] = {
      {{10, 18, 1, 1, 1, 1, 1}, {{1, 1, 10, 1, 18, 1, 180}}},
      {{10, 19, 1, 1, 1, 1, 1}, {{2, 1, 10, 1, 18, 1, 180}, {1, 1, 10, 19, 19, 181, 190}}},
      {{181, 1, 1, 1, 1, 1, 1}, {{2, 1, 180, 1, 1, 1, 180}, {1, 181, 181, 1, 1, 181, 181}}},
      {{1, 1, 1, 1, 1, 1, 1}, {{1, 1, 1, 1, 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sizes[0] << "x" << c.sizes[1]);
    const std::vector<float> values = counting(static_cast<std::size_t>(c.sizes[0] * c.sizes[1]));
    const int first_record = 3;
    wr7rm(unit, "dir", first_record, c.sizes, values, kOnes7, c.sizes, kRecordWords, status);
    ASSERT_FALSE(status.failed()) << status.text();
    const int blocks = static_cast<int>(c.blocks.size());
    EXPECT_THAT(words(first_record, 9), ElementsAre(blocks + 1, 7, c.sizes[0], c.sizes[1], 1, 1, 1, 1, 1));
    for (int b = 0; b < blocks; ++b) {
      const Block& want = c.blocks[static_cast<std::size_t>(b)];
      const std::vector<int> found = words(first_record + 1 + b, kRecordWords);
      EXPECT_THAT(std::vector<int>(found.begin(), found.begin() + 15),
                  ElementsAre(want.countdown, want.first1, want.last1, want.first2, want.last2, 1, 1, 1, 1, 1,
                              1, 1, 1, 1, 1))
          << "block " << b + 1;
      const int count = (want.last1 - want.first1 + 1) * (want.last2 - want.first2 + 1);
      EXPECT_EQ(std::bit_cast<float>(found[15]), want.first_value) << "block " << b + 1;
      EXPECT_EQ(std::bit_cast<float>(found[static_cast<std::size_t>(14 + count)]), want.last_value)
          << "block " << b + 1;
    }
    std::vector<float> back(values.size(), -1.0f);
    r7rdc(unit, first_record, c.sizes, back, kOnes7, c.sizes, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(back, values);
  }
}

TEST_F(WorkFileArrays, WritesTheWorkedExampleAndReadsItBack) {
  const Dimensions7 sizes{500, 3, 1, 1, 1, 1, 1};
  const std::vector<float> values = counting(1500);
  wr7rm(unit, "dir", 5, sizes, values, kOnes7, sizes, kRecordWords, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(words(5, 9), ElementsAre(10, 7, 500, 3, 1, 1, 1, 1, 1));
  // The fourth block: count-down 6, the first chunk of index 2 of dimension 2.
  EXPECT_THAT(words(9, 7), ElementsAre(6, 1, 180, 2, 2, 1, 1));
  EXPECT_EQ(std::bit_cast<float>(words(9, 16)[15]), 501.0f);
  EXPECT_THAT(words(14, 1), ElementsAre(1));

  std::vector<float> back(1500, -1.0f);
  r7rdc(unit, 5, sizes, back, kOnes7, sizes, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(back, values);
}

TEST_F(WorkFileArrays, KeepsAPartOfALargerArrayAndSplitsALaterDimension) {
  // The part (2..41, 1..10, 1..6) of a (50, 10, 6) array.
  const Dimensions7 dims{50, 10, 6, 1, 1, 1, 1};
  const Dimensions7 sizes{40, 10, 6, 1, 1, 1, 1};
  const Dimensions7 starts{2, 1, 1, 1, 1, 1, 1};
  const std::vector<float> values = counting(3000);
  wr7rm(unit, "dir", 1, dims, values, starts, sizes, kRecordWords, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(words(2, 7), ElementsAre(18, 1, 40, 1, 4, 1, 1));  // P = 4 indices of dimension 2
  EXPECT_THAT(words(4, 7), ElementsAre(16, 1, 40, 9, 10, 1, 1));
  EXPECT_THAT(words(5, 7), ElementsAre(15, 1, 40, 1, 4, 2, 2));
  std::vector<float> back(2400, 0.0f);
  r7rdc(unit, 1, sizes, back, kOnes7, sizes, status);
  ASSERT_FALSE(status.failed()) << status.text();
  for (int k = 1; k <= 6; ++k) {
    for (int j = 1; j <= 10; ++j) {
      for (int i = 1; i <= 40; ++i) {
        const auto kept = static_cast<std::size_t>((i - 1) + 40 * (j - 1) + 400 * (k - 1));
        const auto original = static_cast<std::size_t>(i + 50 * (j - 1) + 500 * (k - 1));
        ASSERT_EQ(back[kept], values[original]) << i << "," << j << "," << k;
      }
    }
  }
}

// Sizes (100, 2, 1, 3, 1, 1, 2): 200 values pass 180 at dimension 2, so each block holds one index of it, and
// the dimensions after it run with dimension 7 outermost and dimension 3 innermost: twelve blocks.
TEST_F(WorkFileArrays, TheDimensionsAfterTheSplitRunWithTheLastOutermost) {
  const Dimensions7 sizes{100, 2, 1, 3, 1, 1, 2};
  const std::vector<float> values = counting(1200);
  wr7rm(unit, "dir", 2, sizes, values, kOnes7, sizes, kRecordWords, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(words(2, 9), ElementsAre(13, 7, 100, 2, 1, 3, 1, 1, 2));
  struct Block {
    int number, index2, index4, index7;
  };
  for (const Block& b : {Block{1, 1, 1, 1}, Block{2, 2, 1, 1}, Block{3, 1, 2, 1}, Block{6, 2, 3, 1},
                         Block{7, 1, 1, 2}, Block{12, 2, 3, 2}}) {
    const std::vector<int> found = words(2 + b.number, 16);
    EXPECT_THAT(std::vector<int>(found.begin(), found.begin() + 15),
                ElementsAre(13 - b.number, 1, 100, b.index2, b.index2, 1, 1, b.index4, b.index4, 1, 1, 1, 1,
                            b.index7, b.index7))
        << "block " << b.number;
    // The first value is element (1, index2, 1, index4, 1, 1, index7), counted from 1.
    const int first = 1 + 100 * (b.index2 - 1) + 200 * (b.index4 - 1) + 600 * (b.index7 - 1);
    EXPECT_EQ(std::bit_cast<float>(found[15]), static_cast<float>(first)) << "block " << b.number;
  }
  std::vector<float> back(1200, -1.0f);
  r7rdc(unit, 2, sizes, back, kOnes7, sizes, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(back, values);
}

TEST_F(WorkFileArrays, AnEmptyArrayIsAHeaderAndOneBlockWithoutValues) {
  const Dimensions7 sizes{3, 0, 1, 1, 1, 1, 1};
  wr7rm(unit, "dir", 1, sizes, std::vector<float>{}, kOnes7, sizes, kRecordWords, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(words(1, 4), ElementsAre(2, 7, 3, 0));
  EXPECT_THAT(words(2, 5), ElementsAre(1, 1, 3, 1, 0));
}

TEST_F(WorkFileArrays, RefusesWhatItCannotWriteAndSizesNotExpected) {
  const Dimensions7 sizes{2, 1, 1, 1, 1, 1, 1};
  const std::vector<float> values{1.0f, 2.0f};
  wr7rm(unit, "seq", 1, sizes, values, kOnes7, sizes, kRecordWords, status);
  EXPECT_EQ(status.text(), "E-Unexpected access type");
  status.clear();
  wr7rm(unit, "dir", 1, sizes, values, kOnes7, sizes, 20, status);
  EXPECT_EQ(status.text(), "E-MMRECL too small");
  status.clear();
  wr7rm(unit, "dir", 1, sizes, values, kOnes7, {3, 1, 1, 1, 1, 1, 1}, kRecordWords, status);
  EXPECT_TRUE(status.failed());  // beyond the declared sizes
  status.clear();
  wr7rm(unit, "dir", 1, sizes, values, kOnes7, sizes, kRecordWords, status);
  ASSERT_FALSE(status.failed());
  std::vector<float> back(3);
  r7rdc(unit, 1, {3, 1, 1, 1, 1, 1, 1}, back, kOnes7, {3, 1, 1, 1, 1, 1, 1}, status);
  EXPECT_EQ(status.text(), "E-Sizes not as expected");
  EXPECT_THAT(back, ElementsAre(1.0f, 2.0f, 0.0f));
}

// A record longer than the file's is a write that fails: the report names that record, and the chain
// ends there.
TEST_F(WorkFileArrays, ReportsTheRecordThatCouldNotBeWritten) {
  const Dimensions7 sizes{400, 1, 1, 1, 1, 1, 1};
  const std::vector<float> values = counting(400);
  wr7rm(unit, "dir", 7, sizes, values, kOnes7, sizes, 2 * kRecordWords, status);
  EXPECT_TRUE(status.failed());
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr(" Writing to record number 8.\n"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: WR7RM)"));
  EXPECT_LT(shown.find("Writing to record number 8."), shown.find("WR7RM")) << shown;
  // The header, for two blocks of up to 380 values, went to the file before the first block failed.
  EXPECT_THAT(words(7, 3), ElementsAre(3, 7, 400));
}

// The line that names the record that could not be written is a message of its own shape: when the LOG cannot
// take it, that message's trace line comes before the writer's, and the status is that of the write error.
TEST_F(WorkFileArrays, AFullLogWhileNamingTheFailedRecordIsTracedThroughTheMessage) {
  const Dimensions7 sizes{400, 1, 1, 1, 1, 1, 1};
  const std::vector<float> values = counting(400);
  const auto write = [&] { wr7rm(unit, "dir", 7, sizes, values, kOnes7, sizes, 2 * kRecordWords, status); };
  const std::string_view line = " Writing to record number 8.";
  const std::int64_t room = room_halfway_into(line, write, status, "E-WRITE ERROR");
  ASSERT_GE(room, 0);
  take_terminal();
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    write();
  }
  EXPECT_EQ(status.text(), "E-WRITE ERROR");
  const std::string shown = take_terminal();
  const std::vector<std::string> routines = traced_routines(shown);
  const auto message = std::ranges::find(routines, "QVTO1");
  ASSERT_NE(message, routines.end()) << shown;
  ASSERT_NE(message, routines.begin()) << shown;
  EXPECT_EQ(*(message - 1), "QVTOG") << shown;
  EXPECT_EQ(routines.back(), "WR7RM") << shown;
}

// A block record is put together in memory before it is written: when there is no memory for it to grow in,
// that is the write's own allocation failure, and neither that record nor a part of it reaches the file.
TEST_F(WorkFileArrays, WithoutRoomForABlockRecordItIsNotWritten) {
  const Dimensions7 sizes{10, 18, 1, 1, 1, 1, 1};
  const std::vector<float> values = counting(180);
  wr7rm(unit, "dir", 1, sizes, values, kOnes7, {1, 1, 1, 1, 1, 1, 1}, kRecordWords, status);
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  // The block's count-down and its first three range numbers fill the record's text of 15 characters; the
  // next growth (to 30) still holds the fourteen range numbers, and the one after it (to 60) is refused.
  const allocations::Refusal refusal = allocations::refuse_allocation(
      61, [&] { wr7rm(unit, "dir", 1, sizes, values, kOnes7, sizes, kRecordWords, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: WR7RM)"));
  // The header went to record 1; record 2 still holds the block of the one-value chain written before.
  EXPECT_THAT(words(1, 4), ElementsAre(2, 7, 10, 18));
  EXPECT_THAT(words(2, 2), ElementsAre(1, 1));
  EXPECT_EQ(std::bit_cast<float>(words(2, 16)[15]), 1.0f);
}

// The record is padded to the file's record length in memory: without memory for that, the record is not
// written, and that is the writer's own allocation failure, not a write error that asks whether the disk is
// full.
TEST_F(WorkFileArrays, WithoutRoomToPadARecordItIsNotWritten) {
  const Dimensions7 sizes{10, 18, 1, 1, 1, 1, 1};
  const std::vector<float> values = counting(180);
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(4 * kRecordWords + 1, [&] {
    wr7rm(unit, "dir", 3, sizes, values, kOnes7, sizes, kRecordWords, status);
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(shown, Not(HasSubstr("Writing to record number")));
  EXPECT_THAT(shown, Not(HasSubstr("Is the disk full?")));
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: WR7RM)"), 1) << shown;
}

// Every allocation that the writer and the reader make (records put together and padded, the line that names
// a record that could not be written, the error reports) is refused in turn, on a sound call and on one that
// fails: each refusal is the routine's own failure, traced once under its name, and no std::bad_alloc leaves
// it.
TEST_F(WorkFileArrays, EveryAllocationIsTheRoutinesOwnFailure) {
  const Dimensions7 sizes{400, 1, 1, 1, 1, 1, 1};
  const Dimensions7 other{401, 1, 1, 1, 1, 1, 1};
  const std::vector<float> values = counting(401);
  std::vector<float> back(401);
  struct Case {
    std::string_view routine;
    std::function<void()> call;
    std::string_view outcome;  // the status of the call when nothing is refused
  };
  const Case cases[] = {
      {"WR7RM", [&] { wr7rm(unit, "dir", 3, sizes, values, kOnes7, sizes, kRecordWords, status); }, ""},
      {"WR7RM", [&] { wr7rm(unit, "dir", 7, sizes, values, kOnes7, sizes, 2 * kRecordWords, status); },
       "E-WRITE ERROR"},
      {"WR7RM", [&] { wr7rm(unit, "dir", 3, sizes, values, kOnes7, sizes, 20, status); },
       "E-MMRECL too small"},
      {"R7RDC", [&] { r7rdc(unit, 3, other, back, kOnes7, sizes, status); }, ""},
      {"R7RDC", [&] { r7rdc(unit, 3, other, back, kOnes7, other, status); }, "E-Sizes not as expected"},
  };
  wr7rm(unit, "dir", 3, sizes, values, kOnes7, sizes, kRecordWords, status);
  ASSERT_TRUE(status.blank()) << status.text();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.routine << " " << c.outcome);
    int refused = 0;
    for (std::size_t size = 1; size <= 4 * kRecordWords * 2 + 100; ++size) {
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.call);
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0);
    status.clear();
    c.call();
    EXPECT_EQ(status.text(), c.outcome);
    // The sound chain at record 3 stays for the reader.
    status.clear();
    wr7rm(unit, "dir", 3, sizes, values, kOnes7, sizes, kRecordWords, status);
    ASSERT_TRUE(status.blank()) << status.text();
  }
}

}  // namespace
}  // namespace yarv::test
