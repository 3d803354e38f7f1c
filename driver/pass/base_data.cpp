// A run that starts from an existing Equations file takes its sets and coefficients from that run's SLC file.
#include "driver/internal/shared_steps.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgtpei.h"
#include "frame/common/zgtpsi.h"
#include "frame/common/zgun1.h"

namespace yarv::driver {

void take_sets_from_old_run(Run& run) {
  const int unit = zgun1.bcvun;
  BaseDataCounts counts;
  YARV_CALL(counts = zgntb1(unit, errmes));
  // A table is made anew only when it has too few rows: one made anew to the file's count would lose the
  // labels, files and post-simulation flags of the model's own sets, which the SLC file does not give again,
  // and the spare rows kept for the extra statements.
  if (dqinc5::mmnst < counts.nstf) YARV_CALL(dqinc5::allst("d", counts.nstf, errmes));
  if (dqinc5::mmnss < counts.nssf) YARV_CALL(dqinc5::allss("d", counts.nssf, errmes));
  YARV_CALL(incpar(counts.nstf, dqinc5::mmnst, "MMNST", errmes));
  // The subsets are checked as the sets are, so that both tables are known to hold the file's rows.
  YARV_CALL(incpar(counts.nssf, dqinc5::mmnss, "MMNSS", errmes));
  // No sets pass runs on this path, so nothing else counts the subsets: the file's count is taken, as zgszub
  // takes the file's count of sets. zgrtb1 reads the subset tables to this count and refuses any other.
  dqinc5::numss = counts.nssf;
  zgtpsi.nssmp = counts.nssmpf;
  if (dqinc6::dssmp < counts.nssmpf) YARV_CALL(dqinc6::allssm("d", counts.nssmpf, errmes));
  YARV_CALL(incpar(counts.nssmpf, dqinc6::dssmp, "DSSMP", errmes));

  int elements = 0;
  YARV_CALL(elements = zgrtb1(unit, counts.nstf, errmes));
  YARV_CALL(zgszub('e', counts.nstf, errmes));
  // The file's names go into the table with one spare place after them. The table's room is what is compared,
  // not the number of names in use: the file's names replace those, so only the room tells whether they fit.
  if (dqinc3::mmel < elements + 1) YARV_CALL(dqinc3::allel("d", elements + 1, errmes));
  YARV_CALL(zgrtb2(unit, rdste2, errmes));
}

void take_coefficients_from_old_run(Run& run) {
  YARV_CALL(zgrwcv('r', 'b', zgun1.bcvun, run.setup.names.old_slc, errmes));
  YARV_CALL(clseq(zgun1.bcvun, "keep", errmes));
  zglg1.bcv_open = false;
}

}  // namespace yarv::driver
