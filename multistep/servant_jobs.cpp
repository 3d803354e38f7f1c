// The master prepares each servant's directory: copies of its own files, and the files of the job.
#include <vector>

#include "closure/closure.h"
#include "files/files.h"
#include "frame/frame.h"
#include "frame/common/cplog1.h"
#include "frame/common/mslave.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/internal/servant_job_files.h"
#include "multistep/servants.h"

namespace yarv {
namespace {

using namespace multistep;

// Copies a file of the master, open or not, to the servant's name for it. An open file keeps its unit and its
// position, its buffer written out first (qvcpfl): the master goes on with it as before. As it is never closed for
// the copy, there is no reopening that could fail ("E-Could not reopen ...") and no going back to its end.
void copy_for_servant(std::string_view source, std::string_view target, const Routine& routine) {
  if (routine.status().failed()) return;
  qvcpfl(source, target, routine.status());
}

void copy_open_file(int unit, std::string_view target, std::string_view failure, const Routine& routine) {
  if (routine.status().failed()) return;
  const std::string name = file_name_of(unit);
  if (name.empty()) return routine.internal_error(failure);
  copy_for_servant(name, target, routine);
}

}  // namespace

namespace multistep {

void write_slave_top_solution_file(std::string_view name, bool accurate_run, const Routine& routine) {
  Status& status = routine.status();
  using namespace dqinc1;
  const int numcvc = dqinc1::numcvc;
  const int unit = new_unit("SLSWKU", status);
  if (routine.failed()) return;
  if (!opflpn(unit, name, "new", "unformatted", status)) {
    free_unit(unit, status);
    if (!routine.failed()) routine.fail("E-Unable to open Slave Top-Solution file");
    return;
  }
  const auto list = [](Array<int>& values) { return values.slice(1, values.size()); };
  wrptr(unit, "OREX", "ha", "Exogenous components (condensed only)", numcvc, excmp.slice(1, std::max(numcvc, 1)),
        dqinc5::texlst, list(dqinc5::exlst), status);
  if (!status.failed()) {
    wrptr(unit, "ORND", "ha", "Endogenous components (condensed only)", numcvc,
          endcmp.slice(1, std::max(numcvc, 1)), dqinc5::tndlst, list(dqinc5::endlst), status);
  }
  if (!status.failed()) {
    wrptr(unit, "SHCK", "ha", "Shocked components (condensed only)", numcvc, shcomp.slice(1, std::max(numcvc, 1)),
          dqinc5::tshlst, list(dqinc5::shlst), status);
  }
  std::vector<float> shocks;
  if (!status.failed()) make_work_vector(routine, shocks, dqinc5::mmshk);
  if (!status.failed()) {
    const int read = read_shock_values(zgun1.swkun, accurate_run ? "SHCI" : "SHOC", shocks, routine);
    if (!status.failed() && read != dqinc5::tshock) routine.internal_error("E-N1/TSHOCK problem");
  }
  for (const std::string_view marker : {std::string_view("SHOC"), std::string_view("SHCI")}) {
    if (status.failed() || (marker == "SHCI" && !accurate_run)) continue;
    OutputRecord record;
    record.text(marker);
    if (record.write(unit, routine)) wr1r1b(unit, shocks, 1, dqinc5::tshock, status);
  }
  if (!status.failed()) {
    const std::array<float, 1> harwell{zgpf1.harwell_u};
    putrv(unit, "UVAL", harwell, 1, {1, 1}, "UMA28", status);
  }
  if (status.failed()) {
    close_and_free(unit, "keep", status);
  } else {
    clnwhf(unit, "keep", status);
    free_unit(unit, status);
  }
  routine.trace();
}

}  // namespace multistep

namespace {

void prepare_jobs(const PassContext& context, const StepState& step, const RunOptions& options,
                  const SimulationSetup& setup, const Routine& routine) {
  Status& status = routine.status();
  // Two descriptions of this routine disagree on the master's Solution file: one has it write the set, subset
  // and shock headers there, the other nothing. We write nothing to it: the top of the Solution file (zgssim)
  // writes those headers once, the shocks at the first pass of the run and the sets and subsets then too or,
  // when the post-simulation job may add to them, in that job; written here as well, at every subinterval
  // and redo, each of them would be on the file more than once.

  // Restored after the last job only: a failure ends the run with the openings still quiet.
  const bool echo_openings = qvefo();
  qvsefo(false);
  const JobSettings settings{.ksint = zgpf1.ksint,
                             .attempt = context.kattmp,
                             .fractions = step.fractions,
                             .lhsnz1 = options.use_ma48 && zgpf1.reuse_pivots ? first_step_pivot_entries() : 0,
                             .use48 = options.use_ma48,
                             .lhs_sizes = {static_cast<int>(zgmnz::mmnz), static_cast<int>(zgmnz::mmnz1),
                                           static_cast<int>(zgmnz::mmnz2)}};
  const std::string sbt_suffix = qvsuf("sbt", status);
  // No caller code is taken, so "E-Unexpected CALLER:" cannot arise: the main program of this system is the only
  // caller, and its Auxiliary files are always of the kinds "axs" and "axt".
  const std::string axs_suffix = qvsuf("axs", status);
  const std::string axt_suffix = qvsuf("axt", status);
  if (routine.failed()) return;
  for (int k = 1; k <= 3; ++k) {
    if (!mslave::dokmstslbyslave[k]) continue;
    const mslave::ServantFiles& files = mslave::slavefiles[k];
    if (!zgslc1.open) return routine.internal_error("E-Expect SLCOP to be true");
    // A file that this run has open is copied under its name (copy_open_file): a unit with no file on it
    // here is a fault of the program, not of a file of the user.
    copy_open_file(zgslc1.unit, files.slc, "E-Expect the SLC file to be open", routine);
    if (!status.failed()) write_slave_set_file(files.set, routine);
    if (!status.failed()) write_slave_top_solution_file(files.swk, cplog1.accurate_run, routine);
    copy_for_servant(qvbas1::cmdfil, files.cmf, routine);
    copy_open_file(zgun1.axsun, concat(files.xs, axs_suffix), "E-Expect the AXS file to be open", routine);
    copy_open_file(zgun1.axtun, concat(files.xt, axt_suffix), "E-Expect the AXT file to be open", routine);
    // A new token for each job: the results of an earlier job, or of anybody else, are never taken for it.
    mslave::slavejobtoken[k] = random_token();
    if (mslave::slavejobtoken[k].empty() && !status.failed()) {
      return routine.fail("E-Unable to draw the random token of a servant's job");
    }
    if (!status.failed()) write_slave_job_file(files.job, k, settings, routine);
    // As above, for the work files that this run has open.
    if (zglg1.sbt_open) copy_for_servant(qvcfe(setup.names.swk, sbt_suffix), files.sbt, routine);
    copy_open_file(zgun1.pwkun, files.pwk, "E-Expect the PWK file to be open", routine);
    if (zglg1.iwk_open) copy_open_file(zgun1.iwkun, files.iwk, "E-Expect the IWK file to be open", routine);
    if (zglg1.ens_open) copy_open_file(zgun1.ensun, files.en0, "E-Expect the ENS file to be open", routine);
    if (zglg1.pns_open) copy_open_file(zgun1.pnsun, files.pns, "E-Expect the PNS file to be open", routine);
    // Last, of all the files above as they are now: the servant refuses a job whose files differ.
    if (!status.failed()) mslave::writeslaveinputchecksums(k, status);
    if (routine.failed()) return;
  }
  qvsefo(echo_openings);
}

}  // namespace

void zgwfsl(const PassContext& context, const StepState& step, const RunOptions& options,
            const SimulationSetup& setup, Status& status) {
  const Routine routine("ZGWFSL", status);
  // The names of the copies, the job's token and the lists of the Inputs file are texts made on the heap: a lack
  // of memory for any of them is this routine's allocation failure, with its trace line, and what has been
  // written stays in place, as after any other failure here.
  with_work_arrays(routine, [&] { prepare_jobs(context, step, options, setup, routine); });
}

}  // namespace yarv
