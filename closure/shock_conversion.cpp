// Final levels, changes, percentage changes and rates turned into shocks through the levels values.
#include "closure/internal/shock_conversion.h"

#include <optional>

#include "closure/internal/condensed_variables.h"
#include "exprs/exprs.h"
#include "frame/common/zgdebg.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv::closure_internal {
namespace {

enum class Form { final_level, change, percent_change, rate };

// A refusal: the reason becomes the status unless a message before it failed; the trace line is written.
void fail_once(const Routine& routine, std::string_view reason) {
  if (routine.status().failed()) {
    routine.trace();
  } else {
    routine.fail(reason);
  }
}

Form form_of(const Conversion& conversion) {
  if (conversion.rate) return Form::rate;
  if (conversion.keyword.ends_with("final_level")) return Form::final_level;
  if (conversion.keyword.ends_with("percent_change")) return Form::percent_change;
  return Form::change;
}

std::string_view form_word(Form form) {
  switch (form) {
    case Form::final_level: return R"("final_level")";
    case Form::change: return R"("change")";
    case Form::percent_change: return R"("percent_change")";
    case Form::rate: return R"("rate%")";
  }
  return "";
}

// The levels values of the variable's components, or one constant for all of them.
struct Levels {
  int coefficient = 0;  // 0 for the ORIG_LEVEL constant
  std::vector<float> values;
  float constant = 0.0f;
  float of(int component) const { return coefficient == 0 ? constant : values[component - 1]; }
};

std::optional<Levels> levels_of(const Conversion& conversion, Form form, const Routine& routine) {
  using namespace dqinc1;
  Status& status = routine.status();
  const int v = conversion.variable;
  const std::string name = condensed_variable_name(v);
  int w = 0;
  for (int u = 1; u <= numvc && w == 0; ++u) {
    if (icceq2(vcnam(u).view(), name)) w = u;
  }
  if (w == 0) return routine.internal_error("E-Error finding non-condensed number"), std::nullopt;
  const int k = vclev(w);
  const bool levels_name = !is_blank(cvclvn(v).view());
  if (k == 0) {
    if (levels_name) {
      routine.say(
          R"(\n \%\% The values of the coefficient "%t" giving the levels\x   values assocated with linear variable "%t" %s.)",
          cvclvn(v).trimmed(), name, "are not available");
    } else {
      routine.say(
          R"(\n \%\% No levels values %t for variable "%t".\x\n  This linear variable is not associated with a\x\n    levels variable, and there is no ORIG_LEVEL\n%t.)",
          "have been specified", name, "     qualifier in its declaration");
    }
    routine.say(R"(  Hence the corresponding %t statement %t.)", form_word(form), "is not allowed");
    fail_once(routine, "E-Values of coeff not available");
    return std::nullopt;
  }
  Levels levels;
  if (k == -1 && !levels_name) {
    const std::optional<float> constant = qvchtr(vclevc(w).trimmed());
    // The constant is read from the Auxiliary Table file: a text that is no number is a damaged file, told
    // as such, not a fault of the program.
    if (!constant) return refuse_damaged_files(routine, "E-VCLEVC conversion error"), std::nullopt;
    levels.constant = *constant;
    return levels;
  }
  // A number above the count of coefficients names no coefficient: as invalid as one below -1. (The table is
  // checked to lie from -1 to that count as it is read, so neither reaches here from sound files.)
  if (k < 0 || k > numcs) return routine.internal_error("E-VCLEV/CVCLVN problem"), std::nullopt;
  if (cscalc(k) != 'y') {
    routine.internal_error({"E-Values of coeff ", padded(csnam(k).view(), 12), " not calculated"});
    return std::nullopt;
  }
  levels.coefficient = k;
  // The values are copied into buffers of this step's own, each as long as the variable has components, and
  // not into the coefficient memory from its first place: an integer levels coefficient gives its values into
  // the integer buffer, which must then be as long as the real one, and the coefficient memory is left as the
  // formulas left it. (There is no caller code to choose another place: see cmchsh.)
  // They stand in for the real and the integer coefficient memory, so a lack of memory for them is the
  // allocation failure of that memory, with its report and trace.
  const std::size_t size = static_cast<std::size_t>(std::max(cvcncp(v), 1));
  with_work_arrays(Routine("ALLRCM", status), [&] { levels.values.assign(size, 0.0f); });
  if (routine.failed()) return std::nullopt;
  std::vector<int> integers;
  with_work_arrays(Routine("ALLICM", status), [&] { integers.assign(size, 0); });
  if (routine.failed()) return std::nullopt;
  ssctri(k, levels.values, integers, status);
  if (routine.failed()) return std::nullopt;
  // An integer levels coefficient gives its values as reals.
  if (cstp(k) == 'i') {
    for (std::size_t c = 0; c < size; ++c) levels.values[c] = static_cast<float>(integers[c]);
  }
  return levels;
}

bool refuse_zero_level(const Conversion& conversion, const Levels& levels, Form form, int component, float x,
                       const Routine& routine) {
  Status& status = routine.status();
  const int v = conversion.variable;
  const std::string name = condensed_variable_name(v);
  std::string coefficient_text = "?";
  std::string coefficient_name = "?";
  if (levels.coefficient != 0) {
    coefficient_name = std::string(dqinc1::csnam(levels.coefficient).trimmed());
    const std::string text = qvcta2(name, condensed_variable_sets(v), component, ",", true, status);
    if (routine.failed()) return false;
    const std::string arguments = text.substr(name.size());
    if (!condensed_variable_sets(v).empty() && (arguments.empty() || arguments.front() != '(')) {
      routine.internal_error("E-Problem converting component to string");
      return false;
    }
    coefficient_text = coefficient_name + arguments;
  }
  routine.say(
      R"(\n \%\% Coefficient "%t" corresponding to linear variable "%t".\x\n  Original levels value of %t is zero.)",
      coefficient_name, name, coefficient_text);
  routine.say("  Cannot %t %r via a %t.",
              form == Form::final_level ? "move to levels value" : "change value by", x,
              "percentage-change shock");
  fail_once(routine, form == Form::final_level ? "E-LEVEL not possible via %-change shock"
                                               : "E-CHANGE not possible via %-change shock");
  return false;
}

}  // namespace

