// The Data Work file: the values of the coefficients in update formulas, kept from one pass of a midpoint or
// Gragg calculation for the updates of the next.
#include <vector>

#include "files/files.h"
#include "frame/frame.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/updated_values.h"
#include "statements/statements.h"

namespace yarv {
namespace {

// The SLC file takes further headers after the last one read.
void back_to_end_of_slc_file(std::string_view name, const Routine& routine) {
  Status& status = routine.status();
  clseq(zgslc1.unit, "keep", status);
  if (routine.failed()) return;
  if (!opflpn(zgslc1.unit, name, "wro", "unformatted", status)) {
    if (status.failed()) return routine.trace();
    // The file is no longer on its unit: the end of the run must neither finish nor close it.
    zgslc1.open = false;
    // This run wrote the file and closed it just now: that it cannot be opened again means it was taken away
    // from outside the run, which is no fault of the program, so no internal error is reported.
    return refuse_lost_run_file(routine, name, false, "E-Unable to open current SLC file for repositioning");
  }
  if (!endseq(zgslc1.unit, "header", status))
    fail_after_endseq(routine, "E-Could not go to end of SLC file", true);
}

void write_data_work_file(const SimulationSetup& setup, const Routine& routine) {
  Status& status = routine.status();
  // Two routines disagree here: the update of a coefficient says " (Storing coefficient values for update at
  // next step.)" after this line, the writer of the Data Work file only this line. We follow the writer, which
  // is the routine that writes the line: the second line would only say again what the first says.
  if (dqinc1::echo1) {
    qvto(R"(\n (Writing the Data Work file.))", status);
    if (routine.failed()) return;
  }
  const int record_words = qvbnf1("mmrdr", status);
  if (routine.failed()) return;
  const bool computed = dqinc1::docbc;
  const bool from_slc = !computed && zgpf1.ksint == 1;
  const int source = from_slc ? zgslc1.unit : zgun1.iwkun;
  {
    // The source is rewound without the echo of headers; a failure, which ends the run, leaves it off.
    const std::string echo(qveha());
    qvseha("off", status);
    if (!computed) qvrew(source, status);
    if (routine.failed()) return;
    qvseha(echo, status);
    if (routine.failed()) return;
  }
  int arguments_before = 0;
  for (int csno = 1; csno <= dqinc1::numcs; ++csno) {
    const int arguments = dqinc1::csnind(csno);
    const int first_argument = arguments_before + 1;
    arguments_before += arguments;
    const int record = dqinc1::dwkpos(csno);
    if (record <= 0) continue;
    // Neither check below can fail but by a fault of the program, so each is an internal error: the Auxiliary
    // Table file's reader takes at most seven arguments for a coefficient, and the sizing of the model's arrays
    // refuses one of more values than an int counts ("E-One array too large") before the first step. They keep
    // the chain's seven sizes from being written past and the count from wrapping. The second has the text of
    // the check on the real coefficient memory whichever the source: the values on the SLC and Interval Work
    // files were written from the model's arrays too.
    if (arguments > 7) return routine.internal_error("E-Too many arguments of a coefficient");
    Dimensions7 sizes{1, 1, 1, 1, 1, 1, 1};
    std::int64_t values = 1;
    for (int k = 0; k < arguments; ++k) {
      sizes[static_cast<std::size_t>(k)] = dqinc5::ssz(dqinc1::csstn(first_argument + k));
      // Held just past the integer range once beyond it, so that the product of seven sizes cannot wrap.
      values = std::min(values * sizes[static_cast<std::size_t>(k)],
                        std::int64_t{std::numeric_limits<int>::max()} + 1);
    }
    if (values > std::numeric_limits<int>::max()) return routine.internal_error("E-RCMEM size error");
    const auto count = static_cast<int>(values);
    // Room for at least one value, here and for the work array below: a coefficient over an empty set has no
    // values, and the memory it is copied into must still exist.
    if (computed) {
      dqinc4::allrcm("?", std::max(count, 1), status);
      if (!status.failed()) dqinc4::allicm("?", 1, status);
      if (routine.failed()) return;
      ssctri(csno, dqinc4::rcmem.slice(1, dqinc4::drcmem), dqinc4::icmem.slice(1, dqinc4::dicmem), status);
      if (routine.failed()) return;
      if (count > dqinc4::drcmem) return routine.internal_error("E-RCMEM size error");
      wr7rm(zgun1.dwkun, "dir", record, sizes, dqinc4::rcmem.slice(1, dqinc4::drcmem), kOnes7, sizes,
            record_words, status);
      if (routine.failed()) return;
      continue;
    }
    std::vector<float> work;
    if (!make_work_vector(routine, work, std::max<std::int64_t>(count, 1))) return;
    // The name under which the SLC and Interval Work files keep the coefficient, as their writers form it: four
    // digits, "****" from 10000 on.
    fgtr7c(source, numbered_header(csno), work, {sizes, kOnes7, sizes}, false, status);
    if (routine.failed()) return;
    wr7rm(zgun1.dwkun, "dir", record, sizes, work, kOnes7, sizes, record_words, status);
    if (routine.failed()) return;
  }
  if (from_slc) back_to_end_of_slc_file(setup.slc.name, routine);
}

}  // namespace

void zgwdwk(const SimulationSetup& setup, Status& status) {
  const Routine routine("ZGWDWK", status);
  // The texts of its echo line and of its reports, and the records of the files it reads, writes and opens again,
  // are memory of this routine: a lack of it is this routine's allocation failure, reported with its trace.
  with_work_arrays(routine, [&] { write_data_work_file(setup, routine); });
}

}  // namespace yarv
