// Runs that analyse a closure instead of simulating ("simulation = analyse-closure ;" or
// "simulation = policy-closure-analyse ;"): the Solution file's top with zero results, and then the end.
#pragma once

#include "frame/common/zganalpolclosure.h"
#include "frame/common/zgclospluszeros.h"
#include "frame/frame.h"

namespace yarv::multistep {

inline bool analysing_closure() { return zgclospluszeros.on || zganalpolclosure.on; }

// The shocks of the policy closure, rebuilt so that each difference from the closure of the base
// analyse-closure file shows as a marker value: 111 exogenous but endogenous in the base, 222 shocked but
// endogenous in the base, 333 shocked in both. A step of the routine that writes the top of the Solution file,
// whose trace line it writes.
void rebuild_policy_closure_shocks(const Routine& routine);

// CUMS with a zero for each cumulatively-retained component, in the Solution file's write type.
void write_zero_results(int retained, const Routine& routine);

// Marks the Solution file as an analyse-closure file, closes it and ends the run with its error.
void end_closure_analysis(const Routine& routine);

}  // namespace yarv::multistep
