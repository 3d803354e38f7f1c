// WRITE of one set to a Header Array, text or GAMS file, and of all sets with known elements.
#include <optional>

#include "files/files.h"
#include "textio/arrays/model_lists.h"
#include "textio/print/display.h"

namespace yarv {
namespace {

constexpr std::size_t kLongNameLength = 70;
constexpr int kNameLength = 12;

// The set's element names as a view of the table of names.
std::span<const FixedText<12>> names_of(const SetTablesView& tables, int set) {
  const auto s = static_cast<std::size_t>(set - 1);
  return tables.stel.subspan(static_cast<std::size_t>(tables.elad[s] - 1),
                             static_cast<std::size_t>(tables.ssz[s]));
}

bool within_tables(const SetTablesView& tables, int set) {
  const auto s = static_cast<std::size_t>(set - 1);
  return tables.ssz[s] >= 0 && tables.elad[s] >= 1 &&
         std::int64_t{tables.elad[s]} + tables.ssz[s] - 1 <= std::ssize(tables.stel);
}

// "(I4.4)": four digits with leading zeros.
std::optional<std::string> four_digits(int number) {
  if (number < 0 || number > 9999) return std::nullopt;
  const std::string digits = std::to_string(number);
  return concat(std::string(4 - digits.size(), '0'), digits);
}

bool header_is_taken(std::string_view header, int set, const SetDetailsView& details) {
  for (int other = 1; other <= details.numst; ++other) {
    if (other != set && icceq2(details.stelhd[static_cast<std::size_t>(other - 1)].view(), header))
      return true;
  }
  return false;
}

}  // namespace

namespace {

void write_one_set(char form, int unit, int set, const SetTablesView& tables, std::string_view header,
                   std::string_view long_name, const Routine& routine) {
  Status& status = routine.status();
  // The set number's range and the place of its names are checked to guard the unchecked indexing of the spans
  // below against a caller's fault.
  if (set < 1 || set > std::ssize(tables.stelst)) return routine.internal_error("E-SETNO problem");
  const char element_status = tables.stelst[static_cast<std::size_t>(set - 1)];
  if (element_status != 'k')
    return routine.internal_error({"E-Unexpected STELST ", std::string(1, element_status)});
  if (!within_tables(tables, set)) return routine.internal_error("E-Set outside the table of element names");
  const std::span<const FixedText<12>> names = names_of(tables, set);
  switch (form) {
    case 'h':
      putcv(unit, header, names, 1, static_cast<int>(names.size()), kNameLength, long_name, status);
      break;
    case 't':
      txwcar(unit, tables.stel, tables.elad[static_cast<std::size_t>(set - 1)],
             static_cast<int>(names.size()), kNameLength, HeaderAndLongName{header, long_name}, status);
      break;
    case 'g': zgwseg(unit, set, tables, status); break;
    default: return routine.internal_error("E-Unexpected FLFORM");
  }
}

}  // namespace

// The reason for refusing a set whose elements are not known is made as a string: a lack of memory for it, or
// for its report, is this routine's own allocation failure, with its report and its trace, not an end of the
// run past them.
void zgwse(char form, int unit, int set, const SetTablesView& tables, std::string_view header,
           std::string_view long_name, Status& status) {
  const Routine routine("ZGWSE", status);
  with_work_arrays(routine, [&] { write_one_set(form, unit, set, tables, header, long_name, routine); });
  routine.trace();
}

namespace {

void write_all_sets(char form, int unit, bool first_pass, bool postsim_pass3, const SetTablesView& tables,
                    const SetDetailsView& details, const Routine& routine) {
  Status& status = routine.status();
  if (!first_pass && !postsim_pass3)
    return routine.internal_error("E-Expect FSTPAS or PostsimPass3 to be true here");
  routine.say(R"(\n (Writing all sets with known elements.))");
  if (routine.failed()) return;
  if (form != 'h') return routine.internal_error("E-Unexpected FLFORM");
  // Guards the unchecked indexing of the spans below against a caller's fault.
  const auto count = static_cast<std::size_t>(details.numst);
  if (details.numst < 0 || tables.stelst.size() < count || tables.stnm.size() < count ||
      details.stlb.size() < count || details.stelhd.size() < count || details.stpostsim.size() < count) {
    return routine.internal_error("E-Set tables shorter than the number of sets");
  }
  const char pass_flag = first_pass ? 'n' : 'y';
  for (int set = 1; set <= details.numst; ++set) {
    const auto s = static_cast<std::size_t>(set - 1);
    if (tables.stelst[s] != 'k' || details.stpostsim[s] != pass_flag) continue;
    // The names are read from the table of element names at the set's place in it: a place and size that run
    // outside the table are a fault of the program, and would read past it.
    if (!within_tables(tables, set))
      return routine.internal_error("E-Set outside the table of element names");
    std::optional<std::string> header{std::string(trimmed(details.stelhd[s].view()))};
    if (header->empty()) header = four_digits(set);
    for (int number = set; header && header_is_taken(*header, set, details);) {
      number += details.numst;
      header = four_digits(number);
    }
    if (!header) {
      // A number of five digits or more does not fit the edit.
      qviwer(iostat::wrong_form, status);
      return routine.fail_as_reported();
    }
    const std::string long_name =
        concat("Set ", tables.stnm[s].view(), " ", details.stlb[s].trimmed()).substr(0, kLongNameLength);
    routine.say(" (Set '%t')", tables.stnm[s]);
    if (routine.failed()) return;
    const std::span<const FixedText<12>> names = names_of(tables, set);
    putcv(unit, *header, names, 1, static_cast<int>(names.size()), kNameLength, long_name, status);
    if (routine.failed()) return;
  }
}

}  // namespace

// The headers and long names are made as strings: a lack of memory for one is the writer's own allocation
// failure, with its report and its trace, not an end of the run past them.
void zgwase(char form, int unit, bool first_pass, bool postsim_pass3, const SetTablesView& tables,
            const SetDetailsView& details, Status& status) {
  const Routine routine("ZGWASE", status);
  with_work_arrays(routine,
                   [&] { write_all_sets(form, unit, first_pass, postsim_pass3, tables, details, routine); });
}

}  // namespace yarv
