#include <vector>

#include "manref/internal/built_in_topics.h"
#include "manref/internal/topics.h"

namespace yarv::qvmanref {
namespace {

constexpr int most_rows = 2000;
constexpr std::size_t id_width = 20;
constexpr std::size_t section_width = 12;
constexpr std::size_t title_width = 70;
constexpr std::size_t line_width = 200;

std::string field(std::string_view line, std::size_t offset, std::size_t width) {
  return std::string(trimmed(line.substr(std::min(offset, line.size()), width)));
}

bool holds(std::string_view line, std::string_view marker) {
  return line.find(marker) != std::string_view::npos;
}

void warn_of_corrupt_manual(const Routine& routine) {
  Status& status = routine.status();
  qvto1(R"(\n %t Corrupt QVMANUAL.HTM file. An error occurred reading)", "%%WARNING.  ", 0, status);
  if (status.failed()) return;
  // A blank parts "the" from the name of the installation program, which would otherwise be glued to it.
  qvto2(R"(    %t.)",
        R"(  To fix this please re-install the manual using the qvmanual-install install)"
        R"(\n  program. You can download the Morvane manual from\n    %t.\n)",
        fullnameqvhtmmanfile, YARV_MANUAL_ARCHIVE, 0, 0, status);
}

std::string printable_date(int date, const Routine& routine) {
  constexpr std::string_view months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
  Status& status = routine.status();
  // The text is returned whole, as long as the date needs, so there is no text of the caller's that could be
  // too short for it: the refusal of a date text shorter than 17 characters ("  Date string not long enough",
  // "E-Length PString must be at least MMLenPString") has no case to meet.
  const std::string digits = qvpitc(date, status);
  if (routine.failed()) return {};
  if (digits.size() != 8) {
    routine.internal_error("E-DateInt must be exactly 8 digits");
    return {};
  }
  const int month = date / 100 % 100;
  if (month < 1 || month > 12) {
    routine.internal_error("E-Month identifier must be one of 01,...,12");
    return {};
  }
  return concat(digits.substr(6), " ", months[month - 1], " ", digits.substr(0, 4));
}

}  // namespace

std::string qvmrcdps(int date, Status& status) {
  const Routine routine("QVMRCDPS", status);
  // The text is a string of its own, longer than a short string holds for the longest month names: a lack of
  // memory for it is this routine's allocation failure, with its trace.
  std::string text;
  with_work_arrays(routine, [&] { text = printable_date(date, routine); });
  return text;
}

std::optional<TopicTable> read_topic_block(const std::function<bool(std::string&)>& next_line) {
  std::string line;
  // Lines are read as texts of 200 characters.
  const auto next = [&] {
    if (!next_line(line)) return false;
    line.resize(std::min(line.size(), line_width));
    return true;
  };
  do {
    if (!next()) return std::nullopt;
  } while (!holds(line, "BeginHelpIDs"));

  if (!next()) return std::nullopt;
  const std::optional<int> count = read_integer_field(field(line, 0, 4));
  const std::optional<int> date = read_integer_field(field(line, 6, 8));
  if (!count || *count > most_rows || !date) return std::nullopt;
  // The stated field widths must be numbers, but the rows have fixed columns whatever they say.
  TopicTable table{*date};
  for (std::size_t k = 0; k < table.field_widths.size(); ++k) {
    const std::optional<int> width = read_integer_field(field(line, 16 + 4 * k, 2));
    if (!width) return std::nullopt;
    table.field_widths[k] = *width;
  }

  while (std::ssize(table.rows) < *count) {
    if (!next() || trimmed(line).size() <= id_width + section_width) return std::nullopt;
    table.rows.push_back({field(line, 0, id_width), field(line, id_width, section_width),
                          field(line, id_width + section_width, title_width)});
  }
  if (!next() || !holds(line, "EndHelpIDs")) return std::nullopt;
  return table;
}

namespace {

// The places of the manual, in the order they are tried.
std::vector<std::string> manual_directories() {
  std::vector<std::string> directories;
  // The software directory, read here when nothing earlier in the run has read it: no other routine of this
  // program asks for it, so a directory looked at only once known would never be looked at. A QVDIR that is
  // not set names no place (it would make the name a file of the root folder).
  if (std::string directory = getqvdir(); !directory.empty()) directories.push_back(std::move(directory));
  // The installation folder of the other platform; on this one it would be a relative name in the current
  // directory, so it is not tried.
  if (qvwopsys() == "windows") directories.emplace_back("C:\\QV");
  return directories;
}

// The work of qvreadhtmmanrefs, under its routine.
std::optional<TopicTable> read_local_manual(const Routine& routine) {
  Status& status = routine.status();
  fullnameqvhtmmanfile = "???";
  const int unit = new_unit("MREFUN", status);
  if (routine.failed()) return std::nullopt;
  for (const std::string& directory : manual_directories()) {
    // The full name is kept whole, not cut to a fixed width: a name cut short would name another file.
    fullnameqvhtmmanfile = qvflfn(directory, "qvmanual.htm", status);
    if (routine.failed()) return std::nullopt;
    // A folder of that name is not the manual.
    if (!qvjobs::qvfileexists(fullnameqvhtmmanfile)) continue;
    // The file layer's opseq lies above this folder; for an existing formatted file it is opseq2 and its own
    // trace line, which an error of the opening writes here.
    if (!opseq2(unit, fullnameqvhtmmanfile, "old", "formatted", 0, status)) {
      Routine("OPSEQ ", status).trace();
      if (routine.failed()) return std::nullopt;
      continue;
    }
    // The first place whose file opens is the only one read, however the reading goes.
    std::optional<TopicTable> table =
        read_topic_block([unit](std::string& line) { return read_line(unit, line) == iostat::ok; });
    if (!table) warn_of_corrupt_manual(routine);
    if (routine.failed()) return std::nullopt;
    clseq(unit, "keep", status);
    if (routine.failed()) return std::nullopt;
    free_unit(unit, status);
    if (routine.failed()) return std::nullopt;
    return table;
  }
  free_unit(unit, status);
  routine.trace();
  return std::nullopt;
}

}  // namespace

std::optional<TopicTable> qvreadhtmmanrefs(Status& status) {
  const Routine routine("QVReadHTMManRefs", status);
  // Each line of the file is held whole before it is cut, however long it is, and so are the names and the
  // rows taken: a lack of memory for any of them is the reader's allocation failure, with its trace.
  std::optional<TopicTable> table;
  with_work_arrays(routine, [&] { table = read_local_manual(routine); });
  return table;
}

namespace {

// Fills a column of the built-in table from the list. The column holds NUL bytes until it is filled, so that a
// fill that stops short of the last row counted shows; the message names the column. False after a failure.
template <std::size_t Width, class Fill>
bool filled_column(std::vector<FixedText<Width>>& column, Fill fill, int count, std::string_view count_digits,
                   std::string_view name, std::string_view list, const Routine& routine) {
  column.assign(most_rows, FixedText<Width>(std::string(Width, '\0')));
  fill(column, count, list);
  if (column[static_cast<std::size_t>(count - 1)][0] != '\0') return true;
  routine.internal_error({"E-", name, "(", count_digits, ") is NULL"});
  return false;
}

// The work of qvimanrefs, under its routine.
void build_tables(const Routine& routine, std::string_view list) {
  Status& status = routine.status();
  // The checks guard against a damaged list: the count, then the date, then each column reaching the last row
  // counted. They cannot fail with the list that comes with the program. The three fills take their columns
  // from the same rows of the list, so once the ids have reached the last row counted the section numbers and
  // titles have too: their checks are kept so that each fill is checked on its own, whatever the list.
  int count = 0;
  getnhelpid(count, list);
  const std::string count_digits = qvpitc(count, status);
  if (routine.failed()) return;
  if (count < 1 || count > most_rows) return routine.internal_error({"E-Bad NManRef value: ", count_digits});
  int date = 0;
  gethelpdate(date, list);
  const std::string date_digits = qvpitc(date, status);
  if (routine.failed()) return;
  if (date < 20110101 || date > 21110101) {
    return routine.internal_error({"E-Bad ManRef_Creation_Date value: ", date_digits});
  }
  std::vector<TopicIdText> ids;
  std::vector<TopicSectionText> sections;
  std::vector<TopicTitleText> titles;
  if (!filled_column(ids, setmanref_id, count, count_digits, "ManRef_ID", list, routine) ||
      !filled_column(sections, setmanref_sectionno, count, count_digits, "ManRef_SectionNo", list, routine) ||
      !filled_column(titles, setmanref_text, count, count_digits, "ManRef_Text", list, routine)) {
    return;
  }
  TopicTable table{date};
  for (std::size_t row = 0; row < static_cast<std::size_t>(count); ++row) {
    table.rows.push_back({ids[row].str(), sections[row].str(), titles[row].str()});
  }
  built_in = std::move(table);
  built_in.printable_date = qvmrcdps(built_in.date, status);
  if (routine.failed()) return;
  // The local manual's date is checked only by its conversion, after the table has been taken.
  local_manual = qvreadhtmmanrefs(status);
  if (routine.failed() || !local_manual) return;
  local_manual->printable_date = qvmrcdps(local_manual->date, status);
  routine.trace();
}

}  // namespace

void qvimanrefs(Status& status, std::string_view list) {
  const Routine routine("QVIQVMANREFS", status);
  // The built-in columns are work arrays of 2000 rows each, and taking the rows from the list and into the
  // table asks for memory as well: a lack of it is this routine's allocation failure, with its trace.
  with_work_arrays(routine, [&] { build_tables(routine, list); });
}

void qvimanrefs(Status& status) { qvimanrefs(status, built_in_topic_list()); }

}  // namespace yarv::qvmanref
