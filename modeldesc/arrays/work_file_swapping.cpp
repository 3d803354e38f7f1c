/*
 * Moves large simulation arrays out to work files and back, so that their memory can be given up
 * in between. A WorkFile begins at the first block of its unit and passes one block per call, so
 * blocks must be read in the order in which they were written; the writing and restoring routines
 * share the move_ functions to keep that order. Flags in zgmemwf say for each family of arrays
 * whether its file is used. Values are written before their arrays are shrunk or freed, and arrays
 * are allocated before they are read into. Counts such as tbcol, tlval and tnummv stay in memory
 * and must still hold when the arrays are restored.
 */
#include "modeldesc/work_file_swapping.h"

#include <algorithm>
#include <optional>

#include "files/files.h"
#include "frame/common/zgmemwf.h"
#include "modeldesc/simulation_arrays.h"

namespace yarv::dqinc5 {
namespace {

// Moves blocks of values to or from a work file, from its start. After the first failure, which it
// traces, every further call does nothing.
class WorkFile {
 public:
  enum Direction { writing, reading };

  // The routine is kept by reference and must outlive this object.
  WorkFile(const Routine& routine, int unit, Direction direction)
      : routine_(routine), unit_(unit), direction_(direction) {
    qvrew(unit_, routine_.status());
    routine_.trace();
  }

  // Writes `count` values, or reads the next block. Returns the number moved. With a `mismatch`
  // status, a block of another length is that internal error.
  template <class Values>
  int move(Values&& values, int count, std::string_view mismatch = {}) const {
    // Handing back `count` after a failure lets a caller that stores the result, as move_summary
    // does with tnummv, keep the value it had.
    if (routine_.status().failed()) return count;
    const int moved = transfer(values, count);
    if (!routine_.failed() && moved != count && !mismatch.empty()) routine_.internal_error(mismatch);
    return moved;
  }

 private:
  // Reading does not use `count`: the number that the read reports is returned, and move compares
  // it. Writing returns `count` itself, so a mismatch can only arise on reading.
  int transfer(std::span<float> values, int count) const {
    if (direction_ == reading) return rd1r1(unit_, values, 1, routine_.status());
    wr1r1(unit_, values, 1, count, routine_.status());
    return count;
  }

  int transfer(std::span<int> values, int count) const {
    if (direction_ == reading) return rd1i1(unit_, values, 1, routine_.status());
    wr1i1(unit_, values, 1, count, routine_.status());
    return count;
  }

  int transfer(Texts values, int count) const {
    if (direction_ == reading) return rd1c1(unit_, values, 1, routine_.status());
    // An empty list has no first text whose address could be taken, hence the null pointer.
    wr1c1(unit_,
          ConstTexts(values.size() > 0 ? values[0].data() : nullptr, values.size(),
                     static_cast<std::size_t>(values.length())),
          1, count, routine_.status());
    return count;
  }

