// The results that can be written only when the whole simulation is over.
#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "files/files.h"
#include "frame/common/dolevl.h"
#include "frame/common/mslave.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgun1.h"

namespace yarv::driver {
namespace {

template <class Write>
void without_header_echo(Run& run, Write write) {
  const std::string_view echo = qveha();
  set_header_echo(run, false);
  write();
  qvseha(echo, errmes);
  check(run);
}

void summarise_overall_accuracy(Run& run) {
  if (zgmemwf::usefgawk) YARV_CALL(dqinc5::zgarfga(true, errmes));
  YARV_CALL(zgwoas(errmes));
  if (zgmemwf::usefgawk) YARV_CALL(dqinc5::dalfga());
}

void close_three_calculations(Run& run) {
  if (zglg1.solution_open) YARV_CALL(qvwiacs("w", errmes));
  // Two descriptions of LINA disagree: the Solution file's layout asks only for debug flag 116, the end-of-run
  // order of the main program also for levels results. LINA is written here and by nothing else, so the main
  // program's own condition is the one followed.
  if (zglg1.solution_open && run.options.levels_results && debg(116)) {
    without_header_echo(run, [&] {
      YARV_CALL(putrv(zgun1.slnun, "LINA", dqinc5::endsol, 1, {dqinc5::tbcol, 1},
                      "Linear solution accumulated (including shocked components)", errmes));
    });
  }
  if (!mslave::isslave) YARV_CALL(zgcshs("end", run.step.fractions, errmes));
}

void write_levels_results(Run& run) {
  YARV_CALL(zgfnlv("post", false, errmes));
  if (run.options.levels_results) without_header_echo(run, [&] { YARV_CALL(wrlsl4(errmes)); });
  if (dqcomp::numcp > 0) process_complementarities(run, "end");
}

}  // namespace

Phase closing_results(Run& run) {
  if (simulating() && zgpf1.nsubint > 1 && !mslave::isslave) summarise_overall_accuracy(run);
  if (simulating() && zgpf1.nmstsl == 3) close_three_calculations(run);
  if (dolevl.wanted && !mslave::isslave) write_levels_results(run);
  return Phase::final_reports;
}

}  // namespace yarv::driver
