#include "multistep/updated_values.h"

#include <cstdint>

#include "frame/common/zgpf1.h"
#include "frame/common/zgtpri.h"
#include "modeldesc/modeldesc.h"
#include "multistep/extrapolation.h"
#include "statements/statements.h"

namespace yarv {

namespace {

void lay_out_updated_values(const Routine& routine) {
  Status& status = routine.status();
  std::int64_t total = 0;
  for (int csno = 1; csno <= dqinc1::numcs; ++csno) {
    dqinc1::ucwkst(csno) = 0;
    if (dqinc1::csiufm(csno) != 'y') continue;
    dqinc1::ucwkst(csno) = static_cast<int>(total + 1);
    total += zgcvsiz(ArrayKind::coefficient, csno, status);
    if (routine.failed()) return;
    // The positions are integers: a model whose updated values would overflow them is refused here rather
    // than left to wrap.
    if (total >= machine::max_int) return routine.fail("E-Too many values of updated coefficients");
  }
  dqinc1::ucwkst(dqinc1::numcs + 1) = static_cast<int>(total);
}

}  // namespace

void zgucwkst(Status& status) {
  const Routine routine("ZGUCWKST", status);
  if (!zgtpri.runtss) return;
  // Its refusal of a layout too long and the reports of the sizes it asks for are made on the heap: memory
  // refused for them ends the layout as this routine's allocation failure, reported with its trace.
  with_work_arrays(routine, [&] { lay_out_updated_values(routine); });
}

}  // namespace yarv

namespace yarv {
namespace {

Array<float>* copy_of_calculation(int kmstsl) {
  switch (kmstsl) {
    case 1:
      return &dqinc7::ucmemud5;
    case 2:
      return &dqinc7::ucmemud6;
    case 3:
      return &dqinc7::ucmemud7;
    default:
      return nullptr;
  }
}

void keep_updated_values(int kmstsl, const Routine& routine) {
  Status& status = routine.status();
  for (int csno = 1; csno <= dqinc1::numcs; ++csno) {
    const int start = dqinc1::ucwkst(csno);
    if (start <= 0) continue;
    Array<float>* copy = copy_of_calculation(kmstsl);
    if (copy == nullptr) continue;
    if (!copy->allocated()) {
      copy->allocate(dqinc7::ducmemudx, status);
      if (status.failed()) return routine.fail_as_reported();
    }
    // A layout that does not fit the copies is told by the names of its start and of their size, before the
    // copy's index check would stop the run without them. A coefficient without values (over an empty set)
    // starts one past the values laid out before it, which may be one past the end of the copies.
    if (start > dqinc7::ducmemudx + 1) return routine.internal_error("E-UCWKST beyond DUCMEMUDX");
    std::span<float> values = copy->slice(start, dqinc7::ducmemudx - start + 1);
    zgcuvtv(ArrayKind::coefficient, csno, true, values, 1, {}, 1, status);
    if (routine.failed()) return;
  }
}

void extrapolate_updated_values(const Routine& routine) {
  Status& status = routine.status();
  const int count = dqinc7::ducmemudx;
  const int nmstsl = zgpf1.nmstsl;
  if (!dqinc7::ucmemextrap.allocated()) {
    dqinc7::ucmemextrap.allocate(count, status);
    if (status.failed()) return routine.fail_as_reported();
  }
  if (!dqinc7::ucmemud5.allocated()) return routine.internal_error("E-Expect UcmemUD5 to be allocated");
  if (nmstsl >= 2 && !dqinc7::ucmemud6.allocated()) return routine.internal_error("E-Expect UcmemUD6 to be allocated");
  if (nmstsl >= 3 && !dqinc7::ucmemud7.allocated()) return routine.internal_error("E-Expect UcmemUD7 to be allocated");
  if (nmstsl == 1) {
    for (int k = 1; k <= count; ++k) dqinc7::ucmemextrap(k) = dqinc7::ucmemud5(k);
  } else {
    // All three numbers of steps are taken, whatever the count, so that the count is checked before any is read.
    const std::span<const int> steps = dqinc5::mstsl.slice(1, 3);
    // The extrapolation divides by the differences of the numbers of steps. A subinterval has one to three
    // calculations, so another count is a fault of the program: it is refused here rather than leaving the
    // extrapolated values unset and reading numbers of steps beyond the three there are.
    check_step_numbers(nmstsl, steps, status, routine.name());
    if (status.failed()) return;
    for (int k = 1; k <= count; ++k) {
      const double x3 = nmstsl == 3 ? double{dqinc7::ucmemud7(k)} : 0.0;
      double x = 0.0;
      zgrex1(nmstsl, steps, dqinc7::ucmemud5(k), dqinc7::ucmemud6(k), x3, x, status);
      if (routine.failed()) return;
      dqinc7::ucmemextrap(k) = static_cast<float>(x);
    }
  }
  dqinc7::ucmemud5.release();
  dqinc7::ucmemud6.release();
  dqinc7::ucmemud7.release();
}

}  // namespace

void zgucm567(int kmstsl, Status& status) {
  const Routine routine("ZGUCM567", status);
  // The report of a layout that does not fit the copies, and those of the copy of each coefficient, are made on
  // the heap: memory refused for them ends the copy as this routine's allocation failure, reported with its
  // trace.
  with_work_arrays(routine, [&] { keep_updated_values(kmstsl, routine); });
}

// The number of calculations and their numbers of steps are read from zgpf1 and dqinc5, where the main program
// keeps them, rather than passed; nor is the subinterval, which the extrapolation does not use.
void zgucmext(Status& status) {
  const Routine routine("ZGUCMExt", status);
  // The reports of copies that are missing and of numbers of steps that cannot be extrapolated are made on the
  // heap: memory refused for them ends the extrapolation as this routine's allocation failure, reported with
  // its trace.
  with_work_arrays(routine, [&] { extrapolate_updated_values(routine); });
}

}  // namespace yarv
