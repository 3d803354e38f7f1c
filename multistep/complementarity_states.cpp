// The complementarities at the five points of a simulation with them: after each step of the approximate
// run, at the change to the accurate run, after each subinterval of the accurate run, at the end, and after a
// singular step. For each one the values of the stretch concerned are gathered and handed to zgcps1.
#include <array>

#include "closure/closure.h"
#include "datafiles/datafiles.h"
#include "files/files.h"
#include "frame/frame.h"
#include "frame/common/cplog6.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgslc2.h"
#include "frame/common/zgun1.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "multistep/complementarities.h"
#include "multistep/internal/complementarity_states.h"
#include "multistep/internal/complementarity_values.h"

namespace yarv {
namespace {

using multistep::Complementarity;
using multistep::StateCall;

bool has_lower(char bounds) { return bounds == 'L' || bounds == 'B'; }
bool has_upper(char bounds) { return bounds == 'U' || bounds == 'B'; }

// The number of a variable among the condensed ones; 0 when it is not condensed. A bound given by a backsolved
// variable so has no condensed number: counted up to it, the condensed variables before it would name another
// variable's columns, whose flags then decided how the bound is kept.
int condensed_number(int v) {
  if (v < 1 || v > dqinc1::numvc || dqinc1::vcstat(v) != 'c') return 0;
  int number = 0;
  for (int u = 1; u <= v; ++u) number += dqinc1::vcstat(u) == 'c' ? 1 : 0;
  return number;
}

char status_of(int v) { return v >= 1 && v <= dqinc1::numvc ? dqinc1::vcstat(v) : ' '; }

struct Point {
  std::string_view action;
  bool current = false;       // the values at the start of the step ("end-step", "rep-states")
  bool updated = false;       // the updated values at its end ("end-step", "acc")
  bool levels = false;        // the levels values at the start of the simulation ("acc", "end-subint", "end")
  bool extrapolated = false;  // the extrapolated values at the end of the subinterval ("end-subint", "end")
  bool post = true;           // post values are gathered (all but "rep-states")
};

// An action is known by its first characters, as many as its word has; the words are tried in this order, so
// that "end-step" and "end-subint" are taken before "end".
std::optional<Point> point_of(std::string_view action) {
  static constexpr std::array<Point, 5> points{{{"acc", false, true, true, false, true},
                                                {"end-step", true, true, false, false, true},
                                                {"end-subint", false, false, true, true, true},
                                                {"end", false, false, true, true, true},
                                                {"rep-states", true, false, false, false, false}}};
  for (const Point& point : points) {
    if (padded(action, point.action.size()) == point.action) return point;
  }
  return std::nullopt;
}

// Where each coefficient's copies start in the two memories (from 1; 0 when not copied).
struct Copies {
  int current = 0;
  int updated = 0;
};

class Gathering {
 public:
  explicit Gathering(const Routine& routine) : routine_(routine) {}

  // Copies a coefficient into the memories that the point needs.
  Copies copy(int csno, bool current, bool updated) {
    Copies at;
    const std::int64_t size = multistep::coefficient_size(csno);
    if (current) {
      at.current = rc_;
      multistep::zgctri(csno, dqinc4::rcmem.slice(1, dqinc4::rcmem.size()), rc_, routine_.status());
      rc_ += static_cast<int>(size);
    }
    if (updated && !routine_.status().failed()) {
      at.updated = uc_;
      multistep::zgutv(csno, dqinc7::ucmem.slice(1, dqinc7::ucmem.size()), uc_, routine_.status());
      uc_ += static_cast<int>(size);
    }
    return at;
  }

