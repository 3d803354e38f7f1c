// The accuracy summary of the overall results of a simulation of several subintervals, from the accuracy
// records that the extrapolation reports kept for the XAC-retained components.
#include <new>

#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/accuracy.h"
#include "multistep/extrapolation.h"
#include "multistep/internal/accuracy_faces.h"
#include "multistep/internal/pointer_lists.h"

namespace yarv {
namespace {

int digit(const Routine& routine, char character, int highest) {
  const int value = character - '0';
  // The accuracy records were written by this run's extrapolation reports, one digit in each place up
  // to its highest code: another character is a fault of the program.
  if (value < 0 || value > highest) {
    routine.internal_error({"E-Unexpected accuracy record character ", std::string(1, character)});
    return -1;
  }
  return value;
}

// Counts the records of the XAC-retained components.
bool tally_records(int machf, ConvergenceTallies& tallies, const Routine& routine) {
  Status& status = routine.status();
  if (!zgmemwf::iscndwkfil) {
    routine.internal_error("E-Expect ISCNDWKFIL to be true");
    return false;
  }
  if (!zgmemwf::slxoncndwk) {
    routine.internal_error("E-Expect SLXONCNDWK to be true");
    return false;
  }
  // A list of other than TSXLST component numbers is "E-LISTUS problem". This run wrote the list and set TSXLST
  // to its length, so another length is a fault of the program. The list is read into room for every component
  // rather than for TSXLST entries, so that a longer list too reaches that count check and is reported as the
  // internal error it is, instead of being refused for want of room; the flags of the walk below need a place
  // for every component anyway.
  const multistep::PointerList xac = multistep::read_cnd_list("SLXR", dqinc5::tsxlst, "E-LISTUS problem", routine);
  if (routine.failed()) return false;
  std::vector<int> retained;
  try {
    retained = multistep::component_flags(xac, routine);
  } catch (const std::bad_alloc&) {
    qvaerr(iostat::allocation_failed, status);
    routine.fail_as_reported();
    return false;
  }
  if (routine.failed()) return false;
  // The records were allocated for every component of the variables the list is read for; fewer would be a
  // fault of the program, reported here rather than read outside them.
  if (std::ssize(retained) > dqinc5::vnfga.size()) {
    routine.internal_error("E-LISTUS problem");
    return false;
  }
  for (int i = 1; i <= std::ssize(retained); ++i) {
    if (retained[static_cast<std::size_t>(i - 1)] == 0) continue;
    const FixedText<6>& record = dqinc5::vnfga(i);
    const int linearised = digit(routine, record[1], machf);
    const int levels = digit(routine, record[3], machf);
    const int code = digit(routine, record[5], kConvergenceCodes);
    if (linearised < 0 || levels < 0 || code < 1) {
      // As in digit(): a record that gives no code is a fault of the program.
      if (!status.failed()) routine.internal_error("E-Unexpected convergence code in accuracy record");
      return false;
    }
    ++tallies.by_figures[static_cast<std::size_t>(linearised)];
    ++tallies.by_levels_figures[static_cast<std::size_t>(levels)];
    const auto c = static_cast<std::size_t>(code);
    ++tallies.count[c];
    tallies.least_figures[c] = std::min(tallies.least_figures[c], linearised);
  }
  return true;
}

}  // namespace

namespace {

// The work of zgwoas, whose trace line is the routine's.
void summarise(const Routine& routine) {
  Status& status = routine.status();
  if (zgpf1.nmstsl != 3) return;
  const int machf = qvbnf1("machf", status);
  if (routine.failed()) return;
  tstlei(machf, kLastFigureIndex, "E 1 861", status);
  if (routine.failed()) return;
  const bool on_file = zglg1.xac_open;
  const char destination = on_file ? 'b' : 't';
  const int unit = on_file ? zgun1.slxun : 0;

  ConvergenceTallies tallies;
  tallies.reset(machf);
  if (!tally_records(machf, tallies, routine)) return;

  routine.say_to(destination, unit, R"(\n-----------------------------------------------------\x\n ACCURACY SUMMARY FOR OVERALL RESULTS)");
  if (routine.failed()) return;
  std::array<std::string, kConvergenceCodes + 1> labels;
  const SummaryRequest summary{.destination = destination,
                               .unit = unit,
                               .summary = true,
                               .levels = true,
                               .keep = true,
                               .type = "ov"};
  zgwexs(summary, machf, tallies, labels, status);
  if (routine.failed()) return;
  routine.say_to(destination, unit, R"(\n (The summary above covers %s.)\n)",
                 on_file || zgrcw1.automatic_accuracy ? "the XAC-retained variables" : "all endogenous variables");
  if (routine.failed()) return;
  multistep::judge_faces("end", 'v', tallies.by_levels_figures, tallies.by_levels_figures, zgpf1.nsubint,
                         zgpf1.nsubint, status);
  if (routine.failed()) return;
  routine.say_to(destination, unit, R"( END OF ACCURACY SUMMARY FOR OVERALL RESULTS\x\n------------------------------------------------------)");
  routine.trace();
}

}  // namespace

void zgwoas(Status& status) {
  const Routine routine("ZGWOAS", status);
  // The lines of the summary and the texts of its checks are made on the heap: a lack of memory for them is
  // this routine's allocation failure.
  with_work_arrays(routine, [&] { summarise(routine); });
}

}  // namespace yarv
