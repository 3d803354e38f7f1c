// Coefficients and sets as statements of the GAMS modelling language.
#include <cmath>

#include "files/files.h"
#include "textio/internal/unwrapped_lines.h"
#include "textio/print/display.h"

namespace yarv {
namespace {

constexpr std::size_t kLineLength = 200;
constexpr std::size_t kNameLength = 10;
constexpr int kValueWidth = 20;

const FixedText<12>& element_name(const SetTablesView& tables, int set, int element) {
  return tables.stel[static_cast<std::size_t>(tables.elad[static_cast<std::size_t>(set - 1)] + element - 2)];
}

// The sets' elements are known and lie within the table of element names.
bool set_is_known(const SetTablesView& tables, int set) {
  if (set < 1 || set > std::ssize(tables.stelst)) return false;
  const auto s = static_cast<std::size_t>(set - 1);
  return tables.stelst[s] == 'k' && tables.ssz[s] >= 0 && tables.elad[s] >= 1 &&
         std::int64_t{tables.elad[s]} + tables.ssz[s] - 1 <= std::ssize(tables.stel);
}

std::string header_line(const NamedValues& values, const SetTablesView& tables,
                        std::string_view description) {
  const std::string_view name = trimmed(values.name).substr(0, kNameLength);
  if (values.narg == 0) return concat("SCALAR ", name, " ", trimmed(description), " /");
  std::string sets;
  for (int k = 0; k < values.narg; ++k) {
    if (k > 0) sets += ",";
    sets += tables.stnm[static_cast<std::size_t>(values.sets[static_cast<std::size_t>(k)] - 1)].trimmed();
  }
  return concat("PARAMETER ", name, "(", sets, ") ", trimmed(description), " /");
}

// Writes the values that are not zero; a zero only as the last element, when nothing else was written.
bool write_values(int unit, const NamedValues& values, const Dimensions7& sizes, const SetTablesView& tables,
                  const Routine& routine) {
  std::int64_t count = 1;
  for (const int size : sizes) count *= size;
  Dimensions7 at = kOnes7;
  bool any = false;
  for (std::int64_t n = 1; n <= count; ++n) {
    if (n > 1) {
      for (std::size_t k = 0; k < 7 && ++at[k] > sizes[k]; ++k) at[k] = 1;
    }
    std::size_t offset = 0;
    std::size_t stride = 1;
    for (std::size_t k = 0; k < 7; ++k) {
      offset += static_cast<std::size_t>(at[k] - 1) * stride;
      stride *= static_cast<std::size_t>(values.dims[k]);
    }
    const float value =
        values.type == 'r' ? values.reals[offset] : static_cast<float>(values.integers[offset]);
    if (value == 0.0f && (any || n < count)) continue;
    any = true;
    std::string line;
    for (int k = 0; k < values.narg; ++k) {
      if (k > 0) line += ".";
      const auto s = static_cast<std::size_t>(k);
      line += concat("\"", element_name(tables, values.sets[s], at[s]).trimmed(), "\"");
    }
    line += values.narg == 0 ? " " : "  ";
    // The value is edited into a string that takes any length, so unlike a write into a fixed buffer it has
    // no failure of its own to report.
    line += edit_e(value, kValueWidth, 12);
    // At most seven quoted names of 12 characters and the value make 126 characters, so no run comes here: a
    // line longer than kLineLength is a fault of the program.
    if (line.size() > kLineLength) {
      routine.internal_error("E-GAMS line too long for the element names");
      return false;
    }
    if (!write_unwrapped(unit, line, routine)) return false;
  }
  return true;
}

void write_coefficient(int unit, const NamedValues& values, const SetTablesView& tables, bool echo,
                       std::string_view description, const Routine& routine) {
  Status& status = routine.status();
  if (values.type != 'r' && values.type != 'i') return routine.internal_error("E-Unexpected DATTP");
  // The checks of the count, the dimensions, the set numbers' range and the sizes guard the unchecked indexing
  // of the spans below against a caller's fault; a sound caller never meets them.
  if (values.narg < 0 || values.narg > 7) return routine.internal_error("E-Unexpected NARG");
  Dimensions7 sizes = kOnes7;
  std::int64_t declared = 1;
  for (std::size_t k = 0; k < 7; ++k) {
    if (values.dims[k] < 1) return routine.internal_error("E-Unexpected array dimension");
    declared *= values.dims[k];
    if (k >= static_cast<std::size_t>(values.narg)) continue;
    const int set = values.sets[k];
    if (set < 1 || set > std::ssize(tables.stelst)) return routine.internal_error("E-SETNO problem");
    if (tables.stelst[static_cast<std::size_t>(set - 1)] != 'k') {
      return routine.internal_error("E-The elements of one of the sets have not been specified");
    }
    // The names are read from the table of element names at the set's place in it: a place and size that run
    // outside the table are a fault of the program, and would read past it.
    if (!set_is_known(tables, set)) return routine.internal_error("E-Set outside the table of element names");
    sizes[k] = tables.ssz[static_cast<std::size_t>(set - 1)];
    // The values are indexed along each argument up to its set's size: a set larger than the array's
    // declared size there would read values outside the array.
    if (sizes[k] > values.dims[k]) return routine.internal_error("E-Set larger than the array");
  }
  // The values are indexed by the declared sizes: an array holding fewer than their product would be read
  // past its end.
  if (declared > (values.type == 'r' ? std::ssize(values.reals) : std::ssize(values.integers))) {
    return routine.internal_error("E-Array smaller than its dimensions");
  }
  // An empty set leaves nothing to write, not even the one zero.
  const bool empty = std::ranges::any_of(sizes, [](int size) { return size <= 0; });
  // Every line goes to the file as it is rather than through the formatter, which would wrap a line longer
  // than the file's width: a statement line cut in two no longer reads back in the GAMS form.
  if (!write_unwrapped(unit, "", routine) ||
      !write_unwrapped(unit, header_line(values, tables, description), routine) ||
      !write_unwrapped(unit, "", routine)) {
    return;
  }
  if (!empty && !write_values(unit, values, sizes, tables, routine)) return;
  if (!write_unwrapped(unit, "", routine) || !write_unwrapped(unit, "/;", routine)) return;
  if (echo) {
    rprwhs('w', 'r', std::span(sizes).first(static_cast<std::size_t>(values.narg)), "", kEchoWidth, status);
  }
}

void write_set(int unit, int set, const SetTablesView& tables, const Routine& routine) {
  // The set number's range and the place of its names are checked to guard the unchecked indexing of the spans
  // below against a caller's fault.
  if (set < 1 || set > std::ssize(tables.stelst)) return routine.internal_error("E-SETNO problem");
  const char element_status = tables.stelst[static_cast<std::size_t>(set - 1)];
  if (element_status != 'k')
    return routine.internal_error({"E-Unexpected STELST ", std::string(1, element_status)});
  if (!set_is_known(tables, set)) return routine.internal_error("E-Set outside the table of element names");
  const auto s = static_cast<std::size_t>(set - 1);
  // Unwrapped, as the lines of a coefficient are.
  if (!write_unwrapped(unit, "", routine) ||
      !write_unwrapped(unit, concat("SET ", tables.stnm[s].trimmed(), " /"), routine) ||
      !write_unwrapped(unit, "", routine)) {
    return;
  }
  for (int element = 1; element <= tables.ssz[s]; ++element) {
    if (!write_unwrapped(unit, element_name(tables, set, element).view(), routine)) return;
  }
  if (!write_unwrapped(unit, "", routine) || !write_unwrapped(unit, "/;", routine)) return;
}

}  // namespace

// The lines are made as strings: a lack of memory for one is the writer's own allocation failure, with its
// report and its trace, not an end of the run past them.
void zgwrig(int unit, const NamedValues& values, const SetTablesView& tables, bool echo,
            std::string_view description, Status& status) {
  const Routine routine("ZGWRIG", status);
  with_work_arrays(routine, [&] { write_coefficient(unit, values, tables, echo, description, routine); });
  routine.trace();
}

void zgwseg(int unit, int set, const SetTablesView& tables, Status& status) {
  const Routine routine("ZGWSEG", status);
  with_work_arrays(routine, [&] { write_set(unit, set, tables, routine); });
}

}  // namespace yarv
