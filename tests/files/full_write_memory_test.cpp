// The full write of a real array takes the memory for its blocks before it writes anything: a refusal of that
// memory is its own allocation failure, and the file holds no part of the data.
#include <new>

#include "files/records/real_data_writers.h"
#include "tests/files/real_array_fixture.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test::real_arrays {
namespace {

using FullWriteMemory = RealArrayTest;

TEST_F(FullWriteMemory, WithoutRoomForItsBlocksNothingIsWritten) {
  const struct {
    Dimensions7 shape;
    std::size_t buffer_values;  // the largest block
  } cases[] = {{sizes({9001}), 7996}, {sizes({3, 4, 5000}), 7996}, {sizes({7, 3}), 21}, {sizes({4, 0}), 1}};
  for (const auto& each : cases) {
    SCOPED_TRACE(::testing::PrintToString(each.shape));
    const std::vector<float> values = counting(each.shape);
    const RealSelection selection{values, ArrayBlock::whole(each.shape)};
    take_terminal();
    with_file("new", [&](int unit) {
      allocations::refused_size = each.buffer_values * sizeof(float);
      write_full_data(unit, selection, status);
      allocations::refused_size = 0;
    });
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = take_terminal();
    EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
    EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: WR7RBSS)"));
    EXPECT_THAT(records_of("a.har"), testing::IsEmpty());

    // With the memory, the same write is whole.
    with_file("new", [&](int unit) { write_full_data(unit, selection, status); });
    EXPECT_TRUE(status.blank()) << status.text();
    EXPECT_FALSE(records_of("a.har").empty());
  }
}

// A record is put together in memory before it is written: when there is no memory for the values record of
// a block, that is the write's own allocation failure too, and no part of that record reaches the file.
TEST_F(FullWriteMemory, WithoutRoomForAValuesRecordItIsNotWritten) {
  const Dimensions7 shape = sizes({7, 3});
  const std::vector<float> values = counting(shape);
  const RealSelection selection{values, ArrayBlock::whole(shape)};
  take_terminal();
  // The record's tag and count (8 bytes), then 21 values, in one growth of the record's text.
  const std::size_t record_text = 4 + 4 + 21 * sizeof(float) + 1;
  allocations::Refusal refusal;
  with_file("new", [&](int unit) {
    refusal = allocations::refuse_allocation(record_text, [&] { write_full_data(unit, selection, status); });
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: WR7RBSS)"));
  // The dimensions and the ranges of the block, and nothing after them.
  EXPECT_EQ(records_of("a.har").size(), 2u);
}

// The labels of an array are measured and written from the caller's element store as it stands: a long name
// of a single element is not copied, so its length asks for no memory that could be refused.
TEST_F(FullWriteMemory, ALongSingleElementNameIsWrittenWithoutACopyOfIt) {
  qvbas1::writehav2char = 'y';
  const std::string name(99, 'n');  // a copy of it would take 100 bytes
  const ArrayLabels labels{.coefficient = "X", .arguments = {{"R", 'e', 1, 1}}, .stel = {name}};
  const Dimensions7 shape = sizes({1});
  Records records;
  const allocations::Refusal refusal =
      allocations::refuse_allocation(name.size() + 1, [&] { records = write(shape, {1}, &labels); });
  EXPECT_FALSE(refusal.thrown);
  ASSERT_TRUE(status.blank()) << status.text();
  // The labelling record holds the name cut to the 40 characters that a version-2 name keeps.
  EXPECT_THAT(records, testing::Contains(HasSubstr(name.substr(0, 40))));
  EXPECT_THAT(records, testing::Not(testing::Contains(HasSubstr(name.substr(0, 41)))));
}

// A header's long name is held with its description before any record is written: without the memory for it,
// the writer reports its own allocation failure and the file holds nothing of the header.
TEST_F(FullWriteMemory, WithoutRoomForTheLongNameNothingIsWritten) {
  qvbas1::writehav2char = 'y';
  const std::string long_name(99, 'L');
  const std::vector<float> values{1, 2};
  const ArrayBlock block = ArrayBlock::whole(sizes({2}));
  take_terminal();
  allocations::Refusal refusal;
  with_file("new", [&](int unit) {
    refusal = allocations::refuse_allocation(long_name.size() + 1, [&] {
      put7re(unit, "ABCD", values, block, nullptr, long_name, false, status);
    });
  });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = take_terminal();
  EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: PUT7RESS)"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: PUT7RE)"));
  EXPECT_THAT(records_of("a.har"), testing::IsEmpty());

  // With the memory, the same header is written whole.
  with_file("new", [&](int unit) { put7re(unit, "ABCD", values, block, nullptr, long_name, false, status); });
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_THAT(read(Reader::vector, sizes({2})), ElementsAre(1, 2));
}

}  // namespace
}  // namespace yarv::test::real_arrays
