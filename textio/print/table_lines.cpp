// The lines of a labelled table: the row label and one line of values.
#include <cmath>

#include "textio/format/text_placement.h"
#include "textio/print/printed_tables.h"

namespace yarv {
namespace {

constexpr int kLabelWidth = 17;
constexpr std::size_t kLineLength = 200;
constexpr int kLabelLength = 12;

// A set number beyond the set tables has no kind to read; such a dimension is shown by numbers.
bool has_labels(int set, bool no_labels, bool use_labels, const SetTablesView& tables) {
  return use_labels && set > 0 && !no_labels && set <= std::ssize(tables.stelst) &&
         tables.stelst[static_cast<std::size_t>(set - 1)] == 'k';
}

// A real in fixed-point form, or in the general form when it is too large for the field. A zero is written
// without a sign whatever its sign bit: a negative zero (the negation of an empty sum, say) is no negative
// value, and only those have a minus sign, as in text data files.
std::string real_field(float value, int width, int decimals) {
  if (value == 0.0f) value = 0.0f;
  const float big = std::pow(10.0f, static_cast<float>(width - decimals - 1));
  const float upper = big - 1.0f;
  const float lower = -0.1f * upper;
  if (value >= upper || value <= lower) {
    // The general form shows as many significant digits as there are decimals; with no decimals it would show
    // none at all, so such a value keeps one.
    return edit_g(value, width, std::max(decimals, 1));
  }
  return edit_f(value, width, decimals);
}

// The row label and the line of values are built as strings, which grow to what they hold: no write into a fixed
// line can fail, so neither writer has an "E-INTERNAL WRITE ERROR".
std::string row_label(int row, int row_set, bool no_labels, bool use_labels, const SetTablesView& tables,
                      const Routine& routine) {
  Status& status = routine.status();
  if (row <= 0) {
    routine.internal_error("E-ROWINT problem");
    return {};
  }
  if (!has_labels(row_set, no_labels, use_labels, tables)) {
    return concat("     ", edit_i(row, 5), std::string(kLabelWidth - 10, ' '));
  }
  const auto set = static_cast<std::size_t>(row_set - 1);
  // A row beyond the set would take the label of an element of the next set, or one past the names: only a
  // fault of the caller asks for it, so it is refused rather than shown under a wrong name.
  if (row > tables.ssz[set]) {
    routine.internal_error("E-ROWINT problem");
    return {};
  }
  const std::int64_t position = std::int64_t{tables.elad[set]} + row - 1;
  if (position < 1 || position > std::ssize(tables.stel)) {
    routine.internal_error("E-ROWINT problem");
    return {};
  }
  const std::string number = row < 1000 ? edit_i(row, 4) : concat(" ", std::to_string(row));
  const std::string head = concat(number, " ");
  const std::string_view label =
      tables.stel[static_cast<std::size_t>(position - 1)].view().substr(0, kLabelLength);
  const int room = kLabelWidth - static_cast<int>(head.size());
  // A row number has at most ten digits, which leaves at least five places for the label; the test keeps a
  // narrower room from reaching the placement, which would refuse it.
  if (room < 3) return head.substr(0, kLabelWidth);
  const std::string placed = qvptcs('l', label, room, status);
  if (routine.failed()) return {};
  return concat(head, placed);
}

void values_line(char type, int unit, int decimals, int width, std::string_view label,
                 std::span<const float> reals, std::span<const int> integers, const Routine& routine) {
  if (width > 39) return routine.internal_error("E-VALWID problem");
  if (type != 'r' && type != 'i') return routine.internal_error("E-Unexpected DTYPE");
  const std::size_t count = type == 'r' ? reals.size() : integers.size();
  std::string line(label.substr(0, kLabelWidth));
  line.resize(kLabelWidth, ' ');
  if (line.size() + count * static_cast<std::size_t>(width + 1) > kLineLength) {
    return routine.internal_error("E-TMPLIN too short");
  }
  for (std::size_t n = 0; n < count; ++n) {
    if (type == 'i') {
      line += concat(edit_i(integers[n], width), " ");
      continue;
    }
    const float value = reals[n];
    std::string field = concat(real_field(value, width, decimals), " ");
    // An exact zero is marked, so that it cannot be taken for a small value rounded to zero.
    if (value == 0.0f) {
      const std::size_t last = field.find_last_not_of(' ');
      if (decimals >= 1) {
        if (last == std::string::npos || field[last] != '0') return routine.internal_error("E-Expect 0");
        field[last] = '*';
      } else {
        if (last == std::string::npos || last + 1 >= field.size() || field[last + 1] != ' ') {
          return routine.internal_error("E-Expect blank");
        }
        field[last + 1] = '*';
      }
    }
    line += field;
  }
  routine.say_to('u', unit, "%t", line);
  routine.trace();
}

}  // namespace

// The label and the line are strings made here: a lack of memory for one is the writer's own allocation
// failure, reported under its name, and not thrown past its trace to the table that asked for it.
std::string wr2drs(int row, int row_set, bool no_labels, bool use_labels, const SetTablesView& tables,
                   Status& status) {
  const Routine routine("WR2DRS", status);
  std::string label;
  with_work_arrays(routine, [&] { label = row_label(row, row_set, no_labels, use_labels, tables, routine); });
  return label;
}

void wr2d1r(char type, int unit, int decimals, int width, std::string_view label,
            std::span<const float> reals, std::span<const int> integers, Status& status) {
  const Routine routine("WR2D1R", status);
  with_work_arrays(routine,
                   [&] { values_line(type, unit, decimals, width, label, reals, integers, routine); });
}

}  // namespace yarv
