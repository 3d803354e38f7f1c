#include <algorithm>
#include <new>
#include <type_traits>

#include "frame/allocation.h"
#include "frame/answers.h"
#include "frame/checks.h"
#include "frame/conversions.h"
#include "frame/internal/answer_failures.h"
#include "frame/number_edits.h"
#include "frame/text.h"
#include "frame/words.h"

namespace yarv {
namespace {

constexpr std::size_t longest_line = 500;

// The words by which the messages of the integer and the real reader differ.
struct Wording {
  std::string_view data, one, several, counted;
};
constexpr Wording integer_wording{"integer", "integer", "integers", "integers"};
constexpr Wording real_wording{"real", "number", "numbers", "real numbers"};

RepeatedValue<int> integer_item(std::string_view item) {
  const std::size_t star = item.find('*');
  const int end = static_cast<int>(item.size());
  if (star == 0) return {.message = "Expecting a (positive) integer.", .position = 1};
  if (star + 1 == item.size()) return {.message = "Expecting an integer.", .position = end};
  const std::optional<int> repeat = star == std::string_view::npos ? 1 : qvctip(item.substr(0, star));
  if (!repeat) return {.message = "Expecting a (positive) integer.", .position = 1};
  const std::optional<int> value = qvctai(item.substr(star + 1));
  if (value) return {.ok = true, .repeat = *repeat, .value = *value};
  const int value_start = star == std::string_view::npos ? 1 : static_cast<int>(star) + 2;
  return {.message = "Expecting an integer.", .position = value_start};
}

RepeatedValue<float> real_item(std::string_view item) {
  RepeatedValue<float> result = qvctmr(item);
  if (!result.ok) result.message = "Expecting one or more real numbers.";
  return result;
}

// Reads one list of values, line by line.
template <class T>
class ListReader {
 public:
  ListReader(const Routine& routine, int unit, std::span<T> values, int first, int count, int step)
      : routine_(routine), unit_(unit), values_(values), first_(first), count_(count), step_(step) {}

  bool read_answer_lines() {
    while (stored_ < count_) {
      const std::optional<std::string> line = qvinc2(unit_, routine_.status());
      if (routine_.failed() || !line) return false;
      if (take_line(*line)) continue;
      if (unit_ != 0 && qvrec()) return false;
      const std::string wanted =
          count_ == 1 ? std::string(wording.one) : concat(std::to_string(count_), " ", wording.several);
      if (!ask_again(routine_, unexpected_input, R"(\n Please input the %t again.)", wanted)) return false;
      stored_ = 0;
    }
    return true;
  }

  // Run under the reader's guard of memory (read_numbers).
  bool read_free_format() {
    // The values are gathered in a list before they are stored: a lack of memory for it, or for a line of the
    // file, is this reader's failure, reported under its name, and not an end of the run past its trace.
    std::vector<T> list;
    const int result = read_list(unit_, count_, list);
    for (const T value : list) store(value, 1);
    if (result == iostat::ok) return true;
    // A line without the memory to hold it ends the read as the list's own lack of memory does.
    if (result == iostat::allocation_failed) throw std::bad_alloc();
    routine_.say(result == iostat::end_of_file ? R"(\n  End of file reached unexpectedly while reading %s)"
                                               : R"(\n  There was an error reading %s)",
                 "data from a text file.");
    // The list is not done, in either mode, and no error is set here: the message says why, and the caller
    // decides what follows.
    return false;
  }

 private:
  static constexpr const Wording& wording = std::is_same_v<T, int> ? integer_wording : real_wording;

  static RepeatedValue<T> convert(std::string_view item) {
    if constexpr (std::is_same_v<T, int>) {
      return integer_item(item);
    } else {
      return real_item(item);
    }
  }

  void store(T value, int repeat) {
    for (std::int64_t i = stored_; i < std::min<std::int64_t>(stored_ + repeat, count_); ++i) {
      values_[first_ - 1 + i * step_] = value;
    }
    stored_ += repeat;
  }

