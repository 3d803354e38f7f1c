// Which components the shock statements shock, and the merging of plain, additional and target shocks.
#include <array>
#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

#include "closure/internal/component_choice.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/shock_conversion.h"
#include "closure/internal/shock_statements.h"
#include "closure/internal/shock_values.h"
#include "closure/internal/statement_scan.h"
#include "closure/pointer_lists.h"
#include "cmdfile/cmdfile.h"
#include "frame/common/sh0x.h"
#include "frame/common/zganalpolclosure.h"
#include "frame/common/zgclospluszeros.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {
namespace {

struct Keyword {
  std::string_view word;
  char type;  // 'y' plain, 'a' additional, 't' target
  std::string_view title;
};

constexpr std::array<Keyword, 11> kKeywords{{
    {"shock", 'y', ""},
    {"final_level", 'y', "FINAL_LEVEL STATEMENTS"},
    {"change", 'y', "CHANGE STATEMENTS"},
    {"percent_change", 'y', "PERCENT_CHANGE STATEMENTS"},
    {"ashock", 'a', "ADDITIONAL SHOCKS (ashocks)"},
    {"achange", 'a', "ADDITIONAL CHANGE STATEMENTS (AChange)"},
    {"apercent_change", 'a', "ADDITIONAL PERCENT_CHANGE STATEMENTS (APercent_Change)"},
    {"tshock", 't', "TARGET SHOCKS (tshocks)"},
    {"tfinal_level", 't', "TARGET FINAL_LEVEL STATEMENTS (TFinal_Level)"},
    {"tchange", 't', "TARGET CHANGE STATEMENTS (TChange)"},
    {"tpercent_change", 't', "TARGET PERCENT_CHANGE STATEMENTS (TPercent_Change)"},
}};

// The state of one call. The committed shocks themselves are the first dqinc5::tshock entries of dqinc5::shock,
// in the order of the shocked list; a statement's values wait in the room after them until they are inserted.
struct Shocks {
  std::vector<char> exogenous;  // 'y' exogenous, 'n' not
  std::vector<char> shocked;    // the shock status list
  // Which components have their shock in dqinc5::shock, as a tree of counts over all components (a Fenwick
  // tree, from 1), so that a component's rank among its variable's shocks is found without a scan.
  std::vector<int> committed;
  ShockFile file;

  void commit(std::int64_t component) {
    for (std::int64_t at = component; at < std::ssize(committed); at += at & -at) ++committed[static_cast<std::size_t>(at)];
  }
  std::int64_t committed_up_to(std::int64_t component) const {
    std::int64_t count = 0;
    for (std::int64_t at = component; at > 0; at -= at & -at) count += committed[static_cast<std::size_t>(at)];
    return count;
  }
  // The number of the variable's components before component c whose shock is committed.
  std::int64_t committed_before(int v, int c) const {
    const std::int64_t before = components_before(v);
    return committed_up_to(before + c - 1) - committed_up_to(before);
  }
};

// The committed shocks of the variables before v.
std::int64_t shocks_before(int v) {
  std::int64_t sum = 0;
  for (int u = 1; u < v; ++u) sum += dqinc1::shcomp(u);
  return sum;
}

// The status lists and the counts of committed shocks have a place for every component: without the memory
// for them it is this routine's allocation failure. They are made on entry, before any statement is looked
// for or any heading is written, so that a run without that memory stops before it tells anything of its
// shocks.
bool make_lists(Shocks& shocks, const Routine& routine) {
  const std::int64_t places = std::max<std::int64_t>(total_components(), 1);
  return make_work_vector(routine, shocks.exogenous, places, 'n') &&
         make_work_vector(routine, shocks.shocked, places, 'n') &&
         make_work_vector(routine, shocks.committed, places + 1, 0);
}

void start(Shocks& shocks, bool auto_shocks, const Routine& routine) {
  using namespace dqinc1;
  const std::int64_t total = total_components();
  ssltc('y', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, dqinc5::exlst.size()),
        cvcncp.slice(1, numcvc), total, numcvc, shocks.exogenous, 1, routine.status());
  if (routine.failed()) return;
  for (int v = 1; v <= numcvc; ++v) shcomp(v) = 0;
  // Never the Fenik program (see cmchsh), so the complementarity variable is always looked for.
  const int complementarity = find_condensed_variable("$del_Comp", false);
  // A complementarity variable over an empty set has no first component: marking one would mark the first
  // component of the next variable, and the shocked list would not match its counts at the end.
  if (complementarity == 0 || !auto_shocks || cvcncp(complementarity) == 0) return;
  shcomp(complementarity) = 1;
  shocks.shocked[components_before(complementarity)] = 'y';
  dqinc5::shock(1) = 1.0f;
  dqinc5::tshock = 1;
  shocks.commit(components_before(complementarity) + 1);
  routine.say(" (Complementarity variable %t automatically shocked by 1.)",
              condensed_variable_name(complementarity));
}

