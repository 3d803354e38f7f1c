#include "exprs/exprs.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class StatementTable : public RunTest {
 protected:
  // Two sets, with room for the intersections and the subset relations to come.
  void two_sets(std::string_view first, std::string_view second) {
    table::zbalst("p", 2, 2, status);
    table::zbalss("p", 1, 1, status);
    zgbas1::zgantermnsing(8, status);
    zgbas1::zgasetexparray(2, status);
    table::numst = 2;
    table::stnam.at(1) = first;
    table::stnam.at(2) = second;
  }
};

TEST_F(StatementTable, SystemNamesTakeTheFirstNumberFree) {
  const std::vector<FixedText<12>> names{"SYS1", "sys2", "REG", "SYS4"};
  EXPECT_EQ(table::zbfindsyssetname({}, 0, status), "SYS1");
  EXPECT_EQ(table::zbfindsyssetname(names, 4, status), "SYS3");
  EXPECT_EQ(table::zbfindsyssetname(names, 0, status), "SYS1");
  EXPECT_EQ(status.text(), "");
}

TEST_F(StatementTable, TheSetGroupGrowsKeepingItsEntriesAndNamingTheNewOnesByTheUser) {
  table::zbalst("d", 4, 4, status);
  EXPECT_EQ(status.text(), "E-Trying to deallocate something not allocated");
  status.clear();
  table::zbalst("p", 5, 5, status);
  table::stnam.at(5) = "LAST";
  table::stnamedby.at(5) = 's';
  table::zbalst("d", 3, 3, status);  // already large enough
  table::zbalst("what", 5, 5, status);
  EXPECT_EQ(table::mmnst, 5);
  table::zbalst("d", 11, 6, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(table::mmnst, 11);
  EXPECT_EQ(table::stnam.at(5), "LAST");
  EXPECT_EQ(table::stnamedby.at(5), 's');
  for (int set = 6; set <= 11; ++set) EXPECT_EQ(table::stnamedby.at(set), 'u');
  table::zbalst("p", 20, 20, status);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  status.clear();
  table::zbalst("x", 30, 30, status);
  EXPECT_EQ(status.text(), "E-Unexpected ACTION");
}

TEST_F(StatementTable, AnIntersectionIsASubsetOfEachOfItsSets) {
  two_sets("REG", "s1ints2");
  table::zbaddsetint(1, 2, status);
  table::zbaddsetint(2, 1, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(table::numst, 4);
  EXPECT_EQ(table::stnam.at(3), "SYS1");  // S1INTS2 is taken, whatever the case
  EXPECT_EQ(table::stnam.at(4), "S2INTS1");
  EXPECT_EQ(table::stnamedby.at(3), 's');
  EXPECT_EQ(table::stlb.at(3), R"(Intersection of set 1 "REG" and set 2 "s1ints2")");
  EXPECT_EQ(table::numss, 4);
  EXPECT_EQ(std::vector<int>(table::ssltsn.elements().begin(), table::ssltsn.elements().begin() + 4),
            (std::vector<int>{3, 3, 4, 4}));
  EXPECT_EQ(std::vector<int>(table::ssbgsn.elements().begin(), table::ssbgsn.elements().begin() + 4),
            (std::vector<int>{1, 2, 2, 1}));
  EXPECT_EQ(table::zbfindsetint(1, 2, status), 3);
  EXPECT_EQ(table::zbfindsetint(2, 1, status), 4);
  EXPECT_EQ(table::zbfindsetint(1, 1, status), 0);
  EXPECT_EQ(zgbas1::setexparray(4), 2);
  EXPECT_EQ(zgbas1::setexparray(5), zgbas1::zgsetopasint('i', status));
  EXPECT_EQ(status.text(), "");
}

TEST_F(StatementTable, TheLabelOfAnIntersectionQuotesEachNameAtLeastOneCharacterLong) {
  two_sets("", "COM");
  table::zbaddsetint(1, 2, status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(table::stlb.at(3), R"(Intersection of set 1 " " and set 2 "COM")");
}

}  // namespace
}  // namespace yarv::test
