#include "statements/model_arrays.h"

#include <algorithm>

#include "exprs/exprs.h"
#include "modeldesc/modeldesc.h"
#include "statements/internal/array_lookup.h"

namespace yarv {
namespace {

ModelStorage* installed_storage = nullptr;
const StateReset installed_storage_reset{[] { installed_storage = nullptr; }};

ModelArray ask_storage(ArrayKind kind, int number, bool updated, Status& status) {
  if (kind == ArrayKind::variable) return installed_storage->ssvtp(number, status);
  return updated ? installed_storage->ssutp(number, status) : installed_storage->ssctp(number, status);
}

std::string array_fault(ArrayKind kind, int number, std::string_view fault) {
  return concat("E-Array of ", trimmed(describe_array(kind, number).name), fault);
}

}  // namespace

void install_model_storage(ModelStorage& storage) { installed_storage = &storage; }

bool check_number(ArrayKind kind, int number, const Routine& routine) {
  const bool variable = kind == ArrayKind::variable;
  if (number >= 1 && number <= (variable ? dqinc1::numvc : dqinc1::numcs)) return true;
  routine.internal_error(variable ? "E - vcno out of range" : "E - csno out of range");
  return false;
}

ArrayDescription describe_array(ArrayKind kind, int number) {
  using namespace dqinc1;
  if (kind == ArrayKind::variable) {
    return {vcnam(number), vclb(number), vcstn.slice(vcstnp(number), vcnind(number))};
  }
  return {csnam(number), cslb(number), csstn.slice(csstnp(number), csnind(number)), cstp(number) == 'i'};
}

bool in_condensed_model(int vcno) {
  const char letter = dqinc1::vcstat(vcno);
  return letter == 'c' || letter == 'b' || letter == 'B';
}

bool has_updated_values(int csno) {
  return dqinc1::csiufm(csno) == 'y' && dqinc1::cstp(csno) == 'r' && dqinc1::cspostsim(csno) == 'n';
}

bool is_set_number(int set) { return set >= 1 && set <= dqinc5::numst; }

bool are_set_numbers(std::span<const int> sets) {
  return std::all_of(sets.begin(), sets.end(), is_set_number);
}

Dimensions7 sizes_of_sets(std::span<const int> sets) {
  Dimensions7 sizes = kOnes7;
  for (std::size_t k = 0; k < sets.size(); ++k) sizes.at(k) = dqinc5::ssz(sets[k]);
  return sizes;
}

Dimensions7 at_least_one(Dimensions7 sizes) {
  for (int& size : sizes) size = std::max(size, 1);
  return sizes;
}

Dimensions7 padded_sets(std::span<const int> sets) {
  Dimensions7 padded{};
  for (std::size_t k = 0; k < sets.size(); ++k) padded.at(k) = sets[k];
  return padded;
}

SetTablesView run_set_tables() {
  return {dqinc5::stnm, dqinc5::ssz, dqinc5::stelst, dqinc5::elad, dqinc3::stel};
}

SubsetMaps run_subset_maps(const Dimensions7& counts, std::span<const int> subsets) {
  return {counts, subsets, dqinc6::ssmp, dqinc5::ssmpst, dqinc5::ssios};
}

ModelArray allocated_array(ArrayKind kind, int number, bool updated, const Routine& routine) {
  // The model's storage is installed at start-up, before any statement runs: none here is a fault of the
  // program.
  if (installed_storage == nullptr) {
    routine.internal_error("E-No model storage is installed");
    return {};
  }
  const ModelArray array = ask_storage(kind, number, updated, routine.status());
  // The tables are read by the number next. zg1datcv has no range check of its own and leaves an unknown
  // number to the storage, but one that the storage knows and the tables do not would be read past their
  // end: it is refused here as out of range, as zgcuvtv refuses it before the lookup.
  if (routine.failed() || !check_number(kind, number, routine)) return {};
  // Every array of the model is allocated before a statement asks for it: one that is not is a fault of
  // the program.
  if (!array.allocated()) {
    routine.internal_error(array_fault(kind, number, " is not allocated"));
  } else if (array.integer != describe_array(kind, number).integer) {
    // The callers choose the vector and the element type by the table: an array of the other type would be
    // read or written as values of a type it does not hold. Only tables that do not belong to this model can
    // say so.
    refuse_damaged_files(routine, array_fault(kind, number, " has another type than its table entry"));
  }
  return array;
}

ModelArray current_array(ArrayKind kind, int number, bool updated, const Routine& routine) {
  const ModelArray array = allocated_array(kind, number, updated, routine);
  if (routine.status().failed()) return {};
  // The callers count the values by the current sizes of the sets but take them from the array: extents other
  // than those sizes would reach past the array's end or leave values out. Every array is made with the final
  // sizes of its sets, so only tables that do not belong to this model can differ.
  if (array.extents != sizes_of_sets(describe_array(kind, number).sets)) {
    refuse_damaged_files(routine, array_fault(kind, number, " has other sizes than its sets"));
  }
  return array;
}

}  // namespace yarv
