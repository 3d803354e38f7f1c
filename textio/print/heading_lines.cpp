// Heading lines of printed tables: placeholders, placed groups, subscripts and the page pause.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>

#include "textio/print/printed_tables.h"

namespace yarv {
namespace {

constexpr std::size_t kBufferLength = 200;
constexpr int kDeepestLevel = 4;

// The output of one nesting level: its characters, how many are used and how far it may reach.
struct LevelBuffer {
  std::string characters = std::string(kBufferLength, ' ');
  std::size_t used = 0;
  std::size_t limit = kBufferLength;

  void append(std::string_view text) {
    const std::size_t cap = std::min(limit, kBufferLength);
    const std::size_t room = used < cap ? cap - used : 0;
    const std::size_t length = std::min(text.size(), room);
    characters.replace(used, length, text.substr(0, length));
    used += length;
  }

  // Puts the text at `start` (from 0) without moving the count.
  void overlay(std::string_view text, std::size_t start) {
    if (start >= kBufferLength) return;
    const std::size_t length = std::min(text.size(), kBufferLength - start);
    characters.replace(start, length, text.substr(0, length));
  }

  std::string_view content() const { return std::string_view(characters).substr(0, zbsll(characters)); }
};

// The substitution of a placeholder "%n" at the start of `text`, or nothing when it is none.
std::optional<std::string_view> placeholder(std::string_view text, Substitutions texts, std::size_t& length) {
  const std::size_t end = std::min(text.size(), text.find(' '));
  const std::string_view digits = text.substr(1, end - 1);
  if (digits.empty() ||
      !std::ranges::all_of(digits, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    return std::nullopt;
  }
  // Leading zeros count for nothing; a number beyond every text stops growing, so that it cannot overflow.
  std::int64_t number = 0;
  for (const char digit : digits) number = std::min<std::int64_t>(number * 10 + (digit - '0'), 1'000'000);
  if (number < 1 || number > std::ssize(texts)) return std::nullopt;
  length = end;
  return std::string_view(texts[static_cast<std::size_t>(number - 1)]);
}

class HeadingScanner {
 public:
  HeadingScanner(Substitutions texts, int width) : texts_(texts), width_(static_cast<std::size_t>(width)) {}

  // Processes the text of one level into its buffer.
  void scan(std::string_view text, int level, LevelBuffer& buffer) const {
    while (!text.empty()) {
      const auto [found, kind] = next_mark(text);
      buffer.append(text.substr(0, found));
      text.remove_prefix(found);
      if (text.empty()) return;
      if (kind == ' ') {
        text.remove_prefix(substitute(text, buffer));
        continue;
      }
      const std::string closing{'%', kind, ')'};
      const std::size_t close = text.find(closing, 3);
      if (close == std::string_view::npos || level >= kDeepestLevel) {
        const std::size_t plain = close == std::string_view::npos ? text.size() : close + 3;
        buffer.append(text.substr(0, plain));
        text.remove_prefix(plain);
        continue;
      }
      LevelBuffer inner;
      inner.limit = width_;
      scan(text.substr(3, close - 3), level + 1, inner);
      // A group's result is its text up to its last non-blank character, not its count of characters used: a
      // piece centred or placed right within the group does not move that count, and would otherwise be lost.
      // Blanks at the end of a group are therefore dropped, as they are at the end of the line.
      place(kind, inner.content(), buffer);
      text.remove_prefix(close + 3);
    }
  }

 private:
  // Where the first group of the most urgent kind begins, or else the first "%"; kind ' ' for a "%".
  static std::pair<std::size_t, char> next_mark(std::string_view text) {
    for (const char kind : {'L', 'C', 'R'}) {
      const std::size_t at = text.find(std::string{'%', kind, '('});
      if (at != std::string_view::npos) return {at, kind};
    }
    return {std::min(text.size(), text.find('%')), ' '};
  }

  // Replaces a placeholder or copies the "%"; returns the characters consumed.
  std::size_t substitute(std::string_view text, LevelBuffer& buffer) const {
    std::size_t length = 0;
    if (const auto replacement = placeholder(text, texts_, length)) {
      buffer.append(*replacement);
      return length;
    }
    buffer.append("%");
    return 1;
  }

  // The kind is the one that next_mark found for a group, 'L', 'C' or 'R': no other comes here.
  void place(char kind, std::string_view text, LevelBuffer& buffer) const {
    if (text.empty()) return;
    if (kind == 'L') return buffer.append(text);
    if (kind == 'C') {
      const std::size_t start = width_ > text.size() ? (width_ - text.size()) / 2 : 0;
      return buffer.overlay(text, start);
    }
    const std::size_t limit = std::min(buffer.limit, kBufferLength);
    const std::size_t start = std::max(limit > text.size() ? limit - text.size() : 0, buffer.used);
    buffer.overlay(text.substr(0, limit > start ? limit - start : 0), start);
    buffer.limit = start;
  }

  Substitutions texts_;
  std::size_t width_;
};

}  // namespace

std::string heading_line(std::string_view text, Substitutions texts, int width) {
  LevelBuffer buffer;
  // The line holds width - 1 characters. Its limit starts there rather than at the width: against the width,
  // a group placed on the right would lose its last character when the line is cut to width - 1.
  buffer.limit = static_cast<std::size_t>(std::clamp(width - 1, 0, static_cast<int>(kBufferLength)));
  HeadingScanner(texts, width).scan(text.substr(0, zbsll(text)), 1, buffer);
  const std::string_view line = buffer.content();
  return std::string(
      line.substr(0, std::min<std::size_t>(line.size(), static_cast<std::size_t>(std::max(width - 1, 0)))));
}

void wrparl(int unit, std::span<const std::string> lines, int first, int last, Substitutions texts, int width,
            Status& status) {
  const Routine routine("WRPARL", status);
  // The lines are taken from the caller's table of heading lines: a range that takes a line outside it is a
  // fault of the caller, and would read past the table. A range whose first line is above its last takes none.
  if (first <= last && (first < 1 || last > std::ssize(lines))) {
    return routine.internal_error("E-Heading line out of range");
  }
  // Each line is built as a string: a lack of memory for it is this routine's allocation failure.
  with_work_arrays(routine, [&] {
    for (int line = first; line <= last; ++line) {
      routine.say_to('u', unit, "%t", heading_line(lines[static_cast<std::size_t>(line - 1)], texts, width));
      if (routine.failed()) return;
    }
  });
}

char qvpaus(Status& status) {
  const Routine routine("QVPAUS", status);
  const std::string answer = qvincs(status);
  if (routine.failed()) return 'c';
  return answer.empty() ? ' ' : answer[0];
}

std::string qvsesz(int ndim, const Dimensions7& sets, const Dimensions7& selectors,
                   const SetTablesView& tables, Status& status) {
  const Routine routine("QVSESZ", status);
  // At most seven arguments, as the tables of sets and selectors hold, and at least one: a subscript of no
  // argument would be an opening bracket alone.
  if (ndim < 1 || ndim > 7) {
    routine.internal_error("E-Unexpected NDIM");
    return {};
  }
  const auto count = static_cast<std::size_t>(ndim);
  for (std::size_t k = 0; k < count; ++k) {
    // The set number indexes the tables of sets: one outside them is a fault of the caller.
    if (sets[k] < 1 || sets[k] > std::ssize(tables.stnm)) {
      routine.internal_error("E-Unexpected set number");
      return {};
    }
    // A selected element beyond its set's size has no name in the table of element names to show.
    if (selectors[k] > 0 && tables.stelst[static_cast<std::size_t>(sets[k] - 1)] == 'k' &&
        (selectors[k] > tables.ssz[static_cast<std::size_t>(sets[k] - 1)])) {
      routine.internal_error("E-Unexpected element number");
      return {};
    }
  }
  // The subscript is made as a string: a lack of memory for it is this routine's allocation failure.
  std::string text;
  with_work_arrays(routine, [&] {
    text = qvses2(std::span(sets).first(count), std::span(selectors).first(count), tables, ',');
  });
  if (routine.failed()) return {};
  // The subscript is written into heading lines and into texts of 200 characters, which it must fit.
  if (text.size() > kBufferLength) {
    routine.internal_error("E-SECH too small");
    return {};
  }
  return text;
}

}  // namespace yarv
