// The whole submatrices of new entries, added to a store in column order: their missing positions with zeros,
// as far as the store has room.
#include <algorithm>
#include <new>

#include "frame/common/zgdebg.h"
#include "solve/internal/column_sort.h"
#include "solve/internal/whole_submatrices.h"
#include "tests/solve/small_system.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

using Entries = std::vector<std::tuple<int, int, float>>;

// E1 has row 1 and E2 rows 2 and 3; x1 has column 1 and x2 columns 2 and 3. Each equation lists both
// variables among its submatrices, with the given numbers of occurrences.
class WholeSubmatrices : public SmallSystem {
 protected:
  WholeSubmatrices() {
    using namespace dqinc1;
    describe(2, {1, 2}, "nnn");
    neq(1) = 1;
    neq(2) = 2;
    totrow = 3;
    numvc = numcvc;
    allvc(numvc, status);
    for (int v = 1; v <= numvc; ++v) vcnam(v) = cvcnam(v);
    list_submatrices({{{1, 0}, {2, 0}}, {{1, 0}, {2, 0}}});
  }

  // Per equation, its submatrices as (variable, occurrences): at most both variables in both equations.
  static constexpr int kRoom = 2 * 2 * dqinc1::kSubmatrixEntries;
  void list_submatrices(const std::vector<std::vector<std::pair<int, int>>>& lists) {
    using namespace dqinc1;
    int entries = 0;
    for (const auto& list : lists) entries += kSubmatrixEntries * static_cast<int>(list.size());
    if (dimeqoccinfo == 0) alloccinfo(kRoom, 1, status);
    ASSERT_LE(entries, dimeqoccinfo);
    topeqoccinfo = entries;
    int at = 1;
    for (std::size_t e = 0; e < lists.size(); ++e) {
      eqnsubmat(static_cast<int>(e) + 1) = static_cast<int>(lists[e].size());
      for (const auto& [variable, count] : lists[e]) {
        eqoccinfo(at) = variable;
        eqoccinfo(at + 1) = count;
        eqoccinfo(at + 2) = 0;
        at += kSubmatrixEntries;
      }
    }
    ASSERT_FALSE(status.failed()) << status.text();
  }

  // The store holds the entries, in column order, in room for `capacity`; then the submatrices are added.
  void add(const std::vector<SystemEntry>& entries, const std::vector<SubmatrixPair>& pairs, int capacity = 200,
           bool transposed = false) {
    fill(entries, capacity);
    lhsnz = zgmnz::eqnz;
    mc20a(3, lhsnz, status);
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    zgsim3sm(pairs, transposed, lhsnz, 48, stored_ok, status);
    zgmnz::eqnz = lhsnz;
  }

  // The store's entries in column order, and by row within a column.
  static Entries by_columns() {
    Entries entries = store();
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return std::tie(std::get<1>(a), std::get<0>(a)) <
                                                        std::tie(std::get<1>(b), std::get<0>(b)); });
    return entries;
  }

  int lhsnz = 0;
  bool stored_ok = true;
};

