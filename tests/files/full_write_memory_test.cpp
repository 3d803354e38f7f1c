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

}  // namespace
}  // namespace yarv::test::real_arrays
