#include <fstream>
#include <string>
#include <vector>

#include "modeldesc/modeldesc.h"
#include "multistep/multistep.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

struct Variable {
  std::string_view name;
  char status = 'c';
  std::string_view levels_coefficient = {};  // a coefficient whose levels values the variable's are
};

struct Equation {
  std::string_view name;
  int rows = 1;
  char status = 'c';
};

// Models of scalar variables (size 1), so that the sizes that differ are those of the equations.
class CondensationInfo : public RunTest {
 protected:
  void model(const std::vector<Variable>& variables, const std::vector<Equation>& equations) {
    const int numvc = static_cast<int>(variables.size());
    dqinc1::allvc(numvc, status);
    dqinc1::allvcs(1, status);
    dqinc1::numvc = numvc;
    dqinc1::allcs(numvc, status);
    dqinc1::numcs = 0;
    for (int n = 1; n <= numvc; ++n) {
      const Variable& v = variables[static_cast<std::size_t>(n - 1)];
      dqinc1::vcnam(n) = v.name;
      dqinc1::vclb(n) = concat("   label of ", v.name);
      dqinc1::vcstat(n) = v.status;
      dqinc1::ncp(n) = 1;
      dqinc1::vcnind(n) = 0;
      dqinc1::vcstnp(n) = 1;
      if (!v.levels_coefficient.empty()) {
        ++dqinc1::numcs;
        dqinc1::csnam(dqinc1::numcs) = v.levels_coefficient;
        dqinc1::csdif(dqinc1::numcs) = n;
      }
    }
    const int numeq = static_cast<int>(equations.size());
    dqinc1::alleq(numeq, status);
    dqinc1::numeq = numeq;
    for (int j = 1; j <= numeq; ++j) {
      const Equation& e = equations[static_cast<std::size_t>(j - 1)];
      dqinc1::eqnam(j) = e.name;
      dqinc1::neq(j) = e.rows;
      dqinc1::eqstat(j) = e.status;
    }
    ASSERT_FALSE(status.failed()) << status.text();
  }

