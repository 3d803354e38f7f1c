// Allocating the three arrays of the left-hand-side store, which also serve as the room of the LU factors.
#include <algorithm>
#include <array>

#include "frame/common/fqnznx.h"
#include "frame/common/zgmnz.h"
#include "solve/internal/integer_sizes.h"
#include "solve/solve.h"

namespace yarv {
namespace {

constexpr float kUnusedMarker = -246.123f;

using Sizes = std::array<std::int64_t, 3>;  // of eqrow, eqcoef and eqcol

void release_store() {
  zgmnz::eqrow.release();
  zgmnz::eqcol.release();
  zgmnz::eqcoef.release();
}

// In the order eqrow, eqcol, eqcoef; false at the first that fails, with those before it kept.
bool try_allocate(const Sizes& sizes) {
  const auto length = [](std::int64_t size) { return std::array{std::max<std::int64_t>(size, 0)}; };
  return zgmnz::eqrow.try_allocate(length(sizes[0])) && zgmnz::eqcol.try_allocate(length(sizes[2])) &&
         zgmnz::eqcoef.try_allocate(length(sizes[1]));
}

// A negative size was allocated as an empty array; its length is recorded as that extent, 0, so that the
// three lengths always equal the extents of their arrays. The "(Reallocated ...)" line shows the lengths so
// recorded.
void set_sizes(const Sizes& sizes) {
  zgmnz::mmnz = static_cast<int>(std::max<std::int64_t>(sizes[0], 0));
  zgmnz::mmnz1 = static_cast<int>(std::max<std::int64_t>(sizes[1], 0));
  zgmnz::mmnz2 = static_cast<int>(std::max<std::int64_t>(sizes[2], 0));
  zgmnz::mmnz48 = std::min(zgmnz::mmnz, zgmnz::mmnz1);
  zgmnz::minmmnz = std::min(zgmnz::mmnz48, zgmnz::mmnz2);
}

void say_try(const Routine& routine, std::string_view format, const Sizes& sizes) {
  routine.say(format, "ALLMNZ2", sizes[0], sizes[1], qvaitc(sizes[2]));
}

// Tries 1 to 3 probe for headroom: a probe that fits is given back and the store is allocated at the
// midpoint between the wanted size and the probe. Returns false when no probe fitted.
bool allocate_with_headroom(const Routine& routine, const Sizes& wanted, bool& failed) {
  constexpr std::array<float, 3> factors{1.2f, 1.1f, 1.05f};
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const float factor = factors[attempt - 1];
    qvbas1::intarithproblem = false;
    Sizes probe{};
    bool overflow = false;
    for (int k = 0; k < 3 && !overflow; ++k) {
      probe[k] = qvrintop('*', factor, wanted[k], routine.status());
      if (routine.failed()) {
        failed = true;
        return false;
      }
      overflow = qvbas1::intarithproblem;
    }
    if (overflow) continue;
    say_try(routine, R"(%t. Trying MMNZ=%i, MMNZ1=%i, MMNZ2=%t)", probe);
    if (routine.failed()) {
      failed = true;
      return false;
    }
    if (!try_allocate(probe)) {
      release_store();
      routine.say("(%t - TRY %i did not work)", "ALLMNZ2", attempt);
      if (routine.failed()) {
        failed = true;
        return false;
      }
      continue;
    }
    release_store();
    const float midpoint = (1.0f + factor) * 0.5f;
    Sizes used{};
    for (int k = 0; k < 3; ++k) used[k] = static_cast<std::int64_t>(static_cast<float>(wanted[k]) * midpoint);
    say_try(routine, R"(%t. Trying (to be used) MMNZ=%i, MMNZ1=%i, MMNZ2=%t)", used);
    if (routine.failed()) {
      failed = true;
      return false;
    }
    if (!try_allocate(used)) {
      routine.say(R"(\n ** Reallocation failed.)");
      if (routine.failed()) {
        failed = true;
        return false;
      }
      qvaerr(iostat::allocation_failed, routine.status());
      routine.fail_as_reported();
      failed = true;
      return false;
    }
    set_sizes(used);
    return true;
  }
  // A last probe whose size overflowed would leave the overflow flag up, and the next integer formula or size
  // of the run would report an overflow of its own; the flag is cleared, as each probe clears it.
  qvbas1::intarithproblem = false;
  return false;
}

}  // namespace

