#include "files/internal/read_failure.h"
#include "files/records/real_data_parts.h"

#include <algorithm>
#include <cstdlib>

namespace yarv::real_data {
namespace {

constexpr std::string_view kNoRoomLine = R"(\n Not enough room in array to read data.)";
constexpr std::string_view kNoRoom = "E-Not enough room in array";

std::string in_columns(const Dimensions7& numbers) {
  std::string text;
  for (const int number : numbers) text += edit_i(number, 7);
  return text;
}

// How many values come before the one with these indices.
std::int64_t values_before(const Dimensions7& indices, const Dimensions7& sizes) {
  std::int64_t offset = 0;
  for (std::size_t d = 7; d-- > 0;) offset = offset * sizes[d] + indices[d] - 1;
  return offset;
}

}  // namespace

DimensionRecord::DimensionRecord(InputRecord& record) : nrec(record.integer()), ndim(record.integer()) {
  record.integers(std::span(sizes).first(static_cast<std::size_t>(std::clamp(ndim, 0, 7))));
}

bool DimensionRecord::has_seven_sizes(const Routine& routine) const {
  if (ndim == 7) return true;
  refuse_damaged_file(ndim < 1 || ndim > 7 ? "E-DIM out of range" : "E-Unexpected value of DIM", routine);
  return false;
}

void BlockRanges::read(InputRecord& record, std::size_t dimensions) {
  for (std::size_t d = 0; d < dimensions; ++d) {
    first[d] = record.integer();
    last[d] = record.integer();
  }
}

std::int64_t BlockRanges::count() const {
  Dimensions7 lengths{};
  for (std::size_t d = 0; d < 7; ++d) {
    if (first[d] < 1 || last[d] < 0) return -1;
    lengths[d] = last[d] - first[d] + 1;
  }
  return value_count(lengths);
}

std::int64_t BlockRanges::stated_count() const {
  std::int64_t product = 1;
  for (std::size_t d = 0; d < 7; ++d) {
    const std::int64_t length = std::int64_t{last[d]} - first[d] + 1;
    const bool too_large = length != 0 && std::abs(product) > kTooManyValues / std::abs(length);
    product =
        too_large ? ((product < 0) != (length < 0) ? -kTooManyValues : kTooManyValues) : product * length;
  }
  return product;
}

// The position of the first index is worked out whatever the indices, an index beyond its size counting on
// into the next column, as positions are defined; with sizes that multiply to at most an int, it needs more
// than 64 bits only for indices outside the sizes.
bool BlockRanges::starts_after(const Dimensions7& sizes, std::int64_t done) const {
  __int128 offset = 0;
  for (std::size_t d = 7; d-- > 0;) offset = offset * sizes[d] + first[d] - 1;
  return offset == done;
}

// A block's values go to the places that follow those of the blocks read before it, in the order of the walk,
// not to the places that its ranges name: ranges outside the sizes, or a block that is not the one that follows,
// would have its values stored where they do not belong, so both are refused.
bool BlockRanges::continues(const Dimensions7& sizes, std::int64_t done, const Routine& routine) const {
  const std::int64_t values = count();
  const bool inside = std::equal(last.begin(), last.end(), sizes.begin(), std::less_equal<>());
  if (inside && values == 0 && value_count(sizes) == 0) return true;
  if (!inside || values < 1) {
    refuse_damaged_file("E-Block ranges lie outside the array", routine);
    return false;
  }
  if (values_before(first, sizes) == done && values_before(last, sizes) == done + values - 1) return true;
  refuse_damaged_file(done == 0 ? "E-Start pos problem" : "E-Start/end pos problem", routine);
  return false;
}


std::optional<int> read_sparse_head(int unit, const Routine& routine) {
  InputRecord record(unit);
  record.skip(4);
  const int nonzeros = record.integer();
  const int kind_int = record.integer();
  const int kind_real = record.integer();
  record.skip(80);
  if (record.failed(routine)) return std::nullopt;
  if (kind_int != machine::chpi) {
    routine.say(R"( Wrong KIND_INT = %i read from file.\n\x Integer KIND must equal %i.)", kind_int, machine::chpi);
    if (!routine.failed()) refuse_damaged_file("E - Wrong KIND_INT on file", routine);
  } else if (kind_real != machine::chprl) {
    routine.say(R"( Wrong KIND_REAL = %i read from file.\n\x Real KIND should equal %i.)", kind_real,
                machine::chprl);
    if (!routine.failed()) refuse_damaged_file("E - Wrong KIND_REAL on file", routine);
  } else {
    return nonzeros;
  }
  return std::nullopt;
}

bool room_in_array(const ArrayBlock& block, const Routine& routine) {
  // A negative size in the records passes the test of the block's end but makes no block that values could
  // fill: it is reported as no room for the data.
  if (block.fits() && value_count(block.counts) >= 0) return true;
  routine.say(kNoRoomLine);
  routine.say(" Start at positions: %t.", in_columns(block.starts));
  routine.say(" Data size is: %t.", in_columns(block.counts));
  routine.say(" Array size is: %t.", in_columns(block.dims));
  if (!routine.failed()) routine.fail(kNoRoom);
  return false;
}

bool room_in_vector(const Dimensions7& sizes, std::size_t length, int start, const Routine& routine) {
  const std::int64_t count = value_count(sizes);
  // A start before the vector's first value, or a negative size, would place values outside the vector: both
  // are reported as no room for the data.
  if (start >= 1 && count >= 0 && count + start - 1 <= static_cast<std::int64_t>(length)) return true;
  routine.say(kNoRoomLine);
  routine.say(" Start at position %i.", start);
  routine.say(" Data size is: %t", in_columns(sizes));
  routine.say(" Array size is %i.", length);
  if (!routine.failed()) routine.fail(kNoRoom);
  return false;
}

}  // namespace yarv::real_data
