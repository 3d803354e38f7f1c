// One array of the model's storage, whatever its element type and rank, and the three catalogues of them.
#pragma once

#include <array>
#include <span>
#include <variant>

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv {

// In place of a set number: a dimension whose extent is always 1.
inline constexpr int kOneElement = 0;

struct StoredArray {
  int number;  // CSNO or VCNO
  std::variant<Array<int>*, Array<float>*, Array<float, 2>*, Array<float, 3>*, Array<float, 4>*> values;
  std::array<int, 4> sets;  // of the dimensions, first dimension first

  bool allocated() const;

  // A failure, which includes an array that is allocated already, is reported through qvaerr.
  void allocate(Status& status) const;
  void release() const;

  // An integer array gets the value truncated towards zero.
  void fill(float value) const;
  ModelArray view() const;
};

// In ascending order of number.
using StorageCatalogue = std::span<const StoredArray>;
extern const StorageCatalogue coefficient_arrays;
extern const StorageCatalogue update_arrays;
extern const StorageCatalogue variable_arrays;

// Null when the catalogue has no such number.
const StoredArray* find_array(StorageCatalogue catalogue, int number);
void release_all(StorageCatalogue catalogue);

// The error trace names a separate routine for the coefficients above this number.
inline constexpr int kLastOfFirstHalf = 300;

}  // namespace yarv
