// The headers that make a coefficient file readable on its own.
#pragma once

#include <string>

#include "frame/frame.h"

namespace yarv {

inline constexpr int kCoefficientFileVersion = 6;

// The version header; the tables of sets and subsets; those of the reads and of coefficients 1 to `last`.
void write_version_header(int unit, Status& status);
void write_set_headers(int unit, Status& status);
void write_coefficient_headers(int unit, int last, Status& status);

}  // namespace yarv
