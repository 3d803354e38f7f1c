#pragma once

#include <array>
#include <span>

#include "frame/frame.h"

namespace yarv {

// Most arguments that a coefficient or variable can have.
inline constexpr int kMaxArguments = 7;

enum class ArrayKind { coefficient, variable };

// A non-owning view of one of the model's arrays: column-major, every lower bound 1. It is valid
// until the array is freed. The default view stands for an array that is not allocated.
struct ModelArray {
  int rank = 0;  // 0 when not allocated; 1 for an array without arguments
  std::array<int, kMaxArguments> extents{1, 1, 1, 1, 1, 1, 1};
  bool integer = false;  // which of the two spans holds the values
  std::span<float> reals;
  std::span<int> integers;

  bool allocated() const { return rank > 0; }
};

// How library code reaches the model's arrays by serial number. An unknown number is an error
// ("E-Unexpected CSNO", "E-Unexpected VCNO"); an array that is not allocated is not.
class ModelStorage {
 public:
  virtual ~ModelStorage() = default;
  virtual ModelArray ssctp(int csno, Status& status) = 0;  // a coefficient's current values
  virtual ModelArray ssutp(int csno, Status& status) = 0;  // its updated values
  virtual ModelArray ssvtp(int vcno, Status& status) = 0;  // a variable's values
};

// Makes `storage` the run's model. It must live until the run's state is reset.
void install_model_storage(ModelStorage& storage);

}  // namespace yarv
