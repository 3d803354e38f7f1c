// Judging the accuracy of subintervals and of the whole simulation.
#pragma once

#include <optional>
#include <string_view>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "solve/solve.h"

namespace yarv {

// Test switches of the command line that make zgacok reject a subinterval, each at most once. Once -aaflsi= has
// fired, the other subintervals are judged normally (-aaflsia= plays no part while -aaflsi= is given); the other
// two switches are cleared once they have fired.
struct ForcedRejections {
  std::optional<int> subinterval;  // -aaflsi=
  bool subinterval_fired = false;
  std::optional<int> attempt;      // -aaflsia=
  bool last_subinterval = false;   // -aafllast
};

struct AccuracyVerdict {
  bool accepted = false;
  bool must_stop = false;  // too inaccurate even at the minimum length; zgcrmv ends the run
};

// Under automatic accuracy: accepts the subinterval and sets up the next, or shortens it for another attempt.
// `usable` is false when the attempt gave no results that can be judged. The method "path" is judged by the
// caller, who passes its verdict as `accepted`; the other methods ignore that flag.
AccuracyVerdict zgacok(int attempt, bool usable, bool accepted, const AccuracySettings& settings,
                       ForcedRejections& forced, SubintervalFractions& fractions, Status& status);

// The accuracy faces of a subinterval ("endint") or of a run that was let finish ("veryend").
void zgface(std::string_view action, Status& status);

// Checks that shocked components have moved by their shocks: after a calculation ("endmstsl"), a subinterval
// ("endint") or the simulation ("end").
void zgcshs(std::string_view action, const SubintervalFractions& fractions, Status& status);

// Convergence over the subintervals: the check after each, and the warnings at the end of the run.
void zgcrmv(const AccuracyVerdict& verdict, const SubintervalFractions& fractions, Status& status);
void zgwmve(Status& status);

// The accuracy summary of the overall results.
void zgwoas(Status& status);

// Starts ("i") or writes ("w") the accuracy summaries of the Solution file.
void qvwiacs(std::string_view action, Status& status);

// Reports the warnings about equations not satisfied accurately; `kept` of them arose in accepted
// subintervals. The total count and the automatic-accuracy switch are read where the main program keeps them
// (fqwens, zgrcw1) rather than passed in; the numbers of subintervals, calculations and rows, which the
// summary does not use, are not taken at all.
void fqrens(int kept, Status& status);

}  // namespace yarv
