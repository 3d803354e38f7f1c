// Allocating and freeing the model's arrays.
#include "frame/common/zgincf.h"
#include "modelrun/storage/storage.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// The two halves of the coefficient store, ssal1c1 (coefficients 1 to 300) and ssal1c2 (301 on), are this one
// routine over the catalogue: only the dispatcher calls a half, always with a number of that half, and the
// half shows itself only in the error trace, under the name of the half that holds the coefficient.
void allocate_coefficient(bool doalloc, bool doinit, const StoredArray& array, Status& status) {
  const Routine routine(array.number <= kLastOfFirstHalf ? "SSAL1C1   " : "SSAL1C2   ", status);
  zgcvsiz(ArrayKind::coefficient, array.number, status);
  if (routine.failed()) return;
  if (doalloc) array.allocate(status);
  if (status.failed()) return routine.fail_as_reported();
  if (doinit && zgincf.initialise) array.fill(zgincf.value);
}

void allocate_update_arrays(Status& status) {
  const Routine routine("SSALUC1   ", status);
  for (const StoredArray& array : update_arrays) {
    // The storage comes zeroed from the allocator that every model array shares, at no cost for large arrays,
    // whose zero pages are touched only when used. The update of a coefficient writes every element of its
    // array before anything reads it (one whose statements reach only part of the array sets all its changes
    // to 0 first), so the zeros are never seen; a fault that read one early would at least give the same
    // result in every run. A refusal is told by the array itself, not by the status: an error that the
    // caller's status holds already is no refusal, so every array is still allocated and only the trace line
    // of ssaluc passes it up.
    if (array.allocated()) continue;
    array.allocate(status);
    if (!array.allocated()) return routine.fail_as_reported();
  }
}

}  // namespace

// Two descriptions disagree on these trace names: one pads the names of all the store's routines to 10
// characters, the other pads only those of the halves ("SSAL1C1   ", "SSAL1C2   ") and gives the allocation of
// one coefficient and that of all of them theirs unpadded ("SSAL1C", "SSALAC"). We follow the second, which
// names these routines one by one.
void yarv_c5::ssal1c(bool doalloc, bool doinit, int csno, Status& status) {
  const Routine routine("SSAL1C", status);
  const StoredArray* array = find_array(coefficient_arrays, csno);
  if (!array) return routine.fail("E-Unexpected CSNO");
  allocate_coefficient(doalloc, doinit, *array, status);
  routine.trace();
}

void yarv_c0::ssalac(bool doalloc, Status& status) {
  const Routine routine("SSALAC", status);
  for (int csno = 1; csno <= dqinc1::numcs; ++csno) {
    if (dqinc1::cspostsim(csno) != 'n') continue;
    yarv_c5::ssal1c(doalloc, true, csno, status);
    if (routine.failed()) return;
  }
}

// Only the allocating half's trace name is padded to 10 characters ("SSALUC1   "): two descriptions disagree,
// one padding the names of all the store's routines, the other only that of the half. We follow the second,
// which names these routines one by one.
void yarv_u3::ssaluc(Status& status) {
  const Routine routine("SSALUC", status);
  allocate_update_arrays(status);
  routine.trace();
}

void yarv_v3::ssalvc(Status& status) {
  const Routine routine("SSALVC    ", status);
  for (const StoredArray& array : variable_arrays) {
    zgcvsiz(ArrayKind::variable, array.number, status);
    if (routine.failed()) return;
    // The storage comes zeroed from the allocator that every model array shares, large arrays as zero pages
    // that are not touched until they are used, and an array without elements takes the room of one element.
    // The elements have no meaning until a solution, a backsolve or the cumulative results write them; zeros
    // serve as well as any value there, and a fault that read one early would give the same result every run.
    if (!array.allocated()) array.allocate(status);
    if (status.failed()) return routine.fail_as_reported();
  }
}

void yarv_c6::ssdaac() { release_all(coefficient_arrays); }
void yarv_u4::ssdauc() { release_all(update_arrays); }
void yarv_v4::ssdavc() { release_all(variable_arrays); }

}  // namespace yarv