TEST_F(WholeSubmatrices, AddsTheMissingPositionsOfEachSubmatrixWithZeros) {
  // The x2 block of E2 lacks (2,3); the x1 block of E1 is complete and adds nothing.
  add({{1, 1, 2.0f}, {2, 2, 3.0f}, {3, 2, 9.0f}, {3, 3, 4.0f}}, {{2, 2}, {1, 1}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(stored_ok);
  EXPECT_EQ(lhsnz, 5);
  EXPECT_EQ(by_columns(), (Entries{{1, 1, 2.0f}, {2, 2, 3.0f}, {3, 2, 9.0f}, {2, 3, 0.0f}, {3, 3, 4.0f}}));
  EXPECT_EQ(std::vector<int>(&dqinc5::colptr(1), &dqinc5::colptr(1) + 4), (std::vector<int>{1, 2, 4, 6}));
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("[New submatrix is of size 2 by 2.]"));
  EXPECT_THAT(said, HasSubstr("[Eq: E2. Var: x2.]"));
  EXPECT_THAT(said, HasSubstr("[New submatrix is of size 1 by 1.]"));
  EXPECT_THAT(said, HasSubstr("[Eq: E1. Var: x1.]"));
  EXPECT_EQ(occurrences(said, "[NOCC=0 so not SpecialCase.]"), 2);
  EXPECT_THAT(said, HasSubstr("NumberNewEntries2=1"));
}

// A variable that occurs twice in the equation gets its whole submatrix.
TEST_F(WholeSubmatrices, AVariableThatOccursTwiceGetsItsWholeSubmatrix) {
  list_submatrices({{{1, 0}, {2, 0}}, {{1, 0}, {2, 2}}});
  add({{3, 3, 4.0f}}, {{2, 2}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(by_columns(), (Entries{{2, 2, 0.0f}, {3, 2, 0.0f}, {2, 3, 0.0f}, {3, 3, 4.0f}}));
  EXPECT_THAT(terminal(), HasSubstr("[NOCC=2 so not SpecialCase.]"));
}

// With the left-hand side transposed the rows of the store are the variable's columns and its columns the
// equation's rows: the x2 block of E2 lies in rows 2 and 3 of columns 2 and 3 either way, so the x1 block of E2
// shows the exchange: rows 1 of columns 2 and 3 transposed, rows 2 and 3 of column 1 otherwise.
TEST_F(WholeSubmatrices, ATransposedStoreGetsTheTransposedPositions) {
  for (const bool transposed : {false, true}) {
    SCOPED_TRACE(transposed);
    zgmnz::eqnz = 0;
    add({{3, 3, 4.0f}}, {{1, 2}}, 200, transposed);
    ASSERT_FALSE(status.failed()) << status.text();
    const Entries expected = transposed ? Entries{{1, 2, 0.0f}, {1, 3, 0.0f}, {3, 3, 4.0f}}
                                        : Entries{{2, 1, 0.0f}, {3, 1, 0.0f}, {3, 3, 4.0f}};
    EXPECT_EQ(by_columns(), expected);
    // The size reported is that of the block in the store: E2's two rows by x1's one column, exchanged.
    EXPECT_THAT(terminal(), HasSubstr(transposed ? "[New submatrix is of size 1 by 2.]"
                                                 : "[New submatrix is of size 2 by 1.]"));
  }
}

// The variable of a submatrix is found in the variable table by its name, ignoring case, as names are
// compared throughout; a name that the table lacks is a fault of the tables.
TEST_F(WholeSubmatrices, TheVariableIsFoundByItsNameIgnoringCase) {
  const struct {
    std::string_view in_table;
    bool found;
  } cases[] = {{"X2", true}, {"x2", true}, {"x3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in_table);
    status = Status();
    qvbas1::qvinternalerroroccurred = false;
    zgmnz::eqnz = 0;
    dqinc1::vcnam(2) = c.in_table;
    add({{3, 3, 4.0f}}, {{2, 2}});
    if (c.found) {
      ASSERT_FALSE(status.failed()) << status.text();
      EXPECT_EQ(by_columns(), (Entries{{2, 2, 0.0f}, {3, 2, 0.0f}, {2, 3, 0.0f}, {3, 3, 4.0f}}));
    } else {
      EXPECT_EQ(status.text(), "E-NewEntryVCNO problem");
      EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
      EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSIM3SM)"));
      EXPECT_EQ(lhsnz, 1);
    }
  }
}

// A submatrix that the equation does not list is a fault of the tables, also when the list is empty.
TEST_F(WholeSubmatrices, ASubmatrixMissingFromItsEquationIsAnInternalError) {
  const std::vector<std::vector<std::pair<int, int>>> lists[] = {{{{1, 0}, {2, 0}}, {{1, 0}}},
                                                                 {{{1, 0}, {2, 0}}, {}}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list[1].size());
    status = Status();
    qvbas1::qvinternalerroroccurred = false;
    zgmnz::eqnz = 0;
    list_submatrices(list);
    add({{3, 3, 4.0f}}, {{2, 2}});
    EXPECT_EQ(status.text(), "E-Did not find submatrix");
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSIM3SM)"));
    EXPECT_EQ(lhsnz, 1);
  }
}

// When the store is full the entries that fit stay, the flag is cleared once, and the later submatrices are
// still reported, with nothing added.
TEST_F(WholeSubmatrices, AFullStoreKeepsWhatFitAndReportsTheRest) {
  zgdebg::debg(147) = true;
  add({{1, 1, 2.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}}, {{2, 2}, {1, 2}}, 4);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(stored_ok);
  EXPECT_EQ(lhsnz, 4);
  EXPECT_EQ(by_columns(), (Entries{{1, 1, 2.0f}, {2, 2, 3.0f}, {3, 2, 0.0f}, {3, 3, 4.0f}}));
  const std::string said = terminal();
  // (The formatter breaks the line before its last part.)
  EXPECT_EQ(occurrences(said, "DoFullSubmatrix. Setting StoredSubmatEntriesOk false. ThisEqCoefPos=5"), 1) << said;
  EXPECT_EQ(occurrences(said, ", MaxEqCoefPosUse=48."), 1) << said;
  EXPECT_THAT(said, HasSubstr("[Added an extra 1 entries from this submatrix.]"));
  EXPECT_THAT(said, HasSubstr("[Eq: E2. Var: x1.]"));
  EXPECT_THAT(said, HasSubstr("[Added an extra 0 entries from this submatrix.]"));
  EXPECT_THAT(said, HasSubstr("NumberNewEntries2=1"));
}

// The flags of the rows of a full submatrix are taken from the heap for each submatrix: when they cannot be had,
// that is the routine's allocation failure, and nothing is added.
TEST_F(WholeSubmatrices, RowFlagsThatCannotBeHadAreAnAllocationFailure) {
  fill({{1, 1, 2.0f}, {3, 3, 4.0f}}, 200);
  lhsnz = zgmnz::eqnz;
  mc20a(3, lhsnz, status);
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  const std::vector<SubmatrixPair> pairs{{2, 2}};
  // The flags of the two rows of E2, packed into one word of the flag vector.
  const allocations::Refusal refusal = allocations::refuse_allocation(
      sizeof(unsigned long), [&] { zgsim3sm(pairs, false, lhsnz, 48, stored_ok, status); });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSIM3SM)"));
  EXPECT_THAT(said, Not(HasSubstr("NumberNewEntries2")));
  EXPECT_EQ(lhsnz, 2);
}

