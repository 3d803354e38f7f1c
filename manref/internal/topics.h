// The two topic tables, built-in and local, and the choice between their rows.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manref/manref.h"

namespace yarv::qvmanref {

struct Topic {
  std::string id;
  std::string section;
  std::string title;
};

struct TopicTable {
  int date = 0;  // of the manual's edition, yyyymmdd
  std::string printable_date;  // such as "31 January 2016"; set when the tables are built
  std::vector<Topic> rows;
  // The widths of id, section number and title that a local manual's topic block states in its header line;
  // kept as stated, though its rows are read in the fixed columns of a topic row whatever they say.
  std::array<int, 3> field_widths{};
};

// Settings of the build: references take the long form, and that ends with the topic id.
inline bool use_qvmanref = true;
inline bool qvmanref_writetopicid = true;

// Each table keeps its own date (`manref_creation_date`, `htm_manref_creation_date`), its printable date
// (`mr_cd_pstring`, `htm_mr_cd_pstring`; their lengths `len_mr_cd_pstring` and `len_htm_mr_cd_pstring` are
// the strings' own) and its rows, whose number is the vector's own (`nmanref`, `htm_nmanref`). The columns of
// ids, section numbers and titles (`manref_id`, `manref_sectionno`, `manref_text` and the same with `htm_`)
// are the rows' fields, without their padding blanks; a column's rows beyond the count are never read, so
// none is kept. The stated field widths (`htm_manref_id_fwidth`, `htm_manref_sectionno_fwidth`,
// `htm_manref_text_fwidth`) are field_widths. The local table is there only when a complete topic block was
// read, which stands for `havehtmmanrefs`. The file name's length is the string's own; no `lenfullnameqvhtm`
// is kept.
inline bool qvrefinitialised = false;
inline TopicTable built_in;
inline std::optional<TopicTable> local_manual;
inline std::string fullnameqvhtmmanfile;

inline const StateReset state_reset{[] {
  use_qvmanref = qvmanref_writetopicid = true;
  reset_values(qvrefinitialised, built_in, local_manual, fullnameqvhtmmanfile);
}};

// Reads a topic block from lines that next_line delivers until it returns false; nothing when it is corrupt.
// The block's date is not checked here: the build of the tables converts it.
std::optional<TopicTable> read_topic_block(const std::function<bool(std::string&)>& next_line);

// The date as in "31 January 2016". A date that is not eight digits with a month 01 to 12 is an internal
// error: the dates come from the program's own topics and from the topic block of the manual it installed.
std::string qvmrcdps(int date, Status& status);

// Builds both tables: the built-in one from the program's own list of topics, or from the list given (in the
// form of the local manual's topic block), which lets a test build the table from a damaged list.
void qvimanrefs(Status& status);
void qvimanrefs(Status& status, std::string_view list);

// The topics of the installed HTML manual. A corrupt one gives a warning and no table.
std::optional<TopicTable> qvreadhtmmanrefs(Status& status);

// The row (from 1) whose id is the one given, trailing blanks aside; 0 with an internal error when there is none.
int qvfindmanrefid(std::string_view id, Status& status);     // in the built-in table
int qvfindhtmmanrefid(std::string_view id, Status& status);  // in the local manual's table

// The row to print, and the warning lines (of at most 80 characters) that follow it when the user's copy of
// the manual may differ.
struct ChosenTopic {
  Topic topic;
  std::vector<std::string> warning;
};
ChosenTopic qvwhichmanref(std::string_view id, Status& status);

// The long form of a reference within a line length of 48 to 79 (0 means 79).
ReferenceLines qvfmtmrtts(const Topic& topic, bool write_topic_id, int line_length, int indent1, int indent2,
                          Status& status);

}  // namespace yarv::qvmanref