  // False, after a report, when the line is faulty.
  bool take_line(std::string_view line) {
    // The line comes whole from qvinc2, not cut to 510 characters: a non-blank character anywhere beyond 500
    // makes it too long, rather than what lies beyond 510 being dropped without a word.
    if (line.size() > longest_line) return show_long_line(line);
    std::optional<Word> last_item;
    bool after_item = false;
    for (auto word = qvgnw2(line, 1, ","); word; word = qvgnw2(line, word->end + 1, ",")) {
      after_item = !(after_item && word->text == ",");
      if (!after_item) continue;
      const RepeatedValue<T> item = convert(word->text);
      if (!item.ok) return show_fault(line, *word, word->start + item.position - 1, item.message);
      store(item.value, item.repeat);
      last_item = word;
    }
    if (stored_ <= count_) return true;
    return show_fault(line, *last_item, last_item->end,
                      concat("Expecting ", std::to_string(count_), " ", wording.counted,
                             " but found (at least) ", std::to_string(stored_), "."));
  }

  // This report is the whole showing of the failure: no word of the line has been taken, so there is no word,
  // mark or message for the display of the line with its marker, which would show a "?" under nothing.
  bool show_long_line(std::string_view line) const {
    if (unit_ != 0) routine_.say(R"(\n (Reading %t data from a text file.))", wording.data);
    routine_.say(R"( \%\% Line is too long. Line length should not exceed %i.)", longest_line);
    routine_.say(R"( Positions 1 to 70 in this line are \n '%s')", line.substr(0, 70));
    routine_.say(R"( Positions %i to %i in this line are \n '%s')", 460, 510, padded(line.substr(459), 51));
    return false;
  }

  bool show_fault(std::string_view line, const Word& word, int mark, std::string_view message) const {
    if (unit_ != 0 && (mark > 78 || line.size() > 79)) {
      routine_.say(R"(\n%t\n%t)", word.text, right_aligned("?", word.text.size()));
    } else {
      // Tabs are shown as blanks: the terminal writer would turn them into further question marks. Other
      // control characters are left to that writer, which shows and counts them as it does in any line.
      std::string shown(line);
      std::ranges::replace(shown, '\t', ' ');
      routine_.say(R"(\n%t)", shown);
      routine_.say("%t", right_aligned("?", static_cast<std::size_t>(mark)));
    }
    routine_.say("%t", message);
    return false;
  }

  const Routine& routine_;
  int unit_;
  std::span<T> values_;
  int first_, count_, step_;
  std::int64_t stored_ = 0;
};

template <class T>
bool read_numbers(const Routine& routine, int unit, std::string_view style, std::span<T> values, int first,
                  int count, int step) {
  Status& status = routine.status();
  tstlei(1, first, "E 1 110", status);
  if (!status.failed()) tstlei(0, count, "E 1 120", status);
  if (!status.failed()) tstlei(std::int64_t{first} + count - 1, std::ssize(values), "E 1 130", status);
  // Mends writes outside the array: the stepped positions are checked too, not left to the caller.
  if (!status.failed() && count > 1) {
    const std::int64_t last = first + std::int64_t{count - 1} * step;
    tstlei(1, last, "E 1 110", status);
    if (!status.failed()) tstlei(last, std::ssize(values), "E 1 130", status);
  }
  if (routine.failed()) return false;

  ListReader<T> reader(routine, unit, values, first, count, step);
  // The report of a faulty line (the line shown, its marker and what was expected), the request to type the
  // values again and the message of a free-form read that stopped are made on the heap: memory refused for
  // them is this reader's allocation failure, with its trace line, and not an exception past it.
  const auto guarded = [&](auto read) {
    bool done = false;
    with_work_arrays(routine, [&] { done = read(); });
    return done && !routine.failed();
  };
  if (style == "qv") return guarded([&] { return reader.read_answer_lines(); });
  if (style == "ft" && unit != 0) return guarded([&] { return reader.read_free_format(); });
  routine.internal_error(style == "ft" ? "E-Bad terminal STYLE" : "E-Unexpected STYLE");
  return false;
}

}  // namespace

RepeatedValue<float> qvctmr(std::string_view item) {
  item = item.substr(0, static_cast<std::size_t>(zbsll(item)));
  const std::size_t star = item.find('*');
  const auto refused = [](std::size_t position, std::string message) {
    return RepeatedValue<float>{.message = std::move(message), .position = static_cast<int>(position)};
  };
  if (star == 0) return refused(1, R"(Expecting a (positive) integer before the "*".)");
  if (item.ends_with('*') && star == item.size() - 1)
    return refused(item.size(), R"(Expecting a real number after the "*".)");
  const std::optional<int> repeat = star == std::string_view::npos ? 1 : qvctip(item.substr(0, star));
  if (!repeat) {
    return refused(
        1, concat(R"(Expecting a (positive) integer before "*" but found ")", item.substr(0, star), "\"."));
  }
  const std::string_view number = item.substr(star + 1);
  const std::optional<float> value = qvchtr(number);
  if (!value) return refused(star + 2, concat("Expecting a real number but found \"", number, "\"."));
  return {.ok = true, .repeat = *repeat, .value = *value};
}

