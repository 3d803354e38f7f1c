// Single formulas on values worked out by hand, and the way a group treats its statements. Whole passes
// are compared with an independent evaluator in tests/blackbox.
#include "generated/formulas/formulas.h"

#include <cmath>
#include <limits>

#include "files/files.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgtpsi.h"
#include "modelrun/steps/steps.h"
#include "tests/generated/model_fixture.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using namespace model;
using namespace step;
using ::testing::Each;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr int kStatements = 1315;
constexpr int kBlocks = 400;

const std::array kGroups{&group01, &group02, &group03, &group04, &group05,
                         &group06, &group07, &group08, &group09, &group10};

const Formula& formula(int statement) {
  for (const Group* group : kGroups) {
    for (const Step& step : group->steps) {
      const auto* found = std::get_if<Formula>(&step);
      if (found && found->source.statement == statement) return *found;
    }
  }
  throw std::out_of_range("no such formula");
}

template <std::size_t Rank>
void assign(Array<float, Rank>& array, const std::vector<float>& values) {
  ASSERT_EQ(array.size(), std::ssize(values));
  std::ranges::copy(values, array.begin());
}

// The first forbidden division, as "i=1 r=2: 5/0, division 1".
std::string recorded_failure() {
  using namespace aritherror;
  ::testing::Message text;
  for (int k = 0; k < numactiveind; ++k) text << (k ? " " : "") << errorindname[k] << '=' << errorindval[k];
  return (text << ": " << errorrval1 << '/' << errorrval2 << ", division " << errordivno).GetString();
}

class Formulas : public ModelTest {
 protected:
  // The statement file holds numbered blocks of one record each.
  Formulas() {
    dqinc5::numig = kStatements;
    dqinc5::igtp = filled<FixedText<2>>(kStatements, "fm");
    dqinc5::doig = filled(kStatements, 'y');
    context.axsun = open_unit("statements", "new", "unformatted");
    for (int block = 1; block <= kBlocks; ++block) {
      EXPECT_EQ(OutputRecord::tagged().integer(1).integer(block).write(context.axsun), iostat::ok);
    }
    qvrew(context.axsun, status);
  }

  // Allocates every coefficient. A subset that is not listed takes the first elements of its big set.
  void make_model(const std::map<int, int>& sizes, const std::map<int, std::vector<int>>& maps = {}) {
    constexpr int room = 8;
    resize_sets(sizes);
    dqinc5::ssmpst = Array<int>(kSets);
    dqinc6::ssmp = Array<int>(kSets * room);
    for (int subset = 1; subset <= kSets; ++subset) {
      const int start = dqinc5::ssmpst(subset) = (subset - 1) * room + 1;
      for (int k = 0; k < room; ++k) dqinc6::ssmp(start + k) = k + 1;
      if (maps.contains(subset)) std::ranges::copy(maps.at(subset), &dqinc6::ssmp(start));
    }
    yarv_c6::ssdaac();
    yarv_c0::ssalac(true, status);
  }

  // The computation alone: no records, and no report of a forbidden division.
  void compute(std::initializer_list<int> statements) {
    for (const int statement : statements) {
      StatementRun run({}, context.axsun, status);
      formula(statement).compute(run);
    }
  }

  // A formula whose inputs are all zeros, with the sign of the zeros it must give.
  struct SignedZero {
    int statement;
    std::vector<float> (*target)();
    bool negative_zero;
  };

  void expect_signed_zeros(std::initializer_list<SignedZero> cases) {
    for (const SignedZero& c : cases) {
      SCOPED_TRACE(c.statement);
      compute({c.statement});
      const std::vector<float> result = c.target();
      ASSERT_FALSE(result.empty());
      for (const float value : result) {
        EXPECT_EQ(value, 0);
        EXPECT_EQ(std::signbit(value), c.negative_zero);
      }
    }
  }

  void run(const std::vector<Step>& steps) { run_group({"GROUP", steps}, context, status); }

  int blocks_consumed() {
    InputRecord record(context.axsun);
    record.skip(8);
    const int next = record.integer();
    qvrew(context.axsun, status);
    return next - 1;
  }

  PassContext context;
};

TEST_F(Formulas, IncomeElasticities) {
  make_model({{GOODS, 2}});
  for (const auto& [statement, shares, result] :
       {std::tuple{266, &CONSHR, &EY}, std::tuple{703, &CONSHREV, &EYEV}}) {
    assign(*shares, {0.5f, 0.5f});
    assign(EXPANSION, {1, 3});
    assign(ALPHA, {0.25f, 0.75f});
    compute({statement});
    EXPECT_THAT(values(*result), ElementsAre(0.75f, 1.25f));
  }
}

TEST_F(Formulas, AProducerWithoutValueAddedGetsTheWorldShares) {
  make_model({{ENDOWMENTS, 2}, {INPUTS, 3}, {PRODUCERS, 2}});
  assign(VFA, {2, 6, 7, 0, 0, 5});
  compute({335, 337, 339});
  EXPECT_THAT(values(VVA), ElementsAre(8, 0));
  EXPECT_THAT(values(SVA), ElementsAre(0.25f, 0.75f, 0, 0));
  compute({340});
  EXPECT_THAT(values(SVA), ElementsAre(0.25f, 0.75f, 0.25f, 0.75f));
}

TEST_F(Formulas, SubsetMapsAreAppliedFromTheSmallestSetOutwards) {
  make_model(
      {{ENDOWMENTS, 2}, {INPUTS, 4}, {SUPPLIES, 6}},
      {{CAPITAL_in_ENDOWMENTS, {2}}, {ENDOWMENTS_in_INPUTS, {3, 4}}, {INPUTS_in_SUPPLIES, {1, 3, 5, 2}}});
  assign(VOA, {5, 3, 7, 11, 13, 17});
  assign(PTAX, {1, 2, 4, 8, 16, 32});
  assign(VDEP, {1});
  compute({370, 461});
  EXPECT_EQ(GRNETRATIO(1), 1.5f);
  EXPECT_EQ(TINC(1), 18);
}

TEST_F(Formulas, MarginSharesFallBackOnWorldUseAndLeaveNegativeAndNanFlowsAlone) {
  make_model({{MARGINS, 2}, {GOODS, 4}});
  assign(VTMFSD, {1, 3, 0, 0, -1, 0, kNan, 1});
  assign(VTMUSE, {15, 5});
  assign(VTUSE, {20});
  VTFSD_MSH.fill(9);
  compute({416, 437, 438});
  EXPECT_THAT(values(VTFSD_MSH), ElementsAre(0.25f, 0.75f, 0.75f, 0.25f, 9, 9, 9, 9));
}

// The margin shares of two formulas each: the second overwrites what it can divide, and a zero denominator of
// either sign fails the first one met, with the first argument fastest.
TEST_F(Formulas, TheSharesOfMarginUseAndSupplyKeepTheFirstFormulaWhereTheSecondCannotDivide) {
  make_model({{MARGINS, 2}, {GOODS, 2}, {REGIONS, 1}});
  assign(VTFSD, {2, 6});
  assign(VT, {8});
  assign(VTMFSD, {1, 3, 0, 5});
  assign(VTMUSE, {0, 10});
  compute({427, 428});
  EXPECT_THAT(values(VTMUSESHR), ElementsAre(0.25f, 0.3f, 0.75f, 0.5f));

  assign(VST, {3, 4});
  assign(VTRPROV, {2});
  assign(VTMPROV, {kNan, 0});
  compute({431, 432});
  EXPECT_TRUE(std::isnan(VTSUPPSHR(1, 1)));
  EXPECT_EQ(VTSUPPSHR(2, 1), 0.25f);
  EXPECT_EQ(recorded_failure(), ": 0/0, division 0");
}

// A zero denominator gives 1 in every failing element and records the first one met, first argument fastest.
TEST_F(Formulas, ZeroDenominatorsOfTheMarginAndIncomeShares) {
  const struct {
    int statement;
    std::string_view failure;  // recorded_failure()
    std::vector<int> sets;     // of the recorded indices
  } cases[] = {
      {427, "m=1 i=1 r=1 s=1: 2/0, division 1", {MARGINS, GOODS, REGIONS, REGIONS}},
      {438, "m=1 i=2 r=1 s=1: 5/0, division 1", {MARGINS, GOODS, REGIONS, REGIONS}},
      {445, "i=2 r=1 s=1: 4/0, division 1", {GOODS, REGIONS, REGIONS}},
      {450, "r=1: 7/0, division 1", {REGIONS}},
  };
  make_model({{MARGINS, 2}, {GOODS, 2}, {REGIONS, 1}});
  assign(VTFSD, {2, 0});
  assign(VT, {0});
  assign(VTMUSE, {5, 15});
  assign(VTUSE, {0});
  assign(VXWD, {1, 4});
  assign(VIWSCOST, {2, 0});
  assign(PRIVEXP, {7});
  assign(INCOME, {0});
  VTFSD_MSH.fill(9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    aritherror::reset();
    compute({c.statement});
    EXPECT_EQ(recorded_failure(), c.failure);
    EXPECT_THAT(std::span(aritherror::errorindsetno).first(c.sets.size()), ::testing::ElementsAreArray(c.sets));
  }
  EXPECT_THAT(values(VTMUSESHR), Each(1));
  EXPECT_THAT(values(VTFSD_MSH), ElementsAre(9, 9, 1, 1)) << "only where VTFSD is 0";
  EXPECT_THAT(values(FOBSHR), ElementsAre(0.5f, 1));
  EXPECT_EQ(XSHRPRIV(1), 1);
}

