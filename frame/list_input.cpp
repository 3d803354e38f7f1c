#include "frame/connection.h"
#include "frame/conversions.h"
#include "frame/number_edits.h"
#include "frame/status.h"
#include "frame/words.h"

namespace yarv {
namespace {

constexpr int bad_value = 5010;

template <class T>
int read_values(int unit, std::int64_t count, std::vector<T>& values,
                std::optional<T> (*convert)(std::string_view)) {
  values.clear();
  bool comma_allowed = false;
  std::string line;
  while (std::ssize(values) < count) {
    if (const int result = read_line(unit, line); result != iostat::ok) return result;
    for (auto word = qvgnw2(line, 1, ","); word && std::ssize(values) < count;
         word = qvgnw2(line, word->end + 1, ",")) {
      const bool is_comma = word->text == ",";
      if (is_comma && !comma_allowed) return bad_value;
      comma_allowed = !is_comma;
      if (is_comma) continue;

      const std::size_t star = word->text.find('*');
      const std::optional<int> repeat =
          star == std::string_view::npos ? 1 : qvctip(word->text.substr(0, star));
      const std::string_view number = word->text.substr(star + 1);
      const std::optional<T> value = number.empty() ? std::nullopt : convert(number);
      if (!repeat || *repeat == 0 || !value) return bad_value;
      values.insert(values.end(), std::min<std::int64_t>(*repeat, count - std::ssize(values)), *value);
    }
  }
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