bool needs_conversion(std::string_view keyword, bool rate) {
  return rate || keyword.ends_with("final_level") || keyword.ends_with("change");
}

bool convert_shock_values(const Conversion& conversion, std::vector<float>& values, const Routine& routine) {
  Status& status = routine.status();
  const Form form = form_of(conversion);
  const int v = conversion.variable;
  const char type = dqinc1::cvctp(v);
  const std::string name = condensed_variable_name(v);
  const std::optional<Levels> levels = levels_of(conversion, form, routine);
  if (!levels) return false;
  const std::int64_t before = components_before(v);
  const bool additional = conversion.keyword.front() == 'a';
  for (std::size_t i = 0; i < conversion.components.size(); ++i) {
    const int c = conversion.components[i];
    double level = levels->of(c);
    const double x = values[i];
    if (additional && conversion.marks[before + c - 1] == 'A' &&
        ((form == Form::change && type == 'p') || (form == Form::percent_change && type == 'c'))) {
      const float s = conversion.earlier(c);
      level = type == 'p' ? level * (1.0f + s / 100.0f) : level + s;
    }
    double result = 0.0;
    if (type == 'c') {
      if (form == Form::rate) {
        routine.say(
            R"(\n \%\% Change variables such as "%t" are not allowed in\x\n    Rate\% shock statements.)",
            name);
        fail_once(routine, "E-Change variables not allowed with Rate%");
        return false;
      }
      result = form == Form::final_level ? x - level : form == Form::change ? x : x * level / 100.0;
    } else if (type == 'p') {
      if (form == Form::percent_change) {
        result = x;
      } else if (form == Form::rate) {
        if (level <= 0.0) {
          routine.say(
              R"(\n \%\% %t value in this Rate\% shock is zero or negative.\x\n  This is not allowed. [Pre-sim value is %r.])",
              "A pre-simulation", static_cast<float>(level));
          fail_once(routine, "E-Pre-sim value must be positive for Rate%");
          return false;
        }
        const double rate = (1.0 + x / 100.0) * (level - 1.0) * 100.0;
        if (rate <= -100.0) {
          routine.say(
              R"(\n \%\% %t rate in this Rate\% shock is negative\x\n  and larger than 100. This is not allowed.\x\n  [Pre-sim power is %r, Post-sim ad valorem rate %t %r.])",
              "A post-simulation", static_cast<float>(level), "would be", static_cast<float>(rate));
          fail_once(routine, "E-Post-sim rate out of range in Rate% case");
          return false;
        }
        result = (1.0 + rate / 100.0 - level) * 100.0 / level;
      } else if (level == 0.0) {
        if (x != 0.0) return refuse_zero_level(conversion, *levels, form, c, static_cast<float>(x), routine);
        result = 0.0;
      } else {
        result = form == Form::final_level ? (x - level) * 100.0 / level : x * 100.0 / level;
      }
    } else {
      routine.internal_error({"E-Unexpected CVCTP: ", std::string(1, type)});
      return false;
    }
    values[i] = static_cast<float>(result);
  }
  const std::size_t n = values.size();
  if (n == 0) return true;
  routine.say(type == 'c' ? "Shock values (changes):" : "Shock values (percent changes):");
  if (n <= 200 || zgdebg::debg(168)) {
    if (!status.failed()) qvtoar('t', 0, values, 1, static_cast<int>(n), 1, status);
  } else {
    routine.say("  [Values not echoed - more than %i of them]", 200);
  }
  return !routine.failed();
}

}  // namespace yarv::closure_internal