// The shares of domestic use, output and private demand: a zero denominator gives 1 whatever the numerator
// and records the first failing element, with the index of the good in its own set even where the output row
// is reached through two subset maps.
TEST_F(Formulas, ZeroDenominatorsOfTheDomesticOutputAndPrivateDemandShares) {
  const struct {
    int statement;
    std::string_view failure;  // recorded_failure()
    std::vector<int> sets;     // of the recorded indices
  } cases[] = {
      {518, "i=2 j=1 r=1: 3/0, division 1", {GOODS, PRODUCERS, REGIONS}},
      {526, "i=1 r=2: 4/0, division 1", {GOODS, REGIONS}},
      {600, "i=2 r=2: 12/0, division 1", {GOODS, REGIONS}},
      {703, "i=1 r=2: 1/0, division 1", {GOODS, REGIONS}},
  };
  // Good 1 is producer 2, which is supply 3; good 2 is producer 3, which is supply 2.
  make_model({{REGIONS, 2}, {GOODS, 2}, {PRODUCERS, 3}, {SUPPLIES, 4}},
             {{GOODS_in_PRODUCERS, {2, 3}}, {PRODUCERS_in_SUPPLIES, {4, 3, 2}}});
  VDFM.fill(3);
  assign(VDM, {4, 0, 4, 8});
  VOM.fill(2);
  VOM(3, 2) = 0;
  assign(VXWD, {1, 2, 3, 4, 5, 6, 7, 8});  // (i,r,s), i fastest
  assign(VXMD, {1, 1, 1, 0, 1, 1, 1, 0});
  assign(CONSHREV, {0.5f, 0.5f, 0.5f, 0.5f});
  assign(EXPANSION, {1, 3, 0, 0});
  assign(ALPHA, {0.25f, 0.75f, 0.25f, 0.75f});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    aritherror::reset();
    compute({c.statement});
    EXPECT_EQ(recorded_failure(), c.failure);
    EXPECT_THAT(std::span(aritherror::errorindsetno).first(c.sets.size()),
                ::testing::ElementsAreArray(c.sets));
  }
  EXPECT_THAT(values(SHRDFM),
              ElementsAre(0.75f, 1, 0.75f, 1, 0.75f, 1, 0.75f, 0.375f, 0.75f, 0.375f, 0.75f, 0.375f));
  EXPECT_THAT(values(SHRDM), ElementsAre(2, 0, 1, 4));
  EXPECT_THAT(values(PW_PM), ElementsAre(3, 4, 5, 1));
  // Region 2, 1 standing for the reciprocal: ((0 + 0.75*0)*1 + 0.25) - 0.5, ((0 + 0.25*0)*1 + 0.75) - 0.5.
  EXPECT_THAT(values(EYEV), ElementsAre(0.75f, 1.25f, -0.25f, 0.25f));
}

// Gross domestic product adds spending, investment supply, exports and transport, and takes the imports away;
// the world use of a good adds private, government and firms' use region by region.
TEST_F(Formulas, GrossDomesticProductAndWorldUse) {
  // Good 1 is input 2; the investment good is producer 2, which is supply 3.
  make_model({{REGIONS, 2}, {GOODS, 2}, {MARGINS, 1}, {INPUTS, 2}, {PRODUCERS, 2}, {SUPPLIES, 3}},
             {{GOODS_in_INPUTS, {2, 1}}, {INVGOODS_in_PRODUCERS, {2}}, {PRODUCERS_in_SUPPLIES, {1, 3}}});
  assign(VPA, {1, 2, 10, 20});
  assign(VGA, {100, 200, 1000, 2000});
  assign(VOA, {0, 0, 5, 0, 0, 50});
  assign(VXWD, {1, 1, 2, 2, 3, 3, 4, 4});  // (i,r,s)
  assign(VST, {7, 70});
  assign(VIWS, {1, 0, 0, 2, 3, 0, 0, 4});                   // (i,s,r)
  assign(VFA, {0.5f, 0.25f, 0.125f, 0.0625f, 1, 2, 4, 8});  // (input,j,r)
  compute({583, 607});
  EXPECT_THAT(values(GDP), ElementsAre(1 + 2 + 100 + 200 + 5 + (1 + 1 + 3 + 3) + 7 - (1 + 2),
                                       10 + 20 + 1000 + 2000 + 50 + (2 + 2 + 4 + 4) + 70 - (3 + 4)));
  EXPECT_THAT(values(VWOU), ElementsAre(1 + 100 + (0.25f + 0.0625f) + 10 + 1000 + (2 + 8),
                                        2 + 200 + (0.5f + 0.125f) + 20 + 2000 + (1 + 4)));
}

// Exports and output at world prices are written in two halves, the margins' rows and the other goods' rows;
// with one half empty the other is still written and the rows of the empty half keep what they held.
TEST_F(Formulas, ExportsAndWorldOutputWithoutMarginsOrWithoutTheOtherGoods) {
  const struct {
    std::vector<int> margins, others;  // their goods
    std::vector<float> vxw, vow;
  } cases[] = {
      {{}, {1, 3}, {1, 9, 3}, {1 + 10 * 2, 9, 3 + 30 * 2}},
      {{2}, {}, {9, 2 + 5, 9}, {9, 2 + 20 * 2 + 5, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.margins.size());
    make_model({{REGIONS, 1}, {GOODS, 3}, {MARGINS, static_cast<int>(c.margins.size())},
                {NONMARGINS, static_cast<int>(c.others.size())}},
               {{MARGINS_in_GOODS, c.margins}, {NONMARGINS_in_GOODS, c.others}});
    assign(VXWD, {1, 2, 3});
    assign(VDM, {10, 20, 30});
    PW_PM.fill(2);
    VST.fill(5);
    VXW.fill(9);
    VOW.fill(9);
    run({formula(558), formula(559), formula(602), formula(603)});
    ASSERT_TRUE(status.blank()) << status.text();
    EXPECT_EQ(blocks_consumed(), 4);
    EXPECT_THAT(values(VXW), ::testing::ElementsAreArray(c.vxw));
    EXPECT_THAT(values(VOW), ::testing::ElementsAreArray(c.vow));
  }
}

// Totals over an empty set are 0; without goods the product of a region is its investment supply and
// transport.
TEST_F(Formulas, WorldAndRegionTotalsOverAnEmptySet) {
  make_model({{REGIONS, 0}, {GOODS, 2}});
  for (Array<float, 1>* total : {&VENDWWLD, &VXWLD, &VXWCOMMOD, &VIWCOMMOD, &VWOW, &VWOU}) total->fill(9);
  compute({573, 596, 594, 598, 605, 607});
  for (Array<float, 1>* total : {&VENDWWLD, &VXWLD, &VXWCOMMOD, &VIWCOMMOD, &VWOW, &VWOU}) {
    EXPECT_THAT(values(*total), Each(0));
  }

  make_model({{REGIONS, 2}, {GOODS, 0}, {MARGINS, 1}});
  for (Array<float, 1>* total : {&VXWREGION, &VIWREGION, &VPAREGEV, &UELASPRIVEV, &GDP}) total->fill(9);
  assign(VOA, {5, 50});
  assign(VST, {7, 70});
  compute({561, 565, 699, 706, 583});
  for (Array<float, 1>* total : {&VXWREGION, &VIWREGION, &VPAREGEV, &UELASPRIVEV}) {
    EXPECT_THAT(values(*total), Each(0));
  }
  EXPECT_THAT(values(GDP), ElementsAre(12, 120));
}

TEST_F(Formulas, EmptyRegionsOrEndowmentsGiveZeroTotals) {
  make_model({{REGIONS, 0}, {MARGINS, 2}, {GOODS, 2}});
  VT.fill(9);
  VTUSE.fill(9);
  VTMPROV.fill(9);
  compute({420, 424, 435});
  EXPECT_EQ(VT(1), 0);
  EXPECT_EQ(VTUSE(1), 0);
  EXPECT_THAT(values(VTMPROV), Each(0));

  make_model({{ENDOWMENTS, 0}, {REGIONS, 2}});
  assign(VDEP, {3, 0});
  TINC.fill(9);
  compute({461, 470});
  EXPECT_THAT(values(TINC), Each(0));
  EXPECT_THAT(values(FY), ElementsAre(-3, 0));
}

TEST_F(Formulas, TermsOfASumAreAddedOneAtATimeInSinglePrecision) {
  make_model({{GOODS, 2}});
  assign(DGTAX, {16777216, 1});
  assign(IGTAX, {0, 1});
  compute({193});
  EXPECT_EQ(TGC(1), 16777216) << "adding the pair first, or in double precision, gives 2 more";
}

TEST_F(Formulas, AFactorZeroIsNotDropped) {
  make_model({});
  assign(IGTAX, {std::numeric_limits<float>::infinity()});
  assign(EVSCALFACT, {1});
  compute({923});
  EXPECT_TRUE(std::isnan(C00183(1)));
}

// A sum whose terms are taken away from 0 one by one ends at +0 when all of them are zero, where the negation of the
// finished sum is -0; a double negation of such a sum is -0, not the plain sum, and so is the negated product of such a
// sum less a zero (C00319).
TEST_F(Formulas, ASumThatTakesItsTermsAwayKeepsTheSignOfAnExactZero) {
  struct Case {
    int statement;
    std::vector<float> (*target)();
  };
  make_model({{GOODS, 2}, {REGIONS, 2}, {ENDOWMENTS, 2}, {PRODUCERS, 3}, {INPUTS, 4}, {SUPPLIES, 5}});
  for (auto* input : {&IFTAX, &FMSHR, &SVA, &ETAX, &VXMD, &XTAXD}) input->fill(0);
  PTAX.fill(0);
  SIGMA_HOME.fill(2);
  SIGMA_INPUTS.fill(0.5f);
  SIGMA_ENDW.fill(3);
  EVSCALFACT.fill(1);
  for (const Case& c : {Case{1053, [] { return values(C00248); }}, Case{1067, [] { return values(C00255); }},
                        Case{1079, [] { return values(C00261); }}, Case{1199, [] { return values(C00321); }},
                        Case{1207, [] { return values(C00325); }}, Case{1195, [] { return values(C00319); }}}) {
    SCOPED_TRACE(c.statement);
    compute({c.statement});
    const std::vector<float> result = c.target();
    ASSERT_FALSE(result.empty());
    for (const float value : result) {
      EXPECT_EQ(value, 0);
      EXPECT_TRUE(std::signbit(value));
    }
  }
}

// Among the coefficients of group 8, a minus-sum that is the whole expression negates the finished sum, which
// ends at -0 for terms that are all zero; one inside a larger expression takes its terms away from 0 and ends at
// +0, so that negating it gives -0 and subtracting a zero from it leaves +0.
TEST_F(Formulas, AMinusSumInsideALargerExpressionTakesItsTermsAway) {
  make_model({{GOODS, 2}, {REGIONS, 2}, {ENDOWMENTS, 3}, {PRODUCERS, 3}, {INPUTS, 5}, {SUPPLIES, 6},
              {ENDWS_COMM, 1}, {MOBILE, 2}});
  for (auto* input : {&ETAX, &SVA}) input->fill(0);
  for (auto* input : {&C00261, &VVA}) input->fill(0);
  SHREM.fill(0);
  SIGMA_INPUTS.fill(0.5f);
  SIGMA_ENDW.fill(3);
  EVSCALFACT.fill(1);
  expect_signed_zeros({{1109, [] { return values(C00276); }, true},
                       {1117, [] { return values(C00280); }, true},
                       {1121, [] { return values(C00282); }, true},
                       {1125, [] { return values(C00284); }, true},
                       {1137, [] { return values(C00290); }, false},
                       {1169, [] { return values(C00306); }, true},
                       {1173, [] { return values(C00308); }, true}});
}

TEST_F(Formulas, ForbiddenDivisionGivesOneAndTheFirstIsRecorded) {
  make_model({{REGIONS, 3}});
  assign(UTILELASEV, {0.5f, 4, 6});
  assign(UTILELAS, {0.25f, 2, 0});
  assign(INCOMEEV, {300, 7, 8});
  assign(INCOME, {200, 0, 0});
  compute({747});
  EXPECT_THAT(values(EVSCALFACT), ElementsAre(3, 2, 1));
  EXPECT_EQ(recorded_failure(), "r=2: 7/0, division 2");

  UTILELAS(2) = 0;
  compute({747});
  EXPECT_EQ(recorded_failure(), "r=2: 4/0, division 1");
}

// A zero reciprocal of a sum fails at the first element of its row, with the constant numerator; a sum over an
// empty set is an exact zero that fails a denominator, or leaves a target over that set untouched.
TEST_F(Formulas, ZeroDenominatorsOfTheDemandAndValueAddedShares) {
  const struct {
    int statement;
    std::string_view failure;  // recorded_failure() after the statement
  } cases[] = {{266, "i=1 r=2: 1/0, division 1"}, {370, "r=1: 0/0, division 1"}, {335, ": 0/0, division 0"},
               {337, ": 0/0, division 0"}, {286, "i=2 s=1: 0/0, division 1"}, {274, "i=2 r=1: 5/0, division 1"}};
  make_model({{GOODS, 2}, {REGIONS, 2}, {ENDOWMENTS, 0}, {CAPITAL, 0}, {PRODUCERS, 1}});
  assign(CONSHR, {0.5f, 0.5f, 0.5f, 0.5f});
  assign(EXPANSION, {1, 3, 0, 0});
  assign(ALPHA, {0.25f, 0.75f, 0.25f, 0.75f});
  assign(VDEP, {0, 2});
  VVA.fill(9);
  assign(VIPA, {1, 0, 1, 1});
  assign(VPA, {2, 0, 2, 2});
  assign(VDPA, {1, 5, 0, 1});
  assign(VDPM, {2, 0, 0, 1});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    aritherror::reset();
    compute({c.statement});
    EXPECT_EQ(recorded_failure(), c.failure);
  }
  // Region 2 of EY, 1 standing for the reciprocal: ((0 + 0.75*0)*1 + 0.25) - 0.5, ((0 + 0.25*0)*1 + 0.75) - 0.5.
  EXPECT_THAT(values(EY), ElementsAre(0.75f, 1.25f, -0.25f, 0.25f));
  EXPECT_THAT(values(GRNETRATIO), ElementsAre(1, 0));
  EXPECT_THAT(values(VVA), ElementsAre(0, 0));
  EXPECT_THAT(values(PMSHR), ElementsAre(0.5f, 1, 0.5f, 0.5f));
}

