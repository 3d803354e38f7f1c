#include "textio/format/value_lines.h"

#include <algorithm>
#include <array>

#include "textio/format/text_placement.h"
#include "textio/internal/set_lookup.h"

namespace yarv {
namespace {

// An element beyond its set's size, or a set whose names lie outside the table of names, has no name of its
// own: the name read there would be an element of another set, so such an element is shown by its number.
// A vector is no longer than its set and its fixed element lies in its set, so only a fault of a caller could
// ask for one.
std::optional<std::string_view> label_name(const VectorLabels& labels, int set, int element) {
  return labels.element_names ? known_element_name(labels.tables, set, element) : std::nullopt;
}

// The lowest integers need a column more than the usual field has; stars would lose the value.
std::string integer_field(int value, std::size_t width) { return right_aligned(qvaitc(value), width); }

struct RealStyle {
  using Value = float;
  static int per_line(bool labelled) { return labelled ? 4 : 5; }
  static std::string cell(float value, int place, bool) { return (place == 0 ? "" : " ") + text_data_real(value); }
  static std::string label(std::optional<std::string_view> name, int element, int place, Status& status) {
    constexpr std::array<std::string_view, 4> kGaps{" ", "   ", "    ", "    "};
    return concat(kGaps[static_cast<std::size_t>(place)],
                  name ? padded(*name, 12) : qvptcs('c', qvaitc(element), 12, status));
  }
  static constexpr std::string_view kBeforeTrailer = "";
};

struct IntegerStyle {
  using Value = int;
  static int per_line(bool) { return 5; }
  static std::string cell(int value, int place, bool labelled) {
    return (labelled && place == 0 ? "    " : " ") + integer_field(value, labelled ? 11 : 10);
  }
  static std::string label(std::optional<std::string_view> name, int element, int, Status& status) {
    return qvptcs('r', name ? std::string(*name) : "#" + qvaitc(element), 11, status) + " ";
  }
  static constexpr std::string_view kBeforeTrailer = " ";
};

// Ends a data line with the comment that names the fixed element, within 79 columns. A line holds at most
// four reals or five integers before it, so the marker is never cut and the element's field is never
// narrower than 10 columns, let alone of a negative width.
void add_trailer(std::string& line, const VectorLabels& labels, Status& status) {
  line += concat(" !%", std::string(1, labels.fixed_digit), "=");
  const auto name = label_name(labels, labels.fixed_set, labels.fixed_index);
  line += name ? qvptcs('l', *name, 79 - static_cast<int>(line.size()), status)
               : qvpitc(labels.fixed_index, status);
}

// The lines are built as strings, which grow to what they hold: no write into a fixed line can fail, so there is
// no "E-INTERNAL WRITE ERROR" here.
void send(char destination, int unit, std::span<const std::string> lines, const Routine& routine) {
  if (destination == 'u') destination = unit == 0 ? 't' : 'f';
  if (destination == 't' || destination == 'b') {
    for (const std::string& line : lines) routine.say("%t", line);
  }
  if (destination == 'f' || destination == 'b') {
    for (const std::string& line : lines) routine.say_to('f', unit, "%t", (" " + line).substr(0, 80));
  }
}

template <class Style>
std::string label_line(const VectorLabels& labels, int done, int count, Status& status) {
  std::string line = labels.running_digit == ' ' ? "!   " : concat("!%", std::string(1, labels.running_digit), "=");
  for (int place = 0; place < count; ++place) {
    const int element = done + place + 1;
    line += Style::label(label_name(labels, labels.running_set, element), element, place, status);
  }
  return line;
}

template <class Style>
void write_vector(char destination, int unit, std::span<const typename Style::Value> values,
                  const Stride& vector, const VectorLabels* labels, const Routine& routine) {
  if (labels && (labels->fixed_set < 0 || labels->running_set < 0)) return routine.internal_error("E-Bad SETNO");
  // The caller's stride must stay within the values it passed: a value beyond them would be read from outside
  // the array, so such a call is refused as a fault of the caller.
  if (!vector.within(values.size())) return routine.internal_error("E-Index outside the array");
  const int per_line = Style::per_line(labels != nullptr);
  const bool label_lines = labels && labels->running_set > 0 && (vector.count > per_line || labels->first);
  // A vector takes (N - 1) / per_line + 1 lines, every one full but the last. One description of the labelled
  // form also speaks of four lines of 4 for 12 values, which that count and the values themselves (three
  // lines of 4) do not bear out; the count is followed.
  int done = 0;
  do {
    const int count = std::min(per_line, vector.count - done);
    std::vector<std::string> lines;
    if (label_lines && done == 0) lines.emplace_back(" ");
    if (label_lines) lines.push_back(label_line<Style>(*labels, done, count, routine.status()));
    std::string& line = lines.emplace_back();
    for (int place = 0; place < count; ++place) {
      line += Style::cell(values[vector.place(done + place)], place, labels != nullptr);
    }
    if (labels && labels->fixed_set > 0 && done == 0) {
      add_trailer(line.append(Style::kBeforeTrailer), *labels, routine.status());
    }
    send(destination, unit, lines, routine);
    if (routine.failed()) return;
    done += count;
  } while (done < vector.count);
}

}  // namespace

bool Stride::within(std::size_t size) const {
  return count == 0 || (count > 0 && place(0) < size && place(count - 1) < size);
}

std::string text_data_real(float value) { return edit_array_real(value); }

// The lines of a vector are strings made as it is written: a lack of memory for one is the writer's own
// allocation failure, reported under its name, and not an end of the run past its trace.
void qvoare(char destination, int unit, std::span<const float> values, const Stride& vector,
            const VectorLabels* labels, Status& status) {
  const Routine routine("QVOARE", status);
  with_work_arrays(routine,
                   [&] { write_vector<RealStyle>(destination, unit, values, vector, labels, routine); });
}

void qvoaie(char destination, int unit, std::span<const int> values, const Stride& vector,
            const VectorLabels* labels, Status& status) {
  const Routine routine("QVOAIE", status);
  with_work_arrays(routine,
                   [&] { write_vector<IntegerStyle>(destination, unit, values, vector, labels, routine); });
}

void qvtoai(char destination, int unit, std::span<const int> values, const Stride& vector, Status& status) {
  qvoaie(destination, unit, values, vector, nullptr, status);
  Routine("QVTOAI", status).trace();
}

bool txwiss(int unit, std::span<const int> values, const Stride& vector, int record_length, char separator,
            Status& status) {
  const Routine routine("TXWISS", status);
  // A stride that runs outside the values is a fault of the caller; it would read past them.
  if (!vector.within(values.size())) {
    routine.internal_error("E-Index outside the array");
    return false;
  }
  const int per_line = record_length > 0 ? std::max((record_length - 1) / 12, 1) : vector.count;
  // A line is a string, which without a record length holds the whole vector: a lack of memory for it is the
  // writer's own allocation failure, reported under its name, and not an end of the run past its trace.
  bool written = false;
  with_work_arrays(routine, [&] {
    for (int done = 0; done < vector.count;) {
      std::string line = " ";
      for (int place = 0; place < per_line && done < vector.count; ++place) {
        line += integer_field(values[vector.place(done++)], 10) + separator;
      }
      if (write_line(unit, line) == iostat::ok) continue;
      // Whether the lost line ends the run is the caller's to judge by the result: no error status is set, so
      // no trace line follows the message either.
      routine.say(R"(\n Error writing integer data to text file in %s)", "spreadsheet form.");
      routine.trace();
      return;
    }
    written = true;
  });
  return written;
}

}  // namespace yarv
