// The per-complementarity work of the state processing: states, state changes, the closure of the accurate
// run, the checks of the accurate run and the summary of state changes.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv::multistep {

// One complementarity with the values that describe the stretch of the simulation concerned. The value
// arrays hold one value per component (the first argument varying fastest); those of a bound are read only
// when the bound is an array (form 'a').
struct Complementarity {
  std::string_view name;  // 20 characters
  int number = 1;         // in the complementarity table
  int count = 1;          // complementarities of the model
  char bounds = 'L';      // 'L', 'U' or 'B'
  char lower_form = 's';  // 's' a number, 'a' an array
  char upper_form = 's';
  float lower = 0.0f;  // the bounds of form 's'
  float upper = 0.0f;
  // Condensed numbers: of the variable that gives a bound (0 when none, or when it is backsolved), and of the
  // variable that is the complementarity variable less that bound (0 when none).
  int lower_variable = 0;
  int lower_difference = 0;
  int upper_variable = 0;
  int upper_difference = 0;
  int ncomp = 1;
  std::span<const float> x_pre, e_pre, x_post, e_post, lb_pre, ub_pre, lb_post, ub_post;
  // "acc" after the first subinterval: the levels values at the start of the subinterval, from which the
  // shocks of the accurate run go (those of a bound only when a variable gives it). Empty otherwise: the
  // shocks go from the pre values.
  std::span<const float> x_start, e_start, lb_start, ub_start;
  int xv = 0;  // condensed numbers of the linear variable, the expression variable and the dummy
  int ev = 0;
  int dv = 0;
  std::string_view var_coefficient;     // the coefficient that holds the variable's levels values
  std::span<const int> var_components;  // component k of the complementarity is this component of xv
  float target = 0.0f;                  // the value of the expression between the bounds
  float etol = 0.00002f;
  float vtol = 0.00002f;
};

// What the call is for and what it leaves for its caller.
struct StateCall {
  std::string_view action;         // "acc", "end-step", "end-subint", "end" or "rep-states"
  int euler_step = 0;              // the current Euler step; looked at only for "end-step"
  int offset = 0;                  // of this complementarity's states in dqcomp::cpcst
  bool heading = false;            // the summary's heading has been printed for this subinterval
  bool approximate_run = false;    // the simulation makes an approximate run
  bool problem = false;            // in and out: a check of the accurate run failed
  std::vector<float> information;  // "end": ncomp rows of 8 values, 10 with both bounds
};

// The state of a component: 1 at the lower bound, 2 between the bounds, 3 at the upper bound.
int complementarity_state(char bounds, float x, float e, float lower, float upper);

void zgcps1(const Complementarity& c, StateCall& call, Status& status);

}  // namespace yarv::multistep
