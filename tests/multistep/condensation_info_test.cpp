#include <fstream>
#include <string>
#include <vector>

#include "modeldesc/modeldesc.h"
#include "multistep/multistep.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using ::testing::ElementsAre;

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
    dqinc1::allvcs(2, status);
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
    return file_lines();
  }

  // Sets numbered from 1, and variable n ranging over the given ones.
  void sets(const std::vector<int>& sizes) {
    dqinc5::allst("p", static_cast<int>(sizes.size()), status);
    dqinc5::numst = static_cast<int>(sizes.size());
    for (int s = 1; s <= dqinc5::numst; ++s) {
      dqinc5::stnm(s) = concat("SET", std::to_string(s));
      dqinc5::ssz(s) = sizes[static_cast<std::size_t>(s - 1)];
    }
    ASSERT_FALSE(status.failed()) << status.text();
  }
  static void over(int n, const std::vector<int>& sets_of_n) {
    dqinc1::vcnind(n) = static_cast<int>(sets_of_n.size());
    for (std::size_t k = 0; k < sets_of_n.size(); ++k) dqinc1::vcstn(static_cast<int>(k) + 1) = sets_of_n[k];
  }

  static std::vector<std::string> file_lines() {
    std::ifstream in("info.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The lines from the one that equals `first` on, `count` of them.
  static std::vector<std::string> from(const std::vector<std::string>& lines, std::string_view first, int count) {
    const auto start = std::ranges::find(lines, first);
    if (lines.end() - start < count) return {lines.begin(), lines.end()};
    return {start, start + count};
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

// The file is written section by section: a variable whose size cannot be found stops it after the equations
// and the variables listed before that one, and what was written is kept.
TEST_F(CondensationInfo, AVariableThatCannotBeSizedLeavesTheSectionsWrittenSoFar) {
  model({{"small"}, {"huge"}}, {{"E_small", 3}});
  dqinc1::ncp(1) = 2;  // listed before "huge"
  sets({100000, 100000});
  over(2, {1, 2});
  zgcnsi("info.txt", status);
  EXPECT_EQ(status.text(), "E-One array too large");
  EXPECT_THAT(traced_routines(take_terminal()), ElementsAre("ZGTARSZ", "ZGCVSIZ", "ZGCNSI"));
  const std::vector<std::string> lines = file_lines();
  EXPECT_TRUE(has(lines, " E_small              |          3 |In condensed system"));
  EXPECT_TRUE(has(lines, " Number of equations in condensed system is 3"));
  EXPECT_TRUE(has(lines, " small           |          1 | In condensed system"));
  EXPECT_EQ(lines.back(), " small           |          1 | In condensed system");
}

TEST_F(CondensationInfo, VariablesAndEquationsOfComplementaritiesTakeNoPart) {
  model({{"x"}, {"c_expr"}, {"c_dummy"}, {"c_lower"}, {"c_upper"}},
        {{"E_x"}, {"E_CMP1@L"}, {"E_CMP1@U"}, {"E_CMP1@E"}, {"E_CMP1@X", 7}, {"E_cmp1@E", 2}});
  dqcomp::zgalcp("p", 1, status);
  ASSERT_FALSE(status.failed()) << status.text();
  dqcomp::numcp = 1;
  dqcomp::cpchar(1) = "L  CMP1";
  dqcomp::cpint(4, 1) = 2;
  dqcomp::cpint(7, 1) = 3;
  dqcomp::cpint(9, 1) = 4;
  dqcomp::cpint(11, 1) = 5;
  const std::vector<std::string> lines = report();
  EXPECT_THAT(from(lines, "compared -- not those substituted, backsolved or omitted.", 3),
              ElementsAre("compared -- not those substituted, backsolved or omitted.",
                          "Some variables and equations generated automatically as",
                          "part of complementarities are also not listed below."));
  const auto matching = std::ranges::find(lines, "Matching Variables to Equations (for closure analysis)");
  for (const std::string_view name : {"c_expr", "c_dummy", "c_lower", "c_upper", "E_CMP1@L", "E_CMP1@U",
                                      "E_CMP1@E"}) {
    EXPECT_TRUE(std::none_of(matching, lines.end(), [&](const std::string& line) {
      return line.find(name) != std::string::npos;
    })) << name;
  }
  // Only the three endings of a complementarity's equations, with its name spelled as it is, are left out.
  EXPECT_THAT(from(lines, " ======== Unmatched Equations", 7),
              ElementsAre(" ======== Unmatched Equations", " ", " Equation        Size", " --------------- ----",
                          " E_CMP1@X           7", " E_cmp1@E           2", " "));
}

// The pasteable closure lists the unmatched variables by the first four characters of their names, whatever
// their case, with name columns one wider than the longest name.
TEST_F(CondensationInfo, TheClosureListIsInTheOrderOfTheNamesAndAsWideAsTheLongest) {
  model({{"b2"}, {"A1"}, {"aB1"}, {"ab"}, {"long_variable_1"}}, {{"E_long_variable_1"}});
  const std::vector<std::string> lines = report();
  EXPECT_THAT(from(lines, "======== Direct or 1-to-1 Equation to Variable Matching", 5),
              ElementsAre("======== Direct or 1-to-1 Equation to Variable Matching", " ",
                          " Linear Variable    Size  Equation           Size",
                          " ---------------    ----  --------           ----",
                          " long_variable_1       1  E_long_variable_1     1"));
  EXPECT_THAT(from(lines, "  Exogenous    ! Automatic closure generated at runtime", 8),
              ElementsAre("  Exogenous    ! Automatic closure generated at runtime",
                          "! Variable          Size      Description",
                          " A1               !    1 label of A1",
                          " ab               !    1 label of ab",
                          " aB1              !    1 label of aB1",
                          " b2               !    1 label of b2",
                          " ;",
                          "Rest endogenous; ! end of automatic closure"));
}

// A loose match by the levels coefficient, one whose size differs, and two whose sizes add up to the variable's.
TEST_F(CondensationInfo, LooseMatchesReportTheirTotalsWhetherOrNotTheyAgree) {
  model({{"pair"}, {"lv", 'c', "LEV"}, {"one"}}, {{"E_pairA"}, {"E_pairB"}, {"E_LEVq", 4}, {"E_oneZ", 5}});
  sets({2});
  over(1, {1});
  const std::vector<std::string> lines = report();
  EXPECT_THAT(from(lines, " pair               2  E_pairA            1", 9),
              ElementsAre(" pair               2  E_pairA            1", "                       E_pairB            1",
                          " Var size:          2  Equ total size:    2", " ",
                          " one                1  E_oneZ             5",
                          " Var size:          1  Equ total size:    5 DIFFERENT!", " ",
                          " lv                 1  E_LEVq             4",
                          " Var size:          1  Equ total size:    4 DIFFERENT!"));
  EXPECT_TRUE(has(lines, " Found 2 size differences."));
}

// Every failure ends the file with the routine's trace line.
TEST_F(CondensationInfo, FailuresNameTheirCause) {
  const struct {
    std::string_view file;
    char equation_status, variable_status;
    std::string_view reason;
  } cases[] = {
      {"info.txt", 'x', 'c', "E-Invalid equation status value: x"},
      {"info.txt", 'c', 'y', "E-Invalid variable status value: y"},
      {"no_such_folder/info.txt", 'c', 'c', "E-Unable to open Condensation Info file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    reset_all_state();
    status.clear();
    take_terminal();
    model({{"x", c.variable_status}}, {{"E_x", 1, c.equation_status}});
    zgcnsi(c.file, status);
    EXPECT_EQ(status.text(), c.reason);
    EXPECT_EQ(traced_routines(take_terminal()).back(), "ZGCNSI");
  }
}

TEST_F(CondensationInfo, AnUnknownStatusIsAnInternalError) {
  model({{"x", 'q'}}, {{"E_x"}});
  zgcnsi("info.txt", status);
  EXPECT_EQ(status.text(), "E-Invalid variable status value: q");
}

// The sorts of the equations by size and of the variables by size work in vectors of one entry per equation or
// variable: a refusal of that memory is the routine's own allocation failure, with its trace line and the
// sections written so far kept, not an exception out of it.
TEST_F(CondensationInfo, WithoutRoomToSortItFailsWithItsOwnTrace) {
  // Counts whose vectors of sort keys have a size that nothing else of the routine asks for.
  constexpr int kEquations = 1237;
  constexpr int kVariables = 1171;
  const struct {
    std::string_view sort;
    std::size_t bytes;
    bool variables_section;
  } cases[] = {
      {"equations", kEquations * sizeof(float), false},
      {"variables", kVariables * sizeof(float), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sort);
    reset_all_state();
    status.clear();
    std::vector<std::string> names;
    for (int n = 1; n <= kVariables; ++n) names.push_back(concat("v", std::to_string(n)));
    for (int j = 1; j <= kEquations; ++j) names.push_back(concat("E_q", std::to_string(j)));
    std::vector<Variable> variables;
    for (int n = 0; n < kVariables; ++n) variables.push_back({names[static_cast<std::size_t>(n)]});
    std::vector<Equation> equations;
    for (int j = 0; j < kEquations; ++j) equations.push_back({names[static_cast<std::size_t>(kVariables + j)]});
    model(variables, equations);
    take_terminal();
    const bool thrown = allocations::throws_when_refused(c.bytes, [&] { zgcnsi("info.txt", status); });
    EXPECT_FALSE(thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, ::testing::HasSubstr("Unable to allocate sufficient memory")) << shown;
    EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"ZGCNSI"}) << shown;
    EXPECT_FALSE(has(file_lines(), "Status of Variables (in decreasing size order)"));
    EXPECT_EQ(has(file_lines(), " Number of equations in condensed system is 1237"), c.variables_section);
  }
}

// The keys of the matching and the lines of the file are texts of their own: a refusal of their memory is the
// routine's own allocation failure too, with its trace line and the file kept, not an exception out of it.
TEST_F(CondensationInfo, WithoutRoomForItsTextsItFailsWithItsOwnTrace) {
  // The first text of 50 characters (51 bytes) that the routine makes is this heading of the variables; the
  // equation keys are such texts too.
  constexpr std::string_view kHeading = "    Variable     |  Size      | Status of variable";
  model({{"x"}}, {{"E_x"}});
  take_terminal();
  const allocations::Refusal refusal =
      allocations::refuse_allocation(kHeading.size() + 1, [&] { zgcnsi("info.txt", status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, ::testing::HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"ZGCNSI"}) << shown;
  // The heading refused, the file ends just before it.
  const std::vector<std::string> lines = file_lines();
  EXPECT_TRUE(has(lines, "Status of Variables (in decreasing size order)"));
  EXPECT_FALSE(has(lines, kHeading));
}

// The sizes of the variables are kept for the matching in a table of its own, made when the matching is
// prepared: without room for it, the file still holds both lists and their counts.
TEST_F(CondensationInfo, WithoutRoomForTheSizesOfTheMatchingBothListsAreKept) {
  constexpr int kVariables = 1171;
  std::vector<std::string> names;
  for (int n = 1; n <= kVariables; ++n) names.push_back(concat("v", std::to_string(n)));
  std::vector<Variable> variables;
  for (const std::string& name : names) variables.push_back({name});
  model(variables, {{"E_v1"}, {"E_v2"}});
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(
      (kVariables + 1) * sizeof(int), [&] { zgcnsi("info.txt", status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_EQ(traced_routines(take_terminal()), std::vector<std::string>{"ZGCNSI"});
  const std::vector<std::string> lines = file_lines();
  EXPECT_TRUE(has(lines, " Number of variables in condensed system is 1171"));
  EXPECT_FALSE(has(lines, "Matching Variables to Equations (for closure analysis)"));
}

}  // namespace
}  // namespace yarv::test
