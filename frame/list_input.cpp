#include "frame/connection.h"
#include "frame/conversions.h"
#include "frame/number_edits.h"
#include "frame/status.h"
#include "frame/words.h"

namespace yarv {
namespace {

constexpr int bad_value = 5010;

// Notes on the file when the line that ended the read holds values it skips: a repeat count beyond the values
// wanted, or values in the rest of the line from `rest` (counted from 1). A "!" there starts a comment, which
// holds none.
void note_values_skipped(int unit, std::string line, std::size_t rest, bool repeat_cut) {
  Connection* file = connection(unit);
  if (file == nullptr) return;
  if (!repeat_cut) {
    line.erase(0, std::min(rest - 1, line.size()));
    qvisex(line);
    if (line.find_first_not_of(" \t,") == std::string::npos) return;
  }
  if (file->lines_with_values_skipped++ == 0) file->first_values_skipped_end = file->position();
}

template <class T>
int read_values(int unit, std::int64_t count, std::vector<T>& values,
                std::optional<T> (*convert)(std::string_view)) {
  values.clear();
  bool comma_allowed = false;
  std::string line;
  std::size_t rest = 1;  // where the words not taken from the last line read begin
  bool repeat_cut = false;
  while (std::ssize(values) < count) {
    if (const int result = read_line(unit, line); result != iostat::ok) return result;
    rest = line.size() + 1;
    for (auto word = qvgnw2(line, 1, ","); word && std::ssize(values) < count;
         word = qvgnw2(line, word->end + 1, ",")) {
      const bool is_comma = word->text == ",";
      if (is_comma && !comma_allowed) return bad_value;
      comma_allowed = !is_comma;
      rest = static_cast<std::size_t>(word->end) + 1;
      if (is_comma) continue;

      const std::size_t star = word->text.find('*');
      const std::optional<int> repeat =
          star == std::string_view::npos ? 1 : qvctip(word->text.substr(0, star));
      const std::string_view number = word->text.substr(star + 1);
      const std::optional<T> value = number.empty() ? std::nullopt : convert(number);
      if (!repeat || *repeat == 0 || !value) return bad_value;
      repeat_cut = *repeat > count - std::ssize(values);
      values.insert(values.end(), std::min<std::int64_t>(*repeat, count - std::ssize(values)), *value);
    }
  }
  if (count > 0) note_values_skipped(unit, line, rest, repeat_cut);
  return iostat::ok;
}

}  // namespace

int read_list(int unit, std::int64_t count, std::vector<int>& values) {
  return read_values(unit, count, values, read_integer_field);
}

int read_list(int unit, std::int64_t count, std::vector<float>& values) {
  return read_values(unit, count, values, qvchtr);
}

}  // namespace yarv
