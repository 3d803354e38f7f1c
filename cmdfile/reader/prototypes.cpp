#include "cmdfile/reader/prototypes.h"

#include <algorithm>

#include "frame/common/zgdebg.h"
#include "frame/frame.h"

namespace yarv {

namespace {

constexpr int debug_path_method = 130;

// Cuts the text up to the next separator off the front of a list.
std::string_view take_item(std::string_view& list, char separator) {
  const std::string_view item = list.substr(0, list.find(separator));
  list.remove_prefix(std::min(list.size(), item.size() + 1));
  return item;
}

}  // namespace

// No first word may be an abbreviation of another, or its statement could never be named.
std::array<std::string_view, prototype_count> prototype_commands() {
  // Two routines disagree here: the method word "path" is offered while debug switch 130 is on, but this table
  // is made after the end of the options menu has cleared every debug switch and before the Command file's own
  // "debug options" statement is read, so in a run the switch is always off here and "method = path ;" is
  // refused. We follow the order of the run, in which the table is made at that moment, and so refuse "path"
  // in every run; the test of the switch stays, so that the table says what it holds if it is ever made later.
  const char* const method = zgdebg::debg(debug_path_method)
                                 ? "method = johansen|euler|midpoint|GRAGG|newton|path ;"
                                 : "method = johansen|euler|midpoint|GRAGG|newton ;";
  return {
      "equations file = * ;",
      "solution file = * ;",
      "exogenous ... ;",
      "endogenous ... ;",
      "rest exogenous|endogenous ;",
      "use environment|lu|equations|slc|bcv file * ;",
      "take closure from environment|lu|solution file * ;",
      "modify closure from environment|lu|solution file * ;",
      "swap ... ;",
      "cumulatively-retained endogenous ... ;",
      "shock ... ;",
      "Harwell parameter = * ;",
      "save environment|LU file * ;",
      "verbal description = ... ;",
      method,
      "steps = ... ;",
      "SSL = NONE|all|last ;",
      "SUP = NONE|all|last ;",
      "display file|width|length|decimals = * ;",
      "extrapolation accuracy file = yes|NO ;",
      "file * = * ;",
      "updated file|terminal|formula ... ;",
      "intermediate file|extra * = * ;",
      "model = * ;",
      "version = * ;",
      "identifier = ... ;",
      "XAC-retained ... ;",
      "log file|only = * ;",
      "simulation = YES|no|analyse-closure|policy-closure-analyse ;",
      "CPU = yes|NO ;",
      "EAA = yes|NO ;",
      "NRP = yes|NO ;",
      "NEQ = yes|NO ;",
      "NDS = yes|NO ;",
      "NWR = yes|NO ;",
      "NUD = yes|NO ;",
      "NIR = yes|NO ;",
      "IZ1 = yes|NO ;",
      "KZ2 = yes|NO ;",
      "DWS = yes|NO ;",
      "RQF = * ;",
      "TWC = yes|NO ;",
      "NWE = yes|NO ;",
      "subintervals = * ;",
      "Auxiliary files = * ;",
      "BCV file = * ;",
      "NSC = yes|NO ;",
      "DPN = yes|NO ;",
      "D1C = yes|NO ;",
      "DOI = yes|NO ;",
      "NEL = yes|NO ;",
      "NSE = yes|NO ;",
      "M28 = yes|NO ;",
      "xwrite ... ;",
      "xdisplay ... ;",
      "xfile ... ;",
      "xset ... ;",
      "xsubset ... ;",
      "NAS = yes|NO ;",
      "NWT = yes|NO ;",
      "SUI = yes|NO ;",
      "automatic accuracy = yes|NO ;",
      "accuracy figures|percent|criterion = * ;",
      "minimum subinterval length|fails = * ;",
      "range test updated|initial values = updated|extrapolated|BOTH|no|YES|warn ;",
      "scale equations = yes|NO ;",
      "statements to shock variable with none exogenous are ok = yes|NO ;",
      "debug options = ... ;",
      "levels results = YES|no ;",
      "closure information file = * ;",
      "SVI file = * ;",
      "start with * = * ;",
      "check-on-read coefficients|sets|elements|all|exact = yes|warn|no ;",
      "ashock ... ;",
      "assertions = YES|no|warn ;",
      "subtotal ... ;",
      "slc file|system_coefficients = YES|no ;",
      "xtransfer ... ;",
      "tshock ... ;",
      "duplicate headers = DELETE|keep|warn|ignore ;",
      "randomize = YES|no ;",
      "set elements read style = Zuvel|flexible ;",
      ("complementarity steps_approx_run|do_approx_run|report_state_changes|redo_steps|"
       "redo_step_min_fraction|state/"
       "bound_error|do_acc_run|approx_as_subtot|subtotals|tolerance|expression_tolerance|variable_tolerance "
       "= ... ;"),
      "auto_shocks = YES|no ;",
      "CVL file|system_coefficients = * ;",
      "UDC file = * ;",
      "AVC file = * ;",
      "final_level|change|percent_change|tfinal_level|achange|tchange|apercent_change|tpercent_change ... ;",
      "structurally singular solve modified equations = yes|NO ;",
      "initialise|initialize coefficients = * ;",
      "share_memory ... ;",
      "Markowitz pivots in MA48 = yes|NO ;",
      "ma48 use_original|compress|increase_mmnz = yes|no|few|slow|medium|fast|veryfast ;",
      "Newton shock|steps-per-euler|extra-steps-at-end = * ;",
      "report Newton errors|min_error = * ;",
      "xpostsim ... ;",
      "arithmetic problems = fatal|warn ;",
      "LU decompose transpose = yes|NO ;",
      "postsim = YES|no ;",
      "WHS = YES|no ;",
      "ESH = yes|NO ;",
      "servants = no|1|2 ;",
      "condensation information file = * ;",
      "pivots ... ;",
      "base analyse-closure file = * ;",
      "WriteHAV2 = Never|Always|IfNeeded ;",
  };
}

// Callers ask for word 1 or, inside a statement, for a word after it, so a word number below 1 ("E 1 110")
// cannot come in.
std::optional<std::string_view> cmsubw(std::string_view text, int n) {
  while (!text.empty()) {
    const std::string_view word = take_item(text, ' ');
    if (!word.empty() && --n == 0) return word;
  }
  return std::nullopt;
}

std::optional<std::string_view> cmmat(std::string_view word, std::string_view prototype_word) {
  if (prototype_word == "*" || prototype_word == "...") return word;
  std::optional<std::string_view> match;
  while (!prototype_word.empty()) {
    const std::string_view alternative = take_item(prototype_word, '|');
    if (!iccheq(word, alternative.substr(0, word.size()))) continue;
    if (match) return std::nullopt;
    match = alternative;
  }
  return match;
}

}  // namespace yarv
