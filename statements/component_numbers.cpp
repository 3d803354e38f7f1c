#include "statements/component_numbers.h"

#include <numeric>

#include "modeldesc/modeldesc.h"
#include "statements/component_names.h"

namespace yarv {

std::int64_t qvparg(char ordering, std::span<const int> sizes, std::span<const int> positions,
                    Status& status) {
  const Routine routine("QVPARG", status);
  const std::size_t n = sizes.size();
  if (positions.size() < n) return routine.internal_error("E-MMARG is not large enough"), 0;
  if (ordering != 'f' && ordering != 'l') return routine.internal_error("E-Unexpected FASTIN"), 0;
  if (n == 0) return 1;
  if ((ordering == 'f' && n > 10) || (ordering == 'l' && n > 7))
    return routine.internal_error("E-Not implemented"), 0;
  std::int64_t component = 0;
  if (ordering == 'f') {
    for (std::size_t k = n; k-- > 0;) component = component * sizes[k] + (positions[k] - 1);
    return component + 1;
  }
  for (std::size_t k = 0; k < n; ++k) component = component * sizes[k] + (positions[k] - 1);
  return component + 1;
}

namespace {

std::string name_column(int column, std::span<const int> columns, std::span<const int> column_list,
                        bool component_text, const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  // A column before the first lies in no variable's columns, as one past the last does.
  if (column < 1) {
    routine.internal_error("E-variable number not found");
    return {};
  }
  std::int64_t before = 0;
  std::int64_t listed = 0;  // list entries of the variables before
  for (int v = 1; v <= numcvc; ++v) {
    const int own = columns[v - 1];
    if (column > before + own) {
      before += own;
      if (own > 0 && own < cvcncp(v)) listed += own;
      continue;
    }
    const std::int64_t k = column - before;
    const int component = own == cvcncp(v) ? static_cast<int>(k) : column_list[listed + k - 1];
    if (component_text) {
      const std::span<const int> earlier = cvcnin.slice(1, v - 1);
      const std::int64_t first = std::accumulate(earlier.begin(), earlier.end(), std::int64_t{1});
      std::string text =
          qvcta2(cvcnam(v).trimmed(), cvcstn.slice(first, cvcnin(v)), component, ",", true, status);
      routine.trace();
      return text;
    }
    std::string text =
        concat("Variable \"", cvcnam(v).trimmed(), "\", component number ", qvpitc(component, status));
    routine.trace();
    return text;
  }
  routine.internal_error("E-variable number not found");
  return {};
}

}  // namespace

std::string eqdvlh(int column, std::span<const int> columns, std::span<const int> column_list,
                   bool component_text, Status& status) {
  const Routine routine("EQDVLH", status);
  // The text is made on the heap as it is built, in either form. The step solver names its columns through
  // this routine itself, so memory refused for the text is this routine's allocation failure, with its report
  // and trace line, and not an exception out of it past them.
  std::string text;
  with_work_arrays(routine,
                   [&] { text = name_column(column, columns, column_list, component_text, routine); });
  return text;
}

}  // namespace yarv
