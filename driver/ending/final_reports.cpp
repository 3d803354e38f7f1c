// The reports and last checks at the end of a run, and the orderly stop.
#include <cmath>

#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "frame/common/fqnz2.h"
#include "frame/common/mslave.h"
#include "frame/common/orsng.h"
#include "frame/common/shsolcheck1.h"
#include "frame/common/shsolcheck2.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zglg1.h"
#include "frame/common/zglowacc.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgnzbg.h"
#include "frame/frame.h"
#include "manref/manref.h"

namespace yarv::driver {
namespace {

// Processor seconds above which the time spent on the sparse-LU arrays is worth a remark.
constexpr float notable_compression_time = 150.0f;
constexpr float notable_reallocation_time = 200.0f;

void advise_on_compressions(Run& run) {
  if (!qvbas1::pgknowscputimes || qvbas1::totalcpuforcompressionsma48a <= notable_compression_time) return;
  say(run,
      R"(\n Total CPU time for compressions %t %r seconds.\x\n  You might like to consider not allowing compressions\n%t)",
      "in MA48A was about", qvbas1::totalcpuforcompressionsma48a,
      "   (though larger values of MMNZ may then be needed).");
  YARV_CALL(qvmanref::manreftt("qvd5.5.2.1", "[See section 5.2.1 of QVD-5.]", errmes));
}

void advise_on_reallocations(Run& run) {
  say(run,
      R"(\n \%\% ADVICE. During this run MMNZ,MMNZ1 were\x\n      reallocated %i times. This may have\n %t.)",
      zgmnz::numnwalnz, "   slowed down this run considerably");
  const float seconds = qvbas1::totalcpuforreallocatesma48;
  if (qvbas1::pgknowscputimes && seconds > (debg(178) ? 0.0f : notable_reallocation_time)) {
    say(run, R"(  These reallocations added about %r seconds to\x\n   the total CPU time for this run.)",
        seconds);
  }
  say(run,
      R"(  We strongly suggest that you include an appropriate\x\n    statement of the form %t\n    %t.)",
      R"("start with mmnz = <value> ;")", "  in your Command file");
  YARV_CALL(qvmanref::manreftt("qvd3.13.3", "[See section 13.3 of QVD-3.]", errmes));
  say(run, "  [Be guided by the minimum values shown just above.]");
}

void advise_on_lhs_sizes(Run& run) {
  if (!run.options.use_ma48) fqnz2.minnz2 = fqnz2.minnz1;
  const std::string third = qvpitc(fqnz2.minnz2, errmes);
  check(run);
  say(run, R"(\n (Minimum values for successful completion seem to be:\x\n   MMNZ=%i, MMNZ1=%i, MMNZ2=%t.))",
      fqnz2.minnz, fqnz2.minnz1, third);
  if (qvbas1::compressma48a != "no") {
    say(run, R"(  (But if you reset these parameters,\n %t)", "   ideally set them a few percent higher.)");
  }
  if (zgmnz::numnwalnz > 0) advise_on_reallocations(run);
}

void report_memory_used(Run& run) {
  // The report file is asked for here rather than kept from the start of the run: only the options of the
  // start-up (the command line's and the options screen's) open or close it, so it is the same file by now.
  if (const OptionalUnit report = qvrpt(); report.on) {
    const auto write = [&](std::string_view format, std::int64_t value) {
      qvtog('f', report.unit, {format}, {value}, errmes);
      check(run);
    };
    write("MINNZ = %i", fqnz2.minnz);
    write("MINNZ1 = %i", fqnz2.minnz1);
    write("MINNZ2 = %i", fqnz2.minnz2);
    write("NUMNWALNZ = %i", zgmnz::numnwalnz);
    write("MMNZUSE = %i", zgnzbg.mmnz);
    write("MMNZ1USE = %i", zgnzbg.mmnz1);
    write("MMNZ2USE = %i", zgnzbg.mmnz2);
    if (qvbas1::pgknowscputimes) {
      write("TotalCPUForReallocatesMA48 = %i", static_cast<std::int64_t>(qvbas1::totalcpuforreallocatesma48));
    }
  }
  estimate_memory(run, largest_lhs_sizes(), largest_lhs_sizes());
  say(run, R"( [The likely maximum memory used in this run has \n%t.]\n)",
      R"(   been reported earlier - search for "most memory")");
}

void warn_about_convergence(Run& run) {
  if (zgmemwf::usemvwk) YARV_CALL(dqinc5::zgarmv(true, errmes));
  YARV_CALL(zgwmve(errmes));
  if (zgmemwf::usemvwk) YARV_CALL(dqinc5::zgwdmv(errmes));
}

[[noreturn]] void fail_as_structurally_singular(Run& run) {
  say(run, R"(\n \%\% LHS Matrix was structurally singular and have\n%t.)",
      "   modified one or more equations in order to solve the model");
  YARV_CALL(qvmanref::manreftt("qvd3.15.2", "[See section 15.2 of QVD-3.]", errmes));
  say(run,
      R"(  Check the LOG file to see the details.\x\n  Keep this in mind when looking at the simulation\n%t\n)",
      "   results and updated data.");
  keep_results_despite_failure();
  fail(run, "E-LHS Structurally Singular");
}

void report_largest_residual(Run& run) {
  using namespace zgbas1;
  maxresidratwholesim =
      std::fmax(std::fmax(maxresidrat1wholesim, maxresidrat2wholesim), maxresidrat3wholesim);
  say(run, R"(\n Maximum residual ratio %t is %r\n)",
      mslave::isslave ? "from this servant" : "across whole simulation", maxresidratwholesim);
}

// The messages below are written with a scratch status, whose failure the run ignores. Memory refused for
// their lines is not reported in the status but thrown: that too is a failure of the message alone, and the
// run ends as it would have after it.
void report_shock_check_problem(Run& run) {
  write_as_memory_allows([] { tell(" "); });
  for (const std::string& line : shsolcheck2.lines) {
    if (!is_blank(line)) write_as_memory_allows([&] { tell("%t", line); });
  }
  write_as_memory_allows([] { tell(" [Size of error is %r.]", shsolcheck1.error); });
  if (shsolcheck1.count > 1) {
    write_as_memory_allows([] {
      Status scratch;
      qvto2("There were a total of %i such errors during the run.",
            "The information above relates to the first of these.", " ", " ", shsolcheck1.count, 0, scratch);
    });
  }
  write_as_memory_allows([] { tell("%t above probably indicates a bug in this program.", "Sorry, the"); });
  if (!debg(30)) internal_error(run, "E-Shock/Solution check problem");
  write_as_memory_allows([] { tell(" [Suppress the associated fatal error.]"); });
}

void sign_off_as_servant(Run& run) {
  Status scratch;
  YARV_TRY(mslave::writeslavefinishedfile(scratch));
  // The formatter refuses a status that holds an error: a failed finished file would stop the run there, so
  // the elapsed time is then not reported.
  if (!run.repmastservelapsed || scratch.failed()) return;
  write_as_memory_allows([&] {
    qvrelaps({concat("Elapsed time for servant to do this ", qvaitc(zgpf1.npass), "-pass calculation is:")},
             qvbas1::runstart, scratch);
  });
}

}  // namespace

Phase final_reports(Run& run) {
  const float now = qvcpu();
  if (zgpf1.report_cpu) say(run, " [Total CPU is %r seconds.]", now - run.timers.run.cpu);
  if (mslave::isslave) return Phase::finish;
  YARV_CALL(zgcdfe(run.data_files, run.context.files, errmes));
  advise_on_compressions(run);
  if (simulating()) advise_on_lhs_sizes(run);
  if (simulating() || run.actions.equations_without_simulation) report_memory_used(run);
  // The setting of the simulation, as for the checks after each subinterval: the switch of the attempt may
  // have been turned off since, and the problems those checks found would go unreported.
  if (several_subintervals()) warn_about_convergence(run);
  YARV_CALL(zgerwa(errmes));
  if (zglowacc.too_low) YARV_CALL(zgface("veryend", errmes));
  return Phase::finish;
}

void finish(Run& run) {
  if (orsng.modified) fail_as_structurally_singular(run);
  if (simulating()) report_largest_residual(run);
  if (mslave::isslave) zglg1.solution_complete = zglg1.xac_complete = true;
  if (debg(95)) qvhmem("at the end");
  keep_or_delete_run_files(run);
  check(run);
  if (simulating() && zgpf1.warn_equations) YARV_CALL(fqrens(run.nwensalloksubint, errmes));
  if (shsolcheck1.found) report_shock_check_problem(run);
  if (mslave::isslave) {
    // What the servant read during its job must still be as its master wrote it, or its results are not sound.
    YARV_CALL(mslave::checkslaveinputs(false, errmes));
    // The master reads the results as soon as it learns that the servant has finished.
    YARV_CALL(commit_result_files(errmes));
    // The checksums of the results as they now are let the master refuse a file that was changed after this.
    YARV_CALL(mslave::writeslavechecksums(run.setup.names.solution, errmes));
    sign_off_as_servant(run);
  }
  qvstop(errmes);
}

}  // namespace yarv::driver
