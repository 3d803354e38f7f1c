// The program's own topic rows and the five routines that give them (the qvref1 source), named after what it
// holds, as every source of the program is.
#include <algorithm>
#include <vector>

#include "manref/internal/built_in_topics.h"

namespace yarv {
namespace {

// The list is kept as one text in the form of the local manual's topic block (manref/topics.txt), which the
// build turns into this literal: after the begin marker a header line (row count, date, three field widths),
// then one line a row with its fields in fixed columns, then the end marker. Each routine takes what it gives
// from the text afresh: the list is a few dozen rows, and the tables are built once a run. Taking the text
// apart asks for a little memory; these routines have no status, so a lack of it goes up to the builder of
// the tables, which reports it as its own allocation failure.
constexpr const char* program_topics =
#include "topics.inc"
    ;

constexpr std::size_t id_width = TopicIdText::size();
constexpr std::size_t section_width = TopicSectionText::size();

std::vector<std::string_view> lines_of(std::string_view list) {
  std::vector<std::string_view> lines;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find('\n'), list.size());
    lines.push_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return lines;
}

bool holds(std::string_view line, std::string_view marker) { return line.find(marker) != std::string_view::npos; }

// The header line and the rows after it; an empty header line when there is no begin marker.
struct ListParts {
  std::string_view header;
  std::vector<std::string_view> rows;
};

ListParts parts_of(std::string_view list) {
  const std::vector<std::string_view> lines = lines_of(list);
  auto line = std::find_if(lines.begin(), lines.end(), [](std::string_view text) { return holds(text, "BeginHelpIDs"); });
  ListParts parts;
  if (line == lines.end() || ++line == lines.end()) return parts;
  parts.header = *line;
  while (++line != lines.end() && !holds(*line, "EndHelpIDs")) parts.rows.push_back(*line);
  return parts;
}

std::string_view columns(std::string_view row, std::size_t offset, std::size_t width) {
  return row.substr(std::min(offset, row.size()), width);
}

int header_number(std::string_view list, std::size_t offset, std::size_t width) {
  return read_integer_field(trimmed(columns(parts_of(list).header, offset, width))).value_or(0);
}

template <std::size_t Width>
void fill(std::span<FixedText<Width>> column, std::string_view list, std::size_t offset) {
  const std::vector<std::string_view> rows = parts_of(list).rows;
  for (std::size_t row = 0; row < std::min(rows.size(), column.size()); ++row) {
    column[row] = columns(rows[row], offset, Width);
  }
}

}  // namespace

std::string_view built_in_topic_list() { return program_topics; }

void getnhelpid(int& n, std::string_view list) { n = header_number(list, 0, 4); }

void gethelpdate(int& d, std::string_view list) { d = header_number(list, 6, 8); }

void setmanref_id(std::span<TopicIdText> ids, int, std::string_view list) { fill(ids, list, 0); }

void setmanref_sectionno(std::span<TopicSectionText> sections, int, std::string_view list) {
  fill(sections, list, id_width);
}

void setmanref_text(std::span<TopicTitleText> titles, int, std::string_view list) {
  fill(titles, list, id_width + section_width);
}

}  // namespace yarv