// Every request of the adding (the flags of a submatrix's rows, the lines of its reports, the work of the
// sort) that is refused is the allocation failure of the adding itself, or of the sort within it, reported
// with its trace line once, and not an exception past it.
TEST_F(WholeSubmatrices, EveryAllocationOfTheAddingIsItsOwnFailure) {
  int failed = 0;
  // Size 0 refuses nothing: the adding that the refusals cut short.
  for (std::size_t size = 0; size <= 512; ++size) {
    SCOPED_TRACE(size);
    status = Status();
    qvbas1::qvinternalerroroccurred = false;
    zgdebg::debg(147) = true;
    stored_ok = true;
    fill({{1, 1, 2.0f}, {3, 3, 4.0f}}, 200);
    lhsnz = zgmnz::eqnz;
    mc20a(3, lhsnz, status);
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    const std::vector<SubmatrixPair> pairs{{2, 2}, {1, 2}};
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgsim3sm(pairs, false, lhsnz, 48, stored_ok, status); });
    const std::string shown = take_terminal();
    if (size == 0) {
      ASSERT_FALSE(status.failed()) << status.text();
      EXPECT_EQ(lhsnz, 7);
      continue;
    }
    EXPECT_FALSE(refusal.thrown) << shown;
    if (!refusal.used || !status.failed()) continue;
    ++failed;
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    const std::vector<std::string> routines = traced_routines(shown);
    ASSERT_FALSE(routines.empty()) << shown;
    EXPECT_EQ(routines.back(), "ZGSIM3SM") << shown;
    EXPECT_EQ(std::count(routines.begin(), routines.end(), "ZGSIM3SM"), 1) << shown;
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace yarv::test
