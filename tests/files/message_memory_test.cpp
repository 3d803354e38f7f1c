// The writers and the reader through subsets of real arrays make their messages in memory, as they make their
// records: whichever allocation is refused, the routine ends with its own report and trace line, and no
// std::bad_alloc leaves it.
// (This program's allocator can refuse one request: full_write_memory_test.cpp replaces it.)
#include <functional>
#include <new>

#include "files/records/real_data_readers.h"
#include "files/records/real_data_writers.h"
#include "tests/files/real_array_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::real_arrays {
namespace {

class MessageMemory : public RealArrayTest {
 protected:
  // Refuses each allocation of 1 to 512 bytes in turn during `call`, which must end with `reason` when it has
  // all the memory it needs, and checks that no refusal throws and that each that fails the call leaves the
  // trace of `routine` once. The call is given the unit of a new file a.har, opened and closed with all the
  // memory they need.
  void expect_own_failures(std::string_view routine, std::string_view reason,
                           const std::function<void(int unit)>& call) {
    const std::string trace = concat("(ERROR RETURN FROM ROUTINE: ", routine, ")");
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      allocations::Refusal refusal;
      std::string said;
      with_file("new", [&](int unit) {
        take_terminal();
        refusal = allocations::refuse_allocation(size, [&] { call(unit); });
        said = take_terminal();
      });
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      if (refusal.thrown || !status.failed()) continue;
      EXPECT_EQ(occurrences(said, trace), 1) << said;
    }
    EXPECT_GT(refused, 0);

    // With the memory, the call ends as it does when nothing is refused.
    std::string said;
    with_file("new", [&](int unit) {
      take_terminal();
      call(unit);
      said = take_terminal();
    });
    EXPECT_EQ(status.text(), reason);
    if (!reason.empty()) {
      EXPECT_EQ(occurrences(said, trace), 1) << said;
    }
  }
};

// A sparse header whose line " [Writing sparse header ...]" is said, and which is echoed.
TEST_F(MessageMemory, TheWriterOfAHeaderReportsEveryRefusalItself) {
  qvbas1::echosparseheaderreadswrites = true;
  const Dimensions7 shape = sizes({3, 2, 3});
  const ArrayLabels labels = trade_labels();
  const std::vector<float> zeros(18, 0.0f);
  expect_own_failures("PUT7RESS", "", [&](int unit) {
    put7re(unit, "ABCD", zeros, ArrayBlock::whole(shape), &labels, "long name", true, status);
  });
  EXPECT_EQ(read(Reader::mapped, shape), zeros);
}

// The walker's refusals of faulty calls, each with its report.
TEST_F(MessageMemory, TheWalkerReportsEveryRefusalItself) {
  const std::vector<float> values{1, 2, 3, 4, 5, 6};
  const ArrayBlock block = ArrayBlock::whole(sizes({2, 3}));
  std::vector<float> destination(5);
  const std::vector<int> subsets(61, 1), ssmp{1}, ssmpst{1}, ssios{0};
  const SubsetMaps too_many{{0, -61}, subsets, ssmp, ssmpst, ssios};
  const struct {
    std::string_view reason;
    std::function<void(int unit)> call;
  } cases[] = {
      {"E-DimOutArray is too small", [&](int) { wr7rbss({values, block}, {destination}, status); }},
      {"E-MMRECL too small",
       [&](int) { count_nonzeros({values, {sizes({2, 3}), kOnes7, sizes({-2, 3})}}, status); }},
      {"E-DimSSMPSK in WR7RBSS is too small", [&](int) { count_nonzeros({values, block, too_many}, status); }},
      {"E-Bad NUMNZThisHA count", [&](int unit) { write_sparse_data(unit, {values, block}, 5, status); }},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.reason);
    expect_own_failures("WR7RBSS", entry.reason, entry.call);
  }
}

// The reader through subsets refuses a block of another number of values than the file holds.
TEST_F(MessageMemory, TheReaderThroughSubsetsReportsEveryRefusalItself) {
  Description description;
  description.type = "RL";
  description.ndim = 7;
  description.sizes = sizes({3});
  std::vector<float> values(4, -1.0f);
  expect_own_failures("RD7RBSS", "E-Problem with size of array on file", [&](int unit) {
    rd7rbss(unit, description, values, ArrayBlock::whole(sizes({4})), {}, status);
  });
  EXPECT_EQ(values, std::vector<float>(4, -1.0f));
}

}  // namespace
}  // namespace yarv::test::real_arrays
