// Debug diagnostics of a step just before the solve.
#include "solve/internal/solve_diagnostics.h"

#include <algorithm>
#include <string>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "lu/lu.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv {
namespace {

// Prints debug views of a step's system and supplies the listing helpers that the LU work shares.
// The report before the solve runs under two debug switches, and besides printing it leaves the
// traced column's pivot position in the shared x0impd. The dumps read the shared store and pass
// its arrays to the integer and real listers. Nothing is returned: a failure stays in the
// routine's status, which callers test afterwards.
constexpr int kDebugTracedColumn = 24;
constexpr int kDebugRightHandSides = 206;
constexpr std::string_view kTracedComponent = R"(x0imp("Dwellings"))";

}  // namespace

void report_before_solve(const Routine& routine, int n) {
  Status& status = routine.status();
  if (zgdebg::debg(kDebugTracedColumn)) {
    int traced = 0;
    // Component names are unique, so the search ends at the first match.
    for (int column = 1; column <= n && traced == 0; ++column) {
      const std::string name = eqdvlh(column, dqinc1::endcmp.slice(1, dqinc1::numcvc),
                                      dqinc5::endlst.slice(1, dqinc5::tndlst), true, status);
      if (routine.failed()) return;
      if (name == kTracedComponent) {
        traced = column;
        routine.say("X0ImpDwellColNo=%i", column);
      }
    }
    // Cleared first, so a column that is not found leaves 0 rather than the position of an earlier
    // step.
    x0impd.x0impd = 0;
    // Inverts the column permutation by search: with n = 5 and traced = 3, ikeep1(7) == 3 gives
    // position 2.
    for (int p = 1; p <= n && traced != 0; ++p) {
      if (dqinc5::ikeep1(n + p) != traced) continue;
      x0impd.x0impd = p;
      routine.say("X0ImpDwellPermColNo=%i", p);
    }
  }
  if (zgdebg::debg(kDebugRightHandSides)) {
    routine.say("DEBG(206). CUMCOL (RHS entries) going to ZGS3C follow");
    for (int k = 1; k <= dqinc5::nsubto + 1; ++k) {
      for (int i = 1; i <= n; ++i) routine.say(" %r", dqinc5::cumcol(i, k));
    }
  }
  routine.trace();
}

void list_integers(const Routine& routine, std::span<const int> values) {
  std::string line;
  for (std::size_t k = 0; k < values.size() && !routine.failed(); ++k) {
    line += concat(" ", std::to_string(values[k]));
    // Flushes at every tenth value and at the last one, so 23 values give lines of 10, 10 and 3.
    if ((k + 1) % 10 == 0 || k + 1 == values.size()) {
      routine.say("%t", line);
      line.clear();
    }
  }
}

void list_reals(const Routine& routine, std::span<const float> values) {
  if (values.empty() || routine.failed()) return;
  qvtoar('t', 0, values, 1, static_cast<int>(values.size()), 1, routine.status());
}

void pause_for_return(const Routine& routine, std::string_view message) {
  qvto(message, routine.status());
  if (!routine.failed()) qvincs(routine.status());
}

void dump_lhs(const Routine& routine, std::string_view heading, std::string_view trailer, int lhsnz, int m,
              std::size_t most) {
  // Clamps before narrowing: a negative count becomes 0 instead of a huge unsigned length, and
  // 7000 entries with a limit of 6000 list 6000.
  const auto first = [&](auto& array, std::int64_t count) {
    return std::span(array.data(), std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), most));
  };
  routine.say("%t", heading);
  routine.say("EQCOEF:");
  list_reals(routine, first(zgmnz::eqcoef, lhsnz));
  routine.say("EQROW:");
  list_integers(routine, first(zgmnz::eqrow, lhsnz));
  routine.say("COLPTR:");
  list_integers(routine, first(dqinc5::colptr, m));
  routine.say("%t", trailer);
}

// Unlike dump_lhs this has no limit or clamp, so lhsnz and totrow + 1 must be non-negative and
// within the arrays.
void dump_lhs_by_columns(const Routine& routine, int lhsnz, int totrow) {
  routine.say("DEBG(170). %i (TOTROW+1) COLPTR values follow:", totrow + 1);
  list_integers(routine, std::span(dqinc5::colptr.data(), static_cast<std::size_t>(totrow) + 1));
  routine.say("LHSNZ=%i, TOTROW=%i. Nonzeros in LHS follow %t.", lhsnz, totrow, "in order EQCOEF,EQROW");
  list_reals(routine, std::span(zgmnz::eqcoef.data(), static_cast<std::size_t>(lhsnz)));
  list_integers(routine, std::span(zgmnz::eqrow.data(), static_cast<std::size_t>(lhsnz)));
}

}  // namespace yarv