 private:
  const Routine& routine_;
  int rc_ = 1;
  int uc_ = 1;
};

float value_in(const Array<float>& memory, std::int64_t start, int component, const Routine& routine) {
  const std::int64_t at = start + component - 1;
  // The start of each array in the complementarity memory is the program's own: a component outside
  // the memory is a fault of the program, and would be read past it.
  if (start < 1 || at < 1 || at > memory.size()) {
    routine.internal_error("E-Complementarity value outside its memory");
    return 0.0f;
  }
  return memory(at);
}

void report_element_order(std::string_view name, int sets, std::string_view label,
                          std::string_view coefficient, const Routine& routine) {
  const std::string first = padded(concat(label, " \"", trimmed(coefficient)), 60);
  routine.say(
      R"(\n \%\% Complementarity "%t".\x\n  The Complementarity statement ranges over %i sets.\x\n  The Complementarity %t" has %i arguments.)",
      trimmed(name), sets, first, sets);
  routine.say(
      R"( For at least one of these %i sets, the elements are not\x\n  in the same order as the elements of the\n  %t %t.\x\n Unfortunately, this is not allowed.)",
      sets, "corresponding argument of the Complementarity", label);
  if (!routine.status().failed())
    qvmanref::manreftt("qvd2.4.14", "[See section 4.14 of QVD-2.]", routine.status());
  routine.say(R"( [However, it should be easy for you to change the order\n%t)",
              "  of the elements in the relevant subset.]");
}

// One complementarity: its description, its values, the checks, and zgcps1.
class Turn {
 public:
  Turn(int c, const Point& point, StateCall& call, const Routine& routine)
      : c_(c), point_(point), call_(call), routine_(routine), gathering_(routine) {}

  // Returns the number of components, by which the position in the states moves on.
  int run();

 private:
  bool ok() const { return !routine_.status().failed(); }
  // The levels values at the start of the simulation are those at the start of the first subinterval only.
  // Mends the shocks of the accurate run of a later subinterval, which went from the start of the simulation
  // and so repeated the earlier subintervals' moves to the bound or the target: they go from the start of
  // the subinterval.
  bool from_subinterval_start() const { return point_.action == "acc" && zgpf1.ksint > 1; }
  std::optional<std::vector<int>> components_of(int csno, std::string_view label);
  void bound_values(int csno, const Copies& at, std::string_view label, std::vector<float>& pre,
                    std::vector<float>& post, std::vector<float>& start, std::string_view csdif_error);
  void check_closure();
  void write_information();

