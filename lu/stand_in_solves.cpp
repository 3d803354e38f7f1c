// Stand-ins for the solves until they are built: they return INFO(1) = -1.
#include "lu/lu.h"

namespace yarv {

// Takes the same parameter types as the ma48c of lu/solve.cpp, so a program can link only one of
// the two definitions.
void ma48c(int, int, bool, int, int, std::span<const float>, std::span<const int>, std::span<const int>,
           std::span<const float>, std::span<const int>, std::span<float>, std::span<float>, std::span<float>,
           std::span<float>, std::span<int>, std::span<int> info) {
  // The full solve gives this same code for an order below 1 or arrays that are too short, so the
  // code alone doesn't tell these cases apart. Here X, RHS and ERROR stay as the caller left them.
  info[0] = -1;
}
// Has no INFO array, so the outcome goes through status. The unnamed arguments can't be touched
// here: the int& and float& results keep their values from before the call.
void ma50ag(int, int, int, int, std::span<float>, std::span<int>, std::span<int>, std::span<int>,
            std::span<const float>, std::span<const int>, std::span<int>, int&, std::span<int>, std::span<int>,
            float&, std::span<const bool>, HoldInt50A&, HoldReal50A&, std::string_view, int, float&,
            Status& status) {
  not_built("ma50ag", status);
}
void ma50bg(int, int, int, int, std::span<const float>, std::span<const int>, std::span<const int>,
            std::span<const float>, std::span<const int>, std::span<int>, std::span<const int>, int, int,
            std::span<float>, std::span<int>, std::span<int>, std::span<int>, std::span<float>, std::span<int>,
            std::span<int>, float&, std::span<const bool>, HoldInt50B&, HoldReal50B&, Status& status) {
  not_built("ma50bg", status);
}
// With neither INFO nor a Status to set, a call leaves no trace: the right-hand side, solution and
// work vectors keep their contents.
void ma48d(int, int, int, std::span<const float>, std::span<const float>, std::span<const int>,
           std::span<const int>, std::span<const int>, std::span<const int>, int, std::span<const int>,
           std::span<const int>, std::span<const int>, std::span<float>, std::span<float>, bool,
           std::span<const int>, std::span<float>) {}
void ma50c(int, int, std::span<const int>, std::span<const int>, int, bool, int, std::span<const float>,
           std::span<const int>, std::span<const int>, std::span<const int>, std::span<const float>,
           std::span<float>, std::span<float>, std::span<int> info) {
  // ma48c passes its own INFO here, and its forward-error loop runs only while info[0] is 0.
  info[0] = -1;
}

}  // namespace yarv
