// Equation groups 17 to 25 on the records that the build writes after "BEQS", on small sets with values chosen so
// that the entries can be worked out by hand. The economics of their rows is tested on the synthetic databases by
// tests/model/test_trade_and_welfare_equations.py.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "files/files.h"
#include "frame/common/e2wk.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgmnz.h"
#include "modelrun/blocks/blocks.h"
#include "generated/equations/equations.h"
#include "tests/generated/equation_fixture.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/sandbox.h"

namespace yarv::test {
namespace {

using namespace model;
using Entry = std::tuple<float, int, int>;  // value, row in the equation, column in the variable

// The groups of this test, from 17 on, by their drivers' names.
bool is_own(const equation::Group& group) { return group.driver >= "M00017"; }

std::vector<const equation::Group*> own_groups() {
  std::vector<const equation::Group*> groups;
  for (const equation::Group* group : equation::described_groups()) {
    if (is_own(*group)) groups.push_back(group);
  }
  return groups;
}

class TradeAndWelfare : public EquationTest {
 protected:
  // REGIONS 2, GOODS 3 (the first a margin, the others not), PRODUCERS the goods and a capital good, SUPPLIES three
  // endowments and then the producers, the third endowment sluggish; every other subset map is the identity.
  TradeAndWelfare() {
    resize_sets({{REGIONS, 2}, {GOODS, 3}, {MARGINS, 1}, {NONMARGINS, 2}, {INVGOODS, 1}, {ENDOWMENTS, 3},
                 {PRODUCERS, 4}, {INPUTS, 6}, {SUPPLIES, 7}, {MOBILE, 2}, {ENDWS_COMM, 1}});
    constexpr int room = 8;
    dqinc5::ssmpst = Array<int>(kSets);
    dqinc6::ssmp = Array<int>(kSets * room);
    for (int subset = 1; subset <= kSets; ++subset) {
      const int start = dqinc5::ssmpst(subset) = (subset - 1) * room + 1;
      for (int k = 0; k < room; ++k) dqinc6::ssmp(start + k) = k + 1;
    }
    for (int k = 0; k < 4; ++k) dqinc6::ssmp(dqinc5::ssmpst(PRODUCERS_in_SUPPLIES) + k) = 4 + k;
    dqinc6::ssmp(dqinc5::ssmpst(NONMARGINS_in_GOODS)) = 2;
    dqinc6::ssmp(dqinc5::ssmpst(NONMARGINS_in_GOODS) + 1) = 3;
    dqinc6::ssmp(dqinc5::ssmpst(ENDWS_COMM_in_ENDOWMENTS)) = 3;
    yarv_c6::ssdaac();
    yarv_c0::ssalac(true, status);
    for (const StoredArray& array : coefficient_arrays) {
      if (array.allocated() && array.number != 83) array.fill(0.0f);
    }
    int value = 0;
    fill_distinct(VXW, value);
    fill_distinct(VIW, value);
    fill_distinct(VXWD, value);
    fill_distinct(VIWS, value);
    fill_distinct(FOBSHR, value);
    fill_distinct(VST, value);
    fill_distinct(C00326, value);
    fill_distinct(INCOMEEV, value);
    fill_distinct(UTILELASEV, value);
    fill_distinct(UTILPRIVEV, value);
    fill_distinct(UTILGOVEV, value);
    fill_distinct(UTILSAVEEV, value);
    fill_distinct(UTILPRIV, value);
    fill_distinct(UTILGOV, value);
    fill_distinct(UTILSAVE, value);
    fill_distinct(DPARPRIV, value);
    fill_distinct(DPARGOV, value);
    fill_distinct(DPARSAVE, value);
    fill_distinct(VXWREGION, value);
    fill_distinct(VIWREGION, value);
    fill_distinct(GOVEXP, value);
    GLOBINV(1) = 5.0f;

    describe_system();
    dqinc5::stelst = filled(kSets, element_code::kNone);  // no element names: a report gives positions
    dqinc5::elad = filled(kSets, 0);
    dqinc5::stnm = Array<FixedText<12>>(kSets);
    install_model_storage(model_storage());  // the report writes the values of the coefficients to its file
    zgbas1::assertfailfilename = "fail.har";
    zgbas1::assertfailunit = new_unit("TEST", status);
    EXPECT_TRUE(opflpn(zgbas1::assertfailunit, "fail.har", "new", "header", status));
    dqinc5b::allmco1(64, status);
    open_equation_records(20000);
  }

  // The groups before 17 only step over their records; they are tested in equations_test.cpp.
  void run_all_groups() { run_groups(is_own); }

  // The equations started again from the status cleared, and every group up to the one whose driver is `last`
  // stepped over its records, so that the group after it runs on its own; the trace so far is taken. False
  // when the groups could not be stepped over.
  bool restart_after(std::string_view last) {
    status.clear();
    restart_equations();
    run_groups([](const equation::Group&) { return false; },
               [&](const equation::Group& group) { return group.driver == last; });
    take_trace();
    return !status.failed();
  }

  // The entries of one row of a block.
  std::vector<Entry> row_of(int equation, int variable, int row) const {
    std::vector<Entry> entries;
    for (const Entry& entry : block(equation, variable)) {
      if (std::get<1>(entry) == row) entries.push_back(entry);
    }
    return entries;
  }

  static const equation::Computed* find_block(std::string_view name) {
    for (const equation::Group* group : own_groups()) {
      for (const equation::Block& item : group->blocks) {
        const auto* routine = std::get_if<equation::Computed>(&item);
        if (routine != nullptr && routine->source.routine == name) return routine;
      }
    }
    return nullptr;
  }

  // The rows of one computed block, without the frame's echo of its count and the consumption of its records.
  void run_block(std::string_view name) {
    const equation::Computed* computed = find_block(name);
    ASSERT_NE(computed, nullptr) << name;
    equation::BlockRun run(computed->source, context.axsun, shock_file, status);
    run.merging = computed->merging;
    ASSERT_TRUE(run.begin(true, 'y')) << name;
    computed->compute(run);
    ASSERT_FALSE(status.failed()) << name << ' ' << status.text();
  }

  std::vector<std::string> last_of_trace(std::size_t count) {
    const std::vector<std::string> trace = take_trace();
    return {trace.end() - static_cast<std::ptrdiff_t>(std::min(count, trace.size())), trace.end()};
  }
};

TEST_F(TradeAndWelfare, TheGroupsDriveInOrderAndConsumeAllTheirRecords) {
  std::vector<std::string_view> drivers;
  for (const equation::Group* group : own_groups()) drivers.push_back(group->driver);
  EXPECT_EQ(drivers, (std::vector<std::string_view>{"M00017", "M00018", "M00019", "M00020", "M00021", "M00022",
                                                     "M00023", "M00024", "M00025"}));
  run_all_groups();
  ASSERT_FALSE(status.failed()) << status.text() << terminal();
  EXPECT_TRUE(at_section_after_equations());
}

TEST_F(TradeAndWelfare, EveryEntryLiesInsideItsEquationAndItsVariable) {
  std::map<int, int> rows_of;  // equation: its rows
  std::set<std::pair<int, int>> blocks;
  for (const equation::Group* group : own_groups()) {
    for (const equation::Block& item : group->blocks) {
      if (const auto* generic = std::get_if<equation::Generic>(&item)) {
        blocks.emplace(generic->equation_number, generic->variable_number);
      } else if (const auto* computed = std::get_if<equation::Computed>(&item)) {
        blocks.emplace(computed->source.equation_number, computed->source.variable_number);
      }
    }
  }
  run_all_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  int own = 0;
  for (int k = 1; k <= zgmnz::eqnz; ++k) {
    const int equation = (zgmnz::eqrow(k) - 1) / kRowsApart + 1;
    const int variable = (zgmnz::eqcol(k) - 1) / kColumnsApart + 1;
    if (equation < 88) continue;
    ++own;
    ASSERT_TRUE(blocks.contains({equation, variable})) << equation << ' ' << variable;
    EXPECT_LE(zgmnz::eqcol(k) - dqinc1::colbf(variable), dqinc1::ncp(variable)) << equation << ' ' << variable;
    EXPECT_LT(zgmnz::eqrow(k) - dqinc1::rowbf(equation), kRowsApart) << equation;
  }
  EXPECT_GT(own, 0);
}

TEST_F(TradeAndWelfare, EntriesWorkedOutByHand) {
  run_all_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  // s00732, pm in REALRETURN(j,i): -1 at pm(j,i), endowment j being supply j; no zero test.
  EXPECT_EQ(block(94, 5), (std::vector<Entry>{{-1, 1, 1}, {-1, 2, 2}, {-1, 3, 3}, {-1, 4, 8}, {-1, 5, 9},
                                              {-1, 6, 10}}));
  // Generic: +1 at p_private(i) and at p_endw_real(j,i).
  EXPECT_EQ(block(94, 36).size(), 6u);
  EXPECT_EQ(block(94, 137)[4], Entry(1.0f, 5, 5));
  // s00913, vxwfob in TRADEBAL_i(i,r): -(VXW(i,r) / 100), VXW being 1 to 6; s00914 VIW(i,r) / 100, VIW 7 to 12.
  EXPECT_EQ(block(134, 133)[3], Entry(-(4.0f / 100), 4, 4));
  EXPECT_EQ(block(134, 134)[5], Entry(12.0f / 100, 6, 6));
  EXPECT_EQ(block(134, 170)[0], Entry(1.0f, 1, 1));
  // s00963, yev in EVREG: -(INCOMEEV(r) / 100), and the generic 1 at welfare(r).
  const float incomeev2 = INCOMEEV(2);
  EXPECT_EQ(block(148, 178), (std::vector<Entry>{{-(INCOMEEV(1) / 100), 1, 1}, {-(incomeev2 / 100), 2, 2}}));
  EXPECT_EQ(block(148, 184), (std::vector<Entry>{{1.0f, 1, 1}, {1.0f, 2, 2}}));
  // s00957, dppriv in INCOME_EQUIV: -(DPARPRIV(r) * ln(UTILPRIVEV(r))).
  EXPECT_EQ(block(147, 116)[1], Entry(-(DPARPRIV(2) * std::log(UTILPRIVEV(2))), 2, 2));
  // s00956 and s00962: 1 / UTILELASEV(r) at pop(r) and -1 / UTILELASEV(r) at yev(r), exact negatives.
  EXPECT_EQ(std::get<0>(block(147, 30)[0]), -std::get<0>(block(147, 178)[0]));
}

// The supply price of a region: its goods' shares, then the margins' sales to transport added into the same
// columns; each term is tested for zero before it is added, the sum is not.
TEST_F(TradeAndWelfare, TheSupplyPriceAddsTheMarginSalesIntoTheGoodsEntries) {
  C00326(1, 1) = VST(1, 1) = 2.5f;  // the margin good of region 1: 2.5 - 2.5
  C00326(1, 2) = 0.0f;              // of region 2: only -VST, placed after the goods
  VOM(2, 1) = 3.0f;                 // VOM is 0 elsewhere
  run_all_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  // s00739, pm in REGSUPRICE(r): C00326(j,r) at pm(j + 3, r), then -VST(k,r) at pm(k + 3, r). The sum 0 of
  // region 1 is handed over and left out by zganz2, which keeps it only when zeros are kept.
  const std::vector<Entry> supply_price{{C00326(2, 1), 1, 5}, {C00326(3, 1), 1, 6}, {C00326(2, 2), 2, 12},
                                        {C00326(3, 2), 2, 13}, {-VST(1, 2), 2, 11}};
  EXPECT_EQ(block(97, 5), supply_price);
  // s00735, pm in PRIMFACTPR(r): -VOM(j,r) at pm(j,r), the zeros left out.
  EXPECT_EQ(block(95, 5), (std::vector<Entry>{{-3.0f, 1, 2}}));
  ASSERT_EQ(block(94, 5).size(), 6u);  // s00732: -1 whatever the data
  // s00743 to s00745 in REGDEMPRICE(r), row 2: VIWS(i,s,r) * FOBSHR(i,s,r), s outer, i inner.
  std::vector<Entry> pm, tx, txs;
  for (int s = 1; s <= 2; ++s) {
    for (int i = 1; i <= 3; ++i) {
      const float share = VIWS(i, s, 2) * FOBSHR(i, s, 2);
      pm.emplace_back(-share, 2, 7 * (s - 1) + i + 3);
      tx.emplace_back(share, 2, 3 * (s - 1) + i);
      txs.emplace_back(share, 2, i + 3 * (s - 1) + 6);
    }
  }
  EXPECT_EQ(row_of(98, 5, 2), pm);
  EXPECT_EQ(row_of(98, 100, 2), tx);
  EXPECT_EQ(row_of(98, 101, 2), txs);

  zgmnz::eqnz = 0;
  dqinc1::kzc = true;
  run_block("S00739");
  const std::vector<Entry> row = row_of(97, 5, 1);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0], Entry(0.0f, 1, 4));
  EXPECT_FALSE(std::signbit(std::get<0>(row[0])));  // 2.5 + -2.5
}

// The column of a later term of a merging block is found only for an entry that is kept, as that of a first
// term: the margins' sales to transport and the goods' shares reach pm through subset maps that their values
// do not read. The map of the margins is made to begin past the end of the subset maps, so that looking it up
// would stop the run; with every VST zero it is never looked up, and the goods' entries stand alone.
TEST_F(TradeAndWelfare, TheColumnOfAMergedTermIsLookedUpOnlyForAKeptEntry) {
  for (int r = 1; r <= 2; ++r) VST(1, r) = 0.0f;
  dqinc5::ssmpst(MARGINS_in_GOODS) = static_cast<int>(dqinc6::ssmp.size()) + 1;
  for (const std::string_view name : {"S00739", "S00755", "S00773"}) run_block(name);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(block(97, 5).size(), 6u);       // C00326(j,r) at pm(j + 3, r)
  EXPECT_EQ(row_of(100, 5, 1).size(), 6u);  // the goods' shares are 0: the trade of both regions alone
  EXPECT_EQ(row_of(101, 5, 2).size(), 6u);
}

// Rows over an empty set are not there; sums over one add nothing to the rows that are.
TEST_F(TradeAndWelfare, EmptySetsLeaveNoRowsOrEmptyRows) {
  dqinc5::ssz(MARGINS) = 0;
  run_block("S00739");
  run_block("S00746");
  dqinc5::ssz(ENDOWMENTS) = 0;
  run_block("S00732");
  EXPECT_EQ(block(97, 5), (std::vector<Entry>{{C00326(1, 1), 1, 4}, {C00326(2, 1), 1, 5}, {C00326(3, 1), 1, 6},
                                              {C00326(1, 2), 2, 11}, {C00326(2, 2), 2, 12},
                                              {C00326(3, 2), 2, 13}}));
  EXPECT_TRUE(block(98, 107).empty());
  EXPECT_TRUE(block(94, 5).empty());
}

// QWLDOUTU is the second equation of group 21 and its pm block the group's third: a zero government expenditure
// fails it after its rows, and nothing after it in the group is echoed or built.
TEST_F(TradeAndWelfare, AFailingBlockEndsItsGroup) {
  GOVEXP(1) = 0.0f;
  dqinc1::echo1 = true;
  dqinc5::stnm(REGIONS) = "REGIONS";  // which the report of the failure names
  dqinc5::stnm(GOODS) = "GOODS";
  run_groups([](const equation::Group& group) { return group.driver >= "M00021"; });
  EXPECT_EQ(status.text(), "E-Division by zero");
  const std::string echo = terminal();
  EXPECT_EQ(last_of_trace(3), (std::vector<std::string>{"ZGIER", "S00897", "M00021"}));
  const std::size_t failing = echo.find("Equation 'QWLDOUTU'\n     Submatrix for variable 'pm'\n");
  ASSERT_NE(failing, std::string::npos) << echo;
  EXPECT_THAT(echo.substr(failing), Not(HasSubstr("Submatrix for variable 'pim'")));
  // The blocks before it report their nonzeros; the failing block reports the division instead.
  EXPECT_THAT(echo.substr(0, failing), HasSubstr("(Number of nonzeros is "));
  EXPECT_THAT(echo.substr(failing), Not(HasSubstr("nonzeros")));
  EXPECT_THAT(echo, Not(HasSubstr("Equation 'TRADEBAL_i'")));
  EXPECT_FALSE(block(133, 5).empty());  // its rows were handed over
  EXPECT_TRUE(block(133, 8).empty());
  EXPECT_TRUE(block(134, 133).empty());
}

// A computed block copies the texts of its context into the strings of module aritherror, which grow for a
// text longer than any they held: a lack of memory for that is the block's failure, reported under its name
// and then its group's, and not an end of the run past their trace lines.
TEST_F(TradeAndWelfare, WithoutRoomForItsContextABlockFailsUnderItsName) {
  const equation::Computed* computed = find_block("S00848");
  ASSERT_NE(computed, nullptr);
  const equation::Block blocks[] = {*computed};
  const equation::Group group{"M00020", blocks};
  // The context names the variable: "submatrix for variable "pxw"", copied into a string that has held no
  // longer text.
  std::string().swap(aritherror::currentaction);
  std::string action;
  action = std::string_view(R"(submatrix for variable "pxw")");
  take_trace();
  const allocations::Refusal refusal = allocations::refuse_allocation(
      action.capacity() + 1, [&] { equation::run_group(group, context, shock_file, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_EQ(take_trace(), (std::vector<std::string>{"S00848", "M00020"}));
  EXPECT_TRUE(block(114, 147).empty());
}

// The driver writes the echo of each equation as a string: a lack of memory for it is the driver's failure,
// reported under its name before any block of the equation runs, and not an end of the run past its trace.
TEST_F(TradeAndWelfare, WithoutRoomForAnEquationsEchoTheDriverFailsUnderItsName) {
  const auto is_20 = [](const equation::Group& group) { return group.driver == "M00020"; };
  run_groups([](const equation::Group&) { return false; }, is_20);
  ASSERT_FALSE(status.failed()) << status.text();
  dqinc1::echo1 = true;
  // The echo's line, without its line break: " Equation 'QWLDOUT'".
  const std::string line = concat(" Equation '", "QWLDOUT", "'");
  take_trace();
  const allocations::Refusal refusal =
      allocations::refuse_allocation(line.size() + 1, [&] { m00021(context, shock_file, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_EQ(take_trace(), (std::vector<std::string>{"M00021"}));
  EXPECT_TRUE(block(132, 14).empty());
}

// Whichever allocation of a group-21 pass is refused, the echo's, a computed block's or a generic block's, it is
// a failure traced through the driver, never an exception that leaves the driver.
TEST_F(TradeAndWelfare, ALackOfMemoryAnywhereInGroup21IsTracedThroughItsDriver) {
  dqinc1::echo1 = true;
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    ASSERT_TRUE(restart_after("M00020")) << status.text();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { m00021(context, shock_file, status); });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(concat("refused size ", std::to_string(size)));
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(status.failed());
    const std::vector<std::string> trace = take_trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "M00021");
  }
  EXPECT_GT(refused, 0);
}

// The same for group 22, the income equivalents and the decomposition of the equivalent variation, whose
// blocks all succeed: the echo of every equation and block, the logs of their counts and the generic blocks'
// work vectors are made on the heap.
TEST_F(TradeAndWelfare, ALackOfMemoryAnywhereInGroup22IsTracedThroughItsDriver) {
  dqinc1::echo1 = true;
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    ASSERT_TRUE(restart_after("M00021")) << status.text();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { m00022(context, shock_file, status); });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(concat("refused size ", std::to_string(size)));
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(status.failed());
    const std::vector<std::string> trace = take_trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "M00022");
    EXPECT_EQ(std::set<std::string>(trace.begin(), trace.end()).size(), trace.size());
  }
  EXPECT_GT(refused, 0);
}

// The same for the passes of groups 17 to 20, whose drivers run the market clearing of imports and
// endowments, the returns and GDP, the trade values and the trade prices.
TEST_F(TradeAndWelfare, ALackOfMemoryAnywhereInGroups17To20IsTracedThroughTheirDrivers) {
  const struct {
    std::string_view before, driver;
    void (*run)(PassContext&, ShockEntryFile&, Status&);
  } cases[] = {{"M00016", "M00017", m00017},
               {"M00017", "M00018", m00018},
               {"M00018", "M00019", m00019},
               {"M00019", "M00020", m00020}};
  dqinc1::echo1 = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      ASSERT_TRUE(restart_after(c.before)) << status.text();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { c.run(context, shock_file, status); });
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(concat("refused size ", std::to_string(size)));
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      const std::vector<std::string> trace = take_trace();
      ASSERT_FALSE(trace.empty());
      EXPECT_EQ(trace.back(), c.driver);
    }
    EXPECT_GT(refused, 0);
  }
}

// A block that lies outside the tables is refused as damaged files, by the computed block itself or, for a generic
// block, by its driver. Whichever allocation of that pass is refused, those of the refusal's report included, it
// is a failure traced through the driver, never an exception that leaves the driver.
TEST_F(TradeAndWelfare, ALackOfMemoryWhileRefusingABlockOutsideTheTablesIsTracedAsTheRefusal) {
  struct Case {
    int equations;  // in the tables
    int variables;
    std::vector<std::string> trace;
  };
  const int numeq = dqinc1::numeq, numvc = dqinc1::numvc;
  // s00895 is in equation 132; s00896, the generic block after it, is of variable 168.
  const Case cases[] = {{131, numvc, {"S00895", "M00021"}}, {numeq, 167, {"M00021"}}};
  int refused = 0;
  for (const Case& c : cases) {
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(concat(c.trace.front(), " refused size ", std::to_string(size)));
      ASSERT_TRUE(restart_after("M00020")) << status.text();
      dqinc1::numeq = c.equations;
      dqinc1::numvc = c.variables;
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { m00021(context, shock_file, status); });
      dqinc1::numeq = numeq;
      dqinc1::numvc = numvc;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      const std::vector<std::string> trace = take_trace();
      if (refusal.used) {
        ++refused;
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "M00021");
      } else {
        EXPECT_EQ(status.text(), "E-Tables have fewer equations or variables than the blocks");
        EXPECT_EQ(trace, c.trace);
      }
    }
  }
  EXPECT_GT(refused, 0);
}

// Group 20 with the echo on: each equation's line, then the lines of its own blocks, computed or generic, in the
// order of their variables; the equations come in their numbers' order. Without the echo none of it is written.
TEST_F(TradeAndWelfare, GroupTwentyEchoesEachEquationBeforeItsBlocks) {
  const auto is_20 = [](const equation::Group& group) { return group.driver == "M00020"; };
  dqinc1::echo1 = true;
  run_groups(is_20);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string echo = take_terminal();
  // PREGEX_r(r): VXW(i,r) at pxw(i,r), 3 goods in 2 regions, and VXWREGION(r) at p_exp_region(r), all nonzero.
  EXPECT_THAT(echo, HasSubstr("  \n  Equation 'PREGEX_r'\n     Submatrix for variable 'pxw'\n"
                              "     (Number of nonzeros is 6.)\n     Submatrix for variable 'p_exp_region'\n"
                              "     (Number of nonzeros is 2.)\n  \n  Equation 'PWLDEX_i'\n"));
  std::vector<std::string> equations;
  for (std::size_t at = echo.find("Equation '"); at != std::string::npos; at = echo.find("Equation '", at + 1)) {
    const std::size_t name = at + std::string_view("Equation '").size();
    equations.push_back(echo.substr(name, echo.find('\'', name) - name));
  }
  EXPECT_EQ(equations, (std::vector<std::string>{"PREGEX_ir_MARG", "PREGEX_ir_NMRG", "PREGEX_r", "PWLDEX_i",
                                                 "PWLDEX", "PREGIM_is", "PREGIM_s", "PWLDIM_i", "PWLDOUT",
                                                 "PWLDUSE", "QREGEX_ir_MARG", "QREGEX_ir_NMRG", "QREGEX_r",
                                                 "QWLDEX_i", "QWLDEX", "QREGIM_is", "QREGIM_s", "QWLDIM_i"}));
  EXPECT_EQ(occurrences(echo, "Submatrix for variable '"), 50);

  dqinc1::echo1 = false;
  posfil(context.axsun, "BEQS", status);
  run_groups(is_20);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(take_terminal(), "");
  EXPECT_TRUE(at_section_after_equations());
}

