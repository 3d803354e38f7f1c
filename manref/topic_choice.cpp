#include <algorithm>

#include "manref/internal/topics.h"

namespace yarv::qvmanref {
namespace {

constexpr std::string_view warning_start =
    "  The reference given above is for the version of QVMANUAL.HTM dated";
constexpr std::string_view archive_line = "    " YARV_MANUAL_ARCHIVE ".";

const Topic* find_topic(const TopicTable& table, std::string_view id) {
  const auto row = std::find_if(table.rows.begin(), table.rows.end(),
                                [&](const Topic& topic) { return same_text(topic.id, id); });
  return row == table.rows.end() ? nullptr : &*row;
}

std::vector<std::string> missing_copy_warning() {
  return {std::string(warning_start),
          concat("  ", qvmrcdps(built_in.date), ". A local copy of QVMANUAL.HTM was not found. Download"),
          "  the appropriate version at:", std::string(archive_line)};
}

std::vector<std::string> edition_warning() {
  return {std::string(warning_start),
          concat("  ", qvmrcdps(built_in.date), ". The local file"),
          concat("    ", fullnameqvhtmmanfile),
          concat("  is dated ", qvmrcdps(local_manual->date), " and may be significantly different at the"),
          "  given reference. Download the appropriate version at:",
          std::string(archive_line)};
}

}  // namespace

ChosenTopic qvwhichmanref(std::string_view id, Status& status) {
  const Topic* own = find_topic(built_in, id);
  if (!own) {
    Routine("QVFindManRefID", status).internal_error(concat("E-ManRef identifier not found:", id));
    peret("QVWhichManRef");
    return {};
  }
  if (!local_manual) return {*own, missing_copy_warning()};

  // Even a manual of the same date is searched by id: its rows need not stand where the built-in ones do.
  const Topic* local = find_topic(*local_manual, id);
  if (local && local_manual->date == built_in.date) return {*local, {}};
  if (local && icceq2(local->title, own->title)) return {{own->id, local->section, own->title}, {}};
  return {*own, edition_warning()};
}

}  // namespace yarv::qvmanref
