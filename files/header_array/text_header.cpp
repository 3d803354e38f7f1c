#include "files/header_array/text_header.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "files/arrays/header_readers.h"
#include "files/arrays/header_writers.h"
#include "files/header_array/find_header.h"
#include "files/header_array/header_sizes.h"
#include "files/records/direct_texts.h"
#include "files/records/record.h"

namespace yarv {
namespace {

constexpr int kMmline = 512;
constexpr int kChlen = 1024;

constexpr std::array<std::string_view, 9> kActions{"dto4b", "tto4b", "dtoha", "ttoha", "4bto4b",
                                                   "4btod", "4btot", "hatod", "hatot"};

// A text on its way. Lines have no trailing blanks; `width` is the length at which a header holds them.
// The source is read once and held here, so the width is measured on the very lines that are stored: a
// second reading of the source could not find other lines, nor end early.
struct Text {
  std::vector<std::string> lines;
  int width = 1;

  void add(std::string_view line) {
    lines.emplace_back(trimmed(line.substr(0, kMmline)));
    width = std::max(width, static_cast<int>(lines.back().size()));
  }
};

std::string_view long_name_of(std::string_view header) {
  if (header == "ZBFL") return "Lines of the Zuvel Input file";
  if (header == "CMDF") return "Lines of the Command file";
  if (header == "STFL") return "Lines of the STI file used to run Zuvel";
  return "[Written by QVDT4B]";
}

// The readers give nothing after an error and for a header that is not there.
std::optional<Text> read_text_file(int unit, const Routine& routine) {
  qvrew(unit, routine.status());
  if (routine.failed()) return std::nullopt;
  Text text;
  std::string line;
  int status_value = iostat::ok;
  while ((status_value = read_line(unit, line)) == iostat::ok) text.add(line);
  if (status_value == iostat::end_of_file) return text;
  qvrerr(unit, status_value, routine.status());
  routine.fail_as_reported();
  return std::nullopt;
}

std::optional<Text> read_direct_file(const TextTransfer& transfer, const Routine& routine) {
  Text text;
  std::string line(static_cast<std::size_t>(std::max(transfer.lldaf, 0)), ' ');
  for (int i = 0; i < transfer.lines; ++i) {
    zbgtrc(transfer.first_unit, i + 1, std::span(line), routine.status());
    if (routine.failed()) return std::nullopt;
    text.add(line);
  }
  return text;
}

std::optional<Text> read_line_records(int unit, const TextTransfer& transfer, const Routine& routine) {
  const bool found = ps4bfs(unit, transfer.header, routine.status());
  if (routine.failed() || !found) return std::nullopt;
  InputRecord sizes(unit);
  sizes.skip(4);  // the blank tag of each record is not kept: nothing looks at it once the record is read
  const int count = sizes.integer();
  Text text{.lines = {}, .width = sizes.integer()};
  if (sizes.failed(routine)) return std::nullopt;
  // The count and width are the file's: lines wider than any text header holds (no writer stores more than
  // kMmline characters of a line) are its fault, and are refused as such before the caller's record length is
  // compared, which such a width would exceed too. Records shorter than the lines of a sound header are the
  // caller's fault, a program error, as they are for the strings layout.
  if (text.width > kMmline) {
    refuse_damaged_file("E-MMLINE is too small", routine);
  } else if (transfer.action == "4btod" && transfer.lldaf < text.width) {
    routine.internal_error("E-LLDAF,MAXL problem");
  } else if (count < 0 || text.width < 1) {
    // A text header holds no negative count and no width below 1, its least: lines of no or negative length
    // cannot be read, so such a header is refused before its first line.
    routine.fail("E-UNEXPECTED SIZE OF DATA");
  }
  if (routine.status().failed()) return std::nullopt;
  for (int i = 0; i < count; ++i) {
    InputRecord record(unit);
    record.skip(4);
    text.add(record.text(text.width));
    if (record.failed(routine)) return std::nullopt;
  }
  return text;
}

std::optional<Text> read_strings(const TextTransfer& transfer, const Routine& routine) {
  const bool found = ps4bfsbs(transfer.second_unit, transfer.header, routine.status());
  if (routine.failed() || !found) return std::nullopt;
  hahmd1(transfer.second_unit, transfer.header, routine.status());
  if (routine.failed()) return std::nullopt;
  // The strings are read by the count in the header's own description, the count that its sizes give: the
  // number read cannot differ from it.
  const TextArray strings = get_strings(transfer.second_unit, transfer.header, routine.status());
  if (routine.failed()) return std::nullopt;
  if (transfer.action == "hatod" && strings.length() > transfer.lldaf) {
    routine.internal_error("E-ChLRead is too large");
    return std::nullopt;
  }
  Text text;
  for (std::int64_t i = 0; i < strings.size(); ++i) text.add(strings[i]);
  return text;
}

std::optional<Text> read_source(const TextTransfer& transfer, const Routine& routine) {
  const std::string_view action = transfer.action;
  if (action.starts_with("tto")) return read_text_file(transfer.first_unit, routine);
  if (action.starts_with("dto")) return read_direct_file(transfer, routine);
  if (action.starts_with("hato")) return read_strings(transfer, routine);
  if (action != "4bto4b") return read_line_records(transfer.second_unit, transfer, routine);
  qvrew(transfer.first_unit, routine.status());
  if (routine.failed()) return std::nullopt;
  return read_line_records(transfer.first_unit, transfer, routine);
}

void write_line_records(int unit, std::string_view header, const Text& text, const Routine& routine) {
  if (!OutputRecord().text(header, 4).write(unit, routine)) return;
  const int count = static_cast<int>(text.lines.size());
  if (!OutputRecord::tagged().integer(count).integer(text.width).write(unit, routine)) return;
  for (const std::string& line : text.lines) {
    if (!OutputRecord::tagged().text(line, static_cast<std::size_t>(text.width)).write(unit, routine)) return;
  }
}

void write_text_file(int unit, const Text& text, const Routine& routine) {
  for (const std::string& line : text.lines) {
    if (!write_line(unit, line.empty() ? " " : line, routine)) return;
  }
}

void write_destination(const TextTransfer& transfer, const Text& text, const Routine& routine) {
  const std::string_view action = transfer.action;
  if (action.ends_with("to4b"))
    return write_line_records(transfer.second_unit, transfer.header, text, routine);
  if (action.ends_with("tot")) return write_text_file(transfer.first_unit, text, routine);
  if (action.ends_with("toha")) {
    // The lines go through work texts of kChlen characters: that length, not the lines' own, decides how
    // many of them go into one record of the header.
    // Lines are cut at kMmline characters, so this check never fails here. Its status goes up with the trace
    // line alone.
    if (text.width > kChlen) {
      routine.status() = "E-CHLEN is too small";
      return routine.trace();
    }
    // They are this call's own, not the shared work texts (modeldesc/work_arrays.h says why): no memory for
    // them is this writer's allocation failure, which passes up to its caller.
    TextArray work;
    if (!work.try_assign(text.lines, kChlen)) return fail_allocation(routine);
    putcv(transfer.second_unit, transfer.header, work, 1, static_cast<int>(text.lines.size()), text.width,
          long_name_of(transfer.header), routine.status());
    return routine.trace();
  }
  int record_number = 0;
  for (const std::string& line : text.lines) {
    zbptrc(transfer.first_unit, ++record_number, std::string_view(line), routine.status());
    if (routine.failed()) return;
  }
}

}  // namespace

TextTransferResult qvdt4b(const TextTransfer& transfer, Status& status) {
  const Routine routine("QVDT4B", status);
  const std::string_view action = transfer.action;
  // The lines are held in memory between the reading and the writing: a lack of memory for them, or for
  // anything else on the way, the refusal of an unknown action included, is this routine's own allocation
  // failure, reported under its name, and not an end of the run past its trace.
  TextTransferResult result;
  with_work_arrays(routine, [&] {
    if (std::find(kActions.begin(), kActions.end(), action) == kActions.end()) {
      return routine.internal_error({"E-Unexpected ACTION: ", action});
    }
    if ((action.starts_with('d') || action.ends_with('d')) && transfer.lldaf > kMmline) {
      return routine.internal_error("E-MMLINE is too small");
    }
    if (transfer.header.size() != 4) return routine.internal_error("E-HEADER problem");
    if (const auto text = read_source(transfer, routine)) {
      write_destination(transfer, *text, routine);
      result = {true, static_cast<int>(text->lines.size())};
    }
  });
  return result;
}

}  // namespace yarv
