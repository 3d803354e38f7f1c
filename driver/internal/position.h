// Questions about where the run stands.
#pragma once

#include "driver/internal/run.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog4.h"
#include "frame/common/cplog7.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"

namespace yarv::driver {

inline bool simulating() { return dqinc1::pgdsim; }
inline bool method_is(std::string_view name) { return dqinc1::method == name; }

// The midpoint and Gragg methods reach back to the step before the last.
inline bool is_two_point_method(std::string_view method) {
  return same_text(method, "gragg") || same_text(method, "midpt");
}

inline bool several_subintervals() { return cplog4.automatic_accuracy || zgpf1.nsubint > 1; }

// The single pass that follows the multi-step calculations of an attempt: the extrapolation pass or, after a
// lone calculation, the closing pass.
inline bool combining_pass() { return dqinc1::isextp || zgpf1.kmstsl > zgpf1.nmstsl; }

inline bool first_attempt(const Run& run) { return run.context.kattmp == 1; }
inline bool first_pass_of_attempt(const Run& run) { return run.context.kpass == 1 && zgpf1.kmstsl == 1; }
inline bool first_pass_of_run(const Run& run) { return first_attempt(run) && first_pass_of_attempt(run); }
inline bool last_pass_of_calculation(const Run& run) { return run.context.kpass == run.context.npass; }

// An approximate complementarity run whose results the accurate run will replace.
inline bool provisional_run() { return cplog1.approx_run && !cplog7.no_accurate_run; }

inline bool shocks_wanted(const Run& run) { return simulating() || run.model.statements.shocks; }

// The variables and equations of the model are sized and described. Descriptions of the equations switch
// disagree: some have it say that the model has equations, others that the run computes them (the model has
// them and option NEQ is off). We follow the second, as everywhere the run asks about its equations
// (run.actions.equations, which the simulation set-up also clears when nothing in the run uses them): a run
// without equations builds no system for the model report to describe or for these arrays to hold, and its
// closure statements, when it has any, turn this on.
inline bool model_information_wanted(const Run& run) {
  return run.actions.equations || run.model.statements.closure || run.options.svi_file.wanted;
}

}  // namespace yarv::driver