// The shares of private and government demand: 0/0 takes the default in force, any other quotient by zero is 1
// and the first one met (the first index fastest) is recorded with the indices of its element.
TEST_F(Formulas, ZeroDenominatorsOfTheConsumptionAndGovernmentShares) {
  constexpr float zdz = 7;
  const struct {
    int statement;
    const Array<float, 2>& target;
    std::vector<float> expected;
    std::string_view failure;  // recorded_failure() after the statement
  } cases[] = {
      // A region whose private demands sum to zero with a nonzero demand, and one without any.
      {231, CONSHR, {1, 1, zdz, zdz}, "i=1 r=1: 1/0, division 1"},
      {246, GMSHR, {zdz, 1, 0, 2}, "i=2 s=1: 3/0, division 1"},
      {256, XWCONSHR, {1, zdz, 0.125f, 0.125f}, "i=1 r=1: 1/0, division 1"},
  };
  make_model({{GOODS, 2}, {REGIONS, 2}});
  dqinc1::zdzval = zdz;
  assign(VPA, {1, -1, 0, 0});
  assign(VIGA, {0, 3, 0, 2});
  assign(VGA, {0, 0, 4, 1});
  assign(EXPANSION, {4, 0, 2, 2});
  assign(UELASPRIV, {0, 4});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    aritherror::reset();
    // XWCONSHR divides shares of its own, not those that the first case computed.
    if (c.statement == 256) CONSHR.fill(0.25f);
    compute({c.statement});
    EXPECT_THAT(values(c.target), ::testing::ElementsAreArray(c.expected));
    EXPECT_EQ(recorded_failure(), c.failure);
  }
}