// A block that fails in its second row ends its driver at once: the driver is traced after the block, and the
// blocks and equations after it are neither echoed nor built. Only the failing block's variable is needed, so
// that the blocks before it add nothing to the store. In group 20 the failing block is the first of its equation.
TEST_F(TradeAndWelfare, AFailingBlockEndsTheDriversOfGroups17To20) {
  struct Case {
    std::string_view driver, block;
    int variable;
    std::string_view name, equation, next_equation;
  };
  C00331(1, 1) = C00331(1, 2) = 1.0f;  // pm in PREGEX_ir_MARG: one entry in each of its two rows
  for (const Case& failing : {Case{"M00017", "S00700", 32, "endwslack", "MKTCLENDWM", "MKTCLENDWS"},
                              Case{"M00018", "S00732", 5, "pm", "REALRETURN", "PRIMFACTPR"},
                              Case{"M00020", "S00845", 5, "pm", "PREGEX_ir_MARG", "PREGEX_ir_NMRG"}}) {
    SCOPED_TRACE(failing.block);
    status.clear();
    take_terminal();
    posfil(context.axsun, "BEQS", status);
    dqinc1::smnd = filled(dqinc1::numvc, 'n');
    dqinc1::smnd(failing.variable) = 'y';
    dqinc1::echo1 = true;
    e2wk.used = false;  // entries past the store's capacity are only counted
    for (const equation::Group* group : equation::described_groups()) {
      const bool own = group->driver == failing.driver;
      if (own) zgmnz::eqnz = machine::max_int - 1;  // room in the count for the entry of row 1 only
      equation::run_group(*group, context, shock_file, status, {.compute = own});
      if (status.failed() || own) break;
    }
    EXPECT_EQ(status.text(), "E-MMNZ too large");
    EXPECT_EQ(zgmnz::eqnz, machine::max_int);
    const std::string echo = terminal();
    EXPECT_EQ(last_of_trace(4), (std::vector<std::string>{"ZGNZTL", "ZGANZ2", std::string(failing.block),
                                                          std::string(failing.driver)}));
    EXPECT_THAT(echo, HasSubstr(concat("Equation '", failing.equation, "'\n     Submatrix for variable '",
                                       failing.name, "'\n")));
    EXPECT_THAT(echo, Not(HasSubstr(concat("Equation '", failing.next_equation, "'"))));
    EXPECT_THAT(echo, Not(HasSubstr("(Number of nonzeros")));
  }
}

// A row that the store cannot count ends its routine at once: the rows after it are not built.
TEST_F(TradeAndWelfare, AStoreThatIsFullStopsTheRoutineAtTheRowThatDidNotFit) {
  const equation::Computed* computed = find_block("S00732");  // -1 at pm in each of the 6 rows of REALRETURN
  ASSERT_NE(computed, nullptr);
  zgmnz::eqnz = machine::max_int - 1;  // room in the count for the entry of row 1 only
  e2wk.used = false;                   // entries past the store's capacity are only counted
  equation::BlockRun run(computed->source, context.axsun, shock_file, status);
  ASSERT_TRUE(run.begin(true, 'y'));
  computed->compute(run);
  EXPECT_EQ(status.text(), "E-MMNZ too large");
  EXPECT_EQ(zgmnz::eqnz, machine::max_int);
  EXPECT_EQ(occurrences(terminal(), "It seems that there are more than"), 1);
  EXPECT_EQ(last_of_trace(3), (std::vector<std::string>{"ZGNZTL", "ZGANZ2", "S00732"}));
}

