// Where the Data Work file keeps each updated coefficient's values from one pass to the next.
#include <cstdint>
#include <limits>

#include "generated/backsolve_update/backsolve_update.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// The records of a chain on the Data Work file: a head and its blocks, each block at most kBlockValues values.
constexpr int kRecordWords = 200;
constexpr std::int64_t kBlockValues = kRecordWords - 20;

std::int64_t records_of(const Dimensions7& sizes) {
  std::int64_t count = 1;
  for (const int size : sizes) {
    if (size <= 0) return 2;
    count *= size;
  }
  if (count <= kBlockValues) return 2;
  // The first dimension at which the values outgrow a block is cut into runs; the later ones go one by one.
  std::int64_t before = 1;
  std::size_t split = 0;
  while (before * sizes[split] <= kBlockValues) before *= sizes[split++];
  const std::int64_t run = kBlockValues / before;
  std::int64_t blocks = (sizes[split] - 1) / run + 1;
  for (std::size_t later = split + 1; later < sizes.size(); ++later) blocks *= sizes[later];
  return blocks + 1;
}

}  // namespace

std::int64_t data_work_records(const Dimensions7& sizes) { return records_of(sizes); }

void place_kept_values(Status& status) {
  const Routine routine("PLACE_KEPT_VALUES", status);
  std::int64_t next = 1;
  for (int csno = 1; csno <= dqinc1::numcs; ++csno) {
    if (dqinc1::csiufm(csno) != 'y') {
      dqinc1::dwkpos(csno) = 0;
      continue;
    }
    Dimensions7 sizes{1, 1, 1, 1, 1, 1, 1};
    for (int k = 1; k <= dqinc1::csnind(csno); ++k) {
      sizes[static_cast<std::size_t>(k - 1)] = dqinc5::ssz(dqinc1::csstn(dqinc1::csstnp(csno) + k - 1));
    }
    if (next > std::numeric_limits<int>::max()) return routine.fail("E-Data Work file too large");
    dqinc1::dwkpos(csno) = static_cast<int>(next);
    next += records_of(sizes);
  }
}

}  // namespace yarv