// The cost, trade, income and demand shares of groups 3 and 4: one zero denominator at an element that is not
// the first, with a numerator of its own, gives that element 1 and is recorded with the indices and sets of
// the target's arguments, the numerator and the denominator; an index over a subset is recorded by its
// position in the subset, while the denominator is read at the element that its maps reach. The goods and the
// endowments stand elsewhere among the supplies than in their own sets, so a map left out or taken in the
// wrong place reads another element.
TEST_F(Formulas, EachShareOfGroupsThreeAndFourRecordsItsZeroDenominator) {
  const struct {
    int statement;
    void (*prepare)();
    float (*failing_element)();
    std::string_view failure;  // recorded_failure() after the statement
    std::vector<int> sets;
  } cases[] = {
      // Good 2 is input 4.
      {322,
       [] {
         VIFA.fill(5);
         VFA.fill(1);
         VFA(4, 2, 1) = 0;
       },
       [] { return FMSHR(2, 2, 1); },
       "i=2 j=2 s=1: 5/0, division 1",
       {2, 7, 1}},
      {350,
       [] {
         VFA.fill(0);
         VFA(1, 2, 1) = 2;
         VFA(2, 2, 1) = -2;
         VFA(1, 1, 1) = 1;
       },
       [] { return STC(1, 2, 1); },
       "i=1 j=2 r=1: 2/0, division 1",
       {8, 7, 1}},
      {367,
       [] {
         assign(REGINV, {3, 4});
         assign(VKB, {1, 2});
         assign(NETINV, {1, -2});
       },
       [] { return INVKERATIO(2); },
       "r=2: 4/0, division 1",
       {1}},
      {394,
       [] {
         VIMS.fill(1);
         VIMS(2, 1, 2) = 3;
         VIMS(2, 2, 2) = -3;
       },
       [] { return MSHRS(2, 1, 2); },
       "i=2 r=1 s=2: 3/0, division 1",
       {2, 1, 1}},
      {447,
       [] {
         VTFSD.fill(1);
         VIWSCOST.fill(2);
         VTFSD(1, 2, 1) = 4;
         VIWSCOST(1, 2, 1) = 0;
       },
       [] { return TRNSHR(1, 2, 1); },
       "i=1 r=2 s=1: 4/0, division 1",
       {2, 1, 1}},
      {452,
       [] {
         assign(GOVEXP, {2, 3});
         assign(INCOME, {1, 0});
       },
       [] { return XSHRGOV(2); },
       "r=2: 3/0, division 1",
       {1}},
      {454,
       [] {
         assign(SAVE, {2, 5});
         assign(INCOME, {1, 0});
       },
       [] { return XSHRSAVE(2); },
       "r=2: 5/0, division 1",
       {1}},
      {464,
       [] {
         VFM.fill(1);
         VFM(1, 1, 2) = 6;
         VFM(1, 2, 2) = -6;
         VFM(1, 3, 2) = 0;
       },
       [] { return REVSHR(1, 1, 2); },
       "i=1 j=1 r=2: 6/0, division 1",
       {6, 7, 1}},
      {495,
       [] {
         assign(UELASPRIV, {1, 2});
         assign(XSHRPRIV, {1, 3});
         assign(XSHRGOV, {1, 1});
         assign(XSHRSAVE, {1, 0.5f});
         assign(DPARSUM, {1, 0});
       },
       [] { return UTILELAS(2); },
       "r=2: 7.5/0, division 1",
       {1}},
      {497,
       [] {
         assign(UELASPRIV, {1, 2});
         assign(XSHRPRIV, {1, 3});
         assign(UTILELAS, {1, 0});
       },
       [] { return DPARPRIV(2); },
       "r=2: 6/0, division 1",
       {1}},
      {499,
       [] {
         assign(XSHRGOV, {1, 1});
         assign(UTILELAS, {1, 0});
       },
       [] { return DPARGOV(2); },
       "r=2: 1/0, division 1",
       {1}},
      {501,
       [] {
         assign(XSHRSAVE, {1, 0.5f});
         assign(UTILELAS, {1, 0});
       },
       [] { return DPARSAVE(2); },
       "r=2: 0.5/0, division 1",
       {1}},
      {520,
       [] {
         assign(VDPM, {1, 2, 3, 4});
         assign(VDM, {1, 1, 1, 0});
       },
       [] { return SHRDPM(2, 2); },
       "i=2 r=2: 4/0, division 1",
       {2, 1}},
      {522,
       [] {
         assign(VDGM, {5, 6, 7, 8});
         assign(VDM, {1, 1, 1, 0});
       },
       [] { return SHRDGM(2, 2); },
       "i=2 r=2: 8/0, division 1",
       {2, 1}},
      // The margin is good 2, producer 2 and supply 5.
      {528,
       [] {
         assign(VST, {3, 4});
         VOM.fill(1);
         VOM(5, 2) = 0;
       },
       [] { return SHRST(1, 2); },
       "m=1 r=2: 4/0, division 1",
       {3, 1}},
      // Good 1 is supply 4.
      {530,
       [] {
         VXMD.fill(2);
         VXMD(1, 2, 1) = 7;
         VOM.fill(1);
         VOM(4, 2) = 0;
       },
       [] { return SHRXMD(1, 2, 1); },
       "i=1 r=2 s=1: 7/0, division 1",
       {2, 1, 1}},
      {537,
       [] {
         VIFM.fill(1);
         VIFM(2, 1, 1) = 9;
         assign(VIM, {1, 0, 1, 1});
       },
       [] { return SHRIFM(2, 1, 1); },
       "i=2 j=1 r=1: 9/0, division 1",
       {2, 7, 1}},
      {539,
       [] {
         assign(VIPM, {1, 6, 1, 1});
         assign(VIM, {1, 0, 1, 1});
       },
       [] { return SHRIPM(2, 1); },
       "i=2 r=1: 6/0, division 1",
       {2, 1}},
      {541,
       [] {
         assign(VIGM, {1, 8, 1, 1});
         assign(VIM, {1, 0, 1, 1});
       },
       [] { return SHRIGM(2, 1); },
       "i=2 r=1: 8/0, division 1",
       {2, 1}},
      // The mobile endowment is endowment 2, input 2 and supply 3.
      {544,
       [] {
         VFM.fill(4);
         VFM(2, 1, 2) = 3;
         VOM.fill(1);
         VOM(3, 2) = 0;
       },
       [] { return SHREM(1, 1, 2); },
       "i=1 j=1 r=2: 3/0, division 1",
       {11, 7, 1}},
      {701,
       [] {
         assign(VPAEV, {1, 2, 3, 4});
         assign(VPAREGEV, {5, 0});
       },
       [] { return CONSHREV(1, 2); },
       "i=1 r=2: 3/0, division 1",
       {2, 1}},
      {709,
       [] {
         assign(CONSHREV, {1, 2, 3, 4});
         EXPANSION.fill(2);
         assign(UELASPRIVEV, {1, 0});
       },
       [] { return XWCONSHREV(1, 2); },
       "i=1 r=2: 6/0, division 1",
       {2, 1}},
  };
  make_model({{REGIONS, 2},
              {GOODS, 2},
              {MARGINS, 1},
              {NONMARGINS, 1},
              {INVGOODS, 1},
              {ENDOWMENTS, 2},
              {PRODUCERS, 3},
              {INPUTS, 4},
              {SUPPLIES, 5},
              {MOBILE, 1}},
             {{MARGINS_in_GOODS, {2}},
              {NONMARGINS_in_GOODS, {1}},
              {GOODS_in_INPUTS, {3, 4}},
              {MOBILE_in_ENDOWMENTS, {2}},
              {INPUTS_in_SUPPLIES, {2, 3, 4, 5}},
              {PRODUCERS_in_SUPPLIES, {4, 5, 1}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    aritherror::reset();
    c.prepare();
    compute({c.statement});
    EXPECT_EQ(recorded_failure(), c.failure);
    const std::vector<int> sets(aritherror::errorindsetno.begin(),
                                aritherror::errorindsetno.begin() + aritherror::numactiveind);
    EXPECT_EQ(sets, c.sets);
    EXPECT_EQ(c.failing_element(), 1);
  }
}

// The own-price terms of APE: the diagonal is rewritten by its own statement, which divides ALPHA by CONSHR, also
// on a pass that skips the statement for the whole array.
TEST_F(Formulas, TheDiagonalOfTheOwnPriceTermsIsItsOwnStatement) {
  constexpr float zdz = 7;
  make_model({{GOODS, 2}, {REGIONS, 2}});
  dqinc1::zdzval = zdz;
  dqinc1::echo1 = true;
  assign(CONSHR, {0, 0.5f, 0.5f, 0.5f});
  assign(ALPHA, {0, 1, 1, 1});
  APE.fill(9);
  dqinc5::doig(263) = 'n';
  run({formula(263), formula(264)});
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(blocks_consumed(), 2);
  // Region 1 sums 0 * 0 + 0.5 * 1 = 0.5 and its first quotient is 0/0, region 2 sums 1.
  EXPECT_THAT(values(APE), ElementsAre(0 - 0.5f - zdz, 9, 9, -0.5f, -1, 9, 9, -1));
  EXPECT_THAT(terminal(), HasSubstr("ZERO DIVIDED BY ZERO operations was 1."));

  // A nonzero ALPHA over the zero share fails: the quotient stands as 1.
  ALPHA(1, 1) = 0.25f;
  compute({263, 264});
  EXPECT_THAT(values(APE), ElementsAre(-1, 0.75f, 0.75f, -0.5f, -1, 1, 1, -1));
  EXPECT_EQ(recorded_failure(), "i=1 r=1: 0.25/0, division 1");
}

TEST_F(Formulas, ADivisionInsideASumRecordsTheIndexOfTheSum) {
  make_model({{REGIONS, 2}, {GOODS, 3}});
  assign(VGA, {1, 1, 2, 3, 5, 7});
  assign(GOVEXP, {4, 0});
  compute({901});
  EXPECT_THAT(values(C00172), ElementsAre(-1, -1, -2, -3, -3, -3));
  EXPECT_EQ(recorded_failure(), "i=1 r=2 XX01=1: 9/0, division 1");
  EXPECT_THAT(std::span(aritherror::errorindsetno).first(3), ElementsAre(GOODS, REGIONS, GOODS));
}

// Without goods the divisions by government spending have no element to compute, so a zero spending cannot fail
// them, and a total over goods is the negation of an empty sum, -0.
TEST_F(Formulas, WithoutGoodsTheDivisionsCannotFailAndNegatedTotalsAreNegativeZero) {
  make_model({{GOODS, 0}, {REGIONS, 2}});
  GOVEXP.fill(0);
  C00171.fill(9);
  m00006(context, status);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(blocks_consumed(), 50);
  EXPECT_EQ(C00172.size(), 0);
  EXPECT_THAT(values(C00171), ElementsAre(0, 0));
  EXPECT_TRUE(std::ranges::all_of(values(C00171), [](float value) { return std::signbit(value); }));
}

// C00190 adds C00171, computed earlier in the same group; on a pass that skips C00171 it takes what the last
// computation left.
TEST_F(Formulas, AStatementSkippedOnAPassKeepsItsValuesForALaterReader) {
  make_model({{GOODS, 1}, {REGIONS, 1}});
  GOVEXP.fill(1);
  VGA.fill(2);
  VPA.fill(3);
  EY.fill(2);
  C00171.fill(5);
  dqinc5::doig(899) = 'n';
  m00006(context, status);
  EXPECT_EQ(blocks_consumed(), 50);
  EXPECT_EQ(C00171(1), 5);
  EXPECT_EQ(C00190(1), 8) << "(2 - 1) * 3 + 5";

  dqinc5::doig(899) = 'y';
  m00006(context, status);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(C00171(1), -2);
  EXPECT_EQ(C00190(1), 1) << "(2 - 1) * 3 - 2";
}

// A denominator fails only when it compares equal to zero: -0 does, a NaN does not (its quotient is NaN).
TEST_F(Formulas, OnlyAZeroDenominatorOfEitherSignFailsTheDivision) {
  const struct {
    float denominator;
    std::string_view failure;  // recorded_failure() after the statement
    bool nan_stored;
  } cases[] = {{0.0f, "i=1 r=1 XX01=1: 4/0, division 1", false},
               {-0.0f, "i=1 r=1 XX01=1: 4/-0, division 1", false},
               {kNan, ": 0/0, division 0", true}};
  make_model({{REGIONS, 1}, {GOODS, 1}});
  assign(VGA, {2});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.denominator);
    aritherror::reset();
    GOVEXP(1) = c.denominator;
    compute({901});
    EXPECT_EQ(recorded_failure(), c.failure);
    EXPECT_EQ(std::isnan(C00172(1, 1)), c.nan_stored);
    if (!c.nan_stored) {
      EXPECT_EQ(C00172(1, 1), -1) << "1 stands for the failing quotient";
    }
  }
}

// 0 * infinity is NaN and raises the invalid-operation flag, which the check after the loops reports as a problem of
// the statement that raised it; the statement still consumes its records.
TEST_F(Formulas, AZeroFactorOfAnInfinityIsAnArithmeticProblemOfItsStatement) {
  make_model({});
  qvbas1::arithmeticproblemfatal = false;
  assign(IGTAX, {std::numeric_limits<float>::infinity()});
  assign(EVSCALFACT, {1});
  run({formula(923)});
  EXPECT_TRUE(std::isnan(C00183(1)));
  EXPECT_EQ(status.text(), "W-Arithmetic problem -  invalid operation");
  EXPECT_EQ(aritherror::currentaction, "formula for coefficient \"C00183\"");
  EXPECT_EQ(blocks_consumed(), 1);
}

// A warning is no failure: the group goes on with the next statement, which computes and consumes its block, and the
// warning comes back in the status.
TEST_F(Formulas, AWarningLetsTheGroupGoOnWithTheNextStatement) {
  make_model({{REGIONS, 1}, {GOODS, 2}});
  assign(EVSCALFACT, {1});
  assign(VGA, {2, 6});
  qvbas1::arithmeticproblemfatal = false;
  IGTAX(2, 1) = std::numeric_limits<float>::infinity();
  run({formula(923), formula(899)});
  EXPECT_EQ(status.text(), "W-Arithmetic problem -  invalid operation");
  EXPECT_TRUE(std::isnan(C00183(1)));
  EXPECT_EQ(C00171(1), -8.0f);
  EXPECT_EQ(aritherror::currentaction, "formula for coefficient \"C00171\"");
  EXPECT_EQ(blocks_consumed(), 2);
}

// With the echo on, the group names each statement that it computes on a 'y' flag; a statement whose flag is 'n'
// is not named and not computed, its target keeps its values and its block is stepped over; any other flag
// computes the statement without naming it. Every statement consumes its own block.
TEST_F(Formulas, TheGroupEchoesComputesOrStepsOverEachStatementByItsPassFlag) {
  make_model({{GOODS, 0}, {REGIONS, 2}});
  GOVEXP.fill(1);
  C00171.fill(9);
  C00176.fill(9);
  dqinc1::echo1 = true;
  dqinc5::doig(899) = 'x';
  dqinc5::doig(909) = 'n';
  take_terminal();
  m00006(context, status);
  EXPECT_TRUE(status.blank()) << status.text();
  const std::string shown = terminal();
  EXPECT_THAT(shown, Not(HasSubstr("Formula for 'C00171'")));
  EXPECT_THAT(shown, HasSubstr(" Formula for 'C00172'"));
  EXPECT_THAT(shown, Not(HasSubstr("Formula for 'C00176'")));
  EXPECT_THAT(shown, HasSubstr(" Formula for 'C00220'"));
  EXPECT_THAT(values(C00171), ElementsAre(0, 0));
  EXPECT_THAT(values(C00176), Each(9));
  EXPECT_EQ(blocks_consumed(), 50);
}