// An echo line that the LOG does not take fails the echo's own call and the routine that wrote it.
TEST_F(TradeAndWelfare, AnEchoThatCannotBeWrittenIsTracedThroughItsWriter) {
  dqinc1::echo1 = true;
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed());
  m00021(context, shock_file, status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(last_of_trace(4), (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO1", "M00021"}));

  status.clear();
  const equation::Computed* block = find_block("S00732");
  ASSERT_NE(block, nullptr);
  equation::BlockRun run(block->source, context.axsun, shock_file, status);
  EXPECT_FALSE(run.begin(true, 'y'));
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(last_of_trace(4), (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO1", "S00732"}));
}

TEST_F(TradeAndWelfare, TermsThatMeetInAColumnAreAddedWhereTheFirstPlacedIt) {
  run_all_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  // s00758, qxs in VGDP_r, row 2: -VXWD(i,2,s) at qxs(i,2,s), then VIWS(i,s,2) at qxs(i,s,2), which meet at
  // qxs(i,2,2). VXWD holds 13 to 24, VIWS 25 to 36.
  const std::vector<Entry> row = row_of(100, 25, 2);
  ASSERT_EQ(row.size(), 9u);
  const int meet = 1 + 3 * 1 + 6 * 1;  // qxs(1,2,2)
  const auto at_meet = std::find_if(row.begin(), row.end(), [&](const Entry& e) { return std::get<2>(e) == meet; });
  ASSERT_NE(at_meet, row.end());
  EXPECT_EQ(std::get<0>(*at_meet), -VXWD(1, 2, 2) + VIWS(1, 2, 2));
  EXPECT_EQ(std::get<2>(row[0]), 1 + 3 * 1);  // qxs(1,2,1): the first term comes first
}

// The GDP volume of region 2 meets its exports and imports at qxs(j,2,2): one entry there, the sum of the two
// terms, placed where the exports put it; a term that is zero (and not kept) leaves the other alone, placed in
// its own turn, and two zeros leave nothing unless zeros are kept.
TEST_F(TradeAndWelfare, TheGdpVolumeAddsTheTradeTermsThatMeetInOneColumn) {
  // Row 2: the exports -VXWD(j,2,s) at qxs(j,2,s), columns 4 5 6 (s = 1) and 10 11 12 (s = 2), then the imports
  // VIWS(j,s,2) at qxs(j,s,2), columns 7 8 9 and 10 11 12.
  const std::vector<int> sum_first{4, 5, 6, 10, 11, 12, 7, 8, 9};
  const struct {
    float exports;  // VXWD(1,2,2)
    float imports;  // VIWS(1,2,2)
    bool keep_zeros;
    std::vector<int> columns;
    float value;  // at qxs(1,2,2), column 10
  } cases[] = {{0.0f, 5.0f, false, {4, 5, 6, 11, 12, 7, 8, 9, 10}, 5.0f},
               {0.0f, 0.0f, false, {4, 5, 6, 11, 12, 7, 8, 9}, 0.0f},
               {0.0f, 0.0f, true, sum_first, 0.0f},
               {4.0f, 4.0f, true, sum_first, 0.0f},
               {4.0f, 0.0f, false, sum_first, -4.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exports << " " << c.imports << " " << c.keep_zeros);
    VXWD(1, 2, 2) = c.exports;
    VIWS(1, 2, 2) = c.imports;
    dqinc1::kzc = c.keep_zeros;
    zgmnz::eqnz = 0;
    run_block("S00787");
    const std::vector<Entry> row = row_of(102, 25, 2);
    std::vector<int> columns;
    for (const Entry& entry : row) columns.push_back(std::get<2>(entry));
    ASSERT_EQ(columns, c.columns);
    for (const Entry& entry : row) {
      if (std::get<2>(entry) == 10) {
        EXPECT_EQ(std::get<0>(entry), c.value);
      }
    }
    // qxs(3,2,2), where the last export and the last import meet.
    EXPECT_EQ(std::get<0>(row[std::ranges::find(columns, 12) - columns.begin()]), -VXWD(3, 2, 2) + VIWS(3, 2, 2));
  }
}

// With the right-hand side formed, the column where the exports and imports of region 2 meet, qxs(1,2,2),
// takes neither term when it is exogenous and not shocked: the import term finds no entry of the exports
// there to add to, and its own is dropped as the export's was. A shocked column sends its term to the
// right-hand side: in row 2 the export to region 1, in row 1 the import from region 2.
TEST_F(TradeAndWelfare, TheGdpVolumeDropsBothTermsOfAnExogenousColumnWhereTheyMeet) {
  form_right_hand_side();
  const int qxs = dqinc1::colbf(25);
  dqinc5::shenv(qxs + 10, 1) = 'x';  // qxs(1,2,2)
  dqinc5::shenv(qxs + 4, 1) = 's';   // qxs(1,2,1)
  dqinc5::xshock(qxs + 4) = 2.0f;
  run_block("S00787");
  EXPECT_EQ(row_of(102, 25, 2), (std::vector<Entry>{{-VXWD(2, 2, 1), 2, 5},
                                                    {-VXWD(3, 2, 1), 2, 6},
                                                    {-VXWD(2, 2, 2) + VIWS(2, 2, 2), 2, 11},
                                                    {-VXWD(3, 2, 2) + VIWS(3, 2, 2), 2, 12},
                                                    {VIWS(1, 1, 2), 2, 7},
                                                    {VIWS(2, 1, 2), 2, 8},
                                                    {VIWS(3, 1, 2), 2, 9}}));
  EXPECT_EQ(dqinc5::cumcol(dqinc1::rowbf(102) + 2, 1), -VXWD(1, 2, 1) * 2.0f);
  EXPECT_EQ(dqinc5::cumcol(dqinc1::rowbf(102) + 1, 1), VIWS(1, 2, 1) * 2.0f);
  EXPECT_EQ(row_of(102, 25, 1).size(), 8u);  // the nine columns of row 1 but qxs(1,2,1)
}
// The export rows (i,r) of a margin and of a non-margin take the good of i through their own maps: row i + (r - 1)
// times the size of the subset, pm at the supply of that good, tx and vxwfob at the good itself.
TEST_F(TradeAndWelfare, TheExportValueRowsFollowTheMapOfTheirSubset) {
  dqinc6::ssmp(dqinc5::ssmpst(MARGINS_in_GOODS)) = 3;  // the margin is good 3; the non-margins are goods 2 and 3
  C00331(1, 2) = 1.5f;
  C00332(1, 2) = 2.5f;
  C00333(1, 2) = 3.5f;
  C00334(1, 2) = 4.5f;
  for (const std::string_view name : {"S00795", "S00798", "S00800", "S00801", "S00803", "S00805"}) run_block(name);
  // pm(j,r) is column j + 3 + 7 (r - 1): the producers follow the three endowments among the seven supplies.
  EXPECT_EQ(block(104, 5), (std::vector<Entry>{{1.5f, 2, 6 + 7}}));
  EXPECT_EQ(block(104, 100), (std::vector<Entry>{{2.5f, 2, 3 + 3}}));
  EXPECT_EQ(block(104, 133), (std::vector<Entry>{{VXW(3, 1), 1, 3}, {VXW(3, 2), 2, 6}}));
  EXPECT_EQ(block(105, 5), (std::vector<Entry>{{3.5f, 3, 5 + 7}}));  // i = 1 of region 2 is row 3: good 2
  EXPECT_EQ(block(105, 100), (std::vector<Entry>{{4.5f, 3, 2 + 3}}));
  EXPECT_EQ(block(105, 133), (std::vector<Entry>{{VXW(2, 1), 1, 2}, {VXW(3, 1), 2, 3}, {VXW(2, 2), 3, 5},
                                                 {VXW(3, 2), 4, 6}}));
}

// The GDP value and price rows of pm with the margin mapped to good 3: the value's sales to transport open the
// margin's column before the goods' shares, the price's shares come first and the sales are added into them; the
// trade of the other region opens its columns after. The atm rows take the margin's share at good 3. Without
// goods and margins the rows have no entries.
TEST_F(TradeAndWelfare, TheGdpValueAndPriceOrderTheirPmTermsAndMapTheMargin) {
  dqinc6::ssmp(dqinc5::ssmpst(MARGINS_in_GOODS)) = 3;
  for (int r = 1; r <= 2; ++r) {
    for (int i = 1; i <= 3; ++i) {
      C00328(i, r) = static_cast<float>(100 + 10 * r + i);
      C00330(i, r) = static_cast<float>(200 + 10 * r + i);
    }
    C00372(1, r) = static_cast<float>(300 + r);
  }
  for (const std::string_view name : {"S00755", "S00773", "S00767", "S00779"}) run_block(name);
  // pm(i,s) is column i + 3 + 7 (s - 1); the trade term of row r at pm(i,s) is VIWS(i,s,r) * FOBSHR(i,s,r).
  const auto trade = [](int i, int s, int r) { return VIWS(i, s, r) * FOBSHR(i, s, r); };
  const std::vector<Entry> value{
      {(-VST(1, 1) + C00328(3, 1)) + trade(3, 1, 1), 1, 6}, {C00328(1, 1) + trade(1, 1, 1), 1, 4},
      {C00328(2, 1) + trade(2, 1, 1), 1, 5},                {trade(1, 2, 1), 1, 11},
      {trade(2, 2, 1), 1, 12},                              {trade(3, 2, 1), 1, 13},
      {(-VST(1, 2) + C00328(3, 2)) + trade(3, 2, 2), 2, 13}, {C00328(1, 2) + trade(1, 2, 2), 2, 11},
      {C00328(2, 2) + trade(2, 2, 2), 2, 12},                {trade(1, 1, 2), 2, 4},
      {trade(2, 1, 2), 2, 5},                                {trade(3, 1, 2), 2, 6}};
  EXPECT_EQ(block(100, 5), value);
  const std::vector<Entry> price{
      {C00330(1, 1) + trade(1, 1, 1), 1, 4},                {C00330(2, 1) + trade(2, 1, 1), 1, 5},
      {(C00330(3, 1) + -VST(1, 1)) + trade(3, 1, 1), 1, 6}, {trade(1, 2, 1), 1, 11},
      {trade(2, 2, 1), 1, 12},                              {trade(3, 2, 1), 1, 13},
      {C00330(1, 2) + trade(1, 2, 2), 2, 11},               {C00330(2, 2) + trade(2, 2, 2), 2, 12},
      {(C00330(3, 2) + -VST(1, 2)) + trade(3, 2, 2), 2, 13}, {trade(1, 1, 2), 2, 4},
      {trade(2, 1, 2), 2, 5},                                {trade(3, 1, 2), 2, 6}};
  EXPECT_EQ(block(101, 5), price);
  const std::vector<Entry> atm{{301.0f, 1, 3}, {302.0f, 2, 3}};
  EXPECT_EQ(block(100, 107), atm);
  EXPECT_EQ(block(101, 107), atm);

  zgmnz::eqnz = 0;
  dqinc5::ssz(GOODS) = dqinc5::ssz(MARGINS) = 0;
  for (const std::string_view name : {"S00755", "S00756", "S00758", "S00765", "S00766", "S00767", "S00773",
                                      "S00774", "S00777", "S00778", "S00779"}) {
    run_block(name);
  }
  EXPECT_EQ(zgmnz::eqnz, 0);
}

TEST_F(TradeAndWelfare, AQuotientOfUtilitiesThatIsNotPositiveStopsItsRoutineAtOnce) {
  UTILGOVEV(2) = -1.0f;  // ln(UTILGOVEV / UTILGOV) in EV_DECOMPOSITION and ln(UTILGOVEV) in INCOME_EQUIV
  run_all_groups();
  ASSERT_TRUE(status.failed());
  EXPECT_EQ(status.text(), "E-loge of zero or of a negative number");
  EXPECT_EQ(last_of_trace(3), (std::vector<std::string>{"ZGIER", "S00958", "M00022"}));
  EXPECT_EQ(std::tuple(aritherror::errorlogeno, aritherror::errorrval1, aritherror::errorindval[0]),
            std::tuple(2, -1.0f, 2));
  EXPECT_EQ(row_of(147, 117, 2), std::vector<Entry>{});  // the failing row is not handed over
  EXPECT_EQ(row_of(147, 117, 1).size(), 1u);
}

TEST_F(TradeAndWelfare, AZeroUtilityElasticityIsReportedAfterTheLastRow) {
  UTILELASEV(1) = 0.0f;
  run_all_groups();
  ASSERT_TRUE(status.failed());
  EXPECT_EQ(status.text(), "E-Division by zero");
  EXPECT_EQ(last_of_trace(3), (std::vector<std::string>{"ZGIER", "S00956", "M00022"}));
  EXPECT_EQ(std::tuple(aritherror::errordivno, aritherror::errorrval1, aritherror::errorrval2), std::tuple(1, 1.0f,
                                                                                                        0.0f));
  // Every row was handed over, the failing one with the quotient 1.
  EXPECT_EQ(block(147, 30), (std::vector<Entry>{{1.0f, 1, 1}, {1.0f / UTILELASEV(2), 2, 2}}));
}

// With the echo on, a recorded zero denominator leaves out the count of nonzeros: the division report follows the
// echo of the block.
TEST_F(TradeAndWelfare, AZeroDenominatorLeavesTheEchoWithoutItsCountOfNonzeros) {
  UTILELASEV(1) = 0.0f;
  dqinc1::echo1 = true;
  take_terminal();
  run_all_groups();
  ASSERT_EQ(status.text(), "E-Division by zero");
  const std::string whole = terminal();
  const std::size_t start = whole.rfind("Equation 'INCOME_EQUIV'");
  ASSERT_NE(start, std::string::npos) << whole;
  const std::string echo = whole.substr(start);
  EXPECT_THAT(echo, HasSubstr("    Submatrix for variable 'pop'"));
  EXPECT_THAT(echo, Not(HasSubstr("(Number of nonzeros")));
}

// The second division of INCOME_EQUIV, at yev, records its own number and numerator, and its quotient is 1
// like the first one's, not -1.
TEST_F(TradeAndWelfare, TheSecondZeroUtilityElasticityQuotientIsOneAndRecordsItsOwnDivision) {
  UTILELASEV(1) = 0.0f;
  run_block("S00962");
  EXPECT_EQ(std::tuple(aritherror::errordivno, aritherror::errorrval1, aritherror::errorrval2),
            std::tuple(2, -1.0f, 0.0f));
  EXPECT_EQ(block(147, 178), (std::vector<Entry>{{1.0f, 1, 1}, {-1.0f / UTILELASEV(2), 2, 2}}));
}

// Entries of region 1 that come out as zero, in INCOME_EQUIV and EVREG: left out, or kept with their sign
// when zeros are kept.
TEST_F(TradeAndWelfare, ZeroWelfareEntriesAreLeftOutUnlessKept) {
  const struct {
    std::string_view routine;
    int equation, variable;
    std::function<void()> change;
  } cases[] = {
      {"S00963", 148, 178, [] { INCOMEEV(1) = 0.0f; }},
      {"S00957", 147, 116, [] { UTILPRIVEV(1) = 1.0f; }},
      {"S00958", 147, 117, [] { DPARGOV(1) = 0.0f; }},
  };
  for (const auto& c : cases) {
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(std::string(c.routine) + (keep ? " kept" : ""));
      zgmnz::eqnz = 0;
      c.change();
      dqinc1::kzc = keep;
      run_block(c.routine);
      const std::vector<Entry> first = row_of(c.equation, c.variable, 1);
      ASSERT_EQ(first.size(), keep ? 1u : 0u);
      if (keep) {
        EXPECT_EQ(std::get<0>(first[0]), 0.0f);
        EXPECT_TRUE(std::signbit(std::get<0>(first[0])));  // the negation of +0
      }
      EXPECT_EQ(row_of(c.equation, c.variable, 2).size(), 1u);
    }
  }
}

// EVREG weighs yev by the income divided by 100, rounded as a division and then negated: 1234.5 / 100 is 12.345
// in single precision, where 1234.5 * 0.01 would be 12.344999. A negative income gives a positive entry.
TEST_F(TradeAndWelfare, TheRegionalEquivalentVariationDividesTheIncomeByAHundred) {
  INCOMEEV(1) = 1234.5f;
  INCOMEEV(2) = -250.0f;
  run_block("S00963");
  EXPECT_EQ(block(148, 178), (std::vector<Entry>{{-12.345f, 1, 1}, {2.5f, 2, 2}}));
  EXPECT_NE(-12.345f, -(1234.5f * 0.01f));
}

// Without regions INCOME_EQUIV and EVREG have no rows: nothing of theirs is stored, yet each block, computed or
// generic, echoes its count of 0, and the group's records are consumed to the end of the equations.
TEST_F(TradeAndWelfare, WithoutRegionsTheIncomeEquivalentsHaveNoRowsAndStillEchoTheirBlocks) {
  yarv_c6::ssdaac();
  resize_sets({{REGIONS, 0}});
  yarv_c0::ssalac(true, status);
  describe_system();
  dqinc1::echo1 = true;
  take_terminal();
  run_groups([](const equation::Group& group) { return group.driver == "M00022"; });
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(at_section_after_equations());
  // The one entry of the group is the world's welfare in EVWLD, a scalar equation with its one row.
  EXPECT_EQ(zgmnz::eqnz, 1);
  EXPECT_EQ(block(149, 185), (std::vector<Entry>{{1.0f, 1, 1}}));
  const std::string echo = take_terminal();
  const std::size_t start = echo.find("Equation 'INCOME_EQUIV'"), end = echo.find("Equation 'EVWLD'");
  ASSERT_NE(start, std::string::npos) << echo;
  ASSERT_NE(end, std::string::npos) << echo;
  const std::string blocks = echo.substr(start, end - start);
  std::string expected = "Equation 'INCOME_EQUIV'\n";
  for (const char* variable : {"pop", "dppriv", "dpgov", "dpsave", "utility_shift", "u_region", "yev"}) {
    expected += concat("     Submatrix for variable '", variable, "'\n     (Number of nonzeros is 0.)\n");
  }
  expected += "  \n  Equation 'EVREG'\n";
  for (const char* variable : {"yev", "welfare"}) {
    expected += concat("     Submatrix for variable '", variable, "'\n     (Number of nonzeros is 0.)\n");
  }
  EXPECT_EQ(blocks, expected + "  \n  ");
}

// With the right-hand side formed and yev(1) exogenous and not shocked, row 1 of EVREG keeps only the generic
// entry of welfare; row 2 keeps both, and the yev block counts its one entry on the left-hand side.
TEST_F(TradeAndWelfare, AnExogenousIncomeEquivalentLeavesItsRowOfTheRegionalWelfareToTheWelfare) {
  form_right_hand_side();
  dqinc5::shenv(dqinc1::colbf(178) + 1, 1) = 'x';
  dqinc1::echo1 = true;
  take_terminal();
  run_all_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(block(148, 178), (std::vector<Entry>{{-(INCOMEEV(2) / 100), 2, 2}}));
  EXPECT_EQ(block(148, 184), (std::vector<Entry>{{1.0f, 1, 1}, {1.0f, 2, 2}}));
  EXPECT_EQ(block(147, 178), (std::vector<Entry>{{-1.0f / UTILELASEV(2), 2, 2}}));
  const std::string echo = take_terminal();
  EXPECT_THAT(echo, HasSubstr("Equation 'EVREG'\n     Submatrix for variable 'yev'\n"
                              "     (Number of nonzeros is 1, all on the LHS.)\n"));
}

// The logarithm is taken before the factor that multiplies it, so a zero factor does not spare it its guard.
TEST_F(TradeAndWelfare, AZeroDistributionParameterDoesNotSpareTheLogarithmItsGuard) {
  DPARPRIV(1) = 0.0f;
  UTILPRIVEV(1) = -1.0f;
  run_all_groups();
  EXPECT_EQ(status.text(), "E-loge of zero or of a negative number");
  EXPECT_EQ(last_of_trace(3), (std::vector<std::string>{"ZGIER", "S00957", "M00022"}));
  EXPECT_EQ(std::tuple(aritherror::errorlogeno, aritherror::errorrval1), std::tuple(1, -1.0f));
  EXPECT_EQ(block(147, 116), std::vector<Entry>{});  // its first row is not handed over
}

TEST_F(TradeAndWelfare, AVariableThatIsNotNeededOnlyConsumesItsRecords) {
  dqinc1::smnd(5) = 'n';  // pm, which six equations of group 18 alone have
  dqinc1::echo1 = true;
  run_all_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(at_section_after_equations());
  for (int equation = 88; equation <= kEquations; ++equation) EXPECT_TRUE(block(equation, 5).empty()) << equation;
  EXPECT_FALSE(block(98, 100).empty());  // tx in REGDEMPRICE, after the pm block of the same equation
  const std::string echo = take_terminal();
  EXPECT_THAT(echo, HasSubstr("Equation 'REALRETURN'\n     Submatrix for variable 'p_private'"));
  EXPECT_THAT(echo, HasSubstr("Equation 'TOT2eq'"));
  EXPECT_THAT(echo, Not(HasSubstr("variable 'pm'")));
}

// pop has a block in four equations of group 21 (QWLDOUTU, GOVUSHD, PRIVDMNDSEV and PRIVATEUEV), computed or
// generic. When it is not needed all four only consume their records, and every other block of the group is built
// as before; a variable with several blocks in the group (del_balance, ypev) gets each of them on its own.
TEST_F(TradeAndWelfare, APopulationThatIsNotNeededLeavesEachOfItsGroup21BlocksEmpty) {
  constexpr int kPop = 30, kFirst = 132, kLast = 143;
  const auto is_21 = [](const equation::Group& group) { return group.driver == "M00021"; };
  const auto group_blocks = [&] {
    std::map<std::pair<int, int>, std::vector<Entry>> blocks;
    for (int equation = kFirst; equation <= kLast; ++equation) {
      for (int variable = 1; variable <= dqinc1::numvc; ++variable) {
        if (std::vector<Entry> entries = block(equation, variable); !entries.empty()) {
          blocks.emplace(std::pair{equation, variable}, std::move(entries));
        }
      }
    }
    return blocks;
  };
  int value = 0;
  fill_distinct(EY, value);  // the coefficients of the computed pop and ypev blocks, zero so far
  fill_distinct(EYEV, value);
  fill_distinct(VPA, value);
  fill_distinct(XWCONSHREV, value);
  run_groups(is_21);
  ASSERT_FALSE(status.failed()) << status.text();
  auto built = group_blocks();
  for (const int equation : {133, 137, 138, 139}) EXPECT_TRUE(built.contains({equation, kPop})) << equation;
  for (const int equation : {135, 136}) EXPECT_TRUE(built.contains({equation, 171})) << equation;
  for (const int equation : {138, 139, 140, 143}) EXPECT_TRUE(built.contains({equation, 179})) << equation;
  // del_balance(r) on the left of TRADEBALANCE and 100 * del_balance(r) on the right of DTBALRATIO.
  EXPECT_EQ(built.at({135, 171}), (std::vector<Entry>{{1.0f, 1, 1}, {1.0f, 2, 2}}));
  EXPECT_EQ(built.at({136, 171}), (std::vector<Entry>{{-100.0f, 1, 1}, {-100.0f, 2, 2}}));

  restart_equations();
  dqinc1::smnd(kPop) = 'n';
  run_groups(is_21);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(at_section_after_equations());
  std::erase_if(built, [](const auto& item) { return item.first.second == kPop; });
  EXPECT_EQ(group_blocks(), built);
}

// qo, which the three market-clearing equations of group 17 have, is not needed: each of its blocks only steps
// over its records, the blocks after it in the same equation are still built, and the file ends where it must.
// With the driver switch off nothing is echoed or built and every record is still consumed.
TEST_F(TradeAndWelfare, GroupSeventeenStepsOverTheBlocksItDoesNotBuild) {
  dqinc1::echo1 = true;
  const auto is_17 = [](const equation::Group& group) { return group.driver == "M00017"; };
  dqinc1::smnd(14) = 'n';
  run_groups(is_17);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(at_section_after_equations());
  for (int equation = 88; equation <= 90; ++equation) EXPECT_TRUE(block(equation, 14).empty()) << equation;
  EXPECT_EQ(block(88, 41).size(), 6u);  // the constant of q_imports, after qo in MKTCLIMP
  std::string echo = take_terminal();
  EXPECT_THAT(echo, Not(HasSubstr("variable 'qo'")));
  // In each equation the block of ps, then that of the variable after qo.
  for (const auto& [equation, after_qo] : {std::pair<std::string_view, std::string_view>{"MKTCLIMP", "pop"},
                                           {"MKTCLENDWM", "pfe"}, {"MKTCLENDWS", "pfe"}}) {
    const std::size_t start = echo.find(concat("Equation '", equation, "'\n"));
    ASSERT_NE(start, std::string::npos) << equation;
    const std::string next = concat("Submatrix for variable 'ps'\n     (Number of nonzeros is 0.)\n     Submatrix for "
                                    "variable '", after_qo, "'");
    EXPECT_LT(echo.find(next, start), echo.find("Equation '", start + 1)) << equation;
  }

  restart_equations();
  run_groups([](const equation::Group&) { return false; });
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(at_section_after_equations());
  EXPECT_EQ(zgmnz::eqnz, 0);
  echo = take_terminal();
  EXPECT_THAT(echo, Not(HasSubstr("Equation '")));
  EXPECT_THAT(echo, Not(HasSubstr("Submatrix")));
}

// Sums whose terms are taken away from 0 one by one: the entry is the plain sum, but a zero entry, which is kept
// here, carries the sign of that order.
TEST_F(TradeAndWelfare, ZeroSumsKeepTheSignOfTheirOrderOfSubtraction) {
  dqinc1::kzc = true;
  EVSCALFACT(1) = EVSCALFACT(2) = 1.0f;
  VDEP(1) = -0.0f;    // VOA is 0 everywhere
  VDEP(2) = 2.0f;
  XWCONSHREV(1, 2) = 0.25f;
  XWCONSHREV(2, 2) = 0.5f;
  for (const std::string_view name : {"S00932", "S01058"}) {
    const equation::Computed* computed = nullptr;
    for (const equation::Group* group : own_groups()) {
      for (const equation::Block& block : group->blocks) {
        const auto* routine = std::get_if<equation::Computed>(&block);
        if (routine != nullptr && routine->source.routine == name) computed = routine;
      }
    }
    ASSERT_NE(computed, nullptr) << name;
    equation::BlockRun run(computed->source, context.axsun, shock_file, status);
    run.merging = computed->merging;
    ASSERT_TRUE(run.begin(true, 'y'));
    computed->compute(run);
    ASSERT_FALSE(status.failed()) << status.text();
  }
  // s00932, ypev in UTILELASPRIVEV(r): -(0 - XWCONSHREV(1,r) - ...), -0 for the zero shares of region 1.
  const std::vector<Entry> ypev = block(140, 179);
  ASSERT_EQ(ypev.size(), 2u);
  EXPECT_TRUE(std::signbit(std::get<0>(ypev[0])));
  EXPECT_EQ(ypev[1], Entry(0.75f, 2, 2));
  // s01058, pop in CONT_EV_endwr(r): -(((0 - VOA(1,r) - ...) + VDEP(r)) * (0.01 * EVSCALFACT(r))).
  const std::vector<Entry> pop = block(182, 30);
  ASSERT_EQ(pop.size(), 2u);
  EXPECT_TRUE(std::signbit(std::get<0>(pop[0])));
  EXPECT_EQ(pop[1], Entry(-(2.0f * 0.01f), 2, 2));
}

// The report itself is tested with the other guards above; here the record of the first zero denominator, in the
// pm and pim blocks of the value and the volume of world use, whose divisions are the first and the second of
// their equation.
TEST_F(TradeAndWelfare, AZeroGovernmentExpenditureRecordsTheRowThenTheInnerAndTheOuterIndex) {
  const struct {
    std::string_view routine;
    int division, statement;
  } cases[] = {{"S00829", 1, 622}, {"S00830", 2, 622}, {"S00897", 1, 659}, {"S00898", 2, 659}};
  GOVEXP(2) = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    aritherror::reset();
    const equation::Computed* computed = nullptr;
    for (const equation::Group* group : own_groups()) {
      for (const equation::Block& block : group->blocks) {
        const auto* routine = std::get_if<equation::Computed>(&block);
        if (routine != nullptr && routine->source.routine == c.routine) computed = routine;
      }
    }
    ASSERT_NE(computed, nullptr);
    equation::BlockRun run(computed->source, context.axsun, shock_file, status);
    run.merging = computed->merging;
    ASSERT_TRUE(run.begin(true, 'y'));
    computed->compute(run);
    ASSERT_FALSE(status.failed()) << status.text();
    // The first failure is the row i = 1, XX01 = 1 in region s = 2.
    using namespace aritherror;
    EXPECT_EQ(numactiveind, 3);
    EXPECT_EQ(std::tuple(errorindname[0], errorindname[1], errorindname[2]), std::tuple("i", "XX01", "s"));
    EXPECT_EQ(std::tuple(errorindval[0], errorindval[1], errorindval[2]), std::tuple(1, 1, 2));
    EXPECT_EQ(std::tuple(errorindsetno[0], errorindsetno[1], errorindsetno[2]), std::tuple(GOODS, GOODS, REGIONS));
    EXPECT_EQ(std::tuple(errordivno, errorrval2, currentigno), std::tuple(c.division, 0.0f, c.statement));
  }
}

// VWLDOUTUSE(i) and QWLDOUTU(i), pm and pim: the good's own share (C00222, C00223, C00226 or C00227) at column
// (i,s), then the government's demand over every good j of region s, which meets the first term where j = i. Row 1
// of region 1 has no share of its own, so that its own column opens after the first term; row 2 of region 1
// cancels to a zero entry.
TEST_F(TradeAndWelfare, TheGovernmentDemandOfAGoodMeetsItsOwnShareAtItsOwnColumn) {
  int value = 0;
  fill_distinct(VGA, value);
  for (float& share : GMSHR) share = 0.25f;
  struct Case {
    std::string_view routine;
    int equation, variable;
    decltype(C00226)& own;
    bool government_share;  // the term is multiplied by GMSHR, else by 1 - GMSHR
    int (*column)(int good, int region);
  };
  const auto pm_column = [](int good, int region) { return 3 + good + 7 * (region - 1); };
  const auto pim_column = [](int good, int region) { return good + 3 * (region - 1); };
  const Case cases[] = {
    {"S00829", 113, 5, C00222, false, pm_column},
    {"S00830", 113, 8, C00223, true, pim_column},
    {"S00897", 133, 5, C00226, false, pm_column},
    {"S00898", 133, 8, C00227, true, pim_column},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const auto term = [&](int i, int j, int s) {
      const float share = c.government_share ? GMSHR(j, s) : 1.0f - GMSHR(j, s);
      return (-(VGA(i, s) * VGA(j, s)) / GOVEXP(s)) * share;
    };
    fill_distinct(c.own, value);
    c.own(1, 1) = 0.0f;
    c.own(2, 1) = -term(2, 2, 1);
    zgmnz::eqnz = 0;
    dqinc1::kzc = false;
    run_block(c.routine);
    EXPECT_EQ(row_of(c.equation, c.variable, 1),
              (std::vector<Entry>{{c.own(1, 2) + term(1, 1, 2), 1, c.column(1, 2)},
                                  {term(1, 1, 1), 1, c.column(1, 1)},
                                  {term(1, 2, 1), 1, c.column(2, 1)},
                                  {term(1, 3, 1), 1, c.column(3, 1)},
                                  {term(1, 2, 2), 1, c.column(2, 2)},
                                  {term(1, 3, 2), 1, c.column(3, 2)}}));
    EXPECT_EQ(row_of(c.equation, c.variable, 2).size(), 5u);  // the cancelled entry is left out by the store

    zgmnz::eqnz = 0;
    dqinc1::kzc = true;
    run_block(c.routine);
    const std::vector<Entry> row = row_of(c.equation, c.variable, 2);
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[0], Entry(0.0f, 2, c.column(2, 1)));
    EXPECT_EQ(row[1], Entry(c.own(2, 2) + term(2, 2, 2), 2, c.column(2, 2)));
    EXPECT_EQ(row[2], Entry(term(2, 1, 1), 2, c.column(1, 1)));
  }
}

// MKTCLIMP(i,r), pm and pim: the import price term C00235 or C00236 at the good's own column, then the
// government's demand over every good XX01, divided by GOVEXP(r), which meets it where XX01 = i. Region 2 has no
// government expenditure: its quotients are 1 and its first row records the failure. Row 1 of region 1 has no
// term of its own, so that its own column opens in the order of the goods.
TEST_F(TradeAndWelfare, TheGovernmentImportDemandMeetsTheImportPriceTermOfItsGood) {
  int value = 0;
  fill_distinct(VGA, value);
  fill_distinct(SHRIGM, value);
  for (float& share : GMSHR) share = 0.25f;
  GOVEXP(2) = 0.0f;
  struct Case {
    std::string_view routine;
    int variable;
    decltype(C00235)& own;
    bool government_share;  // the term is multiplied by GMSHR, else by 1 - GMSHR
    int division;
    int (*column)(int good, int region);
  };
  const Case cases[] = {
    {"S00680", 5, C00235, false, 1, [](int good, int region) { return 3 + good + 7 * (region - 1); }},
    {"S00681", 8, C00236, true, 2, [](int good, int region) { return good + 3 * (region - 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    fill_distinct(c.own, value);
    c.own(1, 1) = 0.0f;
    const auto share = [&](int t, int r) { return c.government_share ? GMSHR(t, r) : 1.0f - GMSHR(t, r); };
    const auto term = [&](int i, int t, int r) { return (-(SHRIGM(i, r) * VGA(t, r)) / GOVEXP(r)) * share(t, r); };
    aritherror::reset();
    zgmnz::eqnz = 0;
    run_block(c.routine);
    EXPECT_EQ(row_of(88, c.variable, 1), (std::vector<Entry>{{term(1, 1, 1), 1, c.column(1, 1)},
                                                             {term(1, 2, 1), 1, c.column(2, 1)},
                                                             {term(1, 3, 1), 1, c.column(3, 1)}}));
    EXPECT_EQ(row_of(88, c.variable, 2), (std::vector<Entry>{{c.own(2, 1) + term(2, 2, 1), 2, c.column(2, 1)},
                                                             {term(2, 1, 1), 2, c.column(1, 1)},
                                                             {term(2, 3, 1), 2, c.column(3, 1)}}));
    EXPECT_EQ(row_of(88, c.variable, 5), (std::vector<Entry>{{c.own(2, 2) + 1.0f * share(2, 2), 5, c.column(2, 2)},
                                                             {1.0f * share(1, 2), 5, c.column(1, 2)},
                                                             {1.0f * share(3, 2), 5, c.column(3, 2)}}));
    using namespace aritherror;
    EXPECT_EQ(numactiveind, 3);
    EXPECT_EQ(std::tuple(errorindname[0], errorindname[1], errorindname[2]), std::tuple("r", "i", "XX01"));
    EXPECT_EQ(std::tuple(errorindval[0], errorindval[1], errorindval[2]), std::tuple(2, 1, 1));
    EXPECT_EQ(std::tuple(errorindsetno[0], errorindsetno[1], errorindsetno[2]), std::tuple(REGIONS, GOODS, GOODS));
    EXPECT_EQ(std::tuple(errordivno, errorrval1, errorrval2, currentigno),
              std::tuple(c.division, -(SHRIGM(1, 2) * VGA(1, 2)), 0.0f, 542));
  }
}

// MKTCLIMP(i,r), pp: -(SHRIPM(i,r) * EP(i,t,r)) at pp(t,r) for every good t, then -(SHRIPM(i,r) * SIGMA_HOME(i))
// added at pp(i,r), or placed last where the first term there was a zero left out.
TEST_F(TradeAndWelfare, TheOwnPriceTermOfThePrivateImportDemandIsAddedOrPlacedLast) {
  int value = 0;
  fill_distinct(SHRIPM, value);
  fill_distinct(EP, value);
  fill_distinct(SIGMA_HOME, value);
  EP(2, 2, 1) = 0.0f;
  const auto demand = [](int i, int t, int r) { return -(SHRIPM(i, r) * EP(i, t, r)); };
  const auto own = [](int i, int r) { return -(SHRIPM(i, r) * SIGMA_HOME(i)); };
  run_block("S00688");
  EXPECT_EQ(row_of(88, 56, 1), (std::vector<Entry>{{demand(1, 1, 1) + own(1, 1), 1, 1},
                                                   {demand(1, 2, 1), 1, 2},
                                                   {demand(1, 3, 1), 1, 3}}));
  EXPECT_EQ(row_of(88, 56, 2), (std::vector<Entry>{{demand(2, 1, 1), 2, 1},
                                                   {demand(2, 3, 1), 2, 3},
                                                   {own(2, 1), 2, 2}}));
}

// QREGEX_ir_MARG and QREGEX_ir_NMRG(i,r): VXW(j,r) at qxw(j,r) and -VXWD(j,r,s) at qxs(j,r,s), with j the good
// that is margin or non-margin i. The margin is good 3 here, the non-margins goods 2 and 3; VXW holds 1 to 6 and
// VXWD 13 to 24. A zero export is left out unless zeros are kept; one that is not a number stays.
TEST_F(TradeAndWelfare, TheExportRowsTakeTheGoodOfTheMarginOrNonMargin) {
  dqinc6::ssmp(dqinc5::ssmpst(MARGINS_in_GOODS)) = 3;
  VXW(2, 1) = 0.0f;
  VXW(3, 2) = std::nanf("");
  for (const bool keep_zeros : {false, true}) {
    SCOPED_TRACE(keep_zeros);
    zgmnz::eqnz = 0;
    dqinc1::kzc = keep_zeros;
    for (const std::string_view name : {"S00878", "S00880", "S00881", "S00882"}) run_block(name);
    const std::vector<Entry> margin = block(124, 161), nonmargin = block(125, 161);
    ASSERT_EQ(margin.size(), 2u);
    EXPECT_EQ(margin[0], Entry(VXW(3, 1), 1, 3));
    EXPECT_TRUE(std::isnan(std::get<0>(margin[1])));
    EXPECT_EQ(std::tuple(std::get<1>(margin[1]), std::get<2>(margin[1])), std::tuple(2, 6));
    std::vector<Entry> expected{{VXW(3, 1), 2, 3}, {VXW(2, 2), 3, 5}};
    if (keep_zeros) expected.insert(expected.begin(), Entry(0.0f, 1, 2));
    ASSERT_EQ(nonmargin.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<Entry>(nonmargin.begin(), nonmargin.end() - 1), expected);
    EXPECT_TRUE(std::isnan(std::get<0>(nonmargin.back())));
    EXPECT_EQ(std::tuple(std::get<1>(nonmargin.back()), std::get<2>(nonmargin.back())), std::tuple(4, 6));
    // qxs(j,r,s) = j + 3 (r - 1) + 6 (s - 1), s ascending within the row.
    EXPECT_EQ(block(124, 25), (std::vector<Entry>{{-VXWD(3, 1, 1), 1, 3}, {-VXWD(3, 1, 2), 1, 9},
                                                  {-VXWD(3, 2, 1), 2, 6}, {-VXWD(3, 2, 2), 2, 12}}));
    EXPECT_EQ(row_of(125, 25, 4), (std::vector<Entry>{{-VXWD(3, 2, 1), 4, 6}, {-VXWD(3, 2, 2), 4, 12}}));
  }
}

// A government expenditure that is not a number divides like any other: no failure is recorded, and the entries
// of its region are not numbers, which are not zero.
TEST_F(TradeAndWelfare, AGovernmentExpenditureThatIsNotANumberIsNoDivisionByZero) {
  int value = 0;
  fill_distinct(VGA, value);
  for (float& share : GMSHR) share = 0.25f;
  GOVEXP(1) = std::nanf("");
  run_all_groups();
  ASSERT_FALSE(status.failed()) << status.text();
  for (const int variable : {5, 8}) {
    const std::vector<Entry> row = row_of(133, variable, 1);
    ASSERT_EQ(row.size(), 6u) << variable;
    EXPECT_TRUE(std::isnan(std::get<0>(row[0]))) << variable;  // C00226 or C00227 is 0, the term is not
    EXPECT_TRUE(std::isnan(std::get<0>(row[2]))) << variable;
    EXPECT_FALSE(std::isnan(std::get<0>(row[3]))) << variable;  // region 2
  }
}

// QWLDOUTU(i), aoall and afall: -((SIGMA_INPUTS(j) - 1) * VFA(i,j,r)), zero for an elasticity of 1, which is then
// left out unless zeros are kept.
TEST_F(TradeAndWelfare, AnInputElasticityOfOneLeavesNoActivityEntries) {
  int value = 0;
  fill_distinct(VFA, value);
  for (float& sigma : SIGMA_INPUTS) sigma = 2.0f;
  SIGMA_INPUTS(3) = 1.0f;
  for (const bool keep_zeros : {false, true}) {
    SCOPED_TRACE(keep_zeros);
    zgmnz::eqnz = 0;
    dqinc1::kzc = keep_zeros;
    run_block("S00907");
    run_block("S00911");
    const std::vector<Entry> aoall = row_of(133, 74, 2), afall = row_of(133, 81, 2);
    ASSERT_EQ(aoall.size(), keep_zeros ? 8u : 6u);
    ASSERT_EQ(afall.size(), aoall.size());
    // Row 2, producer 2 of region 1, good 2 being input 2: aoall(2,1) and afall(2,2,1).
    EXPECT_EQ(aoall[1], Entry(-((2.0f - 1.0f) * VFA(2, 2, 1)), 2, 2));
    EXPECT_EQ(afall[1], Entry(-((2.0f - 1.0f) * VFA(2, 2, 1)), 2, 2 + 3 * 1));
    EXPECT_EQ(std::get<2>(aoall[2]), keep_zeros ? 3 : 4);
    EXPECT_EQ(std::get<0>(afall[2]), keep_zeros ? 0.0f : -((2.0f - 1.0f) * VFA(2, 4, 1)));
  }
}

// The private demand at the initial prices puts every good's row of a region into that region's pop column, and an
// income elasticity of 1 leaves its row empty; a share that is not a number is not zero and stays.
TEST_F(TradeAndWelfare, DemandRowsOfARegionMeetInItsPopColumnAndNaNsStay) {
  for (int r = 1; r <= 2; ++r) {
    for (int i = 1; i <= 3; ++i) EYEV(i, r) = 0.5f * static_cast<float>(i + r);
  }
  EYEV(2, 1) = 1.0f;
  VXW(2, 2) = std::nanf("");
  for (const bool keep_zeros : {false, true}) {
    SCOPED_TRACE(keep_zeros);
    zgmnz::eqnz = 0;
    dqinc1::kzc = keep_zeros;
    run_block("S00925");
    run_block("S00913");
    std::vector<Entry> pop;
    for (int r = 1; r <= 2; ++r) {
      for (int i = 1; i <= 3; ++i) {
        if (keep_zeros || EYEV(i, r) != 1.0f) pop.emplace_back(EYEV(i, r) - 1.0f, i + 3 * (r - 1), r);
      }
    }
    EXPECT_EQ(block(138, 30), pop);
    const std::vector<Entry> vxwfob = block(134, 133);
    ASSERT_EQ(vxwfob.size(), 6u);
    EXPECT_EQ(vxwfob[3], Entry(-(VXW(1, 2) / 100), 4, 4));
    EXPECT_TRUE(std::isnan(std::get<0>(vxwfob[4])));
    EXPECT_EQ(std::get<1>(vxwfob[4]), 5);
    EXPECT_EQ(std::get<2>(vxwfob[4]), 5);
  }
}

// Without goods the trade balance and demand of goods have no rows, and the welfare elasticity's sum over the
// goods is a zero in every region, left out unless zeros are kept.
TEST_F(TradeAndWelfare, WithoutGoodsOnlyTheWelfareElasticityHasRows) {
  dqinc5::ssz(GOODS) = 0;
  for (const bool keep_zeros : {false, true}) {
    SCOPED_TRACE(keep_zeros);
    zgmnz::eqnz = 0;
    dqinc1::kzc = keep_zeros;
    for (const std::string_view name : {"S00913", "S00914", "S00925", "S00932"}) run_block(name);
    EXPECT_TRUE(block(134, 133).empty());
    EXPECT_TRUE(block(134, 134).empty());
    EXPECT_TRUE(block(138, 30).empty());
    const std::vector<Entry> ypev = block(140, 179);
    EXPECT_EQ(ypev, keep_zeros ? (std::vector<Entry>{{0.0f, 1, 1}, {0.0f, 2, 2}}) : std::vector<Entry>{});
  }
}

// CONT_EV_alleffir_T(i,r), pm and pim: the good's own share C00259 or C00260, then the government's demand over
// every good XX01, divided by GOVEXP(r). A zero of either sign gives the quotient 1 in every row of its region; the
// first one met, in region 1 at i = 1 and XX01 = 1, is recorded. One that is not a number divides and stays.
TEST_F(TradeAndWelfare, AZeroGovernmentExpenditureInTheTaxContributionUsesOneForEveryRowOfItsRegion) {
  int value = 0;
  fill_distinct(VGA, value);
  fill_distinct(IGTAX, value);
  fill_distinct(EVSCALFACT, value);
  for (float& share : GMSHR) share = 0.25f;
  struct Case {
    std::string_view routine;
    int variable;
    decltype(C00259)& own;
    bool government_share;  // the term is multiplied by GMSHR, else by 1 - GMSHR
    int division;
    int (*column)(int good, int region);
  };
  const Case cases[] = {
    {"S01032", 5, C00259, false, 1, [](int good, int region) { return 3 + good + 7 * (region - 1); }},
    {"S01033", 8, C00260, true, 2, [](int good, int region) { return good + 3 * (region - 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    fill_distinct(c.own, value);
    const float share = c.government_share ? 0.25f : 0.75f;
    for (const bool not_a_number : {false, true}) {
      SCOPED_TRACE(not_a_number);
      GOVEXP(1) = not_a_number ? std::nanf("") : 0.0f;
      GOVEXP(2) = not_a_number ? 2.0f : -0.0f;
      aritherror::numactiveind = 0;
      aritherror::errordivno = 0;
      zgmnz::eqnz = 0;
      const equation::Computed* computed = find_block(c.routine);
      ASSERT_NE(computed, nullptr);
      equation::BlockRun run(computed->source, context.axsun, shock_file, status);
      run.merging = computed->merging;
      ASSERT_TRUE(run.begin(true, 'y'));
      computed->compute(run);
      ASSERT_FALSE(status.failed()) << status.text();
      const std::vector<Entry> row = row_of(179, c.variable, 1);
      ASSERT_EQ(row.size(), 3u);
      if (not_a_number) {
        EXPECT_EQ(aritherror::numactiveind, 0);
        for (const Entry& entry : row) EXPECT_TRUE(std::isnan(std::get<0>(entry)));
        EXPECT_FALSE(std::isnan(std::get<0>(row_of(179, c.variable, 4)[0])));
        continue;
      }
      using namespace aritherror;
      EXPECT_EQ(numactiveind, 3);
      EXPECT_EQ(std::tuple(errorindname[0], errorindname[1], errorindname[2]), std::tuple("r", "i", "XX01"));
      EXPECT_EQ(std::tuple(errorindval[0], errorindval[1], errorindval[2]), std::tuple(1, 1, 1));
      EXPECT_EQ(std::tuple(errorindsetno[0], errorindsetno[1], errorindsetno[2]),
                std::tuple(REGIONS, GOODS, GOODS));
      EXPECT_EQ(std::tuple(errordivno, errorrval1, errorrval2),
                std::tuple(c.division, -(0.01f * EVSCALFACT(1) * IGTAX(1, 1) * VGA(1, 1)), 0.0f));
      // Rows 1 and 4: good 1 of regions 1 and 2, each sum term the quotient 1 times the share.
      for (const auto& [row_number, region] : {std::pair{1, 1}, {4, 2}}) {
        EXPECT_EQ(row_of(179, c.variable, row_number),
                  (std::vector<Entry>{{c.own(1, region) + share, row_number, c.column(1, region)},
                                      {share, row_number, c.column(2, region)},
                                      {share, row_number, c.column(3, region)}}));
      }
    }
  }
}

// CONT_EV_alleffir_T(i,r): the terms of one row that fall on one column are added where the first surviving one
// was placed; a term left out as zero places nothing.
TEST_F(TradeAndWelfare, TheTaxContributionOfAGoodAddsTheTermsThatMeetInOneColumn) {
  int value = 0;
  fill_distinct(EVSCALFACT, value);
  fill_distinct(PTAX, value);
  fill_distinct(IFTAX, value);
  fill_distinct(IPTAX, value);
  fill_distinct(EP, value);
  fill_distinct(SIGMA_HOME, value);
  const auto scaled = [](int r, float tax) { return -(0.01f * EVSCALFACT(r) * tax); };

  // s01036, qo: PTAX(i,r) at qo(i,r), then IFTAX(i,j,r) at qo(j,r), good i being producer i and supply i + 3.
  PTAX(4, 1) = 0.0f;  // row 1 then opens with the IFTAX term of j = 1
  run_block("S01036");
  EXPECT_EQ(row_of(179, 14, 1), (std::vector<Entry>{{scaled(1, IFTAX(1, 1, 1)), 1, 4},
                                                    {scaled(1, IFTAX(1, 2, 1)), 1, 5},
                                                    {scaled(1, IFTAX(1, 3, 1)), 1, 6},
                                                    {scaled(1, IFTAX(1, 4, 1)), 1, 7}}));
  EXPECT_EQ(row_of(179, 14, 2), (std::vector<Entry>{{scaled(1, PTAX(5, 1)) + scaled(1, IFTAX(2, 2, 1)), 2, 5},
                                                    {scaled(1, IFTAX(2, 1, 1)), 2, 4},
                                                    {scaled(1, IFTAX(2, 3, 1)), 2, 6},
                                                    {scaled(1, IFTAX(2, 4, 1)), 2, 7}}));

  // s01042, pp: EP(i,k,r) at pp(k,r), then SIGMA_HOME(i) at pp(i,r), which cancel in row 1 and leave a zero.
  EP(1, 1, 1) = -SIGMA_HOME(1);
  const auto demand = [&](int i, int r, float factor) { return -(0.01f * EVSCALFACT(r) * IPTAX(i, r) * factor); };
  for (const bool keep_zeros : {false, true}) {
    SCOPED_TRACE(keep_zeros);
    zgmnz::eqnz = 0;
    dqinc1::kzc = keep_zeros;
    run_block("S01042");
    std::vector<Entry> expected{{demand(1, 1, EP(1, 2, 1)), 1, 2}, {demand(1, 1, EP(1, 3, 1)), 1, 3}};
    if (keep_zeros) expected.insert(expected.begin(), Entry(0.0f, 1, 1));  // the store keeps it only then
    EXPECT_EQ(row_of(179, 56, 1), expected);
    EXPECT_EQ(row_of(179, 56, 5)[1], Entry(demand(2, 2, EP(2, 2, 2)) + demand(2, 2, SIGMA_HOME(2)), 5, 5));
  }
  dqinc1::kzc = false;

  // s01051: 1 at CNTalleffir(i,r), good i being input i, in every row.
  zgmnz::eqnz = 0;
  run_block("S01051");
  EXPECT_EQ(block(179, 214), (std::vector<Entry>{{1, 1, 1}, {1, 2, 2}, {1, 3, 3}, {1, 4, 7}, {1, 5, 8},
                                                 {1, 6, 9}}));
}

// s01038 with one region: the export tax XTAXD(i,1,1) and the import tax MTAX(i,1,1) both fall on qxs(i,1,1).
TEST_F(TradeAndWelfare, WithOneRegionBothTradeTaxesOfAGoodMeetInOneEntry) {
  dqinc5::ssz(REGIONS) = 1;
  EVSCALFACT(1) = 3.0f;
  XTAXD(1, 1, 1) = 2.0f;
  MTAX(1, 1, 1) = 5.0f;
  MTAX(2, 1, 1) = 7.0f;  // XTAXD(2,1,1) is 0: only the import tax
  run_block("S01038");
  EXPECT_EQ(block(179, 25), (std::vector<Entry>{{-(0.01f * 3.0f * 2.0f) + -(0.01f * 3.0f * 5.0f), 1, 1},
                                                {-(0.01f * 3.0f * 7.0f), 2, 2}}));
}

// s01044, s01046, s01048 and s01050: one value at aosec(j), aoall(j,r), afsec(j) and afall(i,j,r), left out in all
// four where the elasticity of producer j is 1.
TEST_F(TradeAndWelfare, TheActivityEntriesOfTheTaxContributionAreEqualAndLeftOutTogether) {
  int value = 0;
  fill_distinct(EVSCALFACT, value);
  fill_distinct(IFTAX, value);
  for (float& sigma : SIGMA_INPUTS) sigma = 3.0f;
  SIGMA_INPUTS(2) = 1.0f;
  for (const std::string_view name : {"S01044", "S01046", "S01048", "S01050"}) run_block(name);
  // Row 5: good 2 of region 2.
  const float first = -(0.01f * EVSCALFACT(2) * IFTAX(2, 1, 2) * (3.0f - 1.0f));
  const float third = -(0.01f * EVSCALFACT(2) * IFTAX(2, 3, 2) * (3.0f - 1.0f));
  const float fourth = -(0.01f * EVSCALFACT(2) * IFTAX(2, 4, 2) * (3.0f - 1.0f));
  EXPECT_EQ(row_of(179, 72, 5), (std::vector<Entry>{{first, 5, 1}, {third, 5, 3}, {fourth, 5, 4}}));
  EXPECT_EQ(row_of(179, 74, 5), (std::vector<Entry>{{first, 5, 5}, {third, 5, 7}, {fourth, 5, 8}}));
  EXPECT_EQ(row_of(179, 79, 5), row_of(179, 72, 5));
  EXPECT_EQ(row_of(179, 81, 5), (std::vector<Entry>{{first, 5, 14}, {third, 5, 20}, {fourth, 5, 23}}));
}

// CNT_WEV_dpar, CONT_EV_pop and CONT_EV_alleffir_E, the first equations of group 23 with generated blocks, on
// distinct values; the groups before it only step over their records.
class WelfareContributions : public TradeAndWelfare {
 protected:
  static constexpr int kPreferences = 152, kPopulation = 153, kEndowmentTaxes = 178;

  WelfareContributions() { fill(); }

  // The sets resized, the coefficients allocated anew and filled as at the start.
  void allocate(int set, int size) {
    yarv_c6::ssdaac();
    resize_sets({{set, size}});
    yarv_c0::ssalac(true, status);
    describe_system();
    for (const StoredArray& array : coefficient_arrays) {
      if (array.allocated() && array.number != 83) array.fill(0.0f);
    }
    fill();
  }

  static void fill() {
    int value = 0;
    for (auto* array : {&INCOMEEV, &UTILELASEV, &UTILPRIVEV, &UTILGOVEV, &UTILSAVEEV, &UTILPRIV, &UTILGOV,
                        &UTILSAVE, &DPARPRIV, &DPARGOV, &DPARSAVE, &GOVEXP}) {
      fill_distinct(*array, value);
    }
    fill_distinct(EVSCALFACT, value);
    fill_distinct(ETAX, value);
    fill_distinct(PTAX, value);
    fill_distinct(SVA, value);
    fill_distinct(C00261, value);
    fill_distinct(C00321, value);
    fill_distinct(C00322, value);
    for (int j = 1; j <= size_of(PRODUCERS); ++j) {
      SIGMA_INPUTS(j) = 0.25f * static_cast<float>(j) + 0.625f;
      SIGMA_ENDW(j) = 0.75f * static_cast<float>(j) + 1.25f;
    }
  }

  static bool is_23(const equation::Group& group) { return group.driver == "M00023"; }
  void run_group_23() { run_groups(is_23, is_23); }

  // The tax term of endowment i in producer j of region r: the scale of the region first.
  static float t(int i, int j, int r) { return 0.01f * EVSCALFACT(r) * ETAX(i, j, r); }
};

// The logarithms of the utility quotients in CNT_WEV_dpar: a zero denominator is recorded at its first row,
// gives the logarithm 0 and is reported after the last row; a quotient that is not above zero is reported at
// once, even after a zero denominator, and its row is not handed over. Zeros are kept, so that every row
// handed over shows.
TEST_F(WelfareContributions, TheUtilityQuotientsOfThePreferenceContributionHaveTheirGuards) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string_view division = "E-Division by zero",
                         logarithm = "E-loge of zero or of a negative number";
  const struct {
    std::string_view name;
    std::function<void()> change;
    std::string_view routine;
    int variable;
    std::string_view text;
    int operation;          // `aritherror::errordivno`, or `aritherror::errorlogeno` for a logarithm
    int region;             // the index "r" recorded
    float value;            // `aritherror::errorrval1`
    std::vector<int> rows;  // of the failing block, handed over
  } cases[] = {
      {"UTILPRIV(2) = 0", [] { UTILPRIV(2) = 0.0f; }, "S01011", 116, division, 1, 2, UTILPRIVEV(2), {1, 2}},
      {"UTILPRIV(1) = UTILPRIV(2) = -0",
       [] {
         UTILPRIV(1) = -0.0f;
         UTILPRIV(2) = 0.0f;
       },
       "S01011",
       116,
       division,
       1,
       1,
       UTILPRIVEV(1),
       {1, 2}},
      {"UTILGOVEV(2) < 0",
       [] { UTILGOVEV(2) = -3.0f; },
       "S01012",
       117,
       logarithm,
       2,
       2,
       -3.0f / UTILGOV(2),
       {1}},
      {"UTILGOVEV(1) = -0", [] { UTILGOVEV(1) = -0.0f; }, "S01012", 117, logarithm, 2, 1, -0.0f, {}},
      {"UTILSAVE(1) = 0, UTILSAVEEV(2) < 0",
       [] {
         UTILSAVE(1) = 0.0f;
         UTILSAVEEV(2) = -1.0f;
       },
       "S01013",
       118,
       logarithm,
       3,
       2,
       -1.0f / UTILSAVE(2),
       {1}},
      {"UTILSAVE(2) = 0 under a NaN",
       [] {
         UTILSAVE(2) = 0.0f;
         UTILSAVEEV(2) = std::numeric_limits<float>::quiet_NaN();
       },
       "S01013",
       118,
       division,
       3,
       2,
       nan,
       {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto utilities = std::tuple(UTILPRIV, UTILGOV, UTILSAVE, UTILPRIVEV, UTILGOVEV, UTILSAVEEV);
    status.clear();
    restart_equations();
    take_trace();
    take_terminal();
    dqinc1::kzc = true;
    dqinc1::echo1 = true;
    c.change();
    run_group_23();
    const std::string echo = terminal();
    EXPECT_EQ(status.text(), c.text);
    EXPECT_EQ(last_of_trace(3), (std::vector<std::string>{"ZGIER", std::string(c.routine), "M00023"}));
    const bool is_log = c.text == logarithm;
    EXPECT_EQ(is_log ? aritherror::errorlogeno : aritherror::errordivno, c.operation);
    EXPECT_EQ(std::tuple(aritherror::numactiveind, aritherror::errorindval[0], aritherror::errorindsetno[0]),
              std::tuple(1, c.region, static_cast<int>(REGIONS)));
    EXPECT_EQ(same_text(aritherror::errorindname[0], "r"), true);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(aritherror::errorrval1));
    } else {
      EXPECT_EQ(aritherror::errorrval1, c.value);
      EXPECT_EQ(std::signbit(aritherror::errorrval1), std::signbit(c.value));
    }
    if (!is_log) {
      EXPECT_EQ(aritherror::errorrval2, 0.0f);
    }
    std::vector<int> rows;
    for (const Entry& entry : block(kPreferences, c.variable)) rows.push_back(std::get<1>(entry));
    EXPECT_EQ(rows, c.rows);
    // The rows with a zero denominator hold the product times the logarithm 0.
    if (!is_log) {
      EXPECT_EQ(std::get<0>(block(kPreferences, c.variable).back()), 0.0f);
    }
    // A failing block logs no count of its nonzeros, and nothing after it in the group runs.
    const std::size_t own = echo.rfind("Submatrix for variable '");
    ASSERT_NE(own, std::string::npos) << echo;
    EXPECT_THAT(echo.substr(own), Not(HasSubstr("nonzeros")));
    EXPECT_THAT(echo, Not(HasSubstr("Equation 'CONT_EV_pop'")));
    EXPECT_TRUE(block(kPopulation, 30).empty());
    std::tie(UTILPRIV, UTILGOV, UTILSAVE, UTILPRIVEV, UTILGOVEV, UTILSAVEEV) = utilities;
  }
}

// The preference rows hold a NaN that the guards let pass, and drop the entry of a quotient 1
// unless zeros are kept; the population rows are the scaled incomes.
TEST_F(WelfareContributions, PreferenceAndPopulationEntriesWorkedOutByHand) {
  UTILPRIV(1) = std::numeric_limits<float>::quiet_NaN();
  UTILSAVEEV(2) = UTILSAVE(2);
  // The logarithm's guard asks whether its argument is a NaN before it compares it with zero, so the NaN raises
  // no invalid-operation flag: arithmetic problems stay fatal, and none is found.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    restart_equations();
    dqinc1::kzc = keep;
    run_group_23();
    ASSERT_FALSE(status.failed()) << status.text() << terminal();
    EXPECT_EQ(qvbas1::numberarithmeticproblemsfound, 0);
    const std::vector<Entry> private_rows = block(kPreferences, 116);
    ASSERT_EQ(private_rows.size(), 2u);
    EXPECT_TRUE(std::isnan(std::get<0>(private_rows[0])));
    EXPECT_EQ(private_rows[1],
              Entry(0.01f * UTILELASEV(2) * INCOMEEV(2) * DPARPRIV(2) * std::log(UTILPRIVEV(2) / UTILPRIV(2)),
                    2, 2));
    const std::vector<Entry> saving_rows = block(kPreferences, 118);
    ASSERT_EQ(saving_rows.size(), keep ? 2u : 1u);
    EXPECT_EQ(saving_rows[0],
              Entry(0.01f * UTILELASEV(1) * INCOMEEV(1) * DPARSAVE(1) * std::log(UTILSAVEEV(1) / UTILSAVE(1)),
                    1, 1));
    if (keep) {
      EXPECT_EQ(saving_rows[1], Entry(0.0f, 2, 2));
    }
    const float income2 = INCOMEEV(2);
    EXPECT_EQ(block(kPopulation, 30),
              (std::vector<Entry>{{-(0.01f * INCOMEEV(1)), 1, 1}, {-(0.01f * income2), 2, 2}}));
  }
}

// CONT_EV_alleffir_E with input 1 at supply 4, where producer 1 is, so that the output tax of endowment 1 and
// the producer tax of producer 1 meet in one column of qo; the terms that meet in a column of qo, pfe, afecom
// or afeall are added where the first of them placed its entry.
TEST_F(WelfareContributions, TheEndowmentTaxTermsThatMeetInAColumnAreAdded) {
  dqinc6::ssmp(dqinc5::ssmpst(INPUTS_in_SUPPLIES)) = 4;
  PTAX(4, 1) = 0.0f;       // row (1,1) of qo then opens with the term of producer 1
  C00321(2, 2, 1) = 0.0f;  // row (2,1) of afecom then takes its own column last, from C00322
  run_group_23();
  ASSERT_FALSE(status.failed()) << status.text();
  // qo: -(E(r) * PTAX(q(i),r)) at qo(q(i),r), then -t(i,j,r) at qo(j + 3,r).
  EXPECT_EQ(row_of(kEndowmentTaxes, 14, 1),
            (std::vector<Entry>{
                {-t(1, 1, 1), 1, 4}, {-t(1, 2, 1), 1, 5}, {-t(1, 3, 1), 1, 6}, {-t(1, 4, 1), 1, 7}}));
  const float ptax = -(0.01f * EVSCALFACT(2) * PTAX(4, 2));
  EXPECT_EQ(
      row_of(kEndowmentTaxes, 14, 4),
      (std::vector<Entry>{
          {ptax + -t(1, 1, 2), 4, 11}, {-t(1, 2, 2), 4, 12}, {-t(1, 3, 2), 4, 13}, {-t(1, 4, 2), 4, 14}}));
  EXPECT_EQ(row_of(kEndowmentTaxes, 14, 2)[0], Entry(-(0.01f * EVSCALFACT(1) * PTAX(2, 1)), 2, 2));
  // pfe, row (2,1): t * K77 at pfe(2,j,1), then -((t * (K77 - K72)) * SVA(k,j,1)) at pfe(k,j,1), j outer.
  std::vector<Entry> pfe;
  for (int j = 1; j <= 4; ++j) pfe.emplace_back(t(2, j, 1) * SIGMA_ENDW(j), 2, 2 + 3 * (j - 1));
  for (int j = 1; j <= 4; ++j) {
    for (int k = 1; k <= 3; ++k) {
      const float term = -((t(2, j, 1) * (SIGMA_ENDW(j) - SIGMA_INPUTS(j))) * SVA(k, j, 1));
      if (k == 2) {
        std::get<0>(pfe[static_cast<std::size_t>(j - 1)]) += term;
      } else {
        pfe.emplace_back(term, 2, k + 3 * (j - 1));
      }
    }
  }
  EXPECT_EQ(row_of(kEndowmentTaxes, 15, 2), pfe);
  // afeall, row (2,1): (t * (K77 - K72)) * SVA(k,j,1) at afeall(k,j,1), then -((K77 - 1) * t) added at
  // afeall(2,j,1).
  std::vector<Entry> afeall;
  for (int j = 1; j <= 4; ++j) {
    for (int k = 1; k <= 3; ++k) {
      afeall.emplace_back((t(2, j, 1) * (SIGMA_ENDW(j) - SIGMA_INPUTS(j))) * SVA(k, j, 1), 2,
                          k + 3 * (j - 1));
    }
  }
  for (int j = 1; j <= 4; ++j) {
    std::get<0>(afeall[static_cast<std::size_t>(3 * (j - 1) + 1)]) += -((SIGMA_ENDW(j) - 1.0f) * t(2, j, 1));
  }
  EXPECT_EQ(row_of(kEndowmentTaxes, 88, 2), afeall);
  // afecom: C00321(i,k,r) at afecom(k), then C00322(i,r) added at afecom(i).
  EXPECT_EQ(row_of(kEndowmentTaxes, 85, 1),
            (std::vector<Entry>{
                {C00321(1, 1, 1) + C00322(1, 1), 1, 1}, {C00321(1, 2, 1), 1, 2}, {C00321(1, 3, 1), 1, 3}}));
  EXPECT_EQ(row_of(kEndowmentTaxes, 85, 2),
            (std::vector<Entry>{{C00321(2, 1, 1), 2, 1}, {C00321(2, 3, 1), 2, 3}, {C00322(2, 1), 2, 2}}));
  // ps, aosec, aoall, avasec and afesec, row (3,2), which is row 6.
  std::vector<Entry> ps, aosec, aoall, afesec;
  for (int j = 1; j <= 4; ++j) {
    const float activity = -((SIGMA_INPUTS(j) - 1.0f) * t(3, j, 2));
    ps.emplace_back(-(t(3, j, 2) * SIGMA_INPUTS(j)), 6, j + 3 + 7);
    aosec.emplace_back(activity, 6, j);
    aoall.emplace_back(activity, 6, j + 4);
    afesec.emplace_back(
        (((SIGMA_ENDW(j) - SIGMA_INPUTS(j)) * C00261(j, 2)) - (SIGMA_ENDW(j) - 1.0f)) * t(3, j, 2), 6, j);
  }
  EXPECT_EQ(row_of(kEndowmentTaxes, 13, 6), ps);
  EXPECT_EQ(row_of(kEndowmentTaxes, 72, 6), aosec);
  EXPECT_EQ(row_of(kEndowmentTaxes, 74, 6), aoall);
  EXPECT_EQ(row_of(kEndowmentTaxes, 75, 6), aosec);
  EXPECT_EQ(row_of(kEndowmentTaxes, 86, 6), afesec);
}

// CNTalleffir takes its 1 at the input that endowment i is, whatever keep-zero says, and none where its
// column is exogenous and not shocked; a region whose scale is 0 keeps only the afecom entries and the 1, and
// an input elasticity of 1 leaves out the equal activity entries of its producer together.
TEST_F(WelfareContributions, TheContributionItselfAndZeroTerms) {
  {
    int at = dqinc5::ssmpst(ENDOWMENTS_in_INPUTS);
    for (const int position : {2, 1, 3}) dqinc6::ssmp(at++) = position;
  }
  EVSCALFACT(2) = 0.0f;
  SIGMA_INPUTS(3) = 1.0f;
  form_right_hand_side();
  dqinc5::shenv(dqinc1::colbf(214) + 2, 1) = 'x';  // CNTalleffir(2,1), that endowment 1 of region 1 has
  run_group_23();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(block(kEndowmentTaxes, 214),
            (std::vector<Entry>{{1, 2, 1}, {1, 3, 3}, {1, 4, 8}, {1, 5, 7}, {1, 6, 9}}));
  for (const int variable : {13, 14, 15, 72, 74, 75, 86, 88}) {
    EXPECT_FALSE(row_of(kEndowmentTaxes, variable, 1).empty()) << variable;
    for (int row = 4; row <= 6; ++row)
      EXPECT_TRUE(row_of(kEndowmentTaxes, variable, row).empty()) << variable;
  }
  for (const int variable : {72, 74, 75}) {
    std::vector<int> columns;
    for (const Entry& entry : row_of(kEndowmentTaxes, variable, 1)) columns.push_back(std::get<2>(entry));
    EXPECT_EQ(columns, (std::vector<int>{1, 2, 4})) << variable;
  }
  EXPECT_EQ(row_of(kEndowmentTaxes, 85, 5),
            (std::vector<Entry>{
                {C00321(2, 1, 2), 5, 1}, {C00321(2, 2, 2) + C00322(2, 2), 5, 2}, {C00321(2, 3, 2), 5, 3}}));
}

// Empty sets: without regions no equation here has a row, without endowments CONT_EV_alleffir_E has none, and
// without producers its rows hold only the output tax of qo, the afecom entries and the 1; every block still
// reports its count and steps over its records.
TEST_F(WelfareContributions, EmptySetsLeaveNoRowsOrShortRows) {
  const struct {
    int set;
    std::vector<std::pair<int, int>> empty;  // blocks without an entry
    std::vector<std::pair<int, int>> kept;   // blocks with entries
  } cases[] = {
      {REGIONS, {{152, 116}, {152, 117}, {152, 118}, {153, 30}, {178, 13}, {178, 85}, {178, 214}}, {}},
      {ENDOWMENTS,
       {{178, 13}, {178, 14}, {178, 85}, {178, 88}, {178, 214}},
       {{152, 116}, {152, 118}, {153, 30}}},
      {PRODUCERS,
       {{178, 13}, {178, 15}, {178, 72}, {178, 74}, {178, 75}, {178, 86}, {178, 88}},
       {{178, 14}, {178, 85}, {178, 214}, {152, 117}}},
  };
  dqinc1::echo1 = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    const int size = dqinc5::ssz(c.set);
    allocate(c.set, 0);
    ASSERT_FALSE(status.failed()) << status.text();
    restart_equations();
    take_terminal();
    run_groups(is_23);
    ASSERT_FALSE(status.failed()) << status.text() << terminal();
    EXPECT_TRUE(at_section_after_equations());
    for (const auto& [equation, variable] : c.empty)
      EXPECT_TRUE(block(equation, variable).empty()) << variable;
    for (const auto& [equation, variable] : c.kept)
      EXPECT_FALSE(block(equation, variable).empty()) << variable;
    if (c.set == PRODUCERS) {
      EXPECT_EQ(row_of(178, 14, 2), (std::vector<Entry>{{-(0.01f * EVSCALFACT(1) * PTAX(2, 1)), 2, 2}}));
    }
    const std::string echo = take_terminal();
    EXPECT_THAT(echo, HasSubstr("Equation 'CONT_EV_alleffir_E'\n     Submatrix for variable 'ps'\n"
                                "     (Number of nonzeros is 0.)\n"));
    allocate(c.set, size);
  }
}

// CONT_EV_endwir(i,r) and CONT_EV_techr(r), the first two equations of group 24, on subset maps that are not the
// identity and that give another supply when taken in the other order: endowments 1 and 2 swap places among the
// inputs, inputs 2 and 3 among the supplies, so that endowments 1, 2, 3 are supplies 3, 1, 2; the margin is good 2.
class EndowmentAndTechnology : public TradeAndWelfare {
 protected:
  EndowmentAndTechnology() {
    const auto map = [](int subset, std::initializer_list<int> positions) {
      int at = dqinc5::ssmpst(subset);
      for (const int position : positions) dqinc6::ssmp(at++) = position;
    };
    map(ENDOWMENTS_in_INPUTS, {2, 1, 3});
    map(INPUTS_in_SUPPLIES, {1, 3, 2, 4, 5, 6});
    map(MARGINS_in_GOODS, {2});
    fill();
  }

  static void fill() {
    int value = 0;
    fill_distinct(EVSCALFACT, value);
    fill_distinct(VOA, value);
    fill_distinct(VIMS, value);
    fill_distinct(VVA, value);
    fill_distinct(VDFA, value);
    fill_distinct(VIFA, value);
    fill_distinct(VFA, value);
    fill_distinct(C00350, value);
  }

  void run_routines() {
    for (const std::string_view name :
         {"S01060", "S01061", "S01063", "S01064", "S01066", "S01067", "S01072", "S01076", "S01077"}) {
      run_block(name);
    }
  }

  static float scale(int r) { return 0.01f * EVSCALFACT(r); }
  static constexpr int kSupplyOfEndowment[] = {0, 3, 1, 2};
  static constexpr int kInputOfEndowment[] = {0, 2, 1, 3};
};

TEST_F(EndowmentAndTechnology, EntriesFollowTheSubsetMapsAndTheOrderOfTheLoops) {
  run_routines();
  std::vector<Entry> qo, pop, ams, aosec, aoall, avasec, afall, afeall, atm;
  for (int r = 1; r <= 2; ++r) {
    for (int i = 1; i <= 3; ++i) {
      const int supply = kSupplyOfEndowment[i];
      qo.emplace_back(-(scale(r) * VOA(supply, r)), i + 3 * (r - 1), supply + 7 * (r - 1));
      pop.emplace_back(scale(r) * VOA(supply, r), i + 3 * (r - 1), r);
    }
    for (int s = 1; s <= 2; ++s) {
      for (int i = 1; i <= 3; ++i) ams.emplace_back(-(scale(r) * VIMS(i, s, r)), r, i + 3 * (s - 1) + 6 * (r - 1));
    }
    for (int j = 1; j <= 4; ++j) {
      aosec.emplace_back(-(scale(r) * VOA(3 + j, r)), r, j);  // producer j is supply 3 + j
      aoall.emplace_back(-(scale(r) * VOA(3 + j, r)), r, j + 4 * (r - 1));
      avasec.emplace_back(-(scale(r) * VVA(j, r)), r, j);
      for (int i = 1; i <= 3; ++i) {
        afall.emplace_back(-((VIFA(i, j, r) + VDFA(i, j, r)) * scale(r)), r, i + 3 * (j - 1) + 12 * (r - 1));
        afeall.emplace_back(-(scale(r) * VFA(kInputOfEndowment[i], j, r)), r, i + 3 * (j - 1) + 12 * (r - 1));
      }
    }
    atm.emplace_back(C00350(1, r), r, 2);
  }
  EXPECT_EQ(block(183, 14), qo);
  EXPECT_EQ(block(183, 30), pop);
  EXPECT_EQ(block(184, 71), ams);
  EXPECT_EQ(block(184, 72), aosec);
  EXPECT_EQ(block(184, 74), aoall);
  EXPECT_EQ(block(184, 75), avasec);
  EXPECT_EQ(block(184, 81), afall);
  EXPECT_EQ(block(184, 88), afeall);
  EXPECT_EQ(block(184, 107), atm);
  for (std::size_t k = 0; k < qo.size(); ++k) EXPECT_EQ(std::get<0>(qo[k]), -std::get<0>(pop[k]));
}

// A zero scale factor leaves only the margins' entries in its row unless zeros are kept; a zero output value
// takes aosec and aoall out together; VIFA and VDFA that cancel take out afall; a value that is not a number stays.
TEST_F(EndowmentAndTechnology, ZerosAreLeftOutUnlessKeptAndValuesThatAreNotNumbersStay) {
  EVSCALFACT(2) = 0.0f;
  VOA(3 + 2, 1) = 0.0f;  // producer 2 in region 1
  VIFA(3, 4, 1) = -VDFA(3, 4, 1);
  VOA(kSupplyOfEndowment[2], 1) = std::numeric_limits<float>::quiet_NaN();
  const struct {
    bool keep;
    std::size_t techr_row2, endwir_rows;  // entries in row 2 of CONT_EV_techr, rows of CONT_EV_endwir with entries
    std::size_t aosec_row1, afall_row1;
  } cases[] = {{false, 1, 3, 3, 11}, {true, 6 + 4 + 4 + 4 + 12 + 12 + 1, 6, 4, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    dqinc1::kzc = c.keep;
    zgmnz::eqnz = 0;
    run_routines();
    std::size_t row2 = 0;
    for (const int variable : {71, 72, 74, 75, 81, 88, 107}) row2 += row_of(184, variable, 2).size();
    EXPECT_EQ(row2, c.techr_row2);
    EXPECT_EQ(row_of(184, 107, 2), (std::vector<Entry>{{C00350(1, 2), 2, 2}}));
    EXPECT_EQ(block(183, 14).size(), c.endwir_rows);
    EXPECT_EQ(block(183, 30).size(), c.endwir_rows);
    const std::vector<Entry> aosec = row_of(184, 72, 1), aoall = row_of(184, 74, 1);
    ASSERT_EQ(aosec.size(), c.aosec_row1);
    ASSERT_EQ(aoall.size(), c.aosec_row1);
    for (std::size_t k = 0; k < aosec.size(); ++k) {
      EXPECT_EQ(std::get<0>(aosec[k]), std::get<0>(aoall[k]));
      EXPECT_EQ(std::get<2>(aosec[k]), std::get<2>(aoall[k]));  // j, and (j,1) is j in region 1
    }
    EXPECT_EQ(c.keep, std::get<2>(aosec[1]) == 2);
    const std::vector<Entry> afall = row_of(184, 81, 1);
    ASSERT_EQ(afall.size(), c.afall_row1);
    EXPECT_EQ(c.keep, std::get<2>(afall.back()) == 12);  // (3,4,1)
    // Row (2,1) of CONT_EV_endwir: NaN at qo(1,1) and at pop(1).
    const std::vector<Entry> qo = row_of(183, 14, 2), pop = row_of(183, 30, 2);
    ASSERT_EQ(qo.size(), 1u);
    ASSERT_EQ(pop.size(), 1u);
    EXPECT_TRUE(std::isnan(std::get<0>(qo[0])));
    EXPECT_EQ(std::get<2>(qo[0]), 1);
    EXPECT_TRUE(std::isnan(std::get<0>(pop[0])));
  }
}

// The margin's place among the goods is the column of atm, which the value does not need: it is looked up only
// for an entry that is kept. The map is made to begin past the end of the subset maps, so that looking it up would
// stop the run; with every entry of C00350 zero nothing is looked up, and the rows are handed over empty.
TEST_F(EndowmentAndTechnology, TheColumnOfTheMarginIsLookedUpOnlyForAKeptEntry) {
  for (int r = 1; r <= 2; ++r) C00350(1, r) = 0.0f;
  dqinc5::ssmpst(MARGINS_in_GOODS) = static_cast<int>(dqinc6::ssmp.size()) + 1;
  run_block("S01077");
  EXPECT_TRUE(block(184, 107).empty());
}

// An empty set leaves the equations it ranges over without rows and the blocks that sum over it without entries;
// every block of the group still reports its count and steps over its records.
TEST_F(EndowmentAndTechnology, EmptySetsLeaveNoRowsOrEmptyRows) {
  const struct {
    std::map<int, int> sizes;
    std::vector<int> empty;  // variables of the nine blocks that have no entry
  } cases[] = {
      {{{ENDOWMENTS, 0}}, {14, 30, 88}},
      {{{REGIONS, 0}}, {14, 30, 71, 72, 74, 75, 81, 88, 107}},
      {{{GOODS, 0}, {MARGINS, 0}}, {71, 81, 107}},  // the margins are goods
      {{{PRODUCERS, 0}}, {72, 74, 75, 81, 88}},
      {{{MARGINS, 0}}, {107}},
  };
  const std::vector<std::pair<int, int>> blocks{{183, 14}, {183, 30}, {184, 71}, {184, 72}, {184, 74},
                                                {184, 75}, {184, 81}, {184, 88}, {184, 107}};
  const auto allocate = [this](const std::map<int, int>& sizes) {
    yarv_c6::ssdaac();
    resize_sets(sizes);
    yarv_c0::ssalac(true, status);
    describe_system();
    for (const StoredArray& array : coefficient_arrays) {
      if (array.allocated() && array.number != 83) array.fill(0.0f);
    }
    fill();
  };
  dqinc1::echo1 = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizes.begin()->first);
    std::map<int, int> sizes;
    for (const auto& item : c.sizes) sizes[item.first] = dqinc5::ssz(item.first);
    allocate(c.sizes);
    ASSERT_FALSE(status.failed()) << status.text();
    restart_equations();
    take_terminal();
    run_groups([](const equation::Group& group) { return group.driver == "M00024"; });
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_TRUE(at_section_after_equations());
    const std::string echo = take_terminal();
    for (const auto& [equation, variable] : blocks) {
      const bool empty = std::ranges::find(c.empty, variable) != c.empty.end();
      EXPECT_EQ(block(equation, variable).empty(), empty) << equation << ' ' << variable;
    }
    const std::size_t endwir = echo.find("Equation 'CONT_EV_endwir'\n");
    ASSERT_NE(endwir, std::string::npos) << echo;
    const bool no_rows = c.sizes.contains(ENDOWMENTS) || c.sizes.contains(REGIONS);
    const std::string counts = no_rows ? "0" : "6";
    const std::string endwir_echo =
        concat("Equation 'CONT_EV_endwir'\n     Submatrix for variable 'qo'\n     (Number of nonzeros is ", counts,
               ".)\n     Submatrix for variable 'pop'\n     (Number of nonzeros is ", counts,
               ".)\n     Submatrix for variable 'ev_endowment'\n     (Number of nonzeros is ", counts, ".)\n");
    EXPECT_EQ(echo.substr(endwir, endwir_echo.size()), endwir_echo);
    const std::string techr = echo.substr(echo.find("Equation 'CONT_EV_techr'\n"));
    EXPECT_EQ(occurrences(techr.substr(0, techr.find("Equation '", 1)), "(Number of nonzeros is "), 19);
    allocate(sizes);
  }
}

// CONT_EV_tech_aor to EXPPRICE_MARG, the last eight equations of group 24, on subset maps that are not the identity:
// endowments 1 and 2 swap places among the inputs, the two margins are goods 3 and 1 (so that the columns of atm
// fall in the order of the margins, not in ascending order), goods 1, 2, 3 are producers 2, 3, 1 and producer j is
// supply 3 + j, so that the margins' supplies are 4 and 5 only when the three maps are followed in turn.
class TechnologyAndExportPrices : public TradeAndWelfare {
 protected:
  TechnologyAndExportPrices() {
    allocate({{MARGINS, 2}});
    const auto map = [](int subset, std::initializer_list<int> positions) {
      int at = dqinc5::ssmpst(subset);
      for (const int position : positions) dqinc6::ssmp(at++) = position;
    };
    map(ENDOWMENTS_in_INPUTS, {2, 1, 3});
    map(MARGINS_in_GOODS, {3, 1});
    map(GOODS_in_PRODUCERS, {2, 3, 1});
  }

  // The arrays laid out anew on the given sizes, every coefficient that the blocks read distinct and nonzero.
  void allocate(const std::map<int, int>& sizes) {
    yarv_c6::ssdaac();
    resize_sets(sizes);
    yarv_c0::ssalac(true, status);
    describe_system();
    for (const StoredArray& array : coefficient_arrays) {
      if (array.allocated() && array.number != 83) array.fill(0.0f);
    }
    int value = 0;
    fill_distinct(EVSCALFACT, value);
    fill_distinct(VOA, value);
    fill_distinct(VFA, value);
    fill_distinct(VVA, value);
    fill_distinct(VDFA, value);
    fill_distinct(VIFA, value);
    fill_distinct(VIMS, value);
    fill_distinct(VDEP, value);
    fill_distinct(SX_IRS, value);
    fill_distinct(C00340, value);
    fill_distinct(C00341, value);
    fill_distinct(C00354, value);
  }

  void run_routines() {
    for (const std::string_view name : {"S01082", "S01084", "S01089", "S01091", "S01097", "S01099", "S01104",
                                        "S01106", "S01107", "S01109", "S01110", "S01111", "S01112"}) {
      run_block(name);
    }
  }

  static float scale(int r) { return 0.01f * EVSCALFACT(r); }
  static constexpr int kGoodOfMargin[] = {0, 3, 1};
  static constexpr int kSupplyOfMargin[] = {0, 4, 5};  // margin 1: good 3, producer 1; margin 2: good 1, producer 2
  static constexpr int kInputOfEndowment[] = {0, 2, 1, 3};

  // Equation serial numbers.
  static constexpr int kOutput = 185, kEndowment = 187, kValueAdded = 189, kInput = 191, kMargin = 193,
                       kImport = 195, kCapital = 197, kExportPrice = 198;
};

TEST_F(TechnologyAndExportPrices, EntriesFollowTheSubsetMapsAndTheOrderOfTheLoops) {
  run_routines();
  std::vector<Entry> aosec, aoall, afeall, avasec, afall, atm, ams, kb, pop, pm, tx, txs, px_ir;
  for (int r = 1; r <= 2; ++r) {
    for (int j = 1; j <= 4; ++j) {
      aosec.emplace_back(-(scale(r) * VOA(3 + j, r)), r, j);
      aoall.emplace_back(-(scale(r) * VOA(3 + j, r)), r, j + 4 * (r - 1));
      avasec.emplace_back(-(scale(r) * VVA(j, r)), r, j);
      for (int i = 1; i <= 3; ++i) {
        afeall.emplace_back(-(scale(r) * VFA(kInputOfEndowment[i], j, r)), r, i + 3 * (j - 1) + 12 * (r - 1));
        afall.emplace_back(-((VIFA(i, j, r) + VDFA(i, j, r)) * scale(r)), r, i + 3 * (j - 1) + 12 * (r - 1));
      }
    }
    for (int m = 1; m <= 2; ++m) atm.emplace_back(C00354(m, r), r, kGoodOfMargin[m]);
    for (int s = 1; s <= 2; ++s) {
      for (int i = 1; i <= 3; ++i) ams.emplace_back(-(scale(r) * VIMS(i, s, r)), r, i + 3 * (s - 1) + 6 * (r - 1));
    }
    kb.emplace_back(scale(r) * VDEP(r), r, r);
    pop.emplace_back(-(scale(r) * VDEP(r)), r, r);
    for (int m = 1; m <= 2; ++m) {
      const int row = m + 2 * (r - 1), good = kGoodOfMargin[m];
      pm.emplace_back(C00340(m, r), row, kSupplyOfMargin[m] + 7 * (r - 1));
      tx.emplace_back(C00341(m, r), row, good + 3 * (r - 1));
      for (int s = 1; s <= 2; ++s) txs.emplace_back(SX_IRS(good, r, s), row, good + 3 * (r - 1) + 6 * (s - 1));
      px_ir.emplace_back(1.0f, row, good + 3 * (r - 1));
    }
  }
  EXPECT_EQ(block(kOutput, 72), aosec);
  EXPECT_EQ(block(kOutput, 74), aoall);
  EXPECT_EQ(block(kEndowment, 88), afeall);
  EXPECT_EQ(block(kValueAdded, 75), avasec);
  EXPECT_EQ(block(kInput, 81), afall);
  EXPECT_EQ(block(kMargin, 107), atm);
  EXPECT_EQ(block(kImport, 71), ams);
  EXPECT_EQ(block(kCapital, 22), kb);
  EXPECT_EQ(block(kCapital, 30), pop);
  EXPECT_EQ(block(kExportPrice, 5), pm);
  EXPECT_EQ(block(kExportPrice, 100), tx);
  EXPECT_EQ(block(kExportPrice, 101), txs);
  EXPECT_EQ(block(kExportPrice, 233), px_ir);
  for (int r = 1; r <= 2; ++r) EXPECT_EQ(std::get<0>(kb[r - 1]), -std::get<0>(pop[r - 1]));
}

// A zero scale factor empties its row of every entry but the margins'; a zero output value takes aosec and aoall
// out together, VIFA and VDFA that cancel take out afall, a zero share a txs entry and a zero C00340 the pm entry of
// its row; the constant 1 of px_ir stays in every row. All of them come back when zeros are kept. A depreciation
// that is not a number stays in kb and pop.
TEST_F(TechnologyAndExportPrices, ZerosAreLeftOutUnlessKeptAndTheConstantStays) {
  EVSCALFACT(2) = 0.0f;
  VOA(3 + 2, 1) = 0.0f;  // producer 2 in region 1
  VIFA(3, 4, 1) = -VDFA(3, 4, 1);
  SX_IRS(kGoodOfMargin[1], 1, 2) = 0.0f;
  C00340(2, 1) = 0.0f;
  VDEP(1) = std::numeric_limits<float>::quiet_NaN();
  const struct {
    bool keep;
    std::size_t row2;  // entries of region 2 in the blocks that the scale factor weights
    std::size_t aosec_row1, afall_row1, txs_row1, pm;
  } cases[] = {{false, 0, 3, 11, 1, 3}, {true, 4 + 4 + 12 + 4 + 12 + 6 + 1 + 1, 4, 12, 2, 4}};
  const std::pair<int, int> scaled[] = {{kOutput, 72},  {kOutput, 74}, {kEndowment, 88}, {kValueAdded, 75},
                                        {kInput, 81},   {kImport, 71}, {kCapital, 22},   {kCapital, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    dqinc1::kzc = c.keep;
    zgmnz::eqnz = 0;
    run_routines();
    std::size_t row2 = 0;
    for (const auto& [equation, variable] : scaled) {
      for (const Entry& entry : row_of(equation, variable, 2)) {
        ++row2;
        EXPECT_EQ(std::get<0>(entry), 0.0f);
        EXPECT_EQ(std::signbit(std::get<0>(entry)), variable != 22) << variable;  // kb alone is not negated
      }
    }
    EXPECT_EQ(row2, c.row2);
    EXPECT_EQ(row_of(kMargin, 107, 2), (std::vector<Entry>{{C00354(1, 2), 2, 3}, {C00354(2, 2), 2, 1}}));

    const std::vector<Entry> aosec = row_of(kOutput, 72, 1), aoall = row_of(kOutput, 74, 1);
    ASSERT_EQ(aosec.size(), c.aosec_row1);
    ASSERT_EQ(aoall.size(), c.aosec_row1);
    for (std::size_t k = 0; k < aosec.size(); ++k) {
      EXPECT_EQ(std::get<0>(aosec[k]), std::get<0>(aoall[k]));
      EXPECT_EQ(std::get<2>(aosec[k]), std::get<2>(aoall[k]));  // j, and (j,1) is j in region 1
    }
    EXPECT_EQ(c.keep, std::get<2>(aosec[1]) == 2);
    const std::vector<Entry> afall = row_of(kInput, 81, 1);
    ASSERT_EQ(afall.size(), c.afall_row1);
    EXPECT_EQ(c.keep, std::get<2>(afall.back()) == 12);  // (3,4,1)

    const std::vector<Entry> txs = row_of(kExportPrice, 101, 1);
    ASSERT_EQ(txs.size(), c.txs_row1);
    EXPECT_EQ(txs.front(), Entry(SX_IRS(3, 1, 1), 1, 3));
    EXPECT_EQ(block(kExportPrice, 5).size(), c.pm);
    EXPECT_EQ(block(kExportPrice, 233).size(), 4u);

    for (const int variable : {22, 30}) {
      const std::vector<Entry> row1 = row_of(kCapital, variable, 1);
      ASSERT_EQ(row1.size(), 1u);
      EXPECT_TRUE(std::isnan(std::get<0>(row1[0]))) << variable;
    }
  }
}

// The constant 1 of px_ir goes to the right-hand side with a shocked column and is dropped with an exogenous one,
// like every other entry of the row.
TEST_F(TechnologyAndExportPrices, TheConstantOfTheExportPriceMeetsTheStatusOfItsColumn) {
  using namespace dqinc5;
  form_right_hand_side();
  const int px_ir = dqinc1::colbf(233), tx = dqinc1::colbf(100);
  shenv(px_ir + 3, 1) = 'x';  // px_ir(3,1), of row (1,1)
  shenv(tx + 3, 1) = 'x';     // tx(3,1), of the same row
  shenv(px_ir + 4, 1) = 's';  // px_ir(1,2), of row (2,2)
  xshock(px_ir + 4) = 4.0f;
  run_block("S01110");
  run_block("S01112");
  EXPECT_EQ(block(kExportPrice, 233), (std::vector<Entry>{{1, 2, 1}, {1, 3, 6}}));
  EXPECT_EQ(block(kExportPrice, 100), (std::vector<Entry>{{C00341(2, 1), 2, 1}, {C00341(1, 2), 3, 6},
                                                           {C00341(2, 2), 4, 4}}));
  EXPECT_EQ(cumcol(dqinc1::rowbf(kExportPrice) + 4, 1), 4.0f);
  EXPECT_EQ(cumcol(dqinc1::rowbf(kExportPrice) + 1, 1), 0.0f);
}

// An empty set leaves the equations that range over it without rows and the blocks that sum over it without
// entries; every block still reports its count and steps over its records, so group 25 finds its own.
TEST_F(TechnologyAndExportPrices, EmptySetsLeaveNoRowsOrEmptyRows) {
  const std::vector<std::pair<int, int>> blocks{{kOutput, 72},     {kOutput, 74},      {kEndowment, 88},
                                                {kValueAdded, 75}, {kInput, 81},       {kMargin, 107},
                                                {kImport, 71},     {kCapital, 22},     {kCapital, 30},
                                                {kExportPrice, 5}, {kExportPrice, 100}, {kExportPrice, 101},
                                                {kExportPrice, 233}};
  const struct {
    int set;
    std::vector<int> empty;               // variables of the blocks above that have no entry
    std::vector<std::string_view> zeros;  // equations all of whose blocks count no entry
  } cases[] = {
      {REGIONS, {72, 74, 88, 75, 81, 107, 71, 22, 30, 5, 100, 101, 233},
       {"CONT_EV_tech_aor", "CONT_EV_tech_afer", "CONT_EV_tech_avar", "CONT_EV_tech_afr", "CONT_EV_tech_atrr",
        "CONT_EV_tech_amsr", "CONT_EV_kbr", "EXPPRICE_MARG"}},
      {PRODUCERS, {72, 74, 88, 75, 81}, {}},
      {MARGINS, {107, 5, 100, 101, 233}, {"EXPPRICE_MARG"}},
  };
  const auto echo_of = [](const std::string& echo, std::string_view equation) {
    const std::size_t start = echo.find(concat("Equation '", equation, "'\n"));
    if (start == std::string::npos) return std::string();
    return echo.substr(start, echo.find("Equation '", start + 1) - start);
  };
  dqinc1::echo1 = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    const int size = dqinc5::ssz(c.set);
    allocate({{c.set, 0}});
    ASSERT_FALSE(status.failed()) << status.text();
    restart_equations();
    take_terminal();
    run_groups([](const equation::Group& group) { return group.driver == "M00024"; });
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_TRUE(at_section_after_equations());
    const std::string echo = take_terminal();
    for (const auto& [equation, variable] : blocks) {
      const bool empty = std::ranges::find(c.empty, variable) != c.empty.end();
      EXPECT_EQ(block(equation, variable).empty(), empty) << equation << ' ' << variable;
    }
    for (const std::string_view equation : c.zeros) {
      const std::string part = echo_of(echo, equation);
      EXPECT_GT(occurrences(part, "Submatrix for variable '"), 0) << equation;
      EXPECT_EQ(occurrences(part, "(Number of nonzeros is 0.)"), occurrences(part, "Submatrix for variable '"))
          << part;
    }
    allocate({{c.set, size}});
  }
}

// Group 19 on its own, with every coefficient that its blocks read filled, the groups before it stepping over
// their records.
class WorldTrade : public TradeAndWelfare {
 protected:
  WorldTrade() {
    int value = 0;
    fill_distinct(GMSHR, value);
    fill_distinct(C00173, value);
    fill_distinct(VST, value);
    fill_distinct(C00190, value);
    fill_distinct(C00171, value);
    fill_distinct(C00191, value);
    fill_distinct(C00193, value);
    fill_distinct(REGINV, value);
    fill_distinct(GDP, value);
    for (auto* array : {&C00331, &C00332, &C00333, &C00334}) fill_distinct(*array, value);
    fill_distinct(VXWCOMMOD, value);
    fill_distinct(VXWLD, value);
    fill_distinct(C00377, value);
    fill_distinct(C00378, value);
    fill_distinct(C00349, value);
    fill_distinct(C00379, value);
    fill_distinct(VIWCOMMOD, value);
    fill_distinct(VOW, value);
    fill_distinct(VWOW, value);
    fill_distinct(VGA, value);
    fill_distinct(C00222, value);
    fill_distinct(C00223, value);
    fill_distinct(VFA, value);
    fill_distinct(SIGMA_INPUTS, value);
    fill_distinct(VPA, value);
    fill_distinct(EY, value);
    fill_distinct(EP, value);
    fill_distinct(C00219, value);
    fill_distinct(C00220, value);
    fill_distinct(C00221, value);
    fill_distinct(VWOU, value);
    for (const equation::Group* group : own_groups()) {
      if (group->driver != "M00019") continue;
      for (const equation::Block& item : group->blocks) {
        if (const auto* generic = std::get_if<equation::Generic>(&item)) {
          blocks.emplace_back(generic->equation_number, generic->variable_number);
        } else if (const auto* computed = std::get_if<equation::Computed>(&item)) {
          blocks.emplace_back(computed->source.equation_number, computed->source.variable_number);
        }
      }
    }
  }

  // From the records after "BEQS", with an empty store: every group up to 19, only 19 computing.
  void run_to_group19() {
    zgmnz::eqnz = 0;
    posfil(context.axsun, "BEQS", status);
    const auto is_19 = [](const equation::Group& group) { return group.driver == "M00019"; };
    run_groups(is_19, is_19);
  }

  // The groups after 19 step over their records, which must follow group 19's, to the end of the equations.
  bool group19_consumed_its_records() {
    bool after = false;
    for (const equation::Group* group : equation::described_groups()) {
      if (after) equation::run_group(*group, context, shock_file, status, {.compute = false});
      if (status.failed()) return false;
      after = after || group->driver == "M00019";
    }
    return at_section_after_equations();
  }

  std::vector<std::pair<int, int>> blocks;  // (equation, variable) of group 19's blocks, in call order
};

TEST_F(WorldTrade, EveryBlockIsCalledInItsPlace) {
  ASSERT_EQ(blocks.size(), 60u);
  run_to_group19();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(group19_consumed_its_records()) << status.text();
  for (const auto& [equation, variable] : blocks) {
    EXPECT_FALSE(block(equation, variable).empty()) << equation << ' ' << variable;
  }
  // The scalar world exports in VWLDEX, the equation's only row: the coefficient at the variable's only column.
  EXPECT_EQ(block(108, 149), (std::vector<Entry>{{VXWLD(1), 1, 1}}));
  // Equation 103 has no block in the group.
  for (int k = 1; k <= zgmnz::eqnz; ++k) EXPECT_NE((zgmnz::eqrow(k) - 1) / kRowsApart + 1, 103);
}

// The blocks of a variable that is not needed add nothing and still consume their records; the others are as they
// were. pm has a computed block in five of the equations; vxwfob two computed and two generic ones.
TEST_F(WorldTrade, AVariableThatIsNotNeededLeavesOnlyItsOwnBlocksEmpty) {
  dqinc1::echo1 = true;
  run_to_group19();
  ASSERT_FALSE(status.failed()) << status.text();
  std::map<std::pair<int, int>, std::vector<Entry>> all;
  for (const std::pair<int, int>& key : blocks) all[key] = block(key.first, key.second);
  const std::string echo = take_terminal();
  EXPECT_EQ(occurrences(echo, " \n  Equation 'VREGEX_ir_NMRG'\n     Submatrix for variable 'pm'\n"), 1) << echo;
  EXPECT_EQ(occurrences(echo, "Submatrix for variable 'vxwfob'"), 4);

  for (const auto& [variable, name, skipped] : {std::tuple(5, "'pm'", 5), std::tuple(133, "'vxwfob'", 4)}) {
    SCOPED_TRACE(name);
    dqinc1::smnd = filled(dqinc1::numvc, 'y');
    dqinc1::smnd(variable) = 'n';
    run_to_group19();
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_TRUE(group19_consumed_its_records()) << status.text();
    int empty = 0;
    for (const std::pair<int, int>& key : blocks) {
      if (key.second == variable) {
        EXPECT_TRUE(block(key.first, key.second).empty()) << key.first;
        ++empty;
      } else {
        EXPECT_EQ(block(key.first, key.second), all[key]) << key.first << ' ' << key.second;
      }
    }
    EXPECT_EQ(empty, skipped);
    const std::string skipping = take_terminal();
    EXPECT_THAT(skipping, Not(HasSubstr(std::string("variable ") + name)));
    EXPECT_EQ(occurrences(skipping, " \n  Equation '"), 11);  // the headers are the driver's, whatever is needed
  }
}

// The last block of the group fails in its second row: the blocks before it have all counted their entries, and
// the driver is traced after the generic routine.
TEST_F(WorldTrade, AFailureInTheLastBlockIsTracedThroughTheDriver) {
  run_to_group19();
  ASSERT_FALSE(status.failed()) << status.text();
  const int all = zgmnz::eqnz;
  const int last = static_cast<int>(block(113, 152).size());  // v_use in VWLDOUTUSE, one entry a row
  ASSERT_EQ(last, 3);
  e2wk.used = false;  // entries past the store's capacity are only counted
  zgmnz::eqnz = 0;
  posfil(context.axsun, "BEQS", status);
  const int before_last = all - last;
  for (const equation::Group* group : equation::described_groups()) {
    if (group->driver == "M00019") zgmnz::eqnz = machine::max_int - before_last - 1;
    equation::run_group(*group, context, shock_file, status, {.compute = group->driver == "M00019"});
    if (status.failed() || group->driver == "M00019") break;
  }
  EXPECT_EQ(status.text(), "E-MMNZ too large");
  EXPECT_EQ(zgmnz::eqnz, machine::max_int);  // every earlier entry and the last block's first row
  const std::vector<std::string> trace = last_of_trace(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"ZGCSM2", "M00019"}));
}

// What a driver checks and fetches for a generic block before it calls zgcsm2 is its own: a failure there is
// traced through the driver alone, since zgcsm2 has not run. A variable beyond the variable table is refused, and a
// coefficient that the storage does not hold is not found.
TEST_F(WorldTrade, AGenericBlockThatTheDriverCannotHandOverIsTracedThroughTheDriverAlone) {
  const equation::Group* group19 = nullptr;
  for (const equation::Group* group : own_groups()) {
    if (group->driver == "M00019") group19 = group;
  }
  ASSERT_NE(group19, nullptr);
  const int variables = dqinc1::numvc;
  // QGDP_r's first generic block is q_margin_sales, variable 28; its computed blocks before it are of variables
  // 5, 8 and 25.
  const equation::Block unknown_coefficient[] = {equation::Generic{102, 28, 9999}};
  const struct {
    std::string_view name;
    equation::Group group;
    int variables;
    std::string_view status;
    std::vector<std::string> trace;
  } cases[] = {
      {"variable beyond the table", *group19, 27, "E-Tables have fewer equations or variables than the blocks",
       {"M00019"}},
      {"unknown coefficient", {"M00019", unknown_coefficient}, variables, "E-Unexpected CSNO", {"SSCTP", "M00019"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    status.clear();
    zgmnz::eqnz = 0;
    posfil(context.axsun, "BEQS", status);
    const auto is_18 = [](const equation::Group& group) { return group.driver == "M00018"; };
    run_groups([](const equation::Group&) { return false; }, is_18);
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    dqinc1::numvc = c.variables;
    equation::run_group(c.group, context, shock_file, status);
    dqinc1::numvc = variables;
    EXPECT_EQ(status.text(), c.status);
    std::vector<std::string> trace = take_trace();
    for (std::string& name : trace) name.erase(name.find_last_not_of(' ') + 1);
    EXPECT_EQ(trace, c.trace);
  }
}

// VWLDOUTUSE(i), pp: -VPA(i,s) at pp(i,s), then -(VPA(i,s) * EP(i,k,s)) over every good k, which meets the first
// term where k = i and is added to it there. A zero VPA(2,1) leaves row 2 without entries in region 1.
TEST_F(WorldTrade, ThePrivateDemandOfAGoodMeetsItsOwnPriceElasticityInOneEntry) {
  VPA(2, 1) = 0.0f;
  run_block("S00836");
  const auto pp = [](int good, int region) { return good + 3 * (region - 1); };
  const auto own = [](int i, int s) { return -VPA(i, s) + -(VPA(i, s) * EP(i, i, s)); };
  const auto cross = [](int i, int k, int s) { return -(VPA(i, s) * EP(i, k, s)); };
  EXPECT_EQ(row_of(113, 56, 1), (std::vector<Entry>{{own(1, 1), 1, pp(1, 1)},
                                                    {own(1, 2), 1, pp(1, 2)},
                                                    {cross(1, 2, 1), 1, pp(2, 1)},
                                                    {cross(1, 3, 1), 1, pp(3, 1)},
                                                    {cross(1, 2, 2), 1, pp(2, 2)},
                                                    {cross(1, 3, 2), 1, pp(3, 2)}}));
  EXPECT_EQ(row_of(113, 56, 2), (std::vector<Entry>{{own(2, 2), 2, pp(2, 2)},
                                                    {cross(2, 1, 2), 2, pp(1, 2)},
                                                    {cross(2, 3, 2), 2, pp(3, 2)}}));
  EXPECT_EQ(row_of(113, 56, 3).size(), 6u);
}

// With the right-hand side formed, an exogenous column that is not shocked takes no entry from either term of the
// pp block of VWLDOUTUSE: pp(1,1) is the own column of row 1, met by both terms there, and a cross column of row 3.
TEST_F(WorldTrade, AnExogenousPriceColumnTakesNoEntryFromEitherTermOfThePrivateDemand) {
  form_right_hand_side();
  const auto pp = [](int good, int region) { return good + 3 * (region - 1); };
  dqinc5::shenv(dqinc1::colbf(56) + pp(1, 1), 1) = 'x';
  run_block("S00836");
  ASSERT_FALSE(status.failed()) << status.text();
  const auto own = [](int i, int s) { return -VPA(i, s) + -(VPA(i, s) * EP(i, i, s)); };
  const auto cross = [](int i, int k, int s) { return -(VPA(i, s) * EP(i, k, s)); };
  EXPECT_EQ(row_of(113, 56, 1), (std::vector<Entry>{{own(1, 2), 1, pp(1, 2)},
                                                    {cross(1, 2, 1), 1, pp(2, 1)},
                                                    {cross(1, 3, 1), 1, pp(3, 1)},
                                                    {cross(1, 2, 2), 1, pp(2, 2)},
                                                    {cross(1, 3, 2), 1, pp(3, 2)}}));
  EXPECT_EQ(row_of(113, 56, 3), (std::vector<Entry>{{own(3, 1), 3, pp(3, 1)},
                                                    {own(3, 2), 3, pp(3, 2)},
                                                    {cross(3, 2, 1), 3, pp(2, 1)},
                                                    {cross(3, 1, 2), 3, pp(1, 2)},
                                                    {cross(3, 2, 2), 3, pp(2, 2)}}));
}

// A zero government expenditure in region 1 fails the pm block of VWLDOUTUSE after its rows: each of its three
// rows is handed over, those of region 1 with the quotient 1, and the group ends there.
TEST_F(WorldTrade, AZeroGovernmentExpenditureEndsTheGroupAfterTheRowsOfWorldUse) {
  GOVEXP(1) = 0.0f;
  dqinc5::stnm(REGIONS) = "REGIONS";  // which the report of the failure names
  dqinc5::stnm(GOODS) = "GOODS";
  run_to_group19();
  EXPECT_EQ(status.text(), "E-Division by zero");
  EXPECT_EQ(last_of_trace(3), (std::vector<std::string>{"ZGIER", "S00829", "M00019"}));
  const std::vector<Entry> pm = block(113, 5);
  ASSERT_FALSE(pm.empty());
  EXPECT_EQ(std::get<1>(pm.back()), 3);
  // Row 1, good 1 of region 1: the own share, then the demand of good 1 with the quotient 1.
  EXPECT_EQ(row_of(113, 5, 1).front(), Entry(C00222(1, 1) + 1.0f * (1.0f - GMSHR(1, 1)), 1, 4));
  EXPECT_TRUE(block(113, 8).empty());
  EXPECT_TRUE(block(113, 152).empty());
}

// The report of the division by zero and the echo of each block are made on the heap after the rows:
// whichever of those allocations is refused, group 19 fails as a lack of memory traced through its driver,
// never past it.
TEST_F(WorldTrade, ALackOfMemoryAroundAZeroGovernmentExpenditureIsTracedThroughGroup19) {
  GOVEXP(1) = 0.0f;
  dqinc5::stnm(REGIONS) = "REGIONS";
  dqinc5::stnm(GOODS) = "GOODS";
  dqinc1::echo1 = true;
  const auto is_18 = [](const equation::Group& group) { return group.driver == "M00018"; };
  restart_equations();
  run_groups([](const equation::Group&) { return false; }, is_18);
  m00019(context, shock_file, status);
  ASSERT_EQ(status.text(), "E-Division by zero");  // with all the memory it asks for
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    ASSERT_TRUE(restart_after("M00018")) << status.text();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { m00019(context, shock_file, status); });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(concat("refused size ", std::to_string(size)));
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(status.failed());
    const std::vector<std::string> trace = take_trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "M00019");
  }
  EXPECT_GT(refused, 0);
}

