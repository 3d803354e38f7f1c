// The readers of real arrays hold records, values and the places of their block in memory: a refusal of that
// memory is the reader's own allocation failure, reported with its trace line.
// (This program's allocator can refuse one request: full_write_memory_test.cpp replaces it.)
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "files/arrays/real_array_reader.h"
#include "tests/files/real_array_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::real_arrays {
namespace {

using MappedReadMemory = RealArrayTest;

TEST_F(MappedReadMemory, WithoutRoomForARecordsValuesTheReadFails) {
  // 1237 values in one block, whose values the reader takes into room for 1237 reals.
  const Dimensions7 shape = sizes({1237});
  qvbas1::sparsehamaxfraction = 0.0f;
  write(shape, counting(shape));
  ASSERT_TRUE(status.blank()) << status.text();
  take_terminal();
  std::vector<float> values(1237, -1.0f);
  const allocations::Refusal refusal = allocations::refuse_allocation(1237 * sizeof(float), [&] {
    with_file("old", [&](int unit) { fgr7cess(unit, "ABCD", values, ArrayBlock::whole(shape), {}, {}, status); });
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: RD7RBSS)"), 1) << said;
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: FGR7CESS)"), 1) << said;

  // With the memory, the same read is whole.
  EXPECT_EQ(read(Reader::mapped, shape), counting(shape));
  EXPECT_TRUE(status.blank()) << status.text();
}

// The block reader holds the places of its block in memory, one for each index of each dimension: a refusal of
// them is its own allocation failure, with its trace line, and the array is left as it was.
TEST_F(MappedReadMemory, WithoutRoomForThePlacesOfItsBlockTheBlockReadFails) {
  const Dimensions7 shape = sizes({1237, 2});
  qvbas1::sparsehamaxfraction = 0.0f;
  write(shape, counting(shape));
  ASSERT_TRUE(status.blank()) << status.text();
  take_terminal();
  std::vector<float> values(2474, -1.0f);
  // The 1237 places of the first dimension are grown one at a time to room for 2048.
  const allocations::Refusal refusal = allocations::refuse_allocation(2048 * sizeof(std::size_t), [&] {
    with_file("old", [&](int unit) { fgr7ce(unit, "ABCD", values, ArrayBlock::whole(shape), {}, status); });
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: FGR7CE)"), 1) << said;
  EXPECT_EQ(values, std::vector<float>(2474, -1.0f));
}

// The header of a labelled array is found, described and its labelling read before the values: whatever memory
// on that way is refused, the reader through subsets ends with its own report and trace line, as the block reader
// does, and no std::bad_alloc leaves it.
TEST_F(MappedReadMemory, WhateverMemoryTheHeaderNeedsIsRefusedTheReadFailsWithItsTrace) {
  const Dimensions7 shape = sizes({3, 2, 3});
  const ArrayLabels labels = trade_labels();
  write(shape, counting(shape), &labels);
  ASSERT_TRUE(status.blank()) << status.text();
  take_terminal();
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    SCOPED_TRACE(size);
    std::vector<float> values(18, -1.0f);
    allocations::Refusal refusal;
    std::string said;
    with_file("old", [&](int unit) {
      take_terminal();
      refusal = allocations::refuse_allocation(size, [&] {
        fgr7cess(unit, "ABCD", values, ArrayBlock::whole(shape), {}, {.labels_wanted = true}, status);
      });
      said = take_terminal();
    });
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    if (refusal.thrown || !status.failed()) continue;
    EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: FGR7CESS)"), 1) << said;
  }
  EXPECT_GT(refused, 0);

  // With the memory, the same read is whole.
  std::vector<float> values(18, -1.0f);
  with_file("old", [&](int unit) {
    fgr7cess(unit, "ABCD", values, ArrayBlock::whole(shape), {}, {.labels_wanted = true}, status);
  });
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(values, counting(shape));
}

