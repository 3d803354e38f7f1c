// The equation groups on the records that the build writes after "BEQS", on small sets with values chosen so that
// each entry can be worked out by hand. The economics of every row is tested on the synthetic databases by
// tests/model/test_equation_homogeneity.py.
#include "generated/equations/equations.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

#include "files/files.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgmnz.h"
#include "modelrun/blocks/blocks.h"
#include "tests/generated/equation_fixture.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/sandbox.h"

namespace yarv::test {
namespace {

using namespace model;
using Entry = std::tuple<float, int, int>;  // value, row, column

int size_over(const std::array<int, 4>& sets) {
  int size = 1;
  for (const int set : sets) size *= set == 0 ? 1 : dqinc5::ssz(set);
  return size;
}

class Equations : public EquationTest {
 protected:
  // The coefficients' arrays allocated anew to the sizes of their sets, all zero but coefficient 83.
  void allocate_zeroed_arrays() {
    yarv_c6::ssdaac();
    yarv_c0::ssalac(true, status);
    for (const StoredArray& array : coefficient_arrays) {
      if (array.allocated() && array.number != 83) array.fill(0.0f);
    }
  }

  // REGIONS 2, GOODS 3, PRODUCERS the goods and one capital good, SUPPLIES three endowments, then the producers.
  Equations() {
    dqinc5::stnm = Array<FixedText<12>>(kSets);  // what the error reports name a set and its elements by
    dqinc5::stelst = filled(kSets, ' ');
    install_model_storage(model_storage());
    resize_sets({{REGIONS, 2}, {GOODS, 3}, {INVGOODS, 1}, {ENDOWMENTS, 3}, {PRODUCERS, 4}, {INPUTS, 6},
                 {SUPPLIES, 7}, {MOBILE, 2}, {ENDWS_COMM, 1}});
    constexpr int room = 8;
    dqinc5::ssmpst = Array<int>(kSets);
    dqinc6::ssmp = Array<int>(kSets * room);
    for (int subset = 1; subset <= kSets; ++subset) {
      const int start = dqinc5::ssmpst(subset) = (subset - 1) * room + 1;
      for (int k = 0; k < room; ++k) dqinc6::ssmp(start + k) = k + 1;
    }
    dqinc6::ssmp(dqinc5::ssmpst(PRODUCERS_in_SUPPLIES)) = 4;  // producer x is supply x + 3
    for (int k = 1; k < 4; ++k) dqinc6::ssmp(dqinc5::ssmpst(PRODUCERS_in_SUPPLIES) + k) = 4 + k;
    dqinc6::ssmp(dqinc5::ssmpst(ENDWS_COMM_in_ENDOWMENTS)) = 3;  // MOBILE is endowments 1 and 2
    allocate_zeroed_arrays();
    int value = 0;
    fill_distinct(VGA, value);
    fill_distinct(GMSHR, value);
    fill_distinct(EP, value);
    fill_distinct(SIGMA_HOME, value);
    fill_distinct(CONSHR, value);
    fill_distinct(C00275, value);
    fill_distinct(C00276, value);
    fill_distinct(C00277, value);
    // Denominators of groups 12 and 13.
    fill_distinct(VOA, value);
    fill_distinct(REGINV, value);
    fill_distinct(NETINV, value);
    GLOBINV(1) = 5.0f;
    for (auto* array : {&UTILELAS, &UTILPRIV, &UTILGOV, &UTILSAVE}) array->fill(2.0f);
    GOVEXP(1) = 4.0f;
    GOVEXP(2) = 8.0f;

    describe_system();
    dqinc5b::allmco1(64, status);
    open_equation_records(4000);
  }

  std::vector<Entry> stored() const {
    std::vector<Entry> entries;
    for (int k = 1; k <= std::min(zgmnz::eqnz, zgmnz::minmmnz); ++k) {
      entries.emplace_back(zgmnz::eqcoef(k), zgmnz::eqrow(k), zgmnz::eqcol(k));
    }
    return entries;
  }

  // Every described group from `first` on, with the driver switch or without it.
  // The groups from 17 on only consume their records: tests/generated/trade_and_welfare_equations_test.cpp.
  void run_described_groups(bool compute = true, std::size_t first = 0) {
    for (const equation::Group* group : equation::described_groups().subspan(first)) {
      equation::run_group(*group, context, shock_file, status, {.compute = compute && group->driver < "M00017"});
      if (status.failed()) return;
    }
  }

  // The computed block of that routine, with the Auxiliary Statement file at its records: the blocks before it
  // only consume theirs.
  const equation::Computed* at_records_of(std::string_view routine) {
    restart_equations();
    for (const equation::Group* group : equation::described_groups()) {
      for (const equation::Block& item : group->blocks) {
        const auto* block = std::get_if<equation::Computed>(&item);
        if (block != nullptr && block->source.routine == routine) return block;
        equation::run_group({group->driver, std::span(&item, 1)}, context, shock_file, status, {.compute = false});
      }
    }
    return nullptr;
  }

  // The block of the computed routine named, as its group lists it.
  static const equation::Block& block_of(std::string_view routine) {
    for (const equation::Group* group : equation::described_groups()) {
      for (const equation::Block& item : group->blocks) {
        const auto* block = std::get_if<equation::Computed>(&item);
        if (block != nullptr && block->source.routine == routine) return item;
      }
    }
    throw std::invalid_argument(std::string(routine));
  }

