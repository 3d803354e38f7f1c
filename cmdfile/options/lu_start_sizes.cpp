#include <algorithm>

#include "cmdfile/reader/option_values.h"
#include "cmdfile/run_options.h"
#include "cmdfile/statement_access.h"
#include "frame/common/zg48or.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgstmnz.h"

namespace yarv {

namespace {

// MA48 needs the first two arrays equally long, MA28 the last two.
void complete_sizes(bool use_ma48, StepwiseRoutine& routine) {
  auto& [mmnz, mmnz1, mmnz2] = zgstmnz;
  mmnz1 = std::max(mmnz1, mmnz);
  if (mmnz2 >= 0 && zg48or.use_original) {
    routine.say(R"(\n(Ignoring "start with mmnz2" statement since %t.) \x)",
                "are using original MA48 routines");
  }
  if (zg48or.use_original) {
    mmnz2 = mmnz1;
  } else if (mmnz2 < 0) {
    // With MA48 and no MMNZ statement, MMNZ2 starts as MMNZ1 rather than stay unset.
    mmnz2 = use_ma48 && mmnz >= 0 ? mmnz : mmnz1;
  }
  if (use_ma48) {
    mmnz = mmnz1;
  } else {
    mmnz1 = mmnz2 = std::max(mmnz1, mmnz2);
  }
}

}  // namespace

void zgsnz(bool use_ma48, Status& status) {
  StepwiseRoutine routine("ZGSNZ", status);
  // No caller code is taken, so "E-Unexpected CALLER" cannot arise: this program's start-up is the only caller.
  // The other programs that share the routine are not built, so all three statements are always read and the
  // report is always the one that names MMNZ2.
  zgstmnz = {};
  if (!qvcmdf()) return;
  // The words of the statements and the lines of the report are made on the heap: memory refused for one of
  // them is this routine's allocation failure, with its trace line, and not an exception past it.
  routine.with_work_arrays([&] {
    zgstmnz.mmnz2 = integer_value("start with MMNZ2 =", status).value_or(-1);
    zgstmnz.mmnz1 = integer_value("start with MMNZ1 =", status).value_or(-1);
    zgstmnz.mmnz = integer_value("start with MMNZ =", status).value_or(-1);
    if (std::max({zgstmnz.mmnz, zgstmnz.mmnz1, zgstmnz.mmnz2}) >= 0) {
      complete_sizes(use_ma48, routine);
      routine.say(R"(\n (%t with MMNZ=%i, MMNZ1=%i, MMNZ2=%i.))", zgmemwf::nzshm ? "Will start" : "Starting",
                  zgstmnz.mmnz, zgstmnz.mmnz1, zgstmnz.mmnz2);
    }
    if (const int other = cmgnck("start with"); other != 0) {
      mark_statement(other, 1, status);
      routine.refuse(R"(E-Unexpected "start with" statement)", R"(\n Unexpected statement.)");
    }
  });
}

}  // namespace yarv
