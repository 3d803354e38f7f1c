// The two forms of a set of components and the operations between them.
#include "closure/pointer_lists.h"

#include <functional>
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// Variables of 3, 0, 2, 1 and 4 components.
const std::vector<int> kSizes{3, 0, 2, 1, 4};
constexpr int kVariables = 5;
constexpr int kTotal = 10;

class PointerLists : public RunTest {
 protected:
  std::string status_list(const std::vector<int>& counts, const std::vector<int>& list,
                          bool fill_first = true, std::string start = std::string(kTotal, '.')) {
    ssltc2(fill_first, 'x', 'n', counts, list, kSizes, kTotal, kVariables, start, 1, status);
    return start;
  }
  std::pair<std::vector<int>, std::vector<int>> pointer_list(std::string_view characters, char wanted,
                                                             const std::vector<int>& counts) {
    std::vector<int> list(kTotal);
    int entries = -1;
    ssctl(wanted, std::span(characters.data(), characters.size()), 1, kVariables, kSizes, counts, list,
          "MMLIST", entries, status);
    list.resize(std::max(entries, 0));
    return {counts, list};
  }
};

TEST_F(PointerLists, ConvertBetweenStatusListsAndPointerLists) {
  // Variable 1 wholly, variable 3 not at all, variable 5 partly (components 2 and 4).
  const std::vector<int> counts{3, 0, 0, 1, 2};
  const std::vector<int> list{2, 4};
  EXPECT_EQ(status_list(counts, list), "xxxnnxnxnx");
  EXPECT_EQ(status_list({0, 0, 0, 0, 0}, {}), "nnnnnnnnnn");
  EXPECT_EQ(status_list({0, 0, 1, 0, 0}, {2}, false), "....x.....");
  EXPECT_EQ(pointer_list("xxxnnxnxnx", 'x', counts).second, list);
  EXPECT_EQ(pointer_list("xxxnnxnxnx", 'n', {0, 0, 2, 0, 2}).second, (std::vector<int>{1, 3}));
  // Only equality with the wanted character counts.
  EXPECT_EQ(pointer_list("abcabxaxbx", 'x', {0, 0, 0, 1, 2}).second, (std::vector<int>{2, 4}));
  EXPECT_EQ(status.text(), "");
  pointer_list("xxxnnxnxnx", 'x', {3, 0, 0, 1, 1});
  EXPECT_EQ(status.text(), "E-Count mismatch");
}

TEST_F(PointerLists, OppositeCopyAndEmptyLists) {
  const std::vector<int> counts{3, 0, 1, 1, 2};
  const std::vector<int> list{2, 2, 4};
  std::vector<int> work(4), opposite_counts(kVariables), opposite(kTotal), back_counts(kVariables),
      back(kTotal);
  int entries = 0, back_entries = 0;
  opptr(kVariables, kSizes, counts, list, opposite_counts, entries, opposite, work, status);
  EXPECT_EQ(opposite_counts, (std::vector<int>{0, 0, 1, 0, 2}));
  EXPECT_EQ(std::vector<int>(opposite.begin(), opposite.begin() + entries), (std::vector<int>{1, 1, 3}));
  opptr(kVariables, kSizes, opposite_counts, opposite, back_counts, back_entries, back, work, status);
  EXPECT_EQ(back_counts, counts);
  EXPECT_EQ(std::vector<int>(back.begin(), back.begin() + back_entries), list);
  EXPECT_EQ(status.text(), "");

  std::vector<int> copy_counts(kVariables), copy(kTotal);
  int copy_entries = 0;
  eqptr(kVariables, counts, 3, list, copy_counts, copy_entries, copy);
  EXPECT_EQ(copy_counts, counts);
  EXPECT_EQ(copy_entries, 3);
  zroptr(kVariables, copy_counts, copy_entries);
  EXPECT_EQ(copy_counts, std::vector<int>(kVariables, 0));
  EXPECT_EQ(copy_entries, 0);

  // Only the single-component variable 4 is wholly in the list.
  std::vector<int> single(kVariables);
  int single_entries = -1;
  EXPECT_EQ(mcptr(kVariables, kSizes, counts, single, single_entries), 1);
  EXPECT_EQ(single, (std::vector<int>{0, 0, 0, 1, 0}));
  EXPECT_EQ(single_entries, 0);
  EXPECT_EQ(pointer_list_offset(5, kSizes, counts), 1);
}

// The count of a variable without components is not compared: it has no positions to count.
TEST_F(PointerLists, AVariableWithoutComponentsIsPassedOver) {
  EXPECT_EQ(pointer_list("xxxnnxnxnx", 'x', {3, 7, 0, 1, 2}).second, (std::vector<int>{2, 4}));
  EXPECT_EQ(status.text(), "");
}