  // The computed block of the routine named.
  static const equation::Computed& computed_block(std::string_view routine) {
    return std::get<equation::Computed>(block_of(routine));
  }
};

TEST_F(Equations, EveryGroupFillsOnlyItsOwnBlocksAndConsumesItsRecords) {
  std::map<std::pair<int, int>, int> rows_of_block;  // (equation, variable) to the equation's rows
  std::map<std::string_view, std::pair<int, int>> kinds;  // per driver: computed and generic blocks
  for (const equation::Group* group : equation::described_groups()) {
    int rows = 0, number = 0;
    auto& [computed, generic] = kinds[group->driver];
    for (const equation::Block& item : group->blocks) {
      if (const auto* start = std::get_if<equation::EquationStart>(&item)) {
        rows = size_over(start->sets);
        number = start->number;
      } else if (const auto* block = std::get_if<equation::Generic>(&item)) {
        EXPECT_EQ(block->equation_number, number);
        rows_of_block[{number, block->variable_number}] = rows;
        ++generic;
      } else if (const auto* routine = std::get_if<equation::Computed>(&item)) {
        EXPECT_EQ(routine->source.equation_number, number);
        rows_of_block[{number, routine->source.variable_number}] = rows;
        ++computed;
      }
    }
  }
  const std::map<std::string_view, std::pair<int, int>> expected = {
      {"M00011", {15, 37}}, {"M00012", {34, 20}}, {"M00013", {24, 28}},
      {"M00014", {25, 28}}, {"M00015", {20, 33}}, {"M00016", {16, 35}}, {"M00017", {34, 18}},
      {"M00018", {18, 35}}, {"M00019", {28, 32}}, {"M00020", {18, 32}}, {"M00021", {17, 34}},
      {"M00022", {26, 37}}, {"M00023", {38, 13}}, {"M00024", {22, 31}}, {"M00025", {14, 22}}};
  for (const auto& [driver, counts] : kinds) EXPECT_EQ(counts, expected.at(driver)) << driver;
  run_described_groups();
  ASSERT_FALSE(status.failed()) << status.text() << terminal();
  EXPECT_TRUE(at_section_after_equations());
  ASSERT_GT(zgmnz::eqnz, 0);
  for (const auto& [value, row, column] : stored()) {
    const int equation = (row - 1) / kRowsApart + 1;
    const int variable = (column - 1) / kColumnsApart + 1;
    ASSERT_TRUE(rows_of_block.contains({equation, variable})) << row << ' ' << column;
    EXPECT_LE(row - dqinc1::rowbf(equation), rows_of_block.at({equation, variable})) << equation;
    EXPECT_LE(column - dqinc1::colbf(variable), dqinc1::ncp(variable)) << variable;
  }
}

TEST_F(Equations, EntriesWorkedOutByHand) {
  m00011(context, shock_file, status);
  ASSERT_FALSE(status.failed()) << status.text();
  // s00365, pm in GOVU: -VGA(i,r) / GOVEXP(r) * (1 - GMSHR(i,r)) at pm(i + 3, r). VGA is 1 to 6, GMSHR 7 to 12.
  EXPECT_EQ(block(3, 5), (std::vector<Entry>{{-1.0f / 4 * (1 - 7), 1, 4},
                                             {-2.0f / 4 * (1 - 8), 1, 5},
                                             {-3.0f / 4 * (1 - 9), 1, 6},
                                             {-4.0f / 8 * (1 - 10), 2, 11},
                                             {-5.0f / 8 * (1 - 11), 2, 12},
                                             {-6.0f / 8 * (1 - 12), 2, 13}}));
  // Generic: -1 in pop(r) of GOVU; -CONSHR(i,r) in pp(i,r) of PHHLDINDEX, CONSHR being 34 to 39.
  EXPECT_EQ(block(3, 30), (std::vector<Entry>{{-1.0f, 1, 1}, {-1.0f, 2, 2}}));
  EXPECT_EQ(block(10, 56), (std::vector<Entry>{{-34, 1, 1}, {-35, 1, 2}, {-36, 1, 3},
                                               {-37, 2, 4}, {-38, 2, 5}, {-39, 2, 6}}));
  // s00415, pp in PHHLDDOM, row (2,1): -EP(2,k,1) at pp(k,1), then -SIGMA_HOME(2) added into pp(2,1). EP is 13 to
  // 30, SIGMA_HOME 31 to 33.
  std::vector<Entry> row;
  for (const Entry& entry : block(20, 56)) {
    if (std::get<1>(entry) == 2) row.push_back(entry);
  }
  EXPECT_EQ(row, (std::vector<Entry>{{-14, 2, 1}, {-17.0f - 32, 2, 2}, {-20, 2, 3}}));
  // s00413, pop in PHHLDDOM: EY(i,r) - 1, EY being 0 here.
  EXPECT_EQ(block(20, 30).size(), 6u);
  EXPECT_EQ(std::get<0>(block(20, 30)[0]), -1.0f);
}

TEST_F(Equations, TermsThatMeetInAColumnAreAddedWhereTheFirstPlacedIt) {
  run_described_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  // s00459, afecom in TFURATIO, row 2: C00275(i,2) at afecom(i), then C00276(k,2) at the mobile endowment k and
  // C00277(k,2) at the sluggish one. C00275 is 40 to 45, C00276 46 to 49, C00277 50 and 51.
  std::vector<Entry> row;
  for (const Entry& entry : block(37, 85)) {
    if (std::get<1>(entry) == 2) row.push_back(entry);
  }
  EXPECT_EQ(row, (std::vector<Entry>{{43.0f + 48, 2, 1}, {44.0f + 49, 2, 2}, {45.0f + 51, 2, 3}}));
  // s00463 to s00465 in OUTPUTPRICES: -pm + ps - to, the producer j being supply j + 3.
  EXPECT_EQ(block(39, 5)[5], Entry(-1.0f, 6, 12));  // row (2,2)
  EXPECT_EQ(block(39, 13)[5], Entry(1.0f, 6, 12));
  EXPECT_EQ(block(39, 40)[5], Entry(-1.0f, 6, 12));
}

// TOUTRATIO (40): the terms in pm and qo run over every producer, the capital good (producer 4, supply 7)
// included; the power of the output tax to over the traded goods only, for investment buys the capital good
// at its supply price and no output tax is raised on it.
TEST_F(Equations, TheOutputTaxRevenueCountsThePowerOfTheTaxOnTheGoodsOnly) {
  int value = 200;
  fill_distinct(PTAX, value);
  run_described_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  std::vector<Entry> prices, powers;
  for (int r = 1; r <= 2; ++r) {
    for (int j = 1; j <= 4; ++j) prices.emplace_back(-PTAX(j + 3, r), r, j + 3 + 7 * (r - 1));
    for (int j = 1; j <= 3; ++j) powers.emplace_back(VOA(j + 3, r), r, j + 3 + 7 * (r - 1));
  }
  EXPECT_EQ(block(40, 5), prices);
  EXPECT_EQ(block(40, 14), prices);
  EXPECT_EQ(block(40, 40), powers);
}

// TIURATIO (29) and INDDOM (32). A good i is producer i and supply i + 3, so pm(i,r) and qo(j,r) are columns
// i + 3 + 7(r - 1) and j + 3 + 7(r - 1); an INDDOM row (i,j,r) is i + 3(j - 1) + 12(r - 1).
TEST_F(Equations, TheTaxOnIntermediateUseAndTheDomesticDemandOfFirms) {
  int value = 100;
  fill_distinct(C00228, value);
  fill_distinct(IFTAX, value);
  FMSHR.fill(0.25f);
  for (int j = 1; j <= 4; ++j) SIGMA_INPUTS(j) = static_cast<float>(j);  // 1 makes the technical changes 0
  INCOME(1) = 0.0f;
  INCOME(2) = 3.0f;
  dqinc1::echo1 = true;
  m00011(context, shock_file, status);
  take_terminal();
  m00012(context, shock_file, status);
  ASSERT_FALSE(status.failed()) << status.text();

  std::vector<std::string> echoed;
  for (const std::string& line : lines_of(take_terminal())) {
    if (const std::size_t at = line.find(" Equation '"); at != std::string::npos) echoed.push_back(line.substr(at));
  }
  EXPECT_THAT(echoed, ElementsAre(" Equation 'TIURATIO'", " Equation 'INDDOM'", " Equation 'MPFACTPRICE'",
                                  " Equation 'SPFACTPRICE'", " Equation 'TFURATIO'", " Equation 'OUTPUTPRICES'",
                                  " Equation 'TOUTRATIO'"));

  std::vector<Entry> pm, afall_row_2, pm_inddom, qo, aosec;
  for (int r = 1; r <= 2; ++r) {
    for (int i = 1; i <= 3; ++i) pm.emplace_back(C00228(i, r), r, i + 3 + 7 * (r - 1));
  }
  for (int j = 2; j <= 4; ++j) {  // j = 1 gives zeros
    for (int i = 1; i <= 3; ++i) {
      afall_row_2.emplace_back(-((SIGMA_INPUTS(j) - 1) * IFTAX(i, j, 2)), 2, i + 3 * (j - 1) + 12);
    }
  }
  for (int r = 1; r <= 2; ++r) {
    for (int j = 1; j <= 4; ++j) {
      for (int i = 1; i <= 3; ++i) {
        const int row = i + 3 * (j - 1) + 12 * (r - 1);
        pm_inddom.emplace_back(SIGMA_HOME(i) - (1 - FMSHR(i, j, r)) * (SIGMA_HOME(i) - SIGMA_INPUTS(j)), row,
                               i + 3 + 7 * (r - 1));
        qo.emplace_back(-1.0f, row, j + 3 + 7 * (r - 1));
        if (j > 1) aosec.emplace_back(-(SIGMA_INPUTS(j) - 1), row, j);
      }
    }
  }
  EXPECT_EQ(block(29, 5), pm);
  EXPECT_EQ(block(29, 46), (std::vector<Entry>{{100.0f * 3.0f, 2, 2}}));  // nothing for INCOME(1) = 0
  std::vector<Entry> afall = block(29, 81);
  std::erase_if(afall, [](const Entry& entry) { return std::get<1>(entry) != 2; });
  EXPECT_EQ(afall, afall_row_2);
  EXPECT_EQ(block(32, 5), pm_inddom);
  EXPECT_EQ(block(32, 14), qo);
  EXPECT_EQ(block(32, 72), aosec);
}

// Empty sets leave rows without entries, and every block still reads its records.
TEST_F(Equations, GroupTwelveOnEmptySets) {
  const auto entries_of = [&](int equation) {
    const std::vector<Entry> all = stored();
    return std::count_if(all.begin(), all.end(), [&](const Entry& entry) {
      return (std::get<1>(entry) - 1) / kRowsApart + 1 == equation;
    });
  };
  for (const int empty : {REGIONS, GOODS}) {
    SCOPED_TRACE(empty);
    resize_sets({{REGIONS, 2}, {GOODS, 3}});
    resize_sets({{empty, 0}});
    // The arrays take the sizes of their sets.
    allocate_zeroed_arrays();
    describe_system();
    int value = 0;
    fill_distinct(C00228, value);
    fill_distinct(C00230, value);
    fill_distinct(SIGMA_HOME, value);
    for (int j = 1; j <= 4; ++j) SIGMA_INPUTS(j) = static_cast<float>(j);
    status.clear();
    zgmnz::eqnz = 0;
    qvrew(context.axsun, status);
    posfil(context.axsun, "BEQS", status);
    // Only group 12 is built; the others read their records.
    equation::run_group(*equation::described_groups()[0], context, shock_file, status, {.compute = false});
    m00012(context, shock_file, status);
    run_described_groups(false, 2);
    ASSERT_FALSE(status.failed()) << status.text() << terminal();
    EXPECT_TRUE(at_section_after_equations());
    EXPECT_EQ(entries_of(32), 0);  // INDDOM has no rows
    EXPECT_TRUE(block(29, 5).empty());
    if (empty == REGIONS) {
      for (const int equation : {29, 33, 34, 37, 39, 40}) EXPECT_EQ(entries_of(equation), 0) << equation;
    } else {
      EXPECT_EQ(block(29, 13).size(), 8u);  // ps runs over the producers
    }
  }
}

// The endowment equations of group 12 when the mobile endowments or the producers are none: the equations
// over them have no rows, the terms over them add nothing to a row, and the terms and blocks over the other
// sets keep their entries. The three endowments are supplies 1 to 3; the sluggish one is endowment 3.
TEST_F(Equations, TheEndowmentEquationsWithoutMobileEndowmentsOrProducers) {
  const auto entries_of = [&](int equation) {
    const std::vector<Entry> all = stored();
    return std::count_if(all.begin(), all.end(), [&](const Entry& entry) {
      return (std::get<1>(entry) - 1) / kRowsApart + 1 == equation;
    });
  };
  struct Case {
    std::string_view name;
    std::map<int, int> sizes;
  };
  const Case cases[] = {
      {"no mobile endowment", {{MOBILE, 0}}},
      {"no producer", {{PRODUCERS, 0}, {GOODS, 0}, {INVGOODS, 0}, {INPUTS, 3}, {SUPPLIES, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resize_sets({{REGIONS, 2},
                 {GOODS, 3},
                 {INVGOODS, 1},
                 {ENDOWMENTS, 3},
                 {PRODUCERS, 4},
                 {INPUTS, 6},
                 {SUPPLIES, 7},
                 {MOBILE, 2},
                 {ENDWS_COMM, 1}});
    resize_sets(c.sizes);
    allocate_zeroed_arrays();
    describe_system();
    int value = 0;
    fill_distinct(C00269, value);
    fill_distinct(C00272, value);
    fill_distinct(C00275, value);
    fill_distinct(C00276, value);
    fill_distinct(C00277, value);
    fill_distinct(ETAX, value);
    fill_distinct(INCOME, value);
    SIGMA_ENDW.fill(2.0f);
    status.clear();
    restart_equations();
    equation::run_group(*equation::described_groups()[0], context, shock_file, status, {.compute = false});
    m00012(context, shock_file, status);
    run_described_groups(false, 2);
    ASSERT_FALSE(status.failed()) << status.text() << terminal();
    EXPECT_TRUE(at_section_after_equations());
    EXPECT_EQ(entries_of(33), 0);  // MPFACTPRICE
    const int mobile = dqinc5::ssz(MOBILE), producers = dqinc5::ssz(PRODUCERS);
    std::vector<Entry> pm, pfe, afecom, del_taxrfu, del_taxrout;
    for (int r = 1; r <= 2; ++r) {
      for (int k = 1; k <= mobile; ++k) pm.emplace_back(C00269(k, r), r, k + dqinc5::ssz(SUPPLIES) * (r - 1));
      // s00450 without mobile endowments: C00272 at every endowment, then SIGMA_ENDW(j) * ETAX(3,j,r) added
      // at the sluggish one.
      for (int j = 1; j <= producers; ++j) {
        for (int i = 1; i <= 3; ++i) {
          pfe.emplace_back(i == 3 ? C00272(i, j, r) + 2 * ETAX(3, j, r) : C00272(i, j, r), r,
                           i + 3 * (j - 1) + 12 * (r - 1));
        }
      }
      // s00459: C00275 at every endowment, then C00276 added at the mobile ones and C00277 at the sluggish
      // one.
      for (int i = 1; i <= 3; ++i) {
        float sum = C00275(i, r);
        if (i <= mobile) sum += C00276(i, r);
        if (i == 3) sum += C00277(1, r);
        afecom.emplace_back(sum, r, i);
      }
      del_taxrfu.emplace_back(100 * INCOME(r), r, r);
      del_taxrout.emplace_back(100 * INCOME(r), r, r);
    }
    EXPECT_EQ(block(37, 5), pm);
    EXPECT_EQ(block(37, 85), afecom);
    EXPECT_EQ(block(37, 47), del_taxrfu);
    EXPECT_EQ(block(40, 48), del_taxrout);
    if (producers == 0) {
      // SPFACTPRICE and OUTPUTPRICES have no rows; TFURATIO and TOUTRATIO have empty rows of these variables.
      for (const int equation : {34, 39}) EXPECT_EQ(entries_of(equation), 0) << equation;
      for (const int variable : {13, 14, 15, 21, 88}) EXPECT_TRUE(block(37, variable).empty()) << variable;
      for (const int variable : {5, 14, 40}) EXPECT_TRUE(block(40, variable).empty()) << variable;
    } else {
      EXPECT_EQ(block(37, 15), pfe);
      EXPECT_EQ(entries_of(34), 2 * producers * 2);  // pfe and pmes in each (k,j,r) of SPFACTPRICE
    }
  }
}

// The first entry of INDDOM finds the store full: the group stops there, after the trace of the routine.
TEST_F(Equations, AFailureInTheDomesticDemandOfFirmsEndsGroupTwelve) {
  for (int j = 1; j <= 4; ++j) SIGMA_INPUTS(j) = static_cast<float>(j);  // so that s00431 has entries
  dqinc1::echo1 = true;
  m00011(context, shock_file, status);
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  zgmnz::eqnz = machine::max_int;  // nothing before s00431 keeps an entry on these values
  m00012(context, shock_file, status);
  EXPECT_EQ(status.text(), "E-MMNZ too large");
  const std::string shown = take_terminal();
  EXPECT_TRUE(shown.ends_with("ROUTINE: S00431)\n   (ERROR RETURN FROM ROUTINE: M00012)\n")) << shown;
  const std::size_t inddom = shown.find("Equation 'INDDOM'");
  ASSERT_NE(inddom, std::string::npos) << shown;
  EXPECT_THAT(shown.substr(inddom), HasSubstr("variable 'pm'"));
  EXPECT_THAT(shown.substr(inddom), Not(HasSubstr("variable 'pim'")));
  EXPECT_THAT(shown, Not(HasSubstr("MPFACTPRICE")));
}

// s00462, afeall in TFURATIO, row 1: C00280(i,j,1) at afeall(i,j,1) over all endowments, then
// -((SIGMA_ENDW(j) - 1) * ETAX(k,j,1)) at the mobile endowments 1 and 2 and at the sluggish one 3. ETAX is 2, so
// the second and third terms give 0 for j = 1, -2, -4 and 1 for j = 2, 3, 4. afeall(i,j,1) is column
// i + (j - 1) * 3. A term whose value is zero is left out of its column unless zeros are kept; the column's entry
// stays where its first value placed it; a column dropped as 'x' gets nothing from any term.
TEST_F(Equations, TheTermsOfTheEndowmentChangesMeetInOneEntryPerColumn) {
  const float sigma[] = {1.0f, 2.0f, 3.0f, 0.5f};
  for (int j = 1; j <= 4; ++j) {
    SIGMA_ENDW(j) = sigma[j - 1];
    for (int i = 1; i <= 3; ++i) {
      ETAX(i, j, 1) = 2.0f;
      C00280(i, j, 1) = static_cast<float>(10 * j + i);
    }
  }
  C00280(2, 1, 1) = 0.0f;  // all three values of afeall(2,1,1) are zeros
  C00280(1, 3, 1) = 0.0f;  // afeall(1,3,1) gets its first value from the second term
  C00280(3, 2, 1) = 4.0f;  // 4 + -2 at afeall(3,2,1)
  C00280(1, 2, 1) = 2.0f;  // 2 + -2 cancels to a zero at afeall(1,2,1)
  const std::vector<Entry> without_zeros = {{11, 1, 1}, {13, 1, 3}, {20, 1, 5}, {2, 1, 6}, {28, 1, 8},
                                            {29, 1, 9}, {42, 1, 10}, {43, 1, 11}, {44, 1, 12}, {-4, 1, 7}};
  struct Case {
    std::string_view name;
    bool keep_zeros;
    int dropped;  // the column marked 'x', 0 for none
    std::vector<Entry> row_1;
  };
  std::vector<Entry> without_column_11 = without_zeros;
  std::erase(without_column_11, Entry(43, 1, 11));
  const Case cases[] = {
      {"zeros left out", false, 0, without_zeros},
      {"zeros kept", true, 0,
       {{11, 1, 1}, {0, 1, 2}, {13, 1, 3}, {0, 1, 4}, {20, 1, 5}, {2, 1, 6}, {-4, 1, 7}, {28, 1, 8}, {29, 1, 9},
        {42, 1, 10}, {43, 1, 11}, {44, 1, 12}}},
      {"a column dropped", false, 11, without_column_11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dqinc1::kzc = c.keep_zeros;
    if (c.dropped != 0) {
      form_right_hand_side();
      dqinc5::shenv(dqinc1::colbf(88) + c.dropped, 1) = 'x';
    }
    zgmnz::eqnz = 0;
    const equation::Computed& computed = computed_block("S00462");
    ASSERT_TRUE(computed.merging);
    equation::BlockRun run(computed.source, context.axsun, shock_file, status);
    run.merging = computed.merging;
    ASSERT_TRUE(run.begin(true, 'y'));
    computed.compute(run);
    ASSERT_FALSE(status.failed()) << status.text();
    std::vector<Entry> row_1;
    for (const Entry& entry : block(37, 88)) {
      if (std::get<1>(entry) == 1) row_1.push_back(entry);
    }
    EXPECT_EQ(row_1, c.row_1);
  }
  dqinc1::kzc = dqinc1::fmrhsc = false;
}

// ZEROPROFITS (41), row (2,2) = 6: the goods' shares FMSHR of imports 1/4, 1 and 0 take the price of the
// domestic good pm, of the imports pim, or of both; the cost shares STC of the inputs are 4, 8 and 2. Row (1,1)
// has shares of 0, which leave out every entry but the one of ps.
TEST_F(Equations, ZeroProfitsSplitsTheCostOfEachGoodBetweenItsDomesticAndImportedPrice) {
  for (const auto& [good, share, cost] : {std::tuple{1, 0.25f, 4.0f}, {2, 1.0f, 8.0f}, {3, 0.0f, 2.0f}}) {
    FMSHR(good, 2, 2) = share;
    STC(good, 2, 2) = cost;  // the goods and the endowments are both inputs 1 to 3 here
  }
  const auto row = [this](int variable, int number) {
    std::vector<Entry> entries;
    for (const Entry& entry : block(41, variable)) {
      if (std::get<1>(entry) == number) entries.push_back(entry);
    }
    return entries;
  };
  struct Case {
    const char* variable;
    int number;
    std::vector<Entry> row_6;
  };
  // pm(i,r) is supply i + 3 of SUPPLIES (7), pim(i,r) over GOODS (3), pfe(i,j,r) over ENDOWMENTS and PRODUCERS (4).
  const Case cases[] = {{"pm", 5, {{-((1 - 0.25f) * 4), 6, 11}, {-((1 - 0.0f) * 2), 6, 13}}},
                        {"pim", 8, {{-(4 * 0.25f), 6, 4}, {-8, 6, 5}}},
                        {"ps", 13, {{1, 6, 12}}},
                        {"pfe", 15, {{-4, 6, 16}, {-8, 6, 17}, {-2, 6, 18}}},
                        {"afcom", 78, {{4, 6, 1}, {8, 6, 2}, {2, 6, 3}}}};
  for (const bool keep_zeros : {false, true}) {
    dqinc1::kzc = keep_zeros;
    restart_equations();
    run_described_groups();
    ASSERT_FALSE(status.failed()) << status.text();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.variable);
      if (!keep_zeros) {
        EXPECT_EQ(row(c.number, 6), c.row_6);
        EXPECT_EQ(row(c.number, 1).size(), c.number == 13 ? 1u : 0u);
      } else {
        // A zero is kept in its place among the entries of the row.
        const std::size_t per_row = c.number == 13 ? 1 : 3;
        EXPECT_EQ(row(c.number, 6).size(), per_row);
        EXPECT_EQ(row(c.number, 1).size(), per_row);
      }
    }
  }
  EXPECT_EQ(row(5, 6)[1], Entry(-((1 - 1.0f) * 8), 6, 12));
  EXPECT_EQ(row(8, 6)[2], Entry(-(2 * 0.0f), 6, 6));
  // One entry of ps in every row (j,r), at the supply of producer j.
  std::vector<Entry> ps;
  for (int r = 1; r <= 2; ++r) {
    for (int j = 1; j <= 4; ++j) ps.emplace_back(1.0f, j + (r - 1) * 4, j + 3 + (r - 1) * 7);
  }
  EXPECT_EQ(block(41, 13), ps);
}

TEST_F(Equations, TheInvestmentRuleWeighsTheTwoAllocationsOfInvestment) {
  // RORGLOBAL (51) and GLOBALINV (52) with INVEST_RULE 0: net investment keeps its regional shares.
  run_described_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(block(51, 42), (std::vector<Entry>{{-1.0f, 1, 1}, {-1.0f, 2, 1}}));  // -(1 - C) at globalcgds
  EXPECT_TRUE(block(51, 92).empty());                                        // C at rore
  EXPECT_EQ(block(52, 97), (std::vector<Entry>{{1.0f, 1, 1}}));                // 1 - C at rorg
  // -((1 - C) * NETINV(r)) / GLOBINV at rore(r), NETINV being 68 and 69 here.
  EXPECT_EQ(block(52, 92), (std::vector<Entry>{{-68.0f / 5, 1, 1}, {-69.0f / 5, 1, 2}}));
  // s00526, pcgds in SAVEPRICE, row 1: -1 at pcgds(1), then -(NETINV(s) - SAVE(s)) / GLOBINV added in, SAVE being 0.
  const std::vector<Entry> saveprice = block(54, 23);
  ASSERT_EQ(saveprice.size(), 4u);
  EXPECT_EQ(saveprice[0], Entry(-1.0f + -68.0f / 5, 1, 1));
  EXPECT_EQ(saveprice[1], Entry(-69.0f / 5, 1, 2));

  INVEST_RULE(1) = 1;  // expected rates of return are equal everywhere
  restart_equations();
  run_described_groups();
  EXPECT_TRUE(block(51, 42).empty());
  EXPECT_EQ(block(51, 92), (std::vector<Entry>{{1.0f, 1, 1}, {1.0f, 2, 2}}));
  EXPECT_EQ(block(51, 97), (std::vector<Entry>{{-1.0f, 1, 1}, {-1.0f, 2, 1}}));
  EXPECT_TRUE(block(52, 97).empty());
}

TEST_F(Equations, TheUtilityOfTheRegionWeighsItsDistributionParametersByLogarithms) {
  DPARPRIV(1) = 3.0f;
  UTILPRIV(1) = 1.0f;  // a logarithm of 0, whose entry is left out
  run_described_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  // s00657, dppriv in UTILITY: -(loge(UTILPRIV(r)) * DPARPRIV(r)); s00655, y: -1 / UTILELAS(r).
  EXPECT_TRUE(block(83, 116).empty());
  EXPECT_EQ(block(83, 29), (std::vector<Entry>{{-0.5f, 1, 1}, {-0.5f, 2, 2}}));
  UTILPRIV(1) = 2.0f;
  restart_equations();
  run_described_groups();
  EXPECT_EQ(block(83, 116), (std::vector<Entry>{{-(std::log(2.0f) * 3.0f), 1, 1}}));
}

TEST_F(Equations, ZerosAreLeftOutUnlessKept) {
  // s00396, pm in TPCRATIO: -DPTAX, which is 0 here.
  m00011(context, shock_file, status);
  EXPECT_TRUE(block(18, 5).empty());
  restart_equations();
  dqinc1::kzc = true;
  m00011(context, shock_file, status);
  EXPECT_EQ(block(18, 5).size(), 6u);
}

TEST_F(Equations, AVariableThatIsNotNeededOnlyConsumesItsRecords) {
  dqinc1::smnd(5) = 'n';  // pm
  dqinc1::echo1 = true;
  run_described_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(at_section_after_equations());
  for (const int equation : {3, 8, 9, 18, 19, 20, 29, 32, 33, 37, 39, 40}) {
    EXPECT_TRUE(block(equation, 5).empty()) << equation;
  }
  EXPECT_FALSE(block(3, 8).empty());
  const std::string echo = take_terminal();
  EXPECT_THAT(echo, HasSubstr("Equation 'GOVU'\n     Submatrix for variable 'pim'"));
  EXPECT_THAT(echo, HasSubstr("Submatrix for variable 'pop'\n     (Number of nonzeros is 2.)"));
  EXPECT_THAT(echo, Not(HasSubstr("variable 'pm'")));
}

// Each equation of group 11 is named before the submatrices of its blocks, also where every block is generic.
TEST_F(Equations, TheEchoNamesEachEquationOfGroupElevenBeforeItsBlocks) {
  dqinc1::echo1 = true;
  m00011(context, shock_file, status);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string echo = take_terminal();
  const std::vector<std::pair<std::string, int>> equations = {
      {"GOVU", 5},     {"GHHLDDOM", 5},     {"TGCRATIO", 7}, {"PHHLDINDEX", 2},
      {"PRIVATEU", 4}, {"UTILELASPRIV", 4}, {"TPDSHIFT", 2}, {"TPMSHIFT", 2},
      {"TPCRATIO", 10}, {"PCOMPRICE", 5},   {"PHHLDDOM", 6}};
  std::size_t at = 0;
  for (std::size_t k = 0; k < equations.size(); ++k) {
    const auto& [name, blocks] = equations[k];
    const std::size_t start = echo.find(" Equation '" + name + "'\n", at);
    ASSERT_NE(start, std::string::npos) << name;
    const std::size_t end =
        k + 1 < equations.size() ? echo.find(" Equation '" + equations[k + 1].first + "'\n", start) : echo.size();
    ASSERT_NE(end, std::string::npos) << name;
    const std::string_view lines = std::string_view(echo).substr(start, end - start);
    EXPECT_EQ(occurrences(lines, "Submatrix for variable '"), blocks) << name;
    EXPECT_EQ(occurrences(lines, "(Number of nonzeros is"), blocks) << name;
    at = end;
  }
  EXPECT_EQ(occurrences(echo, " Equation '"), 11);
}

// With the right-hand side formed, no block of group 11 gives an entry to an exogenous column of pm, while the
// same blocks fill every column of pm that is endogenous.
TEST_F(Equations, ExogenousColumnsOfPmGetNoEntryFromGroupEleven) {
  form_right_hand_side();
  dqinc1::kzc = true;  // so that every block of pm would have entries
  const std::vector<int> equations_with_pm = {3, 8, 9, 18, 19, 20};
  m00011(context, shock_file, status);
  ASSERT_FALSE(status.failed()) << status.text();
  for (const int equation : equations_with_pm) EXPECT_FALSE(block(equation, 5).empty()) << equation;
  const std::size_t pim_entries = block(3, 8).size();
  ASSERT_GT(pim_entries, 0u);

  for (int c = 1; c <= dqinc1::ncp(5); ++c) dqinc5::shenv(dqinc1::colbf(5) + c, 1) = 'x';
  restart_equations();
  m00011(context, shock_file, status);
  ASSERT_FALSE(status.failed()) << status.text();
  for (const int equation : equations_with_pm) EXPECT_TRUE(block(equation, 5).empty()) << equation;
  EXPECT_EQ(block(3, 8).size(), pim_entries);
}

TEST_F(Equations, WithoutTheDriverSwitchNothingIsBuiltOrEchoed) {
  dqinc1::echo1 = true;
  run_described_groups(false);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(at_section_after_equations());
  EXPECT_EQ(zgmnz::eqnz, 0);
  EXPECT_THAT(take_terminal(), Not(HasSubstr("Equation")));
}

// The report itself is the one that formulas give (tests/statements); here the routine alone, up to the report.
TEST_F(Equations, AZeroDenominatorIsRecordedOnceAndAllRowsAreStillHandedOver) {
  GOVEXP(1) = 0.0f;
  const auto& computed = std::get<equation::Computed>(equation::described_groups()[0]->blocks[1]);
  ASSERT_EQ(computed.source.routine, "S00365");
  equation::BlockRun run(computed.source, context.axsun, shock_file, status);
  ASSERT_TRUE(run.begin(true, 'y'));
  computed.compute(run);
  ASSERT_FALSE(status.failed()) << status.text();
  // The quotient is 1 where the division failed, in both columns of the first row.
  EXPECT_EQ(block(3, 5), (std::vector<Entry>{{1.0f * (1 - 7), 1, 4},
                                             {1.0f * (1 - 8), 1, 5},
                                             {1.0f * (1 - 9), 1, 6},
                                             {-4.0f / 8 * (1 - 10), 2, 11},
                                             {-5.0f / 8 * (1 - 11), 2, 12},
                                             {-6.0f / 8 * (1 - 12), 2, 13}}));
  using namespace aritherror;
  EXPECT_EQ(std::tuple(numactiveind, errorindname[0], errorindval[0], errorindname[1], errorindval[1]),
            std::tuple(2, std::string("r"), 1, std::string("i"), 1));
  EXPECT_EQ(std::tuple(errorrval1, errorrval2, errordivno, currentigno), std::tuple(-1.0f, 0.0f, 1, 240));
  EXPECT_EQ(currentaction, R"(submatrix for variable "pm")");
  EXPECT_EQ(currentaction2, R"( in equation "GOVU")");
}

TEST_F(Equations, ForbiddenOperationsEndTheGroupWithTheArithmeticErrorReport) {
  // The values of the coefficients would go to the assertion-failure file, which these tables cannot label.
  zgbas1::numheadassertfailwritten = 9999;  // no room left for the values of the arrays
  GOVEXP(1) = 0.0f;  // divides the entries of s00365, pm in GOVU
  m00011(context, shock_file, status);
  EXPECT_EQ(status.text(), "E-Division by zero");
  std::string report = take_terminal();
  EXPECT_THAT(report, HasSubstr("Division by zero when this is not allowed."));
  EXPECT_THAT(report, HasSubstr(R"(submatrix for variable "pm",)"));
  EXPECT_THAT(report, HasSubstr("ROUTINE: S00365"));
  EXPECT_THAT(report, HasSubstr("ROUTINE: M00011"));
  EXPECT_EQ(block(3, 5).size(), 6u);  // every row was handed over first
  EXPECT_TRUE(block(3, 8).empty());   // and s00366, the next block, was not called

  GOVEXP(1) = 4.0f;
  UTILPRIV(2) = -1.0f;  // the logarithm of s00657, dppriv in UTILITY
  status.clear();
  restart_equations();
  run_described_groups();
  EXPECT_EQ(status.text(), "E-loge of zero or of a negative number");
  report = take_terminal();
  EXPECT_THAT(report, HasSubstr("Attempt to take LOGE of zero or of a negative number"));
  EXPECT_THAT(report, HasSubstr("value of LOGE argument is -1"));
  EXPECT_THAT(report, HasSubstr("ROUTINE: S00657"));
  EXPECT_THAT(report, HasSubstr("ROUTINE: M00016"));
  // Row 1 went to the store, the failing row 2 did not, and nothing after the routine was built.
  EXPECT_EQ(block(83, 116).size(), 0u);  // DPARPRIV is 0, so row 1 kept no entry
  EXPECT_TRUE(block(83, 117).empty());
  EXPECT_EQ(aritherror::errorlogeno, 1);
  EXPECT_EQ(aritherror::errorindval[0], 2);
}

// A failing block of the investment and utility equations: what it handed over, what it recorded, and that the
// rest of its group was not built.
TEST_F(Equations, AFailingInvestmentOrUtilityBlockHandsOverItsRowsAndStopsTheGroup) {
  struct Case {
    std::string_view name;
    std::function<void()> set_up;
    std::string_view routine, driver, reason;
    int operation_number;  // `aritherror::errordivno`, or `aritherror::errorlogeno` for a logarithm
    int index;             // the value of "r"
    float numerator;       // `aritherror::errorrval1`
    std::pair<int, int> block;
    std::vector<Entry> entries;    // of the failing block
    std::pair<int, int> not_built;  // the block after it
  };
  const std::string_view division = "E-Division by zero", logarithm = "E-loge of zero or of a negative number";
  const auto vdep = [] {
    VDEP(1) = 2.0f;
    VDEP(2) = 3.0f;
  };
  const Case cases[] = {
      // -((1 - C) * VDEP(r)) / NETINV(r) at kb(r), C = 0 and NETINV(1) = 68: the failing row gets 1.
      {"NETINV(2) = 0", [&] { vdep(); NETINV(2) = 0.0f; }, "S00512", "M00013", division, 1, 2, -3.0f,
       {51, 22}, {{-2.0f / 68, 1, 1}, {1.0f, 2, 2}}, {51, 42}},
      // (C * VDEP(r)) / GLOBINV in the one row of GLOBALINV: every column fails, the first is reported.
      {"GLOBINV = 0", [&] { vdep(); INVEST_RULE(1) = 1; GLOBINV(1) = 0.0f; }, "S00518", "M00013", division, 1, 1,
       2.0f, {52, 22}, {{1.0f, 1, 1}, {1.0f, 1, 2}}, {52, 42}},
      // -1 / UTILELAS(r) at y(r): the placeholder is 1, not -1.
      {"UTILELAS(1) = 0", [] { UTILELAS(1) = 0.0f; }, "S00655", "M00016", division, 1, 1,
       -1.0f, {83, 29}, {{1.0f, 1, 1}, {-0.5f, 2, 2}}, {83, 30}},
      // -(loge(UTILPRIV(r)) * DPARPRIV(r)): row 1 went over, the failing row 2 and those after it do not.
      {"UTILPRIV(2) < 0", [] { DPARPRIV.fill(3.0f); UTILPRIV(2) = -1.0f; }, "S00657", "M00016", logarithm, 1, 2,
       -1.0f, {83, 116}, {{-(std::log(2.0f) * 3.0f), 1, 1}}, {83, 117}},
      // The second logarithm of UTILITY, failing in its first row.
      {"UTILGOV(1) = 0", [] { DPARGOV.fill(3.0f); UTILGOV(1) = 0.0f; }, "S00658", "M00016", logarithm, 2, 1,
       0.0f, {83, 117}, {}, {83, 118}},
  };
  zgbas1::numheadassertfailwritten = 9999;  // no room left for the values of the arrays
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto* array : {&UTILELAS, &UTILPRIV, &UTILGOV, &UTILSAVE}) array->fill(2.0f);
    NETINV(2) = 69.0f;
    GLOBINV(1) = 5.0f;
    INVEST_RULE(1) = 0;
    c.set_up();
    status.clear();
    restart_equations();
    aritherror::reset();
    run_described_groups();
    EXPECT_EQ(status.text(), c.reason);
    const std::string report = take_terminal();
    EXPECT_THAT(report, HasSubstr(concat("ROUTINE: ", c.routine, ")\n   (ERROR RETURN FROM ROUTINE: ", c.driver)));
    const bool is_log = c.reason == logarithm;
    EXPECT_EQ(is_log ? aritherror::errorlogeno : aritherror::errordivno, c.operation_number);
    EXPECT_EQ(std::tuple(aritherror::numactiveind, aritherror::errorindname[0], aritherror::errorindval[0]),
              std::tuple(1, std::string("r"), c.index));
    EXPECT_EQ(aritherror::errorrval1, c.numerator);
    if (!is_log) {
      EXPECT_EQ(aritherror::errorrval2, 0.0f);
    }
    EXPECT_EQ(block(c.block.first, c.block.second), c.entries);
    EXPECT_TRUE(block(c.not_built.first, c.not_built.second).empty());
  }
}

// A zero GLOBINV in the price of capital goods: every quotient becomes 1, the first failing division is
// recorded with its indices, all rows still reach the store and the block ends with the division report. In
// SAVEPRICE the -1 of the diagonal and the 1 of the same column merge into a zero, which the store leaves out
// unless zeros are kept.
TEST_F(Equations, AZeroGlobalInvestmentGivesOnesAndEndsTheBlockWithTheDivisionReport) {
  struct Case {
    std::string_view routine;
    bool keep_zeros;
    std::pair<int, int> block;
    std::vector<Entry> entries;
    std::vector<std::pair<std::string, int>> indices;  // recorded name and value of each active index
    float numerator;
    int statement;
  };
  const Case cases[] = {
      // -NETINV(r) / GLOBINV at pcgds(r), in the single row of PRICGDS.
      {"S00523", false, {53, 23}, {{1.0f, 1, 1}, {1.0f, 1, 2}}, {{"r", 1}}, -3.0f, 383},
      // -1 at pcgds(r), then -(NETINV(s) - SAVE(s)) / GLOBINV at pcgds(s).
      {"S00526", false, {54, 23}, {{1.0f, 1, 2}, {1.0f, 2, 1}}, {{"r", 1}, {"s", 1}}, -2.0f, 385},
      {"S00526", true, {54, 23}, {{0.0f, 1, 1}, {1.0f, 1, 2}, {0.0f, 2, 2}, {1.0f, 2, 1}}, {{"r", 1}, {"s", 1}},
       -2.0f, 385},
  };
  zgbas1::numheadassertfailwritten = 9999;  // no room left for the values of the arrays
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.routine, c.keep_zeros ? " zeros kept" : ""));
    NETINV(1) = 3.0f;
    NETINV(2) = 7.0f;
    SAVE(1) = 1.0f;
    GLOBINV(1) = 0.0f;
    dqinc1::kzc = c.keep_zeros;
    status.clear();
    aritherror::reset();
    const equation::Computed* computed = at_records_of(c.routine);
    ASSERT_NE(computed, nullptr);
    ASSERT_FALSE(status.failed()) << status.text();
    equation::BlockRun run(computed->source, context.axsun, shock_file, status);
    run.merging = computed->merging;
    ASSERT_TRUE(run.begin(true, 'y'));
    computed->compute(run);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(block(c.block.first, c.block.second), c.entries);
    run.finish();
    EXPECT_EQ(status.text(), "E-Division by zero");
    const std::string report = take_terminal();
    EXPECT_THAT(report, HasSubstr("Division by zero when this is not allowed."));
    EXPECT_THAT(report, HasSubstr(concat("ROUTINE: ", c.routine)));
    EXPECT_THAT(report, HasSubstr(R"(submatrix for variable "pcgds",)"));
    using namespace aritherror;
    ASSERT_EQ(numactiveind, static_cast<int>(c.indices.size()));
    for (std::size_t k = 0; k < c.indices.size(); ++k) {
      EXPECT_EQ(std::tuple(errorindname[k], errorindval[k], errorindsetno[k]),
                std::tuple(c.indices[k].first, c.indices[k].second, REGIONS));
    }
    EXPECT_EQ(std::tuple(errorrval1, errorrval2, errordivno, currentigno),
              std::tuple(c.numerator, 0.0f, 1, c.statement));
  }
  dqinc1::kzc = false;
}

