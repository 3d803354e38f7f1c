// Building the sets of the model at run time.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "frame/frame.h"
#include "modeldesc/data_file_units.h"
#include "modeldesc/model_memory.h"

namespace yarv {

// Copies current values out of the model's storage, from the start of the vector on.
struct ValueSource {
  // An integer coefficient goes into `integers`, a real one into `reals`.
  std::function<void(int csno, std::span<float> reals, std::span<int> integers, Status&)> coefficient;
  std::function<void(int vcno, std::span<float> reals, Status&)> variable;
};

// What the set, subset and transfer statements need to know of the current pass.
struct SetContext {
  int axsun = 0;  // the statement file: the Auxiliary Statement file or the extra instructions
  DataFileUnits& files;
  bool fstpas = false;  // the run's first pass
  bool serzuv = true;   // element names read from files must follow the strict rules
  ValueSource values{};
};

// Consumes the next set statement and, on the pass to which the set belongs, builds the set: its size,
// and its names in dqinc3::stel. Returns the set's number.
int zgst(const SetContext& context, Status& status);

// The set and the coefficients that the next set statement names.
struct SetStatementHead {
  int setno = 0;
  int szcn = 0;  // gives the size
  int iscn = 0;  // added to the start of an intertemporal set
  int iecn = 0;  // added to its end
};

// Looks ahead at the next set statement, leaving the unit where it was.
SetStatementHead zgrsti(int unit, Status& status);

// Stores from position `new_elad` on the names from `ranked_elad` on, in the order of their values. Without
// memory for its two work vectors it stores nothing and fails.
void zgstrnk(std::span<const float> values, bool descending, int ranked_elad, int new_elad, Status& status);

// One factor of a product set.
struct ProductFactor {
  std::string_view name;  // its first letter starts shortened element names
  int elad = 0;
  int size = 0;
};

// When not `ok`: the first pair of elements whose joined name repeats an earlier one.
struct ProductOutcome {
  bool ok = false;
  ElementName first_element;
  ElementName second_element;
  int first_number = 0;
  int second_number = 0;
};

// Forms the names of a product set from position `elad` on, the first factor varying fastest. The names
// are in dqinc3::stel when `eltun` is 0, else on the element file of that unit.
ProductOutcome zgelpr(int eltun, const ProductFactor& first, const ProductFactor& second, int elad,
                      Status& status);

}  // namespace yarv
