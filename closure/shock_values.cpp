// The values of a shock statement: a uniform value or a list, or those of a file or a coefficient.
#include "closure/internal/shock_values.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/statement_scan.h"
#include "cmdfile/cmdfile.h"
#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {
namespace {

constexpr int kMostEchoed = 200;

void echo_values(const ValueRequest& request, bool rate, std::span<const float> values,
                 const Routine& routine) {
  const std::size_t n = values.size();
  if (n == 0) return;
  if (rate) {
    routine.say(R"(Rate\% values:)");
  } else if (request.keyword == "final_level") {
    routine.say("Final Level values:");
  } else if (request.keyword == "change") {
    routine.say("Change values:");
  } else if (request.keyword == "percent_change") {
    routine.say("Percent_change values:");
  }
  if (n >= 3 && std::all_of(values.begin(), values.end(), [&](float v) { return v == values[0]; })) {
    routine.say("  All %i are equal to %r.", static_cast<std::int64_t>(n), values[0]);
  } else if (n <= kMostEchoed || zgdebg::debg(168)) {
    if (!routine.status().failed()) qvtoar('t', 0, values, 1, static_cast<int>(n), 1, routine.status());
  } else {
    routine.say("  [Values not echoed - more than %i of them]", kMostEchoed);
  }
}

// "item item ... ;", each item a real or k*real.
std::optional<std::vector<float>> read_list(const ValueRequest& request, int& position,
                                            const Routine& routine) {
  Status& status = routine.status();
  std::vector<float> values;
  const std::string name = condensed_variable_name(request.variable);
  while (true) {
    // A refused item is marked under its first character.
    const int item_position = first_character_from(request.statement, position);
    const std::string word = cmgnwc(request.statement, position, position, 0, status);
    if (routine.failed()) return std::nullopt;
    if (word == ";") break;
    const RepeatedValue<float> item = qvctmr(word);
    if (!item.ok) {
      mark_statement(request.statement, item_position, status);
      routine.say(R"(\n Shock value input "%t" not as expected. [Error mesage is:\x\n    %t])", word,
                  item.message);
      return refuse(routine, "E-problem converting string to real(s) in shock command [2]");
    }
    // A repeat count below 1 adds no value.
    const std::int64_t total = static_cast<std::int64_t>(values.size()) + std::max(item.repeat, 0);
    if (total > request.expected) {
      mark_statement(request.statement, item_position, status);
      routine.say(R"(\n Expected to find %i shock values for '%t', \xbut found at least %i.)",
                  request.expected, name, total);
      return refuse(routine, "E-Too many shock values");
    }
    values.insert(values.end(), static_cast<std::size_t>(std::max(item.repeat, 0)), item.value);
  }
  if (std::ssize(values) < request.expected) {
    mark_statement(request.statement, position, status);
    routine.say(R"(\n Expected to find %i shock values for '%t',\x but found only %i.)", request.expected,
                name, static_cast<std::int64_t>(values.size()));
    if (values.size() == 1) {
      routine.say(
          R"(  If you want the specified %i components of "%t" to have the\x\n  same shock, use the word "uniform" as in\n%t .)",
          request.expected, name, R"(   "shock x = uniform 5 ;")");
      if (!status.failed())
        qvmanref::manreftt("qvd3.5.5.4b", "[See sections 5.5 and 5.5.1 of QVD-3.]", status);
    }
    return refuse(routine, "E-Too few shock values");
  }
  return values;
}

}  // namespace

std::optional<std::vector<float>> refuse(const Routine& routine, std::string_view reason) {
  if (routine.status().failed()) {
    routine.trace();
  } else {
    routine.fail(reason);
  }
  return std::nullopt;
}

void close_shock_file(ShockFile& file, Status& status) {
  if (file.unit == 0) return;
  Status closing;
  close_and_free(file.unit, "keep", status.failed() ? closing : status);
  file = {};
}

