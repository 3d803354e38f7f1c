// Routines that do not exist yet: each stops the run in order.
#include "lu/lu.h"

namespace yarv {

void ma48ag(int, int, int, int, std::span<int>, std::span<const float>, std::span<const int>, std::span<int>,
            std::span<int>, std::span<float>, std::span<const bool>, Zgma48a1&, Zgma48a2&, const StoreGrowth&,
            Status& status) {
  not_built("ma48ag", status);
}
void ma48bg(int, int, int, int&, std::span<const int>, std::span<int>, std::span<const float>,
            std::span<const int>, std::span<float>, std::span<int>, std::span<int>, std::span<float>,
            std::span<const bool>, const StoreGrowth&, Status& status) {
  not_built("ma48bg", status);
}

}  // namespace yarv