void refuse_repeats(char type, int statement, int position, const std::string& name, const Routine& routine) {
  mark_statement(statement, position, routine.status());
  if (type == 'y') {
    routine.say(R"(\n Some components of "%t" have been specified \xmore than once.)", name);
    if (!routine.failed()) routine.fail("E-NOTNEW > 0 after CHAI1V called.");
  } else if (type == 'a') {
    routine.say(
        R"(\n Some components of "%t" have been specified more than\x   once in Additional-type shock [ashock etc] statements.)",
        name);
    if (!routine.failed()) routine.fail("E-NOTNEW > 0 after CHAI1V called (ashock case)");
  } else {
    routine.say(
        R"(\n Some components of "%t" have been specified more than once\x  in Target [tshock etc]/Additional [ashock etc] shock %t.)",
        name, "statements");
    routine.say("  [Cannot give two Target-types to the same component of %s.]", "a variable");
    routine.say("  [Cannot give Target-type to component %s.]", "already given Additional-type");
    if (!routine.failed()) routine.fail("E-NOTNEW > 0 after CHAI1V called (tshock case)");
  }
}

// Merges the values of an additional or target statement (`values`, in the order of its component list) with
// the committed shocks of the components shocked before, and marks every listed component with the statement's
// character. The new components and their values are packed to the front of the two lists; returns how many.
int merge(Shocks& shocks, int v, char type, std::vector<int>& components, std::span<float> values,
          const Routine& routine) {
  const std::int64_t before = components_before(v);
  const std::int64_t b = shocks_before(v);
  const std::string name = condensed_variable_name(v);
  int echoed = 0;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const int c = components[i];
    const char state = shocks.shocked[before + c - 1];
    if (state != 'A' && state != 'T') continue;
    float& s = dqinc5::shock(b + shocks.committed_before(v, c) + 1);
    const float x = values[i];
    if (state == 'A') {
      const char variable_type = dqinc1::cvctp(v);
      const double committed = s;
      if (variable_type == 'p') {
        s = static_cast<float>(((1.0 + committed / 100.0) * (1.0 + x / 100.0) - 1.0) * 100.0);
      } else if (variable_type == 'c') {
        s = static_cast<float>(committed + x);
      } else {
        routine.say(R"(\n \%\% ashock only allowed for change and %s.)", "percentage-change variables");
        routine.say(R"(\n  Hence not allowed for variable '%t'.)", name);
        if (!routine.failed()) routine.fail("E-Invalid ashock statement");
        return 0;
      }
      if (++echoed <= 10) {
        routine.say(R"((Accumulated shock for component number %i of\x\n  variable "%t" is %r.))", c, name, s);
      } else if (echoed == 11) {
        routine.say(
            "[Will No longer echo accumulated shock values for this shock statement.  Have already echoed %i "
            "values.]",
            10);
      }
    } else {
      s = x;
      if (++echoed <= 10) {
        routine.say(
            R"((Target shock of %r for component number %i of\x\n  variable "%t" overrides other shock to this.))",
            x, c, name);
      } else if (echoed == 11) {
        routine.say(
            "[Will no longer echo target shock values for this shock statement.  Have already echoed %i "
            "values.]",
            10);
      }
    }
  }
  int k = 0;
  for (std::size_t i = 0; i < components.size(); ++i) {
    char& state = shocks.shocked[before + components[i] - 1];
    const bool is_new = state == 'N';
    if (state != 'N' && state != (type == 'a' ? 'A' : 'T')) {
      routine.internal_error("E-Expect SSET equal to N");
      return 0;
    }
    state = type;
    if (!is_new) continue;
    components[static_cast<std::size_t>(k)] = components[i];
    values[static_cast<std::size_t>(k)] = values[i];
    ++k;
  }
  components.resize(static_cast<std::size_t>(k));
  return k;
}

