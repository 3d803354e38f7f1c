#include "files/records/work_file_arrays.h"

#include <algorithm>
#include <vector>

#include "files/records/real_data_readers.h"
#include "files/records/record.h"

namespace yarv {
namespace {

// Words of a block record besides its values: the count-down, the fourteen range numbers, and room to spare.
constexpr int kBlockOverhead = 20;

// How an array is cut into blocks: dimension `split` (0-based) in runs of `run` indices, the dimensions
// before it whole and those after it one index at a time. `split` is 7 when the array is one block.
struct Split {
  std::size_t split = 7;
  std::int64_t run = 1;
  std::int64_t blocks = 1;
};

Split split_of(const Dimensions7& sizes, std::int64_t capacity) {
  if (std::ranges::any_of(sizes, [](int size) { return size == 0; })) return {};
  std::int64_t before = 1;
  for (std::size_t d = 0; d < sizes.size(); ++d) {
    if (before * sizes[d] > capacity) {
      Split split{.split = d, .run = std::max<std::int64_t>(capacity / before, 1)};
      split.blocks = (sizes[d] - 1) / split.run + 1;
      for (std::size_t later = d + 1; later < sizes.size(); ++later) split.blocks *= sizes[later];
      return split;
    }
    before *= sizes[d];
  }
  return {};
}

// The memory place, counted from 0, of the element at these 1-based indices within the part written.
std::int64_t place_of(const Dimensions7& dims, const Dimensions7& starts, const Dimensions7& indices) {
  std::int64_t place = 0;
  std::int64_t stride = 1;
  for (std::size_t d = 0; d < dims.size(); ++d) {
    place += (starts[d] + indices[d] - 2) * stride;
    stride *= dims[d];
  }
  return place;
}

class ChainWriter {
 public:
  ChainWriter(int unit, int record, const Routine& routine)
      : unit_(unit), record_(record), routine_(routine) {}

  bool write(const OutputRecord& output) {
    // A record that had no memory to grow in is short of its fields: it is not written, and the lack of
    // memory is this routine's own failure.
    if (output.refused()) {
      fail_allocation(routine_);
      return false;
    }
    const int status_value = write_direct(unit_, record_, output.bytes());
    // A record that had no memory to be padded or buffered in is a lack of memory as well, not a write error
    // that asks whether the disk is full.
    if (status_value == iostat::allocation_failed) {
      fail_allocation(routine_);
      return false;
    }
    if (status_value != iostat::ok) {
      // A LOG that cannot take the line naming the record does not keep the write error from being reported:
      // the status is that of the failed write.
      qvto1(" Writing to record number %i.", " ", record_, routine_.status());
      qvwerr(unit_, status_value, routine_.status());
      routine_.fail_as_reported();
      return false;
    }
    ++record_;
    return true;
  }

 private:
  int unit_;
  int record_;
  const Routine& routine_;
};

void write_chain(int unit, std::string_view access, int record, const Dimensions7& dims,
                 std::span<const float> array, const Dimensions7& starts, const Dimensions7& sizes,
                 int record_words, const Routine& routine) {
  if (access != "dir") return routine.fail("E-Unexpected access type");
  const std::int64_t capacity = static_cast<std::int64_t>(record_words) - kBlockOverhead;
  if (capacity <= 0) return routine.internal_error("E-MMRECL too small");
  // Mends reading outside the caller's array: a part that does not lie within its declared sizes, or declared
  // sizes that the array itself is too short for, are refused before a record is written.
  for (std::size_t d = 0; d < dims.size(); ++d) {
    if (sizes[d] < 0 || starts[d] < 1 || (sizes[d] > 0 && starts[d] + sizes[d] - 1 > dims[d])) {
      return routine.internal_error("E-Array part outside its declared sizes");
    }
  }
  const bool empty = std::ranges::any_of(sizes, [](int size) { return size == 0; });
  if (!empty && place_of(dims, starts, sizes) >= std::ssize(array)) {
    return routine.internal_error("E-Array shorter than its declared sizes");
  }
  const Split split = split_of(sizes, capacity);
  // The count-downs are 32-bit words: a chain of more records than they can count would write wrapped
  // count-downs, so it is refused before its first record, with the status of a wrong count-down.
  if (split.blocks + 1 > std::numeric_limits<int>::max()) return routine.internal_error("E-Unexpected KREC");

  ChainWriter writer(unit, record, routine);
  OutputRecord head;
  head.integer(static_cast<int>(split.blocks + 1)).integer(7).integers(sizes);
  if (!writer.write(head)) return;

  int countdown = static_cast<int>(split.blocks);
  const auto write_block = [&](const Dimensions7& first, const Dimensions7& last) {
    OutputRecord block;
    block.integer(countdown--);
    for (std::size_t d = 0; d < 7; ++d) block.integer(first[d]).integer(last[d]);
    // The values of the block, dimension 1 fastest.
    Dimensions7 index = first;
    while (!empty) {
      block.real(array[static_cast<std::size_t>(place_of(dims, starts, index))]);
      std::size_t d = 0;
      while (d < 7 && index[d] == last[d]) {
        index[d] = first[d];
        ++d;
      }
      if (d == 7) break;
      ++index[d];
    }
    return writer.write(block);
  };

  if (split.split == 7) {
    Dimensions7 first = kOnes7;
    if (!write_block(first, sizes)) return;
  } else {
    const std::size_t s = split.split;
    Dimensions7 outer = kOnes7;  // the indices of the dimensions after s
    for (;;) {
      for (std::int64_t start = 1; start <= sizes[s]; start += split.run) {
        Dimensions7 first = kOnes7;
        Dimensions7 last = sizes;
        first[s] = static_cast<int>(start);
        last[s] = static_cast<int>(std::min<std::int64_t>(start + split.run - 1, sizes[s]));
        for (std::size_t d = s + 1; d < 7; ++d) first[d] = last[d] = outer[d];
        if (!write_block(first, last)) return;
      }
      std::size_t d = s + 1;
      while (d < 7 && outer[d] == sizes[d]) {
        outer[d] = 1;
        ++d;
      }
      if (d >= 7) break;
      ++outer[d];
    }
  }
  if (countdown != 0) routine.internal_error("E-Unexpected KREC");
}

}  // namespace

std::int64_t chain_records(const Dimensions7& sizes, int record_words) {
  return split_of(sizes, record_words - kBlockOverhead).blocks + 1;
}

void wr7rm(int unit, std::string_view access, int record, const Dimensions7& dims,
           std::span<const float> array, const Dimensions7& starts, const Dimensions7& sizes,
           int record_words, Status& status) {
  const Routine routine("WR7RM", status);
  // The line that names a record that could not be written and the internal-error notice are made in memory:
  // a lack of memory for one is this writer's own allocation failure, with its trace line, not an exception
  // out of it.
  with_work_arrays(
      routine, [&] { write_chain(unit, access, record, dims, array, starts, sizes, record_words, routine); });
}

void r7rdc(int unit, int record, const Dimensions7& dims, std::span<float> array, const Dimensions7& starts,
           const Dimensions7& expected, Status& status) {
  const Routine routine("R7RDC", status);
  // As in wr7rm: a lack of memory that the read lets out is this reader's own allocation failure.
  with_work_arrays(routine, [&] {
    const Dimensions7 found = rd7rm(unit, record, array, dims, starts, status);
    if (routine.failed()) return;
    if (found != expected) routine.fail("E-Sizes not as expected");
  });
}

}  // namespace yarv