  std::vector<std::string> report() {
    zgcnsi("info.txt", status);
    EXPECT_FALSE(status.failed()) << status.text();
    std::ifstream in("info.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static bool has(const std::vector<std::string>& lines, std::string_view wanted) {
    return std::ranges::find(lines, wanted) != lines.end();
  }

  static bool has_start(const std::vector<std::string>& lines, std::string_view start) {
    return std::ranges::any_of(lines, [&](const std::string& line) { return line.starts_with(start); });
  }
};

TEST_F(CondensationInfo, MatchesByNameAndLevelsCoefficientAndOffersTheRestAsAClosure) {
  model({{"p_x"}, {"qy"}, {"tz", 'c', "TOTAL"}, {"a1"}, {"$del_Comp1"}, {"w", 'b'}, {"u", 's'}},
        {{"E_P_X"}, {"E_$qy"}, {"E_total"}, {"E_w", 3, 'b'}, {"E_u", 2, 'e'}});
  const std::vector<std::string> lines = report();
  // The condensed system first, then what condensation took out, in brackets.
  EXPECT_TRUE(has(lines, " E_P_X                |          1 |In condensed system"));
  EXPECT_TRUE(has(lines, " E_w                  |[         3]|Used for BACKSOLVING"));
  EXPECT_TRUE(has(lines, " E_u                  |[         2]|ELIMINATED from system"));
  EXPECT_TRUE(has(lines, " w               |[         1]| BACKSOLVED for"));
  EXPECT_TRUE(has(lines, " u               |[         1]| SUBSTITUTED out"));
  EXPECT_TRUE(has(lines, " Number of equations in condensed system is 3"));
  EXPECT_TRUE(has(lines, " Number of variables in condensed system is 5"));
  EXPECT_TRUE(has(lines, " Number of extra variables from backsolving is 1"));
  // Case and the prefixes E_ and E_$ do not count; the levels coefficient's name serves in the second sweep.
  EXPECT_TRUE(has(lines, " p_x                1  E_P_X              1"));
  EXPECT_TRUE(has(lines, " qy                 1  E_$qy              1"));
  EXPECT_TRUE(has(lines, " tz                 1  E_total            1"));
  EXPECT_TRUE(has(lines, " Found 0 unmatched equations."));
  // The pasteable closure holds the unmatched variable, never the variables of complementarity deletions.
  const auto start = std::ranges::find(lines, "  Exogenous    ! Automatic closure generated at runtime");
  ASSERT_NE(start, lines.end());
  ASSERT_GE(lines.end() - start, 5);
  EXPECT_EQ(start[1], "! Variable       Size      Description");
  EXPECT_EQ(start[2], " a1            !    1 label of a1");
  EXPECT_EQ(start[3], " ;");
  EXPECT_EQ(start[4], "Rest endogenous; ! end of automatic closure");
  // It is listed as a variable of the condensed system, but takes no part in the matching.
  EXPECT_TRUE(has_start(lines, " $del_Comp1      |          1 |"));
  const auto matching = std::ranges::find(lines, "Matching Variables to Equations (for closure analysis)");
  EXPECT_TRUE(std::none_of(matching, lines.end(), [](const std::string& line) {
    return line.find("$del_Comp1") != std::string::npos;
  }));
}

TEST_F(CondensationInfo, LooseMatchesAllowOneOrTwoMoreCharactersAndReportTheirSizes) {
  model({{"price"}, {"qq"}}, {{"E_priceA"}, {"E_priceBC"}, {"E_priceXYZ"}, {"E_qq", 2}});
  const std::vector<std::string> lines = report();
  // A direct match whose sizes differ.
  EXPECT_TRUE(has(lines, " qq                 1  E_qq               2 DIFFERENT!"));
  EXPECT_TRUE(has(lines, " So far, found 1 size differences."));
  // Two equations for one variable: a size line, marked because their total is not the variable's size.
  EXPECT_TRUE(has(lines, " price              1  E_priceA           1"));
  EXPECT_TRUE(has(lines, "                       E_priceBC          1"));
  EXPECT_TRUE(has(lines, " Var size:          1  Equ total size:    2 DIFFERENT!"));
  EXPECT_TRUE(has(lines, " Found 2 size differences."));
  // Three more characters are too many.
  EXPECT_TRUE(has(lines, " E_priceXYZ         1"));
  EXPECT_TRUE(has(lines, " Found 1 unmatched equations."));
  EXPECT_TRUE(has(lines, " 1 equations were NOT matched to variables."));
  EXPECT_TRUE(has(lines, " 2 equations did NOT have matching size."));
  EXPECT_FALSE(has_start(lines, "  Exogenous"));
  EXPECT_FALSE(has_start(lines, "Rest endogenous"));
  // Nothing was taken out by condensation: no bracketed line, and no line on backsolved variables.
  EXPECT_TRUE(std::ranges::none_of(lines, [](const std::string& line) { return line.find("|[") != std::string::npos; }));
  EXPECT_FALSE(has_start(lines, " Number of extra variables"));
}

// A variable of a complementarity deletion takes no part in the matching, but its size widens the size columns
// like that of any variable of the condensed system.
TEST_F(CondensationInfo, EveryCondensedVariableCountsForTheWidthOfTheSizes) {
  model({{"x"}, {"$del_Comp1"}}, {{"E_x"}});
  dqinc5::allst("p", 1, status);
  dqinc5::numst = 1;
  dqinc5::stnm(1) = "BIG";
  dqinc5::ssz(1) = 100000;
  dqinc1::vcnind(2) = 1;
  dqinc1::vcstn(1) = 1;
  ASSERT_FALSE(status.failed()) << status.text();
  const std::vector<std::string> lines = report();
  EXPECT_TRUE(has(lines, " $del_Comp1      |     100000 | In condensed system"));
  const auto start = std::ranges::find(lines, "  Exogenous    ! Automatic closure generated at runtime");
  ASSERT_NE(start, lines.end());
  EXPECT_EQ(start[1], "! Variable         Size      Description");
  EXPECT_TRUE(has(lines, " x                    1  E_x                  1"));
}

// The prefixes of equation names are found whatever their case.
TEST_F(CondensationInfo, LowerCasePrefixesAreRemovedToo) {
  model({{"px"}, {"qy"}}, {{"e_px"}, {"e_$qy"}});
  const std::vector<std::string> lines = report();
  EXPECT_TRUE(has(lines, " px                 1  e_px               1"));
  EXPECT_TRUE(has(lines, " qy                 1  e_$qy              1"));
  EXPECT_TRUE(has(lines, " Found 0 unmatched equations."));
}

TEST_F(CondensationInfo, AnUnknownStatusIsAnInternalError) {
  model({{"x", 'q'}}, {{"E_x"}});
  zgcnsi("info.txt", status);
  EXPECT_EQ(status.text(), "E-Invalid variable status value: q");
}

}  // namespace
}  // namespace yarv::test
