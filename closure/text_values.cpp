#include "closure/internal/text_values.h"

#include <optional>

#include "files/files.h"
#include "textio/textio.h"

namespace yarv::closure_internal {

namespace {

enum class WhenRead { fits, always, exact };

// The number of lines before the position `end` of the file, which is left after them; -1 when the file cannot
// be read again from its start.
std::int64_t lines_before(Connection& file, std::int64_t end) {
  std::string line;
  std::int64_t number = 0;
  if (file.rewind() != iostat::ok) return -1;
  while (file.position() < end && file.read_line(line) == iostat::ok) ++number;
  return number;
}

// The number of lines before the file's position, which is left after them; -1 when the file cannot be read
// again from its start.
std::int64_t lines_read(Connection& file) { return lines_before(file, file.position()); }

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

// The values on the lines after the first `skipped` of the first `lines` lines of the file, counted as the
// reader takes them: the words between blanks, tabs and commas that comments leave, a word r*v standing for r
// values. The file stands after those lines again.
std::int64_t values_on_lines(Connection& file, std::int64_t skipped, std::int64_t lines) {
  std::string line;
  std::int64_t values = 0;
  if (file.rewind() != iostat::ok) return 0;
  for (std::int64_t number = 1; number <= lines && file.read_line(line) == iostat::ok; ++number) {
    if (number <= skipped) continue;
    qvisex(line);
    for (std::size_t at = line.find_first_not_of(" \t,"); at != std::string::npos;
         at = line.find_first_not_of(" \t,", at)) {
      const std::size_t end = std::min(line.find_first_of(" \t,", at), line.size());
      const std::string_view word = std::string_view(line).substr(at, end - at);
      const std::size_t star = word.find('*');
      const std::optional<int> repeat = star == std::string_view::npos ? std::nullopt : qvctip(word.substr(0, star));
      values += repeat && *repeat > 0 ? *repeat : 1;
      at = end;
    }
  }
  return values;
}

// The values of an array that could not be read: which line of the file was wrong, and what its layout wants
// there, so that a file written in another layout is told apart from a value mistyped. The layout is that of
// the sizes as the file states them, sizes of 1 included, as the values were read. Nothing is added when the
// reading stopped within the "how much data" information, whose reader has told what is wrong with it, nor is
// a file said to end before its values when the lines read hold them all.
void tell_where_reading_stopped(int unit, const std::string& name, const TextArrayRequest& request,
                                const HowMuchData& stated, std::int64_t statement_lines) {
  Connection* file = connection(unit);
  if (file == nullptr) return;
  const bool at_end = file->position() >= file->size();
  const std::int64_t number = lines_read(*file);
  if (number < 0 || (number <= statement_lines && !at_end)) return;
  const auto sizes = std::span(stated.sizes).first(static_cast<std::size_t>(std::clamp(stated.count, 1, 7)));
  std::string size_text;
  for (const int size : sizes) size_text += concat(size_text.empty() ? "" : " ", std::to_string(size));
  const std::int64_t count = value_count(stated.sizes);
  if (at_end && values_on_lines(*file, statement_lines, number) < count) {
    tell(R"( (The file "%t" ends at its line %i, before the %i values\x\n  of its array of sizes %t.))", name,
         number, count, size_text);
  } else if (sizes.size() < 2) {
    tell(R"( (Line %i of the file "%t" is not as expected:\x\n  its %i values are one list.))", number, name,
         count);
  } else if (request.dftopt == "col") {
    tell(
        R"( (Line %i of the file "%t" is not as expected. In col_order, sizes %t\x\n  have, matrix by matrix, a column per element of the second size:\x\n  its %i values, along the first size, start on a line of their own.))",
        number, name, size_text, sizes[0]);
  } else {
    tell(
        R"( (Line %i of the file "%t" is not as expected. In %t, sizes %t\x\n  have, matrix by matrix, a row per element of the first size:\x\n  its %i values, along the second size, start on a line of their own.))",
        number, name, request.dftopt == "sso" ? "spreadsheet" : "row_order", size_text, sizes[1]);
  }
}

// A spreadsheet's row, or a list read free-form, ends where its last value is taken, and the rest of that line
// is skipped: values there are a row longer than the file's sizes, or a row cut short that took its last values
// from the line after it. The values read stand, as the layout says; the run tells of those it did not read,
// here and again at the end, rather than go on without a word.
void warn_of_values_skipped(const std::string& name, const TextValues& text, const TextFileKind& kind,
                            const Routine& routine) {
  if (text.lines_with_values_skipped == 0) return;
  if (text.lines_with_values_skipped == 1) {
    warn_and_repeat_at_end(
        routine,
        R"(\n \%\%WARNING. %t\b "%t" has values that were not read: a spreadsheet row\x\n  ends with its last value, and its line %i holds more after it.)",
        kind.title, name, text.first_line_with_values_skipped);
  } else {
    warn_and_repeat_at_end(
        routine,
        R"(\n \%\%WARNING. %t\b "%t" has values that were not read: a spreadsheet row\x\n  ends with its last value, and %i of its lines, the first its line %i,\x\n  hold more after it.)",
        kind.title, name, text.lines_with_values_skipped, text.first_line_with_values_skipped);
  }
  if (routine.failed()) return;
  routine.status() = concat("W-Values after a spreadsheet row on a ", kind.name, " not read");
  count_warning();
}

// The array of the file open on the unit, which is closed and given back afterwards.
TextValues read_open_values(int unit, const std::string& name, std::string_view capacity_name, std::int64_t limit,
                            WhenRead when, std::int64_t before, const Routine& routine) {
  Status& status = routine.status();
  TextValues result;
  result.opened = true;
  const HowMuchData how_much = txhmd2(unit, 'r', status);
  std::int64_t statement_lines = 0;
  if (!status.failed()) {
    if (Connection* file = connection(unit)) statement_lines = lines_read(*file);
    result.sizes = how_much.sizes;
    // Sizes that a user wrote may multiply beyond any integer: the count then stands at the largest one
    // that is told apart, which no room holds, rather than wrapping round to a small or negative one.
    result.count = value_count(result.sizes);
    qvrew(unit, status);
  }
  const bool fits = when == WhenRead::exact ? result.count == limit : result.count <= limit;
  // An array larger than the room is handed to the reader in the room alone, which it says is too small.
  const std::int64_t room = fits ? result.count : std::max<std::int64_t>(limit, 0);
  // The reader's vector has the places of the values before these too, so that its message on a vector
  // too small names the whole capacity and the places needed in it. No memory for it is the reading
  // routine's allocation failure.
  if (!status.failed() && (fits || when == WhenRead::always) &&
      make_work_vector(routine, result.values, std::max<std::int64_t>(before + room, 1), 0.0f)) {
    TextArrayRequest request{.unit = unit, .sizes_known = false};
    result.read =
        rwr7tx(request, PackedValues{result.values, capacity_name, static_cast<int>(before) + 1}, status);
    if (!result.read && fits) tell_where_reading_stopped(unit, name, request, how_much, statement_lines);
    result.values.erase(result.values.begin(),
                        result.values.begin() + std::min<std::ptrdiff_t>(before, std::ssize(result.values)));
    result.values.resize(static_cast<std::size_t>(room));
    if (result.read && !status.failed()) {
      // Where a row of a spreadsheet ended on a line with more values, the reader skipped them.
      if (Connection* file = connection(unit); file != nullptr && file->lines_with_values_skipped > 0) {
        result.lines_with_values_skipped = file->lines_with_values_skipped;
        const std::int64_t after = file->position();
        result.first_line_with_values_skipped = lines_before(*file, file->first_values_skipped_end);
        file->seek(after);
      }
      result.first_line_not_read = first_line_with_values(unit);
    }
  }
  Status closing;
  close_and_free(unit, "keep", status.failed() ? closing : status);
  routine.trace();
  return result;
}

TextValues read_values(const std::string& name, std::string_view capacity_name, std::int64_t limit,
                       WhenRead when, std::int64_t before, const Routine& routine) {
  Status& status = routine.status();
  const bool echo = qveci();
  qvseci(false);
  const int unit = new_unit("text values", status);
  bool opened = false;
  if (!status.failed()) opened = opflpn(unit, name, "old", "formatted", status);
  qvseci(echo);
  if (routine.failed()) return {};
  if (!opened) {
    free_unit(unit, status);
    return {};
  }
  return read_open_values(unit, name, capacity_name, limit, when, before, routine);
}

}  // namespace

TextValues read_opened_text_values(int unit, const std::string& name, std::string_view capacity_name,
                                   std::int64_t limit, const Routine& routine, bool room_told_by_reader,
                                   std::int64_t before) {
  return read_open_values(unit, name, capacity_name, limit,
                          room_told_by_reader ? WhenRead::always : WhenRead::fits, before, routine);
}

TextValues read_text_values(const std::string& name, std::string_view capacity_name, std::int64_t limit,
                            const Routine& routine, bool room_told_by_reader, std::int64_t before) {
  return read_values(name, capacity_name, limit, room_told_by_reader ? WhenRead::always : WhenRead::fits,
                     before, routine);
}

TextValues read_text_values_of_size(const std::string& name, std::string_view capacity_name, std::int64_t size,
                                    const Routine& routine) {
  return read_values(name, capacity_name, size, WhenRead::exact, 0, routine);
}

void warn_of_lines_not_read(const std::string& name, const TextValues& text, const Routine& routine,
                            const TextFileKind& kind) {
  warn_of_values_skipped(name, text, kind, routine);
  if (routine.failed() || text.first_line_not_read == 0) return;
  warn_and_repeat_at_end(
      routine,
      R"(\n \%\%WARNING. %t\b "%t" holds more than the one array read from it:\x\n  its line %i and any after it were not read.)",
      kind.title, name, text.first_line_not_read);
  if (routine.failed()) return;
  routine.status() = concat("W-Values after the array on a ", kind.name, " not read");
  count_warning();
}

}  // namespace yarv::closure_internal
