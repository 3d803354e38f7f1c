// The states of the components of one complementarity over a stretch of the simulation: state changes within
// a step and the redo decision, the closure that keeps the approximate run's states in the accurate run, the
// checks of the accurate run, and the summary of state changes.
#include <array>
#include <cmath>
#include <map>
#include <numeric>

#include "frame/common/cpdbl1.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog3.h"
#include "frame/common/cplog5.h"
#include "frame/common/cplog9.h"
#include "frame/common/zgdebg.h"
#include "modeldesc/modeldesc.h"
#include "multistep/complementarities.h"
#include "multistep/internal/complementarity_states.h"
#include "statements/statements.h"

namespace yarv::multistep {
namespace {

// Components whose state changed, over the complementarities of one sequence of calls.
int nstch = 0;
const StateReset nstch_reset{[] { nstch = 0; }};

enum class Action { acc, end_step, end_subint, end, rep_states };

// An action is known by its first characters, as many as its word has; the words are tried in this order, so
// that "end-step" and "end-subint" are taken before "end".
std::optional<Action> decode(std::string_view word) {
  constexpr std::array<std::pair<std::string_view, Action>, 5> actions{{{"acc", Action::acc},
                                                                        {"end-step", Action::end_step},
                                                                        {"end-subint", Action::end_subint},
                                                                        {"end", Action::end},
                                                                        {"rep-states", Action::rep_states}}};
  for (const auto& [name, action] : actions) {
    if (padded(word, name.size()) == name) return action;
  }
  return std::nullopt;
}

bool has_lower(char bounds) { return bounds == 'L' || bounds == 'B'; }
bool has_upper(char bounds) { return bounds == 'U' || bounds == 'B'; }

// The values of one component at one end of the stretch.
struct Values {
  float x = 0.0f;
  float e = 0.0f;
  float lb = 0.0f;
  float ub = 0.0f;
};

// The difference that the accuracy of a state tests: from the bound for states 1 and 3, the expression for 2.
float state_difference(int state, const Values& v) {
  if (state == 1) return v.x - v.lb;
  if (state == 3) return v.x - v.ub;
  return v.e;
}

bool holds(int state, const Values& v, float vtol, float etol) {
  return std::fabs(state_difference(state, v)) <= (state == 2 ? etol : vtol);
}

class Processing {
 public:
  Processing(const Complementarity& c, StateCall& call, Action action, const Routine& routine)
      : c_(c), call_(call), action_(action), routine_(routine) {}

  void run();

 private:
  Values values_at(int k, bool post) const;
  std::string component_text(int k) const;
  void component(int k);
  void step_fraction(int k, int pre, int post, const Values& before, const Values& after);
  void report_bounds(int k, const Values& after);
  void change_closure(int k, int state, const Values& before, const Values& after);
  void insert_new_shocks();
  void summary();
  void end_of_step();
  bool ok() const { return !routine_.status().failed(); }
  char& bgset(int v, int k) const { return dqinc5::bgset1(dqinc1::colbfc(v) + k); }
  char& sbset(int v, int k) const { return dqinc5::sbset1(dqinc1::colbfc(v) + k); }

