// Just enough of the model description for the storage and the formulas to work on.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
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

  // What a script of tests/support writes from the model description for a synthetic database: by name, a list
  // of numbers (reals as exact hexadecimal floats).
  using DescribedData = std::map<std::string, std::vector<double>>;

  static DescribedData described_data(std::string_view script, const std::vector<std::string>& options) {
    setenv("PYTHONPATH", concat(source_path("tools"), ":", source_path("tests/support")).c_str(), 1);
    setenv("YARV_BUILD_DIR", build_path("").c_str(), 1);
    const std::string file = "described.txt";
    std::vector<std::string> arguments{source_path(concat("tests/support/", script)), options.at(0), file};
    arguments.insert(arguments.end(), options.begin() + 1, options.end());
    const ProgramRun written = run_program("python3", arguments);
    EXPECT_EQ(written.exit_code, 0) << written.output;
    DescribedData data;
    std::ifstream in(file);
    std::string name;
    std::size_t count = 0;
    while (in >> name >> count) {
      std::vector<double>& values = data[name];
      for (std::size_t k = 0; k < count; ++k) {
        std::string text;
        in >> text;
        values.push_back(std::strtod(text.c_str(), nullptr));
      }
    }
    return data;
  }

  // The set sizes and subset maps of the data.
  static void take_sets(const DescribedData& data) {
    const std::vector<double>& sizes = data.at("sets");
    ASSERT_EQ(std::ssize(sizes), kSets);
    for (int set = 1; set <= kSets; ++set) dqinc5::ssz(set) = static_cast<int>(sizes[set - 1]);
    std::vector<int> maps;
    dqinc5::ssmpst = Array<int>(kSets);
    for (int subset = 1; subset <= kSets; ++subset) {
      dqinc5::ssmpst(subset) = static_cast<int>(maps.size()) + 1;
      for (const double position : data.at(concat("subset", std::to_string(subset)))) {
        maps.push_back(static_cast<int>(position));
      }
    }
    dqinc6::ssmp = Array<int>(std::max<std::int64_t>(std::ssize(maps), 1));
    std::ranges::copy(maps, dqinc6::ssmp.begin());
  }

  // The values of an allocated array from those of the data of that name, which has as many.
  static void take_values(const DescribedData& data, const std::string& name, const StoredArray& array) {
    ModelArray view = array.view();
    const std::vector<double>& values = data.at(name);
    const std::size_t size = view.integer ? view.integers.size() : view.reals.size();
    ASSERT_EQ(size, values.size()) << name;
    for (std::size_t k = 0; k < size; ++k) {
      if (view.integer) {
        view.integers[k] = static_cast<int>(values[k]);
      } else {
        view.reals[k] = static_cast<float>(values[k]);
      }
    }
  }

  // The routines named in the error trace written since the last call, with any padding.
  std::vector<std::string> take_trace() { return traced_routines(take_terminal()); }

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
