// Where the values of a shock statement come from: a uniform value, a list, or a Header Array file.
#include "closure/internal/condensed_variables.h"
#include "closure/internal/shock_values.h"
#include "closure/internal/statement_scan.h"
#include "cmdfile/cmdfile.h"
#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"

namespace yarv::closure_internal {
namespace {

constexpr int kMostEchoed = 200;

void echo_values(const ValueRequest& request, bool rate, std::span<const float> values, const Routine& routine) {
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

std::optional<std::vector<float>> refuse(const Routine& routine, std::string_view reason) {
  if (!routine.status().failed()) routine.fail(reason);
  return std::nullopt;
}

// "item item ... ;", each item a real or k*real.
std::optional<std::vector<float>> read_list(const ValueRequest& request, int& position, const Routine& routine) {
  Status& status = routine.status();
  std::vector<float> values;
  const std::string name = condensed_variable_name(request.variable);
  while (true) {
    const int item_position = position;
    const std::string word = cmgnwc(request.statement, position, position, 0, status);
    if (status.failed()) return std::nullopt;
    if (word == ";") break;
    const RepeatedValue<float> item = qvctmr(word);
    if (!item.ok) {
      mark_statement(request.statement, item_position, status);
      routine.say(R"(\n Shock value input "%t" not as expected. [Error mesage is:\x\n    %t])", word, item.message);
      return refuse(routine, "E-problem converting string to real(s) in shock command [2]");
    }
    // A repeat count below 1 adds no value.
    const std::int64_t total = static_cast<std::int64_t>(values.size()) + std::max(item.repeat, 0);
    if (total > request.expected) {
      mark_statement(request.statement, item_position, status);
      routine.say(R"(\n Expected to find %i shock values for '%t', \xbut found at least %i.)", request.expected, name,
                  total);
      return refuse(routine, "E-Too many shock values");
    }
    values.insert(values.end(), static_cast<std::size_t>(std::max(item.repeat, 0)), item.value);
  }
  if (std::ssize(values) < request.expected) {
    mark_statement(request.statement, position, status);
    routine.say(R"(\n Expected to find %i shock values for '%t',\x but found only %i.)", request.expected, name,
                static_cast<std::int64_t>(values.size()));
    if (values.size() == 1) {
      routine.say(R"(  If you want the specified %i components of "%t" to have the\x\n  same shock, use the word "uniform" as in\n%t .)",
                  request.expected, name, R"(   "shock x = uniform 5 ;")");
      if (!status.failed()) qvmanref::manreftt("qvd3.5.5.4b", "[See sections 5.5 and 5.5.1 of QVD-3.]", status);
    }
    return refuse(routine, "E-Too few shock values");
  }
  return values;
}

// "file" name ["header" "XXXX" ["slice" "element"]] ";"
std::optional<std::vector<float>> read_file(const ValueRequest& request, int& position, ShockFile& file,
                                            const Routine& routine) {
  Status& status = routine.status();
  const int value_position = position;
  std::string file_name = cmgnwc(request.statement, position, position, 0, status);
  if (status.failed()) return std::nullopt;
  const int after_name = position;
  std::string word = cmgnwc(request.statement, position, position, 0, status);
  if (status.failed()) return std::nullopt;
  if (word.size() < 6 || !icceq2(word.substr(0, 6), "header")) {
    position = after_name;
    return not_built("shocks from a text data file", status), std::nullopt;
  }
  const int header_position = position;
  std::string quoted = word.size() == 6 ? cmgnwc(request.statement, position, position, 0, status) : word.substr(6);
  if (status.failed()) return std::nullopt;
  quoted = std::string(trimmed(quoted));
  if (quoted.size() < 3 || quoted.size() > 6 || quoted.front() != '"' || quoted.back() != '"') {
    mark_statement(request.statement, header_position, status);
    routine.say(" Incorrect syntax for header name [%t]", quoted);
    return refuse(routine, "E - Syntax error reading CMF shock statement");
  }
  const std::string header = padded(quoted.substr(1, quoted.size() - 2), 4);
  std::string element;
  const int after_header = position;
  if (icceq2(peek_word(request.statement, position, 0, status), "slice")) {
    cmgnwc(request.statement, position, position, 0, status);
    const int element_position = position;
    std::string quoted_element(trimmed(cmgnwc(request.statement, position, position, 0, status)));
    if (quoted_element.size() < 3 || quoted_element.size() > 14 || quoted_element.front() != '"' ||
        quoted_element.back() != '"') {
      mark_statement(request.statement, element_position, status);
      routine.say(" Incorrect syntax for slice element name [%t]", quoted_element);
      return refuse(routine, "E - Syntax error reading CMF shock statement");
    }
    element = quoted_element.substr(1, quoted_element.size() - 2);
  } else {
    position = after_header;
  }
  cmexwd(";", request.statement, position, position, 0, status);
  zgecmf(file_name, status);
  if (status.failed()) return std::nullopt;

  // The file stays open for the next statement only when that names it exactly.
  if (file.unit != 0 && file.name != file_name) close_shock_file(file, status);
  if (status.failed()) return std::nullopt;
  if (file.unit == 0) {
    const bool echo = qveci();
    qvseci(false);
    const int unit = new_unit("shock file", status);
    bool opened = false;
    if (!status.failed()) opened = opflpn(unit, file_name, "old", "header", status);
    qvseci(echo);
    if (status.failed()) return std::nullopt;
    if (!opened) {
      free_unit(unit, status);
      mark_statement(request.statement, value_position, status);
      return refuse(routine, "E-Shock file not opened");
    }
    file = {unit, file_name};
  }
  if (!ps4bfsbs(file.unit, header, status)) {
    if (status.failed()) return std::nullopt;
    routine.say(R"( Header "%s" not found on shock file)", header);
    routine.say(R"( \n "%t")", file_name);
    return refuse(routine, "E - Header not found on shock file");
  }
  std::vector<float> values;
  Dimensions7 sizes = kOnes7;
  std::int64_t found = 0;
  if (!element.empty()) {
    values.assign(static_cast<std::size_t>(std::max<std::int64_t>(request.expected, 1)), 0.0f);
    const HeaderSlice slice = gtrslc(file.unit, header, element, values, 1, status);
    if (status.failed()) return std::nullopt;
    if (!slice.found && !slice.no_room) {
      mark_statement(request.statement, value_position, status);
      routine.say("%t", slice.message);
      return refuse(routine, "E - error reading slice of header array");
    }
    sizes = slice.sizes;
    found = 1;
    for (const int s : sizes) found *= s;
    if (slice.no_room) found = -1;
  } else {
    const HeaderSizes on_file = hahmd7(file.unit, header, {}, status);
    if (status.failed()) return std::nullopt;
    sizes = on_file.sizes;
    found = on_file.total;
    if (found == request.expected) {
      values.assign(static_cast<std::size_t>(std::max<std::int64_t>(found, 1)), 0.0f);
      gtrvad(file.unit, header, values, 1, false, status);
      if (status.failed()) return std::nullopt;
    }
  }
  if (found != request.expected) {
    mark_statement(request.statement, value_position, status);
    if (!element.empty()) {
      routine.say(R"(\n Expected %i values in slice "%t" at header "%t")", request.expected, element, trimmed(header));
      routine.say(R"(    on file "%t" but found %i.)", file_name, std::max<std::int64_t>(found, 0));
    } else {
      routine.say(R"(\n Expected %i values at header "%t" on file "%t" but found %i.)", request.expected,
                  trimmed(header), file_name, found);
    }
    return refuse(routine, "E-Error reading shocks");
  }
  values.resize(static_cast<std::size_t>(found));
  // The shape matters when the values cover the whole variable.
  const std::span<const int> sets = condensed_variable_sets(request.variable);
  const int large = static_cast<int>(std::count_if(sizes.begin(), sizes.end(), [](int s) { return s >= 2; }));
  if ((request.select_from || std::ssize(request.components) == dqinc1::cvcncp(request.variable)) && large >= 2) {
    Dimensions7 expected_sizes = kOnes7;
    for (std::size_t k = 0; k < sets.size() && k < expected_sizes.size(); ++k) expected_sizes[k] = dqinc5::ssz(sets[k]);
    const SizeMatch match =
        qvchmd2(expected_sizes, static_cast<int>(sets.size()), sizes, element.empty() ? "data " : "slice", status);
    if (status.failed()) return std::nullopt;
    if (!match.same_up_to_ones) {
      qvmanref::manreftt("qvd3.5.8", R"( [See section 5.8 of QVD-3.]\n)", status);
      return refuse(routine, "E-Error reading shocks");
    }
  }
  return values;
}

}  // namespace

void close_shock_file(ShockFile& file, Status& status) {
  if (file.unit == 0) return;
  Status closing;
  close_and_free(file.unit, "keep", status.failed() ? closing : status);
  file = {};
}

std::optional<std::vector<float>> read_shock_values(const ValueRequest& request, ShockFile& file, Status& status) {
  const Routine routine("CMSHVL", status);
  int position = request.position;
  const int value_position = position;
  const std::string word = lower_case(peek_word(request.statement, position, 0, status));
  if (status.failed()) return std::nullopt;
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
    if (status.failed()) return std::nullopt;
    const std::optional<float> value = qvchtr(number);
    if (!value) {
      routine.say(R"(\n \%\% Expected a real number but found "%t".)", number);
      return refuse(routine, "E-problem converting string to real in shock command [1]");
    }
    cmexwd(";", request.statement, position, position, 0, status);
    if (status.failed()) return std::nullopt;
    values = std::vector<float>(static_cast<std::size_t>(n), *value);
  } else {
    const bool coefficient = word == "coefficient";
    if (!coefficient && !request.all && !request.ordered && !(request.select_from)) {
      mark_statement(request.statement, value_position, status);
      routine.say(R"(\n \%\% When specifying non-uniform shocks of only %s,)", "some components");
      routine.say(R"(\n   the component numbers must be given in %s)", "INCREASING order.");
      routine.say("   The components of '%t' are not in increasing order.", condensed_variable_name(request.variable));
      if (!status.failed()) qvmanref::manreftt("qvd3.5.5.3", " [See section 5.5.3 of QVD-3.]", status);
      return refuse(routine, "E-Component numbers not in increasing order");
    }
    if (coefficient) return not_built("shocks from a coefficient", status), std::nullopt;
    if (word == "file") {
      cmgnwc(request.statement, position, position, 0, status);
      values = read_file(request, position, file, routine);
    } else {
      values = read_list(request, position, routine);
    }
    if (!values) return std::nullopt;
    if (request.select_from) {
      std::vector<float> chosen;
      for (const int c : request.components) chosen.push_back((*values)[c - 1]);
      values = std::move(chosen);
    }
  }
  echo_values(request, rate, *values, routine);
  if (status.failed()) return std::nullopt;
  if (rate || keyword.ends_with("final_level") || keyword.ends_with("change")) {
    return not_built("shocks given as levels, changes or rates (levels-based conversion)", status), std::nullopt;
  }
  return values;
}

}  // namespace yarv::closure_internal