std::optional<std::vector<float>> read_shock_values(const ValueRequest& request, ShockFile& file,
                                                    const Routine& routine) {
  Status& status = routine.status();
  int position = request.position;
  // Faults of the values as a whole are marked under the first character of the first value word.
  const int value_position = first_character_from(request.statement, position);
  const std::string word = lower_case(peek_word(request.statement, position, 0, status));
  if (routine.failed()) return std::nullopt;
  const std::string_view keyword = request.keyword;
  const bool uniform = word == "uniform" && !request.select_from;
  const bool rate = word == "rate%" && !request.select_from;
  if (word == "rate%" && keyword != "shock") {
    routine.say(R"(\n \%\% The word "rate\%" is only allowed in statements\n%t.)",
                "  beginning \"shock\", not in ashock,final_level etc statements");
    return refuse(routine, "E-Rate% only allowed in shock statements");
  }
  const std::int64_t n = std::ssize(request.components);
  std::optional<std::vector<float>> values;
  if (uniform || rate) {
    cmgnwc(request.statement, position, position, 0, status);
    const std::string number = cmgnwc(request.statement, position, position, 0, status);
    if (routine.failed()) return std::nullopt;
    const std::optional<float> value = qvchtr(number);
    if (!value) {
      routine.say(R"(\n \%\% Expected a real number but found "%t".)", number);
      return refuse(routine, "E-problem converting string to real in shock command [1]");
    }
    cmexwd(";", request.statement, position, position, 0, status);
    if (routine.failed()) return std::nullopt;
    values = std::vector<float>(static_cast<std::size_t>(n), *value);
  } else {
    const bool coefficient = word == "coefficient";
    // Only the values of a whole variable chosen from by an argument list may come in any order: a subset
    // need not list its elements in the order of its set.
    if (!coefficient && !request.all && !request.ordered && !(request.select_from && request.by_arguments)) {
      mark_statement(request.statement, value_position, status);
      routine.say(
          R"(\n \%\% When specifying non-uniform shocks of only %s,\x\n   the component numbers must be given in %s)",
          "some components", "INCREASING order.");
      routine.say("   The components of '%t' are not in increasing order.",
                  condensed_variable_name(request.variable));
      if (!status.failed()) qvmanref::manreftt("qvd3.5.5.3", " [See section 5.5.3 of QVD-3.]", status);
      return refuse(routine, "E-Component numbers not in increasing order");
    }
    if (coefficient) {
      // Shocks from a coefficient are refused only to the family's Fenik program, which this program never
      // is (see cmchsh): "E-Shock from coeff not allowed with Fenik" cannot arise.
      if (!request.all && !request.by_arguments) {
        mark_statement(request.statement, value_position, status);
        routine.say(R"(    Sorry, compoment numbers after the variable are not\n%t)",
                    "      allowed when taking shocks from a coefficient.");
        return refuse(routine, "E-Var comp numbers not allowed with shock from coeff");
      }
      if (zgdebg::debg(222)) {
        routine.internal_error("E-Do not allow HaveKeyWordCoefficient to be true");
        return std::nullopt;
      }
      cmgnwc(request.statement, position, position, 0, status);
      values = read_coefficient_values(request, position, routine);
    } else if (word == "file") {
      cmgnwc(request.statement, position, position, 0, status);
      values = read_file_values(request, position, file, routine);
    } else {
      values = read_list(request, position, routine);
    }
    if (!values) return std::nullopt;
    // The components of an all choice were taken in increasing order from the status list over every
    // component, so they need no check that they increase ("E-EXOLIS problem"). The values chosen are counted
    // by the component list itself, so their number cannot differ from its length ("E-Expect NCSH=NUMBER").
    if (request.select_from) {
      std::vector<float> chosen;
      for (const int c : request.components) chosen.push_back((*values)[c - 1]);
      values = std::move(chosen);
    }
  }
  echo_values(request, rate, *values, routine);
  if (routine.failed()) return std::nullopt;
  return values;
}

}  // namespace yarv::closure_internal