// Inserts the k new values of variable v, waiting at dqinc5::tshock + k + 1 in the order of `components`, in
// their places among the committed shocks: the later variables' shocks move up by k first, and the values go
// in as one block when the variable had none before, else one by one at their ranks.
void insert(Shocks& shocks, int v, int earlier, const std::vector<int>& components, const Routine& routine) {
  const int k = static_cast<int>(components.size());
  const std::int64_t b = shocks_before(v);
  const std::int64_t before = components_before(v);
  const std::int64_t tshock = dqinc5::tshock;
  // Positions from 1: shock[i - 1] is dqinc5::shock(i). The values wait at from + 1 ... from + k.
  float* const shock = dqinc5::shock.slice(1, tshock + 2 * k).data();
  const std::int64_t from = tshock + k;
  std::copy_backward(shock + b + earlier, shock + tshock, shock + tshock + k);
  const bool increasing = std::adjacent_find(components.begin(), components.end(),
                                             [](int a, int c) { return a >= c; }) == components.end();
  const bool as_block = increasing && (k == dqinc1::excmp(v) || earlier == 0);
  if (as_block) {
    if (earlier != 0) return routine.internal_error("E-Expect ORSHKC=0");
    std::copy_n(shock + from, k, shock + b);
    for (const int c : components) shocks.commit(before + c);
  } else {
    std::int64_t end = b + earlier;
    for (int j = 0; j < k; ++j) {
      const int c = components[static_cast<std::size_t>(j)];
      const std::int64_t place = b + 1 + shocks.committed_before(v, c);
      if (place > b + earlier + k) return routine.internal_error("E-SHKPOS problem");
      std::copy_backward(shock + place - 1, shock + end, shock + end + 1);
      shock[place - 1] = shock[from + j];
      ++end;
      shocks.commit(before + c);
    }
  }
  // The component choice raised the variable's count by the number of its new components.
  if (earlier + k != dqinc1::shcomp(v)) return routine.internal_error("E-TPSHK error");
  // A value placed early must not have been moved off its component's rank by the later ones. The values are
  // compared bit for bit, so that a value that is not a number is found as itself.
  for (int j = 0; j < k && !as_block; ++j) {
    const std::int64_t place = b + 1 + shocks.committed_before(v, components[static_cast<std::size_t>(j)]);
    if (std::bit_cast<std::uint32_t>(shock[place - 1]) != std::bit_cast<std::uint32_t>(shock[from + j])) {
      return routine.internal_error("E-Problem inserting shocks");
    }
  }
  dqinc5::tshock += k;
}

