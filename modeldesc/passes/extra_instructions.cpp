#include "exprs/exprs.h"
#include "modeldesc/extra_instructions.h"

#include "modeldesc/internal/set_support.h"
#include "modeldesc/subsets.h"

namespace yarv {
namespace {

constexpr std::string_view kExtraStatement = "dq";

int carry_out_subset(const Routine& routine, const SetContext& context) {
  Status& status = routine.status();
  const SubsetIdentification subset = zgrssi(context.axsun, false, status);
  if (routine.failed()) return 0;
  if (subset.complement == 'C') {
    zgssc(kExtraStatement, context, subset.ssno, subset.litsn, status);
  } else if (subset.kind == 'n') {
    zgniss(kExtraStatement, context, subset.ssno, status);
  } else if (subset.kind == 'i') {
    zgiss(kExtraStatement, context, subset.ssno, status);
  } else {
    routine.internal_error("E-Unexpected SETTP");
  }
  routine.trace();
  return subset.ssno;
}

}  // namespace

SubsetIdentification zgrssi(int unit, bool step_back, Status& status) {
  const Routine routine("ZGRSSI", status);
  // The record is read into memory of its own: a lack of it is this routine's allocation failure.
  SubsetIdentification subset{};
  with_work_arrays(routine, [&] {
    InputRecord record = untagged_record(unit);
    const SubsetIdentification read{record.integer(), record.character(), record.integer(), record.character()};
    if (look_ahead_failed(routine, unit, record)) return;
    if (step_back) qvbsp(unit, 1, status);
    subset = read;
  });
  routine.trace();
  return subset;
}

int zgdeac(std::string_view action, const SetContext& context, const TransferSwitches& transfers, bool lowmem,
           Status& status) {
  const Routine routine("ZGDEAC", status);
  if (action != "ss" && action != "tr") {
    // Only the program's own instruction file and the main program can bring another code here. The text
    // (the code cut to its 2 characters) is made in place, so that the refusal asks for no memory before
    // the notice: what it takes is only that of the lines of the notice and the trace.
    routine.internal_error(
        joined<status_width>({"E-CALLER=zg. Unexpected ACTP:", action.substr(0, 2)}).trimmed());
  } else if (lowmem) {
    routine.internal_error("E-Cannot work when LOWMEM is true");
  } else if (action == "ss") {
    return carry_out_subset(routine, context);
  } else {
    zgtrhd(kExtraStatement, context, transfers, status);
    routine.trace();
  }
  return 0;
}

}  // namespace yarv
