/*
 * Compares the soft limits of the process with the use that the kernel reports, and words the
 * outcome for messages. One table pairs each limit with the figure that counts against it, and the
 * functions that name limits walk it in order. Limits and figures are read afresh at each call.
 */
#include "frame/memory_limits.h"

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string_view>

#include "frame/text.h"

namespace yarv {
namespace {

constexpr std::int64_t mib = std::int64_t{1} << 20;
constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();

std::int64_t soft_limit(int resource) {
  struct rlimit limit {};
  // A failed query counts as no limit, so callers test for `none` before they compare or print the
  // value.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return none;
  return static_cast<std::int64_t>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(none)));
}

// A figure of /proc/self/status ("VmSize", "VmData") in bytes; 0 when it cannot be read.
std::int64_t in_use(std::string_view figure) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon keeps a figure from matching a longer name that begins alike; atoll skips the
    // blanks and stops before the unit.
    if (line.starts_with(figure) && line.size() > figure.size() && line[figure.size()] == ':')
      return static_cast<std::int64_t>(std::atoll(line.c_str() + figure.size() + 1)) * 1024;
  }
  return 0;
}

struct Limit {
  int resource;
  std::string_view name;
  std::string_view figure;  // what counts against it
};
constexpr Limit limits[] = {{RLIMIT_AS, "the address-space limit (ulimit -v)", "VmSize"},
                            {RLIMIT_DATA, "the data limit (ulimit -d)", "VmData"}};

std::string named(const Limit& limit, std::int64_t value) { return concat(limit.name, " of ", in_mib(value)); }

}  // namespace

std::int64_t address_space_in_use() { return in_use("VmSize"); }

// Adding mib - 1 rounds up: 1048577 bytes give 2 MiB, 0 gives 0.
std::string in_mib(std::int64_t bytes) { return concat(std::to_string((bytes + mib - 1) / mib), " MiB"); }

std::string memory_limit_refusing(std::int64_t need) {
  for (const Limit& limit : limits) {
    const std::int64_t value = soft_limit(limit.resource);
    // A need that exactly fills the limit passes; an unreadable figure counts as 0 in use.
    if (value != none && in_use(limit.figure) + need > value) return named(limit, value);
  }
  return "";
}

std::string memory_limits_in_force() {
  std::string found;
  for (const Limit& limit : limits) {
    const std::int64_t value = soft_limit(limit.resource);
    if (value != none) found = found.empty() ? named(limit, value) : concat(found, " and ", named(limit, value));
  }
  return found;
}

std::string memory_refusal_line(std::int64_t refused) {
  const std::string limits = memory_limits_in_force();
  if (limits.empty()) return "";
  if (refused <= 0) return concat(" (The run has ", limits, ".)");
  return concat(" (", in_mib(refused), " was refused under ", limits, ".)");
}

}  // namespace yarv
