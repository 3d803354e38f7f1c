// Messages and echo settings that several phases share.
#include "driver/internal/shared_steps.h"

namespace yarv::driver {

void stamp_time(Run& run, std::string_view what) {
  if (debg(240)) say(run, "%t -- starting %t", qvtdc(), what);
}

void report_elapsed(Run& run, std::string_view caption, const Timer& timer) {
  qvrelaps({caption}, timer.clock, errmes);
  check(run);
}

// Without the report no second reading of the processor time is taken: it would serve nothing, and the first,
// at the start of the activity, has already told the run that it knows its processor times.
void report_times(Run& run, std::string_view activity, const Timer& timer) {
  if (!zgpf1.report_cpu) return;
  report_times(run, activity, timer, qvcpu());
}

void report_times(Run& run, std::string_view activity, const Timer& timer, float now) {
  if (!zgpf1.report_cpu) return;
  say(run, "[CPU for %t is %r seconds.]", activity, now - timer.cpu);
  report_elapsed(run, concat("Elapsed time for ", activity, " is:"), timer);
}

void set_header_echo(Run& run, bool on) {
  qvseha(on ? "on" : "off", errmes);
  check(run);
}

// With memory shared the multi-step results wait on their work file between the phases that use them, so the
// listing brings them back and puts them back after it.
void list_cumulative_solution(Run& run, std::string_view when) {
  const auto list = [&](std::string_view what, int column) {
    say(run, "%t, after %t.", what, when);
    const int first = 1 + (column - 1) * dqinc5::dim1_mstsol;
    YARV_CALL(qvtoar('t', 0, dqinc5::mstsol, first, dqinc5::tbcol, 1, errmes));
  };
  fetch_results(run);
  list("Cumulative solution", 1);
  if (dqinc5::nsubto > 0) list("Subtotal number 1", 2);
  park_results(run);
}

// Two routines' descriptions disagree on a failure in the run set-up before the LOG is settled there: the way
// out counts every entry from the set-up on as one after the line was written, the early failures as ones
// before it. We follow the early failures: the line is written only when the LOG is settled (settle_log), so
// without it here the report file of such a run would never name its LOG.
void report_log_file(Run& run) {
  if (run.log_reported) return;
  run.log_reported = true;
  // A LOG named on the command line and not opened yet is opened, and named, as the run stops.
  if (command_line_log_pending) return;
  YARV_TRY(qvlfrp(errmes));
}

}  // namespace yarv::driver