// Group 25 alone, after the groups before it have stepped over their records.
class PriceLinks : public TradeAndWelfare {
 protected:
  void run_group25() {
    run_groups([](const equation::Group& group) { return group.driver == "M00025"; });
  }

  // What the echo says of one equation, up to the next.
  static std::string echo_of(const std::string& echo, std::string_view equation) {
    const std::size_t start = echo.find(concat("Equation '", equation, "'"));
    if (start == std::string::npos) return {};
    return echo.substr(start, echo.find("Equation '", start + 1) - start);
  }

  static int count_of(const std::string& text, std::string_view part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }
};

// The margin is good 1 and the other goods 2 and 3; good p is supply p + 3 (GOODS 3, SUPPLIES 7, REGIONS 2). Rows
// run with the region outer, so row (m,r) is m + n * (r - 1), n being the size of the row's set of goods.
TEST_F(PriceLinks, TheRowsOfASubsetOfGoodsTakeTheirGoodsColumnsAndSharesAtTheGoodsPositions) {
  int value = 0;
  fill_distinct(C00342, value);  // 1 to 4
  fill_distinct(C00343, value);  // 5 to 8
  fill_distinct(SX_IRS, value);  // 9 to 20
  fill_distinct(SM_IRS, value);  // 21 to 32
  fill_distinct(SX_IR, value);   // 33 to 38
  fill_distinct(SM_IR, value);   // 39 to 44
  SM_IRS(1, 2, 1) = 0.0f;        // the margin bought by region 1 from region 2
  SM_IR(2, 1) = SX_IR(2, 1);
  run_group25();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(at_section_after_equations());

  // EXPPRICE_NMRG (199): C00342(m,r) at pm(m + 4, r), C00343(m,r) at tx(m + 1, r), 1 at px_ir(m + 1, r), and in
  // row (1,2) SX_IRS(2,2,s) at txs(2,2,s) for both s.
  EXPECT_EQ(block(199, 5), (std::vector<Entry>{{1, 1, 5}, {2, 2, 6}, {3, 3, 12}, {4, 4, 13}}));
  EXPECT_EQ(block(199, 100), (std::vector<Entry>{{5, 1, 2}, {6, 2, 3}, {7, 3, 5}, {8, 4, 6}}));
  EXPECT_EQ(row_of(199, 101, 3), (std::vector<Entry>{{SX_IRS(2, 2, 1), 3, 5}, {SX_IRS(2, 2, 2), 3, 11}}));
  EXPECT_EQ(block(199, 233), (std::vector<Entry>{{1, 1, 2}, {1, 2, 3}, {1, 3, 5}, {1, 4, 6}}));

  // IMPPRICE1_MARG (200), rows (1,1) and (1,2): -SM_IRS(1,s,r) at pm(4, s), SM_IRS(1,s,r) at tx(1,s) and at
  // txs(1,s,r), ordered by s; the three entries of the zero share go together.
  EXPECT_EQ(block(200, 5), (std::vector<Entry>{{-SM_IRS(1, 1, 1), 1, 4}, {-SM_IRS(1, 1, 2), 2, 4},
                                               {-SM_IRS(1, 2, 2), 2, 11}}));
  EXPECT_EQ(block(200, 100), (std::vector<Entry>{{SM_IRS(1, 1, 1), 1, 1}, {SM_IRS(1, 1, 2), 2, 1},
                                                 {SM_IRS(1, 2, 2), 2, 4}}));
  EXPECT_EQ(block(200, 101), (std::vector<Entry>{{SM_IRS(1, 1, 1), 1, 1}, {SM_IRS(1, 1, 2), 2, 7},
                                                 {SM_IRS(1, 2, 2), 2, 10}}));
  EXPECT_EQ(block(200, 234), (std::vector<Entry>{{1, 1, 1}, {1, 2, 4}}));

  // IMPPRICE1_NMRG (201), row (1,2): good 2, supply 5.
  EXPECT_EQ(row_of(201, 5, 3), (std::vector<Entry>{{-SM_IRS(2, 1, 2), 3, 5}, {-SM_IRS(2, 2, 2), 3, 12}}));
  EXPECT_EQ(row_of(201, 100, 3), (std::vector<Entry>{{SM_IRS(2, 1, 2), 3, 2}, {SM_IRS(2, 2, 2), 3, 5}}));
  EXPECT_EQ(row_of(201, 101, 3), (std::vector<Entry>{{SM_IRS(2, 1, 2), 3, 8}, {SM_IRS(2, 2, 2), 3, 11}}));
  EXPECT_EQ(block(201, 234), (std::vector<Entry>{{1, 1, 2}, {1, 2, 3}, {1, 3, 5}, {1, 4, 6}}));

  // c1_irEQ (204) over every good: SX_IR - SM_IR is -6, negated at px_i(i) and as it is at px_; row (2,1), where
  // the two shares are equal, has neither.
  EXPECT_EQ(block(204, 235), (std::vector<Entry>{{6, 1, 1}, {6, 3, 3}, {6, 4, 1}, {6, 5, 2}, {6, 6, 3}}));
  EXPECT_EQ(block(204, 236), (std::vector<Entry>{{-6, 1, 1}, {-6, 3, 1}, {-6, 4, 1}, {-6, 5, 1}, {-6, 6, 1}}));
}

