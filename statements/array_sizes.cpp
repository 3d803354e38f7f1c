#include "exprs/exprs.h"
#include "statements/array_sizes.h"

#include <algorithm>

#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgtpri.h"
#include "frame/common/zgtpsi.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "statements/internal/array_lookup.h"

namespace yarv {
namespace {

int saturated(std::int64_t count) {
  return static_cast<int>(std::min<std::int64_t>(count, machine::max_int));
}

// One of the four coefficient memories. The model's arrays don't live in them, so a top that would pass the
// largest integer just stays there; the total still tells the truth.
struct MemoryUse {
  int& top;
  double& total;

  void clear() const {
    top = 0;
    total = 0.0;
  }
  int place(int size) const {
    const std::int64_t before = top;
    top = saturated(before + size);
    total += size;
    return saturated(before + 1);
  }
};

void place_coefficient(int csno, const MemoryUse& reals, const MemoryUse& integers, const Routine& routine) {
  // The sizes of the argument sets go into the table first and stay there when the coefficient is refused.
  const std::span<const int> sets = describe_array(ArrayKind::coefficient, csno).sets;
  for (std::size_t k = 0; k < sets.size(); ++k) dqinc1::csdim(csno, static_cast<int>(k) + 1) = dqinc5::ssz(sets[k]);
  const int size = zgcvsiz(ArrayKind::coefficient, csno, routine.status());
  if (routine.failed()) return;
  for (int argument = static_cast<int>(sets.size()) + 1; argument <= kMaxArguments; ++argument) {
    dqinc1::csdim(csno, argument) = 1;
  }
  int& start = dqinc1::cswkst(csno);
  if (zgprei.prelim && start == -1) {
    start = 0;
  } else if (dqinc1::cstp(csno) == 'r') {
    start = reals.place(size);
  } else if (dqinc1::cstp(csno) == 'i') {
    start = integers.place(size);
  } else {
    // The type letter comes from the Auxiliary files: a damaged file is blamed, not reported as a fault of
    // the program.
    refuse_damaged_files(routine, "E-Unexpected CSTP");
  }
}

// Counted in 64 bits and held at the largest integer, the most entries the array can be given, so that a sum
// beyond it cannot wrap to a short or negative length.
int mapping_values_needed(bool with_postsim) {
  if (zbzgcom1::haveconvertediinstosums) return 1;
  std::int64_t count = 0;
  for (int ig = 1; ig <= dqinc5::numig; ++ig) {
    if (dqinc5::igtp(ig) != "mf" || (!with_postsim && dqinc5::igpostsim(ig) != 'n')) continue;
    const int mapping = dqinc5::igtbn(ig);
    if (zbzgcom1::mfneededforzgordq(mapping) != zbzgcom1::kNeededByProgram) continue;
    count += dqinc5::ssz(zbzgcom1::mfdomain(mapping));
  }
  return saturated(count);
}

void start_mapping_values(const Routine& routine) {
  // Two descriptions disagree on who frees the mapping values here: the allocation convention has every array
  // freed only by its module's own routines, the sizing of the arrays frees this one itself and reports a
  // missing one under its own name. We follow the sizing, which says what is reported; the array is then made
  // anew by its own allocator.
  if (!zbzgcom1::mfvaluesarray.allocated()) {
    // Two routines' descriptions disagree on the trace line here: the sizing's own passes up an error of a
    // routine it calls with the bare trace line, the trace convention follows a report of a failed release
    // with the trace line and the status. We follow the convention, as every release in the program does, so
    // that the status is shown once, under the first trace line of the fault.
    qvderr(1, routine.status());
    return routine.fail_as_reported();
  }
  zbzgcom1::mfvaluesarray.release();
  zbzgcom1::zgallmfval("p", std::max(mapping_values_needed(false), 1), routine.status());
  if (routine.failed()) return;
  zbzgcom1::topmfvaluesarray = 0;
  zbzgcom1::mfvaluesarray.fill(-1);
  zbzgcom1::mfskippos.fill(-1);
  zbzgcom1::mfalldonefstpas = zbzgcom1::nummf == 0;
}

void place_coefficients(CoefficientTotals& totals, const Routine& routine) {
  Status& status = routine.status();
  zgprei.sized = true;
  const bool ordinary = zgprei.prelim;
  const MemoryUse reals =
      ordinary ? MemoryUse{zgtpri.tprcm, totals.reals} : MemoryUse{psimmod2::tprcmps, totals.postsim_reals};
  const MemoryUse integers = ordinary ? MemoryUse{zgtpri.tpicm, totals.integers}
                                      : MemoryUse{psimmod2::tpicmps, totals.postsim_integers};
  reals.clear();
  integers.clear();
  for (int csno = 1; csno <= dqinc1::numcs; ++csno) {
    if (dqinc1::cspostsim(csno) == (ordinary ? 'n' : 'y')) place_coefficient(csno, reals, integers, routine);
    if (status.failed()) return;
  }
  dqinc5::ssmpst(dqinc5::numss + 1) = zgtpsi.nssmp + 1;

  if (ordinary) return start_mapping_values(routine);
  // Two descriptions disagree on whether the mapping values and their positions are set to -1 again here: one
  // says so of every sizing, the other keeps the values in use. We keep them, as the growing allocator does:
  // nothing in this program writes a value or a position after the preliminary pass has set them all to -1,
  // so both come to the same.
  if (zgpostsim1.postsimpass1) zbzgcom1::zgallmfval("d", std::max(mapping_values_needed(true), 1), status);
  routine.trace();
}

int array_size(ArrayKind kind, int number, const Routine& routine) {
  Status& status = routine.status();
  // The kind is an ArrayKind, so no caller can pass one that is neither a coefficient nor a variable: the
  // internal error "E-bad csvctp (cs/vc)" that a two-letter kind would need cannot arise here.
  if (!check_number(kind, number, routine)) return 0;
  const ArrayDescription array = describe_array(kind, number);
  const Dimensions7 sizes = sizes_of_sets(array.sets);
  if (value_count(sizes) < 0) {  // a set whose size is not known yet
    // A set's size is negative only while the set is not made yet (a negative size from data is refused when
    // the set is made): the Auxiliary files then give an argument set that their statements have not made
    // before this array, and a damaged file is blamed, not reported as a fault of the program.
    refuse_damaged_files(routine, "E-Set size should not be negative");
    return 0;
  }
  const bool variable = kind == ArrayKind::variable;
  // Such a variable has no array, so its size goes unchecked; a product beyond the largest integer cannot be
  // held in the size, and is given as the largest integer rather than as a wrapped number.
  if (variable && !in_condensed_model(number)) return saturated(value_count(sizes));
  // The name is made in a text of its own width, not on the heap: sizing an array that fits asks for no
  // memory.
  const std::string_view kind_word = variable ? "Variable " : "Coefficient ";
  FixedText<80> name(kind_word);
  std::ranges::copy(array.name.substr(0, name.size() - kind_word.size()), name.data() + kind_word.size());
  // The size returned is the product that zgtarsz forms; the one formed above only shows whether a set's size
  // is not known yet.
  const int size = zgtarsz(sizes, name, status);
  routine.trace();
  return size;
}

}  // namespace

int zgtarsz(std::span<const int> sizes, std::string_view name, Status& status) {
  const Routine routine("ZGTARSZ", status);
  // The limit is machine::max_int, the value that qvbnfc gives for "max int": the key is always known and its
  // text always a valid integer, so the look-up and its conversion have no failure to pass on, and the
  // constant is taken as it stands.
  // Its one caller refuses a set whose size is not known yet (negative) before it gets here, so every size
  // is 0 or more and this is their product.
  const std::int64_t size = value_count(sizes);
  if (size <= machine::max_int) return static_cast<int>(size);
  // The message is made on the heap: memory refused for it is this routine's allocation failure, with its
  // trace line once, not an exception out of it past its callers' trace lines.
  with_work_arrays(routine, [&] {
    qvto2(R"(\n \%\% It seems that the array for %t has size)",
          R"(\n   larger than %i. At present Morvane does not %t.)", name, "allow such arrays",
          machine::max_int, 0, status);
    if (routine.failed()) return;
    qvmanref::manreftt("qvd9.4.1.1", "[See section 4.1.1 of QVD-9.]", status);
    if (!routine.failed()) routine.fail("E-One array too large");
  });
  return 0;
}

int zgcvsiz(ArrayKind kind, int number, Status& status) {
  const Routine routine("ZGCVSIZ", status);
  // The reports of a refused array (a number out of range, a set not made yet, an array too large) are made
  // on the heap: memory refused for any of them is this routine's allocation failure, traced once; no
  // exception leaves it.
  int size = 0;
  with_work_arrays(routine, [&] { size = array_size(kind, number, routine); });
  return size;
}

void zgapr1(CoefficientTotals& totals, Status& status) {
  const Routine routine("ZGAPR1", status);
  // The reports of the routines called here (a coefficient too large, mapping values that are not there to be
  // freed) are made on the heap: memory refused for any of them is this routine's allocation failure, traced
  // once, not an exception out of it.
  with_work_arrays(routine, [&] { place_coefficients(totals, routine); });
}

std::int64_t zbdfor(std::span<const int> indices, std::span<const int> sizes, Status& status) {
  constexpr std::size_t max_dimensions = 10;
  // The number of dimensions is the number of indices, so it is never negative: more than ten is the only
  // number refused.
  if (indices.size() > max_dimensions) {
    const Routine routine("ZBDFOR", status);
    // The message is made on the heap: a lack of memory for it is this routine's allocation failure, traced
    // once.
    with_work_arrays(routine, [&] {
      qvto1(R"(\n Not implemented for N = %i.)", " ", static_cast<std::int64_t>(indices.size()), status);
      // A message that cannot be written ends the routine with the writer's status, as any failed call does.
      if (!routine.failed()) routine.fail("E-NOT YET IMPLEMENTED");
    });
    return 0;
  }
  if (indices.empty()) return 1;
  // In 64 bits, as every product of sizes is in this program. No array of the model has more elements than the
  // largest integer (zgtarsz refuses one), so for indices within the sizes the position is the one that 32-bit
  // arithmetic gives. The size of the last dimension does not enter the position and is not read.
  std::size_t k = indices.size() - 1;
  std::int64_t offset = indices[k] - 1;
  while (k-- > 0) offset = offset * sizes[k] + indices[k] - 1;
  return offset + 1;
}

std::int64_t zbvccl(std::span<const int> indices, std::span<const int> sizes, Status& status) {
  const Routine routine("ZBVCCL", status);
  std::int64_t position = 0;
  with_work_arrays(routine, [&] {
    position = zbdfor(indices, sizes, status);
    routine.trace();
  });
  return position;
}

}  // namespace yarv
