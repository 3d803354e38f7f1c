// A small model with one complementarity, held in the tables and storage of a test:
//   sets COM (food, cars, gas) and SUB (food, gas), a subset of COM;
//   coefficients XM_L(COM), the levels of xm; EXPV(SUB), the levels of the expression; QUOTA(SUB) = 90, 100;
//   condensed variables tms (1 component, 'p'), xm(COM) 'p', $comp_exp(SUB) 'c', $del_Comp(SUB) 'c',
//   in 8 columns: tms 1, xm 2-4, $comp_exp 5-6, $del_Comp 7-8;
//   the complementarity XMQUOTA over SUB: import volumes xm at most QUOTA ("U", an array bound).
// The closure: tms and $del_Comp exogenous, tms shocked by 10; xm(cars), outside the complementarity,
// exogenous and shocked by 5.
#pragma once

#include <map>
#include <vector>

#include "closure/closure.h"
#include "files/files.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgtpsi.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/complementarities.h"
#include "statements/statements.h"
#include "tests/support/run_test.h"

namespace yarv::test {

constexpr int COM = 1, SUB = 2;
constexpr int XM_L = 1, EXPV = 2, QUOTA = 3;
constexpr int TMS = 1, XM = 2, EXP = 3, DUMMY = 4;

class ComplementarityModel : public RunTest, protected ModelStorage {
 protected:
  ComplementarityModel() {
    describe_sets();
    describe_model();
    describe_closure();
    install_model_storage(*this);
    EXPECT_EQ(status.text(), "");
  }

  ModelArray ssctp(int csno, Status&) override { return view(current, csno); }
  ModelArray ssutp(int csno, Status&) override { return view(updated, csno); }
  ModelArray ssvtp(int, Status&) override { return {}; }

  // The values of one stretch: the start of the step or of the simulation, and its end.
  void set_values(std::vector<float> xm_before, std::vector<float> e_before, std::vector<float> xm_after,
                  std::vector<float> e_after) {
    current[XM_L] = xm_before;
    current[EXPV] = e_before;
    updated[XM_L] = xm_after;
    updated[EXPV] = e_after;
    std::vector<float> levels = xm_before;
    levels.insert(levels.end(), e_before.begin(), e_before.end());
    dqinc5::prelev = Array<float>(5);
    std::ranges::copy(levels, dqinc5::prelev.begin());
    std::vector<float> extrapolated = xm_after;
    extrapolated.insert(extrapolated.end(), e_after.begin(), e_after.end());
    dqinc7::ucmemextrap = Array<float>(5);
    std::ranges::copy(extrapolated, dqinc7::ucmemextrap.begin());
  }

  void process(std::string_view action) { zgcpsc(action, options, fractions, usable, status); }

  static std::string column_flags(const Array<char>& flags) {
    return std::string(flags.begin(), flags.begin() + dqinc1::totcol);
  }
  static std::vector<float> shocks() {
    return {dqinc5::shock.begin(), dqinc5::shock.begin() + dqinc5::tshock};
  }
  static std::string states() { return std::string(dqcomp::cpcst.begin(), dqcomp::cpcst.begin() + 2); }

  // The shocks on the SWK work file after "SHCI".
  std::vector<float> shocks_on_work_file() {
    std::vector<float> values(10);
    const int count = read_shock_values(zgun1.swkun, "SHCI", values, Routine("TEST", status));
    values.resize(static_cast<std::size_t>(std::max(count, 0)));
    return values;
  }

  ComplementarityOptions options;
  SubintervalFractions fractions;
  bool usable = true;
  std::map<int, std::vector<float>> current;
  std::map<int, std::vector<float>> updated;

 private:
  static ModelArray view(std::map<int, std::vector<float>>& store, int csno) {
    if (!store.contains(csno)) return {};
    std::vector<float>& values = store[csno];
    Dimensions7 extents = kOnes7;
    extents[0] = static_cast<int>(values.size());
    return {dqinc1::kMaxArguments, extents, false, values, {}};
  }

  template <class T>
  static void assign(Array<T>& column, std::initializer_list<std::type_identity_t<T>> entries) {
    std::ranges::copy(entries, column.slice(1, std::ssize(entries)).begin());
  }

