#include "frame/machine.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "frame/allocation.h"
#include "frame/conversions.h"
#include "frame/internal/memory_estimate.h"
#include "frame/operating_system.h"
#include "frame/routine.h"

namespace yarv {
namespace {

using namespace machine;

constexpr std::pair<std::string_view, int> integer_constants[] = {{"ff", ff},
                                                                  {"mmrli", mmrli},
                                                                  {"mmrlr", mmrlr},
                                                                  {"mmrlch", mmrlch},
                                                                  {"mmrdr", mmrdr},
                                                                  {"tab", tab},
                                                                  {"page width", page_width},
                                                                  {"page length", page_length},
                                                                  {"chprl", chprl},
                                                                  {"chpi", chpi},
                                                                  {"machf", machf},
                                                                  {"mxrecl", mxrecl},
                                                                  {"max read length", max_read_length},
                                                                  {"ctrlz", ctrlz}};

constexpr std::pair<std::string_view, std::string_view> text_constants[] = {{"npch", {&npch, 1}},
                                                                            {"max real", "3.39E38"},
                                                                            {"min real", "-3.39E38"},
                                                                            {"max int", "2147483647"},
                                                                            {"min int", "-2147483647"}};

// Four pieces, so that memory counts that is free but not contiguous. None of it is touched. Pieces of no
// reals are empty arrays, which can always be had (and which mmap would refuse).
bool can_allocate(std::int64_t reals) {
  if (reals / 4 == 0) return true;
  // A piece whose byte count a default integer cannot hold is a failed trial. With 4-byte reals no trial
  // (at most max_int reals) comes near it; a machine with larger reals would reach it.
  if (reals / 4 * chprl > max_int) return false;
  const auto bytes = static_cast<std::size_t>(reals / 4 * chprl);
  std::array<void*, 4> pieces;
  for (void*& piece : pieces)
    piece = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  for (void* piece : pieces) {
    if (piece != MAP_FAILED) munmap(piece, bytes);
  }
  return std::find(pieces.begin(), pieces.end(), MAP_FAILED) == pieces.end();
}

constexpr std::int64_t reals_per_megabyte = 1048576 / chprl;

}  // namespace

// A trial of no reals always succeeds, as an empty array can always be had.
std::int64_t allocatable_reals(const std::function<bool(std::int64_t reals)>& can_allocate) {
  std::int64_t succeeded = 0;
  std::int64_t failed = 0;
  std::int64_t trial = reals_per_megabyte;
  // Doubling while the trials succeed, halving while they fail, until one of each brackets the answer.
  while (true) {
    if (trial == 0 || can_allocate(trial)) {
      succeeded = trial;
      if (failed != 0) break;
      if (trial == max_int) failed = max_int;
      trial = std::min<std::int64_t>(2 * trial, max_int);
    } else {
      failed = trial;
      if (succeeded != 0) break;
      trial /= 2;
    }
  }
  // The bracket cannot come out the wrong way round: a failure is only recorded above a size that succeeded
  // (doubling) and a success only below one that failed (halving), and a repeated trial of the largest size
  // leaves both ends equal. So there is no "E-MAXSUCC,MINFAIL problem" to report, and qvhmem, which cannot
  // fail otherwise (its lines are written with a status of their own), takes no status.
  if (succeeded == failed) return succeeded;
  do {
    const std::int64_t middle = (succeeded + failed) / 2;
    (can_allocate(middle) ? succeeded : failed) = middle;
  } while (failed - succeeded > 10 * reals_per_megabyte);
  return succeeded;
}

int qvbnf1(std::string_view key, Status& status) {
  for (const auto& [name, value] : integer_constants) {
    if (same_text(key, name)) return value;
  }
  const Routine routine("QVBNF1", status);
  if (same_text(key, "case-sensitive file names") || same_text(key, "dirsep")) {
    // qvwopsys is always "unix" here; the answers for Windows stay beside it, so that a port finds them in this
    // table.
    const std::string_view system = qvwopsys();
    const bool case_sensitive = same_text(key, "case-sensitive file names");
    if (system == "unix") return case_sensitive ? 1 : dirsep;
    if (system == "windows") return case_sensitive ? 0 : '\\';
    // The status is made in place, so that the refusal asks for no memory before the notice (whose own lack
    // of memory the notice makes this routine's allocation failure).
    routine.internal_error(joined<status_width>({"E-Unexpected OpSystem:", system}).trimmed());
    return 0;
  }
  routine.internal_error("E-Unexpected key");
  return 0;
}

std::string qvbnfc(std::string_view key, Status& status) {
  for (const auto& [name, value] : text_constants) {
    if (same_text(key, name)) return std::string(value);
  }
  // The line is made on the heap: without the memory for it the key is refused all the same, unnamed.
  write_as_memory_allows([&] { tell(R"(\n Unexpected KEY '%t'.)", key); });
  Routine("QVBNFC", status).fail("E-Unexpected key");
  return {};
}

float qvhmem(std::string_view when) {
  const float megabytes =
      static_cast<float>(allocatable_reals(can_allocate)) / static_cast<float>(reals_per_megabyte);
  // The two lines are only a report: a problem in writing them, memory refused for them included, is not the
  // caller's, which goes on with the estimate.
  write_as_memory_allows([&] {
    Status own;
    tell(R"(\n (Are approx %t Mb of allocatable memory available\n %t.))", rtoch(megabytes, 1, 9, own), when);
  });
  return megabytes;
}

}  // namespace yarv
