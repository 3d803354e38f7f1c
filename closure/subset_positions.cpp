// Where the elements of a set stand in a bigger set, through a chain of subset mappings.
#include "closure/internal/subset_positions.h"

#include <cstdint>

#include "frame/common/zgtpsi.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {

std::optional<std::vector<int>> positions_through(int small, std::span<const int> chain, bool intertemporal,
                                                  std::string_view bad_subset, const Routine& routine) {
  std::vector<int> positions;
  for (int j = 1; j <= dqinc5::ssz(small); ++j) {
    int mapped = j;
    for (const int subset : chain) {
      if (subset < 1 || subset > dqinc5::numss) {
        routine.internal_error(bad_subset);
        return std::nullopt;
      }
      if (intertemporal) {
        mapped += dqinc5::ssios(subset);
        continue;
      }
      const std::int64_t at = std::int64_t{dqinc5::ssmpst(subset)} + mapped - 1;
      if (at < 1 || at > zgtpsi.nssmp) {
        routine.internal_error("E-Bad SSMP POS");
        return std::nullopt;
      }
      mapped = dqinc6::ssmp(at);
    }
    positions.push_back(mapped);
  }
  return positions;
}

}  // namespace yarv::closure_internal
