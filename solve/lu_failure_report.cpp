// Messages, status and size advice for a failed call of MA28A, MA48A, MA48B or MA48C.
#include <array>

#include "frame/common/zgsin1.h"
#include "solve/internal/lhs_checks.h"

namespace yarv {
namespace {

// A lack of room found by MA48B or by MA28A's first test says this in one message; the other memory reports
// print its two lines as messages of their own, each after an empty line.
void not_enough_memory(const Routine& routine, bool one_message) {
  if (one_message) {
    routine.say(R"(\n  \%\% Not enough memory has been allocated to carry out\x\n    the LU decomposition of the left-hand-side matrix.)");
    return;
  }
  routine.say(R"(\n  \%\% Not enough memory has been allocated to carry out)");
  routine.say(R"(\n    the LU decomposition of the left-hand-side matrix.)");
}

// Only prints. The sizes are 64-bit, and the status is left to fqiflg, which sets it once all the
// advice is out.
void parameter_must_increase(const Routine& routine, std::string_view name, std::int64_t present,
                             std::int64_t needed) {
  routine.say(R"(\n  The parameter %t must be increased\x\n   from its present value of %i to %i.)", name, present,
              needed);
}

// Added in the second form only: there the reported need is treated as a lower bound, so meeting
// it exactly may still end in another failure.
void may_not_be_large_enough(const Routine& routine, std::int64_t value) {
  routine.say("  However the value %i may not be large enough to %s", value, "ensure completion of");
  routine.say("   the LU decomposition, so we suggest using a larger %s", "value if possible.");
}

// INFO(10), the structural rank, is printed for MA48A alone. That case is reached only with
// INFO(1) = -4, so the INFO read here is the caller's own and not the zeros fqiflg puts in for a
// short one.
void structurally_singular(const Routine& routine, const LuFailure& failure) {
  routine.say(R"(\n  \%\% Left-hand-side matrix is STRUCTURALLY singular.)");
  routine.say("   This indicates that either the exogenous/endogenous %s", "split is not");
  routine.say("    appropriate or else there is an error in %s", "the model implementation.");
  if (failure.routine == "ma48a") routine.say("   (Structural rank is %i.)", failure.info[9]);
  // Raised even if a message above failed, so that the singularity is recorded either way; the
  // status below is set only when no earlier failure already holds it.
  zgsin1.singular = true;
  if (!routine.failed()) routine.fail("E-LHS structurally singular");
}

// Follows the same order as the structural case: messages, flag, then status. The rank comes from
// INFO(5), which MA28A does not have, so its report leaves that line out.
void numerically_singular(const Routine& routine, const LuFailure& failure) {
  routine.say(R"(\n  \%\% Left-hand-side matrix is NUMERICALLY singular.)");
  if (failure.routine != "ma28a") routine.say("  (Numerical rank seems to be %i.)", failure.info[4]);
  zgsin1.singular = true;
  if (!routine.failed()) routine.fail("E-LHS numerically singular");
}

// Returns the status text for the end of the memory cases.
std::string memory_first_form(const Routine& routine, const LuFailure& failure) {
  // Nothing here stops on a failed message; fqiflg tests for that once, after this returns, and
  // only then uses the text.
  not_enough_memory(routine, true);
  if (failure.routine == "ma28a") {
    routine.say("    (IFLAG returned from MA28A has the value %i.)", failure.iflag);
    parameter_must_increase(routine, failure.name1, failure.size1, failure.minicn);
  } else {
    routine.say("    (INFO(1) returned from MA48B has the value %i.)", failure.info[0]);
    // One number serves both parameters: INFO(4), the length MA48B reports as needed.
    routine.say(R"(\n  The parameters %t and %t\x\n   must be increased from their present value to %i.)",
                failure.name2, failure.name1, failure.info[3]);
  }
  // Kind 'm' is a multi-step calculation: the size given is enough for this step's matrix, but a
  // later step may need more.
  if (failure.kind == 'm') {
    routine.say("  (Increasing to this value will ensure completion of %s", "the LU decomposition");
    routine.say(R"(   for the current step of your multi-step \xcalculation, but it may need to \n%s)",
                "   be more for subsequent steps.)");
  }
  return concat("E-Must increase ", failure.name1);
}

// MA28A can be short of either array or of both, so each is compared with its own minimum and
// reported separately. With size1 = 1000 against minicn = 1200 and size2 = 900 against minirn =
// 800, only the first block prints. MA48A has one need for both parameters, INFO(3), and takes the
// first block without a comparison.
std::string memory_second_form(const Routine& routine, const LuFailure& failure) {
  const bool ma28 = failure.routine == "ma28a";
  if (!ma28 || failure.size1 < failure.minicn) {
    not_enough_memory(routine, false);
    std::int64_t needed = 0;
    if (ma28) {
      routine.say("   (IFLAG returned from MA28A has the value %i.)", failure.iflag);
      needed = failure.minicn;
      parameter_must_increase(routine, failure.name1, failure.size1, needed);
    } else {
      routine.say("   (INFO(1) returned from MA48A has the value %i.)", failure.info[0]);
      needed = failure.info[2];
      routine.say(R"(\n  The parameters %t and %t\x\n   must be increased from their present value to %i.)",
                  failure.name2, failure.name1, needed);
    }
    may_not_be_large_enough(routine, needed);
  }
  // A separate test and not an else, so that a run short of both arrays learns both sizes at once.
  if (ma28 && failure.size2 < failure.minirn) {
    not_enough_memory(routine, false);
    routine.say(R"(\n   (IFLAG returned from MA28A has the value %i.))", failure.iflag);
    parameter_must_increase(routine, failure.name2, failure.size2, failure.minirn);
    may_not_be_large_enough(routine, failure.minirn);
  }
  // The text names both parameters whichever was short, and is cut to 70 characters.
  return concat("E-Must increase ", failure.name1, " and/or ", failure.name2).substr(0, 70);
}

}  // namespace

// Sorts the return code of one library call into an outcome. Singular matrices and unclassified
// codes fail at once, two MA48 codes are only noted or warned of, and a zero code does nothing.
// Just the memory cases run on to the end, carrying their status text in memory_status. The
// specific codes must be tested before the general "not 0" branches, which would otherwise take
// them.
void fqiflg(std::string_view caller, const LuFailure& failure, Status& status) {
  const Routine routine("FQIFLG", status);
  const std::string_view which = failure.routine;
  if (which != "ma28a" && which != "ma48a" && which != "ma48b" && which != "ma48c") {
    return routine.internal_error("E-Unexpected WHICHR");
  }
  // Kind and caller matter only to the memory reports, which MA48C never reaches, so its callers
  // may pass anything there.
  if (which != "ma48c") {
    if (failure.kind != '1' && failure.kind != 'm') return routine.internal_error("E-Unexpected CALCTP");
    if (caller != "zg" && caller != "dq" && caller != "fq") return routine.internal_error("E-Unexpected CALLER");
  }
  // MA28A has no INFO array, and its callers may hand none: the words read here are then 0.
  std::array<int, 20> no_info{};
  // Ten is the least usable length because INFO(10) is the highest word read. The span only refers
  // to no_info, which therefore has to outlive f.
  const std::span<const int> info = failure.info.size() >= 10 ? failure.info : std::span<const int>(no_info);
  LuFailure f = failure;
  f.info = info;
  const int info1 = info[0];
  const int iflag = failure.iflag;

  std::string memory_status;
  if ((which == "ma28a" && iflag == -1) || (which == "ma48a" && info1 == -4)) {
    return structurally_singular(routine, f);
  }
  // For MA48 this code is positive, 2, yet it ends the run's use of the factors just as MA28A's -2
  // does.
  if ((which == "ma28a" && iflag == -2) || ((which == "ma48b" || which == "ma48a") && info1 == 2)) {
    return numerically_singular(routine, f);
  }
  if ((which == "ma28a" && iflag == -5) || (which == "ma48b" && info1 == -3)) {
    memory_status = memory_first_form(routine, f);
  } else if ((which == "ma28a" && (iflag == -3 || iflag == -4 || iflag == -6)) ||
             (which == "ma48a" && info1 == -3)) {
    memory_status = memory_second_form(routine, f);
  } else if (which == "ma28a" && iflag != 0) {
    // Takes what the tests above left: -7 or 1, for example, but not -1 to -6.
    routine.say(R"(\n  After call to MA28A, IFLAG = %i.)", iflag);
    if (!routine.failed()) routine.fail("E--Problem detected in MA28A");
    return;
  } else if (which == "ma48a" && info1 == 4) {
    // INFO(1) = 4 from MA48A is mentioned without failing. The same value from MA48B goes to the
    // next branch and is a failure.
    routine.say("  [After call to %t, INFO(1) = %i.]", which, info1);
    return routine.trace();
  } else if ((which == "ma48a" || which == "ma48b") && info1 != 0) {
    routine.say(R"(\n  After call to %t, INFO(1) = %i.)", which, info1);
    if (!routine.failed()) routine.fail("E--Problem detected in MA48A/MA48B");
    return;
  } else if (which == "ma48c" && info1 == -8) {
    routine.say(R"(\n \%\%WARNING. Iterative refinement in MA48C %s\x\n   The LHS matrix may be very ill-conditioned.)",
                "has not converged.");
    // A failed message must keep its own status, which the warning text below would overwrite.
    if (routine.failed()) return;
    count_warning();
    // Assigned directly and not through fail, since the outcome is a warning.
    status = "W-Iterative refinement in MA48C did not converge";
    return;
  } else if (which == "ma48c" && info1 != 0) {
    routine.say(R"(\n  After call to MA48C, INFO(1) = %i.)", info1);
    if (!routine.failed()) routine.fail("E--Problem detected in MA48C");
    return;
  } else {
    return;
  }

  // From here on only the memory cases remain. Callers "dq" and "fq" get no advice about editing
  // the program.
  if (caller == "zg") {
    routine.say(R"(\n  You should edit this Zuvel-generated program to %s\x\n   rerun Zuvel and choose Code option CDM to set %s)",
                "make this change or", "the desired values.");
    routine.say(R"(  In either case you must then recompile and relink\n%s)", "   the program before running it again.");
  }
  // The single check for all the messages of the memory reports: if one failed, its status stands
  // and the size advice does not replace it.
  if (routine.failed()) return;
  // Both memory forms return a text, so this guards against a branch added above that reaches this
  // point without setting one.
  if (memory_status.empty()) return routine.internal_error("E-Unexpected XERRM");
  routine.fail(memory_status);
}

}  // namespace yarv
