// The Slave Output file, by which a servant's results reach its master.
#include <algorithm>
#include <utility>

#include "files/files.h"
#include "frame/common/mslave.h"
#include "frame/common/zgbas1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/internal/servant_job_files.h"
#include "multistep/internal/servant_processes.h"
#include "multistep/servants.h"

namespace yarv {
namespace {

constexpr std::string_view kUnit = "SLOUN ";

Array<float>& updated_copy(int kmstsl) {
  return kmstsl == 1 ? dqinc7::ucmemud5 : kmstsl == 2 ? dqinc7::ucmemud6 : dqinc7::ucmemud7;
}

std::string copy_name(int kmstsl) { return concat("UcmemUD", qvaitc(kmstsl + 4)); }

// Calculation k's plane of the accumulated results, (component, column).
std::span<float> results_of(int kmstsl) {
  Array<float, 3>& mstsol = dqinc5::mstsol;
  const std::int64_t plane = mstsol.extent(1) * mstsol.extent(2);
  return mstsol.slice((kmstsl - 1) * plane + 1, plane);
}

MatrixSize declared_results() {
  return {static_cast<int>(dqinc5::mstsol.extent(1)), static_cast<int>(dqinc5::mstsol.extent(2))};
}

}  // namespace

void zgwslo(Status& status) {
  const Routine routine("ZGWSLO", status);
  const int k = mslave::thisslavekmstsl;
  // The name of the file, its records and the texts of its headers and messages (the report of an internal
  // error among them) take memory: a lack of it is this routine's allocation failure, reported with its
  // trace, and the file is still closed and its unit given back.
  int unit = 0;
  with_work_arrays(routine, [&] {
    // The start-up takes only calculations 1 to 3 for a servant (-servant1 to -servant3), so any other number
    // here, which would pick no copy and no plane of the results, is a fault of the program.
    if (k < 1 || k > 3) return routine.internal_error("E-Unexpected ThisSlaveKMSTSL");
    // The copy of the updated coefficients is looked for before the file is made, not after its first two
    // headers: the failure is the same, and no file that lacks UCMX is left in the servant's directory.
    if (dqcomp::numcp > 0 && updated_copy(k).size() < dqinc7::ducmemudx) {
      return routine.internal_error({"E-Expect ", copy_name(k), " to be allocated"});
    }
    unit = new_unit(kUnit, status);
    if (routine.failed()) {
      unit = 0;
      return;
    }
    if (!opflpn(unit, mslave::thisslaveoutputfile, "new", "header", status)) {
      if (!routine.failed()) routine.fail("E-Unable to open Slave Output file");
      return;
    }
    // The job's token comes first, so that the master takes these results only for the job it gave.
    multistep::put_job_token(unit, mslave::thisslavejobtoken, status);
    if (!status.failed()) {
      putrm(unit, "MSTS", results_of(k), declared_results(), {dqinc5::tbcol, dqinc5::nsubto + 1},
            "MSTSOL results from servant", status);
    }
    if (!status.failed()) {
      const std::array<float, 3> ratios{zgbas1::maxresidrat1wholesim, zgbas1::maxresidrat2wholesim,
                                        zgbas1::maxresidrat3wholesim};
      putrv(unit, "MXRR", ratios, 1, {3, 1}, "MaxResidRatxWholeSim results (x=1,2,3) from servant", status);
    }
    if (!status.failed() && dqcomp::numcp > 0) {
      putrv(unit, "UCMX", updated_copy(k).slice(1, dqinc7::ducmemudx), 1, {dqinc7::ducmemudx, 1},
            concat(copy_name(k), " results from servant"), status);
    }
    // Closed as a newly written Header Array file, its headers listed and checked for repeats, as the other
    // files between master and servant are. This writer never repeats a header, so the check is never seen to
    // refuse the file, and no test can tell this close from a plain one.
    if (!status.failed()) {
      clnwhf(unit, "keep", status);
      if (!status.failed()) free_unit(std::exchange(unit, 0), status);
    }
  });
  // A unit whose opening failed, or that was given up part way, holds no file any more or a file as far as it
  // was written; either way it is given back.
  if (unit != 0) close_and_free(unit, "keep", status);
  routine.trace();
}

namespace {

// Reads servant k's file on a unit that it takes from the pool; the unit is left for the caller to close and
// give back (0 when none was taken).
void read_output(int kmstsl, int& unit, const Routine& routine) {
  Status& status = routine.status();
  if (!multistep::ended_well(mslave::slaveend[kmstsl])) {
    routine.say(R"(\n \%\% The servant of multi-step calculation %i has not ended\x\n   %t)", kmstsl,
                "with exit code 0, so its results are not used.");
    if (!routine.failed()) routine.fail("E-Servant job has not ended well");
    return;
  }
  // A Slave Output file that is not there is told as such by the open below; its checksum is looked for only
  // when there is a file to check.
  if (qvflexst(mslave::slavefiles[kmstsl].output)) {
    mslave::checkslavechecksums(kmstsl, status);
    if (routine.failed()) return;
  }
  unit = new_unit(kUnit, status);
  if (routine.failed()) {
    unit = 0;
    return;
  }
  if (!opflpn(unit, mslave::slavefiles[kmstsl].output, "old", "header", status)) {
    if (!routine.failed()) routine.fail("E-Unable to open Slave Output file");
    return;
  }
  const std::string token = multistep::get_job_token(unit, status);
  if (!status.failed() && (token.empty() || token != mslave::slavejobtoken[kmstsl])) {
    Status own;
    close_and_free(std::exchange(unit, 0), "keep", own);
    routine.say(R"(\n \%\% The Slave Output file "%t"\x\n   %t, so it is not used.)",
                mslave::slavefiles[kmstsl].output,
                token.empty() ? "carries no token of a job" : "carries the token of another job");
    if (!routine.failed()) routine.fail("E-Slave Output file is not from this job");
    return;
  }
  if (!status.failed()) {
    getrmc(unit, "MSTS", results_of(kmstsl), declared_results(), {dqinc5::tbcol, dqinc5::nsubto + 1}, status);
  }
  std::array<float, 3> ratios{};
  if (!status.failed()) getrmc(unit, "MXRR", ratios, {3, 1}, {3, 1}, status);
  if (!status.failed()) {
    zgbas1::maxresidrat1wholesim = std::max(zgbas1::maxresidrat1wholesim, ratios[0]);
    zgbas1::maxresidrat2wholesim = std::max(zgbas1::maxresidrat2wholesim, ratios[1]);
    zgbas1::maxresidrat3wholesim = std::max(zgbas1::maxresidrat3wholesim, ratios[2]);
  }
  if (!status.failed() && dqcomp::numcp > 0) {
    Array<float>& copy = updated_copy(kmstsl);
    if (copy.size() < dqinc7::ducmemudx) {
      copy.allocate(std::int64_t{dqinc7::ducmemudx}, status);
      if (status.failed()) return routine.fail_as_reported();
    }
    getrmc(unit, "UCMX", copy.slice(1, dqinc7::ducmemudx), {dqinc7::ducmemudx, 1}, {dqinc7::ducmemudx, 1},
           status);
  }
  if (routine.failed()) return;
  close_and_free(std::exchange(unit, 0), "keep", status);
}

}  // namespace

// Only the servant that was given the job, and has ended with exit code 0, has results: its file carries the
// job's token, and is as the servant wrote it. The header sizes must be exactly those of this run's results: a
// file that does not fit is refused, never taken in part.
void zgrslo(int kmstsl, Status& status) {
  const Routine routine("ZGRSLO", status);
  // The names of the files, the records read and the texts of the messages (the report of an internal error
  // among them) take memory: a lack of it is this routine's allocation failure, reported with its trace, and
  // the file is still closed and its unit given back.
  int unit = 0;
  with_work_arrays(routine, [&] {
    // The master reads only the calculations 1 to 3 that it gave to servants: another number, which would
    // pick no copy and no plane of the results, is a fault of the program.
    if (kmstsl < 1 || kmstsl > 3) return routine.internal_error("E-Unexpected KMSTSL");
    read_output(kmstsl, unit, routine);
  });
  if (unit != 0) close_and_free(unit, "keep", status);
  routine.trace();
}

}  // namespace yarv