TEST_F(Formulas, LoopOrderDecidesWhichFailureIsFirst) {
  make_model({{REGIONS, 2}, {GOODS, 2}, {MARGINS, 2}}, {{MARGINS_in_GOODS, {2, 1}}});
  VXWD(1, 1, 2) = 3;  // margin 2, region 1: first in storage order
  VST(2, 1) = -3;
  VXWD(2, 2, 2) = 5;  // margin 1, region 2: first with the margins outermost
  VST(1, 2) = -5;
  compute({859});
  EXPECT_EQ(recorded_failure(), "m=1 r=2 s=2: 5/0, division 1");
}

// On a pass after the first, the copies that keep the first values are not made nor echoed, yet each consumes its
// block; the shares and the scale factor after them divide what the copies hold.
TEST_F(Formulas, AfterTheFirstPassesTheWelfareCopiesKeepTheirValuesForTheSharesThatReadThem) {
  make_model({{REGIONS, 2}});
  assign(GOVEXP, {1, 1});
  assign(SAVE, {1, 1});
  assign(UTILELAS, {0.5f, 0.25f});
  assign(GOVEXPEV, {2, 6});
  assign(SAVEEV, {3, 9});
  assign(UTILELASEV, {1, 2});
  assign(INCOMEEV, {4, 8});
  assign(INCOME, {4, 8});
  dqinc1::echo1 = true;
  context.fstpas = false;
  zgprei.prelim = false;
  run({formula(717), formula(721), formula(727), formula(729), formula(738), formula(747)});
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(blocks_consumed(), 6);
  EXPECT_THAT(values(GOVEXPEV), ElementsAre(2, 6));
  EXPECT_THAT(values(SAVEEV), ElementsAre(3, 9));
  EXPECT_THAT(values(UTILELASEV), ElementsAre(1, 2));
  EXPECT_THAT(values(XSHRGOVEV), ElementsAre(0.5f, 0.75f));
  EXPECT_THAT(values(XSHRSAVEEV), ElementsAre(0.75f, 1.125f));
  EXPECT_THAT(values(EVSCALFACT), ElementsAre(2, 8));
  EXPECT_EQ(take_terminal(),
            "  Formula for 'XSHRGOVEV'\n  Formula for 'XSHRSAVEEV'\n  Formula for 'EVSCALFACT'\n");
}

// A region without income: its share is 1 and the failure names the region and the private spending over zero.
TEST_F(Formulas, AZeroIncomeFailsThePrivateShareAtItsRegion) {
  make_model({{REGIONS, 3}});
  assign(PRIVEXPEV, {1, 5, 3});
  assign(INCOMEEV, {4, 0, 0});
  compute({725});
  EXPECT_THAT(values(XSHRPRIVEV), ElementsAre(0.25f, 1, 1));
  EXPECT_EQ(recorded_failure(), "r=2: 5/0, division 1");
}

// Without regions the trade shares have no element and their sums are empty; the world share of a margin still
// divides, by the empty world total, and fails at the first margin with zero over zero.
TEST_F(Formulas, WithoutRegionsOnlyTheWorldSharesOfTheGoodsDivide) {
  make_model({{REGIONS, 0}, {GOODS, 3}, {MARGINS, 1}, {NONMARGINS, 2}},
             {{MARGINS_in_GOODS, {2}}, {NONMARGINS_in_GOODS, {1, 3}}});
  SW_I.fill(9);
  run({formula(846), formula(847), formula(849), formula(851), formula(852), formula(854), formula(856),
       formula(859), formula(860), formula(863), formula(868), formula(870), formula(875), formula(876)});
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(blocks_consumed(), 14);
  compute({880});
  EXPECT_THAT(values(SW_I), ElementsAre(9, 1, 9));
  EXPECT_EQ(recorded_failure(), "m=1: 0/0, division 1");
}

// Without margins only the other goods are written, with no transport in the totals; a good that neither subset
// reaches keeps what it held, and the import shares read it there.
TEST_F(Formulas, AGoodThatNoSubsetReachesKeepsItsSharesAndTheTotalsReadIt) {
  make_model({{REGIONS, 1}, {GOODS, 3}, {MARGINS, 0}, {NONMARGINS, 1}}, {{NONMARGINS_in_GOODS, {2}}});
  assign(VXWD, {1, 2, 3});
  for (Array<float, 2>* target : {&SX_IR, &VIWDIRALL, &SW_IR}) target->fill(9);
  SX_IRS.fill(9);
  SW_I.fill(9);
  run({formula(846), formula(847), formula(849), formula(851), formula(852), formula(854), formula(856),
       formula(859), formula(860), formula(863), formula(868), formula(870), formula(875), formula(876),
       formula(880), formula(881)});
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(blocks_consumed(), 16);
  EXPECT_THAT(values(SX_IR), ElementsAre(9, 2.0f / 6, 9));
  EXPECT_THAT(values(VIWDIRALL), ElementsAre(9, 2, 9));
  EXPECT_THAT(values(VIWDATOT), ElementsAre(20));
  EXPECT_THAT(values(SM_IR), ElementsAre(9.0f / 20, 2.0f / 20, 9.0f / 20));
  EXPECT_THAT(values(SM_IRS), ElementsAre(1.0f / 9, 1, 3.0f / 9));
  EXPECT_THAT(values(SX_IRS), ElementsAre(9, 1, 9));
  EXPECT_THAT(values(SW_IR), ElementsAre(9, 1, 9));
  EXPECT_THAT(values(SW_I), ElementsAre(9, 2.0f / 6, 9));
}

// A margin and region with no exports and no transport: each of its destinations is zero over zero, which takes
// the default that the statement before the shares has just set, and the echo counts one for each destination.
TEST_F(Formulas, EveryDestinationOfAnEmptyMarginCountsAsZeroOverZero) {
  make_model({{REGIONS, 2}, {GOODS, 2}, {MARGINS, 1}, {NONMARGINS, 1}},
             {{MARGINS_in_GOODS, {2}}, {NONMARGINS_in_GOODS, {1}}});
  VXWD(2, 2, 1) = 1;
  assign(VST, {0, 1});
  SX_IRS.fill(9);
  dqinc1::zdzval = 7;
  dqinc1::echo1 = true;
  run({ZeroByZeroDefault{0}, formula(859)});
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(blocks_consumed(), 1);
  // SX_IRS(good, source, destination), the good fastest: the margin is good 2.
  EXPECT_THAT(values(SX_IRS), ElementsAre(9, 0, 9, 0.5f, 9, 0, 9, 0));
  EXPECT_THAT(terminal(), HasSubstr("ZERO DIVIDED BY ZERO operations was 2."));
}

TEST_F(Formulas, ZeroByZeroTakesTheDefaultInForce) {
  make_model({{GOODS, 2}});
  assign(VDPA, {3, 0});
  assign(VDPM, {2, 0});
  dqinc1::echo1 = true;
  zgpostsim1.postsimpass2 = true;
  run({ZeroByZeroDefault{1}, formula(274)});
  EXPECT_THAT(values(LevTPD), ElementsAre(1.5f, 0));

  zgpostsim1.postsimpass2 = false;
  run({ZeroByZeroDefault{1}, formula(274)});
  EXPECT_THAT(values(LevTPD), ElementsAre(1.5f, 1));
  EXPECT_THAT(terminal(), HasSubstr("ZERO DIVIDED BY ZERO operations was 1."));
  EXPECT_TRUE(status.blank());
}

TEST_F(Formulas, WithoutRegionsTotalsAreZeroAndEveryStatementStillConsumesItsRecords) {
  make_model({{REGIONS, 0}, {MARGINS, 2}, {GOODS, 2}});
  GLOBINV.fill(9);
  VTMUSE.fill(9);
  C00221.fill(9);
  run({formula(229), formula(418)});
  for (const auto group : std::span(formula_groups).subspan(5)) group(context, status);
  EXPECT_TRUE(status.blank());
  EXPECT_EQ(blocks_consumed(), 2 + 209);
  EXPECT_EQ(GLOBINV(1), 0);
  EXPECT_THAT(values(VTMUSE), Each(0));
  EXPECT_THAT(values(C00221), Each(0));
}

TEST_F(Formulas, PassFlagsAndFirstPassesDecideWhatIsComputedAndEchoed) {
  struct Case {
    int statement;  // 181 is an ordinary formula, 503 and 507 initial ones
    char flag;
    bool fstpas, prelim, computed, echoed;
  };
  make_model({});
  dqinc1::echo1 = true;
  for (const Case& c : {Case{181, 'y', false, false, true, true}, Case{181, ' ', false, false, true, false},
                        Case{181, 'n', true, true, false, false}, Case{507, 'y', false, false, false, false},
                        Case{507, 'y', true, false, true, true}, Case{507, 'y', false, true, true, true},
                        Case{507, 'n', true, false, false, false}, Case{503, 'y', false, false, false, false},
                        Case{503, 'y', true, false, true, true}}) {
    SCOPED_TRACE(::testing::Message() << c.statement << c.flag << c.fstpas << c.prelim);
    float& target = c.statement == 181 ? GOVEXP(1) : c.statement == 503 ? UTILPRIV(1) : UTILGOV(1);
    target = 9;
    dqinc5::doig(c.statement) = c.flag;
    context.fstpas = c.fstpas;
    zgprei.prelim = c.prelim;
    run({formula(c.statement)});
    EXPECT_EQ(target != 9, c.computed);
    const std::string echo = "  Formula for '" + std::string(formula(c.statement).target) + "'\n";
    EXPECT_EQ(take_terminal(), c.echoed ? echo : "");
    EXPECT_EQ(blocks_consumed(), 1);
  }
}