// With every share 0 only the constants 1 are left, unless zeros are kept; the price differences of c1_irEQ are
// then -0 at px_i and +0 at px_. A share that is not a number stays.
TEST_F(PriceLinks, ZeroSharesAreLeftOutUnlessKeptAndTheConstantsStay) {
  for (const bool keep_zeros : {false, true}) {
    SCOPED_TRACE(keep_zeros);
    restart_equations();
    dqinc1::kzc = keep_zeros;
    run_group25();
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(block(199, 233).size(), 4u);
    EXPECT_EQ(block(200, 234), (std::vector<Entry>{{1, 1, 1}, {1, 2, 4}}));
    EXPECT_EQ(block(201, 234).size(), 4u);
    const std::vector<Entry> px_i = block(204, 235), px_ = block(204, 236);
    EXPECT_EQ(block(200, 5).size(), keep_zeros ? 4u : 0u);
    EXPECT_EQ(block(199, 101).size(), keep_zeros ? 8u : 0u);
    ASSERT_EQ(px_i.size(), keep_zeros ? 6u : 0u);
    ASSERT_EQ(px_.size(), px_i.size());
    for (std::size_t k = 0; k < px_i.size(); ++k) {
      EXPECT_EQ(px_i[k], Entry(0.0f, static_cast<int>(k) + 1, static_cast<int>(k) % 3 + 1));
      EXPECT_TRUE(std::signbit(std::get<0>(px_i[k])));
      EXPECT_EQ(px_[k], Entry(0.0f, static_cast<int>(k) + 1, 1));
      EXPECT_FALSE(std::signbit(std::get<0>(px_[k])));
    }
  }

  zgmnz::eqnz = 0;
  dqinc1::kzc = false;
  SM_IRS(1, 2, 2) = std::nanf("");
  run_block("S01117");
  run_block("S01118");
  const std::vector<Entry> pm = block(200, 5), tx = block(200, 100);
  ASSERT_EQ(pm.size(), 1u);
  ASSERT_EQ(tx.size(), 1u);
  EXPECT_TRUE(std::isnan(std::get<0>(pm[0])));
  EXPECT_EQ(std::tuple(std::get<1>(pm[0]), std::get<2>(pm[0])), std::tuple(2, 11));
  EXPECT_TRUE(std::isnan(std::get<0>(tx[0])));
  EXPECT_EQ(std::tuple(std::get<1>(tx[0]), std::get<2>(tx[0])), std::tuple(2, 4));
}