void take_statement(Shocks& shocks, const Keyword& keyword, int statement, int own_coefficients,
                    const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  int position = 0;
  first_word(statement, position);
  // The argument information of sets, subsets and variables is always present in this program, so an argument
  // list is never refused for want of it ("E-Set or variable info not available").
  const VariableItem item = read_variable_item(statement, position, true, routine);
  if (routine.failed()) return;
  const int v = item.variable;
  const int size = cvcncp(v);
  const std::int64_t before = components_before(v);
  const int earlier = shcomp(v);
  ComponentChoice choice{.variable = v,
                         .all = item.all,
                         .components = item.components,
                         .new_character = keyword.type,
                         .mark = '?',
                         .required_text = "exogenous",
                         .new_text = "shocked",
                         .allowed = shocks.exogenous,
                         .allowed_character = 'y',
                         .allowed_counts = excmp.slice(1, numcvc),
                         .status_list = shocks.shocked,
                         .new_counts = shcomp.slice(1, numcvc),
                         .statement = statement,
                         .position = item.next};
  // The choice is handed the variable found here by its number and gives none back, so it cannot have found
  // another ("E-VNUM,VNUM2 problem").
  const ChoiceResult result = cai1v2(choice, status);
  if (routine.failed()) return;
  if (!result.done) return routine.internal_error("E-CHAI1V error");
  if (result.already > 0) return refuse_repeats(keyword.type, statement, item.next, item.name, routine);
  const int n = result.chosen;

  position = item.next;
  cmexwd("=", statement, position, position, 0, status);
  if (routine.failed()) return;
  bool select_from = false;
  if (icceq2(peek_word(statement, position, 0, status), "select")) {
    select_from = true;
    cmexwd("select", statement, position, position, 0, status);
    if (routine.failed()) return;
    cmexwd("from", statement, position, position, 0, status);
    if (routine.failed()) return;
  }
  if (size > 0 && excmp(v) == 0) {
    if (!(sh0x.none_exogenous_ok && select_from)) {
      routine.say(R"(\n No components of '%t' are %t.)", item.name, "exogenous");
      routine.say(" Hence none can be chosen to be %t.", "shocked");
      if (!routine.failed()) routine.fail("E-Invalid shock statement");
      return;
    }
    routine.say(R"(\%\% For information only. No components of variable '%t')", item.name);
    routine.say("  are exogenous, so none will be shocked.");
  }
  const std::int64_t expected = select_from ? size : n;
  const std::int64_t needed = dqinc5::tshock + n + expected;
  if (needed > dqinc5::mmshk) {
    routine.say(R"(\n (Need room in SHOCK array for at least %i numbers.))", needed);
    if (routine.failed()) return;
    incpar(needed, dqinc5::mmshk, "MMSHK", status);
    if (routine.failed()) return;
  }

  // The chosen components, in the order of the statement. They are settled here, before the values are read,
  // because the reading takes by them the values of the chosen components from a select-from statement and
  // names them in its echo. Those of the all choice are taken from the status list over every component, which cannot be too short for the variable ("E-SKIP/TEXLIS problem"); a listed
  // choice has exactly the list it was chosen from, and the all choice is given its list only here, so the
  // kind of choice and its list cannot disagree ("E-WHICH/NUMBER problem").
  std::vector<int> components = item.components;
  if (item.all) {
    components.clear();
    for (int c = 1; c <= size; ++c) {
      if (shocks.exogenous[before + c - 1] == 'y') components.push_back(c);
    }
    // The count chosen must be the variable's count of exogenous components. The list is compared with it
    // too: the values are read by this list, and it is made from the status list, not from that count.
    if (n != excmp(v) || std::ssize(components) != n) {
      return routine.internal_error("E-Expect NCSH=EXOCOM(VNUM)");
    }
  }
  const ValueRequest request{.keyword = keyword.word,
                             .statement = statement,
                             .position = position,
                             .variable = v,
                             .select_from = select_from,
                             .all = item.all,
                             .ordered = item.ordered,
                             .components = components,
                             .expected = expected,
                             .by_arguments = item.by_arguments,
                             .arguments = item.arguments,
                             .own_coefficients = own_coefficients};
  const bool rate = !select_from && lower_case(peek_word(statement, position, 0, status)) == "rate%";
  std::optional<std::vector<float>> values = read_shock_values(request, shocks.file, routine);
  if (!values) return;
  if (needs_conversion(keyword.word, rate)) {
    const std::int64_t b = shocks_before(v);
    const Conversion conversion{.keyword = keyword.word,
                                .rate = rate,
                                .variable = v,
                                .components = components,
                                .marks = shocks.shocked,
                                .earlier = [&](int c) { return dqinc5::shock(b + shocks.committed_before(v, c) + 1); }};
    if (!convert_shock_values(conversion, *values, routine)) return;
  }
  // The values wait after the room that the committed shocks of later variables move into. The list of new
  // components is cut to their number as they are packed, so it cannot differ from it after the merge; the
  // counts that can disagree, those of the values read and of the components chosen, are compared here.
  if (std::ssize(*values) != n || std::ssize(components) != n) return routine.internal_error("E-Expect NCSH=NUMBER version 2");
  const std::span<float> waiting = dqinc5::shock.slice(dqinc5::tshock + n + 1, n);
  std::ranges::copy(*values, waiting.begin());
  int k = n;
  if (keyword.type != 'y') {
    k = merge(shocks, v, keyword.type, components, waiting, routine);
    if (routine.failed()) return;
    std::copy_n(waiting.begin(), k, dqinc5::shock.slice(dqinc5::tshock + k + 1, k).begin());
  }
  if (k > 0) insert(shocks, v, earlier, components, routine);
}