// The echo of a formula goes through the one-text writer, whose line the trace shows when the LOG cannot take it.
TEST_F(Formulas, AnEchoThatCannotBeWrittenIsTracedThroughItsWriter) {
  make_model({});
  dqinc1::echo1 = true;
  dqinc5::doig(181) = 'y';
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed());
  take_terminal();
  run({formula(181)});
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const std::string shown = take_terminal();
  const auto qvtog = shown.find("(ERROR RETURN FROM ROUTINE: QVTOG)");
  const auto qvto1 = shown.find("(ERROR RETURN FROM ROUTINE: QVTO1)");
  ASSERT_NE(qvtog, std::string::npos) << shown;
  ASSERT_NE(qvto1, std::string::npos) << shown;
  EXPECT_LT(qvtog, qvto1);
}

// The last two condensation coefficients of group 9 and the nine of group 10 are sums of the same products with
// the signs taken in different places: up to the sign of zero they come in pairs of negations.
TEST_F(Formulas, TheLastCondensationCoefficientsComeInPairsOfNegations) {
  make_model({{REGIONS, 2}, {GOODS, 3}, {MARGINS, 2}});
  const auto fill_from = [](auto& array, float start, float step) {
    float value = start;
    for (float& element : array) element = value += step;
  };
  fill_from(VIWS, 0.5f, 0.25f);
  fill_from(TRNSHR, 0.1f, 0.07f);
  fill_from(VTFSD_MSH, 3, -0.3f);  // negative terms too
  fill_from(C00349, -1, 0.2f);
  compute({1295, 1297});
  dqinc1::echo1 = true;
  m00010(context, status);
  ASSERT_TRUE(status.blank()) << status.text();
  std::string echoes;
  for (int n = 371; n <= 379; ++n) echoes += "  Formula for 'C00" + std::to_string(n) + "'\n";
  EXPECT_EQ(take_terminal(), echoes);
  EXPECT_EQ(blocks_consumed(), 9);

  float c00379 = 0;  // c = 2, b = 3, a = 1
  for (int d = 1; d <= 2; ++d) c00379 += VIWS(3, d, 1) * TRNSHR(3, d, 1) * VTFSD_MSH(2, 3, d, 1);
  EXPECT_EQ(C00379(2, 3, 1), -c00379);
  const auto negations = [](const auto& first, const auto& second) {
    std::vector<float> negated;
    for (const float value : values(second)) negated.push_back(-value);
    EXPECT_THAT(values(first), ::testing::Pointwise(::testing::Eq(), negated));
  };
  EXPECT_EQ(values(C00372), values(C00371));
  negations(C00369, C00374);
  negations(C00370, C00375);
  negations(C00371, C00376);
  negations(C00373, C00378);
  negations(C00377, C00379);
  EXPECT_THAT(values(C00376), Not(Each(0)));

  // A statement skipped keeps its values, is not echoed and still consumes its records.
  dqinc5::doig(1315) = 'n';
  C00379.fill(9);
  m00010(context, status);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(take_terminal(), echoes.substr(0, echoes.rfind("  Formula")));
  EXPECT_EQ(blocks_consumed(), 9);
  EXPECT_THAT(values(C00379), Each(9));

  // Without goods the sums over them are zero.
  make_model({{REGIONS, 2}, {GOODS, 0}, {MARGINS, 2}});
  for (auto* target : {&C00369, &C00374}) target->fill(9);
  C00370.fill(9);
  C00375.fill(9);
  for (auto* target : {&C00371, &C00372, &C00376}) target->fill(9);
  dqinc1::echo1 = false;
  compute({1295, 1297});
  m00010(context, status);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(blocks_consumed(), 9);
  for (auto* target : {&C00369, &C00374}) EXPECT_THAT(values(*target), Each(0));
  EXPECT_THAT(values(C00370), Each(0));
  EXPECT_THAT(values(C00375), Each(0));
  for (auto* target : {&C00371, &C00372, &C00376}) EXPECT_THAT(values(*target), Each(0));
  EXPECT_EQ(C00373.size(), 0);
  EXPECT_EQ(C00379.size(), 0);
}

// Where each term is taken away from the running sum, a sum of zeros ends at +0; where the terms are added and the
// finished sum negated, it ends at -0. The two forms differ from one coefficient to the next.
TEST_F(Formulas, TheLastCondensationCoefficientsTakeTheSignOfAZeroFromHowTheirTermsEnter) {
  make_model({{REGIONS, 2}, {GOODS, 3}, {MARGINS, 2}});
  for (auto* input : {&VIWS, &TRNSHR, &C00349}) input->fill(0);
  VTFSD_MSH.fill(0);
  expect_signed_zeros({{1295, [] { return values(C00369); }, true},
                       {1297, [] { return values(C00370); }, true},
                       {1299, [] { return values(C00371); }, true},
                       {1301, [] { return values(C00372); }, false},
                       {1303, [] { return values(C00373); }, false},
                       {1305, [] { return values(C00374); }, false},
                       {1307, [] { return values(C00375); }, false},
                       {1309, [] { return values(C00376); }, false},
                       {1311, [] { return values(C00377); }, true},
                       {1313, [] { return values(C00378); }, true},
                       {1315, [] { return values(C00379); }, true}});
}

// Without producers the sum of C00322 is empty: the negation of 0 times the positive scale factor, -0. Without
// endowments the first three targets of group 9 have no element, and their statements still pass the checks and
// consume their records.
TEST_F(Formulas, EmptySetsOfTheEndowmentTermsOfGroupNine) {
  make_model({{REGIONS, 2}, {ENDOWMENTS, 2}, {PRODUCERS, 0}, {ENDWS_COMM, 1}, {MOBILE, 1}});
  assign(EVSCALFACT, {2, 3});
  C00322.fill(9);
  compute({1201});
  EXPECT_THAT(values(C00322), Each(0));
  EXPECT_TRUE(std::ranges::all_of(values(C00322), [](float value) { return std::signbit(value); }));

  make_model({{REGIONS, 2}, {ENDOWMENTS, 0}, {PRODUCERS, 3}});
  SIGMA_ENDW.fill(2);
  EVSCALFACT.fill(1);
  run({formula(1199), formula(1201), formula(1203)});
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(blocks_consumed(), 3);
  for (const auto* target : {&C00322, &C00323}) EXPECT_EQ(target->size(), 0);
  EXPECT_EQ(C00321.size(), 0);
}

// The margins (subset 1) and the other goods (subset 2) read the flows of their own goods; the margins' own
// coefficient is indexed by the margin itself. VXWD(g,j,p) is 100g + 10j + p.
TEST_F(Formulas, TheMarginsAndTheOtherGoodsReadTheFlowsOfTheirOwnGoods) {
  make_model({{REGIONS, 2}, {GOODS, 6}, {MARGINS, 2}, {NONMARGINS, 4}},
             {{MARGINS_in_GOODS, {2, 5}}, {NONMARGINS_in_GOODS, {1, 3, 4, 6}}});
  for (int g = 1; g <= 6; ++g) {
    for (int j = 1; j <= 2; ++j) {
      for (int p = 1; p <= 2; ++p) VXWD(g, j, p) = static_cast<float>(100 * g + 10 * j + p);
    }
  }
  assign(VST, {1, 2, 3, 4});
  compute({1219, 1223});
  EXPECT_THAT(values(C00331), ElementsAre(-424, -1025, -446, -1047));
  EXPECT_THAT(values(C00333), ElementsAre(-223, -623, -823, -1223, -243, -643, -843, -1243));
}

// Each region's scaled balance of margins and trade, with every term entering with its own sign: with a scale
// factor of 100 (0.01 * 100 is 1 in single precision), -((-1 + (-3 - 7)) - (-3 - 5) - (-13)) = -10 for the first.
TEST_F(Formulas, TheScaledBalanceOfARegionTakesItsTermsWithTheirSigns) {
  make_model({{REGIONS, 2}, {GOODS, 1}, {MARGINS, 1}});
  assign(VST, {1, 2});
  assign(VXWD, {3, 5, 7, 11});
  assign(VTMD, {13, 17});
  EVSCALFACT.fill(100);
  compute({1235});
  EXPECT_THAT(values(C00339), ElementsAre(-10, -17));
}

// Both terms of a step are taken from the running sum in turn: 2**24 - 1 rounds back to 2**24, where taking the
// pair 1 + 1 at once would reach 2**24 + 2.
TEST_F(Formulas, TheTermsOfAStepAreTakenFromTheSumOneAfterTheOther) {
  make_model({{REGIONS, 2}, {GOODS, 1}});
  assign(VXMD, {16777216, 0, 1, 0});
  assign(XTAXD, {0, 0, 1, 0});
  compute({1207});
  EXPECT_EQ(C00325(1, 1), 16777216);
}

// The statements after 1255 read C00349: what it already holds when 1255 is skipped on a pass, what it computes
// otherwise.
TEST_F(Formulas, TheReadersOfTheMarginTermsTakeItsValuesOfTheLastComputation) {
  struct Case {
    int statement;
    std::vector<float> (*target)();
    float held, computed;
  };
  make_model({{REGIONS, 2}, {GOODS, 2}, {MARGINS, 1}});
  MSHRS.fill(3);
  MTAX.fill(5);
  VIWS.fill(7);
  TRNSHR.fill(0.5f);
  VTFSD_MSH.fill(8);
  const Case cases[] = {{1275, [] { return values(C00359); }, 12, 24},
                        {1283, [] { return values(C00363); }, 20, 40},
                        {1285, [] { return values(C00364); }, 20, 40},
                        {1287, [] { return values(C00365); }, 40, 80},
                        {1293, [] { return values(C00368); }, 28, 56}};
  for (const char flag : {'n', 'y'}) {
    SCOPED_TRACE(flag);
    C00349.fill(2);
    dqinc5::doig(1255) = flag;
    m00009(context, status);
    ASSERT_TRUE(status.blank()) << status.text();
    EXPECT_EQ(blocks_consumed(), 50);
    EXPECT_THAT(values(C00349), Each(flag == 'n' ? 2 : 4));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.statement);
      EXPECT_THAT(c.target(), Each(flag == 'n' ? c.held : c.computed));
    }
  }
}