// A NaN GLOBINV is no zero denominator: the quotients are NaN and reach the store, and nothing is recorded.
TEST_F(Equations, ANaNGlobalInvestmentIsDividedBy) {
  GLOBINV(1) = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [routine, equation_number, entries] : {std::tuple{"S00523", 53, 2u}, std::tuple{"S00526", 54, 4u}}) {
    SCOPED_TRACE(routine);
    aritherror::reset();
    const equation::Computed* computed = at_records_of(routine);
    ASSERT_NE(computed, nullptr);
    equation::BlockRun run(computed->source, context.axsun, shock_file, status);
    run.merging = computed->merging;
    ASSERT_TRUE(run.begin(true, 'y'));
    computed->compute(run);
    run.finish();
    ASSERT_FALSE(status.failed()) << status.text();
    const std::vector<Entry> found = block(equation_number, 23);
    ASSERT_EQ(found.size(), entries);
    for (const auto& [value, row, column] : found) EXPECT_TRUE(std::isnan(value)) << row << " " << column;
    EXPECT_EQ(std::tuple(aritherror::numactiveind, aritherror::errordivno), std::tuple(0, 0));
  }
}

// With the right-hand side formed as the blocks are built, an exogenous column is left out even where its entry
// is the placeholder of a failed division; the failure is still recorded and reported.
TEST_F(Equations, AnExogenousColumnDropsTheDivisionPlaceholder) {
  form_right_hand_side();
  dqinc5::shenv(dqinc1::colbf(23) + 1, 1) = 'x';  // pcgds(1)
  NETINV(1) = 3.0f;
  GLOBINV(1) = 0.0f;
  zgbas1::numheadassertfailwritten = 9999;  // no room left for the values of the arrays
  const equation::Computed* computed = at_records_of("S00523");
  ASSERT_NE(computed, nullptr);
  equation::BlockRun run(computed->source, context.axsun, shock_file, status);
  ASSERT_TRUE(run.begin(true, 'y'));
  computed->compute(run);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(block(53, 23), (std::vector<Entry>{{1.0f, 1, 2}}));
  run.finish();
  EXPECT_EQ(status.text(), "E-Division by zero");
  EXPECT_EQ(std::tuple(aritherror::errorrval1, aritherror::errordivno), std::tuple(-3.0f, 1));
}