// Each failure names the routine that found it, then the routines it passes through.
TEST_F(PointerLists, FailuresNameTheirRoutines) {
  const std::vector<int> counts{3, 0, 0, 1, 2};
  const std::vector<int> list{2, 4};
  struct Case {
    const char* what;
    std::function<void(Status&)> call;
    const char* status_text;
    std::vector<std::string> lines;  // in this order on the terminal
  };
  const std::vector<Case> cases{
      {"a status list shorter than the range",
       [&](Status& s) {
         std::string characters(kTotal - 1, '.');
         ssltc('x', 'n', counts, list, kSizes, kTotal, kVariables, characters, 1, s);
       },
       "POSITION: 110",
       {"should not have been greater than 9.", "ROUTINE: TSTLEI)", "ROUTINE: SSLTC2)", "ROUTINE: SSLTC )"}},
      {"a list too short for the listed components",
       [&](Status& s) {
         std::vector<int> short_list(1);
         int entries = 0;
         ssctl('x', std::span<const char>("xxxnnxnxnx", kTotal), 1, kVariables, kSizes, counts, short_list,
               "MMLIST", entries, s);
       },
       "E-Parameter value problem",
       {"(Parameter problem with 'MMLIST'.)", "(Current value is 1 but should be at least 2.)",
        "ROUTINE: INCPAR)", "ROUTINE: SSCTL )"}},
      {"an opposite list too short",
       [&](Status& s) {
         std::vector<int> work(4), opposite_counts(kVariables), short_list(1);
         int entries = 0;
         opptr(kVariables, kSizes, counts, list, opposite_counts, entries, short_list, work, s);
       },
       "E-Parameter value problem",
       {"(Parameter problem with 'MMLIST'.)", "(Current value is 1 but should be at least 2.)",
        "ROUTINE: INCPAR)", "ROUTINE: OPPTR )"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qvbas1::qvinternalerroroccurred = false;
    Status s;
    c.call(s);
    ASSERT_TRUE(s.failed());
    EXPECT_THAT(std::string(s.text()), HasSubstr(c.status_text));
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    const std::string shown = take_terminal();
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      const std::size_t found = shown.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << "\n" << shown;
      at = found + line.size();
    }
  }
}

// A list too short for what is written into it stops at the entry that does not fit: the number of entries
// written counts that entry, as the capacity report names it.
TEST_F(PointerLists, AListTooShortCountsTheEntryThatDoesNotFit) {
  const std::vector<int> counts{3, 0, 0, 1, 2};
  const std::vector<int> list{2, 4};
  struct Case {
    const char* what;
    std::function<int(Status&)> entries_after_failure;
    int entries;
  };
  const std::vector<Case> cases{
      {"pointer list from a status list",
       [&](Status& s) {
         std::vector<int> short_list(1);
         int entries = 0;
         ssctl('x', std::span<const char>("xxxnnxnxnx", kTotal), 1, kVariables, kSizes, counts, short_list,
               "MMLIST", entries, s);
         return entries;
       },
       2},
      {"opposite list",
       [&](Status& s) {
         std::vector<int> work(4), opposite_counts(kVariables), short_list(1);
         int entries = 0;
         opptr(kVariables, kSizes, counts, list, opposite_counts, entries, short_list, work, s);
         return entries;
       },
       2},
      {"membership flags",
       [&](Status& s) {
         std::vector<int> work(4), short_flags(3);
         return sbset(kVariables, kSizes, kSizes, {}, counts, list, short_flags, work, s).written;
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Status s;
    EXPECT_EQ(c.entries_after_failure(s), c.entries);
    EXPECT_TRUE(s.failed());
  }
}

// A component named twice in A is a faulty list, not a fault of the program.
TEST_F(PointerLists, RefuseAnOppositeOfAListThatNamesAComponentTwice) {
  std::vector<int> work(4), opposite_counts(kVariables), opposite(kTotal);
  int entries = 0;
  const std::vector<int> counts{0, 0, 0, 0, 2}, list{3, 3};
  opptr(kVariables, kSizes, counts, list, opposite_counts, entries, opposite, work, status);
  EXPECT_EQ(status.text(), "E-addition check failed");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << terminal();
}

// Only a variable whose count lies strictly between 0 and its size is partly in A: any other count has no
// entries of A to read, and its opposite count is what the size leaves of it.
TEST_F(PointerLists, AnOppositeListsOnlyTheVariablesPartlyInA) {
  const struct {
    const char* what;
    int count_a;
    std::vector<int> list_a;
  } cases[] = {
      {"a count below 0", -1, {}},
      {"a count above the size", 3, {1, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Status s;
    const std::vector<int> sizes{2}, counts_a{c.count_a};
    std::vector<int> work(2), counts_b(1), list_b(2, 0);
    int entries_b = -1;
    opptr(1, sizes, counts_a, c.list_a, counts_b, entries_b, list_b, work, s);
    EXPECT_EQ(s.text(), "");
    EXPECT_EQ(counts_b[0], 2 - c.count_a);
    EXPECT_EQ(entries_b, 0);
  }
}

TEST_F(PointerLists, FlagTheMembersOfOneListAmongAllComponents) {
  const std::vector<int> counts{2, 0, 2, 0, 1};
  const std::vector<int> list{1, 3, 4};
  std::vector<int> flags(kTotal, -1), work(4);
  const MembershipFlags found = sbset(kVariables, kSizes, kSizes, {}, counts, list, flags, work, status);
  EXPECT_EQ(found.written, kTotal);
  EXPECT_EQ(found.ones, 5);
  EXPECT_EQ(flags, (std::vector<int>{1, 0, 1, 1, 1, 0, 0, 0, 0, 1}));
  // Only the variables with components in A are flagged, and B's entries of the others are passed over
  // with them: here B's entry of variable 1 is read for variable 3.
  const std::vector<int> counts_a{0, 0, 1, 0, 4}, list_a{2}, counts_b{1, 0, 1, 0, 1}, list_b{2, 3};
  std::vector<int> partly_flags(kTotal, -1);
  const MembershipFlags partly =
      sbset(kVariables, kSizes, counts_a, list_a, counts_b, list_b, partly_flags, work, status);
  EXPECT_EQ(partly.written, 5);
  EXPECT_EQ(partly.ones, 2);
  EXPECT_EQ(std::vector<int>(partly_flags.begin(), partly_flags.begin() + 5), (std::vector<int>{1, 0, 0, 1, 0}));
  std::vector<int> short_flags(3);
  sbset(kVariables, kSizes, kSizes, {}, counts, list, short_flags, work, status);
  EXPECT_THAT(std::string(status.text()), HasSubstr("POSITION: 120"));
}

}  // namespace
}  // namespace yarv::test
