// Where the elements of a set stand in a bigger set, through a chain of subset mappings.
#include "closure/internal/subset_positions.h"

#include <cstdint>
#include <utility>

#include "frame/common/zgtpsi.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {

std::optional<std::vector<int>> positions_through(int small, std::span<const int> chain, bool intertemporal,
                                                  std::string_view bad_subset, const Routine& routine) {
  // The list grows with the positions: a lack of memory for it is the allocation failure of the routine that
  // follows the chain, and nothing is returned.
  std::optional<std::vector<int>> result;
  with_work_arrays(routine, [&] {
    std::vector<int> positions;
    for (int j = 1; j <= dqinc5::ssz(small); ++j) {
      int mapped = j;
      for (const int subset : chain) {
        if (subset < 1 || subset > dqinc5::numss) return routine.internal_error(bad_subset);
        if (intertemporal) {
          mapped += dqinc5::ssios(subset);
          continue;
        }
        const std::int64_t at = std::int64_t{dqinc5::ssmpst(subset)} + mapped - 1;
        if (at < 1 || at > zgtpsi.nssmp) return routine.internal_error("E-Bad SSMP POS");
        mapped = dqinc6::ssmp(at);
      }
      positions.push_back(mapped);
    }
    result = std::move(positions);
  });
  return result;
}

}  // namespace yarv::closure_internal
