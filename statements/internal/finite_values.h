// Values read from outside must be numbers: a NaN or an infinity there would pass every later check and
// spread through all that is computed from it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "statements/internal/transfer.h"

namespace yarv {

// The positions (from 0) of the values that are not finite.
std::vector<std::size_t> non_finite_positions(std::span<const float> values);

// After the read of the transfer into `values`: the user's error, naming the file, the header and the
// element, when a value is not finite that was not so before (`before`, from non_finite_positions).
void refuse_values_that_are_not_numbers(const Transfer& transfer, std::span<const float> values,
                                        std::span<const std::size_t> before);

}  // namespace yarv