  void describe_sets() {
    using namespace dqinc5;
    allst("p", numst = 2, status);
    assign(stnm, {"COM", "SUB"});
    assign(ssz, {3, 2});
    assign(szub, {3, 2});
    assign(stelst, {'k', 'k'});
    assign(elad, {1, 4});
    sttp.fill('n');
    stpostsim.fill('n');
    dqinc3::allel("p", 5, status);
    assign(dqinc3::stel, {"food", "cars", "gas", "food", "gas"});
    allss("p", numss = 1, status);
    assign(ssltsn, {SUB});
    assign(ssbgsn, {COM});
    assign(ssmpst, {1});
    sspostsim.fill('n');
    dqinc6::allssm("p", 2, status);
    assign(dqinc6::ssmp, {1, 3});
    zgtpsi.nssmp = 2;
    mmcomp = 3;
  }

  void describe_model() {
    using namespace dqinc1;
    allcs(numcs = 3, status);
    assign(csnam, {"XM_L", "EXPV", "QUOTA"});
    assign(cstp, {'r', 'r', 'r'});
    assign(csnind, {1, 1, 1});
    assign(csstnp, {1, 2, 3});
    assign(csdif, {XM, EXP, 0});
    assign(csiufm, {'y', 'y', 'n'});
    cspostsim.fill('n');
    assign(ucwkst, {1, 4, 0});
    allcss(3, status);
    assign(csstn, {COM, SUB, SUB});
    current[QUOTA] = {90.0f, 100.0f};

    allvc(numvc = 4, status);
    assign(vcnam, {"tms", "xm", "$comp_exp", "$del_Comp"});
    vcstat.fill('c');
    assign(ncp, {1, 3, 2, 2});
    assign(vclev, {0, XM_L, EXPV, 0});

    allcvc(numcvc = 4, status);
    assign(cvcnam, {"tms", "xm", "$comp_exp", "$del_Comp"});
    assign(cvctp, {'p', 'p', 'c', 'c'});
    assign(cvcnin, {0, 1, 1, 1});
    assign(cvcncp, {1, 3, 2, 2});
    assign(colbfc, {0, 1, 4, 6});
    allcvs(3, status);
    dcvcsn = 3;
    assign(cvcstn, {COM, SUB, SUB});
    totcol = 8;

    dqcomp::zgalcp("p", 1, status);
    dqcomp::numcp = 1;
    dqcomp::cpchar(1) = concat("Usa", padded("XMQUOTA", 20), padded("", 20), padded("QUOTA", 20));
    const std::array<int, dqcomp::kIntegers> integers{XM_L, EXPV, XM, EXP, 0, QUOTA, DUMMY, 0, 0, 0, 0};
    for (int k = 1; k <= dqcomp::kIntegers; ++k)
      dqcomp::cpint(k, 1) = integers[static_cast<std::size_t>(k - 1)];
    dqcomp::cpeactol(1) = dqcomp::cpbactol(1) = 0.00002f;

    dqinc4::allrcm("p", 10, status);
    dqinc7::allucm("p", 10, status);
  }

  void describe_closure() {
    using namespace dqinc1;
    dqinc5::allmli(10, status);
    dqinc5::allmnc(totcol + 1, status);
    dqinc5::allsh(10, status);
    assign(excmp, {1, 1, 0, 2});
    assign(endcmp, {0, 2, 2, 0});
    assign(shcomp, {1, 1, 0, 0});
    dqinc5::exlst(1) = dqinc5::shlst(1) = 2;  // xm(cars)
    dqinc5::texlst = dqinc5::tshlst = 1;
    assign(dqinc5::shock, {10.0f, 5.0f});
    dqinc5::tshock = 2;

    // The SWK work file ends with the shocks of the accurate run.
    zgun1.swkun = new_unit("SWKUN ", status);
    opseq2(zgun1.swkun, "swk.wk", "new", "unformatted", 0, status);
    OutputRecord marker;
    marker.text("SHCI");
    EXPECT_EQ(marker.write(zgun1.swkun), iostat::ok);
    wr1r1b(zgun1.swkun, dqinc5::shock.slice(1, 2), 1, 2, status);
  }
};

}  // namespace yarv::test
