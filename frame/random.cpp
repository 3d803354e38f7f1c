#include "frame/random.h"

#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "frame/allocation.h"
#include "frame/routine.h"
#include "frame/state_reset.h"
#include "frame/text.h"

namespace yarv {
namespace {

std::uint64_t clock_count() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// The absolute value with wrap-around: the most negative integer has none and stays as it is.
std::int64_t magnitude(std::uint64_t word) {
  constexpr std::uint64_t sign = std::uint64_t{1} << 63;
  return static_cast<std::int64_t>(word & sign ? 0 - word : word);
}

// The uniform generator is multiplicative, modulo a prime, so its whole state is one integer.
constexpr std::int64_t uniform_modulus = 2147483647;
constexpr std::int64_t uniform_multiplier = 48271;
constexpr int default_uniform_seed = 123456789;
constexpr std::int64_t uniform_seed_size = 1;
int uniform_seed = default_uniform_seed;

const StateReset state_reset{[] {
  reset_values(nd_random_number::s, zbzgcom1::origseedvalues);
  uniform_seed = default_uniform_seed;
}};

}  // namespace

std::int64_t nd_random_number::next_random_i8() {
  auto x = static_cast<std::uint64_t>(s[0]);
  const auto y = static_cast<std::uint64_t>(s[1]);
  x ^= x << 23;
  s = {s[1], magnitude(x ^ y ^ (x >> 17) ^ (y >> 26))};
  return magnitude(static_cast<std::uint64_t>(s[1]) + y);
}

// The upper half of the first word is the process id: two processes started at the same clock count never
// share it, which the address of a fresh block of memory does not promise; and with no block to take, the
// seeding cannot fail.
void nd_random_number::seed_random() {
  const auto count = static_cast<std::int64_t>(clock_count());
  s = {std::int64_t{getpid()} << 32, count};
  const std::int64_t first = next_random_i8();
  s[0] = first ^ count;
}

std::string nd_random_number::random_str_ch19() {
  // The one number that stays negative is written as its magnitude, 2**63, which has 19 digits too.
  const std::int64_t number = next_random_i8();
  const std::string digits = std::to_string(number < 0 ? 0 - static_cast<std::uint64_t>(number) : number);
  return concat(std::string(19 - digits.size(), '0'), digits);
}

void qvsrnd(bool reset, Status& status) {
  const Routine routine("QVSRND", status);
  if (reset) uniform_seed = default_uniform_seed;
  if (zbzgcom1::origseedvalues.empty() &&
      !make_work_vector(routine, zbzgcom1::origseedvalues, uniform_seed_size)) {
    return;
  }
  zbzgcom1::origseedvalues.front() = uniform_seed;
}

void restore_random_seed() {
  if (!zbzgcom1::origseedvalues.empty()) uniform_seed = zbzgcom1::origseedvalues.front();
}

void randomize_seed() { uniform_seed = static_cast<int>(clock_count() % (uniform_modulus - 1)) + 1; }

float uniform_random() {
  uniform_seed = static_cast<int>(uniform_seed * uniform_multiplier % uniform_modulus);
  return static_cast<float>(uniform_seed >> 7) / static_cast<float>(1 << 24);
}

std::string random_token() {
  std::array<unsigned char, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return {};
    got += static_cast<std::size_t>(read);
  }
  constexpr std::string_view digits = "0123456789abcdef";
  std::string token;
  for (const unsigned char byte : bytes) {
    token += digits[byte >> 4];
    token += digits[byte & 15];
  }
  return token;
}

}  // namespace yarv
