#include "statements/internal/finite_values.h"

#include <algorithm>
#include <cmath>

#include "statements/component_names.h"

namespace yarv {

std::vector<std::size_t> non_finite_positions(std::span<const float> values) {
  std::vector<std::size_t> positions;
  for (std::size_t position = 0; position < values.size(); ++position) {
    if (!std::isfinite(values[position])) positions.push_back(position);
  }
  return positions;
}

void refuse_values_that_are_not_numbers(const Transfer& transfer, std::span<const float> values,
                                        std::span<const std::size_t> before) {
  const Routine& routine = transfer.routine;
  std::size_t position = 0;
  std::size_t count = 0;
  // Counted where they stand, with no note of their own: a note as long as the values read would be one more
  // allocation, sized by the data, that could fail after the read.
  for (std::size_t candidate = 0; candidate < values.size(); ++candidate) {
    if (std::isfinite(values[candidate]) || std::ranges::binary_search(before, candidate)) continue;
    if (count++ == 0) position = candidate;
  }
  if (count == 0) return;

  Status& status = transfer.status();
  const std::string element =
      zgcvac(NameTable::coefficient, transfer.statement.number, static_cast<int>(position) + 1, true, status);
  if (routine.failed()) return;
  const float value = values[position];
  const std::string_view what = std::isnan(value) ? "is not a number (NaN)" : "is infinite";
  if (transfer.medium == Medium::terminal) {
    routine.say(R"(\n \%\% The value of %t given at the terminal %t.)", element, what);
  } else if (transfer.medium == Medium::header_array) {
    routine.say(R"(\n \%\% The value of %t read from header '%t'\x\n   of the file '%t' %t.)", element,
                transfer.header.trimmed(), file_name_of(transfer.unit), what);
  } else {
    routine.say(R"(\n \%\% The value of %t read from the text file\x\n   '%t' %t.)", element,
                file_name_of(transfer.unit), what);
  }
  if (count > 1) routine.say("   (%i values read there are not finite numbers.)", count);
  // A value that is not a finite number would pass into the model's arrays and every result computed
  // from them: it is refused where it is read, with the element named.
  if (!routine.failed()) routine.fail("E-Value read is not a finite number");
}

}  // namespace yarv