  const Routine& routine_;
  int unit_;
  Direction direction_;
};

constexpr std::string_view kWrongColumnLength = "E-NHERE,TBCOL problem";

// The first extent varies fastest in storage, then the subtotal, then the calculation. With 10
// components and a second extent of 3, subtotal 2 of calculation 2 starts at ((1 * 3) + 1) * 10 +
// 1 = 41.
std::span<float> mstsol_column(int subtotal, int calculation) {
  const std::int64_t length = mstsol.extent(1);
  return mstsol.slice(((calculation - 1) * mstsol.extent(2) + subtotal - 1) * length + 1, length);
}

// The calculation varies fastest in the file, unlike in storage. readpartmstsol computes block
// numbers from this order, so the two must change together.
void move_mstsol(const Routine& routine, WorkFile::Direction direction, int count) {
  const WorkFile file(routine, zgmemwf::mstsolwkun, direction);
  for (int subtotal = 1; subtotal <= mmsbt + 1; ++subtotal) {
    for (int calculation = 1; calculation <= dmstsl; ++calculation)
      file.move(mstsol_column(subtotal, calculation), count);
  }
}

bool resize_mstsol(const Routine& routine, int length) {
  dall_mstsol();
  all_mstsol(length, routine.status());
  return !routine.failed();
}

// The list is as long as `count` values of every column would make, and takes them from the array's start in
// storage order: with columns longer than `count`, what is listed for one column runs on into the next. A
// second write without a restore in between meets the array at first extent 1, holding fewer values than that:
// the list then stops at the array's end rather than reading past it.
void show_mstsol(const Routine& routine, int count) {
  // The product is formed in 64 bits before it is capped. For a count of 5, mmsbt 2 and dmstsl 3
  // it is 45, but at first extent 1 the array holds 1 * 3 * 3 = 9 values, and 9 are listed.
  const std::int64_t values = std::min(std::int64_t{count} * (mmsbt + 1) * dmstsl, mstsol.size());
  qvtoar('t', 0, mstsol, 1, static_cast<int>(values), 1, routine.status());
  routine.trace();
}

// Decides whether lstsol takes part. Writing and restoring must be given the same method, or the
// restore would look for blocks that were not written.
bool keeps_last_step(std::string_view method) {
  return method.starts_with("midpt") || method.starts_with("gragg");
}

void move_step_solutions(const Routine& routine, WorkFile::Direction direction, int count,
                         std::string_view method) {
  const WorkFile file(routine, zgmemwf::sol1wkun, direction);
  file.move(fulsol, count);
  file.move(cpmsol, count);
  if (!keeps_last_step(method)) return;
  const std::int64_t length = lstsol.extent(1);
  // Columns count from 0 here: with a length of 10, column 2 starts at entry 21.
  for (int column = 0; column <= mmsbt; ++column) file.move(lstsol.slice(column * length + 1, length), count);
}

// Gives lstsol, if the method has one, a new length.
bool renew_last_step(const Routine& routine, std::string_view method, int length) {
  // The new lstsol is filled with kNoSolutionYet, so its old values survive only if they were
  // written beforehand.
  if (keeps_last_step(method)) {
    dall_lstsol();
    all_lstsol(length, routine.status());
  }
  return !routine.failed();
}

void move_summary(const Routine& routine, WorkFile::Direction direction) {
  if (!zgmemwf::usemvwk) return;
  const WorkFile file(routine, zgmemwf::mvwkun, direction);
  // On reading, the length of the block replaces tnummv, and the later blocks are asked for with
  // that number; on writing it stays the same.
  for (Array<float>* values : {&mvmaxp, &mvmaxc, &mvmeap, &mvmeac}) tnummv = file.move(*values, tnummv);
  file.move(mvsint, tnummv);
  file.move(mvxtpc, tnummv);
}

void move_accuracy_codes(const Routine& routine, WorkFile::Direction direction) {
  if (zgmemwf::usefgawk) tvnfga = WorkFile(routine, zgmemwf::fgawkun, direction).move(vnfga, tvnfga);
}

// The simulation arrays go to their work file in three parts, each written just before its arrays are shrunk
// or freed and read just after they are allocated again.
void move_levels(const WorkFile& file) {
  // With no levels there are no blocks for them, and the next part comes first in the file. Writer
  // and reader both skip them, provided tlval has not changed in between.
  if (tlval <= 0) return;
  for (Array<float>* values : {&prelev, &pstlev, &prelvi, &pstlvi})
    file.move(*values, tlval, "E-NHERE,TLVAL problem");
}

void move_cumulative_solutions(const WorkFile& file) {
  file.move(endsol, tbcol, kWrongColumnLength);
  file.move(pndsol, tbcol, kWrongColumnLength);
}

void move_column_arrays(const WorkFile& file, int columns) {
  const std::string_view mismatch = "E-NHERE,TOTCOL problem";
  file.move(lhsmap, columns, mismatch);
  file.move(cpfsol, columns, mismatch);
  file.move(cpxnap, columns, mismatch);
  file.move(cpshap, columns, mismatch);
}

// The column arrays that the factorisation and solve do without.
ArrayGroup spared_columns() {
  // Only the four arrays that move_column_arrays handles have their values saved. The other six
  // come back newly allocated, without what they held.
  return {env, bgset1, sbset1, xshock, xshoc2, xshoc3, lhsmap, cpxnap, cpshap, cpfsol};
}

}  // namespace

void zgwdmstsol(int count, bool debug, Status& status) {
  const Routine routine("ZGWDMSTSOL", status);
  if (debug) show_mstsol(routine, count);
  if (status.failed() || !zgmemwf::usemstsolwk) return;
  move_mstsol(routine, WorkFile::writing, count);
  // The array is shrunk only after every block was written, so a failed write does not cost the
  // values in memory.
  if (!status.failed()) resize_mstsol(routine, 1);
}

void zgarmstsol(bool read_back, int count, bool debug, Status& status) {
  const Routine routine("ZGARMSTSOL", status);
  // The full length is restored even when nothing is to be read back; the array then starts
  // afresh.
  if (zgmemwf::usemstsolwk && resize_mstsol(routine, mbncol) && read_back)
    move_mstsol(routine, WorkFile::reading, count);
  if (debug && !status.failed()) show_mstsol(routine, count);
}

void readpartmstsol(int subtotal, int calculation, std::span<float> work, Status& status) {
  const Routine routine("ReadPartMSTSOL", status);
  if (std::ssize(work) < tbcol) return routine.internal_error("E-DimWorkArray is too small");
  if (calculation < 1 || calculation > dmstsl || subtotal < 1 || subtotal > nsubto + 1) {
    return routine.internal_error("E-ThisSubto or ThisMSTSL out of expected range");
  }
  if (!zgmemwf::usemstsolwk) {
    for (int component = 1; component <= tbcol; ++component)
      work[static_cast<std::size_t>(component - 1)] = mstsol(component, subtotal, calculation);
    return;
  }
  const WorkFile file(routine, zgmemwf::mstsolwkun, WorkFile::reading);
  // Blocks are read one over the other into `work` until the wanted one is left there. With dmstsl
  // 3, subtotal 2 and calculation 1 are block (2 - 1) * 3 + 1 = 4, so four blocks are read.
  for (int block = (subtotal - 1) * dmstsl + calculation; block > 0; --block) file.move(work, tbcol);
}

void zgwdsol1(int count, std::string_view method, Status& status) {
  if (!zgmemwf::usesol1wk) return;
  const Routine routine("ZGWDSOL1", status);
  move_step_solutions(routine, WorkFile::writing, count, method);
  if (status.failed()) return;
  dall_sol1(status);
  // fulsol and cpmsol are freed, whereas lstsol stays allocated with length 1.
  if (!routine.failed()) renew_last_step(routine, method, 1);
}

void zgarsol1(bool read_back, std::string_view method, Status& status) {
  const Routine routine("ZGARSOL1", status);
  if (!zgmemwf::usesol1wk) return;
  // This release accepts arrays that are already freed, so the restore works whether or not
  // zgwdsol1 ran before it.
  dall_sol1(status);
  if (routine.failed()) return;
  all_sol1(mbncol, status);
  if (routine.failed() || !renew_last_step(routine, method, mbncol)) return;
  if (read_back) move_step_solutions(routine, WorkFile::reading, tbcol, method);
}

void zgwmvk(Status& status) { move_summary(Routine("ZGWMVK", status), WorkFile::writing); }

void zgrmvk(Status& status) { move_summary(Routine("ZGRMVK", status), WorkFile::reading); }

void zgwdmv(Status& status) {
  if (!zgmemwf::usemvwk) return;
  zgwmvk(status);
  if (!status.failed()) dallmv(status);
  Routine("ZGWDMV", status).trace();
}

void zgarmv(bool read_back, Status& status) {
  if (!zgmemwf::usemvwk) return;
  dallmv(status);
  // tnummv from the time of writing sets the length, with at least one entry when there are no
  // movements.
  if (!status.failed()) allmv(std::max(tnummv, 1), status);
  if (!status.failed() && read_back) zgrmvk(status);
  Routine("ZGARMV", status).trace();
}

void zgwfga(Status& status) { move_accuracy_codes(Routine("ZGWFGA", status), WorkFile::writing); }

void zgrfga(Status& status) { move_accuracy_codes(Routine("ZGRFGA", status), WorkFile::reading); }

// zgwfga leaves vnfga allocated, so the old array is released here before the new one is made.
void zgarfga(bool read_back, Status& status) {
  if (!zgmemwf::usefgawk) return;
  dalfga();
  allfga(std::max(tvnfga, 1), status);
  if (!status.failed() && read_back) zgrfga(status);
  Routine("ZGARFGA", status).trace();
}

void zgwdsimwk(int columns, bool write, Status& status) {
  if (!zgmemwf::usesimwk) return;
  const Routine routine("ZGWDSIMWK", status);
  // The file is opened only when writing, so each use of it below stands behind `write`. Without
  // `write` the arrays are given up and their values are lost.
  std::optional<WorkFile> file;
  if (write) {
    file.emplace(routine, zgmemwf::simwkun, WorkFile::writing);
    move_levels(*file);
    if (status.failed()) return;
  }
  // Shrinking the levels arrays before the next part is written means their values must already be
  // in the file.
  alllva(1, 0, status);
  if (routine.failed()) return;
  if (write) move_cumulative_solutions(*file);
  if (status.failed() || !with_array_list(routine, [&] { return free_group(routine, {endsol, pndsol}); }))
    return;
  if (write) move_column_arrays(*file, columns);
  if (!status.failed()) with_array_list(routine, [&] { return free_group(routine, spared_columns()); });
}

// There is no switch to skip reading, so zgwdsimwk must have written the file first, with the same
// `columns`: a block of another length is an internal error.
void zgarsimwk(int columns, Status& status) {
  if (!zgmemwf::usesimwk) return;
  const Routine routine("ZGARSIMWK", status);
  const WorkFile file(routine, zgmemwf::simwkun, WorkFile::reading);
  if (status.failed()) return;
  alllva(std::max(tlval, 1), 0, status);
  if (routine.failed()) return;
  move_levels(file);
  if (status.failed() || !with_array_list(routine, [&] {
        return allocate_group(routine, {endsol, pndsol}, mbncol);
      }))
    return;
  move_cumulative_solutions(file);
  // mmncol still holds the length from allmnc, so the columns return at full size although only
  // `columns` values are read into the saved ones.
  if (status.failed() ||
      !with_array_list(routine, [&] { return allocate_group(routine, spared_columns(), mmncol); }))
    return;
  move_column_arrays(file, columns);
}

}  // namespace yarv::dqinc5