// The price index's quotient is only a factor of its entries, so the entries built from the placeholder keep
// the rest of the product.
TEST_F(Equations, TheRegionalPriceIndexKeepsTheShareInARowWhoseDivisionFailed) {
  XSHRGOV(1) = 0.5f;
  XSHRGOV(2) = 0.25f;
  GOVEXP(2) = 0.0f;
  const equation::Computed* computed = nullptr;
  for (const equation::Group* group : equation::described_groups()) {
    for (const equation::Block& item : group->blocks) {
      const auto* block = std::get_if<equation::Computed>(&item);
      if (block != nullptr && block->source.routine == "S00651") computed = block;
    }
  }
  ASSERT_NE(computed, nullptr);
  equation::BlockRun run(computed->source, context.axsun, shock_file, status);
  ASSERT_TRUE(run.begin(true, 'y'));
  computed->compute(run);
  ASSERT_FALSE(status.failed()) << status.text();
  // Row 1: -(XSHRGOV(1) * VGA(i,1)) / GOVEXP(1) * (1 - GMSHR(i,1)) at pm(i + 3, 1); row 2: 1 * (1 - GMSHR(i,2)).
  // VGA is 1 to 6, GMSHR 7 to 12.
  std::vector<Entry> expected;
  for (int i = 1; i <= 3; ++i) expected.emplace_back(-(0.5f * i) / 4.0f * (1.0f - (6 + i)), 1, i + 3);
  for (int i = 1; i <= 3; ++i) expected.emplace_back(1.0f * (1.0f - (9 + i)), 2, i + 10);
  EXPECT_EQ(block(82, 5), expected);
  using namespace aritherror;
  EXPECT_EQ(std::tuple(numactiveind, errorindname[0], errorindval[0], errorindname[1], errorindval[1]),
            std::tuple(2, std::string("r"), 2, std::string("i"), 1));
  EXPECT_EQ(std::tuple(errorrval1, errorrval2, errordivno, currentigno), std::tuple(-(0.25f * 4), 0.0f, 1, 488));
}

// Without goods the rows of the regional price index are empty: the zero government expenditure of region 1 is
// never divided by, so nothing is recorded.
TEST_F(Equations, WithoutGoodsTheRegionalPriceIndexNeverDivides) {
  GOVEXP(1) = 0.0f;
  dqinc5::ssz(GOODS) = 0;
  for (const std::string_view routine : {"S00651", "S00652"}) {
    SCOPED_TRACE(routine);
    const equation::Computed* computed = nullptr;
    for (const equation::Group* group : equation::described_groups()) {
      for (const equation::Block& item : group->blocks) {
        const auto* block = std::get_if<equation::Computed>(&item);
        if (block != nullptr && block->source.routine == routine) computed = block;
      }
    }
    ASSERT_NE(computed, nullptr);
    aritherror::reset();
    equation::BlockRun run(computed->source, context.axsun, shock_file, status);
    ASSERT_TRUE(run.begin(true, 'y'));
    computed->compute(run);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_TRUE(block(82, computed->source.variable_number).empty());
    EXPECT_EQ(aritherror::errordivno, 0);
    EXPECT_EQ(aritherror::numactiveind, 0);
  }
}

