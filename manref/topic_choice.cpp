#include <algorithm>

#include "manref/internal/topics.h"

namespace yarv::qvmanref {
namespace {

constexpr std::size_t warning_width = 80;
constexpr std::string_view warning_start =
    "  The reference given above is for the version of QVMANUAL.HTM dated";
constexpr std::string_view archive_line = "    " YARV_MANUAL_ARCHIVE ".";

int find_row(const TopicTable& table, std::string_view id, std::string_view trace_name,
             std::string_view message, Status& status) {
  const auto row = std::find_if(table.rows.begin(), table.rows.end(),
                                [&](const Topic& topic) { return same_text(topic.id, id); });
  if (row != table.rows.end()) return static_cast<int>(row - table.rows.begin()) + 1;
  // The refusal's text is made from the id: a lack of memory for it, or for the notice, is this search's
  // allocation failure, with its trace, and not an end of its caller past it.
  const Routine routine(trace_name, status);
  with_work_arrays(routine, [&] { routine.internal_error({message, id}); });
  return 0;
}

std::vector<std::string> cut(std::vector<std::string> lines) {
  for (std::string& line : lines) line.resize(std::min(line.size(), warning_width));
  return lines;
}

std::vector<std::string> missing_copy_warning() {
  return cut({std::string(warning_start),
              concat("  ", built_in.printable_date, ". A local copy of QVMANUAL.HTM was not found. Download"),
              "  the appropriate version at:", std::string(archive_line)});
}

std::vector<std::string> edition_warning() {
  return cut({std::string(warning_start), concat("  ", built_in.printable_date, ". The local file"),
              concat("    ", fullnameqvhtmmanfile),
              concat("  is dated ", local_manual->printable_date, " and may be significantly different at the"),
              "  given reference. Download the appropriate version at:", std::string(archive_line)});
}

// The work of qvwhichmanref, under its routine.
ChosenTopic choose(std::string_view id, const Routine& routine) {
  Status& status = routine.status();
  const int row = qvfindmanrefid(id, status);
  if (routine.failed()) return {};
  const Topic& own = built_in.rows[row - 1];
  if (!local_manual) return {own, missing_copy_warning()};

  // A manual of the same date lists the same topics in the same order. One that is shorter than the program's
  // own list cannot be of its edition; its missing rows are taken from the program's list.
  if (local_manual->date == built_in.date) {
    if (row > std::ssize(local_manual->rows)) return {own, {}};
    const Topic& local = local_manual->rows[row - 1];
    return {{own.id, local.section, local.title}, {}};
  }

  // Another edition that lacks the topic makes every reference to it fail.
  const int local_row = qvfindhtmmanrefid(id, status);
  if (routine.failed()) return {};
  const Topic& local = local_manual->rows[local_row - 1];
  if (icceq2(local.title, own.title)) return {{own.id, local.section, own.title}, {}};
  return {own, edition_warning()};
}

}  // namespace

int qvfindmanrefid(std::string_view id, Status& status) {
  return find_row(built_in, id, "QVFindManRefID", "E-ManRef identifier not found:", status);
}

int qvfindhtmmanrefid(std::string_view id, Status& status) {
  static const TopicTable none;
  return find_row(local_manual ? *local_manual : none, id, "QVFindHTMManRefID",
                  "E-HTM_ManRef identifier not found:", status);
}

ChosenTopic qvwhichmanref(std::string_view id, Status& status) {
  const Routine routine("QVWhichManRef", status);
  if (!use_qvmanref) {
    routine.internal_error("E-USE_QVMANREF is FALSE");
    return {};
  }
  // The row chosen and the warning lines are texts of their own: a lack of memory for them is this routine's
  // allocation failure, with its trace.
  ChosenTopic chosen;
  with_work_arrays(routine, [&] { chosen = choose(id, routine); });
  return chosen;
}

}  // namespace yarv::qvmanref
