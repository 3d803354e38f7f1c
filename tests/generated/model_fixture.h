// Just enough of the model description for the storage and the formulas to work on.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "generated/storage/model_names.h"
#include "modelrun/storage/storage.h"
#include "modeldesc/modeldesc.h"
#include "tests/support/run_test.h"

namespace yarv::test {

class ModelTest : public RunTest {
 protected:
  static constexpr int kSets = 12;
  static constexpr int kCoefficients = 379;
  static constexpr int kVariables = 243;

  ModelTest() {
    using namespace dqinc1;
    dqinc5::numst = dqinc5::mmnst = kSets;
    dqinc5::ssz = filled(kSets, 1);
    numcs = kCoefficients;
    csnam = Array<FixedText<12>>(numcs);
    cslb = Array<FixedText<80>>(numcs);
    cstp = filled(numcs, 'r');
    cspostsim = filled(numcs, 'n');
    describe_arguments(coefficient_arrays, csnind, csstnp, csstn);
    numvc = kVariables;
    vcnam = Array<FixedText<15>>(numvc);
    vclb = Array<FixedText<80>>(numvc);
    vcstat = filled(numvc, 'c');
    describe_arguments(variable_arrays, vcnind, vcstnp, vcstn);
  }

  // Every other set keeps its size, which is 1 at the start.
  static void resize_sets(const std::map<int, int>& sizes) {
    for (const auto& [set, size] : sizes) dqinc5::ssz(set) = size;
  }

  template <class T>
  static Array<T> filled(int size, T value) {
    Array<T> array(size);
    array.fill(value);
    return array;
  }

  template <class T, std::size_t Rank>
  static std::vector<T> values(const Array<T, Rank>& array) {
    return {array.begin(), array.end()};
  }

  // The routines named in the error trace written since the last call, with any padding.
  std::vector<std::string> take_trace() {
    const std::string opening = "(ERROR RETURN FROM ROUTINE: ";
    std::vector<std::string> names;
    for (const std::string& line : lines_of(take_terminal())) {
      const std::size_t found = line.find(opening);
      if (found == std::string::npos) continue;
      const std::size_t start = found + opening.size();
      names.push_back(line.substr(start, line.find(')', start) - start));
    }
    return names;
  }

 private:
  static void describe_arguments(StorageCatalogue catalogue, Array<int>& counts, Array<int>& starts,
                                 Array<int>& sets) {
    const int last = catalogue.back().number;
    counts = filled(last, 0);
    starts = filled(last, 1);
    sets = Array<int>(4 * last);
    int used = 0;
    for (const StoredArray& array : catalogue) {
      starts(array.number) = used + 1;
      for (const int set : array.sets) {
        if (set == kOneElement) continue;
        sets(++used) = set;
        ++counts(array.number);
      }
    }
  }
};

}  // namespace yarv::test
