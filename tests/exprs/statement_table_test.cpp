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

// Set numbers of four digits make a candidate longer than a name: it is cut to twelve characters, and a cut
// candidate that another pair made already, like one that a set of the user holds in any case, gives way to the
// first system name free.
TEST_F(StatementTable, AnIntersectionNameIsCutToANameAndGivesWayWhenTaken) {
  constexpr int sets = 5678;
  table::zbalst("p", sets + 4, sets + 4, status);
  table::zbalss("p", 1, 1, status);
  zgbas1::zgantermnsing(sets + 4, status);
  zgbas1::zgasetexparray(2, status);
  table::numst = sets;
  table::stnam.at(3) = "s3ints7";
  table::stnam.at(12) = "REG";
  ASSERT_EQ(status.text(), "");
  struct Case {
    int first, second;
    std::string_view name;
  };
  const Case cases[] = {
    {12, 345, "S12INTS345"},
    {1234, 5678, "S1234INTS567"},
    {1234, sets + 1, "SYS1"},  // S1234INTS567 again
    {3, 7, "SYS2"},            // S3INTS7 is the user's
  };
  for (const Case& c : cases) {
    table::zbaddsetint(c.first, c.second, status);
    ASSERT_EQ(status.text(), "") << c.name;
    EXPECT_EQ(table::stnam.at(table::numst), c.name);
    EXPECT_EQ(table::stnam.at(table::numst).view(), padded(c.name, 12));
  }
  EXPECT_EQ(table::numst, sets + 4);
  EXPECT_EQ(table::stlb.at(sets + 3), R"(Intersection of set 1234 " " and set 5679 "S12INTS345")");
  EXPECT_EQ(table::stlb.at(sets + 1), R"(Intersection of set 12 "REG" and set 345 " ")");
  EXPECT_EQ(table::zbfindsetint(3, 7, status), sets + 4);
  EXPECT_EQ(table::zbfindsetint(7, 3, status), 0);
  EXPECT_EQ(table::zbfindsetint(1234, sets + 1, status), sets + 3);
  EXPECT_EQ(table::numss, 8);
  EXPECT_EQ(table::ssbgsn.at(6), sets + 1);
  EXPECT_EQ(status.text(), "");
}

// The set is counted, named and labelled before its set expression is found to have no room.
TEST_F(StatementTable, AnIntersectionBeyondTheSetExpressionsIsAnInternalError) {
  table::zbalst("p", 2, 2, status);
  table::zbalss("p", 1, 1, status);
  zgbas1::zgantermnsing(2, status);
  zgbas1::zgasetexparray(2, status);
  table::numst = 2;
  table::stnam.at(1) = "COM";
  table::stnam.at(2) = "REG";
  ASSERT_EQ(status.text(), "");
  table::zbaddsetint(2, 1, status);
  EXPECT_EQ(status.text(), "E-DimNTermsSetExp is too small");
  const std::string output = take_terminal();
  EXPECT_THAT(output, HasSubstr("NUMST=3, DimNTermsSetExp=2"));
  EXPECT_EQ(traced_routines(output), std::vector<std::string>{"ZBADDSetINT"});
  EXPECT_EQ(table::numst, 3);
  EXPECT_EQ(table::stnam.at(3), "S2INTS1");
  EXPECT_EQ(table::stlb.at(3), R"(Intersection of set 2 "REG" and set 1 "COM")");
  EXPECT_EQ(table::numss, 0);
}

// Only sets of the table can be intersected, not an entry of the group past its count nor the new set itself.
TEST_F(StatementTable, AnIntersectionOfNoSetIsAnInternalError) {
  two_sets("COM", "REG");
  table::zbalst("d", 6, 6, status);
  ASSERT_EQ(status.text(), "");
  for (const auto& [first, second] : {std::pair(0, 1), std::pair(1, 3), std::pair(7, 2)}) {
    table::zbaddsetint(first, second, status);
    EXPECT_EQ(status.text(), "E-Unexpected set number") << first << ' ' << second;
    status.clear();
    EXPECT_EQ(table::numst, 2);
    EXPECT_EQ(table::numss, 0);
  }
}

// The set group is regrown before the set numbers are looked at: with a group never allocated, that regrowth
// is what fails, whatever the sets named.
TEST_F(StatementTable, AnIntersectionBeforeTheSetGroupIsAllocatedFailsToRegrowIt) {
  for (const auto& [first, second] : {std::pair(1, 2), std::pair(0, 7)}) {
    reset_all_state();
    table::zbaddsetint(first, second, status);
    EXPECT_EQ(status.text(), "E-Trying to deallocate something not allocated") << first << ' ' << second;
    const std::vector<std::string> trace = traced_routines(take_terminal());
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()),
              (std::vector<std::string>{"ZBALST", "ZBADDSetINT"}));
    EXPECT_EQ(table::numst, 0);
    status.clear();
  }
}

TEST_F(StatementTable, SystemNamesAreNotLookedForPastTheEndOfTheList) {
  const std::vector<FixedText<12>> names{"SYS1", "SYS2"};
  EXPECT_EQ(table::zbfindsyssetname(names, 3, status), "");
  EXPECT_TRUE(status.failed());
  const std::vector<std::string> trace = traced_routines(take_terminal());
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()),
            (std::vector<std::string>{"GICFD", "ZBFindSYSSetName"}));
}

// The subset relations grow to twice their capacity and one more when the two of an intersection would fill
// them, and a group allocated empty to room for the two.
TEST_F(StatementTable, TheSubsetRelationsGrowToHoldBothRelationsOfAnIntersection) {
  struct Case {
    int capacity, relations, grown;
  };
  for (const Case c : {Case{0, 0, 2}, Case{1, 0, 3}, Case{2, 0, 2}, Case{2, 1, 5}, Case{3, 2, 7}}) {
    SCOPED_TRACE(testing::Message() << c.capacity << ' ' << c.relations);
    reset_all_state();
    table::zbalst("p", 2, 2, status);
    table::zbalss("p", c.capacity, c.capacity, status);
    zgbas1::zgantermnsing(8, status);
    zgbas1::zgasetexparray(2, status);
    table::numst = 2;
    table::numss = c.relations;
    for (int relation = 1; relation <= c.relations; ++relation) table::ssltsn.at(relation) = 9;
    ASSERT_EQ(status.text(), "");
    table::zbaddsetint(1, 2, status);
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(table::mmnss, c.grown);
    EXPECT_EQ(table::numss, c.relations + 2);
    EXPECT_EQ(table::ssbgsn.at(c.relations + 1), 1);
    EXPECT_EQ(table::ssbgsn.at(c.relations + 2), 2);
    for (int relation = 1; relation <= c.relations; ++relation) EXPECT_EQ(table::ssltsn.at(relation), 9);
  }
}

}  // namespace
}  // namespace yarv::test
