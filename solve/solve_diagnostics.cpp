// Debug diagnostics of a step just before the solve.
#include "solve/internal/solve_diagnostics.h"

#include "frame/common/zgdebg.h"
#include "lu/lu.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv {
namespace {

constexpr int kDebugTracedColumn = 24;
constexpr int kDebugRightHandSides = 206;
constexpr std::string_view kTracedComponent = R"(x0imp("Dwellings"))";

}  // namespace

void report_before_solve(int n, Status& status) {
  const Routine routine("ZGSIM", status);
  if (zgdebg::debg(kDebugTracedColumn)) {
    int traced = 0;
    for (int column = 1; column <= n && traced == 0; ++column) {
      const std::string name = eqdvlh(column, dqinc1::endcmp.slice(1, dqinc1::numcvc),
                                      dqinc5::endlst.slice(1, dqinc5::tndlst), true, status);
      if (routine.failed()) return;
      if (name == kTracedComponent) {
        traced = column;
        routine.say("X0ImpDwellColNo=%i", column);
      }
    }
    x0impd.x0impd = 0;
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

}  // namespace yarv
