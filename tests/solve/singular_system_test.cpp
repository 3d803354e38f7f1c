// The modified system of a structurally singular left-hand side.
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "files/files.h"
#include "solve/internal/singular_system.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// A 5 x 5 store by columns, full with its 7 entries. Row 2 has two consecutive entries (positions 2 and 3),
// row 3 one at the end, row 5 and column 3 and 5 none. Rows 2, 3 and 5 are altered, paired with columns 4, 1
// and 3, which removes as many entries as it adds.
class SingularSystemTest : public RunTest {
 protected:
  void SetUp() override {
    coef = {1, 2, 3, 4, 5, 6, 7};
    row = {1, 2, 2, 4, 1, 4, 3};
    // Columns: 1 holds positions 1..2, 2 holds 3, 3 none, 4 holds 4..7, 5 none.
    colptr = {1, 3, 4, 4, 8};
    col.assign(coef.size(), 0);
  }
  void run(std::span<const bool> debg = {}) {
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "sol.har", "new", "header", status));
    const TextArray equations(std::vector<std::string>{"E_two", "E_three", "E_five"}, 128);
    const TextArray variables(std::vector<std::string>{"v4", "v1", "v3"}, 128);
    refusal = allocations::refuse_allocation(refused_bytes, [&] {
      zgsing(coef, row, col, unit, 5, rhs, 0.0f, lhsnz, equations, variables, colptr,
             static_cast<int>(altrow.size()), altrow, altcol, debg, status);
    });
    Status closing;
    close_and_free(unit, "keep", closing);
  }

  std::vector<float> coef, rhs{10, 20, 30, 40, 50};
  std::vector<int> row, col, colptr;
  std::vector<int> altrow{2, 3, 5};
  std::vector<int> altcol{0, 4, 1, 0, 3};
  int lhsnz = 7;
  std::size_t refused_bytes = 0;  // the size of the one allocation of zgsing refused; 0 for none
  allocations::Refusal refusal;
};

TEST_F(SingularSystemTest, RemovesTheAlteredRowsAndAddsOneEntryForEach) {
  run();  // the 4 entries left and the 3 added fill the store exactly
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(lhsnz, 7);
  EXPECT_THAT(coef, ElementsAre(1, 4, 5, 6, 1, 1, 1));
  EXPECT_THAT(row, ElementsAre(1, 4, 1, 4, 2, 3, 5));
  EXPECT_THAT(col, ElementsAre(1, 4, 4, 4, 4, 1, 3));
  EXPECT_THAT(rhs, ElementsAre(10, 0, 0, 40, 0));
  EXPECT_THAT(terminal(), Not(HasSubstr("Original LHS:")));

  const QuietOpenings quiet;
  const int unit = new_unit("TEST", status);
  ASSERT_TRUE(opflpn(unit, "sol.har", "old", "header", status));
  EXPECT_THAT(get_strings(unit, "STSE", status).trimmed_texts(), ElementsAre("E_two", "E_three", "E_five"));
  EXPECT_THAT(get_strings(unit, "STSV", status).trimmed_texts(), ElementsAre("v4", "v1", "v3"));
  EXPECT_EQ(get_strings(unit, "STSE", status).length(), 128);
  Status closing;
  close_and_free(unit, "keep", closing);
}

TEST_F(SingularSystemTest, TooLittleRoomLeavesTheStoreAsItWas) {
  altrow = {5};  // nothing removed, one entry added, in a full store
  const auto before_coef = coef;
  const auto before_row = row;
  const auto before_col = col;
  run();
  EXPECT_EQ(status.text(), "E-MMNZ not large enough to modify equations");
  EXPECT_EQ(lhsnz, 7);
  EXPECT_EQ(coef, before_coef);
  EXPECT_EQ(row, before_row);
  EXPECT_EQ(col, before_col);
  EXPECT_THAT(rhs, ElementsAre(10, 20, 30, 40, 50));
}

// The arrays of the store may differ in length (MMNZ at most MMNZ1, MMNZ2 a length of its own): the room is that of
// the shortest. Row 5 has no entries, so the change adds one entry to the 7 and needs a room of 8.
TEST_F(SingularSystemTest, TheRoomIsThatOfTheShortestArray) {
  const struct {
    std::size_t rows, coefficients, columns;
    bool fits;
  } cases[] = {{8, 9, 9, true}, {9, 9, 8, true}, {8, 8, 12, true}, {7, 9, 9, false}, {9, 9, 7, false}};
  for (const auto& each : cases) {
    SetUp();
    status.clear();
    altrow = {5};
    coef.resize(each.coefficients, -1.0f);
    row.resize(each.rows, -1);
    col.resize(each.columns, -1);
    lhsnz = 7;
    run();
    const std::string label = std::to_string(each.rows) + "," + std::to_string(each.coefficients) + "," +
                              std::to_string(each.columns);
    if (!each.fits) {
      EXPECT_EQ(status.text(), "E-MMNZ not large enough to modify equations") << label;
      EXPECT_EQ(lhsnz, 7) << label;
      continue;
    }
    ASSERT_FALSE(status.failed()) << label << ": " << status.text();
    EXPECT_EQ(lhsnz, 8) << label;
    EXPECT_EQ(std::tuple(coef[7], row[7], col[7]), std::tuple(1.0f, 5, 3)) << label;
    EXPECT_THAT(std::vector<int>(col.begin(), col.begin() + 7), ElementsAre(1, 1, 2, 4, 4, 4, 4)) << label;
    EXPECT_EQ(rhs[4], 0.0f) << label;
  }
}