// The capital and investment-goods blocks of group 13 divide each row by one denominator: REGINV(r), or the sum
// D(r) of VOA over the capital goods of the region. A zero denominator puts 1 into every entry of its row and
// records the row's first entry (h = 1); the rows after it are built as usual. The investment good is producer
// 1, supply 4; the capital goods are endowments 1 and 2, supplies 1 and 2.
TEST_F(Equations, CapitalBlocksDivideEachRowByOneDenominator) {
  struct Case {
    std::string_view routine;
    int equation, variable;
    int h_set;              // the set recorded for "h", 0 when nothing fails
    float numerator;        // `aritherror::errorrval1` when something fails
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      {"S00493", 44, 14, INVGOODS, -3.0f, {{-2.0f / 4, 1, 4}, {1.0f, 2, 11}}},
      {"S00495", 45, 13, INVGOODS, -3.0f, {{-2.0f / 4, 1, 4}, {1.0f, 2, 11}}},
      // D(1) = 1 + 3; every VOA of region 2 is 0, so its row fails at h = 1 with the numerator -0.
      {"S00489", 42, 14, CAPITAL, -0.0f, {{-1.0f / 4, 1, 1}, {-3.0f / 4, 1, 2}, {1.0f, 2, 8}, {1.0f, 2, 9}}},
      {"S00491", 43, 13, CAPITAL, -0.0f, {{-1.0f / 4, 1, 1}, {-3.0f / 4, 1, 2}, {1.0f, 2, 8}, {1.0f, 2, 9}}},
  };
  resize_sets({{CAPITAL, 2}});
  VOA.fill(0.0f);
  VOA(4, 1) = 2.0f;
  VOA(4, 2) = 3.0f;
  VOA(1, 1) = 1.0f;
  VOA(2, 1) = 3.0f;
  REGINV(1) = 4.0f;
  REGINV(2) = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    zgmnz::eqnz = 0;
    aritherror::reset();
    const equation::Computed& computed = computed_block(c.routine);
    equation::BlockRun run(computed.source, context.axsun, shock_file, status);
    ASSERT_TRUE(run.begin(true, 'y'));
    computed.compute(run);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(block(c.equation, c.variable), c.entries);
    using namespace aritherror;
    EXPECT_EQ(std::tuple(numactiveind, errorindname[0], errorindsetno[0], errorindval[0], errorindname[1],
                         errorindsetno[1], errorindval[1]),
              std::tuple(2, std::string("r"), REGIONS, 2, std::string("h"), c.h_set, 1));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(errorrval1), std::bit_cast<std::uint32_t>(c.numerator));
    EXPECT_EQ(std::tuple(errorrval2, errordivno), std::tuple(0.0f, 1));
  }
}

// Without investment goods or capital goods no entry is formed, so a zero denominator is no error; a NaN one is
// no error either, and its quotients are kept.
TEST_F(Equations, CapitalBlocksWithoutEntriesOrWithANaNDenominatorRecordNothing) {
  REGINV.fill(0.0f);
  VOA.fill(0.0f);
  const auto run_block = [this](std::string_view name) {
    zgmnz::eqnz = 0;
    aritherror::reset();
    const equation::Computed& computed = computed_block(name);
    equation::BlockRun run(computed.source, context.axsun, shock_file, status);
    ASSERT_TRUE(run.begin(true, 'y'));
    computed.compute(run);
    ASSERT_FALSE(status.failed()) << status.text();
  };
  resize_sets({{INVGOODS, 0}, {CAPITAL, 0}});
  for (const auto& [name, equation, variable] :
       {std::tuple{"S00493", 44, 14}, {"S00495", 45, 13}, {"S00489", 42, 14}, {"S00491", 43, 13}}) {
    SCOPED_TRACE(name);
    run_block(name);
    EXPECT_TRUE(block(equation, variable).empty());
    EXPECT_EQ(aritherror::numactiveind, 0);
  }
  resize_sets({{INVGOODS, 1}});
  REGINV(1) = std::numeric_limits<float>::quiet_NaN();
  REGINV(2) = 2.0f;
  VOA(4, 2) = 1.0f;
  run_block("S00495");
  const std::vector<Entry> entries = block(45, 13);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(std::isnan(std::get<0>(entries[0])));
  EXPECT_EQ(std::tuple(std::get<1>(entries[0]), std::get<2>(entries[0])), std::tuple(1, 4));
  EXPECT_EQ(entries[1], Entry(-1.0f / 2, 2, 11));
  EXPECT_EQ(aritherror::numactiveind, 0);
}

// The cost shares STC(i,j,r) go to afall and afeall at (i,j,r) and to afecom at i in every row (j,r); a zero share
// is left out of its own row only. KEND's entry -(1 - INVKERATIO(r)) is -0 for a ratio of 1 and is then kept
// only with the zeros.
TEST_F(Equations, CostShareBlocksAndTheCapitalStockAtTheEnd) {
  for (int r = 1; r <= 2; ++r) {
    for (int j = 1; j <= 4; ++j) {
      for (int k = 1; k <= 3; ++k) STC(k, j, r) = static_cast<float>(k + 10 * j + 100 * r);
    }
  }
  STC(2, 1, 1) = 0.0f;  // the goods and the endowments are both inputs 1 to 3 here
  INVKERATIO(1) = 1.0f;
  INVKERATIO(2) = 0.25f;
  const auto run_block = [this](std::string_view name) {
    zgmnz::eqnz = 0;
    const equation::Computed& computed = computed_block(name);
    equation::BlockRun run(computed.source, context.axsun, shock_file, status);
    ASSERT_TRUE(run.begin(true, 'y'));
    computed.compute(run);
    ASSERT_FALSE(status.failed()) << status.text();
  };
  const auto row = [this](int variable, int number) {
    std::vector<Entry> entries;
    for (const Entry& entry : block(41, variable)) {
      if (std::get<1>(entry) == number) entries.push_back(entry);
    }
    return entries;
  };
  // Row (1,1) = 1 and row (1,2) = 5; afall and afeall number (k,j,r) as k + ((j - 1) + (r - 1) * 4) * 3.
  struct Case {
    std::string_view routine;
    int variable;
    std::vector<Entry> row_1, row_5;
  };
  const Case cases[] = {
      {"S00483", 81, {{111, 1, 1}, {113, 1, 3}}, {{211, 5, 13}, {212, 5, 14}, {213, 5, 15}}},
      {"S00484", 85, {{111, 1, 1}, {113, 1, 3}}, {{211, 5, 1}, {212, 5, 2}, {213, 5, 3}}},
      {"S00487", 88, {{111, 1, 1}, {113, 1, 3}}, {{211, 5, 13}, {212, 5, 14}, {213, 5, 15}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    run_block(c.routine);
    EXPECT_EQ(row(c.variable, 1), c.row_1);
    EXPECT_EQ(row(c.variable, 5), c.row_5);
    EXPECT_EQ(block(41, c.variable).size(), 23u);
  }
  run_block("S00499");
  EXPECT_EQ(block(47, 22), (std::vector<Entry>{{-0.75f, 2, 2}}));
  dqinc1::kzc = true;
  run_block("S00499");
  const std::vector<Entry> kept = block(47, 22);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], Entry(-0.0f, 1, 1));
  EXPECT_TRUE(std::signbit(std::get<0>(kept[0])));
  run_block("S00484");
  EXPECT_EQ(row(85, 1), (std::vector<Entry>{{111, 1, 1}, {0, 1, 2}, {113, 1, 3}}));
}

// Group 16 alone, the groups before it only consuming their records.
class Group16 : public Equations {
 protected:
  void run_group16() {
    const auto is_16 = [](const equation::Group& group) { return group.driver == "M00016"; };
    run_groups(is_16, is_16);
  }

  // The same values bit for bit, a NaN matching any NaN.
  static bool same_entries(const std::vector<Entry>& found, const std::vector<Entry>& expected) {
    if (found.size() != expected.size()) return false;
    for (std::size_t k = 0; k < found.size(); ++k) {
      const auto& [value, row, column] = found[k];
      const auto& [wanted, wanted_row, wanted_column] = expected[k];
      const bool same_value =
          std::isnan(value) ? std::isnan(wanted)
                            : std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(wanted);
      if (!same_value || row != wanted_row || column != wanted_column) return false;
    }
    return true;
  }
};

// The zero tests of the denominators and of the entries: -0 is a zero, a NaN is neither a zero denominator, a
// logarithm's argument at or below zero, nor an entry to leave out, and the placeholder of a failed division is
// dropped with its exogenous column.
TEST_F(Group16, TheDivisionsAndLogarithmsMeetZerosAndNaNs) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string_view division = "E-Division by zero";
  struct Case {
    std::string_view name;
    std::function<void()> set_up;
    std::string_view reason;  // empty when the group is built
    std::pair<int, int> block;
    std::vector<Entry> entries;
  };
  // XSHRGOV is 0.5, VGA 1 to 6 and GMSHR 7 to 12; GOVEXP(2) is 8, UTILELAS 2.
  const std::vector<Entry> second_row{{-(0.5f * 4) / 8.0f * (1 - 10), 2, 11},
                                      {-(0.5f * 5) / 8.0f * (1 - 11), 2, 12},
                                      {-(0.5f * 6) / 8.0f * (1 - 12), 2, 13}};
  std::vector<Entry> negative_zero{{1.0f * (1 - 7), 1, 4}, {1.0f * (1 - 8), 1, 5}, {1.0f * (1 - 9), 1, 6}};
  negative_zero.insert(negative_zero.end(), second_row.begin(), second_row.end());
  std::vector<Entry> not_a_number{{nan, 1, 4}, {nan, 1, 5}, {nan, 1, 6}};
  not_a_number.insert(not_a_number.end(), second_row.begin(), second_row.end());
  const Case cases[] = {
      {"GOVEXP(1) = -0", [] { GOVEXP(1) = -0.0f; }, division, {82, 5}, negative_zero},
      {"GOVEXP(1) a NaN", [&] { GOVEXP(1) = nan; }, "", {82, 5}, not_a_number},
      {"UTILELAS(2) a NaN", [&] { UTILELAS(2) = nan; }, "", {83, 30}, {{0.5f, 1, 1}, {nan, 2, 2}}},
      // loge(1) * DPARPRIV is 0, negated -0.
      {"UTILPRIV(1) = 1, zeros kept",
       [] {
         dqinc1::kzc = true;
         DPARPRIV.fill(3.0f);
         UTILPRIV(1) = 1.0f;
       },
       "",
       {83, 116},
       {{-0.0f, 1, 1}, {-(std::log(2.0f) * 3.0f), 2, 2}}},
      // The test of a logarithm's argument is x <= 0, so a NaN is no failure and its entry reaches the store.
      {"UTILPRIV(1) a NaN",
       [&] {
         DPARPRIV.fill(3.0f);
         UTILPRIV(1) = nan;
       },
       "",
       {83, 116},
       {{nan, 1, 1}, {-(std::log(2.0f) * 3.0f), 2, 2}}},
      {"UTILELAS(1) = 0 at an exogenous y(1)",
       [this] {
         form_right_hand_side();
         dqinc5::shenv(dqinc1::colbf(29) + 1, 1) = 'x';
         UTILELAS(1) = 0.0f;
       },
       division,
       {83, 29},
       {{-0.5f, 2, 2}}},
  };
  zgbas1::numheadassertfailwritten = 9999;  // no room left for the values of the arrays
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XSHRGOV.fill(0.5f);
    c.set_up();
    status.clear();
    restart_equations();
    aritherror::reset();
    run_group16();
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_TRUE(same_entries(block(c.block.first, c.block.second), c.entries));
    if (c.reason == division) {
      // The first failure of the block, with the zero it met.
      EXPECT_EQ(aritherror::errorindval[0], 1);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(aritherror::errorrval2),
                std::bit_cast<std::uint32_t>(c.name.starts_with("GOVEXP") ? -0.0f : 0.0f));
      EXPECT_THAT(take_terminal(), HasSubstr("ROUTINE: M00016"));
    }
    // Back to the values of the fixture.
    GOVEXP(1) = 4.0f;
    UTILELAS.fill(2.0f);
    UTILPRIV.fill(2.0f);
    DPARPRIV.fill(0.0f);
    dqinc1::kzc = dqinc1::fmrhsc = false;
  }
}

// Without regions there are no rows: every block of the group still says what it built, and the group still
// consumes its records.
TEST_F(Group16, WithoutRegionsEveryBlockReportsNoEntries) {
  yarv_c6::ssdaac();
  resize_sets({{REGIONS, 0}});
  yarv_c0::ssalac(true, status);
  describe_system();
  dqinc1::echo1 = true;
  run_group16();
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string echo = take_terminal();
  for (const char* variable : {"pm", "pim", "y", "pop", "dppriv", "dpgov", "dpsave", "p"}) {
    EXPECT_THAT(
        echo, HasSubstr(concat("Submatrix for variable '", variable, "'\n     (Number of nonzeros is 0.)")));
  }
  EXPECT_THAT(echo, HasSubstr("Equation 'MKTCLTRD_NMRG'"));
  EXPECT_EQ(zgmnz::eqnz, 0);
  run_described_groups(false, 6);
  EXPECT_TRUE(at_section_after_equations());
}