// Whatever request of a read through subsets is refused (a later one of a size as well as the first), of the
// full, sparse and matrix forms: the read either fails as a lack of memory, with the reader's trace line once
// and last, or, where the memory was only for a line that then is not shown, reads the whole array. A refused
// buffer of the file is no read error nor a damaged file.
TEST_F(MappedReadMemory, EveryAllocationOfAReadIsTheReadersOwnFailure) {
  const Dimensions7 shape = sizes({5, 8});
  const struct {
    const char* form;
    std::vector<float> values;
  } cases[] = {{"full", counting(shape)}, {"sparse", counting(shape, 7)}, {"matrix", counting(shape)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string_view form = c.form;
    qvbas1::sparsehamaxfraction = form == "sparse" ? 0.5f : 0.0f;
    if (form == "matrix") {
      with_file("new", [&](int unit) { putrv(unit, "ABCD", c.values, 1, {5, 8}, "", status); });
    } else {
      write(shape, c.values);
    }
    ASSERT_TRUE(status.blank()) << status.text();
    ASSERT_EQ(read(Reader::mapped, shape), c.values);
    EXPECT_EQ(header.storage == "SPSE", form == "sparse");
    EXPECT_EQ(header.type == "2R", form == "matrix");
    const auto largest = static_cast<std::size_t>(std::filesystem::file_size("a.har")) + 64;
    int refused = 0;
    for (std::size_t size = 1; size <= largest; ++size) {
      for (std::size_t passed = 0; passed < 3; ++passed) {
        std::vector<float> values(40, -1.0f);
        allocations::Refusal refusal;
        std::string said;
        with_file("old", [&](int unit) {
          take_terminal();
          refusal = allocations::refuse_allocation(
              size, [&] { fgr7cess(unit, "ABCD", values, ArrayBlock::whole(shape), {}, {}, status); },
              passed);
          said = take_terminal();
        });
        if (!refusal.used) continue;
        ++refused;
        SCOPED_TRACE(concat(std::to_string(size), " after ", std::to_string(passed)));
        EXPECT_FALSE(refusal.thrown) << said;
        if (!status.failed()) {
          EXPECT_EQ(values, c.values) << said;
          continue;
        }
        EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
        const std::vector<std::string> routines = traced_routines(said);
        EXPECT_EQ(routines.empty() ? "" : routines.back(), "FGR7CESS") << said;
        EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: FGR7CESS)"), 1) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
}

// A read through subsets that its records end (here a dimension record without its blank tag): whatever
// request on the way is refused, no std::bad_alloc leaves it, and it ends with the reader's trace line once
// and last.
TEST_F(MappedReadMemory, EveryAllocationOfAReadThatTheRecordsEndIsTheReadersOwnFailure) {
  const Dimensions7 shape = sizes({5, 8});
  qvbas1::sparsehamaxfraction = 0.0f;
  Records records = write(shape, counting(shape));
  ASSERT_TRUE(status.blank()) << status.text();
  records.at(2).replace(0, 4, "TAGS");
  write_records("a.har", records);
  read(Reader::mapped, shape);
  ASSERT_EQ(status.text(), "E-Expected blanks not found: TAGS");
  const auto largest = static_cast<std::size_t>(std::filesystem::file_size("a.har")) + 64;
  int refused = 0;
  for (std::size_t size = 1; size <= largest; ++size) {
    for (std::size_t passed = 0; passed < 4; ++passed) {
      std::vector<float> values(40, -1.0f);
      allocations::Refusal refusal;
      std::string said;
      with_file("old", [&](int unit) {
        take_terminal();
        refusal = allocations::refuse_allocation(
            size, [&] { fgr7cess(unit, "ABCD", values, ArrayBlock::whole(shape), {}, {}, status); }, passed);
        said = take_terminal();
      });
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(concat(std::to_string(size), " after ", std::to_string(passed)));
      EXPECT_FALSE(refusal.thrown) << said;
      EXPECT_TRUE(status.failed()) << said;
      const std::vector<std::string> routines = traced_routines(said);
      EXPECT_EQ(routines.empty() ? "" : routines.back(), "FGR7CESS") << said;
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: FGR7CESS)"), 1) << said;
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace yarv::test::real_arrays