// The constant 1 of a price goes to the right-hand side with a shocked column and is dropped with an exogenous one.
TEST_F(PriceLinks, TheConstantOfAPriceMeetsTheStatusOfItsColumn) {
  using namespace dqinc5;
  form_right_hand_side();
  const int px_ir = dqinc1::colbf(233);
  shenv(px_ir + 2, 1) = 'x';  // px_ir(2,1), of row (1,1)
  shenv(px_ir + 6, 1) = 's';  // px_ir(3,2), of row (2,2)
  xshock(px_ir + 6) = 4.0f;
  run_block("S01116");
  EXPECT_EQ(block(199, 233), (std::vector<Entry>{{1, 2, 3}, {1, 3, 5}}));
  EXPECT_EQ(cumcol(dqinc1::rowbf(199) + 4, 1), 4.0f);
  EXPECT_EQ(cumcol(dqinc1::rowbf(199) + 1, 1), 0.0f);
}

// An empty set of rows leaves its equations without rows; each of their blocks still reports its count and steps
// over its records.
TEST_F(PriceLinks, AnEmptySetOfRowsLeavesItsEquationsWithZeroCounts) {
  const struct {
    int set;
    std::vector<std::string_view> empty;  // equations whose blocks have no rows
    std::vector<int> numbers;
  } cases[] = {
      {REGIONS, {"EXPPRICE_NMRG", "IMPPRICE1_MARG", "IMPPRICE1_NMRG", "c1_irEQ"}, {199, 200, 201, 204}},
      {NONMARGINS, {"EXPPRICE_NMRG", "IMPPRICE1_NMRG"}, {199, 201}},
      {MARGINS, {"IMPPRICE1_MARG"}, {200}},
  };
  // The arrays are laid out anew on the sizes of the case, the shares not zero.
  const auto allocate = [this](int set, int size) {
    yarv_c6::ssdaac();
    resize_sets({{set, size}});
    yarv_c0::ssalac(true, status);
    describe_system();
    for (const StoredArray& array : coefficient_arrays) {
      if (array.allocated() && array.number != 83) array.fill(0.0f);
    }
    int value = 0;
    fill_distinct(C00342, value);
    fill_distinct(C00343, value);
    fill_distinct(SX_IRS, value);
    fill_distinct(SM_IRS, value);
    fill_distinct(SX_IR, value);
  };
  dqinc1::echo1 = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    const int size = dqinc5::ssz(c.set);
    allocate(c.set, 0);
    ASSERT_FALSE(status.failed()) << status.text();
    restart_equations();
    take_terminal();
    run_group25();
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_TRUE(at_section_after_equations());
    const std::string echo = take_terminal();
    for (const std::string_view equation : c.empty) {
      const std::string part = echo_of(echo, equation);
      EXPECT_GT(count_of(part, "Submatrix for variable '"), 0) << equation;
      EXPECT_EQ(count_of(part, "(Number of nonzeros is 0.)"), count_of(part, "Submatrix for variable '"))
          << part;
    }
    for (const int equation : c.numbers) {
      for (int k = 1; k <= zgmnz::eqnz; ++k) {
        EXPECT_NE((zgmnz::eqrow(k) - 1) / kRowsApart + 1, equation);
      }
    }
    EXPECT_THAT(echo_of(echo, "WRLDPRICE"), HasSubstr("(Number of nonzeros is 1.)"));  // px_ itself
    allocate(c.set, size);
  }
}

