// The step solution of one results column around the backsolves: built from the linear solution and the
// shocks into the condensed variables before them, collected from all condensed and backsolved variables
// after them.
#include "files/files.h"
#include "frame/frame.h"
#include "frame/common/cpdbl1.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog5.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/step_results.h"
#include "statements/statements.h"

namespace yarv {
namespace {

// The values of one class of a condensed variable's components go to the positions that its list names, or
// to all of them.
class ClassWalk {
 public:
  explicit ClassWalk(const Array<int>& list) : list_(list) {}

  template <class Put>
  void apply(int count, int components, Put put) {
    for (int k = 1; k <= count; ++k) put(count == components ? k : list_(next_ + k));
    if (count != components) next_ += count;
  }

 private:
  const Array<int>& list_;
  int next_ = 0;
};

// FULSOL is sized from the same statuses and counts as the layouts below, so one that is too short is the
// program's fault: it is reported in order rather than written past. The same holds for the checks of its room
// in zgspdv and zgcmpv, and for the count of values read back from the current-step subtotals file, which this
// run wrote itself.
void check_solution_lengths(const Routine& routine) {
  if (dqinc5::fulsol.size() < std::max(dqinc1::totcol, dqinc5::tbcol)) {
    routine.internal_error("E-FULSOL too short");
  }
}

// Reads back an array that the step before the redo wrote to the current-step subtotals file.
void read_kept(int unit, std::string_view size_name, std::span<float> values, int expected, const Routine& routine) {
  const int count = r1r1bd(unit, size_name, values, 1, routine.status());
  if (routine.failed()) return;
  if (count != expected) routine.internal_error("E-Unexpected number of values on CSTSUN");
}

void compare_with_total(std::span<const float> subtotal, const Array<float>& total, int count,
                        std::string_view what, std::string_view failure, const Routine& routine) {
  bool differ = false;
  // The lines are made on the heap: memory refused for one is this routine's allocation failure, with its trace.
  with_work_arrays(routine, [&] {
    for (int i = 1; i <= count; ++i) {
      if (subtotal[static_cast<std::size_t>(i - 1)] == total(i)) continue;
      routine.say(concat(what, " differ at position %i."), i);
      differ = true;
    }
  });
  if (differ && !routine.failed()) routine.fail(failure);
}

}  // namespace

void fulsln() {
  using namespace dqinc1;
  ClassWalk endogenous(dqinc5::endlst), exogenous(dqinc5::exlst), shocked(dqinc5::shlst);
  int row = 0;
  int shock = 0;
  int offset = 0;
  for (int v = 1; v <= numcvc; ++v) {
    const int components = cvcncp(v);
    endogenous.apply(endcmp(v), components, [&](int k) { dqinc5::fulsol(offset + k) = dqinc5::cumcol(++row, 1); });
    exogenous.apply(excmp(v), components, [&](int k) { dqinc5::fulsol(offset + k) = 0.0f; });
    shocked.apply(shcomp(v), components, [&](int k) { dqinc5::fulsol(offset + k) = dqinc5::shock(++shock); });
    offset += components;
  }
}

void zgfssb(int column, Status& status) {
  const Routine routine("ZGFSSB", status);
  int row = 0;
  int shocked = 0;
  for (int j = 1; j <= dqinc1::totcol; ++j) dqinc5::fulsol(j) = 0.0f;
  // Every endogenous and shocked column is counted, so that the count checks below see them all, but no value
  // is read past the TOTROW rows and TSHOCK shocks that are there.
  for (int j = 1; j <= dqinc1::totcol; ++j) {
    const char kind = dqinc5::shenv(j, 1);
    if (kind == 'n') {
      if (++row <= dqinc1::totrow) dqinc5::fulsol(j) = dqinc5::cumcol(row, column);
    } else if (kind == 's') {
      ++shocked;
      if (shocked <= dqinc5::tshock && dqinc5::shenv(j, column) == 's') dqinc5::fulsol(j) = dqinc5::shock(shocked);
    }
  }
  // The reports of the checks are made on the heap: memory refused for them is this routine's allocation
  // failure, with its trace.
  with_work_arrays(routine, [&] {
    tsteqi(row, dqinc1::totrow, "E 1 360", status);
    if (!status.failed()) tsteqi(shocked, dqinc5::tshock, "E 2 360", status);
  });
  routine.trace();
}

void zgspdv(char action, Status& status) {
  const Routine routine("ZGSPDV", status);
  if (action != 'b' && action != 'c') return routine.internal_error("E-Unexpected ACTION");
  std::int64_t position = 0;
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    const char stat = dqinc1::vcstat(vcno);
    if (stat != 'b' && stat != 'c' && stat != 'B') continue;
    const int size = zgcvsiz(ArrayKind::variable, vcno, status);
    if (routine.failed()) return;
    const bool selected = stat == 'c' || (action == 'b' && stat == 'b');
    if (!selected) continue;
    // The variables' components lie one after another in FULSOL, which was sized for them: a fault of the
    // program if they do not fit, and read past it otherwise.
    if (position + size > dqinc5::fulsol.size()) return routine.internal_error("E-FULSOL too short");
    zg1datcv(ArrayKind::variable, vcno, dqinc5::fulsol.slice(position + 1, size), {}, status);
    if (routine.failed()) return;
    position += size;
  }
}

