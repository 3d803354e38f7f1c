// Which components the shock statements shock, and the merging of plain, additional and target shocks.
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "closure/internal/component_choice.h"
#include "closure/internal/condensed_variables.h"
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
  char type;          // 'y' plain, 'a' additional, 't' target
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

// The state of one call.
struct Shocks {
  std::vector<char> exogenous;  // 'y' exogenous, 'n' not
  std::vector<char> shocked;    // the shock status list
  std::vector<std::map<int, float>> values;  // per variable (index from 1): component and committed shock
  std::int64_t committed = 0;
  ShockFile file;
};

void start(Shocks& shocks, bool auto_shocks, const Routine& routine) {
  using namespace dqinc1;
  const std::int64_t total = total_components();
  shocks.exogenous.assign(static_cast<std::size_t>(std::max<std::int64_t>(total, 1)), 'n');
  shocks.shocked.assign(shocks.exogenous.size(), 'n');
  shocks.values.assign(static_cast<std::size_t>(numcvc) + 1, {});
  ssltc('y', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, dqinc5::exlst.size()), cvcncp.slice(1, numcvc),
        total, numcvc, shocks.exogenous, 1, routine.status());
  if (routine.failed()) return;
  for (int v = 1; v <= numcvc; ++v) shcomp(v) = 0;
  const int complementarity = find_condensed_variable("$del_Comp", false);
  if (complementarity == 0 || !auto_shocks || cvcncp(complementarity) == 0) return;
  shcomp(complementarity) = 1;
  shocks.shocked[components_before(complementarity)] = 'y';
  shocks.values[complementarity][1] = 1.0f;
  shocks.committed = 1;
  routine.say(" (Complementarity variable %t automatically shocked by 1.)", condensed_variable_name(complementarity));
}

void refuse_repeats(char type, int statement, int position, const std::string& name, const Routine& routine) {
  mark_statement(statement, position, routine.status());
  if (type == 'y') {
    routine.say(R"(\n Some components of "%t" have been specified \xmore than once.)", name);
    if (!routine.failed()) routine.fail("E-NOTNEW > 0 after CHAI1V called.");
  } else if (type == 'a') {
    routine.say(R"(\n Some components of "%t" have been specified more than\x   once in Additional-type shock [ashock etc] statements.)",
                name);
    if (!routine.failed()) routine.fail("E-NOTNEW > 0 after CHAI1V called (ashock case)");
  } else {
    routine.say(R"(\n Some components of "%t" have been specified more than once\x  in Target [tshock etc]/Additional [ashock etc] shock %t.)",
                name, "statements");
    routine.say("  [Cannot give two Target-types to the same component of %s.]", "a variable");
    routine.say("  [Cannot give Target-type to component %s.]", "already given Additional-type");
    if (!routine.failed()) routine.fail("E-NOTNEW > 0 after CHAI1V called (tshock case)");
  }
}

// Merges the values of one statement, in the order of its component list, with the committed shocks.
void merge(Shocks& shocks, int v, char type, const std::vector<int>& components, const std::vector<float>& values,
           const Routine& routine) {
  const std::int64_t before = components_before(v);
  const std::string name = condensed_variable_name(v);
  int echoed = 0;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const int c = components[i];
    char& state = shocks.shocked[before + c - 1];
    const float x = values[i];
    if (type == 'y') {
      shocks.values[v][c] = x;
      ++shocks.committed;
      continue;
    }
    if (state == 'N') {
      shocks.values[v][c] = x;
      ++shocks.committed;
    } else if (state == 'A') {
      const char variable_type = dqinc1::cvctp(v);
      const double s = shocks.values[v][c];
      if (variable_type == 'p') {
        shocks.values[v][c] = static_cast<float>(((1.0 + s / 100.0) * (1.0 + x / 100.0) - 1.0) * 100.0);
      } else if (variable_type == 'c') {
        shocks.values[v][c] = static_cast<float>(s + x);
      } else {
        routine.say(R"(\n \%\% ashock only allowed for change and %s.)", "percentage-change variables");
        routine.say(R"(\n  Hence not allowed for variable '%t'.)", name);
        if (!routine.failed()) routine.fail("E-Invalid ashock statement");
        return;
      }
      if (++echoed <= 10) {
        routine.say(R"((Accumulated shock for component number %i of\x\n  variable "%t" is %r.))", c, name,
                    shocks.values[v][c]);
      } else if (echoed == 11) {
        routine.say(
            "[Will No longer echo accumulated shock values for this shock statement.  Have already echoed %i values.]",
            10);
      }
    } else if (state == 'T') {
      shocks.values[v][c] = x;
      if (++echoed <= 10) {
        routine.say(R"((Target shock of %r for component number %i of\x\n  variable "%t" overrides other shock to this.))",
                    x, c, name);
      } else if (echoed == 11) {
        routine.say(
            "[Will no longer echo target shock values for this shock statement.  Have already echoed %i values.]", 10);
      }
    } else {
      return routine.internal_error("E-Expect SSET equal to N");
    }
    state = type;
  }
}