// MKTCLENDWM(j,r): the endowment's own output 1 at qo(P(j),r), with P(j) the supply of mobile endowment j, then
// -SHREM(j,m,r) at the producers' outputs. Here producer 1 is made supply 1, the supply of endowment 1, so row
// (1,1) adds -SHREM(1,1,1) = -1 into the 1. The zero sum is handed over where the 1 stood, and the store takes
// it only when zeros are kept; row (1,2) adds a share that does not cancel.
TEST_F(TradeAndWelfare, TheEndowmentsOwnOutputMeetsAProducersOutputAndKeepsAZeroSum) {
  dqinc6::ssmp(dqinc5::ssmpst(PRODUCERS_in_SUPPLIES)) = 1;
  int value = 0;
  fill_distinct(SHREM, value);
  SHREM(1, 1, 1) = 1.0f;
  for (const bool keep_zeros : {false, true}) {
    SCOPED_TRACE(keep_zeros);
    zgmnz::eqnz = 0;
    dqinc1::kzc = keep_zeros;
    run_block("S00698");
    std::vector<Entry> row1;
    if (keep_zeros) row1.emplace_back(0.0f, 1, 1);
    for (int m = 2; m <= 4; ++m) row1.emplace_back(-SHREM(1, m, 1), 1, 3 + m);
    EXPECT_EQ(row_of(89, 14, 1), row1);
    EXPECT_EQ(row_of(89, 14, 2), (std::vector<Entry>{{1.0f, 2, 2},
                                                     {-SHREM(2, 1, 1), 2, 1},
                                                     {-SHREM(2, 2, 1), 2, 5},
                                                     {-SHREM(2, 3, 1), 2, 6},
                                                     {-SHREM(2, 4, 1), 2, 7}}));
    const std::vector<Entry> row3 = row_of(89, 14, 3);
    ASSERT_EQ(row3.size(), 4u);
    EXPECT_EQ(row3[0], Entry(1.0f + -SHREM(1, 1, 2), 3, 1 + 7));
    EXPECT_EQ(block(89, 14).size(), row1.size() + 5 + 4 + 5);
  }
}

// MKTCLENDWM, pfe in row (1,1): first SHREM(1,m,1) * SIGMA_ENDW(m) at pfe(1,m,1) for each producer m, then
// -((SIGMA_ENDW(m) - SIGMA_INPUTS(m)) * SHREM(1,m,1) * SVA(e,m,1)) at pfe(e,m,1), m outermost. A zero first term
// (SIGMA_ENDW(2) = 0) is left out, so the second term of its column is appended in its turn instead of added.
TEST_F(TradeAndWelfare, AnEndowmentDemandThatIsLeftOutLetsTheSecondTermTakeItsOwnPlace) {
  int value = 0;
  fill_distinct(SHREM, value);
  fill_distinct(SVA, value);
  fill_distinct(SIGMA_INPUTS, value);
  fill_distinct(SIGMA_ENDW, value);
  SIGMA_ENDW(2) = 0.0f;
  run_block("S00699");
  const auto first = [](int m) { return SHREM(1, m, 1) * SIGMA_ENDW(m); };
  const auto second = [](int e, int m) {
    return -((SIGMA_ENDW(m) - SIGMA_INPUTS(m)) * SHREM(1, m, 1) * SVA(e, m, 1));
  };
  const auto column = [](int e, int m) { return e + 3 * (m - 1); };
  std::vector<Entry> expected;
  for (const int m : {1, 3, 4}) expected.emplace_back(first(m) + second(1, m), 1, column(1, m));
  for (int m = 1; m <= 4; ++m) {
    for (int e = 1; e <= 3; ++e) {
      if (e != 1 || m == 2) expected.emplace_back(second(e, m), 1, column(e, m));
    }
  }
  EXPECT_EQ(row_of(89, 15, 1), expected);
}

// MKTCLENDWS(l,k,r), the sluggish endowment l being endowment 3 (f0): SIGMA_ENDW(k) = 1 makes the term
// -(SIGMA_ENDW(k) - 1) of afecom(f0) and afeall(f0,k,r) a zero, which leaves the first term there as it is, and
// SIGMA_INPUTS(k) = 1 leaves the rows of k without their activity entries; a kept zero is one more entry.
TEST_F(TradeAndWelfare, UnitElasticitiesLeaveTheirEndowmentTermsOut) {
  int value = 0;
  fill_distinct(SVA, value);
  fill_distinct(SIGMA_INPUTS, value);
  fill_distinct(SIGMA_ENDW, value);
  SIGMA_ENDW(2) = 1.0f;
  SIGMA_INPUTS(3) = 1.0f;
  const auto d = [](int k) { return SIGMA_ENDW(k) - SIGMA_INPUTS(k); };
  for (const bool keep_zeros : {false, true}) {
    SCOPED_TRACE(keep_zeros);
    zgmnz::eqnz = 0;
    dqinc1::kzc = keep_zeros;
    for (const std::string_view name : {"S00714", "S00715", "S00716", "S00717", "S00718", "S00719", "S00722"}) {
      run_block(name);
    }
    // Row k + 4 (r - 1): row 2 is producer 2 and row 1 producer 1 of region 1.
    EXPECT_EQ(row_of(90, 85, 2), (std::vector<Entry>{{d(2) * SVA(1, 2, 1), 2, 1},
                                                     {d(2) * SVA(2, 2, 1), 2, 2},
                                                     {d(2) * SVA(3, 2, 1), 2, 3}}));
    EXPECT_EQ(row_of(90, 85, 1), (std::vector<Entry>{{d(1) * SVA(1, 1, 1), 1, 1},
                                                     {d(1) * SVA(2, 1, 1), 1, 2},
                                                     {d(1) * SVA(3, 1, 1) + -(SIGMA_ENDW(1) - 1.0f), 1, 3}}));
    EXPECT_EQ(row_of(90, 88, 2), (std::vector<Entry>{{d(2) * SVA(1, 2, 1), 2, 4},
                                                     {d(2) * SVA(2, 2, 1), 2, 5},
                                                     {d(2) * SVA(3, 2, 1), 2, 6}}));
    for (const int variable : {72, 73, 74, 75, 76}) {
      SCOPED_TRACE(variable);
      EXPECT_EQ(block(90, variable).size(), keep_zeros ? 8u : 6u);
      EXPECT_EQ(row_of(90, variable, 3).size(), keep_zeros ? 1u : 0u);
      EXPECT_EQ(row_of(90, variable, 7).size(), keep_zeros ? 1u : 0u);
      ASSERT_EQ(row_of(90, variable, 4).size(), 1u);
      EXPECT_EQ(std::get<0>(row_of(90, variable, 4)[0]), -(SIGMA_INPUTS(4) - 1.0f));
    }
  }
}

// MKTCLENDWM, afecom: C00282(j,e,r) at afecom(e), then C00283(j,r) added into afecom(j). With the column of
// afecom(1) exogenous, row (1,1) loses both its terms there and nothing is added; row (2,1) adds at afecom(2).
TEST_F(TradeAndWelfare, AnExogenousColumnDropsBothTermsThatWouldMeetInIt) {
  using namespace dqinc5;
  form_right_hand_side();
  shenv(dqinc1::colbf(85) + 1, 1) = 'x';
  int value = 0;
  fill_distinct(C00282, value);
  fill_distinct(C00283, value);
  run_block("S00706");
  EXPECT_EQ(row_of(89, 85, 1), (std::vector<Entry>{{C00282(1, 2, 1), 1, 2}, {C00282(1, 3, 1), 1, 3}}));
  EXPECT_EQ(row_of(89, 85, 2),
            (std::vector<Entry>{{C00282(2, 2, 1) + C00283(2, 1), 2, 2}, {C00282(2, 3, 1), 2, 3}}));
}

// Without producers MKTCLENDWS has no rows, and the rows of MKTCLENDWM keep the endowment's own output, its
// slack and the afecom terms, which do not range over the producers.
TEST_F(TradeAndWelfare, WithoutProducersTheEndowmentRowsKeepOnlyTheirOwnTerms) {
  dqinc5::ssz(PRODUCERS) = 0;
  int value = 0;
  fill_distinct(C00282, value);
  fill_distinct(C00283, value);
  fill_distinct(SHREM, value);
  fill_distinct(SVA, value);
  for (const std::string_view name :
       {"S00697", "S00698", "S00699", "S00700", "S00701", "S00703", "S00704", "S00706", "S00707", "S00709",
        "S00710", "S00711", "S00712", "S00714", "S00715", "S00716", "S00717", "S00718", "S00719", "S00720",
        "S00721", "S00722"}) {
    run_block(name);
  }
  std::vector<Entry> qo, endwslack;
  for (int r = 1; r <= 2; ++r) {
    for (int j = 1; j <= 2; ++j) {
      qo.emplace_back(1.0f, j + 2 * (r - 1), j + 7 * (r - 1));  // mobile endowment j is supply j
      endwslack.emplace_back(-1.0f, j + 2 * (r - 1), j + 3 * (r - 1));
    }
  }
  EXPECT_EQ(block(89, 14), qo);
  EXPECT_EQ(block(89, 32), endwslack);
  EXPECT_EQ(block(89, 85).size(), 4u * 3u);
  for (const int variable : {13, 15, 72, 74, 75, 86, 88}) EXPECT_TRUE(block(89, variable).empty()) << variable;
  for (const int variable : {13, 14, 15, 72, 73, 74, 75, 76, 85, 86, 87, 88}) {
    EXPECT_TRUE(block(90, variable).empty()) << variable;
  }
}

// CNT_EV_cgdsr(r) and CONT_EV_endwr(r), with endowment i at input 2i and input k at supply k + 1, so that endowment
// i is supply 2i + 1. Every entry is 0.01 * EVSCALFACT(r) taken first, times the coefficient value or difference.
class SavingAndEndowmentContributions : public TradeAndWelfare {
 protected:
  SavingAndEndowmentContributions() {
    for (int i = 1; i <= 3; ++i) dqinc6::ssmp(dqinc5::ssmpst(ENDOWMENTS_in_INPUTS) + i - 1) = 2 * i;
    for (int k = 1; k <= 6; ++k) dqinc6::ssmp(dqinc5::ssmpst(INPUTS_in_SUPPLIES) + k - 1) = k + 1;
    int value = 0;
    fill_distinct(SAVE, value);
    fill_distinct(NETINV, value);
    fill_distinct(VDEP, value);
    fill_distinct(VOA, value);
    EVSCALFACT(1) = 0.75f;
    EVSCALFACT(2) = 1.3f;
  }

  void run_blocks() {
    for (const std::string_view name : {"S01052", "S01053", "S01054", "S01056", "S01057", "S01058"}) {
      run_block(name);
    }
  }

  static int supply_of(int endowment) { return 2 * endowment + 1; }
  static float scale(int r) { return 0.01f * EVSCALFACT(r); }
};

TEST_F(SavingAndEndowmentContributions, EntriesFollowTheSubsetMapsAndTheOrderOfTheProducts) {
  run_blocks();
  for (int r = 1; r <= 2; ++r) {
    SCOPED_TRACE(r);
    const float e = scale(r);
    EXPECT_EQ(row_of(181, 1, r), (std::vector<Entry>{{e * SAVE(r), r, r}}));
    EXPECT_EQ(row_of(181, 23, r), (std::vector<Entry>{{-(e * NETINV(r)), r, r}}));
    EXPECT_EQ(row_of(181, 155, r), (std::vector<Entry>{{-((SAVE(r) - NETINV(r)) * e), r, 1}}));
    std::vector<Entry> qo;
    float sum = 0.0f;
    for (int i = 1; i <= 3; ++i) {
      const int p = supply_of(i);
      qo.emplace_back(-(e * VOA(p, r)), r, p + 7 * (r - 1));
      sum = sum - VOA(p, r);
    }
    EXPECT_EQ(row_of(182, 14, r), qo);
    EXPECT_EQ(row_of(182, 22, r), (std::vector<Entry>{{e * VDEP(r), r, r}}));
    const std::vector<Entry> pop = row_of(182, 30, r);
    ASSERT_EQ(pop.size(), 1u);
    EXPECT_EQ(pop[0], Entry(-((sum + VDEP(r)) * e), r, r));
    // The pop entry balances the qo and kb entries of its row, up to rounding.
    float others = e * VDEP(r);
    for (const Entry& entry : qo) others += std::get<0>(entry);
    EXPECT_NEAR(std::get<0>(pop[0]), -others, 1e-4f * std::abs(others));
  }
}