void finish(Shocks& shocks, const Routine& routine) {
  using namespace dqinc1;
  for (char& state : shocks.shocked) {
    if (state == 'a' || state == 't') state = 'y';
  }
  ssctl('y', shocks.shocked, 1, numcvc, cvcncp.slice(1, numcvc), shcomp.slice(1, numcvc),
        dqinc5::shlst.slice(1, dqinc5::shlst.size()), "MMLIST", dqinc5::tshlst, routine.status());
  if (routine.failed()) return;
  qvto(" ", routine.status());
  routine.trace();
}

// A closure-analysis run without shock statements gets one shock of zero.
void one_zero_shock(const Routine& routine) {
  using namespace dqinc1;
  for (int v = 1; v <= numcvc; ++v) shcomp(v) = 0;
  for (int v = 1; v <= numcvc; ++v) {
    if (excmp(v) == 0) continue;
    shcomp(v) = 1;
    const int component =
        excmp(v) == cvcncp(v)
            ? 1
            : dqinc5::exlst(pointer_list_offset(v, cvcncp.slice(1, numcvc), excmp.slice(1, numcvc)) + 1);
    dqinc5::tshlst = 0;
    if (cvcncp(v) > 1) {
      dqinc5::shlst(1) = component;
      dqinc5::tshlst = 1;
    }
    dqinc5::shock(1) = 0.0f;
    dqinc5::tshock = 1;
    routine.say(" [No shock statements so put in one shock of zero.]");
    if (!routine.failed()) qvto(" ", routine.status());
    return;
  }
  routine.internal_error("E-Did not find exogenous component");
}

}  // namespace

// The family's Fenik program refuses final_level, change, percent_change, additional and target statements and
// gets no automatic complementarity shock; this program's name is fixed (qvprn gives it) and is never Fenik, so
// those refusals and that exception would never be taken here and are left out, as is the caller code: its one
// caller is this program's own shock routine.
void cmchsh(bool auto_shocks, int own_coefficients, Status& status) {
  const Routine routine("CMCHSH", status);
  Shocks shocks;
  // The statements' components, values and marks are made as they are read, sized by the statements and the
  // files they name: a lack of memory for them is this routine's allocation failure, and the shock file is
  // still closed. So each statement asks for memory of its own: the program keeps no lists of a capacity
  // fixed for the run to hold them, and a statement's lists are made once for it, not once for each
  // component.
  with_work_arrays(routine, [&] {
    dqinc5::tshock = 0;
    if (!make_lists(shocks, routine)) return;
    bool any = false;
    std::array<bool, kKeywords.size()> headed{};
    while (true) {
      int statement = 0;
      std::size_t k = 0;
      for (; k < kKeywords.size() && statement == 0; ++k) statement = take_first_statement({kKeywords[k].word});
      if (statement == 0) break;
      const Keyword& keyword = kKeywords[k - 1];
      if (!headed[k - 1] && !keyword.title.empty()) {
        qvto1(concat(R"(\n )", keyword.title, R"(\n%s\n)"), " " + std::string(keyword.title.size(), '-'), 0,
              status);
        if (routine.failed()) break;
      }
      headed[k - 1] = true;
      if (!any) start(shocks, auto_shocks, routine);
      any = true;
      if (!status.failed()) take_statement(shocks, keyword, statement, own_coefficients, routine);
      if (status.failed()) break;
    }
    if (!status.failed()) {
      if (any) {
        finish(shocks, routine);
      } else if (zgclospluszeros.on || zganalpolclosure.on) {
        one_zero_shock(routine);
      } else {
        routine.say(R"(\n \%\% There are no "shock" statements in the %s.\x\n At least one shock must be specified.)",
                    "Command file");
        if (!status.failed()) routine.fail("E-No shock statements");
      }
    }
  });
  // The trace line of a failure that no step above has traced (a message that could not be written), before
  // the shock file is closed; then that of a failure to close it.
  routine.trace();
  close_shock_file(shocks.file, status);
  routine.trace();
}

}  // namespace yarv::closure_internal
