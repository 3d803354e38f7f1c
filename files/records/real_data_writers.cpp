#include "files/records/real_data_writers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "files/records/record.h"
#include "files/records/vector_records.h"
#include "frame/common/zgdebg.h"

namespace yarv {
namespace {

constexpr int kBlockCapacity = machine::mmrlr - 4;

// A block spans the first `whole` dimensions, `run` indices of the next, and one index of each other.
// The blocks are planned whole from the sizes before a record is written, rather than opened and closed as the
// walk goes: no block dimension, buffer fill or window can then be out of range, nor a window end off the last
// index of its traversal, so the planning and the cutting into blocks cannot fail and take no status.
// plan_blocks and block_of keep the full write's books in place of wr7rbss1: block_of gives at once the
// window that its "st" opened and its "end" moved on.
struct BlockPlan {
  std::size_t whole = 7;
  int run = 1;
  std::int64_t blocks = 1;
};

BlockPlan plan_blocks(const Dimensions7& sizes) {
  const std::int64_t total = value_count(sizes);
  // An empty array is one block of no values whatever the debug switches: lowered, its block dimension could
  // leave it no block at all, a data part that no reader takes.
  if (total == 0) return {};
  const std::int64_t capacity = std::min<std::int64_t>(total, kBlockCapacity);
  BlockPlan plan{.whole = 0};
  std::int64_t spanned = 1;
  while (plan.whole < 7 && spanned * sizes[plan.whole] <= capacity) spanned *= sizes[plan.whole++];
  plan.run = static_cast<int>(capacity / spanned);

  // Debug switches 214 to 218 make the blocks smaller, to exercise the readers.
  for (std::size_t limit = 0; limit <= 4; ++limit) {
    if (zgdebg::debg(214 + limit)) plan.whole = std::min(plan.whole, limit);
  }
  if (plan.whole < 7) {
    plan.blocks =
        value_count(std::span(sizes).subspan(plan.whole + 1)) * ((sizes[plan.whole] - 1) / plan.run + 1);
  }
  return plan;
}

// The first indices and the sizes of block number `block`, counted from 0.
ArrayBlock block_of(const Dimensions7& sizes, const BlockPlan& plan, std::int64_t block) {
  ArrayBlock part = ArrayBlock::whole(sizes);
  for (std::size_t d = plan.whole; d < 7; ++d) {
    const int step = d == plan.whole ? plan.run : 1;
    const int steps = (sizes[d] - 1) / step + 1;
    part.starts[d] = static_cast<int>(block % steps) * step + 1;
    part.counts[d] = std::min(step, sizes[d] - part.starts[d] + 1);
    block /= steps;
  }
  return part;
}

// The product of the sizes with their signs, held within +-kTooManyValues, for the message about a negative size.
std::int64_t signed_product(const Dimensions7& sizes) {
  std::int64_t product = 1;
  for (const int size : sizes) {
    const bool too_large = size != 0 && std::abs(product) > kTooManyValues / std::abs(std::int64_t{size});
    product = too_large ? ((product < 0) != (size < 0) ? -kTooManyValues : kTooManyValues) : product * size;
  }
  return product;
}

void write_full_blocks(int unit, const RealSelection& selection, const Routine& routine) {
  auto cursor = walk_over(selection, routine);
  if (!cursor) return;
  const Dimensions7& sizes = selection.block.counts;
  const BlockPlan plan = plan_blocks(sizes);
  // The number of records is a 4-byte count.
  if (plan.blocks > machine::max_int / 2) return routine.fail("E-Array is too large for one header");
  // The buffer holds the largest block, and is had before the first record: without it, nothing is written.
  // It is had after the selection is checked, so that a faulty call is refused as such whatever memory
  // there is.
  std::vector<float> buffer;
  const std::int64_t total = value_count(sizes);
  if (!make_work_vector(routine, buffer, total == 0 ? 1 : std::min<std::int64_t>(total, kBlockCapacity))) return;
  int krec = static_cast<int>(1 + 2 * plan.blocks);
  if (!OutputRecord::tagged().integer(krec--).integer(7).integers(sizes).write(unit, routine)) return;

  for (std::int64_t block = 0; block < plan.blocks; ++block) {
    const ArrayBlock part = block_of(sizes, plan, block);
    OutputRecord ranges = OutputRecord::tagged();
    ranges.integer(krec--);
    for (std::size_t d = 0; d < 7; ++d)
      ranges.integer(part.starts[d]).integer(part.starts[d] - 1 + part.counts[d]);
    if (!ranges.write(unit, routine)) return;
    // No block holds more values than the buffer, so what a block puts in it never passes its room
    // ("E-TempAPos too large").
    const auto filled = std::span(buffer).first(static_cast<std::size_t>(value_count(part.counts)));
    cursor->gather<float>(selection.values, filled);
    if (!OutputRecord::tagged().integer(krec--).reals(filled).write(unit, routine)) return;
  }
}

void write_sparse_pairs(int unit, const RealSelection& selection, int nonzeros, const Routine& routine) {
  auto cursor = walk_over(selection, routine);
  if (!cursor) return;
  // The pairs are held before anything is written, room for as many as were counted: without the memory for
  // them, the data part is not begun. As in the full write, the selection is checked before the memory is
  // had.
  const std::int64_t capacity = std::max(nonzeros, 1);
  std::vector<int> positions;
  std::vector<float> values;
  if (!make_work_vector(routine, positions, capacity) || !make_work_vector(routine, values, capacity)) return;
  OutputRecord head = OutputRecord::tagged();
  head.integer(nonzeros).integer(machine::chpi).integer(machine::chprl).text("", 80);
  if (!head.write(unit, routine)) return;

  std::int64_t found = 0;
  for (std::int64_t position = 1; position <= cursor->size(); ++position) {
    const float value = selection.values[cursor->next()];
    if (value == 0.0f) continue;
    if (found < capacity) {
      positions[static_cast<std::size_t>(found)] = static_cast<int>(position);
      values[static_cast<std::size_t>(found)] = value;
    }
    ++found;
  }
  if (found != nonzeros) {
    qvto2(" Bad count of non-zero values. Found %i but expected %i.", R"(\x)", " ", " ", found, nonzeros,
          routine.status());
    if (routine.failed()) return;
    return routine.internal_error("E-Bad NUMNZThisHA count");
  }
  wr1irb(unit, positions, values, 1, nonzeros, routine.status());
}

}  // namespace

bool selection_checked(const RealSelection& selection, const Routine& routine) {
  const ArrayBlock& block = selection.block;
  // Every walk refuses a negative size, also one that counts or copies and even when two negative sizes
  // give a positive product: such a block has no values to visit, and a header written with it could not
  // be read back.
  if (value_count(block.counts) < 0) {
    qvto2("SizeToWrite=%i, MMRECL=%i", R"(\x)", " ", " ", signed_product(block.counts), kBlockCapacity,
          routine.status());
    if (!routine.failed()) routine.internal_error("E-MMRECL too small");
    return false;
  }
  for (std::size_t d = 0; d < 7; ++d) {
    if (selection.maps.counts[d] != 0 && block.starts[d] != 1) {
      routine.internal_error("E-Unexpected STx value");
      return false;
    }
  }
  return subset_maps_within_limit(selection.maps, routine);
}

std::optional<BlockCursor> walk_over(const RealSelection& selection, const Routine& routine) {
  if (!selection_checked(selection, routine)) return std::nullopt;
  return checked_cursor(selection.block, selection.values.size(), selection.maps, routine);
}

std::int64_t count_nonzeros(const RealSelection& selection, Status& status) {
  const Routine routine(kWalkerName, status);
  std::int64_t nonzeros = 0;
  // The reports of a faulty selection are made in memory: a lack of memory for one is the walk's own
  // allocation failure, with its trace line, and not an end of the run past them. So in every walk.
  with_work_arrays(routine, [&] {
    auto cursor = walk_over(selection, routine);
    if (!cursor) return;
    for (std::int64_t n = 0; n < cursor->size(); ++n) nonzeros += selection.values[cursor->next()] != 0.0f;
  });
  return nonzeros;
}

void check_walk(const RealSelection& selection, Status& status) {
  const Routine routine(kWalkerName, status);
  with_work_arrays(routine, [&] { walk_over(selection, routine); });
}

bool sparse_enough(std::int64_t nonzeros, const Dimensions7& sizes) {
  // Single precision on purpose: it decides on which side of the threshold an array falls.
  float total = 1.0f;
  for (const int size : sizes) total *= static_cast<float>(size);
  return total != 0.0f && static_cast<float>(nonzeros) / total <= qvbas1::sparsehamaxfraction &&
         total < 2147483648.0f;
}

void write_full_data(int unit, const RealSelection& selection, Status& status) {
  const Routine routine(kWalkerName, status);
  with_work_arrays(routine, [&] { write_full_blocks(unit, selection, routine); });
}

void write_sparse_data(int unit, const RealSelection& selection, int nonzeros, Status& status) {
  const Routine routine(kWalkerName, status);
  with_work_arrays(routine, [&] { write_sparse_pairs(unit, selection, nonzeros, routine); });
  routine.trace();
}

}  // namespace yarv