// Group 7 without producers: every sum over them is zero and the rest of each formula is still evaluated, while
// the endowment taxes of an empty set of mobile endowments store nothing; every statement consumes its block.
TEST_F(Formulas, EmptySetsOfGroupSevenLeaveTheTermsOutsideTheSums) {
  make_model({{GOODS, 2}, {PRODUCERS, 0}, {MOBILE, 0}});
  assign(GMSHR, {0.25f, 0.5f});
  assign(VGA, {-8, 4});
  for (auto* target : {&C00221, &C00233}) target->fill(9);
  C00224.fill(9);
  m00007(context, status);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(blocks_consumed(), 50);
  EXPECT_THAT(values(C00221), Each(0));
  EXPECT_THAT(values(C00233), Each(0));
  EXPECT_THAT(values(C00222), ElementsAre(0, 0)) << "0 - (1 - GMSHR) * (0 * VGA)";
  EXPECT_THAT(values(C00224), ElementsAre(6, -2)) << "0 - (1 - GMSHR) * VGA";
  EXPECT_THAT(values(C00226), ElementsAre(-6, 2)) << "0 + (1 - GMSHR) * VGA";
  EXPECT_EQ(C00269.size(), 0);
}

// In group 7 a minus-sum that further terms follow takes its terms away from 0, and the terms after it go on from
// there: with terms that are all zero it stays at +0, and so does the coefficient when what follows is a zero
// (a -0 added, a +0 taken away). A minus-sum that is the whole expression ends at -0.
TEST_F(Formulas, AMinusSumThatFurtherTermsFollowGoesOnFromPlusZero) {
  make_model({{GOODS, 2}, {REGIONS, 2}, {PRODUCERS, 3}, {INPUTS, 3}, {SUPPLIES, 4}});
  for (auto* input : {&VFA, &IFTAX, &SHRIFM}) input->fill(0);
  FMSHR.fill(0.25f);
  for (auto* input : {&VGA, &SHRIGM, &IGTAX, &VOA}) input->fill(0);
  for (auto* input : {&C00177, &C00210, &C00211}) input->fill(-0.0f);
  GMSHR.fill(0.25f);
  SIGMA_HOME.fill(2);
  SIGMA_INPUTS.fill(0.5f);
  EVSCALFACT.fill(1);
  expect_signed_zeros({{1005, [] { return values(C00224); }, false},
                       {1007, [] { return values(C00225); }, false},
                       {1027, [] { return values(C00235); }, false},
                       {1033, [] { return values(C00238); }, false},
                       {1041, [] { return values(C00242); }, false},
                       {1045, [] { return values(C00244); }, false},
                       {1047, [] { return values(C00245); }, false},
                       {1075, [] { return values(C00259); }, false},
                       {1017, [] { return values(C00230); }, true},
                       {1025, [] { return values(C00234); }, true}});
}

// The first seven formulas of group 7 read the flows of the goods through the map of the goods into the inputs as it
// stands when they run.
TEST_F(Formulas, GroupSevenReadsTheFlowsOfTheGoodsThroughTheirCurrentMap) {
  make_model({{GOODS, 2}, {INPUTS, 4}, {PRODUCERS, 1}}, {{GOODS_in_INPUTS, {3, 1}}});
  assign(VFA, {1, 2, 3, 4});
  SIGMA_INPUTS.fill(3);
  FMSHR.fill(0);
  for (auto* input : {&GMSHR, &VGA}) input->fill(0);
  compute({999, 1005, 1009});
  EXPECT_THAT(values(C00221), ElementsAre(-6, -2));
  EXPECT_THAT(values(C00224), ElementsAre(-3, -1));
  EXPECT_THAT(values(C00226), ElementsAre(9, 3));
  dqinc6::ssmp(dqinc5::ssmpst(GOODS_in_INPUTS)) = 4;
  dqinc6::ssmp(dqinc5::ssmpst(GOODS_in_INPUTS) + 1) = 2;
  compute({999, 1005, 1009});
  EXPECT_THAT(values(C00221), ElementsAre(-8, -4));
  EXPECT_THAT(values(C00224), ElementsAre(-4, -2));
  EXPECT_THAT(values(C00226), ElementsAre(12, 6));
}

// An infinite government demand makes the two formulas that multiply it by a literal zero NaN, and only them; the
// invalid operation is an arithmetic problem of their statements, a warning here, and the group goes on.
TEST_F(Formulas, GroupSevenFormsItsZeroProductsOfAnInfiniteDemand) {
  make_model({});
  qvbas1::arithmeticproblemfatal = false;
  assign(VGA, {std::numeric_limits<float>::infinity()});
  for (auto* input : {&VFA, &FMSHR}) input->fill(0.5f);
  GMSHR.fill(0.5f);
  SIGMA_INPUTS.fill(2);
  m00007(context, status);
  EXPECT_EQ(status.text(), "W-Arithmetic problem -  invalid operation");
  EXPECT_EQ(blocks_consumed(), 50);
  EXPECT_TRUE(std::isnan(C00222(1, 1)));
  EXPECT_TRUE(std::isnan(C00223(1, 1)));
  EXPECT_EQ(C00224(1, 1), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(C00226(1, 1), std::numeric_limits<float>::infinity());
}

// A statement of group 7 that this pass skips keeps its values and only its block is passed over; the other
// forty-nine are computed and echoed.
TEST_F(Formulas, GroupSevenSkipsOneStatementAndComputesTheOthers) {
  make_model({});
  dqinc1::echo1 = true;
  VGA.fill(4);
  GMSHR.fill(0.25f);
  for (auto* target : {&C00225, &C00226}) target->fill(9);
  dqinc5::doig(1007) = 'n';
  m00007(context, status);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(blocks_consumed(), 50);
  EXPECT_EQ(C00225(1, 1), 9);
  EXPECT_EQ(C00226(1, 1), 3) << "0 + (1 - 0.25) * 4";
  const std::string shown = take_terminal();
  EXPECT_EQ(shown.find("Formula for 'C00225'"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  Formula for 'C00221'\n  Formula for 'C00222'\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  Formula for 'C00224'\n  Formula for 'C00226'\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  Formula for 'C00270'\n"), std::string::npos) << shown;
}

// Group 8 without sluggish and mobile endowments: every sum over them is empty, so the coefficients made only of
// such sums are zero whatever the endowment taxes hold, and the two over those sets themselves have no elements.
// Without producers the sums over them vanish, and what stands outside them is what remains.
TEST_F(Formulas, EmptySetsOfGroupEightLeaveOnlyTheTermsOutsideTheirSums) {
  make_model({{ENDOWMENTS, 2}, {PRODUCERS, 2}, {ENDWS_COMM, 0}, {MOBILE, 0}});
  ETAX.fill(3);
  SVA.fill(2);
  SIGMA_ENDW.fill(5);
  SIGMA_INPUTS.fill(0.5f);
  C00261.fill(7);
  for (auto* target : {&C00271, &C00273, &C00275, &C00278}) target->fill(9);
  for (auto* target : {&C00272, &C00280}) target->fill(9);
  for (auto* target : {&C00274, &C00279}) target->fill(9);
  compute({1099, 1101, 1103, 1105, 1107, 1109, 1111, 1113, 1115, 1117});
  for (const auto& result : {values(C00271), values(C00272), values(C00273), values(C00274), values(C00275),
                             values(C00278), values(C00279), values(C00280)}) {
    ASSERT_FALSE(result.empty());
    EXPECT_THAT(result, Each(0));
  }
  EXPECT_EQ(C00276.size(), 0);
  EXPECT_EQ(C00277.size(), 0);

  make_model({{REGIONS, 2}, {ENDOWMENTS, 2}, {PRODUCERS, 0}, {ENDWS_COMM, 1}, {MOBILE, 1}});
  assign(C00243, {1, 2});
  assign(C00207, {3, 4});
  assign(C00263, {5, 6, 7, 8});
  assign(C00265, {9, 10});
  assign(C00257, {11, 12});
  for (auto* target : {&C00276, &C00281, &C00306}) target->fill(9);
  C00299.fill(9);
  compute({1109, 1119, 1135, 1139, 1141, 1145, 1155, 1169, 1181});
  EXPECT_THAT(values(C00289), ElementsAre(1, 2));
  EXPECT_THAT(values(C00291), ElementsAre(3, 4));
  EXPECT_THAT(values(C00292), ElementsAre(5, 6, 7, 8));
  EXPECT_THAT(values(C00294), ElementsAre(9, 10));
  EXPECT_THAT(values(C00312), ElementsAre(11, 12));
  for (const auto& result : {values(C00276), values(C00281), values(C00299), values(C00306)}) {
    ASSERT_FALSE(result.empty());
    EXPECT_THAT(result, Each(0));
  }
}

// Which element of group 8's inputs each target element reads: C00308 takes the row of the taxes from its first
// index and the row of the shares from its second; C00276 and C00277 read the tax rows to which their own subsets
// map; C00319 reads the one production tax at the supply that the endowment's input maps to. With the scale factor
// 100, the factor 0.01 * EVSCALFACT * ETAX comes back to ETAX exactly for these small taxes.
TEST_F(Formulas, GroupEightReadsEachInputAtTheElementItsIndicesAndMapsName) {
  make_model({{ENDOWMENTS, 3}, {INPUTS, 3}, {SUPPLIES, 5}, {ENDWS_COMM, 1}, {MOBILE, 2}},
             {{ENDWS_COMM_in_ENDOWMENTS, {2}}, {MOBILE_in_ENDOWMENTS, {3, 1}}, {ENDOWMENTS_in_INPUTS, {3, 1, 2}},
              {INPUTS_in_SUPPLIES, {5, 4, 2}}});
  assign(ETAX, {1, 2, 4});
  assign(SVA, {8, 24, 40});
  assign(PTAX, {1, 2, 4, 8, 16});
  SIGMA_ENDW.fill(2);
  SIGMA_INPUTS.fill(1);
  EVSCALFACT.fill(100);
  compute({1109, 1111, 1173});
  EXPECT_THAT(values(C00276), ElementsAre(-4, -1));
  EXPECT_THAT(values(C00277), ElementsAre(-2));
  EXPECT_THAT(values(C00308), ElementsAre(8, 16, 32, 24, 48, 96, 40, 80, 160));
  ETAX.fill(0);
  compute({1195});
  EXPECT_THAT(values(C00319), ElementsAre(2, 16, 8));
}

TEST_F(Formulas, AGroupStopsAtTheFirstStatementThatFails) {
  make_model({});
  skarb(context.axsun, kBlocks - 1, status);
  C00373.fill(9);
  m00010(context, status);
  EXPECT_EQ(status.text(), "E--END OF FILE DURING READ");
  EXPECT_THAT(take_trace(), ElementsAre("SKARB", "S00357", "M00010"));
  EXPECT_EQ(aritherror::currentaction, "formula for coefficient \"C00372\"");
  EXPECT_EQ(aritherror::currentaction2, "introduced during condensation");
  EXPECT_EQ(aritherror::currentigno, 1301);
  EXPECT_EQ(C00373(1, 1), 9);
}

// The texts of a formula's context and of its problem reports are made on the heap: memory refused for one of
// them (the text of what it computes, at each of the two sizes it grows to as its pieces are joined, and its
// copy in the context of arithmetic errors) is the formula routine's allocation failure, with its trace and
// its group's, and nothing escapes from the call. The statement's records are not consumed.
TEST_F(Formulas, AFormulaWithoutMemoryForItsTextsFailsWithItsTrace) {
  make_model({});
  for (const std::size_t size : {31, 61, 33}) {
    SCOPED_TRACE(size);
    status.clear();
    take_terminal();
    // The copy asks for memory only where the context's text holds none yet: an earlier test of the same
    // process may have left it room, which a reset to an empty text keeps.
    std::string().swap(aritherror::currentaction);
    const Step steps[] = {formula(899)};
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
      run_group({"M00006", steps}, context, status);
    });
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << shown;
    EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"S00156", "M00006"})) << shown;
    EXPECT_EQ(blocks_consumed(), 0);
  }
}