void zgcmpv(Status& status) {
  const Routine routine("ZGCMPV", status);
  std::int64_t position = 0;
  for (int vcno = 1; vcno <= dqinc1::numvc; ++vcno) {
    const char stat = dqinc1::vcstat(vcno);
    // A variable of status 'B' neither gives values nor moves the position: the step results hold the
    // variables of status 'b' and 'c' alone (dqinc5::tbcol components, the layout of the backsolved-variable
    // table that zgcbsl accumulates by), so a place left for it would shift every result after it onto the
    // wrong component and run past the results' length.
    if (stat != 'b' && stat != 'c') continue;
    const int size = zgcvsiz(ArrayKind::variable, vcno, status);
    if (routine.failed()) return;
    // As above: FULSOL was sized for these components.
    if (position + size > dqinc5::fulsol.size()) return routine.internal_error("E-FULSOL too short");
    zgcuvtv(ArrayKind::variable, vcno, false, dqinc5::fulsol.slice(position + 1, size), 1, {}, 1, status);
    if (routine.failed()) return;
    position += size;
  }
}

void zgpbu(int column, const PassContext& context, const OptionalFile& step_subtotals, Status& status) {
  const Routine routine("ZGPBU", status);
  if (context.kpass == 1 && zgpf1.kmstsl == 1) {
    dqinc5::tbcol = static_cast<int>(inttot(dqinc1::numbvc, dqinc1::bvcncp, status));
    if (routine.failed()) return;
  }
  check_solution_lengths(routine);
  if (routine.failed()) return;
  const bool redo = cplog2.redo_step;
  const int totcol = dqinc1::totcol;
  const int tbcol = dqinc5::tbcol;
  const double ratio = cpdbl1.step_ratio;
  if (column == 1) {
    if (!redo) {
      fulsln();
      if (cplog1.approx_run) {
        for (int i = 1; i <= totcol; ++i) dqinc5::cpfsol(i) = dqinc5::fulsol(i);
        for (int i = 1; i <= tbcol; ++i) dqinc5::cpmsol(i) = dqinc5::mstsol(i, 1, 1);
      }
    } else {
      for (int i = 1; i <= totcol; ++i) dqinc5::fulsol(i) = static_cast<float>(dqinc5::cpfsol(i) * ratio);
      for (int i = 1; i <= tbcol; ++i) dqinc5::mstsol(i, 1, 1) = dqinc5::cpmsol(i);
    }
  } else {
    // The step's subtotals are kept only when a step of the approximate run can be redone.
    const bool keep_subtotals = cplog1.approx_run && cplog5.redo_steps;
    // The file is asked for before the column's solution is formed, not after it: a missing file must leave
    // FULSOL and the running results of this column as they were, and a step that cannot be kept for a redo
    // is not worth solving.
    if ((redo || keep_subtotals) && !step_subtotals.produced) {
      return routine.internal_error("E-Expect Current step subtotals work file (CSTSUN) to be open");
    }
    const int unit = step_subtotals.unit;
    const std::int64_t column_start = (column - 1) * dqinc5::mstsol.extent(1) + 1;
    std::span<float> running = dqinc5::mstsol.slice(column_start, tbcol);
    // The two arrays are kept under the limits that the reads name in their messages, MMNCOL and MBNCOL:
    // FULSOL (MBNCOL long) and the column of MSTSOL are taken at those lengths, or at their own if shorter.
    const std::span<float> kept_solution =
        dqinc5::fulsol.slice(1, std::min<std::int64_t>(dqinc5::mmncol, dqinc5::fulsol.size()));
    const std::span<const float> kept_running =
        dqinc5::mstsol.slice(column_start, std::min<std::int64_t>(dqinc5::mbncol, dqinc5::mstsol.extent(1)));
    if (!redo) {
      zgfssb(column, status);
      if (routine.failed()) return;
      if (keep_subtotals) {
        wr1r1b(unit, kept_solution, 1, totcol, status);
        if (routine.failed()) return;
        wr1r1b(unit, kept_running, 1, tbcol, status);
        if (routine.failed()) return;
      }
    } else {
      read_kept(unit, "MMNCOL", kept_solution, totcol, routine);
      if (routine.failed()) return;
      const bool check = zgdebg::debg(131) && column == 2;
      if (check) {
        compare_with_total(dqinc5::fulsol.slice(1, totcol), dqinc5::cpfsol, totcol, "FULSOL,CPFSOL",
                           "E-FULSOL (subtotal 1) and CPFSOL are different", routine);
        if (routine.failed()) return;
      }
      for (int i = 1; i <= totcol; ++i) dqinc5::fulsol(i) = static_cast<float>(dqinc5::fulsol(i) * ratio);
      // Read into room of their own, so that a failed read leaves the column's running results as they were.
      std::vector<float> kept;
      if (!make_work_vector(routine, kept, std::int64_t{tbcol} + 1)) return;
      read_kept(unit, "MBNCOL", kept, tbcol, routine);
      if (routine.failed()) return;
      std::copy_n(kept.begin(), tbcol, running.begin());
      if (check) {
        compare_with_total(running, dqinc5::cpmsol, tbcol, "MSTSOL,CPMSOL",
                           "E-MSTSOL (subtotal 1) and CPMSOL are different", routine);
        if (routine.failed()) return;
      }
    }
  }
  zgspdv('c', status);
  routine.trace();
}

}  // namespace yarv