  int c_;
  const Point& point_;
  StateCall& call_;
  const Routine& routine_;
  Gathering gathering_;
  Complementarity cp_;
  std::vector<int> sets_;
  std::array<int, 7> sizes_{1, 1, 1, 1, 1, 1, 1};
  std::vector<int> var_list_;
  std::vector<float> lb_pre_, lb_post_, ub_pre_, ub_post_, x_pre_, x_post_, e_pre_, e_post_;
  std::vector<float> lb_start_, ub_start_, x_start_, e_start_;
};

std::optional<std::vector<int>> Turn::components_of(int csno, std::string_view label) {
  // The list holds one number per component of the complementarity, no more than the expression variable
  // has: MMCOMP, sized for the largest variable of a run with a closure, always has room for it. The larger of
  // the two only keeps a routine called outside such a run from refusing a list that the vector holds anyway.
  CoveredComponents covered =
      clcmpa(csno, sets_, std::max<std::int64_t>(dqinc5::mmcomp, cp_.ncomp), routine_.status());
  if (!ok()) return std::nullopt;
  if (std::ssize(covered.list) != cp_.ncomp) {
    routine_.internal_error("E-NCOMP/ESIZE problem");
    return std::nullopt;
  }
  if (!covered.arguments_valid) {
    routine_.internal_error("E-ARGOK problem");
    return std::nullopt;
  }
  if (!covered.in_order) {
    report_element_order(cp_.name, static_cast<int>(sets_.size()), label, dqinc1::csnam(csno).view(),
                         routine_);
    if (ok()) routine_.fail("E-Element order problem for a Complementarity");
    return std::nullopt;
  }
  return std::move(covered.list);
}

void Turn::bound_values(int csno, const Copies& at, std::string_view label, std::vector<float>& pre,
                        std::vector<float>& post, std::vector<float>& start, std::string_view csdif_error) {
  const std::optional<std::vector<int>> list = components_of(csno, label);
  if (!list) return;
  const int csdif = dqinc1::csdif(csno);
  if (csdif < 0) return routine_.internal_error(csdif_error);
  const std::size_t n = static_cast<std::size_t>(cp_.ncomp);
  if (!make_work_vector(routine_, pre, cp_.ncomp) || !make_work_vector(routine_, post, cp_.ncomp)) return;
  for (std::size_t j = 0; j < n && ok(); ++j) {
    const int k = (*list)[j];
    if (csdif == 0 || point_.current) pre[j] = value_in(dqinc4::rcmem, at.current, k, routine_);
    if (csdif == 0) {
      post[j] = pre[j];
    } else if (point_.extrapolated) {
      post[j] = value_in(dqinc7::ucmemextrap, dqinc1::ucwkst(csno), k, routine_);
    } else if (point_.updated) {
      post[j] = value_in(dqinc7::ucmem, at.updated, k, routine_);
    }
  }
  if (ok() && csdif > 0 && point_.levels)
    multistep::zgcplv(csno, *list, cp_.ncomp, pre, 0, routine_.status());
  if (ok() && csdif > 0 && from_subinterval_start()) {
    if (!make_work_vector(routine_, start, cp_.ncomp)) return;
    multistep::levels_before_subinterval(csno, *list, cp_.ncomp, start, routine_);
  }
}

void Turn::check_closure() {
  const std::string_view name = trimmed(cp_.name);
  int exogenous_variable = 0;
  for (const int k : var_list_)
    exogenous_variable += dqinc5::bgset1(dqinc1::colbfc(cp_.xv) + k) != 'n' ? 1 : 0;
  int exogenous_expression = 0;
  int shocked_dummy = 0;
  for (int k = 1; k <= cp_.ncomp; ++k) {
    exogenous_expression += dqinc5::bgset1(dqinc1::colbfc(cp_.ev) + k) != 'n' ? 1 : 0;
    shocked_dummy += dqinc5::sbset1(dqinc1::colbfc(cp_.dv) + k) == 'y' ? 1 : 0;
  }
  if (exogenous_variable > 0) {
    routine_.say(
        R"(\n \%\% Complementarity %t. All components of the\x\n  variable %t relevant to this complementarity must be %t.\x\n However, %i such components are exogenous.)",
        name, dqinc1::cvcnam(cp_.xv).trimmed(), "endogenous", exogenous_variable);
  }
  if (exogenous_expression > 0) {
    routine_.say(
        R"(\n \%\% Complementarity %t. All components of the\x\n  complementarity expression variable %t must be %t.\x\n However, %i components are exogenous.)",
        name, dqinc1::cvcnam(cp_.ev).trimmed(), "endogenous", exogenous_expression);
  }
  if (shocked_dummy > 0) {
    routine_.say(
        R"(\n \%\% Complementarity %t. No components of the\x\n  complementarity dummy variable %t can be %t.\x\n However, %i components are shocked.)",
        name, dqinc1::cvcnam(cp_.dv).trimmed(), "shocked", shocked_dummy);
  }
  if (!ok()) return;
  if (exogenous_variable + exogenous_expression + shocked_dummy > 0) {
    routine_.fail("E-Problem with closure/shocks and complementarities");
  }
}

// The complementarity's information header on the new SLC file: its values over its sets and "$CPINFO".
void Turn::write_information() {
  if (sets_.size() > 6) return routine_.internal_error("E-ACDIM=7 so cannot write CPINFO to SLC file");
  if (!zgslc1.open) return;
  // Header names have room for three digits.
  if (c_ > 999) return routine_.internal_error("E-Too many complementarities for CPINFO headers");
  const std::string digits = qvaitc(c_);
  const std::string header = concat("C", std::string(3 - digits.size(), '0'), digits);
  ArrayLabels labels{.coefficient = std::string(trimmed(cp_.name))};
  labels.set_element_store(dqinc3::stel);
  Dimensions7 dims = kOnes7;
  for (std::size_t j = 0; j < sets_.size(); ++j) {
    const int set = sets_[j];
    labels.arguments.push_back({dqinc5::stnm(set).str(), dqinc5::stelst(set), 0, dqinc5::elad(set)});
    dims[j] = dqinc5::ssz(set);
  }
  const bool both = cp_.bounds == 'B';
  std::vector<std::string> names;
  if (zgdebg::debg(181)) {
    names = {"VAR-PRE", "EXP-PRE"};
    if (has_lower(cp_.bounds)) names.push_back("LB-PRE");
    if (has_upper(cp_.bounds)) names.push_back("UB-PRE");
    names.insert(names.end(), {"STATE-PRE", "VAR-POST", "EXP-POST"});
    if (has_lower(cp_.bounds)) names.push_back("LB-POST");
    if (has_upper(cp_.bounds)) names.push_back("UB-POST");
    names.push_back("STATE-POST");
  } else {
    names = {"STATE-PRE", "STATE-POST", "VAR-PRE", "VAR-POST", "EXP-PRE", "EXP-POST"};
    if (has_lower(cp_.bounds)) names.insert(names.end(), {"LB-PRE", "LB-POST"});
    if (has_upper(cp_.bounds)) names.insert(names.end(), {"UB-PRE", "UB-POST"});
  }
  const int info_elad = static_cast<int>(labels.stel.size()) + 1;
  labels.stel.insert(labels.stel.end(), names.begin(), names.end());
  labels.arguments.push_back({"$CPINFO", 'k', 0, info_elad});
  dims[sets_.size()] = both ? 10 : 8;
  const std::string long_name = padded(concat("Complementarity ", cp_.name), 70);
  put7re(zgslc1.unit, header, call_.information, ArrayBlock::whole(dims), &labels, long_name, false,
         routine_.status());
}

int Turn::run() {
  const FixedText<63>& description = dqcomp::cpchar(c_);
  const std::string_view text = description.view();
  cp_.name = text.substr(3, 20);
  cp_.number = c_;
  cp_.count = dqcomp::numcp;
  cp_.bounds = text[0];
  cp_.lower_form = text[1];
  cp_.upper_form = text[2];
  // The reading of the Table file does not check this letter, and a complementarity without any bound has no
  // states to work out: another letter is refused before anything is printed or gathered.
  if (cp_.bounds != 'L' && cp_.bounds != 'U' && cp_.bounds != 'B') {
    routine_.internal_error({"E-Unexpected bounds letter ", std::string(1, cp_.bounds)});
    return 0;
  }
  if (point_.action == "end" || point_.action == "acc" || point_.action == "end-subint") {
    routine_.say(" [Processing complementarity %t.]", trimmed(cp_.name));
  }
  const auto integer = [this](int entry) { return dqcomp::cpint(entry, c_); };

  // The bounds: numbers, or coefficients, perhaps the levels values of a variable.
  int lower_cs = 0;
  int upper_cs = 0;
  bool lower_by_variable = false;
  bool upper_by_variable = false;
  int lower_variable = 0;
  int upper_variable = 0;
  const auto bound = [&](bool present, char form, std::string_view written, int entry,
                         std::string_view convert_error, std::string_view form_error, float& number, int& cs,
                         bool& by_variable, int& variable) {
    if (!present) return;
    if (form == 's') {
      const std::optional<float> value = qvchtr(trimmed(written));
      if (!value) return routine_.internal_error(convert_error);
      number = *value;
    } else if (form == 'a') {
      cs = integer(entry);
      // The bound's coefficient number was checked when the Auxiliary files were read: another one here is a
      // fault of the program, and would index past the tables of coefficients.
      if (cs < 1 || cs > dqinc1::numcs) return routine_.internal_error("E-Bound coefficient out of range");
      if (dqinc1::csdif(cs) > 0) {
        by_variable = true;
        variable = dqinc1::csdif(cs);
      }
    } else {
      return routine_.internal_error({form_error, std::string(1, form)});
    }
  };
  bound(has_lower(cp_.bounds), cp_.lower_form, text.substr(23, 20), 5, "E-Error converting LB to real",
        "E-Unexpected CPLBT0 ", cp_.lower, lower_cs, lower_by_variable, lower_variable);
  if (!ok()) return 0;
  bound(has_upper(cp_.bounds), cp_.upper_form, text.substr(43, 20), 6, "E-Error converting UB to real",
        "E-Unexpected CPUBT0 ", cp_.upper, upper_cs, upper_by_variable, upper_variable);
  if (!ok()) return 0;

  // The variables must be in the condensed system.
  bool condensed =
      status_of(integer(3)) == 'c' && status_of(integer(4)) == 'c' && status_of(integer(7)) == 'c';
  const auto bound_variables_ok = [&](bool by_variable, int variable, int difference) {
    if (!by_variable) return true;
    const char s = status_of(variable);
    return (s == 'c' || s == 'b') && status_of(difference) == 'c';
  };
  condensed = condensed && bound_variables_ok(lower_by_variable, lower_variable, integer(9)) &&
              bound_variables_ok(upper_by_variable, upper_variable, integer(11));
  if (!condensed) {
    routine_.say(R"(\n A variable associated with a complementarity is \n%t)",
                 "    not in the condensed system.");
    if (ok()) routine_.internal_error("E-Var assoc with complementarity not in condensed");
    return 0;
  }

  const int var_cs = integer(1);
  const int exp_cs = integer(2);
  // The two coefficients' numbers come from the Table file: one outside the coefficient tables is refused as
  // the same fault as a count of arguments that differs, instead of being used as an index into them.
  if (var_cs < 1 || var_cs > dqinc1::numcs || exp_cs < 1 || exp_cs > dqinc1::numcs ||
      dqinc1::csnind(var_cs) != dqinc1::csnind(exp_cs)) {
    routine_.internal_error("E-ADCIM problem");
    return 0;
  }
  const int arguments = dqinc1::csnind(exp_cs);
  // A complementarity ranges over at most seven sets, and its sizes have room for seven: a larger count in the
  // tables is refused as the same fault as a count that differs from the variable's.
  if (arguments > 7) {
    routine_.internal_error("E-ADCIM problem");
    return 0;
  }
  std::int64_t ncomp = 1;
  for (int k = 0; k < arguments; ++k) {
    const int set = dqinc1::csstn(dqinc1::csstnp(exp_cs) + k);
    sets_.push_back(set);
    sizes_[static_cast<std::size_t>(k)] = dqinc5::ssz(set);
    ncomp *= std::max(dqinc5::ssz(set), 0);
  }
  cp_.ncomp = static_cast<int>(ncomp);
  cp_.xv = condensed_number(integer(3));
  cp_.ev = condensed_number(integer(4));
  cp_.dv = condensed_number(integer(7));
  if (lower_by_variable) {
    cp_.lower_variable = condensed_number(lower_variable);
    cp_.lower_difference = condensed_number(integer(9));
  }
  if (upper_by_variable) {
    cp_.upper_variable = condensed_number(upper_variable);
    cp_.upper_difference = condensed_number(integer(11));
  }

  // The copies of the coefficients, one after another in each memory.
  std::int64_t need = multistep::coefficient_size(var_cs) + ncomp;
  if (lower_cs > 0) need += multistep::coefficient_size(lower_cs);
  if (upper_cs > 0) need += multistep::coefficient_size(upper_cs);
  // The memories' own lengths are tested beside the lengths that their allocators record: the copies below are
  // made into the arrays themselves, and a recorded length that outran its array would have them written past it.
  if (need > dqinc4::drcmem || need > dqinc4::rcmem.size()) {
    routine_.internal_error("E-DRCMEM too small");
    return 0;
  }
  if (need > dqinc7::ducmem || need > dqinc7::ucmem.size()) {
    routine_.internal_error("E-DUCMEM too small");
    return 0;
  }
  // The value slices of the turn are made as each is filled, after these copies rather than before them: the
  // copies only fill the scratch memories, so a lack of memory for a slice ends the turn with the same report,
  // and leaves the same state, as it would before them.
  const Copies var_at = gathering_.copy(var_cs, point_.current, point_.updated);
  const Copies exp_at = ok() ? gathering_.copy(exp_cs, point_.current, point_.updated) : Copies{};
  const auto bound_copies = [&](int cs) {
    if (cs == 0 || !ok()) return Copies{};
    const bool updated = dqinc1::csdif(cs) > 0 && point_.updated;
    return gathering_.copy(cs, true, updated);
  };
  const Copies lower_at = bound_copies(lower_cs);
  const Copies upper_at = bound_copies(upper_cs);
  if (!ok()) return 0;

  if (lower_cs > 0)
    bound_values(lower_cs, lower_at, "Lower Bound", lb_pre_, lb_post_, lb_start_,
                 "E-Unexpected CSDIF for lower bound");
  if (!ok()) return 0;
  if (upper_cs > 0)
    bound_values(upper_cs, upper_at, "Upper Bound", ub_pre_, ub_post_, ub_start_,
                 "E-Unexpected CSDIF for upper bound");
  if (!ok()) return 0;

  // The complementarity variable, through its components, and the expression in its own order.
  const std::optional<std::vector<int>> list = components_of(var_cs, "Variable");
  if (!list) return 0;
  var_list_ = *list;
  const std::size_t n = static_cast<std::size_t>(ncomp);
  if (!make_work_vector(routine_, x_pre_, ncomp) || !make_work_vector(routine_, x_post_, ncomp) ||
      !make_work_vector(routine_, e_pre_, ncomp) || !make_work_vector(routine_, e_post_, ncomp)) {
    return 0;
  }
  // The information values of "end", which zgcps1 fills and the information header takes, are made with the
  // other values of the turn and freed at its end.
  if (point_.action == "end" &&
      !make_work_vector(routine_, call_.information, ncomp * (cp_.bounds == 'B' ? 10 : 8))) {
    return 0;
  }
  if (point_.levels) {
    multistep::zgcplv(var_cs, var_list_, cp_.ncomp, x_pre_, 0, routine_.status());
    if (ok()) multistep::zgcplv(exp_cs, {}, cp_.ncomp, e_pre_, 0, routine_.status());
    if (!ok()) return 0;
  }
  if (from_subinterval_start()) {
    if (!make_work_vector(routine_, x_start_, ncomp) || !make_work_vector(routine_, e_start_, ncomp)) return 0;
    multistep::levels_before_subinterval(var_cs, var_list_, cp_.ncomp, x_start_, routine_);
    if (ok()) multistep::levels_before_subinterval(exp_cs, {}, cp_.ncomp, e_start_, routine_);
    if (!ok()) return 0;
  }
  for (std::size_t j = 0; j < n && ok(); ++j) {
    const int k = var_list_[j];
    const int e = static_cast<int>(j) + 1;
    if (point_.current) {
      x_pre_[j] = value_in(dqinc4::rcmem, var_at.current, k, routine_);
      e_pre_[j] = value_in(dqinc4::rcmem, exp_at.current, e, routine_);
    }
    if (point_.extrapolated) {
      x_post_[j] = value_in(dqinc7::ucmemextrap, dqinc1::ucwkst(var_cs), k, routine_);
      e_post_[j] = value_in(dqinc7::ucmemextrap, dqinc1::ucwkst(exp_cs), e, routine_);
    } else if (point_.updated) {
      x_post_[j] = value_in(dqinc7::ucmem, var_at.updated, k, routine_);
      e_post_[j] = value_in(dqinc7::ucmem, exp_at.updated, e, routine_);
    }
  }
  if (!ok()) return 0;

  if (point_.action == "end-step" && zgpf1.kpass == 1) check_closure();
  if (!ok()) return 0;

  cp_.x_pre = x_pre_;
  cp_.x_post = x_post_;
  cp_.e_pre = e_pre_;
  cp_.e_post = e_post_;
  cp_.lb_pre = lb_pre_;
  cp_.lb_post = lb_post_;
  cp_.ub_pre = ub_pre_;
  cp_.ub_post = ub_post_;
  cp_.x_start = x_start_;
  cp_.e_start = e_start_;
  cp_.lb_start = lb_start_;
  cp_.ub_start = ub_start_;
  cp_.var_coefficient = dqinc1::csnam(var_cs).view();
  cp_.var_components = var_list_;
  cp_.etol = dqcomp::cpeactol(c_);
  cp_.vtol = dqcomp::cpbactol(c_);
  call_.euler_step = zgpf1.kpass;
  multistep::zgcps1(cp_, call_, routine_.status());
  if (!ok()) return 0;
  if (point_.action == "end") write_information();
  std::vector<float>().swap(call_.information);
  return ok() ? dqinc1::cvcncp(cp_.ev) : 0;
}

// What the problems of the accurate run lead to, after the last complementarity.
void decide(const StateCall& call, bool approximate_run, bool& usable, const Routine& routine) {
  if (!call.problem) return;
  if (zgrcw1.automatic_accuracy) {
    usable = false;
    routine.say(R"(\n [Because of errors reported earlier, %t.]\n)", "will reduce subinterval length");
    return;
  }
  if (approximate_run) {
    if (cplog6.errors_fatal) {
      // A failed run leaves no Solution file, however complete (zgcmf), so none is said to be kept.
      routine.say(R"(\n \%\% Stopping because of errors reported earlier\n%t.\x)",
                  "    with the accurate complementarity simulation");
      if (routine.status().failed()) return;
      return routine.fail("E-Problem with accurate simulation");
    }
    routine.say(R"(\n \%\%WARNING. Not stopping despite errors noted earlier\n%t.\x)",
                "    with the accurate complementarity simulation");
    if (routine.status().failed()) return;
    count_warning();
    routine.status() = "W-Problem with accurate simulation";
    return;
  }
  const std::string_view statement = R"("complementarity do_approx_run = no ;")";
  const std::string_view advice = "from your Command file and then rerun the simulation.";
  if (cplog6.errors_fatal) {
    routine.say(
        R"(\n \%\% Stopping because of state changes reported earlier.\x\n \%\% You should remove the statement\n   %t\n    %t)",
        statement, advice);
    if (routine.status().failed()) return;
    return routine.fail("E-Need to do approx and accurate runs");
  }
  routine.say(
      R"(\n\%\%WARNING Not stopping despite state changes noted earlier\x\n \%\% Maybe you should remove the statement\n   %t\n    %t)",
      statement, advice);
  if (routine.status().failed()) return;
  count_warning();
  routine.status() = "W-Need to do approx and accurate runs";
}

void rebuild_closure_and_shocks(const Routine& routine) {
  Status& status = routine.status();
  rebuild_closure_lists(dqinc5::bgset1.slice(1, dqinc5::bgset1.size()),
                        dqinc5::sbset1.slice(1, dqinc5::sbset1.size()), status);
  if (routine.failed()) return;
  const int unit = zgun1.swkun;
  qvrew(unit, status);
  if (!status.failed()) posfil(unit, "SHCI", status);
  // Split into records of the run's most reals in one record (mmrlr), which the writer takes itself: no
  // limit is looked up here, and the information headers' writer does the same.
  if (!status.failed()) wr1r1b(unit, dqinc5::shock.slice(1, dqinc5::shock.size()), 1, dqinc5::tshock, status);
  routine.trace();
}

void close_new_slc_file(const Routine& routine) {
  if (!zgslc1.open) return;
  Status& status = routine.status();
  if (!zgslc2.unwanted) {
    qvfnrp("SLC file", zgslc1.unit, status);
    // Closed as a new Header Array file with "keep", after the checksums of its headers: a later run that
    // takes this SLC file as its base values tests them, to tell a damaged copy from a sound one.
    if (!status.failed()) close_slc_file(zgslc1.unit, status);
    if (!status.failed()) zgslc1.complete = true;
  } else {
    routine.say("Closing and deleting new SLC file");
    if (!status.failed()) clseq(zgslc1.unit, "delete", status);
  }
  zgslc1.open = false;
  routine.trace();
}

// The column flags from the closure lists: 'x' exogenous, 'y' shocked, 'n' otherwise.
void flag_columns(const Routine& routine) {
  using namespace dqinc1;
  const std::span<const int> sizes = cvcncp.slice(1, numcvc);
  ssltc('x', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, dqinc5::exlst.size()), sizes, totcol, numcvc,
        dqinc5::bgset1.slice(1, dqinc5::bgset1.size()), 1, routine.status());
  if (!routine.status().failed()) {
    ssltc('y', 'n', shcomp.slice(1, numcvc), dqinc5::shlst.slice(1, dqinc5::shlst.size()), sizes, totcol,
          numcvc, dqinc5::sbset1.slice(1, dqinc5::sbset1.size()), 1, routine.status());
  }
  routine.trace();
}