// Whichever allocation of a formula's statement is refused, that of its echo line included, it is a failure
// traced through its group, never an exception that leaves the group.
TEST_F(Formulas, ALackOfMemoryAnywhereInAnEchoedFormulaIsTracedThroughItsGroup) {
  make_model({});
  dqinc1::echo1 = true;
  dqinc5::doig(899) = 'y';
  const Step steps[] = {formula(899)};
  int refused = 0;
  for (std::size_t size = 1; size <= 256; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    qvrew(context.axsun, status);
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { run_group({"M00006", steps}, context, status); });
    if (!refusal.used) continue;
    ++refused;
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::vector<std::string> trace = traced_routines(take_terminal());
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "M00006");
  }
  EXPECT_GT(refused, 0);
}

// A statement that the pass skips is stepped over by its group, and its routine does not run: a failure of the
// skip is traced through the group alone.
TEST_F(Formulas, AFailedSkipOfAStatementIsTracedThroughItsGroupOnly) {
  make_model({});
  skarb(context.axsun, kBlocks - 1, status);
  dqinc5::doig(1301) = 'n';
  C00373.fill(9);
  m00010(context, status);
  EXPECT_EQ(status.text(), "E--END OF FILE DURING READ");
  EXPECT_THAT(take_trace(), ElementsAre("SKARB", "M00010"));
  EXPECT_EQ(C00373(1, 1), 9);
}

// The set formula flags the endowments whose IS_SLUGGISH is positive. On the passes that build the sets it puts
// the flags at the free end of the subset maps without claiming them (the set statement claims what the members
// need); on any other pass they go where the map already starts.
TEST_F(Formulas, TheSetFormulaFlagsItsMembersAtTheFreeEndOfTheSubsetMaps) {
  struct Case {
    bool prelim, postsimpass2, runtime;
    std::vector<int> sluggish;
    int start;
  };
  const SetFormula set_formula = [] {
    for (const Step& step : group01.steps) {
      if (const auto* found = std::get_if<SetFormula>(&step)) return *found;
    }
    throw std::out_of_range("no set formula");
  }();
  dqinc1::echo1 = true;
  for (const Case& c : {Case{true, false, true, {2, 0, -1}, 97}, Case{true, false, true, {0, 0, 0}, 97},
                        Case{false, true, true, {0, 5, 1}, 97}, Case{true, false, false, {1, 1, 0}, 73},
                        Case{false, false, true, {-4, 3, 0}, 73}}) {
    SCOPED_TRACE(::testing::Message() << c.prelim << c.postsimpass2 << c.runtime << c.start);
    make_model({{ENDOWMENTS, 3}});
    dqinc6::dssmp = static_cast<int>(dqinc6::ssmp.size());
    ASSERT_EQ(dqinc5::ssmpst(ENDWS_COMM_in_ENDOWMENTS), 73);
    zgtpsi.nssmp = 96;
    zgtpsi.runtime = c.runtime;
    zgprei.prelim = c.prelim;
    zgpostsim1.postsimpass2 = c.postsimpass2;
    std::ranges::copy(c.sluggish, IS_SLUGGISH.begin());
    run({set_formula});
    ASSERT_TRUE(status.blank()) << status.text();
    EXPECT_EQ(dqinc5::ssmpst(ENDWS_COMM_in_ENDOWMENTS), c.start);
    EXPECT_GE(dqinc6::dssmp, c.start + 2);
    std::vector<int> flags, expected;
    for (int i = 0; i < 3; ++i) {
      flags.push_back(dqinc6::ssmp(c.start + i));
      expected.push_back(c.sluggish[i] > 0 ? 1 : 0);
    }
    EXPECT_EQ(flags, expected);
    EXPECT_EQ(zgtpsi.nssmp, 96);
    EXPECT_EQ(take_terminal(), "  Formula for set 'ENDWS_COMM'\n");
    EXPECT_EQ(blocks_consumed(), 1);
  }
}

// The room of a subset map is made by the group itself: a refusal carries the group's trace line alone, and the
// subset statement's records are not read.
TEST_F(Formulas, ASubsetTheTablesDoNotHoldIsRefusedInTheTraceOfTheGroup) {
  make_model({});
  zgprei.prelim = true;
  dqinc5::numss = MARGINS_in_GOODS - 1;
  run({Subset{MARGINS_in_GOODS, MARGINS}});
  EXPECT_EQ(status.text(), "E-Bad value on Auxiliary file");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("a subset number is 1 but should be from 1 to 0."));
  EXPECT_THAT(take_trace(), ElementsAre("GROUP"));
  EXPECT_EQ(blocks_consumed(), 0);
}

// The sets pass checks its size assertion (SIZE_TRAD + SIZE_ENDW = SIZE_DEMD, line 208) only in the run's
// first pass or the preliminary pass: on any other pass it is neither echoed nor computed, whatever its flag,
// and its block is stepped over. The sizes must add up exactly, a NaN among them failing the test; a failure
// stops the group with the assertion's trace, or with warnings only is counted and lets the group go on.
TEST_F(Formulas, TheSizeAssertionRunsOnlyInTheFirstPassesAndStopsOrWarnsAsTheRunSays) {
  struct Case {
    const char* what;
    bool fstpas, prelim;
    char flag, doasch;
    float demd;  // SIZE_TRAD + SIZE_ENDW is 5
    bool echoed, reported;
    const char* status;
    int warnings, blocks;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"holds in the first pass", true, false, 'y', 'y', 5, true, false, "", 0, 1, {}},
      {"fails in the first pass",
       true,
       false,
       'y',
       'y',
       6,
       true,
       true,
       "E-Assertion does not hold",
       0,
       0,
       {"ZGASF2", "S00004", "GROUP"}},
      {"fails on NaN in the preliminary pass",
       false,
       true,
       'y',
       'y',
       kNan,
       true,
       true,
       "E-Assertion does not hold",
       0,
       0,
       {"ZGASF2", "S00004", "GROUP"}},
      {"warns and goes on", true, false, 'y', 'w', 6, true, true, "", 1, 1, {}},
      {"is not due on a later pass", false, false, 'y', 'y', 6, false, false, "", 0, 1, {}},
      {"is not carried out on this pass", true, false, 'n', 'y', 6, false, false, "", 0, 1, {}},
      {"runs unannounced with another flag",
       true,
       false,
       ' ',
       'y',
       6,
       false,
       true,
       "E-Assertion does not hold",
       0,
       0,
       {"ZGASF2", "S00004", "GROUP"}},
  };
  const Step assertion = [] {
    for (const Step& step : group01.steps) {
      const auto* found = std::get_if<Assertion>(&step);
      if (found && found->source.line == 208) return *found;
    }
    throw std::out_of_range("no assertion at line 208");
  }();
  make_model({});
  dqinc5::iglno = filled(kStatements, 0);
  dqinc5::iglno(32) = 208;
  dqinc5::ncsrig = filled(kStatements, 0);  // no values to save
  dqinc5::csrig = filled(1, 0);
  zgbas1::mxassfailpos = 20;
  zgbas1::mxaswn = 6;
  zgbas1::zuvfilename = "yarv.zuv";
  dqinc1::echo1 = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    status.clear();
    qvrew(context.axsun, status);
    take_terminal();
    context.fstpas = c.fstpas;
    zgprei.prelim = c.prelim;
    dqinc5::doig(32) = c.flag;
    zgbas1::doasch = c.doasch;
    zgbas1::naswn = 0;
    SIZE_TRAD(1) = 2;
    SIZE_ENDW(1) = 3;
    SIZE_DEMD(1) = c.demd;
    run({assertion});
    EXPECT_EQ(status.text(), c.status);
    const std::string shown = terminal();
    EXPECT_EQ(shown.find("  Assertion at line number 208\n") != std::string::npos, c.echoed) << shown;
    EXPECT_EQ(shown.find("The assertion at line number 208 does not hold") != std::string::npos, c.reported)
        << shown;
    EXPECT_EQ(zgbas1::naswn, c.warnings);
    EXPECT_EQ(take_trace(), c.trace);
    EXPECT_EQ(blocks_consumed(), c.blocks);
  }
}

TEST_F(Formulas, CoefficientsAreAllocatedInThePreliminaryPassAsSoonAsTheirSetsExist) {
  const auto allocated = [] { return std::ranges::count_if(coefficient_arrays, &StoredArray::allocated); };
  run({Allocate{REGIONS}});
  EXPECT_EQ(allocated(), 0);

  zgprei.prelim = true;
  std::vector<long> batches;
  for (const Step& step : group01.steps) {
    if (!std::holds_alternative<Allocate>(step)) continue;
    const long before = allocated();
    run({step});
    batches.push_back(allocated() - before);
  }
  EXPECT_THAT(batches, ElementsAre(12, 109, 128, 32, 4, 20, 61, 2, 3, 1, 7));
}

}  // namespace
}  // namespace yarv::test