// The drivers' own work, the echo of an equation and the call of a generic block, makes strings and work vectors:
// a lack of memory for one is the driver's failure, reported under its name, and not an end of the run past its
// trace. The first allocation of the size refused falls in the group's first equation.
TEST_F(Group16, WithoutRoomForItsEchoOrAGenericBlockTheDriverFailsUnderItsName) {
  const auto echo_line = [](std::string_view equation) {
    std::string line = " Equation '";
    line += equation;  // as the echo's line grows when the name is added to it
    return line.capacity() + 1;
  };
  struct Case {
    std::string_view driver;
    bool echo;
    std::size_t refused;
  };
  const Case cases[] = {
      {"M00016", true, echo_line("DPARAV")},
      {"M00017", true, echo_line("MKTCLIMP")},
      {"M00016", false, sizeof(int)},  // a list of the indices that the first generic block reads from its record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(concat(c.driver, c.echo ? " echoing" : ""));
    status.clear();
    restart_equations();
    const equation::Group* driven = nullptr;
    for (const equation::Group* group : equation::described_groups()) {
      if (group->driver == c.driver) {
        driven = group;
        break;
      }
      equation::run_group(*group, context, shock_file, status, {.compute = false});
    }
    ASSERT_NE(driven, nullptr);
    ASSERT_FALSE(status.failed()) << status.text();
    dqinc1::echo1 = c.echo;
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        c.refused, [&] { equation::run_group(*driven, context, shock_file, status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    const std::vector<std::string> trace = traced_routines(shown);
    EXPECT_EQ(trace.empty() ? "" : trace.back(), c.driver);
    EXPECT_EQ(zgmnz::eqnz, 0);
  }
}

// The transport blocks and the factor-income prices, each built alone on two margins. Margin m is supply m + 3
// and endowment j supply j, in a SUPPLIES of 7.
class Group15 : public Group16 {
 protected:
  Group15() {
    yarv_c6::ssdaac();
    resize_sets({{MARGINS, 2}});
    yarv_c0::ssalac(true, status);
    describe_system();
    C00345(1) = 5.0f;
    C00345(2) = 0.0f;
    VTSUPPSHR(1, 1) = 0.25f;
    VTSUPPSHR(2, 1) = 0.5f;
    VTSUPPSHR(1, 2) = 0.0f;
    VTSUPPSHR(2, 2) = 0.75f;
  }

  void build(std::string_view routine) {
    for (const equation::Group* group : equation::described_groups()) {
      for (const equation::Block& item : group->blocks) {
        const auto* block = std::get_if<equation::Computed>(&item);
        if (block == nullptr || block->source.routine != routine) continue;
        equation::BlockRun run(block->source, context.axsun, shock_file, status);
        ASSERT_TRUE(run.begin(true, 'y')) << routine;
        block->compute(run);
        ASSERT_FALSE(status.failed()) << routine << status.text();
        return;
      }
    }
    FAIL() << routine;
  }

  // The right-hand side formed as the blocks are built, with one column of a variable exogenous.
  void exogenous(int variable, int column) {
    if (!right_hand_side_formed) form_right_hand_side();
    right_hand_side_formed = dqinc1::fmrhsc = true;
    for (char& mark : dqinc5::shenv) mark = 'n';
    dqinc5::shenv(dqinc1::colbf(variable) + column, 1) = 'x';
  }

  bool right_hand_side_formed = false;
};

TEST_F(Group15, TransportAndFactorIncomeBlocksKeepTheirConstantsAndDropTheirZeros) {
  struct Case {
    std::string_view name;
    std::function<void()> set_up;
    std::string_view routine;
    std::pair<int, int> block;  // equation, variable
    std::vector<Entry> entries;
  };
  const std::vector<Entry> constants{{1.0f, 1, 4}, {1.0f, 2, 5}, {1.0f, 3, 11}, {1.0f, 4, 12}};
  const Case cases[] = {
      {"C00345 at atm", [] {}, "S00577", {63, 107}, {{5.0f, 1, 1}}},
      {"C00345 at atm, zeros kept", [] { dqinc1::kzc = true; }, "S00577", {63, 107},
       {{5.0f, 1, 1}, {0.0f, 2, 2}}},
      {"-VTSUPPSHR at pm", [] {}, "S00582", {64, 5}, {{-0.25f, 1, 4}, {-0.5f, 2, 5}, {-0.75f, 2, 12}}},
      {"-VTSUPPSHR at pm, zeros kept", [] { dqinc1::kzc = true; }, "S00582", {64, 5},
       {{-0.25f, 1, 4}, {-0.0f, 1, 11}, {-0.5f, 2, 5}, {-0.75f, 2, 12}}},
      {"1 at pm", [] {}, "S00584", {67, 5}, constants},
      {"-1 at pm", [] {}, "S00588", {69, 5},
       {{-1.0f, 1, 1}, {-1.0f, 2, 2}, {-1.0f, 3, 3}, {-1.0f, 4, 8}, {-1.0f, 5, 9}, {-1.0f, 6, 10}}},
      {"1 at ps", [] {}, "S00589", {69, 13},
       {{1.0f, 1, 1}, {1.0f, 2, 2}, {1.0f, 3, 3}, {1.0f, 4, 8}, {1.0f, 5, 9}, {1.0f, 6, 10}}},
      {"-1 at to, to(2,1) exogenous",
       [this] { exogenous(40, 2); },
       "S00590", {69, 40}, {{-1.0f, 1, 1}, {-1.0f, 3, 3}, {-1.0f, 4, 8}, {-1.0f, 5, 9}, {-1.0f, 6, 10}}},
      {"1 at pm, pm(4,1) exogenous",
       [this] { exogenous(5, 4); },
       "S00584", {67, 5}, {{1.0f, 2, 5}, {1.0f, 3, 11}, {1.0f, 4, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set_up();
    zgmnz::eqnz = 0;
    build(c.routine);
    EXPECT_TRUE(same_entries(block(c.block.first, c.block.second), c.entries));
    dqinc1::kzc = dqinc1::fmrhsc = false;
  }
}

// The income-tax, sluggish-endowment and income blocks, on endowments 1 to 3 that are supplies 2, 3 and 1, and
// the one sluggish endowment, endowment 3 and so supply 1, over four producers. PTAX(i,r) is 10r + i, VOA and
// VOM that plus 100 and 200, REVSHR(3,j,r) 10r + j, INCOME 4 and 0 and INDTAX 1 and 0.
TEST_F(Group15, IncomeAndEndowmentBlocksFollowTheSubsetsAndDropTheirZeros) {
  const int endowments = dqinc5::ssmpst(ENDOWMENTS_in_INPUTS);
  dqinc6::ssmp(endowments) = 2;
  dqinc6::ssmp(endowments + 1) = 3;
  dqinc6::ssmp(endowments + 2) = 1;
  for (int r = 1; r <= 2; ++r) {
    for (int i = 1; i <= 7; ++i) {
      PTAX(i, r) = static_cast<float>(10 * r + i);
      VOA(i, r) = PTAX(i, r) + 100;
      VOM(i, r) = PTAX(i, r) + 200;
    }
    for (int j = 1; j <= 4; ++j) REVSHR(3, j, r) = static_cast<float>(10 * r + j);
  }
  PTAX(3, 2) = VOM(3, 2) = REVSHR(3, 2, 1) = 0.0f;
  INCOME(1) = 4.0f;
  INCOME(2) = 0.0f;
  INDTAX(1) = 1.0f;
  INDTAX(2) = 0.0f;
  TRANSFORM.fill(9.0f);
  TRANSFORM(3) = 2.0f;

  // ENDW_SUPPLY has row j + 4(r - 1) for producer j: the four rows of a region meet in one column of pm, qo and
  // endwslack.
  const auto supply_rows = [](float value, bool own_column, int column_of_region_1, int region_stride) {
    std::vector<Entry> entries;
    for (int row = 1; row <= 8; ++row) {
      entries.emplace_back(value, row, own_column ? row : column_of_region_1 + (row > 4 ? region_stride : 0));
    }
    return entries;
  };
  const std::vector<Entry> tax_at_supplies{{-12, 1, 2}, {-13, 1, 3}, {-11, 1, 1}, {-22, 2, 9}, {-21, 2, 8}};
  struct Case {
    std::string_view routine;
    std::pair<int, int> block;  // equation, variable
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      {"S00591", {70, 5}, tax_at_supplies},
      {"S00592", {70, 14}, tax_at_supplies},
      {"S00594", {70, 40}, {{112, 1, 2}, {113, 1, 3}, {111, 1, 1}, {122, 2, 9}, {123, 2, 10}, {121, 2, 8}}},
      {"S00595", {70, 51}, {{400, 1, 1}}},
      {"S00596", {71, 5}, {{1, 1, 1}, {1, 2, 8}}},
      {"S00597", {71, 21}, {{-11, 1, 1}, {-13, 1, 3}, {-14, 1, 4}, {-21, 2, 5}, {-22, 2, 6}, {-23, 2, 7},
                            {-24, 2, 8}}},
      {"S00598", {72, 5}, supply_rows(-2, false, 1, 7)},
      {"S00599", {72, 14}, supply_rows(-1, false, 1, 7)},
      {"S00600", {72, 21}, supply_rows(2, true, 0, 0)},
      {"S00602", {72, 32}, supply_rows(1, false, 3, 3)},
      {"S00603", {73, 5}, {{-212, 1, 2}, {-213, 1, 3}, {-211, 1, 1}, {-222, 2, 9}, {-221, 2, 8}}},
      {"S00604", {73, 14}, {{-212, 1, 2}, {-213, 1, 3}, {-211, 1, 1}, {-222, 2, 9}, {-221, 2, 8}}},
      {"S00625", {76, 29}, {{3, 1, 1}}},
      {"S00627", {76, 120}, {{-400, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    zgmnz::eqnz = 0;
    build(c.routine);
    EXPECT_TRUE(same_entries(block(c.block.first, c.block.second), c.entries));
  }

  // A zero TRANSFORM leaves out the entries that it makes, but not the constant of qo; kept, the zeros of the
  // income blocks keep the sign they were computed with.
  TRANSFORM(3) = 0.0f;
  for (const auto& [routine, variable, entries] :
       {std::tuple("S00598", 5, 0u), std::tuple("S00599", 14, 8u), std::tuple("S00600", 21, 0u)}) {
    zgmnz::eqnz = 0;
    build(routine);
    EXPECT_EQ(block(72, variable).size(), entries) << routine;
  }
  dqinc1::kzc = true;
  const Case kept[] = {{"S00595", {70, 51}, {{400, 1, 1}, {0.0f, 2, 2}}},
                       {"S00625", {76, 29}, {{3, 1, 1}, {0.0f, 2, 2}}},
                       {"S00627", {76, 120}, {{-400, 1, 1}, {-0.0f, 2, 2}}}};
  for (const Case& c : kept) {
    SCOPED_TRACE(c.routine);
    zgmnz::eqnz = 0;
    build(c.routine);
    EXPECT_TRUE(same_entries(block(c.block.first, c.block.second), c.entries));
  }
  dqinc1::kzc = false;
}

// Without margins the transport equations have no rows; without regions only the demand for transport keeps its
// entries.
TEST_F(Group15, TransportRowsFollowTheMarginsAndTheRegions) {
  for (const auto& [set, entries] : {std::pair{MARGINS, 0}, std::pair{REGIONS, 1}}) {
    SCOPED_TRACE(set);
    yarv_c6::ssdaac();
    resize_sets({{MARGINS, 2}, {REGIONS, 2}});
    resize_sets({{set, 0}});
    yarv_c0::ssalac(true, status);
    describe_system();
    if (dqinc5::ssz(MARGINS) > 0) C00345(1) = 5.0f;
    zgmnz::eqnz = 0;
    for (const std::string_view routine : {"S00577", "S00582", "S00584"}) build(routine);
    EXPECT_EQ(zgmnz::eqnz, entries);
  }
}

// A row with more entries than the row buffers hold is a fault of its block: it is one internal error, traced
// once under the block's name, however many entries come after it, and the row never reaches the store.
TEST_F(Group15, ARowLongerThanTheRowBuffersIsOneInternalErrorTracedOnce) {
  const equation::BlockSource* source = nullptr;
  for (const equation::Group* group : equation::described_groups()) {
    for (const equation::Block& item : group->blocks) {
      const auto* block = std::get_if<equation::Computed>(&item);
      if (block != nullptr && block->source.routine == "S00584") source = &block->source;
    }
  }
  ASSERT_NE(source, nullptr);
  equation::BlockRun run(*source, context.axsun, shock_file, status);
  ASSERT_TRUE(run.begin(true, 'y'));
  take_terminal();
  zgmnz::eqnz = 0;
  for (std::int64_t k = 0; k < dqinc5b::ent.size() + 3; ++k) run.add_constant(1.0f, 1);
  EXPECT_FALSE(run.end_row(1));
  EXPECT_EQ(status.text(), "E-Row has more entries than its variable has components");
  const std::string shown = take_terminal();
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: S00584)"), 1) << shown;
  EXPECT_EQ(zgmnz::eqnz, 0);
}

// Group 15 through its driver with one set empty: the echo names every equation in order and gives each block
// its count; the blocks that sum over an empty set, or whose rows run over one, count no entries, the others
// keep theirs, and the groups after it find their records.
TEST_F(Group15, TheIncomeAndEndowmentBlocksOfAnEmptySetCountNoEntries) {
  const std::vector<std::string_view> all{"S00591", "S00592", "S00594", "S00595", "S00596", "S00597", "S00598",
                                          "S00599", "S00600", "S00602", "S00603", "S00604", "S00625", "S00627"};
  const struct {
    std::map<int, int> sizes;
    std::set<std::string_view> empty;
  } cases[] = {
      {{{REGIONS, 0}}, {all.begin(), all.end()}},
      {{{ENDOWMENTS, 0}, {ENDWS_COMM, 0}, {MOBILE, 0}},
       {"S00591", "S00592", "S00594", "S00596", "S00597", "S00598", "S00599", "S00600", "S00602", "S00603",
        "S00604"}},
      {{{PRODUCERS, 0}}, {"S00597", "S00598", "S00599", "S00600", "S00602"}},
      {{{ENDWS_COMM, 0}}, {"S00596", "S00597", "S00598", "S00599", "S00600", "S00602"}},
  };
  const equation::Group& group15 = *equation::described_groups()[4];
  ASSERT_EQ(group15.driver, "M00015");
  dqinc1::echo1 = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.empty.size());
    yarv_c6::ssdaac();
    resize_sets({{REGIONS, 2}, {ENDOWMENTS, 3}, {PRODUCERS, 4}, {ENDWS_COMM, 1}, {MOBILE, 2}});
    resize_sets(c.sizes);
    yarv_c0::ssalac(true, status);
    ASSERT_FALSE(status.failed()) << status.text();
    describe_system();
    for (auto* array : {&PTAX, &VOA, &VOM}) array->fill(3.0f);
    REVSHR.fill(0.5f);
    TRANSFORM.fill(2.0f);
    INCOME.fill(4.0f);
    INDTAX.fill(1.0f);
    restart_equations();
    take_terminal();
    const auto is_15 = [](const equation::Group& group) { return group.driver == "M00015"; };
    run_groups(is_15, is_15);
    ASSERT_FALSE(status.failed()) << status.text();
    run_described_groups(false, 5);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_TRUE(at_section_after_equations());
    const std::string echo = take_terminal();
    std::size_t at = 0;
    for (const equation::Block& item : group15.blocks) {
      if (const auto* start = std::get_if<equation::EquationStart>(&item)) {
        at = echo.find(concat("Equation '", start->name, "'\n"), at);
        ASSERT_NE(at, std::string::npos) << start->name << '\n' << echo;
        continue;
      }
      const std::string_view submatrix = "     Submatrix for variable '";
      at = echo.find(submatrix, at);
      ASSERT_NE(at, std::string::npos) << echo;
      const auto* computed = std::get_if<equation::Computed>(&item);
      if (computed != nullptr) {
        EXPECT_EQ(echo.substr(at + submatrix.size(), computed->source.variable.size() + 2),
                  concat(computed->source.variable, "'\n"));
      }
      const std::string_view count = "     (Number of nonzeros is ";
      at = echo.find(count, at);
      ASSERT_NE(at, std::string::npos) << echo;
      at += count.size();
      if (computed != nullptr && std::ranges::find(all, computed->source.routine) != all.end()) {
        EXPECT_EQ(echo.substr(at, 3) == "0.)", c.empty.contains(computed->source.routine))
            << computed->source.routine << ' ' << echo.substr(at, 8);
      }
    }
  }
}

// The import demand and the import tax of group 14. Margins 1 and 2 are goods 3 and 1, goods 1 to 3 are producers
// 2, 3 and 1, and producer x is supply x + 3, so that the columns through the subsets do not follow the rows.
class ImportBlocks : public Group15 {
 protected:
  ImportBlocks() {
    const int margins = dqinc5::ssmpst(MARGINS_in_GOODS);
    dqinc6::ssmp(margins) = 3;
    dqinc6::ssmp(margins + 1) = 1;
    const int goods = dqinc5::ssmpst(GOODS_in_PRODUCERS);
    dqinc6::ssmp(goods) = 2;
    dqinc6::ssmp(goods + 1) = 3;
    dqinc6::ssmp(goods + 2) = 1;
    fill_values();
    FOBSHR(2, 1, 1) = 0.0f;
    MTAX(3, 2, 2) = 0.0f;
    INCOME(1) = 0.0f;
    VTFSD_MSH(2, 1, 1, 1) = std::numeric_limits<float>::quiet_NaN();
  }

  // The model sized again without margins, or without goods (and so without margins either).
  void empty_sets(int set) {
    yarv_c6::ssdaac();
    resize_sets({{MARGINS, 0}, {GOODS, set == GOODS ? 0 : 3}});
    yarv_c0::ssalac(true, status);
    describe_system();
  }

  // Distinct values in the coefficients of the export-tax and import-price blocks.
  void fill_price_values() {
    int value = 0;
    fill_distinct(C00324, value);
    fill_distinct(VXMD, value);
    fill_distinct(XTAXD, value);
    fill_distinct(MSHRS, value);
    fill_distinct(C00358, value);
  }

  void fill_values() {
    int value = 0;
    fill_distinct(SIGMA_SOURCE, value);  // 1 for good 1: its ams entries are zeros
    fill_distinct(FOBSHR, value);
    fill_distinct(TRNSHR, value);
    fill_distinct(VTFSD_MSH, value);
    fill_distinct(C00349, value);
    fill_distinct(MTAX, value);
    fill_distinct(INCOME, value);
    fill_distinct(C00362, value);
  }

  static int supply(int i) { return std::array{5, 6, 4}[static_cast<std::size_t>(i - 1)]; }
  static int good_of_margin(int m) { return m == 1 ? 3 : 1; }
  static void keep(std::vector<Entry>& entries, float value, int row, int column) {
    if (value != 0.0f || dqinc1::kzc) entries.emplace_back(value, row, column);
  }

  std::vector<Entry> built(std::string_view routine, int equation, int variable) {
    zgmnz::eqnz = 0;
    build(routine);
    return block(equation, variable);
  }
};

TEST_F(ImportBlocks, EntriesFollowTheRowsAndTheSubsets) {
  using Row = std::function<void(std::vector<Entry>&, int i, int r, int s, int row)>;
  struct Case {
    std::string_view routine;
    int variable;
    Row row;
  };
  const auto share = [](int i, int r, int s) { return SIGMA_SOURCE(i) * FOBSHR(i, r, s); };
  const auto margin = [](int i, int r, int s) { return SIGMA_SOURCE(i) * TRNSHR(i, r, s); };
  const Case demand[] = {
      {"S00549", 5, [&](auto& e, int i, int r, int s, int row) { keep(e, share(i, r, s), row, supply(i) + 7 * (r - 1)); }},
      {"S00553", 71, [](auto& e, int i, int, int, int row) { keep(e, -(SIGMA_SOURCE(i) - 1.0f), row, row); }},
      {"S00554", 100, [&](auto& e, int i, int r, int s, int row) { keep(e, -share(i, r, s), row, i + 3 * (r - 1)); }},
      {"S00555", 101, [&](auto& e, int i, int r, int s, int row) { keep(e, -share(i, r, s), row, row); }},
      {"S00558", 107,
       [&](auto& e, int i, int r, int s, int row) {
         for (int m = 1; m <= 2; ++m) keep(e, -(margin(i, r, s) * VTFSD_MSH(m, i, r, s)), row, good_of_margin(m));
       }},
      {"S00559", 108, [](auto& e, int i, int r, int s, int row) { keep(e, -(SIGMA_SOURCE(i) * C00349(i, r, s)), row, i); }},
      {"S00560", 109, [](auto& e, int i, int r, int s, int row) { keep(e, -(SIGMA_SOURCE(i) * C00349(i, r, s)), row, r); }},
      {"S00561", 110, [](auto& e, int i, int r, int s, int row) { keep(e, -(SIGMA_SOURCE(i) * C00349(i, r, s)), row, s); }},
      {"S00562", 114,
       [&](auto& e, int i, int r, int s, int row) {
         for (int m = 1; m <= 2; ++m) keep(e, margin(i, r, s) * VTFSD_MSH(m, i, r, s), row, m);
       }},
  };
  for (const Case& c : demand) {
    SCOPED_TRACE(c.routine);
    std::vector<Entry> expected;
    for (int s = 1; s <= 2; ++s) {
      for (int r = 1; r <= 2; ++r) {
        for (int i = 1; i <= 3; ++i) c.row(expected, i, r, s, i + 3 * (r - 1) + 6 * (s - 1));
      }
    }
    EXPECT_TRUE(same_entries(built(c.routine, 60, c.variable), expected));
  }

  // The tax rows: r outer and i inner.
  const auto tax = [](int i, int r, int s) { return MTAX(i, r, s) * FOBSHR(i, r, s); };
  const Case revenue[] = {
      {"S00563", 5, [&](auto& e, int i, int r, int s, int) { keep(e, -tax(i, r, s), s, supply(i) + 7 * (r - 1)); }},
      {"S00567", 100, [&](auto& e, int i, int r, int s, int) { keep(e, tax(i, r, s), s, i + 3 * (r - 1)); }},
      {"S00568", 101,
       [&](auto& e, int i, int r, int s, int) { keep(e, tax(i, r, s), s, i + 3 * (r - 1) + 6 * (s - 1)); }},
  };
  for (const Case& c : revenue) {
    SCOPED_TRACE(c.routine);
    std::vector<Entry> expected;
    for (int s = 1; s <= 2; ++s) {
      for (int r = 1; r <= 2; ++r) {
        for (int i = 1; i <= 3; ++i) c.row(expected, i, r, s, s);
      }
    }
    EXPECT_TRUE(same_entries(built(c.routine, 61, c.variable), expected));
  }
  EXPECT_TRUE(same_entries(built("S00566", 61, 50), {{100.0f * INCOME(2), 2, 2}}));
  EXPECT_TRUE(same_entries(built("S00571", 61, 107), {{C00362(1, 1), 1, 3}, {C00362(2, 1), 1, 1},
                                                      {C00362(1, 2), 2, 3}, {C00362(2, 2), 2, 1}}));
}

// Kept zeros: the change of sign of 1 - 1 is -0, and a zero income is 0.
TEST_F(ImportBlocks, ZerosKeptKeepTheirSign) {
  dqinc1::kzc = true;
  const std::vector<Entry> ams = built("S00553", 60, 71);
  ASSERT_EQ(ams.size(), 12u);
  for (const auto& [value, row, column] : ams) {
    EXPECT_EQ(row, column);
    if ((row - 1) % 3 == 0) {
      EXPECT_TRUE(value == 0.0f && std::signbit(value)) << row;
    }
  }
  EXPECT_TRUE(same_entries(built("S00566", 61, 50), {{0.0f, 1, 1}, {100.0f * INCOME(2), 2, 2}}));
  dqinc1::kzc = false;
}

// Without margins, and without goods, the rows are still handed over: empty, or with what is left.
TEST_F(ImportBlocks, EmptySetsLeaveEmptyRows) {
  for (const int set : {MARGINS, GOODS}) {
    SCOPED_TRACE(set);
    empty_sets(set);
    fill_values();
    INCOME(1) = 4.0f;
    INCOME(2) = 0.5f;
    // With the margins go the rows' margin entries; with the goods every row of the import demand.
    for (const auto& [routine, equation, variable, over_margins] :
         {std::tuple{"S00558", 60, 107, true}, {"S00562", 60, 114, true}, {"S00571", 61, 107, true},
          {"S00549", 60, 5, false}, {"S00553", 60, 71, false}, {"S00554", 60, 100, false},
          {"S00555", 60, 101, false}, {"S00559", 60, 108, false}, {"S00560", 60, 109, false},
          {"S00561", 60, 110, false}, {"S00563", 61, 5, false}, {"S00567", 61, 100, false},
          {"S00568", 61, 101, false}}) {
      if (set == MARGINS && !over_margins) {
        EXPECT_FALSE(built(routine, equation, variable).empty()) << routine;
      } else {
        EXPECT_TRUE(built(routine, equation, variable).empty()) << routine;
      }
    }
    EXPECT_TRUE(same_entries(built("S00566", 61, 50), {{400.0f, 1, 1}, {50.0f, 2, 2}}));
  }
}

// The export-tax and import-price blocks, on the same subsets: a good reaches pm through its supply and a margin
// reaches atm through its good, so the columns of a row follow the mappings; the rows of DPRICEIMP run over (i, s),
// s outer, and their terms over r.
TEST_F(ImportBlocks, ThePriceBlocksFollowTheSubsetsInTheOrderOfTheirTerms) {
  fill_price_values();
  MSHRS(1, 2, 1) = 0.0f;
  C00324(2, 1) = 0.0f;
  INCOME(2) = 0.5f;
  std::vector<Entry> pm, txs;
  for (int r = 1; r <= 2; ++r) {
    for (int i = 1; i <= 3; ++i) keep(pm, C00324(i, r), r, supply(i) + 7 * (r - 1));
    for (int s = 1; s <= 2; ++s) {
      for (int i = 1; i <= 3; ++i) keep(txs, -(-VXMD(i, r, s) - XTAXD(i, r, s)), r, i + 3 * (r - 1) + 6 * (s - 1));
    }
  }
  EXPECT_TRUE(same_entries(built("S00528", 56, 5), pm));
  EXPECT_TRUE(same_entries(built("S00533", 56, 101), txs));
  EXPECT_TRUE(same_entries(built("S00531", 56, 49), {{50.0f, 2, 2}}));

  using Term = std::function<void(std::vector<Entry>&, int i, int r, int s, int row)>;
  const auto share = [](int i, int r, int s) { return MSHRS(i, r, s) * FOBSHR(i, r, s); };
  const std::pair<std::string_view, int> routines[] = {{"S00534", 5}, {"S00537", 100}, {"S00538", 101},
                                                       {"S00543", 109}};
  const Term terms[] = {
      [&](auto& e, int i, int r, int s, int row) { keep(e, -share(i, r, s), row, supply(i) + 7 * (r - 1)); },
      [&](auto& e, int i, int r, int s, int row) { keep(e, share(i, r, s), row, i + 3 * (r - 1)); },
      [&](auto& e, int i, int r, int s, int row) { keep(e, share(i, r, s), row, i + 3 * (r - 1) + 6 * (s - 1)); },
      [](auto& e, int i, int r, int s, int row) { keep(e, MSHRS(i, r, s) * C00349(i, r, s), row, r); },
  };
  for (std::size_t k = 0; k < std::size(routines); ++k) {
    SCOPED_TRACE(routines[k].first);
    std::vector<Entry> expected;
    for (int s = 1; s <= 2; ++s) {
      for (int i = 1; i <= 3; ++i) {
        for (int r = 1; r <= 2; ++r) terms[k](expected, i, r, s, i + 3 * (s - 1));
      }
    }
    EXPECT_TRUE(same_entries(built(routines[k].first, 58, routines[k].second), expected));
  }
  std::vector<Entry> atm, targets;
  for (int s = 1; s <= 2; ++s) {
    for (int i = 1; i <= 3; ++i) {
      for (int m = 1; m <= 2; ++m) keep(atm, C00358(m, i, s), i + 3 * (s - 1), good_of_margin(m));
      targets.emplace_back(-1.0f, i + 3 * (s - 1), supply(i) + 7 * (s - 1));
    }
  }
  EXPECT_TRUE(same_entries(built("S00541", 58, 107), atm));
  EXPECT_TRUE(same_entries(built("S00546", 59, 5), targets));
}

// Without margins only the margin entries of the import prices go; without goods every row of DPRICEIMP and
// PRICETGT, and the entries of TEXPRATIO but those of its tax ratio.
TEST_F(ImportBlocks, ThePriceBlocksOfEmptySets) {
  for (const int set : {MARGINS, GOODS}) {
    SCOPED_TRACE(set);
    empty_sets(set);
    fill_price_values();
    fill_values();
    INCOME(1) = 4.0f;
    INCOME(2) = 0.5f;
    for (const auto& [routine, equation, variable, over_margins] :
         {std::tuple{"S00541", 58, 107, true}, {"S00528", 56, 5, false}, {"S00533", 56, 101, false},
          {"S00534", 58, 5, false}, {"S00537", 58, 100, false}, {"S00538", 58, 101, false},
          {"S00543", 58, 109, false}, {"S00546", 59, 5, false}}) {
      EXPECT_EQ(built(routine, equation, variable).empty(), set == GOODS || over_margins) << routine;
    }
    EXPECT_TRUE(same_entries(built("S00531", 56, 49), {{400.0f, 1, 1}, {50.0f, 2, 2}}));
  }
}

TEST_F(Equations, ShockedColumnsGoToTheRightHandSideAndExogenousOnesAreDropped) {
  using namespace dqinc5;
  form_right_hand_side();
  const int pop1 = dqinc1::colbf(30) + 1, pop2 = pop1 + 1;
  shenv(pop1, 1) = 's';
  xshock(pop1) = 2.0f;
  shenv(pop2, 1) = 'x';
  m00011(context, shock_file, status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(block(3, 30), std::vector<Entry>{});
  EXPECT_EQ(cumcol(dqinc1::rowbf(3) + 1, 1), -2.0f);  // -1 in pop(1) of GOVU, times the shock
  EXPECT_EQ(cumcol(dqinc1::rowbf(3) + 2, 1), 0.0f);
}

// RORGLOBAL (51) and GLOBALINV (52) for several values of the integer INVEST_RULE C: the integer part first, as a
// real, then times the coefficient, the sign, and the division; zeros are left out.
TEST_F(Equations, TheInvestmentRuleEntriesForEachValueOfTheRule) {
  VDEP(1) = 2.0f;
  VDEP(2) = 3.0f;
  GLOBINV(1) = 7.0f;
  for (const int c : {0, 1, 3, -2}) {
    SCOPED_TRACE(c);
    INVEST_RULE(1) = c;
    const float rule = static_cast<float>(c), rest = static_cast<float>(1 - c);
    const auto kept = [](std::vector<Entry> entries) {
      std::erase_if(entries, [](const Entry& entry) { return std::get<0>(entry) == 0.0f; });
      return entries;
    };
    status.clear();
    restart_equations();
    run_described_groups();
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(block(51, 22), kept({{-(rest * VDEP(1)) / NETINV(1), 1, 1}, {-(rest * VDEP(2)) / NETINV(2), 2, 2}}));
    EXPECT_EQ(block(51, 42), kept({{-rest, 1, 1}, {-rest, 2, 1}}));
    EXPECT_EQ(block(51, 92), kept({{rule, 1, 1}, {rule, 2, 2}}));
    EXPECT_EQ(block(51, 94), kept({{(rest * REGINV(1)) / NETINV(1), 1, 1}, {(rest * REGINV(2)) / NETINV(2), 2, 2}}));
    EXPECT_EQ(block(51, 97), kept({{-rule, 1, 1}, {-rule, 2, 1}}));
    EXPECT_EQ(block(52, 22), kept({{(rule * VDEP(1)) / 7.0f, 1, 1}, {(rule * VDEP(2)) / 7.0f, 1, 2}}));
    EXPECT_EQ(block(52, 42), kept({{rule, 1, 1}}));
    EXPECT_EQ(block(52, 92), kept({{-(rest * NETINV(1)) / 7.0f, 1, 1}, {-(rest * NETINV(2)) / 7.0f, 1, 2}}));
    EXPECT_EQ(block(52, 94), kept({{-(rule * REGINV(1)) / 7.0f, 1, 1}, {-(rule * REGINV(2)) / 7.0f, 1, 2}}));
    EXPECT_EQ(block(52, 97), kept({{rest, 1, 1}}));
  }
  EXPECT_EQ(block(51, 92).size(), 2u);  // the last rule, -2, leaves nothing out
}

// KELDRUN (50): 1 at qo of the supply that capital good l is, through the capital, endowment and input subsets,
// in every row (l,k), whatever the zero rule; the row goes over without it when the column is exogenous.
TEST_F(Equations, TheCapitalRowsTakeTheirSupplyThroughThreeSubsets) {
  dqinc5::ssz(CAPITAL) = 2;
  dqinc6::ssmp(dqinc5::ssmpst(CAPITAL_in_ENDOWMENTS)) = 2;  // capital 1 is endowment 2, capital 2 endowment 1
  dqinc6::ssmp(dqinc5::ssmpst(CAPITAL_in_ENDOWMENTS) + 1) = 1;
  dqinc6::ssmp(dqinc5::ssmpst(ENDOWMENTS_in_INPUTS) + 1) = 3;  // endowment 2 is input 3
  dqinc6::ssmp(dqinc5::ssmpst(INPUTS_in_SUPPLIES) + 2) = 5;   // input 3 is supply 5
  const equation::Computed* keldrun = nullptr;
  for (const equation::Group* group : equation::described_groups()) {
    for (const equation::Block& item : group->blocks) {
      const auto* routine = std::get_if<equation::Computed>(&item);
      if (routine != nullptr && routine->source.routine == "S00509") keldrun = routine;
    }
  }
  ASSERT_NE(keldrun, nullptr);
  const auto run_keldrun = [&] {
    zgmnz::eqnz = 0;
    equation::BlockRun run(keldrun->source, context.axsun, shock_file, status);
    ASSERT_TRUE(run.begin(true, 'y'));
    keldrun->compute(run);
    ASSERT_FALSE(status.failed()) << status.text();
  };
  run_keldrun();
  EXPECT_EQ(block(50, 14), (std::vector<Entry>{{1.0f, 1, 5}, {1.0f, 2, 1}, {1.0f, 3, 12}, {1.0f, 4, 8}}));

  using namespace dqinc5;
  form_right_hand_side();
  shenv(dqinc1::colbf(14) + 12, 1) = 'x';
  run_keldrun();
  EXPECT_EQ(block(50, 14), (std::vector<Entry>{{1.0f, 1, 5}, {1.0f, 2, 1}, {1.0f, 4, 8}}));
  for (int column = 1; column <= dqinc1::ncp(14); ++column) shenv(dqinc1::colbf(14) + column, 1) = 'x';
  run_keldrun();
  EXPECT_TRUE(block(50, 14).empty());
}

// Without capital goods KELDRUN has no rows, and its qo block still tells its count; without regions either.
TEST_F(Equations, TheCapitalRowsOfAnEmptySetTellANonzeroCountOfZero) {
  dqinc1::echo1 = true;
  dqinc5::ssz(CAPITAL) = 0;
  run_described_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(at_section_after_equations());
  EXPECT_TRUE(block(50, 14).empty());
  EXPECT_THAT(take_terminal(),
              HasSubstr("Equation 'KELDRUN'\n     Submatrix for variable 'qo'\n     (Number of nonzeros is 0.)"));

  dqinc5::ssz(CAPITAL) = 1;
  dqinc5::ssz(REGIONS) = 0;
  for (const equation::Group* group : equation::described_groups()) {
    for (const equation::Block& item : group->blocks) {
      const auto* routine = std::get_if<equation::Computed>(&item);
      if (routine == nullptr || routine->source.routine != "S00509") continue;
      zgmnz::eqnz = 0;
      equation::BlockRun run(routine->source, context.axsun, shock_file, status);
      ASSERT_TRUE(run.begin(true, 'y'));
      routine->compute(run);
    }
  }
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(zgmnz::eqnz, 0);
}

// A computed block makes the texts of its context and reports at each call, and the driver the echo of each
// equation. Every allocation of 1 to 512 bytes that group 11 makes with its echo on is refused in turn: each is
// the failure of the block that made it (traced once under its name) or of the driver, which the trace ends
// with; no std::bad_alloc leaves the group.
TEST_F(Equations, EveryAllocationOfGroupElevenIsItsBlocksOrItsDriversOwnFailure) {
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    status.clear();
    restart_equations();
    dqinc1::echo1 = true;
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { m00011(context, shock_file, status); });
    const std::string shown = take_terminal();
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    ASSERT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
    const std::vector<std::string> trace = traced_routines(shown);
    EXPECT_EQ(trace.empty() ? "" : trace.back(), "M00011") << shown;
    EXPECT_LE(trace.size(), 2u) << shown;
  }
  EXPECT_GT(refused, 0);
}

// The frame of a computed block echoes its variable before the rows, a text made as it is written. Every
// allocation of 1 to 512 bytes of one block's call, its echo on, is refused in turn, for blocks of group 11 and of
// group 19, one of which merges its terms: each refusal is the block's own allocation failure, traced once under
// its name, and no std::bad_alloc leaves the group.
TEST_F(Equations, EveryAllocationOfAComputedBlocksCallIsItsOwnFailure) {
  for (const std::string_view name : {"S00376", "S00402", "S00830"}) {
    SCOPED_TRACE(name);
    const equation::Block* found = &block_of(name);
    int refused = 0;
    int echoes_refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      ASSERT_NE(at_records_of(name), nullptr);
      ASSERT_FALSE(status.failed()) << status.text();
      dqinc1::echo1 = true;
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        equation::run_group({"MBLOCK", std::span(found, 1)}, context, shock_file, status);
      });
      dqinc1::echo1 = false;
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      ASSERT_FALSE(refusal.thrown);
      if (!status.failed()) continue;  // a refusal within a report that was cut short
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      const std::vector<std::string> trace = traced_routines(shown);
      EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string(name)), 1) << shown;
      EXPECT_EQ(trace.empty() ? "" : trace.back(), "MBLOCK") << shown;
      if (shown.find("Submatrix for variable") == std::string::npos) ++echoes_refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(echoes_refused, 0);
  }
}

