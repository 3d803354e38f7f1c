// The values of the complementarity variables, expressions and bounds: levels values at the start of the
// simulation, current and updated values of coefficients, and the memory that the largest complementarity
// needs for them.
#include <array>
#include <limits>

#include "modeldesc/modeldesc.h"
#include "multistep/complementarities.h"
#include "multistep/internal/complementarity_values.h"
#include "statements/statements.h"

namespace yarv {
namespace multistep {
namespace {

void copy_coefficient(int csno, bool updated, std::span<float> memory, int start, const Routine& routine) {
  std::array<int, 1> scratch{};
  zgcuvtv(ArrayKind::coefficient, csno, updated, memory, start, scratch, 1, routine.status());
  routine.trace();
}

}  // namespace

std::int64_t coefficient_size(int csno) {
  std::int64_t size = 1;
  const int arguments = dqinc1::csnind(csno);
  // The argument sets start at csstnp, one past the argument counts of the coefficients before this one,
  // summed once when the Table file was read: no sum is made here, so the need has no error of a sum to pass
  // on.
  // A set not built yet (size kUnknownSize) has no elements: it counts as empty, never as a negative size.
  for (int k = 0; k < arguments; ++k)
    size *= std::max(dqinc5::ssz(dqinc1::csstn(dqinc1::csstnp(csno) + k)), 0);
  return size;
}

void zgcplv(int csno, std::span<const int> list, int count, std::span<float> destination, int used,
            Status& status) {
  const Routine routine("ZGCPLV", status);
  // A number outside the coefficient table has no CSDIF to read: refused as one without levels values.
  if (csno < 1 || csno > dqinc1::numcs || dqinc1::csdif(csno) <= 0)
    return routine.internal_error("E-Unexpected CSDIF");
  // A negative count or start would place the values before the destination: refused as a destination that
  // is too short.
  if (used < 0 || count < 0 || std::int64_t{used} + count > std::ssize(destination)) {
    return routine.internal_error("E-DRCMX too small");
  }
  // A list shorter than the count would be read past its end: refused like a destination that is too short.
  if (!list.empty() && std::ssize(list) < count) return routine.internal_error("E-DRCMX too small");
  std::int64_t k = 0;  // values of prelev before the current variable
  for (int v = 1; v <= dqinc1::numvc; ++v) {
    const char status_letter = dqinc1::vcstat(v);
    if ((status_letter != 'c' && status_letter != 'b') || dqinc1::vclev(v) == 0) continue;
    if (dqinc1::vclev(v) != csno) {
      k += dqinc1::ncp(v);
      continue;
    }
    for (int j = 1; j <= count; ++j) {
      const std::int64_t offset = list.empty() ? j : list[static_cast<std::size_t>(j - 1)];
      // A component outside the variable would take another variable's levels value (or one past the
      // end of prelev) without a word: an internal error instead.
      if (offset < 1 || offset > dqinc1::ncp(v) || k + offset > dqinc5::prelev.size()) {
        return routine.internal_error("E-Component out of range in PRELEV");
      }
      destination[static_cast<std::size_t>(used + j - 1)] = dqinc5::prelev(k + offset);
    }
    return;
  }
  routine.internal_error("E-VCSN not found in VCLEV");
}

void levels_before_subinterval(int csno, std::span<const int> list, int count, std::span<float> destination,
                               const Routine& routine) {
  if (csno < 1 || csno > dqinc1::numcs || dqinc1::csdif(csno) <= 0)
    return routine.internal_error("E-Unexpected CSDIF");
  if (count < 0 || count > std::ssize(destination) || (!list.empty() && std::ssize(list) < count)) {
    return routine.internal_error("E-DRCMX too small");
  }
  std::int64_t k = 0;       // values of prelev before the current variable
  std::int64_t result = 0;  // values of endsol before it
  int bvcno = 0;
  for (int v = 1; v <= dqinc1::numvc; ++v) {
    const char status_letter = dqinc1::vcstat(v);
    if (status_letter != 'c' && status_letter != 'b') continue;
    ++bvcno;
    const int n = dqinc1::ncp(v);
    if (dqinc1::vclev(v) != csno) {
      if (dqinc1::vclev(v) != 0) k += n;
      result += n;
      continue;
    }
    // One type per levels variable: more variables than types is a fault of the program.
    if (bvcno > dqinc1::bvctp.size()) return routine.internal_error("E-NUMBVC problem");
    const char type = dqinc1::bvctp(bvcno);
    if (type != 'p' && type != 'c') return routine.internal_error("E-Unexpected TYPE,VCLEV");
    for (int j = 1; j <= count; ++j) {
      const std::int64_t offset = list.empty() ? j : list[static_cast<std::size_t>(j - 1)];
      // The offsets come from the program's own lists: one outside the variable, or beyond PRELEV or ENDSOL, is
      // a fault of the program, and would read or write past them.
      if (offset < 1 || offset > n || k + offset > dqinc5::prelev.size() ||
          result + offset > dqinc5::endsol.size()) {
        return routine.internal_error("E-Component out of range in PRELEV");
      }
      // As the levels values after the simulation are worked out from the cumulative results.
      const float before = dqinc5::prelev(k + offset);
      const float change = dqinc5::endsol(result + offset);
      destination[static_cast<std::size_t>(j - 1)] =
          type == 'p' ? static_cast<float>(before * (1.0 + static_cast<double>(change) / 100.0))
                      : before + change;
    }
    return;
  }
  routine.internal_error("E-VCSN not found in VCLEV");
}

void zgctri(int csno, std::span<float> memory, int start, Status& status) {
  copy_coefficient(csno, false, memory, start, Routine("ZGCTRI", status));
}

void zgutv(int csno, std::span<float> memory, int start, Status& status) {
  copy_coefficient(csno, true, memory, start, Routine("ZGUTV", status));
}

}  // namespace multistep

int zgcpms(Status& status) {
  const Routine routine("ZGCPMS", status);
  std::int64_t need = 1;
  for (int c = 1; c <= dqcomp::numcp; ++c) {
    const std::string_view kinds = dqcomp::cpchar(c).view();
    const bool lower = kinds[0] == 'L' || kinds[0] == 'B';
    const bool upper = kinds[0] == 'U' || kinds[0] == 'B';
    std::int64_t sum = 0;
    // A coefficient number outside the table adds nothing here: zgcpsc refuses it as an internal error before
    // it copies anything, and the need is only the room for those copies.
    const auto add = [&sum](int csno) {
      if (csno >= 1 && csno <= dqinc1::numcs) sum += multistep::coefficient_size(csno);
    };
    add(dqcomp::cpint(1, c));
    add(dqcomp::cpint(2, c));
    if (lower && kinds[1] == 'a') add(dqcomp::cpint(5, c));
    if (upper && kinds[2] == 'a') add(dqcomp::cpint(6, c));
    need = std::max(need, sum);
  }
  // The complementarity memory is indexed by an int: a model that needs more cannot be run.
  if (need > std::numeric_limits<int>::max()) {
    routine.fail("E-Complementarity memory need exceeds the integer limit");
    return 1;
  }
  return static_cast<int>(need);
}

}  // namespace yarv
