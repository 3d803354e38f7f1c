// Shock values from the current values of a coefficient of the model.
#include "closure/internal/condensed_variables.h"
#include "closure/internal/shock_values.h"
#include "closure/internal/statement_scan.h"
#include "cmdfile/cmdfile.h"
#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv::closure_internal {

// "coefficient" name[(arguments)]: the current values of a coefficient over the same sets as the variable.
std::optional<std::vector<float>> read_coefficient_values(const ValueRequest& request, int& position,
                                                          const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  // A refused coefficient is marked under the first character of its word.
  const int word_position = first_character_from(request.statement, position);
  std::string word = cmgnwc(request.statement, position, position, 0, status);
  if (routine.failed()) return std::nullopt;
  const std::size_t bracket = word.find('(');
  const std::string name = word.substr(0, std::min<std::size_t>(bracket, 100));
  const auto refuse_at = [&](std::string_view reason) {
    mark_statement(request.statement, word_position, status);
    return reason;
  };
  const int k = gicfd(name, csnam.slice(1, numcs), 1, numcs, status);
  if (routine.failed()) return std::nullopt;
  if (k == 0) {
    const std::string_view reason = refuse_at("E-Not a coeff");
    routine.say(R"(    Sorry, "%t" is not a Coefficient.)", name);
    return refuse(routine, reason);
  }
  if (cspostsim(k) != 'n') {
    const std::string_view reason = refuse_at("E-Postsim coefficients not allowed");
    routine.say("    Sorry, post-simulation Coefficients cannot be used here.");
    return refuse(routine, reason);
  }
  if (k > request.own_coefficients) {
    const std::string_view reason = refuse_at("E-System-initiated coefficients not allowed");
    routine.say("    Sorry, system-initiated Coefficients cannot be used here.");
    return refuse(routine, reason);
  }
  const std::span<const int> declared = csstn.slice(csstnp(k), csnind(k));
  Selection selection{.skip_postsim_subsets = true, .num_subsets_known = dqinc5::numss};
  for (std::size_t a = 0; a < declared.size(); ++a) selection.arg_set_no[a] = declared[a];
  std::vector<int> coefficient_sets(declared.begin(), declared.end());
  // An argument list needs the sets, subsets and argument sets of the coefficients. This program's model
  // description always holds them (they are read with the Auxiliary files before any shock statement is
  // taken), so the list is never refused for want of them: "E-Set or variable info for coefficient not
  // available" is never the outcome here.
  if (bracket != std::string::npos) {
    const std::optional<std::vector<Argument>> arguments =
        read_arguments(request.statement, word, position, routine);
    if (!arguments) return std::nullopt;
    if (arguments->size() != declared.size()) {
      const std::string_view reason = refuse_at("E-Wrong number of arguments for coeff");
      routine.say(
          R"(   Coefficient "%t" should have %i arguments,\x\n    but it has %i arguments in the above statement.)",
          name, static_cast<std::int64_t>(declared.size()), static_cast<std::int64_t>(arguments->size()));
      return refuse(routine, reason);
    }
    for (std::size_t a = 0; a < declared.size(); ++a) {
      const Argument& argument = (*arguments)[a];
      const int set = declared[a];
      if (argument.set != 0) {
        if (argument.set != set && !zbsmis(argument.set, set, true, dqinc5::numss)) {
          const std::string_view reason = refuse_at("E-Not a subset");
          routine.say(
              R"(  Sorry, argument number %i, "%t", of "%t" is not a subset\x\n    of the expected set "%t".)",
              static_cast<std::int64_t>(a + 1), dqinc5::stnm(argument.set).trimmed(), name,
              dqinc5::stnm(set).trimmed());
          return refuse(routine, reason);
        }
        selection.arg_set_no[a] = argument.set;
        coefficient_sets[a] = argument.set;
      } else {
        int element = 0;
        // A set whose elements are unknown has no names in the element table to compare with: the element
        // named is then not one of its elements.
        for (int e = 1; e <= dqinc5::ssz(set) && element == 0 && dqinc5::stelst(set) == 'k'; ++e) {
          if (icceq2(argument.element, dqinc3::stel(dqinc5::elad(set) + e - 1).view())) element = e;
        }
        if (element == 0) {
          const std::string_view reason = refuse_at("E-Element not in expected set");
          routine.say(R"(  Sorry, element "%t" is not in the expected set "%t".)", argument.element,
                      dqinc5::stnm(set).trimmed());
          return refuse(routine, reason);
        }
        selection.elt_no[a] = element;
        coefficient_sets[a] = 0;
      }
    }
    // Told once every argument has passed its checks.
    for (std::size_t a = 0; a < declared.size(); ++a)
      routine.say("CoeffArgEltNo(%i)=%i", static_cast<std::int64_t>(a + 1), selection.elt_no[a]);
  }
  // The sets that must agree, with the elements and the sets of size 1 left out.
  std::vector<int> variable_sets;
  const std::span<const int> own = condensed_variable_sets(request.variable);
  if (request.select_from || !request.by_arguments) {
    variable_sets.assign(own.begin(), own.end());
  } else {
    for (std::size_t a = 0; a < request.arguments.size(); ++a) {
      const Argument& argument = request.arguments[a];
      routine.say(R"(ARGE(%i)="%t", ARG=%i)", static_cast<std::int64_t>(a + 1), padded(argument.element, 12),
                  argument.set);
      variable_sets.push_back(argument.set);
    }
  }
  const auto large = [](std::vector<int> sets) {
    std::erase_if(sets, [](int set) { return set == 0 || dqinc5::ssz(set) < 2; });
    return sets;
  };
  const std::vector<int> expected = large(variable_sets);
  const std::vector<int> found = large(coefficient_sets);
  if (expected.size() != found.size()) {
    const std::string_view reason = refuse_at("E-Var and coeff args do not match");
    routine.say(
        R"(    Sorry, the number of arguments in coeff "%t" is not as\x\n     expected. Expect %i arguments (after ignoring \n%t)",
        name, static_cast<std::int64_t>(expected.size()), "     elements and sets of size 1).");
    return refuse(routine, reason);
  }
  bool differ = false;
  for (std::size_t a = 0; a < expected.size(); ++a) {
    if (expected[a] == found[a]) continue;
    refuse_at("");
    differ = true;
    if (status.failed()) break;
    qvtog('t', 0,
          {R"(    Sorry, argument number %i "%t" in coeff "%t")",
           R"(\n     (after ignoring elements and sets of size 1))",
           R"(\n     is not identical to (ie, has a different name from))"},
          {MessageArgument(static_cast<std::int64_t>(a + 1)),
           MessageArgument(dqinc5::stnm(found[a]).trimmed()), MessageArgument(name)},
          status);
    routine.say(R"(     the corresponding argument "%t" of the variable "%t".)",
                dqinc5::stnm(expected[a]).trimmed(), condensed_variable_name(request.variable));
    if (request.select_from) {
      routine.say(
          R"(     [Remember that, in the "select from" case it is the sets\x\n      over which the whole variable ranges which matter.])");
    }
  }
  if (differ) return refuse(routine, "E-Var and coeff args do not match");
  // Without "select from", a variable of which only some components are exogenous still takes the
  // coefficient over all its sets: each exogenous component takes the value of its own component, not the
  // values of the first components in their order, and the array holds them all.
  const bool some_of_all = request.all && !request.select_from && request.expected < cvcncp(request.variable);
  const std::int64_t count = some_of_all ? cvcncp(request.variable) : request.expected;
  std::vector<float> values(static_cast<std::size_t>(std::max<std::int64_t>(count, 1)), 0.0f);
  zgwcvva({.kind = ArrayKind::coefficient,
           .number = k,
           .write_to = WriteTo::arr_nogaps,
           .integers_as_reals = true,
           .selection = &selection,
           .out_array = values},
          status);
  if (routine.failed()) return std::nullopt;
  values.resize(static_cast<std::size_t>(count));
  if (some_of_all) {
    std::vector<float> chosen;
    for (const int c : request.components) chosen.push_back(values[static_cast<std::size_t>(c - 1)]);
    values = std::move(chosen);
  }
  cmexwd(";", request.statement, position, position, 0, status);
  if (routine.failed()) return std::nullopt;
  return values;
}

}  // namespace yarv::closure_internal