// A computed block builds its rows in the preallocated row buffers and its context and report texts in place,
// so a call without the echo asks for no memory at all once the strings of its context have held a text as
// long: every allocation of 1 to 4096 bytes refused in turn during a second call is never asked for, and the
// call builds its block as the first did (zeros kept, so that every block has entries). The blocks are plain
// ones, ones that merge their terms, and ones that divide, of groups 11 and 12.
TEST_F(Equations, AComputedBlocksCallWithoutItsEchoAsksForNoMemory) {
  dqinc1::kzc = true;
  for (const std::string_view name : {"S00376", "S00365", "S00371", "S00415", "S00431", "S00430"}) {
    SCOPED_TRACE(name);
    const equation::Block* found = &block_of(name);
    ASSERT_NE(at_records_of(name), nullptr);
    equation::run_group({"MBLOCK", std::span(found, 1)}, context, shock_file, status);
    ASSERT_FALSE(status.failed()) << status.text();
    const std::vector<Entry> first = stored();
    ASSERT_FALSE(first.empty());
    int asked = 0;
    for (std::size_t size = 1; size <= 4096; ++size) {
      ASSERT_NE(at_records_of(name), nullptr);
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        equation::run_group({"MBLOCK", std::span(found, 1)}, context, shock_file, status);
      });
      if (refusal.used) {
        ++asked;
        ADD_FAILURE() << "asked for " << size << " bytes: " << status.text();
        status.clear();
        continue;
      }
      ASSERT_FALSE(status.failed()) << status.text();
      if (size == 1) {
        EXPECT_EQ(stored(), first);
      }
    }
    EXPECT_EQ(asked, 0);
  }
}

