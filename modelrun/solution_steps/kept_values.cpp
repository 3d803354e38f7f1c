// Where the Data Work file keeps each updated coefficient's values from one pass to the next.
#include <cstdint>
#include <limits>

#include "files/files.h"
#include "modelrun/solution_steps/solution_steps.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// Records of the Data Work file, in four-byte words.
constexpr int kRecordWords = 200;

}  // namespace

std::int64_t data_work_records(const Dimensions7& sizes) { return chain_records(sizes, kRecordWords); }

void place_kept_values(const Routine& routine) {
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
    // Places on the Data Work file are record numbers of an int: a model whose kept values need more
    // records than that cannot keep them there.
    if (next > std::numeric_limits<int>::max()) return routine.fail("E-Data Work file too large");
    dqinc1::dwkpos(csno) = static_cast<int>(next);
    next += data_work_records(sizes);
  }
}

}  // namespace yarv