TEST_F(SingularSystemTest, RefusesARowOrColumnOutOfRangeBeforeChangingAnything) {
  altcol[2] = 6;
  run();
  EXPECT_TRUE(status.failed());
  EXPECT_EQ(lhsnz, 7);
  EXPECT_THAT(col, ElementsAre(0, 0, 0, 0, 0, 0, 0));
}

TEST_F(SingularSystemTest, DebugFlagPrintsTheStoreBeforeAndAfter) {
  std::array<bool, 200> debg{};
  debg[165] = true;
  run(debg);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string printed = terminal();
  EXPECT_THAT(printed, HasSubstr("Original LHS:"));
  EXPECT_THAT(printed, HasSubstr("Modified LHS:"));
  EXPECT_LT(printed.find("Original LHS:"), printed.find("Modified LHS:"));
}

// Too little room is found after the headers are written and the store is listed; the store keeps its own column
// numbers, which the listing takes from the pointers.
TEST_F(SingularSystemTest, TooLittleRoomComesAfterTheHeadersAndTheListing) {
  std::array<bool, 200> debg{};
  debg[165] = true;
  altrow = {5};
  run(debg);
  EXPECT_EQ(status.text(), "E-MMNZ not large enough to modify equations");
  const std::string printed = terminal();
  const auto listing = printed.find("Original LHS:");
  ASSERT_NE(listing, std::string::npos) << printed;
  // The columns follow the coefficients and the rows.
  EXPECT_THAT(printed.substr(listing), HasSubstr("           1          1          2          4          4\n"
                                                 "           4          4\n"));
  EXPECT_THAT(printed, Not(HasSubstr("Modified LHS:")));
  EXPECT_THAT(col, ElementsAre(0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(lhsnz, 7);

  status.clear();
  const QuietOpenings quiet;
  const int unit = new_unit("TEST", status);
  ASSERT_TRUE(opflpn(unit, "sol.har", "old", "header", status));
  EXPECT_THAT(get_strings(unit, "STSE", status).trimmed_texts(), ElementsAre("E_two"));
  EXPECT_THAT(get_strings(unit, "STSV", status).trimmed_texts(), ElementsAre("v4"));
  Status closing;
  close_and_free(unit, "keep", closing);
}

// No memory for the marks of the altered rows, or for the column numbers of the listing, is the routine's own
// failure, reported and traced by it before the store changes.
TEST_F(SingularSystemTest, NoMemoryForItsWorkArraysIsItsOwnFailure) {
  const struct {
    std::size_t bytes;
    bool listed;
  } cases[] = {{5 + 1, false}, {7 * sizeof(int), true}};
  for (const auto& each : cases) {
    SetUp();
    status.clear();
    take_terminal();
    std::array<bool, 200> debg{};
    debg[165] = each.listed;
    lhsnz = 7;
    refused_bytes = each.bytes;
    run(debg);
    const std::string label = std::to_string(each.bytes);
    EXPECT_TRUE(refusal.used) << label;
    ASSERT_FALSE(refusal.thrown) << label;
    EXPECT_EQ(status.text(), "E-Insufficient memory") << label;
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory.")) << label;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSING)"), 1) << label << shown;
    EXPECT_EQ(lhsnz, 7) << label;
    EXPECT_THAT(col, ElementsAre(0, 0, 0, 0, 0, 0, 0)) << label;
    EXPECT_THAT(rhs, ElementsAre(10, 20, 30, 40, 50)) << label;
  }
}

// Memory refused anywhere in the change (for the headers' messages or the listing as well as for its work arrays)
// is the routine's own failure, reported and traced by it once, not an exception out of it.
TEST_F(SingularSystemTest, MemoryRefusedAnywhereIsItsOwnFailure) {
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      SCOPED_TRACE(size);
      SetUp();
      status.clear();
      take_terminal();
      std::array<bool, 200> debg{};
      debg[165] = listed;
      lhsnz = 7;
      refused_bytes = size;
      run(debg);
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      if (!status.failed()) continue;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSING)"), 1) << shown;
      const std::vector<std::string> traced = traced_routines(shown);
      ASSERT_FALSE(traced.empty()) << shown;
      EXPECT_EQ(traced.back(), "ZGSING") << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

TEST_F(SingularSystemTest, PrintingThatFailsIsTracedOnce) {
  std::array<bool, 200> debg{};
  debg[165] = true;
  // A LOG file open only for reading cannot take the printing of the store; the headers are written
  // without echo, so that the printing is the first thing that fails.
  qvseha("off", status);
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  ASSERT_FALSE(status.failed()) << status.text();
  run(debg);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  int traces = 0;
  for (const std::string& line : lines_of(terminal())) {
    if (line.find("ROUTINE: ZGSING)") != std::string::npos) ++traces;
  }
  EXPECT_EQ(traces, 1) << terminal();
  EXPECT_EQ(lhsnz, 7);
}

}  // namespace
}  // namespace yarv::test
