// The levels values of the levels variables on the Solution file.
#include <array>

#include "files/files.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/internal/pointer_lists.h"
#include "multistep/internal/solution_records.h"
#include "multistep/solution_file.h"

namespace yarv {
namespace {

using namespace multistep;

constexpr float kNoLevels = 1.0E10f;
constexpr int kColumnTextLength = 77;

void write_levels_ha(int unit, std::span<const float> before, std::span<const float> after,
                     const std::vector<std::string>& available, const Routine& routine) {
  Status& status = routine.status();
  const int tlval = static_cast<int>(before.size());
  static constexpr std::array<int, 1> nothing{0};
  putiv(unit, "LV61", nothing, 1, {0, 0}, "No data here. Just a marker on the file.", status);
  if (status.failed()) return;
  put_strings(unit, "LVOK", available, 1,
              "VCLVC1(NUMBVC) - which var [header VARS] have levels results available", status);
  if (status.failed()) return;
  static constexpr std::array<float, 1> none{0.0f};
  putrv(unit, "LEVB", tlval > 0 ? before : none, 1, {tlval, 1},
        "Pre-sim levels results for all levels variables (cond+backs, inc exog)", status);
  if (status.failed()) return;
  putrv(unit, "LEVA", tlval > 0 ? after : none, 1, {tlval, 1},
        "Post-sim levels results for all levels variables (cond+backs, inc exog", status);
}

// One column of the STLV block: for every retained component its levels value, or the no-levels marker when
// its variable has no levels results. The index into the levels values moves over every component of a
// variable that has them, retained or not.
void write_levels_column(int unit, int column, const PointerList& retained, const std::vector<int>& flags,
                         int nret, std::span<const float> before, std::span<const float> after,
                         const Routine& routine) {
  Status& status = routine.status();
  static constexpr std::array<std::string_view, 3> kTexts{"Original (that is, pre-simulation) levels values",
                                                          "Final (that is, post-simulation) levels values",
                                                          "Changes in levels values"};
  if (!OutputRecord::tagged().integer(0).integer(column).write(unit, routine)) return;
  if (!OutputRecord::tagged().text(kTexts[static_cast<std::size_t>(column - 1)], kColumnTextLength).write(unit,
                                                                                                     routine)) {
    return;
  }
  wr1i1b(unit, retained.counts, 1, static_cast<int>(retained.counts.size()), status);
  if (!status.failed()) wr1i1b(unit, retained.list, 1, static_cast<int>(retained.list.size()), status);
  if (routine.failed()) return;
  // The room for the NRET values is taken first, so that a lack of memory is this routine's own failure.
  std::vector<float> values;
  if (!make_work_vector(routine, values, nret)) return;
  values.clear();
  std::size_t component = 0;
  std::int64_t level = 0;
  for (int b = 1; b <= dqinc1::numbvc; ++b) {
    const bool has_levels = dqinc1::vclvc1(b) == 'y';
    for (int k = 0; k < dqinc1::bvcncp(b); ++k, ++component) {
      // The flags were made for exactly these components (read_retained_components checks their number
      // against TBCOL), so this cannot fire; it keeps the walk from reading past the flags should that change.
      if (component >= flags.size()) return routine.fail("E-Cmpwk3Skip problem");
      if (flags[component] != 1) continue;
      if (!has_levels) {
        values.push_back(kNoLevels);
        continue;
      }
      const float pre = before[static_cast<std::size_t>(level + k)];
      const float post = after[static_cast<std::size_t>(level + k)];
      values.push_back(column == 1 ? pre : column == 2 ? post : post - pre);
    }
    if (has_levels) level += dqinc1::bvcncp(b);
  }
  if (std::ssize(values) != nret) return routine.fail("E-LevResXSkip problem");
  if (component != flags.size()) return routine.fail("E-Cmpwk3Skip problem");
  if (level != std::ssize(before)) return routine.fail("E-LvalSkip problem");
  wr1r1b(unit, values, 1, nret, status);
}

void write_levels_4b(int unit, std::span<const float> before, std::span<const float> after,
                     const std::vector<std::string>& available, const Routine& routine) {
  // Two descriptions disagree here: the list of this file's headers has no LV61 under "4b", the description of
  // this writer puts a record "LV61" first. We write it: as under "ha", it is the mark that the levels results
  // follow, here a name record with no data after it.
  if (!write_name_record(unit, "LV61", routine)) return;
  put_solution_strings(unit, "4b", "LVOK", available, 1, "", routine);
  if (routine.failed()) return;
  put_solution_reals(unit, "4b", "LINS", dqinc5::endsol.slice(1, dqinc5::tbcol), "", routine);
  if (routine.failed()) return;
  put_solution_reals(unit, "4b", "LEVB", before, "", routine);
  if (routine.failed()) return;
  put_solution_reals(unit, "4b", "LEVA", after, "", routine);
  if (routine.failed()) return;

  // The block of the cumulatively-retained components, laid out like the subtotal solutions.
  const std::optional<RetainedComponents> components = read_retained_components(routine);
  if (!components) return;
  const auto& [retained, flags] = *components;
  const int nret = static_cast<int>(retained.total());
  if (!write_name_record(unit, "STLV", routine)) return;
  if (!OutputRecord::tagged().integer(3).write(unit, routine)) return;
  if (!OutputRecord::tagged().integer(nret).write(unit, routine)) return;
  for (int column = 1; column <= 3 && !routine.failed(); ++column) {
    write_levels_column(unit, column, retained, flags, nret, before, after, routine);
  }
}

// The work of wrlsl4, whose trace line is the routine's.
void write_levels(const Routine& routine) {
  const std::string_view write_type = qvbas1::programslfilewritetype;
  if (write_type != "ha" && write_type != "4b") {
    return routine.internal_error({"E-Unexpected WriteType:", write_type});
  }
  const int unit = zgun1.slnun;
  const int numbvc = dqinc1::numbvc;
  const int tlval = dqinc5::tlval;
  // Mends: TLVAL beyond the levels arrays would stop the run at their index check, and TLVAL other than the
  // components of the variables marked 'y' would write levels values that do not line up with LVOK (and let
  // the STLV walk read past TLVAL before its own check); both are refused before anything is written, under
  // either write type.
  if (tlval < 0 || tlval > dqinc5::prelev.size() || tlval > dqinc5::pstlev.size()) {
    return routine.internal_error("E-TLVAL problem");
  }
  std::int64_t expected = 0;
  for (int b = 1; b <= numbvc; ++b) {
    if (dqinc1::vclvc1(b) == 'y') expected += dqinc1::bvcncp(b);
  }
  if (expected != tlval) return routine.internal_error("E-LvalSkip problem");
  // The marks are taken as a work vector, so that a lack of memory for them is this routine's own failure;
  // each holds one letter and needs no more.
  std::vector<std::string> available;
  if (!make_work_vector(routine, available, numbvc)) return;
  for (int b = 1; b <= numbvc; ++b) available[static_cast<std::size_t>(b - 1)].assign(1, dqinc1::vclvc1(b));
  const std::span<const float> before = tlval > 0 ? dqinc5::prelev.slice(1, tlval) : std::span<const float>();
  const std::span<const float> after = tlval > 0 ? dqinc5::pstlev.slice(1, tlval) : std::span<const float>();
  if (write_type == "ha") {
    write_levels_ha(unit, before, after, available, routine);
  } else {
    write_levels_4b(unit, before, after, available, routine);
  }
  routine.trace();
}

}  // namespace

void wrlsl4(Status& status) {
  const Routine routine("WRLSL4", status);
  // The marks are copied for their header, and the writers of the headers and records take memory of their
  // own: a lack of it anywhere in the writing is this routine's own allocation failure.
  with_work_arrays(routine, [&] { write_levels(routine); });
}

}  // namespace yarv
