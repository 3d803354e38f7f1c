// Random numbers: a generator for temporary names, and the uniform generator of model formulas.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/status.h"

namespace yarv {

namespace nd_random_number {

inline std::array<std::int64_t, 2> s{};

void seed_random();
// Never negative, but for the one sum that is the most negative integer (about once in 2**64 numbers).
std::int64_t next_random_i8();
// The next number as exactly 19 digits, zeros in front.
std::string random_str_ch19();

}  // namespace nd_random_number

namespace zbzgcom1 {
// The seed that qvsrnd recorded, so that every pass can repeat the same sequence.
inline std::vector<int> origseedvalues;
}  // namespace zbzgcom1

// Records the uniform generator's seed, after resetting it to its default when asked. The record is made by the
// first call and kept; without the memory for it the status says so. No unit is passed before the reset flag:
// the routine would never read it.
void qvsrnd(bool reset, Status& status);

// Puts the recorded seed back; seeds the uniform generator from the clock; its next number in [0, 1).
void restore_random_seed();
void randomize_seed();
float uniform_random();

// 128 bits from the operating system's generator as 32 hexadecimal digits, for a token that another process
// cannot guess; empty when the generator cannot be read.
std::string random_token();

}  // namespace yarv
