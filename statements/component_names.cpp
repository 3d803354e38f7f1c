#include "statements/component_names.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "modeldesc/modeldesc.h"
#include "statements/internal/array_lookup.h"

namespace yarv {
namespace {

constexpr std::size_t kLongestArgumentText = 100;  // of qvcta2
constexpr std::size_t kLongestName = 20;

// The sets of entry `number` of a table whose argument sets follow one another in one list.
std::span<const int> listed_sets(const Array<int>& counts, const Array<int>& sets, int number) {
  const std::span<const int> earlier = counts.slice(1, number - 1);
  return sets.slice(std::accumulate(earlier.begin(), earlier.end(), std::int64_t{1}), counts(number));
}

ArrayDescription describe_entry(NameTable table, int number) {
  using namespace dqinc1;
  switch (table) {
    case NameTable::coefficient: return describe_array(ArrayKind::coefficient, number);
    case NameTable::variable: return describe_array(ArrayKind::variable, number);
    case NameTable::backsolved_variable: return {bvcnam(number), {}, listed_sets(bvcnin, bvcstn, number)};
    case NameTable::condensed_variable: break;
  }
  return {cvcnam(number), {}, listed_sets(cvcnin, cvcstn, number)};
}

std::string_view table_code(NameTable table) {
  constexpr std::array<std::string_view, 4> codes{"cs", "va", "vb", "vc"};
  return codes[static_cast<std::size_t>(table)];
}

// `arguments` comes from qvatc2, which leaves a single element without brackets.
std::string with_arguments(std::string_view name, std::size_t count, std::string_view arguments) {
  if (count == 0) return std::string(trimmed(name));
  return count == 1 ? concat(trimmed(name), "(", arguments, ")") : concat(trimmed(name), arguments);
}

// Room for one size more than an array has arguments: a longer list of sets reaches qvcnta as too long, and
// it refuses it before it looks at the sizes.
Dimensions7 positions_of(int component, std::span<const int> sets, Status& status) {
  std::array<int, kMaxArguments + 1> sizes{};
  const std::size_t count = std::min(sets.size(), sizes.size());
  for (std::size_t k = 0; k < count; ++k) sizes[k] = dqinc5::ssz(sets[k]);
  Dimensions7 positions{};
  qvcnta(component, std::span(sizes).first(count), positions, status);
  return positions;
}

}  // namespace

void qvcnta(int component, std::span<const int> sizes, std::span<int> positions, Status& status) {
  const Routine routine("QVCNTA", status);
  if (sizes.size() > kMaxArguments) return routine.internal_error("E-NARG too big");
  std::int64_t rest = std::int64_t{component} - 1;
  for (std::size_t k = sizes.size(); k-- > 0;) {
    const std::int64_t stride = value_count(sizes.first(k));
    if (stride <= 0) return routine.internal_error("E-Cannot divide by DIV here");
    const std::int64_t quotient = rest / stride;
    if (k + 1 == sizes.size() && quotient >= sizes[k]) {
      routine.say("CMPNO=%i, NARG=%i, N1=%r, SETSZ(NARG)=%r", component, sizes.size(),
                  static_cast<float>(quotient), static_cast<float>(sizes[k]));
      if (routine.failed()) return;
      return routine.internal_error("E-CMPNO too big");
    }
    if (quotient < 0 || quotient >= sizes[k]) return routine.internal_error("E-Argument out of range");
    positions[k] = static_cast<int>(quotient) + 1;
    rest -= quotient * stride;
  }
}

std::string qvatc2(std::span<const int> positions, std::span<const int> sets, std::string_view separator,
                   bool quoted, Status& status) {
  // Element names are of their own type of 12 characters, so none can be shorter ("E 1 120").
  // The text grows with its entries, so no name, position, separator or closing bracket can overrun it here
  // ("E-CHAR too short"); a caller that has a fixed room for it measures the text itself, as qvcta2 does. The
  // positions are those of elements, from 1 on, so their digits have no sign for the conversion to refuse.
  // The text is made on the heap. Memory refused for it is left to the routine whose name or message the text
  // becomes: the namers of rows and columns (qveqn0, eqdvlh) guard it and report the refusal as their own
  // allocation failure, with their trace line once, which a guard here would take from them.
  tstlei(std::ssize(sets), kMaxArguments, "E 1 110", status);
  if (Routine("QVATC2", status).failed()) return {};
  if (sets.empty()) return "1";
  const std::string_view quote = quoted ? "\"" : "";
  std::string text;
  for (std::size_t k = 0; k < sets.size(); ++k) {
    if (k > 0) text += separator;
    if (dqinc5::stelst(sets[k]) == element_code::kKnown) {
      text += concat(quote, dqinc3::stel(dqinc5::elad(sets[k]) + positions[k] - 1).trimmed(), quote);
    } else {
      text += qvaitc(positions[k]);
    }
  }
  return sets.size() == 1 ? text : concat("(", text, ")");
}

std::string qvcta2(std::string_view name, std::span<const int> sets, int component,
                   std::string_view separator, bool quoted, Status& status) {
  const Routine routine("QVCTA2", status);
  // The caller hands over the variable's name and argument sets, not its number, so there is no number to
  // refuse as out of range ("E-VCNO out of range").
  // The component text is made on the heap, as the argument text is, and memory refused for it is left to the
  // caller in the same way (see qvatc2).
  const Dimensions7 positions = positions_of(component, sets, status);
  if (routine.failed()) return {};
  const std::string arguments = qvatc2(positions, sets, separator, quoted, status);
  if (routine.failed()) return {};
  if (arguments.size() > kLongestArgumentText) {
    // The argument text does not fit the work text of qvatc2.
    Routine("QVATC2", status).fail("E-CHAR too short");
    routine.trace();
    return {};
  }
  return with_arguments(name.substr(0, kLongestName), sets.size(), arguments);
}

// The text grows with the names, so no name can overrun it ("E 3 110").
std::string qvagst(std::span<const int> sets, std::string_view separator) {
  std::string text;
  for (const int set : sets) {
    text += text.empty() ? '(' : separator.empty() ? ' ' : separator.front();
    text += dqinc5::stnm(set).trimmed();
  }
  return sets.empty() ? text : text + ')';
}

namespace {

// In both forms the table is one of the four kinds by its type, so no other kind can be asked for
// ("E-Unexpected CSVCTP:").
// The text is returned whole: seven quoted element names of 12 characters with their commas and brackets take
// 106 characters, and after a name of at most 15 the whole is within the 128 of a component's name, so
// "E-CHAR too short" cannot arise here.
std::string name_at_positions(NameTable table, int number, std::span<const int> positions, bool quoted,
                              const Routine& routine) {
  const ArrayDescription array = describe_entry(table, number);
  const std::string arguments = qvatc2(positions, array.sets, ",", quoted, routine.status());
  if (routine.failed()) return {};
  return with_arguments(array.name, array.sets.size(), arguments);
}

std::string name_of_component(NameTable table, int number, int component, bool quoted, const Routine& routine) {
  const ArrayDescription array = describe_entry(table, number);
  if (array.sets.empty() || component == 0) return concat(trimmed(array.name), qvagst(array.sets, ","));
  if (component < 0) {
    routine.internal_error("E-Unexpected Cmpno");
    return {};
  }
  if (const std::int64_t size = value_count(sizes_of_sets(array.sets)); component > size) {
    routine.say("ThisName=%t, cmpno=%i, ThisSize=%i", array.name, component, size);
    routine.say("CSVCNO=%i, CSVCTP=%t", number, table_code(table));
    if (!routine.failed()) routine.internal_error("E-CMPNO out of range");
    return {};
  }
  const Dimensions7 positions = positions_of(component, array.sets, routine.status());
  if (routine.failed()) return {};
  return name_at_positions(table, number, positions, quoted, routine);
}

}  // namespace

// The text is made on the heap as it is built. The range checks, the reports of the multi-step results and the
// check of values read name their components through these routines, so memory refused for a name is this
// routine's allocation failure, with its report and trace line, and not an exception out of it past them.
std::string zgcvac(NameTable table, int number, std::span<const int> positions, bool quoted, Status& status) {
  const Routine routine("ZGCVAC", status);
  std::string name;
  with_work_arrays(routine, [&] { name = name_at_positions(table, number, positions, quoted, routine); });
  return name;
}

std::string zgcvac(NameTable table, int number, int component, bool quoted, Status& status) {
  const Routine routine("ZGCVAC", status);
  std::string name;
  with_work_arrays(routine, [&] { name = name_of_component(table, number, component, quoted, routine); });
  return name;
}

namespace {

std::string name_row(int row, bool tables_available, bool condensed_only, const Routine& routine) {
  Status& status = routine.status();
  // The set, element and equation tables are the run's own and are there together or not at all, so one
  // switch stands for the three; every caller of the program has them.
  if (!tables_available) {
    const std::string digits = qvpitc(row, status);
    if (routine.failed()) return {};
    return "number " + digits;
  }
  std::int64_t component = row;
  for (int equation = 1; equation <= dqinc1::numeq; ++equation) {
    if (condensed_only && dqinc1::eqstat(equation) != 'c') continue;
    const std::span<const int> sets = listed_sets(dqinc1::eqnind, dqinc1::eqstn, equation);
    const std::int64_t rows = value_count(sizes_of_sets(sets));
    if (component <= rows) {
      // Two descriptions of the equation table disagree on the width of its names, 12 or 20 characters. We
      // follow 20, the width of the table itself, of the Auxiliary Table file's names and of the row names
      // that the step solver prints; a name of 20 letters is named whole.
      std::string name =
          qvcta2(dqinc1::eqnam(equation), sets, static_cast<int>(component), ",", true, status);
      routine.trace();
      return name;
    }
    component -= rows;
  }
  // Some descriptions of the callers shorten this status to "E-EQBLNO problem"; it is given whole, as the
  // descriptions of the namer itself give it.
  routine.internal_error("E-EQBLNO problem no 1");
  return {};
}

}  // namespace

std::string qveqn0(int row, bool tables_available, bool condensed_only, Status& status) {
  const Routine routine("QVEQN0", status);
  // The name is made on the heap as it is built. The step solver names its rows through this routine itself,
  // so memory refused for a name is this routine's allocation failure, with its report and trace line, and
  // not an exception out of it past them.
  std::string name;
  with_work_arrays(routine, [&] { name = name_row(row, tables_available, condensed_only, routine); });
  return name;
}

std::string qveqn1(int row, Status& status) {
  const Routine routine("QVEQN1", status);
  // Memory refused for the name is the allocation failure of qveqn0, reported with its trace line; this
  // routine adds its own, so that the reports that name their rows through it pass the failure up as they
  // pass up any other.
  std::string name = qveqn0(row, true, true, status);
  routine.trace();
  return name;
}

}  // namespace yarv