// The work of one call, after its action is known.
void process_states(const Point& point, const ComplementarityOptions& options, bool& usable,
                    const Routine& routine) {
  Status& status = routine.status();
  const std::string_view a = point.action;

  if (a == "acc" || (a == "end-step" && zgpf1.kpass == 1)) {
    flag_columns(routine);
    if (status.failed()) return;
  }
  if (!dqcomp::cpcst.allocated()) {
    std::int64_t total = 0;
    for (int c = 1; c <= dqcomp::numcp; ++c) {
      // An expression variable that is not condensed has no condensed number, and so no components to count
      // here; its complementarity's turn below refuses it before any state is kept.
      const int ev = condensed_number(dqcomp::cpint(4, c));
      if (ev > 0) total += dqinc1::cvcncp(ev);
    }
    dqcomp::cpcst.allocate(total, status);
    if (status.failed()) return routine.fail_as_reported();
    // No component has a state yet: a blank, which is none of the states "1", "2" and "3".
    dqcomp::cpcst.fill(' ');
    dqcomp::dcpcst = static_cast<int>(total);
  }

  StateCall call{.action = a, .approximate_run = options.approximate_run};
  if (a == "end-subint") {
    call.heading = zgpf1.nsubint > 1 || zgrcw1.automatic_accuracy;
    if (call.heading)
      routine.say(R"(\n Summary of state changes after accurate\n%s:\n)", "   run for this subinterval");
  } else if (a == "end") {
    routine.say(R"(\n Summary of state changes over whole simulation:\n)");
  } else if (a == "rep-states") {
    routine.say(
        R"(\n In order to analyse this singularity problem, you may need\x\n  to know the effective closure.)");
    routine.say(
        R"( Because complementarity state changes affect this, below\x\n  we list the pre-step states for all complementarities.\n)");
  }
  if (routine.failed()) return;

  int position = 0;
  for (int c = 1; c <= dqcomp::numcp; ++c) {
    call.offset = position;
    // The states are written one after another into DCPCST entries: a start beyond them is a fault of the
    // program, and would write past them.
    if (position > dqcomp::dcpcst) return routine.internal_error("E-DCPCST too small");
    const int components = Turn(c, point, call, routine).run();
    if (routine.failed()) return;
    position += components;
  }

  if (a == "acc") return rebuild_closure_and_shocks(routine);
  if (a == "end") {
    close_new_slc_file(routine);
    if (routine.failed()) return;
  }
  if (a == "end-subint" || a == "end") {
    // Whether an approximate run was asked for, as the Command file set it: the run's own switch is cleared for
    // the post-sim job and for the one-step solve after a structural singularity, and would then have the
    // user told to remove "complementarity do_approx_run = no ;", a statement the Command file does not have.
    return decide(call, options.approximate_run, usable, routine);
  }
  if (a == "rep-states") {
    routine.say(
        R"(\n End of pre-step state information which you may need\x\n  in order to analyse this singularity problem.)");
    routine.say(R"(\n ** Earlier fatal error because LHS matrix is singular.)");
    routine.say(
        R"( Search the LOG file from the top looking for "singular" in\x\n  order to find the start of this very %t. **\n)",
        "long error message");
  }
}

}  // namespace

void zgcpsc(std::string_view action, const ComplementarityOptions& options, const SubintervalFractions&,
            bool& usable, Status& status) {
  const Routine routine("ZGCPSC", status);
  // The texts of its messages (the report of an internal error among them), the lists of each
  // complementarity's turn (its sets, its components, the labels of its information) and the records of the
  // files it writes are memory of this routine: a lack of it is this routine's allocation failure, reported
  // with its trace, not an exception out of it.
  with_work_arrays(routine, [&] {
    const std::optional<Point> point = point_of(action);
    if (!point) return routine.internal_error("E-Unexpected ACTION");
    process_states(*point, options, usable, routine);
  });
  routine.trace();
}

}  // namespace yarv
