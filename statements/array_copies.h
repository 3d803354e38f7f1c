#pragma once

#include <span>

#include "frame/frame.h"
#include "statements/model_arrays.h"
#include "statements/value_writer.h"

// Copies between the model's arrays and flat vectors, in storage order. Only the vector of the
// array's element type is used.
namespace yarv {

// Array (or, with `updated`, a coefficient's update array) to vector, from the start position (from 1)
// in the vector of the array's type on.
void zgcuvtv(ArrayKind kind, int number, bool updated, std::span<float> reals, int real_start,
             std::span<int> integers, int integer_start, Status& status);

// Vector to array; to start further in, pass a subspan.
void zg1datcv(ArrayKind kind, int number, std::span<const float> reals, std::span<const int> integers,
              Status& status);

// Replaces the selected values of a coefficient (all, without a selection) by their updated values.
void zgutca(int csno, const Selection* selection, Status& status);

// The coefficient forms: vector to coefficient, coefficient to vector, updated values to vector. They take no
// set capacity and set sizes: the copiers find the extents in the coefficient's own array, and a span carries
// the length of its vector.
void ssritc(int csno, std::span<const float> reals, std::span<const int> integers, Status& status);
void ssctri(int csno, std::span<float> reals, std::span<int> integers, Status& status);
void ssctu(int csno, std::span<float> reals, Status& status);

}  // namespace yarv