void take_statement(Shocks& shocks, const Keyword& keyword, int statement, const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  int position = 0;
  first_word(statement, position);
  const VariableItem item = read_variable_item(statement, position, true, status);
  if (routine.failed()) return;
  const int v = item.variable;
  const int size = cvcncp(v);
  const std::int64_t before = components_before(v);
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
    cmexwd("from", statement, position, position, 0, status);
    if (routine.failed()) return;
  }
  if (size > 0 && excmp(v) == 0) {
    if (!(sh0x.none_exogenous_ok && select_from)) {
      routine.say(R"(\n No components of '%t' are %t.)", item.name, "exogenous");
      routine.say(" Hence none can be chosen to be %t.", "shocked");
      return routine.fail("E-Invalid shock statement");
    }
    routine.say(R"(\%\% For information only. No components of variable '%t')", item.name);
    routine.say("  are exogenous, so none will be shocked.");
  }
  const std::int64_t expected = select_from ? size : n;
  const std::int64_t needed = shocks.committed + n + expected;
  if (needed > dqinc5::mmshk) {
    routine.say(R"(\n (Need room in SHOCK array for at least %i numbers.))", needed);
    incpar(needed, dqinc5::mmshk, "MMSHK", status);
    if (routine.failed()) return;
  }

  // The chosen components, in the order of the statement.
  std::vector<int> components = item.components;
  if (item.all) {
    components.clear();
    for (int c = 1; c <= size; ++c) {
      if (shocks.exogenous[before + c - 1] == 'y') components.push_back(c);
    }
    if (std::ssize(components) != n) return routine.internal_error("E-Expect NCSH=EXOCOM(VNUM)");
  }
  const ValueRequest request{.keyword = keyword.word,
                             .statement = statement,
                             .position = position,
                             .variable = v,
                             .select_from = select_from,
                             .all = item.all,
                             .ordered = item.ordered,
                             .components = components,
                             .expected = expected};
  const std::optional<std::vector<float>> values = read_shock_values(request, shocks.file, status);
  if (!values) return routine.trace();
  merge(shocks, v, keyword.type, components, *values, routine);
}

void finish(Shocks& shocks, const Routine& routine) {
  using namespace dqinc1;
  for (char& state : shocks.shocked) {
    if (state == 'a' || state == 't') state = 'y';
  }
  dqinc5::tshock = 0;
  for (int v = 1; v <= numcvc; ++v) {
    for (const auto& [component, value] : shocks.values[v]) dqinc5::shock(++dqinc5::tshock) = value;
  }
  ssctl('y', shocks.shocked, 1, numcvc, cvcncp.slice(1, numcvc), shcomp.slice(1, numcvc),
        dqinc5::shlst.slice(1, dqinc5::shlst.size()), "MMLIST", dqinc5::tshlst, routine.status());
  if (routine.failed()) return;
  routine.say(" ");
}

// A closure-analysis run without shock statements gets one shock of zero.
void one_zero_shock(const Routine& routine) {
  using namespace dqinc1;
  for (int v = 1; v <= numcvc; ++v) shcomp(v) = 0;
  for (int v = 1; v <= numcvc; ++v) {
    if (excmp(v) == 0) continue;
    shcomp(v) = 1;
    const int component = excmp(v) == cvcncp(v) ? 1 : dqinc5::exlst(pointer_list_offset(v, cvcncp.slice(1, numcvc), excmp.slice(1, numcvc)) + 1);
    dqinc5::tshlst = 0;
    if (cvcncp(v) > 1) {
      dqinc5::shlst(1) = component;
      dqinc5::tshlst = 1;
    }
    dqinc5::shock(1) = 0.0f;
    dqinc5::tshock = 1;
    routine.say(" [No shock statements so put in one shock of zero.]");
    return;
  }
  routine.internal_error("E-Did not find exogenous component");
}

}  // namespace

void cmchsh(bool auto_shocks, Status& status) {
  const Routine routine("CMCHSH", status);
  Shocks shocks;
  dqinc5::tshock = 0;
  bool any = false;
  std::array<bool, kKeywords.size()> headed{};
  while (true) {
    int statement = 0;
    std::size_t k = 0;
    for (; k < kKeywords.size() && statement == 0; ++k) statement = take_first_statement({kKeywords[k].word});
    if (statement == 0) break;
    const Keyword& keyword = kKeywords[k - 1];
    if (!headed[k - 1] && !keyword.title.empty()) {
      routine.say(R"(\n %t\n%s\n)", keyword.title, " " + std::string(keyword.title.size(), '-'));
    }
    headed[k - 1] = true;
    if (!any) start(shocks, auto_shocks, routine);
    any = true;
    if (!status.failed()) take_statement(shocks, keyword, statement, routine);
    if (status.failed()) break;
  }
  if (!status.failed()) {
    if (any) {
      finish(shocks, routine);
    } else if (zgclospluszeros.on || zganalpolclosure.on) {
      one_zero_shock(routine);
    } else {
      routine.say(R"(\n \%\% There are no "shock" statements in the %s.)", "Command file");
      routine.say(R"(\n At least one shock must be specified.)");
      if (!status.failed()) routine.fail("E-No shock statements");
    }
  }
  // Every failure above has written this routine's trace line.
  const bool failed_before = status.failed();
  close_shock_file(shocks.file, status);
  if (!failed_before) routine.trace();
}

}  // namespace yarv::closure_internal
