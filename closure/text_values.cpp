#include "closure/internal/text_values.h"

#include <optional>

#include "files/files.h"
#include "textio/textio.h"

namespace yarv::closure_internal {

namespace {

enum class WhenRead { fits, always, exact };

// The number of lines before the file's position, which is left after them; -1 when the file cannot be read
// again from its start.
std::int64_t lines_read(Connection& file) {
  const std::int64_t end = file.position();
  std::string line;
  std::int64_t number = 0;
  if (file.rewind() != iostat::ok) return -1;
  while (file.position() < end && file.read_line(line) == iostat::ok) ++number;
  return number;
}

// After the array: the number of the first line that holds more than blanks and comments, or 0.
std::int64_t first_line_with_values(int unit) {
  Connection* file = connection(unit);
  if (file == nullptr) return 0;
  std::int64_t number = lines_read(*file);
  if (number < 0) return 0;
  std::string line;
  while (file->read_line(line) == iostat::ok) {
    ++number;
    qvisex(line);
    if (line.find_first_not_of(" \t,") != std::string::npos) return number;
  }
  return 0;
}

// Whether the lines from byte `from` to the end of the file hold at least `wanted` values, counted as the
// reader takes them: the words between blanks and commas once comments are cut off, a word r*v standing for r
// values.
bool holds_values(Connection& file, std::int64_t from, std::int64_t wanted) {
  file.seek(from);
  std::string line;
  std::int64_t count = 0;
  while (count < wanted && file.read_line(line) == iostat::ok) {
    qvisex(line);
    for (std::size_t at = line.find_first_not_of(" \t,"); at != std::string::npos && count < wanted;
         at = line.find_first_not_of(" \t,", at)) {
      const std::size_t end = std::min(line.find_first_of(" \t,", at), line.size());
      const std::string_view word = std::string_view(line).substr(at, end - at);
      const std::size_t star = word.find('*');
      const std::optional<int> repeat = star == std::string_view::npos ? std::nullopt : qvctip(word.substr(0, star));
      count += repeat ? *repeat : 1;
      at = end;
    }
  }
  return count >= wanted;
}

// The values of an array that could not be read: which line of the file was wrong, and what its layout wants
// there, so that a file written in another layout is told apart from a value mistyped. The reader stops at
// the last line also when a value there is mistyped or one too many: the file is said to end before the
// values only when it holds fewer than the array's, counted from `values_start`, the byte after its "how much
// data" line.
void tell_where_reading_stopped(int unit, const std::string& name, const TextArrayRequest& request,
                                const Dimensions7& sizes, std::int64_t values_start) {
  Connection* file = connection(unit);
  if (file == nullptr) return;
  const bool at_last_line = file->position() >= file->size();
  const std::int64_t number = lines_read(*file);
  if (number < 0) return;
  const bool at_end = at_last_line && !holds_values(*file, values_start, value_count(sizes));
  std::string size_text;
  std::vector<int> retained;
  for (const int size : sizes) {
    if (size == 1) continue;
    retained.push_back(size);
    size_text += concat(size_text.empty() ? "" : " ", std::to_string(size));
  }
  if (at_end) {
    tell(R"( (The file "%t" ends at its line %i, before the %i values\x\n  of its array of sizes %t.))", name,
         number, value_count(sizes), size_text);
  } else if (retained.size() < 2) {
    tell(R"( (Line %i of the file "%t" is not as expected:\x\n  its %i values are one list.))", number, name,
         value_count(sizes));
  } else if (request.dftopt == "col") {
    tell(
        R"( (Line %i of the file "%t" is not as expected. In col_order, sizes %t\x\n  have, matrix by matrix, a column per element of the second size:\x\n  its %i values, along the first size, start on a line of their own.))",
        number, name, size_text, retained[0]);
  } else {
    tell(
        R"( (Line %i of the file "%t" is not as expected. In %t, sizes %t\x\n  have, matrix by matrix, a row per element of the first size:\x\n  its %i values, along the second size, start on a line of their own.))",
        number, name, request.dftopt == "sso" ? "spreadsheet" : "row_order", size_text, retained[1]);
  }
}

TextValues read_values(const std::string& name, std::string_view capacity_name, std::int64_t limit,
                       WhenRead when, std::int64_t before, const Routine& routine) {
  Status& status = routine.status();
  TextValues result;
  const bool echo = qveci();
  qvseci(false);
  const int unit = new_unit("text values", status);
  if (!status.failed()) result.opened = opflpn(unit, name, "old", "formatted", status);
  qvseci(echo);
  if (routine.failed()) return result;
  if (!result.opened) {
    free_unit(unit, status);
    return result;
  }
  const HowMuchData how_much = txhmd2(unit, 'r', status);
  std::int64_t values_start = 0;
  if (!status.failed()) {
    result.sizes = how_much.sizes;
    // Sizes that a user wrote may multiply beyond any integer: the count then stands at the largest one
    // that is told apart, which no room holds, rather than wrapping round to a small or negative one.
    result.count = value_count(result.sizes);
    if (Connection* file = connection(unit)) values_start = file->position();
    qvrew(unit, status);
  }
  const bool fits = when == WhenRead::exact ? result.count == limit : result.count <= limit;
  if (!status.failed() && (fits || when == WhenRead::always)) {
    // An array larger than the room is handed to the reader in the room alone, which it says is too small.
    const std::int64_t room = fits ? result.count : std::max<std::int64_t>(limit, 0);
    // The reader's vector has the places of the values before these too, so that its message on a vector
    // too small names the whole capacity and the places needed in it.
    result.values.assign(static_cast<std::size_t>(std::max<std::int64_t>(before + room, 1)), 0.0f);
    TextArrayRequest request{.unit = unit, .sizes_known = false};
    result.read =
        rwr7tx(request, PackedValues{result.values, capacity_name, static_cast<int>(before) + 1}, status);
    if (!result.read && fits) tell_where_reading_stopped(unit, name, request, result.sizes, values_start);
    result.values.erase(result.values.begin(),
                        result.values.begin() + std::min<std::ptrdiff_t>(before, std::ssize(result.values)));
    result.values.resize(static_cast<std::size_t>(room));
    if (result.read && !status.failed()) result.first_line_not_read = first_line_with_values(unit);
  }
  Status closing;
  close_and_free(unit, "keep", status.failed() ? closing : status);
  routine.trace();
  return result;
}

}  // namespace

TextValues read_text_values(const std::string& name, std::string_view capacity_name, std::int64_t limit,
                            const Routine& routine, bool room_told_by_reader, std::int64_t before) {
  return read_values(name, capacity_name, limit, room_told_by_reader ? WhenRead::always : WhenRead::fits,
                     before, routine);
}

TextValues read_text_values_of_size(const std::string& name, std::string_view capacity_name, std::int64_t size,
                                    const Routine& routine) {
  return read_values(name, capacity_name, size, WhenRead::exact, 0, routine);
}

void warn_of_lines_not_read(const std::string& name, const TextValues& text, const Routine& routine) {
  if (text.first_line_not_read == 0) return;
  warn_and_repeat_at_end(
      routine,
      R"(\n \%\%WARNING. Shock file\b "%t" holds more than the one array read from it:\x\n  its line %i and any after it were not read.)",
      name, text.first_line_not_read);
  if (routine.failed()) return;
  routine.status() = "W-Values after the array on a shock file not read";
  count_warning();
}

}  // namespace yarv::closure_internal
