// The closure listed by argument type, with the types whose equations and endogenous components differ.
#include <algorithm>
#include <vector>

#include "closure/internal/condensed_variables.h"
#include "closure/internal/environment_choice.h"
#include "closure/pointer_lists.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv::closure_internal {
namespace {

// The sets of a type, in argument order: those of the variable or equation that made it. A variable or an
// equation has at most kMaxArguments of them (the Auxiliary files are refused otherwise), so a type never
// needs more than that, and its text stays well within 256 characters.
using ArgumentType = std::span<const int>;

std::string type_text(const ArgumentType& type, bool with_sizes) {
  if (type.empty()) return "SCALARS (ie MACROS)";
  std::string names;
  std::string sizes;
  std::int64_t product = 1;
  for (const int set : type) {
    if (!names.empty()) names += '*', sizes += 'x';
    names += dqinc5::stnm(set).trimmed();
    sizes += std::to_string(dqinc5::ssz(set));
    product *= dqinc5::ssz(set);
  }
  if (!with_sizes) return names;
  if (type.size() >= 2) sizes += "=" + std::to_string(product);
  return concat(names, "  [Size: ", sizes, ".]");
}

std::int64_t product_of(const ArgumentType& type) {
  std::int64_t product = 1;
  for (const int set : type) product *= dqinc5::ssz(set);
  return product;
}

// Lists the variables of one type that have components of one kind, in the form of a closure statement.
void list_kind(std::string_view heading, const std::vector<std::size_t>& variable_type, std::size_t type,
               const Array<int>& counts, const Array<int>& list, const Routine& routine) {
  routine.say("%t", heading);
  for (int v = 1; v <= dqinc1::numcvc; ++v) {
    if (variable_type[v] != type || counts(v) == 0) continue;
    routine.say("%t", condensed_variable_name(v));
    if (counts(v) == dqinc1::cvcncp(v)) continue;
    const int offset =
        pointer_list_offset(v, dqinc1::cvcncp.slice(1, dqinc1::numcvc), counts.slice(1, dqinc1::numcvc));
    if (!routine.status().failed())
      prcmp(0, list.slice(1, list.size()), counts(v), offset, kCompactListWidth, routine.status());
  }
  routine.say(" ;");
}

void list_closure(const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  int condensed_equations = 0;
  for (int e = 1; e <= numeq; ++e) condensed_equations += eqstat(e) == 'c' ? 1 : 0;
  // Every variable and every equation of the condensed system makes at most one type, so the table has room
  // for them all and the types are found in the part of it in use. Beside its sets, each type has its mark:
  // 'o' the numbers agree, '?' the totals agree, 'b' a possible problem.
  std::vector<ArgumentType> types;
  std::vector<char> marks;
  std::vector<std::size_t> variable_type;
  std::vector<std::size_t> equation_type;
  if (!make_work_vector(routine, types, std::int64_t{numcvc} + condensed_equations) ||
      !make_work_vector(routine, marks, std::int64_t{numcvc} + condensed_equations) ||
      !make_work_vector(routine, variable_type, std::int64_t{numcvc} + 1) ||
      !make_work_vector(routine, equation_type, std::int64_t{numeq} + 1, SIZE_MAX)) {
    return;
  }
  std::size_t type_count = 0;
  const auto type_of = [&](const ArgumentType& sets) {
    for (std::size_t t = 0; t < type_count; ++t) {
      if (std::ranges::equal(types[t], sets)) return t;
    }
    types[type_count] = sets;
    return type_count++;
  };
  for (int v = 1; v <= numcvc; ++v) variable_type[v] = type_of(condensed_variable_sets(v));
  std::int64_t first_argument = 1;
  for (int e = 1; e <= numeq; ++e) {
    if (eqstat(e) == 'c') equation_type[e] = type_of(eqstn.slice(first_argument, eqnind(e)));
    first_argument += eqnind(e);
  }
  types.resize(type_count);
  std::size_t most_arguments = 0;
  for (const auto& type : types) most_arguments = std::max(most_arguments, type.size());
  std::int64_t problems = 0;
  for (std::size_t n = 0; n <= most_arguments; ++n) {
    for (std::size_t t = 0; t < types.size(); ++t) {
      if (types[t].size() != n) continue;
      std::int64_t equations = 0;
      for (int e = 1; e <= numeq; ++e) equations += equation_type[e] == t ? 1 : 0;
      std::int64_t all = 0, some = 0, some_endogenous = 0, with_exogenous = 0;
      for (int v = 1; v <= numcvc; ++v) {
        if (variable_type[v] != t) continue;
        if (endcmp(v) == cvcncp(v)) {
          ++all;
        } else if (endcmp(v) > 0) {
          ++some;
          some_endogenous += endcmp(v);
        }
        if (excmp(v) > 0) ++with_exogenous;
      }
      const std::int64_t z = product_of(types[t]);
      routine.say(R"(\n! %t)", type_text(types[t], true));
      routine.say("! %i equations", equations);
      routine.say("! %i variables with ALL components %t", all, "endogenous");
      if (some > 0) {
        routine.say("! %i var with SOME endog components. (Total these endog comps is %i.)", some,
                    some_endogenous);
        marks[t] = z * equations == z * all + some_endogenous ? '?' : 'b';
        routine.say(R"(! Total equations here is %i. Total endog comps here is %i.\x)", z * equations,
                    z * all + some_endogenous);
      } else {
        marks[t] = equations == all ? 'o' : 'b';
      }
      if (marks[t] == 'b') {
        ++problems;
        routine.say(" ?? Possible closure problem here ??");
      }
      if (all + some > 0) list_kind("Endogenous", variable_type, t, endcmp, dqinc5::endlst, routine);
      if (with_exogenous > 0) list_kind("Exogenous", variable_type, t, excmp, dqinc5::exlst, routine);
      if (routine.failed()) return;
    }
  }
  if (problems == 0) return;
  routine.say(R"(\n There may be a problem with the following %i%t)", problems, " argument types:");
  for (std::size_t n = 0; n <= most_arguments; ++n) {
    for (std::size_t t = 0; t < types.size(); ++t) {
      if (types[t].size() == n && marks[t] == 'b') routine.say("  %t", type_text(types[t], false));
    }
  }
  routine.say(" Of course there may be problems with other argument types.");
  if (routine.failed()) return;
  qvmanref::manreftt("qvd3.5.2.6", "[See section 5.2.6 of QVD-3 for more details.]", status);
  routine.trace();
}

}  // namespace

void enecl(Status& status) {
  const Routine routine("ENECL ", status);
  // The type texts and the variables' names are made as they are written: a lack of memory for one of them is
  // the listing's own allocation failure, as it is for the table of types.
  with_work_arrays(routine, [&] { list_closure(routine); });
}

}  // namespace yarv::closure_internal
