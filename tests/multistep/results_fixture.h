// A small table of condensed and backsolved variables with room for the results of up to three calculations.
#pragma once

#include <string_view>
#include <vector>

#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/multistep.h"
#include "tests/support/run_test.h"

namespace yarv::test {

// Variables: "pc" (percentage change, 2 components over the set REG), "ch" (change, 1), "empty" (change, 0
// components) and "cp" (copied, 1). Results vectors hold the 4 components in that order.
class ResultsTest : public RunTest {
 protected:
  static constexpr int kComponents = 4;

  explicit ResultsTest(int subtotals = 1) {
    dqinc5::allst("p", 1, status);
    dqinc5::numst = 1;
    dqinc5::stnm(1) = "REG";
    dqinc5::ssz(1) = 2;
    dqinc1::allbvc(4, status);
    dqinc1::allbvs(1, status);
    dqinc1::numbvc = 4;
    const std::vector<std::string_view> names{"pc", "ch", "empty", "cp"};
    const std::vector<int> components{2, 1, 0, 1};
    const std::string_view types = "pccn";
    for (int b = 1; b <= 4; ++b) {
      dqinc1::bvcnam(b) = names[b - 1];
      dqinc1::bvcncp(b) = components[b - 1];
      dqinc1::bvctp(b) = types[b - 1];
      dqinc1::bvcnin(b) = b == 1 ? 1 : 0;
    }
    dqinc1::bvcstn(1) = 1;
    // The same variables in the model's table, condensed but for "cp", which is backsolved.
    dqinc1::allvc(4, status);
    dqinc1::numvc = 4;
    for (int v = 1; v <= 4; ++v) {
      dqinc1::vcnam(v) = names[v - 1];
      dqinc1::vclb(v) = concat("label of ", names[v - 1]);
      dqinc1::vcstat(v) = v == 4 ? 'b' : 'c';
      dqinc1::ncp(v) = components[v - 1];
      dqinc1::vctp(v) = types[v - 1];
    }
    dqinc1::machf = 6;
    dqinc5::mmsbt = subtotals;
    dqinc5::nsubto = subtotals;
    dqinc5::dmstsl = 3;
    dqinc5::all_mstsol(kComponents + 1, status);
    dqinc5::all_lstsol(kComponents + 1, status);
    dqinc5::all_sol1(kComponents + 1, status);
    dqinc5::allbnc(kComponents + 1, status);
    dqinc5::tbcol = kComponents;
    EXPECT_FALSE(status.failed()) << status.text();
  }

  void use_method(std::string_view method, int nsteps) {
    dqinc1::method = method;
    zgpf1.nsteps = nsteps;
  }

  // One pass of calculation kmstsl: the step values of each column, subtotals first and the total last.
  void pass(int kmstsl, int kpass, const std::vector<std::vector<float>>& by_column) {
    zgpf1.kmstsl = kmstsl;
    context.kpass = zgpf1.kpass = kpass;
    for (int column = 2; column <= dqinc5::nsubto + 1; ++column) accumulate(column, by_column.at(column - 1));
    accumulate(1, by_column.at(0));
  }

  void accumulate(int column, const std::vector<float>& values) {
    for (int i = 1; i <= kComponents; ++i) dqinc5::fulsol(i) = values.at(i - 1);
    zgcbsl(column, context, status);
  }

  std::vector<float> running(int column, int kmstsl) const {
    std::vector<float> values;
    for (int i = 1; i <= kComponents; ++i) values.push_back(dqinc5::mstsol(i, column, kmstsl));
    return values;
  }

  // The same step values in every pass, and of each column.
  void calculation(int kmstsl, int passes, const std::vector<std::vector<float>>& by_column) {
    for (int kpass = 1; kpass <= passes; ++kpass) pass(kmstsl, kpass, by_column);
  }

  PassContext context;
};

}  // namespace yarv::test