void zgmnz::allmnz2(std::string_view action, std::int64_t length, std::int64_t length1, std::int64_t length2,
                    Status& status) {
  const Routine routine("ALLMNZ2", status);
  // Its lines are texts made as they are written: a lack of memory for one of them is the allocator's own
  // allocation failure, traced once. What it gave back or allocated before then stays as a failure leaves it.
  with_work_arrays(routine, [&] {
    // Two descriptions of the store disagree on whether it reads the count of the pass's entries (zgmnz::eqnz)
    // to learn the size needed. It does not: the sizes are its caller's, since not every caller sizes it from
    // that count (the starting sizes, 1 to give the memory back, the largest sizes seen); the one that sizes it
    // for a step works them out from the count itself.
    if (action != "p" && action != "d" && action != "e") return routine.internal_error("E-Unexpected ACTION");
    // Sizes beyond 32-bit indices are refused before anything is given back.
    for (const std::int64_t size : {length, length1, length2}) {
      if (size > machine::max_int) return routine.internal_error("E-MMNZ size above the largest integer");
    }
    if (action != "p") {
      // Given back in this order; one that is not there stops the call, those after it stay.
      for (auto* array : {&eqrow, &eqcol}) {
        if (!array->allocated()) {
          qvderr(1, status);
          return routine.fail_as_reported();
        }
        array->release();
      }
      if (!eqcoef.allocated()) {
        qvderr(1, status);
        return routine.fail_as_reported();
      }
      eqcoef.release();
    }
    if (length > length1) return routine.internal_error("E-MMNZ/MMNZ1 problem");

    fqnznx.mnznox = false;
    routine.say(R"((ALLMNZ2 - ACTION="%s", N1=%i, N2=%i, N3=%t, MNZNOX is FALSE))", action, length, length1,
                qvaitc(length2));
    if (routine.failed()) return;

    const Sizes wanted{length, length1, length2};
    bool failed = false;
    const bool probed = action == "e" && allocate_with_headroom(routine, wanted, failed);
    if (failed) return;
    if (!probed) {
      say_try(routine, R"(%t. Trying MMNZ=%i, MMNZ1=%i, MMNZ2=%t)", wanted);
      if (routine.failed()) return;
      // Two descriptions of the store disagree on sizes that cannot be had: one has it try smaller sizes and
      // fail with "E-MMNZ/MMNZ1 problem". We try nothing below the sizes asked for, since they are the room the
      // caller's entries and factors need (what "e" adds is only headroom), and report the lack of memory as
      // such (qvaerr); "E-MMNZ/MMNZ1 problem" stays the refusal of sizes out of order. The callers look only
      // for an error. Arrays that are still there cannot be allocated again.
      const bool still_there = eqrow.allocated() || eqcoef.allocated() || eqcol.allocated();
      if (still_there || !try_allocate(wanted)) {
        qvaerr(iostat::allocation_failed, status);
        return routine.fail_as_reported();
      }
      set_sizes(wanted);
    }
    if (action != "p") {
      routine.say(R"((Reallocated MMNZ=%i, MMNZ1=%i, MMNZ2=%t))", mmnz, mmnz1, qvaitc(mmnz2));
      if (routine.failed()) return;
    }
    eqcoef.fill(kUnusedMarker);
    routine.trace();
  });
}

void zgmnz::allmnz(std::string_view action, std::int64_t length, std::int64_t length1, Status& status) {
  const Routine routine("ALLMNZ", status);
  allmnz2(action, length, length1, length1, status);
  routine.trace();
}

}  // namespace yarv