bool qvini2(int unit, std::string_view style, std::span<int> values, int first, int count, int step,
            Status& status) {
  return read_numbers(Routine("QVINI2", status), unit, style, values, first, count, step);
}

bool qvinra(int unit, std::string_view style, std::span<float> values, int first, int count, int step,
            Status& status) {
  return read_numbers(Routine("QVINRA", status), unit, style, values, first, count, step);
}

void qvinia(std::span<int> values, int first, int count, int step, Status& status) {
  const bool done = qvini2(0, "qv", values, first, count, step, status);
  const Routine routine("QVINIA", status);
  if (!routine.failed() && !done) routine.internal_error("E-DONEOK problem");
}

// The integer read is returned; after a failure the 0 returned stands for no value, and no caller reads it:
// each returns on the failed status, as qvinim and qvbet do with what they return.
int qvinnt(Status& status) {
  int value = 0;
  qvinia({&value, 1}, 1, 1, 1, status);
  return Routine("QVINNT", status).failed() ? 0 : value;
}

float qvinrl(Status& status) {
  float value = 0.0f;
  const bool done = qvinra(0, "qv", {&value, 1}, 1, 1, 1, status);
  const Routine routine("QVINRL", status);
  if (routine.failed()) return 0.0f;
  if (!done) routine.internal_error("E-DONEOK error");
  return done ? value : 0.0f;
}

int qvinim(int minimum, Status& status) {
  const Routine routine("QVINIM", status);
  do {
    const int value = qvinnt(status);
    if (routine.failed()) break;
    if (value >= minimum) return value;
    routine.say(R"(\n Your response must be greater than or equal to %i.)", minimum);
  } while (ask_again(routine, unexpected_input, " Please enter your response again."));
  return minimum;
}

int qvbet(int lower, int upper, Status& status) {
  const Routine routine("QVBET", status);
  tstlei(lower, upper, "E 1 110", status);
  if (routine.failed()) return lower;
  do {
    const int value = qvinnt(status);
    if (routine.failed()) break;
    if (value >= lower && value <= upper) return value;
    if (value < lower) {
      routine.say(R"(\n Your input %i is lower than expected.\n  It must be at least %i.)", value, lower);
    } else {
      routine.say(R"(\n Your input %i is larger than expected.\n  It must not be more than %i.)", value,
                  upper);
    }
  } while (ask_again(routine, "E-INVALID INPUT IN NON-RECOVERY MODE",
                     R"(\n Please input the integer again.\n  (It must be between %i and %i.))", lower,
                     upper));
  return lower;
}

}  // namespace yarv
