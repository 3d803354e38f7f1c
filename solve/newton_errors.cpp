// The Newton error terms of the equations, measured while the equations of the pass were built.
#include <cmath>

#include "frame/common/newtr.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpostsim1.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/newton_errors.h"
#include "statements/statements.h"

namespace yarv {

namespace {

void report_terms(char step_kind, const Routine& routine) {
  Status& status = routine.status();
  const int newton = gicfd("$del_Newton", dqinc1::cvcnam, 1, dqinc1::numcvc, status);
  if (routine.failed()) return;
  if (newton == 0) {
    routine.say(" Variable $del_newton not found.");
    return routine.trace();
  }
  if (dqinc1::cvcncp(newton) != 1) return;
  if (zgpostsim1.postsim) {
    routine.say(R"(\n Final Newton error terms (based on updated data).)");
  } else if (step_kind == 'n') {
    routine.say(R"(\n Newton error terms (%t).)", "as at the start of this Newton correction step");
  } else if (zgpf1.kpass == 1 && zgpf1.ksint <= 1) {
    // A run that reports the terms without simulating has begun no subinterval (0): its terms are those of
    // the initial data, as in the first subinterval.
    routine.say(R"(\n Newton error terms (based on initial data).)");
  } else if (zgpf1.kpass == 1) {
    routine.say(R"(\n Newton error terms (at the start of this subinterval).)");
  } else {
    routine.say(R"(\n Newton error terms (%t).)", "as at the start of this simulation step");
  }
  if (routine.failed()) return;
  float sum = 0.0f;
  float squares = 0.0f;
  int largest_row = 0;
  float largest = 0.0f;
  for (int r = 1; r <= dqinc1::totrow; ++r) {
    const float x = dqinc5::newterr(r);
    if (std::fabs(x) > newtr.min_error) {
      const std::string name = qveqn1(r, status);
      if (routine.failed()) return;
      routine.say(R"( Newton error = %r in equation\b %t.)", x, name);
      if (routine.failed()) return;
    }
    sum += std::fabs(x);
    squares += x * x;
    if (std::fabs(x) > largest) {
      largest = std::fabs(x);
      largest_row = r;
    }
  }
  routine.say(R"( Sum of absolute values of the del_Newton terms is %r.\x\n  The norm of this del_Newton terms vector is %r.)",
              sum, std::sqrt(squares));
  if (largest_row == 0 || routine.failed()) return routine.trace();
  const std::string name = qveqn1(largest_row, status);
  if (routine.failed()) return;
  routine.say(R"( Largest $del_Newton term is in equation\b %t.\x\n The $del_newton term in this is %r.)", name,
              dqinc5::newterr(largest_row));
  routine.trace();
}

}  // namespace

void zgrele(char step_kind, Status& status) {
  const Routine routine("ZGRELE", status);
  // The names of the equations and the lines of the report are texts on the heap: memory refused for one ends
  // the report as this routine's allocation failure, with its trace, as a failed lookup or write does.
  with_work_arrays(routine, [&] { report_terms(step_kind, routine); });
}

}  // namespace yarv