// A zero entry (-0 included) is left out unless zeros are kept; a value that is not a number always stays.
TEST_F(SavingAndEndowmentContributions, ZerosAreLeftOutUnlessKeptAndNaNsStay) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::function<void()> set;
    bool keep_zeros;
    std::vector<std::pair<int, int>> expected;  // equation, variable: the blocks that have an entry in row 2
  } cases[] = {
      {"saving equal to net investment", [] { SAVE(2) = NETINV(2); }, false, {{181, 1}, {181, 23}, {182, 14},
                                                                            {182, 22}, {182, 30}}},
      {"saving equal to net investment, zeros kept", [] { SAVE(2) = NETINV(2); }, true,
       {{181, 1}, {181, 23}, {181, 155}, {182, 14}, {182, 22}, {182, 30}}},
      {"a zero scale factor", [] { EVSCALFACT(2) = 0.0f; }, false, {}},
      {"a zero scale factor, zeros kept", [] { EVSCALFACT(2) = 0.0f; }, true,
       {{181, 1}, {181, 23}, {181, 155}, {182, 14}, {182, 22}, {182, 30}}},
      {"a scale factor that is not a number", [nan] { EVSCALFACT(2) = nan; }, false,
       {{181, 1}, {181, 23}, {181, 155}, {182, 14}, {182, 22}, {182, 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    dqinc1::kzc = c.keep_zeros;
    zgmnz::eqnz = 0;
    run_blocks();
    std::vector<std::pair<int, int>> found;
    for (const auto& [equation, variable] : std::vector<std::pair<int, int>>{
             {181, 1}, {181, 23}, {181, 155}, {182, 14}, {182, 22}, {182, 30}}) {
      const std::vector<Entry> row = row_of(equation, variable, 2);
      if (row.empty()) continue;
      found.emplace_back(equation, variable);
      for (const Entry& entry : row) {
        const float value = std::get<0>(entry);
        if (std::isnan(EVSCALFACT(2))) {
          EXPECT_TRUE(std::isnan(value)) << equation << ' ' << variable;
        } else if (EVSCALFACT(2) == 0.0f || variable == 155) {
          EXPECT_EQ(value, 0.0f) << equation << ' ' << variable;
        } else {
          EXPECT_NE(value, 0.0f) << equation << ' ' << variable;
        }
      }
    }
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(row_of(181, 1, 1).size(), 1u);  // row 1 keeps its entries
    EVSCALFACT(2) = 1.3f;
    int value = 0;
    fill_distinct(SAVE, value);
  }
}

// Without endowments each row of the qo block is empty and the pop entry is -(VDEP(r) * e); without regions
// neither equation has a row.
TEST_F(SavingAndEndowmentContributions, EmptySetsLeaveNoRowsOrEmptyRows) {
  dqinc5::ssz(ENDOWMENTS) = 0;
  run_blocks();
  EXPECT_TRUE(block(182, 14).empty());
  EXPECT_EQ(block(182, 30), (std::vector<Entry>{{-(VDEP(1) * scale(1)), 1, 1}, {-(VDEP(2) * scale(2)), 2, 2}}));
  EXPECT_EQ(block(182, 22).size(), 2u);
  zgmnz::eqnz = 0;
  dqinc5::ssz(REGIONS) = 0;
  run_blocks();
  EXPECT_EQ(zgmnz::eqnz, 0);
}

// With the single component of pxwwld exogenous its block has no entries; the other blocks keep theirs.
TEST_F(SavingAndEndowmentContributions, AnExogenousWorldPriceIndexLeavesItsBlockEmpty) {
  using namespace dqinc5;
  form_right_hand_side();
  shenv(dqinc1::colbf(155) + 1, 1) = 'x';
  run_blocks();
  EXPECT_TRUE(block(181, 155).empty());
  EXPECT_EQ(block(181, 1).size(), 2u);
  EXPECT_EQ(block(181, 23).size(), 2u);
}

// The price equations of group 20 that have routines of their own, on subset maps that are not the identity: the
// two margins are goods 3 and 1, the non-margin good 2, goods 1, 2, 3 are producers 2, 3, 1 and producer j is
// supply 3 + j, so that a margin's supply comes out right only when its three maps are followed in turn.
class WorldPrices : public TradeAndWelfare {
 protected:
  WorldPrices() { lay_out(2); }

  void lay_out(int margins) {
    yarv_c6::ssdaac();
    resize_sets({{MARGINS, margins}, {NONMARGINS, 1}});
    yarv_c0::ssalac(true, status);
    describe_system();
    for (const StoredArray& array : coefficient_arrays) {
      if (array.allocated() && array.number != 83) array.fill(0.0f);
    }
    int value = 0;
    for (auto* array : {&VXWD, &VIWS, &FOBSHR, &C00349}) fill_distinct(*array, value);
    for (auto* array : {&VXW, &C00224, &C00331, &C00332, &C00333, &C00334}) fill_distinct(*array, value);
    fill_distinct(C00377, value);
    const auto map = [](int subset, std::initializer_list<int> positions) {
      int at = dqinc5::ssmpst(subset);
      for (const int position : positions) dqinc6::ssmp(at++) = position;
    };
    map(MARGINS_in_GOODS, {3, 1});
    map(NONMARGINS_in_GOODS, {2});
    map(GOODS_in_PRODUCERS, {2, 3, 1});
  }

  void run_routines() {
    for (const std::string_view name : {"S00845", "S00846", "S00847", "S00848", "S00849", "S00850", "S00851",
                                        "S00852", "S00859", "S00860", "S00861", "S00862", "S00864", "S00874"}) {
      run_block(name);
    }
  }

  static constexpr int kGoodOfMargin[] = {0, 3, 1};
  static constexpr int kGoodOfNonMargin[] = {0, 2};
  static int supply(int good) {
    constexpr int producer[] = {0, 2, 3, 1};
    return 3 + producer[good];
  }
  static int pm(int good, int r) { return supply(good) + 7 * (r - 1); }

  // Equation serial numbers.
  static constexpr int kMargins = 114, kNonMargins = 115, kImports = 119, kWorldUse = 123;
};

TEST_F(WorldPrices, EntriesFollowTheSubsetMapsAndTheOrderOfTheLoops) {
  run_routines();
  struct Exports {
    int equation;
    const int* good_of;
    int rows;
    Array<float, 2>& price;
    Array<float, 2>& subsidy;
  };
  for (const Exports& e : {Exports{kMargins, kGoodOfMargin, 2, C00331, C00332},
                           Exports{kNonMargins, kGoodOfNonMargin, 1, C00333, C00334}}) {
    SCOPED_TRACE(e.equation);
    std::vector<Entry> pm_entries, tx, txs, pxw;
    for (int r = 1; r <= 2; ++r) {
      for (int i = 1; i <= e.rows; ++i) {
        const int row = i + e.rows * (r - 1), good = e.good_of[i];
        pm_entries.emplace_back(e.price(i, r), row, pm(good, r));
        tx.emplace_back(e.subsidy(i, r), row, good + 3 * (r - 1));
        for (int s = 1; s <= 2; ++s) txs.emplace_back(VXWD(good, r, s), row, good + 3 * (r - 1) + 6 * (s - 1));
        pxw.emplace_back(VXW(good, r), row, good + 3 * (r - 1));
      }
    }
    EXPECT_EQ(block(e.equation, 5), pm_entries);
    EXPECT_EQ(block(e.equation, 100), tx);
    EXPECT_EQ(block(e.equation, 101), txs);
    EXPECT_EQ(block(e.equation, 147), pxw);
  }
  // Row 3 of the margins' equation is margin 1 of region 2: good 3, producer 1, supply 4, in the second region.
  EXPECT_EQ(block(kMargins, 5)[2], Entry(C00331(1, 2), 3, 7 + 4));

  std::vector<Entry> pm_entries, tx, txs, atm, ats, use;
  for (int s = 1; s <= 2; ++s) {
    for (int i = 1; i <= 3; ++i) {
      const int row = i + 3 * (s - 1);
      for (int r = 1; r <= 2; ++r) {
        const float share = VIWS(i, r, s) * FOBSHR(i, r, s);
        pm_entries.emplace_back(-share, row, pm(i, r));
        tx.emplace_back(share, row, i + 3 * (r - 1));
        txs.emplace_back(share, row, i + 3 * (r - 1) + 6 * (s - 1));
      }
      for (int m = 1; m <= 2; ++m) atm.emplace_back(C00377(m, i, s), row, kGoodOfMargin[m]);
      for (int r = 1; r <= 2; ++r) ats.emplace_back(VIWS(i, r, s) * C00349(i, r, s), row, r);
    }
  }
  for (int i = 1; i <= 3; ++i) {
    for (int r = 1; r <= 2; ++r) use.emplace_back(C00224(i, r), i, pm(i, r));
  }
  EXPECT_EQ(block(kImports, 5), pm_entries);
  EXPECT_EQ(block(kImports, 100), tx);
  EXPECT_EQ(block(kImports, 101), txs);
  EXPECT_EQ(block(kImports, 107), atm);
  EXPECT_EQ(block(kImports, 109), ats);
  EXPECT_EQ(block(kWorldUse, 5), use);
}

// A zero share makes the pm entry of the imports a negative zero and the tx entry a positive one: both are left
// out, and both are kept as they are when zeros are kept. A share that is not a number is entered. An exogenous
// column takes the entry of a one-entry row, which is then handed over empty.
TEST_F(WorldPrices, ZerosAreLeftOutUnlessKeptNaNsStayAndExogenousColumnsDrop) {
  VIWS(1, 1, 1) = 0.0f;
  FOBSHR(2, 1, 1) = std::numeric_limits<float>::quiet_NaN();
  C00331(2, 1) = 0.0f;
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    dqinc1::kzc = keep;
    zgmnz::eqnz = 0;
    run_routines();
    const std::vector<Entry> pm_row = row_of(kImports, 5, 1), tx_row = row_of(kImports, 100, 1);
    ASSERT_EQ(pm_row.size(), keep ? 2u : 1u);
    ASSERT_EQ(tx_row.size(), pm_row.size());
    if (keep) {
      EXPECT_EQ(std::get<0>(pm_row[0]), 0.0f);
      EXPECT_TRUE(std::signbit(std::get<0>(pm_row[0])));
      EXPECT_FALSE(std::signbit(std::get<0>(tx_row[0])));
      EXPECT_EQ(std::get<2>(pm_row[0]), pm(1, 1));
    }
    EXPECT_EQ(pm_row.back(), Entry(-(VIWS(1, 2, 1) * FOBSHR(1, 2, 1)), 1, pm(1, 2)));
    const std::vector<Entry> nan_row = row_of(kImports, 5, 2);
    ASSERT_EQ(nan_row.size(), 2u);
    EXPECT_TRUE(std::isnan(std::get<0>(nan_row[0])));
    EXPECT_EQ(row_of(kMargins, 5, 2).size(), keep ? 1u : 0u);
  }

  dqinc1::kzc = false;
  VIWS(1, 1, 1) = 1.0f;
  form_right_hand_side();
  dqinc5::shenv(dqinc1::colbf(147) + kGoodOfMargin[1], 1) = 'x';  // pxw(3,1), of margin row (1,1)
  dqinc5::shenv(dqinc1::colbf(109) + 2, 1) = 'x';                // ats(2), in every row of the imports
  zgmnz::eqnz = 0;
  run_routines();
  EXPECT_EQ(block(kMargins, 147), (std::vector<Entry>{{VXW(1, 1), 2, 1}, {VXW(3, 2), 3, 6}, {VXW(1, 2), 4, 4}}));
  const std::vector<Entry> ats = block(kImports, 109);
  ASSERT_EQ(ats.size(), 6u);
  for (const Entry& entry : ats) EXPECT_EQ(std::get<2>(entry), 1);
}

// Without margins the margins' equation has no rows, and each of its blocks still reports its count of 0 and steps
// over its records; the imports keep their rows, whose atm entries are all gone.
TEST_F(WorldPrices, WithoutMarginsOnlyTheMarginBlocksAreEmpty) {
  lay_out(0);
  dqinc1::echo1 = true;
  take_terminal();
  run_groups([](const equation::Group& group) { return group.driver == "M00020"; });
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(at_section_after_equations());
  for (const int variable : {5, 100, 101, 147}) {
    EXPECT_TRUE(block(kMargins, variable).empty()) << variable;
    EXPECT_FALSE(block(kNonMargins, variable).empty()) << variable;
  }
  EXPECT_TRUE(block(kImports, 107).empty());
  EXPECT_EQ(block(kImports, 109).size(), 12u);
  const std::string echo = take_terminal();
  const std::size_t start = echo.find("Equation 'PREGEX_ir_MARG'\n");
  ASSERT_NE(start, std::string::npos) << echo;
  const std::string margins =
      "Equation 'PREGEX_ir_MARG'\n"
      "     Submatrix for variable 'pm'\n     (Number of nonzeros is 0.)\n"
      "     Submatrix for variable 'tx'\n     (Number of nonzeros is 0.)\n"
      "     Submatrix for variable 'txs'\n     (Number of nonzeros is 0.)\n"
      "     Submatrix for variable 'pxw'\n     (Number of nonzeros is 0.)\n";
  EXPECT_EQ(echo.substr(start, margins.size()), margins);
  EXPECT_LT(echo.find("Equation 'PREGEX_ir_NMRG'\n", start), echo.find("Submatrix", start + margins.size()));
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

using namespace model;

// The welfare decomposition of region r, pm: the shares C00335(i,r) open the columns of the goods' supplies
// pm(i + 3, r); the margin's sales to transport then add into the column of good 1, the exports of region r to
// itself into those of its own goods, and its exports to region 2 open columns of their own. Every term is
// scaled by 0.01 * EVSCALFACT(r), formed first.
TEST_F(TradeAndWelfare, TheDecompositionAddsSalesAndExportsIntoTheColumnsOfTheShares) {
  EVSCALFACT(1) = 50.0f;
  EVSCALFACT(2) = 3.0f;
  for (int r = 1; r <= 2; ++r) {
    for (int i = 1; i <= 3; ++i) C00335(i, r) = 0.25f * static_cast<float>(i + 3 * r);
  }
  C00335(2, 1) = 0.0f;  // its column is opened by the export that meets it
  run_block("S00969");
  const float e = 0.01f * EVSCALFACT(1);
  const std::vector<Entry> expected{{C00335(1, 1) + -(e * VST(1, 1)) + e * VXWD(1, 1, 1), 1, 4},
                                    {C00335(3, 1) + e * VXWD(3, 1, 1), 1, 6},
                                    {e * VXWD(2, 1, 1), 1, 5},
                                    {e * VXWD(1, 2, 1), 1, 11},
                                    {e * VXWD(2, 2, 1), 1, 12},
                                    {e * VXWD(3, 2, 1), 1, 13}};
  EXPECT_EQ(row_of(150, 5, 1), expected);
  EXPECT_EQ(row_of(150, 5, 2).size(), 6u);
}

// The decomposition at qo(k, r): the output taxes open the columns of the supplies; a zero one (not kept) leaves
// its column to the first endowment income that falls on it, placed in its own turn after the others, and the
// producers' shares C00286 add into the columns 4 to 7 of the producers.
TEST_F(TradeAndWelfare, TheDecompositionOpensAColumnOfOutputAtItsFirstTermThatIsKept) {
  EVSCALFACT(1) = 100.0f;
  for (int k = 1; k <= 7; ++k) PTAX(k, 1) = static_cast<float>(k);
  PTAX(2, 1) = 0.0f;
  for (int g = 1; g <= 3; ++g) VOA(g, 1) = 10.0f * static_cast<float>(g);
  for (int j = 1; j <= 4; ++j) C00286(j, 1) = 0.5f * static_cast<float>(j);
  run_block("S00973");
  const float e = 0.01f * EVSCALFACT(1);
  std::vector<Entry> expected;
  for (const int k : {1, 3}) expected.emplace_back(-(e * PTAX(k, 1)) + -(e * VOA(k, 1)), 1, k);
  for (int k = 4; k <= 7; ++k) expected.emplace_back(-(e * PTAX(k, 1)) + C00286(k - 3, 1), 1, k);
  expected.emplace_back(-(e * VOA(2, 1)), 1, 2);
  EXPECT_EQ(row_of(150, 14, 1), expected);
  EXPECT_EQ(row_of(150, 14, 2), std::vector<Entry>{});  // region 2 has no taxes, incomes or shares
}

// With one region the export and import taxes of a good meet at qxs(i,1,1), and the exports of a good add into
// its export subsidy's share at tx(i,1): one entry per good, the first term first.
TEST_F(TradeAndWelfare, TheDecompositionOfASingleRegionAddsItsTradeTermsOfAGoodIntoOneEntry) {
  dqinc5::ssz(REGIONS) = 1;
  EVSCALFACT(1) = 100.0f;
  for (int i = 1; i <= 3; ++i) {
    XTAXD(i, 1, 1) = static_cast<float>(i);
    MTAX(i, 1, 1) = 0.5f * static_cast<float>(i);
    C00336(i, 1) = 0.25f * static_cast<float>(i);
  }
  run_block("S00978");
  run_block("S00998");
  const float e = 0.01f * EVSCALFACT(1);
  std::vector<Entry> qxs, tx;
  for (int i = 1; i <= 3; ++i) {
    qxs.emplace_back(-(e * XTAXD(i, 1, 1)) + -(e * MTAX(i, 1, 1)), 1, i);
    tx.emplace_back(C00336(i, 1) + -(e * VXWD(i, 1, 1)), 1, i);
  }
  EXPECT_EQ(block(150, 25), qxs);
  EXPECT_EQ(block(150, 100), tx);
}

// The logarithms of the quotients of utilities, dppriv to dpsave: a zero denominator makes the entry the product
// times 0 and is reported with its first row once all rows are done; a quotient that is not above zero is
// reported at once, even after a zero denominator, and its row is not handed over; a quotient that is not a
// number passes both guards and its entry stays.
TEST_F(TradeAndWelfare, TheDecompositionGuardsItsQuotientsOfUtilities) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  {
    UTILPRIV(1) = 0.0f;
    UTILPRIV(2) = -0.0f;
    run_all_groups();
    EXPECT_EQ(status.text(), "E-Division by zero");
    EXPECT_EQ(last_of_trace(3), (std::vector<std::string>{"ZGIER", "S01005", "M00022"}));
    EXPECT_EQ(std::tuple(aritherror::errordivno, aritherror::errorrval1, aritherror::errorrval2,
                         aritherror::numactiveind, aritherror::errorindval[0]),
              std::tuple(1, UTILPRIVEV(1), 0.0f, 1, 1));
    EXPECT_EQ(aritherror::errorindname[0], "r");
    EXPECT_EQ(block(150, 116), std::vector<Entry>{});  // both rows handed over, their zeros left out
  }
  {
    restart_equations();
    status.clear();
    UTILPRIV(1) = 7.0f;
    UTILPRIV(2) = 8.0f;
    UTILGOV(1) = 0.0f;
    UTILGOV(2) = -UTILGOVEV(2);
    run_all_groups();
    EXPECT_EQ(status.text(), "E-loge of zero or of a negative number");
    EXPECT_EQ(last_of_trace(3), (std::vector<std::string>{"ZGIER", "S01006", "M00022"}));
    EXPECT_EQ(std::tuple(aritherror::errorlogeno, aritherror::errorrval1, aritherror::errorindval[0]),
              std::tuple(2, -1.0f, 2));
    EXPECT_EQ(block(150, 116).size(), 2u);
    EXPECT_EQ(block(150, 117), std::vector<Entry>{});  // row 1 was zero, row 2 not handed over
  }
  {
    restart_equations();
    status.clear();
    UTILGOV(1) = 9.0f;
    UTILGOV(2) = 10.0f;
    UTILSAVE(2) = nan;
    // The logarithm's guard asks whether its argument is a NaN before it compares it with zero, so the NaN
    // raises no invalid-operation flag: arithmetic problems stay fatal, and none is found.
    run_all_groups();
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(qvbas1::numberarithmeticproblemsfound, 0);
    const std::vector<Entry> dpsave = block(150, 118);
    ASSERT_EQ(dpsave.size(), 2u);
    const float first = 0.01f * UTILELASEV(1) * INCOMEEV(1) * DPARSAVE(1) * std::log(UTILSAVEEV(1) / UTILSAVE(1));
    EXPECT_EQ(dpsave[0], Entry(first, 1, 1));
    EXPECT_TRUE(std::isnan(std::get<0>(dpsave[1])));
    EXPECT_EQ(std::get<2>(dpsave[1]), 2);
  }
}

// The blocks of the decomposition with one term per entry, in region 2 with every coefficient distinct: each term
// at the column of its variable, the goods being inputs 4 to 6 so that afall reads VFA at the good's input, and the
// producers supplies 4 to 7. An input elasticity of one leaves afall only its value of the inputs.
TEST_F(TradeAndWelfare, TheDecompositionPlacesEachTermAtTheColumnOfItsVariable) {
  for (int k = 0; k < 3; ++k) dqinc6::ssmp(dqinc5::ssmpst(GOODS_in_INPUTS) + k) = 4 + k;
  int value = 0;
  fill_distinct(EVSCALFACT, value);
  fill_distinct(SAVE, value);
  fill_distinct(DGTAX, value);
  fill_distinct(DPTAX, value);
  fill_distinct(C00285, value);
  fill_distinct(DFTAX, value);
  fill_distinct(VDEP, value);
  fill_distinct(NETINV, value);
  fill_distinct(IPTAX, value);
  fill_distinct(SIGMA_HOME, value);
  fill_distinct(VIMS, value);
  fill_distinct(IFTAX, value);
  fill_distinct(SIGMA_INPUTS, value);
  fill_distinct(VFA, value);
  fill_distinct(C00350, value);
  fill_distinct(VTMD, value);
  SIGMA_INPUTS(2) = 1.0f;
  const float e = 0.01f * EVSCALFACT(2);
  std::vector<Entry> qgd, qpd, ps, qfd, atpm, ams, afall;
  for (int i = 1; i <= 3; ++i) {
    qgd.emplace_back(-(e * DGTAX(i, 2)), 2, i + 3);
    qpd.emplace_back(-(e * DPTAX(i, 2)), 2, i + 3);
    atpm.emplace_back((e * IPTAX(i, 2)) * SIGMA_HOME(i), 2, i + 3);
  }
  for (int j = 1; j <= 4; ++j) ps.emplace_back(C00285(j, 2), 2, 3 + j + 7);
  for (int j = 1; j <= 4; ++j) {
    for (int i = 1; i <= 3; ++i) {
      qfd.emplace_back(-(e * DFTAX(i, j, 2)), 2, i + 3 * (j - 1) + 12);
      const float tax = -((e * IFTAX(i, j, 2)) * (SIGMA_INPUTS(j) - 1.0f));
      afall.emplace_back(j == 2 ? -(e * VFA(3 + i, j, 2)) : tax - e * VFA(3 + i, j, 2), 2, i + 3 * (j - 1) + 12);
    }
  }
  for (int s = 1; s <= 2; ++s) {
    for (int i = 1; i <= 3; ++i) ams.emplace_back(-(e * VIMS(i, s, 2)), 2, i + 3 * (s - 1) + 6);
  }
  const struct {
    std::string_view routine;
    int variable;
    std::vector<Entry> row;
  } cases[] = {
      {"S00967", 1, {{e * SAVE(2), 2, 2}}},
      {"S00968", 4, qgd},
      {"S00971", 10, qpd},
      {"S00972", 13, ps},
      {"S00975", 18, qfd},
      {"S00976", 22, {{e * VDEP(2), 2, 2}}},
      {"S00977", 23, {{-(e * NETINV(2)), 2, 2}}},
      {"S00983", 62, atpm},
      {"S00984", 71, ams},
      {"S00993", 81, afall},
      {"S01000", 107, {{C00350(1, 2), 2, 1}}},
      {"S01004", 114, {{e * VTMD(1, 2), 2, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    run_block(c.routine);
    EXPECT_EQ(row_of(150, c.variable, 2), c.row);
    EXPECT_EQ(row_of(150, c.variable, 1).size(), c.row.size());
  }
}

// The exports of region r to itself at txs(i,r,r): the two terms are the same product with opposite signs, and
// they meet in the column the first one opened, before the imports from region 2; with zeros kept, a zero export
// gives two zero terms that still make one entry.
TEST_F(TradeAndWelfare, TheDecompositionCancelsTheOwnExportsOfARegionInOneEntry) {
  EVSCALFACT(1) = 7.0f;
  VXWD(1, 1, 1) = 0.0f;
  dqinc1::kzc = true;
  run_block("S00999");
  const float e = 0.01f * EVSCALFACT(1);
  std::vector<Entry> expected{{0.0f, 1, 1}, {0.0f, 1, 2}, {0.0f, 1, 3}};
  for (int i = 1; i <= 3; ++i) expected.emplace_back(e * VXWD(i, 1, 2), 1, i + 6);
  for (int i = 1; i <= 3; ++i) expected.emplace_back(-(e * VXWD(i, 2, 1)), 1, i + 3);
  const std::vector<Entry> row = row_of(150, 101, 1);
  EXPECT_EQ(row, expected);
  ASSERT_EQ(row.size(), 9u);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(std::signbit(std::get<0>(row[k]))) << k;
  EXPECT_EQ(row_of(150, 101, 2).size(), 9u);
}

// Utilities of the decomposition's logarithms: equal ones give the logarithm 0, whose entry is left out unless
// zeros are kept; a zero denominator makes the entry the product times 0 in the same way; a quotient that comes
// out as zero is not above zero and stops the routine at its row.
TEST_F(TradeAndWelfare, TheDecompositionsLogarithmOfEqualUtilitiesIsAZero) {
  UTILSAVEEV(1) = UTILSAVE(1);
  UTILPRIV(1) = 0.0f;
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    zgmnz::eqnz = 0;
    dqinc1::kzc = keep;
    for (const std::string_view name : {"S01005", "S01007"}) run_block(name);
    for (const int variable : {116, 118}) {
      const std::vector<Entry> first = row_of(150, variable, 1);
      EXPECT_EQ(first, keep ? (std::vector<Entry>{{0.0f, 1, 1}}) : std::vector<Entry>{}) << variable;
      EXPECT_EQ(row_of(150, variable, 2).size(), 1u) << variable;
    }
  }
  restart_equations();
  dqinc1::kzc = false;
  UTILPRIV(1) = 1.0f;
  UTILGOVEV(2) = 1e-30f;  // a logarithm of its own in INCOME_EQUIV, but a quotient that comes out as zero here
  UTILGOV(2) = 1e30f;
  run_all_groups();
  EXPECT_EQ(status.text(), "E-loge of zero or of a negative number");
  EXPECT_EQ(last_of_trace(3), (std::vector<std::string>{"ZGIER", "S01006", "M00022"}));
  EXPECT_EQ(std::tuple(aritherror::errorlogeno, aritherror::errorrval1, aritherror::errorindval[0]),
            std::tuple(2, 0.0f, 2));
  EXPECT_EQ(block(150, 117).size(), 1u);  // row 1 only
}

// Without regions the decomposition has no rows; without goods (and so without margins) the blocks over goods
// have rows without entries and the others keep theirs. Every block still reports its count with echo on and
// steps over its records, so the section after the equations follows.
TEST_F(TradeAndWelfare, EmptySetsLeaveTheDecompositionNoRowsOrEmptyRows) {
  const std::vector<std::pair<std::string_view, int>> over_goods{
      {"qgd", 4},  {"pm", 5},    {"qpd", 10}, {"qfd", 18}, {"qxs", 25}, {"atpm", 62},
      {"ams", 71}, {"afall", 81}, {"tx", 100}, {"txs", 101}, {"atm", 107}, {"pt", 114}};
  const std::vector<std::pair<std::string_view, int>> others{
      {"psave", 1}, {"ps", 13}, {"qo", 14}, {"kb", 22}, {"pcgds", 23}, {"dppriv", 116}, {"dpgov", 117},
      {"dpsave", 118}};
  const struct {
    std::map<int, int> sizes;
    bool regions;
  } cases[] = {{{{GOODS, 0}, {MARGINS, 0}, {NONMARGINS, 0}}, true}, {{{REGIONS, 0}}, false}};
  dqinc1::echo1 = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.regions);
    yarv_c6::ssdaac();
    resize_sets(c.sizes);
    yarv_c0::ssalac(true, status);
    ASSERT_FALSE(status.failed()) << status.text();
    describe_system();
    for (const StoredArray& array : coefficient_arrays) {
      if (array.allocated() && array.number != 83) array.fill(0.0f);
    }
    int value = 0;
    for (auto* array : {&EVSCALFACT, &SAVE, &VDEP, &NETINV, &INCOMEEV, &UTILELASEV, &UTILPRIVEV, &UTILGOVEV,
                        &UTILSAVEEV, &UTILPRIV, &UTILGOV, &UTILSAVE, &DPARPRIV, &DPARGOV, &DPARSAVE}) {
      fill_distinct(*array, value);
    }
    fill_distinct(PTAX, value);
    fill_distinct(C00285, value);
    restart_equations();
    take_terminal();
    run_groups([](const equation::Group& group) { return group.driver == "M00022"; });
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_TRUE(at_section_after_equations());
    for (const auto& [name, variable] : over_goods) EXPECT_TRUE(block(150, variable).empty()) << name;
    for (const auto& [name, variable] : others) EXPECT_EQ(block(150, variable).empty(), !c.regions) << name;
    const std::string echo = take_terminal();
    std::size_t at = echo.find("Equation 'EV_DECOMPOSITION'\n");
    ASSERT_NE(at, std::string::npos) << echo;
    for (const std::string_view variable : {"psave", "qgd", "pm", "qpd", "ps", "qo", "qfd", "kb", "pcgds", "qxs",
                                            "atpm", "ams", "afall", "tx", "txs", "atm", "pt", "dppriv", "dpgov",
                                            "dpsave"}) {
      const bool empty = !c.regions || std::ranges::find_if(over_goods, [variable](const auto& block) {
                                         return block.first == variable;
                                       }) != over_goods.end();
      const std::string line = concat("     Submatrix for variable '", variable, "'\n     (Number of nonzeros is ");
      at = echo.find(line, at);
      ASSERT_NE(at, std::string::npos) << variable << '\n' << echo;
      at += line.size();
      EXPECT_EQ(echo.substr(at, 3) == "0.)", empty) << variable << ' ' << echo.substr(at, 8);
    }
  }
}

// With the right-hand side formed and every component of psave marked x, its rows keep no entries.
TEST_F(TradeAndWelfare, TheDecompositionDropsTheColumnsOfTheShockedPriceOfSaving) {
  EVSCALFACT(1) = EVSCALFACT(2) = 1.0f;
  SAVE(1) = SAVE(2) = 3.0f;
  run_block("S00967");
  EXPECT_EQ(block(150, 1).size(), 2u);
  restart_equations();
  form_right_hand_side();
  dqinc5::shenv(dqinc1::colbf(1) + 1, 1) = 'x';
  dqinc5::shenv(dqinc1::colbf(1) + 2, 1) = 'x';
  run_block("S00967");
  EXPECT_TRUE(block(150, 1).empty());
}

// The reports of INCOME_EQUIV's guards, a zero utility elasticity after the rows of pop and a utility that is
// not positive at once in dpgov's row, are written as strings: whichever allocation of group 22 is refused on
// the way, it is a failure traced through the failing block, if it was running, and the driver, never an
// exception that leaves the driver.
TEST_F(TradeAndWelfare, ALackOfMemoryInTheReportOfAnIncomeEquivalentGuardIsTracedThroughItsDriver) {
  const struct {
    const char* name;
    std::function<void()> change;
    std::string_view failure;
  } cases[] = {
      {"division", [] { UTILELASEV(1) = 0.0f; }, "E-Division by zero"},
      {"logarithm", [] { UTILGOVEV(1) = 0.0f; }, "E-loge of zero or of a negative number"},
  };
  dqinc1::echo1 = true;
  const float elasticity = UTILELASEV(1), utility = UTILGOVEV(1);
  for (const auto& c : cases) {
    c.change();
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(concat(c.name, " refused size ", std::to_string(size)));
      ASSERT_TRUE(restart_after("M00021")) << status.text();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { m00022(context, shock_file, status); });
      EXPECT_FALSE(refusal.thrown);
      ASSERT_TRUE(status.failed());
      const std::vector<std::string> trace = take_trace();
      ASSERT_FALSE(trace.empty());
      EXPECT_EQ(trace.back(), "M00022");
      // Each routine is traced at most once.
      EXPECT_EQ(std::set<std::string>(trace.begin(), trace.end()).size(), trace.size());
      if (!refusal.used) {
        EXPECT_EQ(status.text(), c.failure);
      } else {
        ++refused;
      }
    }
    EXPECT_GT(refused, 0);
    UTILELASEV(1) = elasticity;
    UTILGOVEV(1) = utility;
  }
}

}  // namespace
}  // namespace yarv::test
