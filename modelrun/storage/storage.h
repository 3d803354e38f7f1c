// The arrays of the model's coefficients, updated coefficients and variables: allocation, freeing and
// lookup by serial number. Extents come from the set sizes in dqinc5::ssz at the time of allocation.
// Every caller would hand over the run's own tables (the set sizes, and for all coefficients at once their
// number dqinc1::numcs and post-simulation flags dqinc1::cspostsim), so the routines read those tables
// themselves instead of taking them as arguments.
//
// The generated code defines the arrays and their three catalogues; the routines here are written once, over
// the catalogues, so that they hold for whatever arrays a model has.
#pragma once

#include <array>
#include <span>
#include <variant>

#include "frame/frame.h"
#include "modeldesc/modeldesc.h"
#include "statements/statements.h"

namespace yarv {

// ---- One array and the catalogues ----------------------------------------------------------------------------------

// In place of a set number: a dimension whose extent is always 1.
inline constexpr int kOneElement = 0;

struct StoredArray {
  int number;  // CSNO or VCNO
  std::variant<Array<int>*, Array<float>*, Array<float, 2>*, Array<float, 3>*, Array<float, 4>*> values;
  std::array<int, 4> sets;  // of the dimensions, first dimension first

  bool allocated() const;

  // A failure, which includes an array that is allocated already, is reported through qvaerr.
  void allocate(Status& status) const;
  void release() const;

  // An integer array gets the value truncated towards zero.
  void fill(float value) const;
  ModelArray view() const;
};

// In ascending order of number.
using StorageCatalogue = std::span<const StoredArray>;
extern const StorageCatalogue coefficient_arrays;
extern const StorageCatalogue update_arrays;
extern const StorageCatalogue variable_arrays;

// Null when the catalogue has no such number.
const StoredArray* find_array(StorageCatalogue catalogue, int number);
void release_all(StorageCatalogue catalogue);

// The error trace names a separate routine for the coefficients above this number.
inline constexpr int kLastOfFirstHalf = 300;

// ---- Allocation, freeing and lookup --------------------------------------------------------------------------------

// The lookups below as library code takes them (see install_model_storage).
ModelStorage& model_storage();

namespace yarv_c5 {
// Allocates one coefficient, which must not be allocated yet, and/or gives it the initial value of zgincf.
void ssal1c(bool doalloc, bool doinit, int csno, Status& status);
}  // namespace yarv_c5

namespace yarv_c0 {
// Initialises, after allocating it if asked to, every coefficient that is not a post-simulation one.
void ssalac(bool doalloc, Status& status);
}  // namespace yarv_c0

namespace yarv_c6 {
// Frees all coefficients, in ascending number, passing over those that are not allocated. Freeing cannot
// fail, and no caller comes with an error in its status, so the routine takes no status and never writes an
// error-return trace line. One pass over the catalogue frees both halves of the store in turn (1 to 300, then
// 301 to 379): a half neither reads nor sets a status, so no routine of its own would show.
void ssdaac();
}  // namespace yarv_c6

namespace yarv_c3 {
// A coefficient's values; an unknown number is "E-Unexpected CSNO". One lookup over the catalogue serves both
// halves of the store: a half could fail only for a number outside its own half, which the entry point never
// hands it, so no trace line of a half ("SSCTP1    ", "SSCTP2    ") can arise.
ModelArray ssctp(int csno, Status& status);
}  // namespace yarv_c3

namespace yarv_u3 {
// Allocates the update arrays that are not allocated yet.
void ssaluc(Status& status);
}  // namespace yarv_u3

namespace yarv_u4 {
// Frees all update arrays, passing over those that are not allocated. Freeing cannot fail, and no caller comes
// with an error in its status (the main program ends the run at a call's first failure), so the routine takes no
// status and never writes an error-return trace line.
void ssdauc();
}  // namespace yarv_u4

namespace yarv_u2 {
// A coefficient's updated values; an error for a coefficient that the model does not update.
ModelArray ssutp(int csno, Status& status);
}  // namespace yarv_u2

namespace yarv_v3 {
// Allocates the variable arrays that are not allocated yet.
void ssalvc(Status& status);
}  // namespace yarv_v3

namespace yarv_v4 {
// Frees all variable arrays, passing over those that are not allocated. Freeing cannot fail, so the routine
// takes no status and never writes an error-return trace line.
void ssdavc();
}  // namespace yarv_v4

namespace yarv_v5 {
// A variable's values; an error for a variable that condensation left without any.
ModelArray ssvtp(int vcno, Status& status);
}  // namespace yarv_v5

}  // namespace yarv

// How generated routines range over sets and carry an element from a subset into a larger set.
namespace yarv::model {

inline int size_of(int set) { return dqinc5::ssz(set); }

// The position of an element after following the subset relations in turn, from the smallest set outwards.
template <class... Subsets>
int position(int element, Subsets... subsets) {
  ((element = dqinc6::ssmp(dqinc5::ssmpst(subsets) + element - 1)), ...);
  return element;
}

}  // namespace yarv::model
