// The layout of the linearised system in the tests of the equation groups: every equation and every variable is
// given a range of rows and columns far enough apart that an entry's position names its equation and variable.
#pragma once

#include "tests/generated/model_fixture.h"

namespace yarv::test {

class EquationTest : public ModelTest {
 protected:
  static constexpr int kEquations = 210;
  static constexpr int kRowsApart = 1000;  // every equation gets this many rows, so that a row names its equation
  static constexpr int kColumnsApart = 1000;

  // 1, 2, 3, ... over the array, continuing from `value`.
  template <std::size_t Rank>
  static void fill_distinct(Array<float, Rank>& array, int& value) {
    for (float& element : array) element = static_cast<float>(++value);
  }

  static void describe_system() {
    using namespace dqinc1;
    numeq = kEquations;
    rowbf = Array<int>(numeq);
    for (int e = 1; e <= numeq; ++e) rowbf(e) = (e - 1) * kRowsApart;
    ncp = colbf = Array<int>(numvc);
    for (const StoredArray& array : variable_arrays) {
      int components = 1;
      for (const int set : array.sets) components *= set == kOneElement ? 1 : dqinc5::ssz(set);
      ncp(array.number) = components;
    }
    for (int v = 1; v <= numvc; ++v) colbf(v) = (v - 1) * kColumnsApart;
    smnd = filled(numvc, 'y');
  }
};

}  // namespace yarv::test