  const Complementarity& c_;
  StateCall& call_;
  Action action_;
  const Routine& routine_;
  float vtol_accuracy_ = 0.0f;
  float etol_accuracy_ = 0.0f;
  std::array<std::array<int, 3>, 3> n_{};     // (pre, post) from 0
  std::map<std::int64_t, float> new_shocks_;  // column and shock, "acc"
};

Values Processing::values_at(int k, bool post) const {
  const std::size_t i = static_cast<std::size_t>(k - 1);
  Values v;
  v.x = post ? c_.x_post[i] : c_.x_pre[i];
  v.e = post ? c_.e_post[i] : c_.e_pre[i];
  if (has_lower(c_.bounds)) v.lb = c_.lower_form == 'a' ? (post ? c_.lb_post[i] : c_.lb_pre[i]) : c_.lower;
  if (has_upper(c_.bounds)) v.ub = c_.upper_form == 'a' ? (post ? c_.ub_post[i] : c_.ub_pre[i]) : c_.upper;
  return v;
}

// The bracketed elements of the variable's component, as they follow the complementarity's name: the
// component's text as the closure's messages give it (element names in quotes), less the variable's name.
// A failure of the naming is the routine's failure: the message it was wanted for is not printed.
std::string Processing::component_text(int k) const {
  const int component = c_.var_components[static_cast<std::size_t>(k - 1)];
  const std::span<const int> earlier = dqinc1::cvcnin.slice(1, c_.xv - 1);
  const std::int64_t first = std::accumulate(earlier.begin(), earlier.end(), std::int64_t{1});
  const std::string name(dqinc1::cvcnam(c_.xv).trimmed());
  const std::string text = qvcta2(name, dqinc1::cvcstn.slice(first, dqinc1::cvcnin(c_.xv)), component, ",",
                                  true, routine_.status());
  if (!ok()) return {};
  return text.size() > name.size() ? text.substr(name.size()) : std::string();
}

void Processing::run() {
  if (c_.number == 1) {
    nstch = 0;
    if (action_ == Action::end_subint || action_ == Action::end) call_.problem = false;
    if (action_ == Action::end_step) {
      if (cplog2.redo_step) {
        cplog3.lengthen_step = false;
      } else {
        cpdbl1.step_ratio = 1.0;
      }
    }
  }
  const bool exact = zgdebg::debg(186);
  vtol_accuracy_ = exact ? 0.0f : c_.vtol;
  etol_accuracy_ = exact ? 0.0f : c_.etol;

  // A variable number of 0 (or a component map shorter than the complementarity) would be read outside the
  // tables: refused as the same inconsistency of the component counts.
  const auto components = [](int v) { return v > 0 ? dqinc1::cvcncp(v) : -1; };
  const bool consistent = c_.ncomp == components(c_.dv) && c_.ncomp == components(c_.ev) &&
                          (c_.lower_difference == 0 || c_.ncomp == components(c_.lower_difference)) &&
                          (c_.upper_difference == 0 || c_.ncomp == components(c_.upper_difference)) &&
                          c_.xv > 0 && dqinc1::cvcncp(c_.xv) >= c_.ncomp &&
                          std::ssize(c_.var_components) >= c_.ncomp;
  if (!consistent) return routine_.internal_error("E-CVCNCP problem");

  if (action_ == Action::acc) {
    for (int k = 1; k <= dqinc1::cvcncp(c_.dv); ++k) {
      if (sbset(c_.dv, k) == 'y')
        return routine_.internal_error("E-Dummy variable was shocked in approx sim");
    }
  }
  if (action_ == Action::end) {
    const int columns = c_.bounds == 'B' ? 10 : 8;
    // Called from the processing of the states, they are this long already and nothing is allocated here.
    call_.information.assign(static_cast<std::size_t>(c_.ncomp) * columns, 0.0f);
  }
  for (int k = 1; k <= c_.ncomp && ok(); ++k) component(k);
  // The new shocks of "acc" join the shock list once every component is done (insert_new_shocks). A component
  // that fails leaves out of the list the shocks of those before it, whose flags and counts it already shows:
  // the run ends on that failure, and the list is neither written to the work file nor read again.
  if (!ok()) return;
  if (action_ == Action::acc) insert_new_shocks();
  if (!ok()) return;
  const bool summarised = action_ == Action::acc || action_ == Action::end ||
                          (action_ == Action::end_subint && (call_.heading || call_.problem));
  if (summarised) summary();
  if (ok() && action_ == Action::end_step) end_of_step();
}

void Processing::component(int k) {
  const Values before = values_at(k, false);
  const bool post_known = action_ != Action::rep_states;
  const Values after = post_known ? values_at(k, true) : Values{};
  const int pre = complementarity_state(c_.bounds, before.x, before.e, before.lb, before.ub);

  if (action_ == Action::rep_states) {
    routine_.say(" Complementarity %t%t: Pre-step state is %i.", trimmed(c_.name), component_text(k), pre);
    return;
  }
  const int post = complementarity_state(c_.bounds, after.x, after.e, after.lb, after.ub);

  // The accuracy codes of the three states, from the post values, with the tolerances themselves.
  std::array<char, 3> codes{'n', 'n', 'n'};
  if (action_ == Action::end_subint) {
    for (int s = 1; s <= 3; ++s) {
      if ((s == 1 && !has_lower(c_.bounds)) || (s == 3 && !has_upper(c_.bounds))) continue;
      if (holds(s, after, c_.vtol, c_.etol)) codes[static_cast<std::size_t>(s - 1)] = s == post ? 'a' : 'c';
    }
  }

  if (action_ == Action::end_step && call_.euler_step == 1 &&
      !holds(pre, before, vtol_accuracy_, etol_accuracy_)) {
    routine_.say(
        R"( \%\%WARNING for Complementarity %t%t:\x\n   Pre-sim state %i is not very accurate.\x\n   [Difference from expected value is %r.])",
        trimmed(c_.name), component_text(k), pre, state_difference(pre, before));
    if (!ok()) return;
    count_warning();
    routine_.status() = "W-At least one pre-sim state not very accurate";
  }
  if (action_ == Action::end_subint && !holds(post, after, vtol_accuracy_, etol_accuracy_)) {
    routine_.say(
        R"( \%\%WARNING for Complementarity %t%t:\x\n   Post-sim state %i is not very accurate.\x\n   [Difference from expected value is %r.])",
        trimmed(c_.name), component_text(k), post, state_difference(post, after));
    if (!ok()) return;
    count_warning();
    routine_.status() = "W-At least one post-sim state not very accurate";
  }

  // Counted before the step fraction is worked out: its failures are internal errors that end the run, so
  // what the counts hold after them is never used.
  ++n_[static_cast<std::size_t>(pre - 1)][static_cast<std::size_t>(post - 1)];
  if (action_ == Action::acc) dqcomp::cpcst(call_.offset + k) = static_cast<char>('0' + post);
  if (pre != post) ++nstch;

  if (action_ == Action::end_step && pre != post) {
    step_fraction(k, pre, post, before, after);
    return;
  }
  if (action_ == Action::end && pre != post && !call_.approximate_run) {
    routine_.say(
        R"( \%\% Complementarity %t%t: Post-sim state %i\x\n   is different from pre-sim state %i\x\n    so complementarity simulation has not worked.\n )",
        trimmed(c_.name), component_text(k), post, pre);
    call_.problem = true;
  }
  if (action_ == Action::end_subint) {
    // Without an approximate run nothing was recorded: the run assumed the states at its start.
    const char recorded = dqcomp::cpcst(call_.offset + k);
    const bool unrecorded = recorded == ' ' && !call_.approximate_run;
    if (!unrecorded && (recorded < '1' || recorded > '3'))
      return routine_.internal_error("E-Unexpected APRPST value");
    const int approximate = unrecorded ? pre : recorded - '0';
    if (approximate != post) {
      if (codes[static_cast<std::size_t>(post - 1)] == 'a' &&
          codes[static_cast<std::size_t>(approximate - 1)] == 'c') {
        routine_.say(
            R"( \%\%INFORMATION. Complementarity %t%t: State %i after\x\n   accurate simulation is different from state %i after\x\n    approx run, but states are sufficiently close to %t.)",
            trimmed(c_.name), component_text(k), post, approximate, "be ok");
        return;
      }
      routine_.say(
          R"( \%\% Complementarity %t%t: State %i after accurate\x\n   simulation is different from state %i after approx\x\n    run (so complementarity simulation has not worked).\n )",
          trimmed(c_.name), component_text(k), post, approximate);
      call_.problem = true;
    }
  }
  if (!ok()) return;
  if (action_ == Action::end_subint || action_ == Action::end) report_bounds(k, after);
  if (!ok()) return;

  if (action_ == Action::end) {
    // Column-major: the component varies fastest, then the information label.
    std::vector<float> row;
    const bool lower = has_lower(c_.bounds);
    const bool upper = has_upper(c_.bounds);
    if (zgdebg::debg(181)) {
      row = {before.x, before.e};
      if (lower) row.push_back(before.lb);
      if (upper) row.push_back(before.ub);
      row.push_back(static_cast<float>(pre));
      row.insert(row.end(), {after.x, after.e});
      if (lower) row.push_back(after.lb);
      if (upper) row.push_back(after.ub);
      row.push_back(static_cast<float>(post));
    } else {
      row = {static_cast<float>(pre), static_cast<float>(post), before.x, after.x, before.e, after.e};
      if (lower) row.insert(row.end(), {before.lb, after.lb});
      if (upper) row.insert(row.end(), {before.ub, after.ub});
    }
    for (std::size_t j = 0; j < row.size(); ++j) {
      call_.information[j * static_cast<std::size_t>(c_.ncomp) + static_cast<std::size_t>(k - 1)] = row[j];
    }
  }
  if (action_ == Action::acc) change_closure(k, post, before, after);
}

// Where within the step the gap to the bound that is crossed reaches zero, the values joined linearly.
void Processing::step_fraction(int k, int pre, int post, const Values& before, const Values& after) {
  const bool lower = post == 1 || (post == 2 && pre == 1);
  const double d0 = static_cast<double>(before.x - before.e);
  const double d1 = static_cast<double>(after.x - after.e);
  const double g0 = d0 - static_cast<double>(lower ? before.lb : before.ub);
  const double g1 = d1 - static_cast<double>(lower ? after.lb : after.ub);
  if (g0 - g1 == 0.0) return routine_.internal_error({"E-Division by zero ", qvaitc(post)});
  const double f = g0 / (g0 - g1);
  double used = f;
  if (post == 2) {
    used = static_cast<double>(1.00001f) * f;
    if (!(static_cast<float>(f) < static_cast<float>(used)))
      return routine_.internal_error("E-STFRA0 problem");
  }
  // The step ratio takes the crossing itself, also for a component that leaves its bound: the margin that
  // the redo decision adds takes the redone step past it. The fraction a little past the crossing is only
  // what the message shows.
  if (!cplog2.redo_step && (std::isnan(cpdbl1.step_ratio) || f < cpdbl1.step_ratio)) cpdbl1.step_ratio = f;
  routine_.say(
      R"( [Complementarity %t%t:\x\n   State change from %i to %i during this step.\x\n    Occurs after %r part of the step.])",
      trimmed(c_.name), component_text(k), pre, post, static_cast<float>(used));
  if (!ok()) return;
  if (cplog1.approx_run) cplog9.changed_this_step = true;
}

void Processing::report_bounds(int k, const Values& after) {
  const bool subinterval = action_ == Action::end_subint;
  const std::string_view when =
      subinterval ? R"(\x\n   %t after accurate simulation is %r.)" : R"(\x\n   %t after simulation is %r.)";
  const std::string_view verdict = subinterval ? "    (so complementarity simulation has not worked)."
                                               : "    so complementarity simulation has not worked.";
  // The component's text is made only for a bound that is violated. It needs no cut to the 128 characters that
  // the message has room for: a coefficient's name of at most 12 and the elements' text with its brackets,
  // which the naming holds to at most 102 characters, take at most 114.
  const auto variable = [this, k] { return concat(trimmed(c_.var_coefficient), component_text(k)); };
  const float vtol = c_.vtol;
  if (has_lower(c_.bounds)) {
    const float lb = after.lb;
    const float limit = lb > 0.0f ? (1.0f - vtol) * lb : lb < 0.0f ? (1.0f + vtol) * lb : -vtol;
    if (after.x < limit) {
      routine_.say(concat(R"( \%\% Complementarity %t: Value of complementarity variable)", when,
                          R"(\x\n  This is lower than specified lower bound of %r\n%t\n )"),
                   trimmed(c_.name), variable(), after.x, lb, verdict);
      call_.problem = true;
    }
  }
  if (has_upper(c_.bounds)) {
    const float ub = after.ub;
    const float limit = ub > 0.0f ? (1.0f + vtol) * ub : ub < 0.0f ? (1.0f - vtol) * ub : vtol;
    if (after.x > limit) {
      routine_.say(concat(R"( \%\% Complementarity %t: Value of complementarity variable)", when,
                          R"(\x\n  This is larger than specified upper bound of %r\n%t\n )"),
                   trimmed(c_.name), variable(), after.x, ub, verdict);
      call_.problem = true;
    }
  }
}

// The shock that takes a variable of change type `type` from `from` to `to`.
std::optional<float> shock_between(char type, float from, float to) {
  if (type != 'p') return to - from;
  if (to == from) return 0.0f;
  if (to == 0.0f) return -100.0f;
  if (from == 0.0f) return std::nullopt;
  return static_cast<float>((static_cast<double>(to) - from) * 100.0 / from);
}

// The accurate run keeps the component in the state that the approximate run reached: the dummy becomes
// endogenous and the variable that the state fixes exogenous, shocked to the bound or the target.
void Processing::change_closure(int k, int state, const Values& before, const Values& after) {
  const int xk = c_.var_components[static_cast<std::size_t>(k - 1)];
  const char dummy = bgset(c_.dv, k);
  if (dummy != 'x') return routine_.internal_error({"E-Unexpected DPOS value ", std::string(1, dummy)});
  const char xcode = bgset(c_.xv, xk);
  const char ecode = bgset(c_.ev, k);
  if (xcode != 'n' || ecode != 'n') {
    return routine_.internal_error(
        concat("E-Unexpected VPOS/EPOS value ", std::string(1, xcode), ",", std::string(1, ecode)));
  }
  bgset(c_.dv, k) = 'n';
  --dqinc1::excmp(c_.dv);
  ++dqinc1::endcmp(c_.dv);
  if (c_.lower_difference > 0 && sbset(c_.lower_difference, k) == 'y') {
    return routine_.fail("E-Expect no shock in approx run to lower-bound-diff");
  }
  if (c_.upper_difference > 0 && sbset(c_.upper_difference, k) == 'y') {
    return routine_.fail("E-Expect no shock in approx run to upper-bound-diff");
  }

  // The shock goes from the start of the subinterval (Complementarity::x_start): the accurate run of a
  // later subinterval starts where the earlier ones ended, and a shock from the start of the simulation
  // would repeat their moves.
  const std::size_t i = static_cast<std::size_t>(k - 1);
  const float x_start = c_.x_start.empty() ? before.x : c_.x_start[i];
  const float e_start = c_.e_start.empty() ? before.e : c_.e_start[i];
  const std::span<const float> bound_starts = state == 1 ? c_.lb_start : c_.ub_start;
  int w = c_.ev;
  int wk = k;
  std::optional<float> shock;
  if (state == 2) {
    shock = shock_between(dqinc1::cvctp(c_.ev), e_start, c_.target);
    if (!shock) return routine_.fail("E-Division by zero getting Comp Exp shock");
  } else {
    const bool lower = state == 1;
    const int bound_variable = lower ? c_.lower_variable : c_.upper_variable;
    const int difference = lower ? c_.lower_difference : c_.upper_difference;
    const float bound_pre = bound_starts.empty() ? (lower ? before.lb : before.ub) : bound_starts[i];
    const float bound_post = lower ? after.lb : after.ub;
    // Only a bound variable of the condensed system that has its difference variable can be held through
    // it: a backsolved one (number 0 here) has no columns, and without the difference there is nothing to
    // shock.
    if (bound_variable > 0 && difference > 0 && bgset(bound_variable, k) == 'n') {
      w = difference;
      shock = bound_pre - x_start;
    } else {
      w = c_.xv;
      wk = xk;
      shock = shock_between(dqinc1::cvctp(c_.xv), x_start, bound_post);
      if (!shock) return routine_.fail("E-Division by zero getting Comp Var shock");
    }
  }
  bgset(w, wk) = 'x';
  sbset(w, wk) = 'y';
  ++dqinc1::excmp(w);
  --dqinc1::endcmp(w);
  ++dqinc1::shcomp(w);
  new_shocks_[dqinc1::colbfc(w) + wk] = *shock;
}

// The shock values follow the shocked columns in column order, the new ones among the old. Mends the
// insertion of a variable's new shocks ahead of all its earlier ones, which gave an earlier-shocked
// component of the same variable the value meant for a later one.
void Processing::insert_new_shocks() {
  if (new_shocks_.empty()) return;
  const int old_count = dqinc5::tshock;
  const std::int64_t count = old_count + std::ssize(new_shocks_);
  // Only exogenous components are shocked, and MMSHK has room for every exogenous column: more shocks than
  // that is a fault of the program, and the merge would write past the shock values.
  if (count > dqinc5::shock.size())
    return routine_.internal_error("E-MMSHK too small for complementarity shocks");
  std::vector<float> merged;
  merged.reserve(static_cast<std::size_t>(count));
  int next_old = 1;
  for (std::int64_t column = 1; column <= dqinc1::totcol; ++column) {
    if (dqinc5::sbset1(column) != 'y') continue;
    const auto added = new_shocks_.find(column);
    if (added != new_shocks_.end()) {
      merged.push_back(added->second);
    } else if (next_old <= old_count) {
      merged.push_back(dqinc5::shock(next_old++));
    } else {
      // Each shocked column takes the next old shock or a new one: running out of old shocks is a fault of
      // the program, and would leave a column without its shock.
      return routine_.internal_error("E-Shock list shorter than the shocked columns");
    }
  }
  // Old shocks left over, or a count other than that of the shocked columns, would give the columns
  // each other's shocks.
  if (next_old != old_count + 1 || std::ssize(merged) != count) {
    return routine_.internal_error("E-Shock list does not match the shocked columns");
  }
  for (std::size_t i = 0; i < merged.size(); ++i) dqinc5::shock(static_cast<std::int64_t>(i) + 1) = merged[i];
  dqinc5::tshock = static_cast<int>(count);
  new_shocks_.clear();
}

void Processing::summary() {
  const auto n = [this](int pre, int post) {
    return n_[static_cast<std::size_t>(pre - 1)][static_cast<std::size_t>(post - 1)];
  };
  const auto total = [&n](int post) { return n(1, post) + n(2, post) + n(3, post); };
  const auto text = [this](int value) { return qvpitc(value, routine_.status()); };
  if (c_.bounds == 'L' || c_.bounds == 'U') {
    const int a = c_.bounds == 'L' ? 1 : 2;
    const int b = a + 1;
    const std::string states = concat(qvaitc(a), " and ", qvaitc(b));
    if (n(a, b) + n(b, a) > 0) {
      routine_.say(
          concat("  [Are %i changing from state ", qvaitc(a), " to state ", qvaitc(b),
                 R"(, and\x\n       %i changing from state )", qvaitc(b), " to state ", qvaitc(a), ".]"),
          n(a, b), n(b, a));
      routine_.say(concat("  [Are %i remaining unchanged in state ", qvaitc(a),
                          R"(, and\x\n       %i remaining unchanged in state )", qvaitc(b), ".]"),
                   n(a, a), n(b, b));
      routine_.say(
          concat("  [Total numbers in post-sim states ", states, R"( are\x\n    %i and %i respectively.])"),
          total(a), total(b));
    } else {
      routine_.say("  [Are no state changes.]");
      routine_.say(concat("  [Total numbers in pre- and post-sim states ", states,
                          R"( are\x\n    %i and %i respectively.])"),
                   total(a), total(b));
    }
    return;
  }
  const bool changes = n(1, 2) + n(1, 3) + n(2, 1) + n(2, 3) + n(3, 1) + n(3, 2) > 0;
  if (changes) {
    for (const int from : {1, 2, 3}) {
      const int to1 = from == 1 ? 2 : 1;
      const int to2 = from == 3 ? 2 : 3;
      routine_.say(
          concat("  [Are %i changing from state ", qvaitc(from), " to state ", qvaitc(to1),
                 R"(, and\x\n       %i changing from state )", qvaitc(from), " to state ", qvaitc(to2), ".]"),
          n(from, to1), n(from, to2));
    }
    routine_.say(
        R"(  [Numbers remaining unchanged in states 1,2 and 3 are\x\n    %i, %i and %t respectively.])",
        n(1, 1), n(2, 2), text(n(3, 3)));
    routine_.say(R"(  [Total numbers in post-sim states 1,2 and 3 are\x\n    %i, %i and %t respectively.])",
                 total(1), total(2), text(total(3)));
  } else {
    routine_.say("  [Are no state changes.]");
    routine_.say(
        R"(  [Total numbers in pre- and post-sim states 1,2 and 3 are\x\n    %i, %i and %t respectively.])",
        total(1), total(2), text(total(3)));
  }
}

void Processing::end_of_step() {
  if (call_.euler_step == 1 && !cplog2.redo_step) {
    const auto initially = [this](int pre) {
      const auto& row = n_[static_cast<std::size_t>(pre - 1)];
      return row[0] + row[1] + row[2];
    };
    const std::string_view head = " [Complementarity %t. Numbers initially in states";
    if (c_.bounds == 'L') {
      routine_.say(concat(head, R"(\x\n  1 and 2 are %i and %i respectively.])"), trimmed(c_.name),
                   initially(1), initially(2));
    } else if (c_.bounds == 'U') {
      routine_.say(concat(head, R"(\x\n  2 and 3 are %i and %i respectively.])"), trimmed(c_.name),
                   initially(2), initially(3));
    } else {
      routine_.say(concat(head, R"(\x\n  1, 2 and 3 are %t, %i and %i respectively.])"), trimmed(c_.name),
                   qvpitc(initially(1), routine_.status()), initially(2), initially(3));
    }
  }
  if (!ok() || c_.number != c_.count) return;

  // The redo decision, once all complementarities have been seen.
  if (cplog2.redo_step) {
    if (nstch >= 1 || zgdebg::debg(187)) {
      cplog2.redo_step = false;
      cplog3.lengthen_step = false;
    } else {
      cplog3.lengthen_step = true;
      routine_.say(R"(\n No state change when redoing this step.\n%t.)",
                   " Will increase step length slightly and redo the step again");
    }
    return;
  }
  const bool wanted =
      cpdbl2.cpslen > static_cast<double>(0.00001f) && cpdbl1.step_ratio < static_cast<double>(0.999f);
  if (zgdebg::debg(189) && cpdbl2.cpslen <= static_cast<double>(0.0001f)) return;
  if (!cplog5.redo_steps || !wanted) return;
  cplog2.redo_step = true;
  cplog3.lengthen_step = false;
  if (!zgdebg::debg(183)) cpdbl1.step_ratio += static_cast<double>(0.0001f);
  if (zgdebg::debg(192)) cpdbl1.step_ratio += static_cast<double>(0.0002f);
}

}  // namespace

int complementarity_state(char bounds, float x, float e, float lower, float upper) {
  const double d = static_cast<double>(x - e);
  if (bounds == 'L') return d < static_cast<double>(lower) ? 1 : 2;
  if (bounds == 'U') return d <= static_cast<double>(upper) ? 2 : 3;
  if (d < static_cast<double>(lower)) return 1;
  if (static_cast<double>(lower) <= d && d <= static_cast<double>(upper)) return 2;
  return 3;
}

void zgcps1(const Complementarity& c, StateCall& call, Status& status) {
  const Routine routine("ZGCPS1", status);
  const std::optional<Action> action = decode(call.action);
  if (!action) return routine.internal_error("E-Unexpected ACTION");
  // The information values, the new shocks of the accurate run and their merge are work memory of this
  // routine, sized by the complementarity: a lack of memory for them is its own allocation failure.
  with_work_arrays(routine, [&] { Processing(c, call, *action, routine).run(); });
  routine.trace();
}

}  // namespace yarv::multistep
