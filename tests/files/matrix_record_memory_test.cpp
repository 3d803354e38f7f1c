// The matrix records hold the split of a matrix, the tally of the elements read and each record in memory: a
// refusal of that memory is the writer's or reader's own allocation failure, reported with its trace line.
// (This program's allocator can refuse one request: full_write_memory_test.cpp replaces it.)
#include <functional>
#include <new>

#include "files/records/matrix_records.h"
#include "tests/files/header_file_test.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::header_files {
namespace {

using MatrixRecordMemory = HeaderFileTest;

TEST_F(MatrixRecordMemory, ARefusedWorkArrayIsTheRoutinesOwnAllocationFailure) {
  // A 100 x 200 matrix is read back with a tally of one bit per element (313 words of 8 bytes); a 7992 x 5 one
  // is written in 10 records, whose split grows to room for 16 blocks of four integers.
  const struct {
    const char* routine;
    MatrixSize size;
    std::size_t refused;
    bool reading;
  } cases[] = {{"XR2R1B", {100, 200}, 313 * 8, true}, {"XW1R2B", {7992, 5}, 16 * 4 * sizeof(int), false}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.routine);
    const std::vector<float> values = counting(sizes({each.size.rows, each.size.columns}));
    const Records sound = written_by([&](int unit) { xw1r2b(unit, values, 1, each.size, status); });
    ASSERT_TRUE(status.blank()) << status.text();
    std::vector<float> read(values.size());
    MatrixSize found;
    const auto call = [&] {
      if (each.reading) {
        outcome(sound, [&](int unit) { found = xr2r1b(unit, read, 1, status); });
      } else {
        take_terminal();
        with_file("new", [&](int unit) { xw1r2b(unit, values, 1, each.size, status); });
      }
    };
    const allocations::Refusal refusal = allocations::refuse_allocation(each.refused, call);
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
    EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", each.routine, ")")), 1) << said;
    // The reader still tells the size of the first record; the writer has written nothing.
    if (each.reading) {
      EXPECT_EQ(found, each.size);
    } else {
      EXPECT_THAT(records_of("a.har"), testing::IsEmpty());
    }

    // With the memory, the same call is whole.
    status.clear();
    call();
    EXPECT_TRUE(status.blank()) << status.text();
    if (each.reading) {
      EXPECT_EQ(read, values);
    } else {
      EXPECT_EQ(records_of("a.har"), sound);
    }
  }
}

// A place or a size that no matrix can have is the caller's fault, reported by the failed check; without the
// memory for that report the writer or reader fails all the same, with its own allocation failure and trace.
TEST_F(MatrixRecordMemory, AReportOfAFaultyPlaceOrSizeWithoutMemoryIsTheRoutinesOwnFailure) {
  const std::vector<float> values(4);
  const std::vector<int> integers(4);
  std::vector<float> read(4);
  const Records sound = written_by([&](int unit) { xw1r2b(unit, values, 1, {2, 2}, status); });
  ASSERT_TRUE(status.blank()) << status.text();
  using Call = std::function<void(int unit)>;
  const struct {
    const char* routine;
    const char* code;
    Call call;
  } cases[] = {
      {"XW1R2B", "E 1 120",
       [&](int unit) {
         xw1r2b(unit, values, 1, {-1, 2}, status);
       }},
      {"XW1R2B", "E 1 140",
       [&](int unit) {
         xw1r2b(unit, values, 2, {2, 2}, status);
       }},
      {"XW2I2B", "E 1 170",
       [&](int unit) {
         xw2i2b(unit, integers, {{2, 2}, 2, 1}, {2, 2}, status);
       }},
      {"XR2R1B", "E 1 110", [&](int unit) { xr2r1b(unit, read, 0, status); }},
      {"XR2R2B", "E 1 120",
       [&](int unit) {
         xr2r2b(unit, read, {{2, 2}, 1, 0}, status);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.routine, " ", c.code));
    status.clear();
    ASSERT_EQ(outcome(sound, c.call), trimmed(dcdev(c.code)));
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      status.clear();
      allocations::Refusal refusal;
      outcome(sound,
              [&](int unit) { refusal = allocations::refuse_allocation(size, [&] { c.call(unit); }); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      if (status.text() == "E-Insufficient memory") {
        EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
  qvbas1::qvinternalerroroccurred = false;
}

}  // namespace
}  // namespace yarv::test::header_files