// A block that fails on a zero denominator or on the logarithm of a negative number writes the Arithmetic
// error report, whose lines and re-display of the statement are made on the heap. Every allocation of 1 to
// 512 bytes of such a call is refused in turn: the call still fails, as the block's failure or as its lack of
// memory, traced once under the block's name and ended by its group's; no std::bad_alloc leaves the group.
TEST_F(Equations, EveryAllocationOfAFailingBlocksReportIsItsOwnFailure) {
  const struct {
    std::string_view name;
    std::function<void()> set_up;
    std::string_view reason;
  } cases[] = {
      {"S00655", [] { UTILELAS(1) = 0.0f; }, "E-Division by zero"},
      {"S00657", [] { UTILPRIV(2) = -1.0f; }, "E-loge of zero or of a negative number"},
  };
  zgbas1::numheadassertfailwritten = 9999;  // no room left for the values of the arrays
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const equation::Block* found = nullptr;
    for (const equation::Group* group : equation::described_groups()) {
      for (const equation::Block& item : group->blocks) {
        const auto* block = std::get_if<equation::Computed>(&item);
        if (block != nullptr && block->source.routine == c.name) found = &item;
      }
    }
    ASSERT_NE(found, nullptr);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      ASSERT_NE(at_records_of(c.name), nullptr);
      ASSERT_FALSE(status.failed()) << status.text();
      for (auto* array : {&UTILELAS, &UTILPRIV, &UTILGOV, &UTILSAVE}) array->fill(2.0f);
      c.set_up();
      aritherror::reset();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        equation::run_group({"MBLOCK", std::span(found, 1)}, context, shock_file, status);
      });
      const std::string shown = take_terminal();
      SCOPED_TRACE(size);
      ASSERT_FALSE(refusal.thrown);
      ASSERT_TRUE(status.failed()) << shown;
      if (!refusal.used) {
        EXPECT_EQ(status.text(), c.reason);
      } else {
        ++refused;
      }
      const std::vector<std::string> trace = traced_routines(shown);
      EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string(c.name)), 1) << shown;
      EXPECT_EQ(trace.empty() ? "" : trace.back(), "MBLOCK") << shown;
    }
    EXPECT_GT(refused, 0);
    for (auto* array : {&UTILELAS, &UTILPRIV, &UTILGOV, &UTILSAVE}) array->fill(2.0f);
  }
}

}  // namespace
}  // namespace yarv::test
