#include <algorithm>

#include "solve/internal/lhs_checks.h"
#include "frame/common/zgsin1.h"
#include "tests/solve/small_system.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using Entries = std::vector<std::tuple<int, int, float>>;

class LhsChecks : public SmallSystem {
 protected:
  // The stored entries sorted by columns and checked; returns the number of entries left on the LHS.
  int check_lhs() {
    sort_by_columns();
    int lhsnz = zgmnz::eqnz;
    std::vector<int> work(static_cast<std::size_t>(dqinc5::mmcomp));
    fqflhm("zg", lhsnz, work, status);
    return lhsnz;
  }
};

// x1 has two components, the second exogenous; x2 is exogenous; x3 is endogenous.
TEST_F(LhsChecks, OnlyEndogenousColumnsRemainRenumberedWithoutGaps) {
  describe(2, {2, 1, 1}, "nxxn");
  fill({{1, 1, 1.0f}, {2, 2, 5.0f}, {1, 3, 6.0f}, {2, 4, 2.0f}, {1, 4, 3.0f}});
  zgmnz::eqnz = check_lhs();
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(store(), (Entries{{1, 1, 1.0f}, {2, 2, 2.0f}, {1, 2, 3.0f}}));
  EXPECT_EQ(std::tuple(dqinc5::colptr(1), dqinc5::colptr(2), dqinc5::colptr(3)), std::tuple(1, 2, 4));
  EXPECT_THAT(terminal(), HasSubstr("(Total number of endogenous variables is 2.)"));
  EXPECT_THAT(terminal(), HasSubstr("in the left hand side matrix is 3.)"));
}

TEST_F(LhsChecks, AllEndogenousKeepsEveryEntry) {
  describe(2, {1, 1}, "nn");
  fill({{2, 2, 4.0f}, {1, 1, 1.0f}, {2, 1, 2.0f}});
  sort_by_columns();
  const Entries before = store();
  EXPECT_EQ(check_lhs(), 3);
  EXPECT_EQ(store(), before);
}

TEST_F(LhsChecks, EmptyRowsAndColumnsAreNamedAndRefused) {
  describe(3, {1, 1, 1}, "nnn");
  fill({{1, 1, 1.0f}, {3, 3, 2.0f}, {1, 3, 1.0f}});
  check_lhs();
  EXPECT_EQ(status.text(), "E-One row or column of LHS matrix has no entries");
  EXPECT_TRUE(zgsin1.singular);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("  %% SERIOUS PROBLEM.\n"
                                "   The endogenous part of each of the following equations has\n"
                                "    no coefficients shown:\n"
                                "    E2\n"
                                "   This makes it IMPOSSIBLE TO CARRY OUT A SIMULATION\n"
                                "    using this closure since the LHS Matrix is\n"
                                "    structurally singular.\n"));
  EXPECT_THAT(output, HasSubstr("  %% SERIOUS PROBLEM.\n"
                                "   Each of the following columns in the LHS Matrix has no\n"
                                "    coefficients shown.\n"
                                "    x2\n"
                                "   This means the LHS Matrix is structurally singular.\n"));
  EXPECT_THAT(output, HasSubstr("[TopicID:qvd3.15.1]"));
  EXPECT_THAT(output, HasSubstr("[TopicID:qvd3.15.2]"));
  EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: FQFLHM)"));
}

// The check walks the entries through the column pointers: a count of columns they cannot hold is refused
// before any of them is read.
TEST_F(LhsChecks, MoreColumnsThanTheColumnPointersHoldAreRefused) {
  describe(2, {1, 1}, "nn");
  fill({{1, 1, 1.0f}, {2, 2, 2.0f}});
  sort_by_columns();
  const int columns = static_cast<int>(dqinc5::colptr.size());
  eqrcz2(2, columns, "lhs", status);
  EXPECT_EQ(status.text(), "E--TYPE: 1  POSITION: 120");
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: EQRCZ2)"));
}

// The columns of a left-hand side are its endogenous components, named by their variables: a column past them
// lies in no variable, which only a fault of the program can give.
TEST_F(LhsChecks, AColumnPastTheEndogenousComponentsIsAFaultOfTheProgram) {
  // x3 is exogenous, so the left-hand side has two columns; the third asked for is empty.
  describe(2, {1, 1, 1}, "nnx");
  fill({{1, 1, 1.0f}, {2, 2, 2.0f}});
  sort_by_columns();
  eqrcz2(2, 3, "lhs", status);
  EXPECT_EQ(status.text(), "E-variable number not found");
  const std::string output = terminal();
  EXPECT_THAT(output, Not(HasSubstr("column 3")));
  EXPECT_EQ(traced_routines(output), (std::vector<std::string>{"EQDVLH", "EQRCZ2"})) << output;
}

// The check counts the entries of each row and column in work lists of their own: a refusal of the memory for
// them is the check's own allocation failure, with its trace, not an exception out of the routine.
TEST_F(LhsChecks, WithoutRoomForTheCountsOfTheRowsTheCheckFailsWithItsTrace) {
  // So many rows that the counts of their entries take a size of their own.
  constexpr int kRows = 1237;
  describe(kRows, std::vector<int>(kRows, 1), std::string(kRows, 'n'));
  std::vector<SystemEntry> diagonal;
  for (int r = 1; r <= kRows; ++r) diagonal.push_back({r, r, 1.0f});
  fill(diagonal, kRows);
  sort_by_columns();
  take_terminal();
  MatrixStructure found;
  const bool thrown = allocations::throws_when_refused((kRows + 1) * sizeof(int), [&] {
    found = eqrcz2(kRows, kRows, "lhs", status);
  });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory")) << shown;
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: EQRCZ2)")) << shown;

  // With the memory, the same matrix has nothing to report.
  status.clear();
  take_terminal();
  found = eqrcz2(kRows, kRows, "lhs", status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(std::tuple(found.empty_rows, found.zero_rows, found.empty_columns, found.zero_columns),
            std::tuple(0, 0, 0, 0));
  EXPECT_EQ(terminal(), "");
}

// The lines of the check are made on the heap: memory refused for any of them is the check's own allocation
// failure, traced once, and no exception leaves it; a matrix that is sound, one with more endogenous columns
// than equations and one with an empty row.
TEST_F(LhsChecks, EveryAllocationOfTheCheckIsItsOwnFailure) {
  const struct {
    int rows;
    std::vector<int> components;
    std::string statuses;
    std::vector<SystemEntry> entries;
  } cases[] = {{2, {1, 1}, "nn", {{1, 1, 1.0f}, {2, 2, 1.0f}}},
               {2, {1, 1, 1}, "nnn", {{1, 1, 1.0f}, {2, 2, 1.0f}, {1, 3, 1.0f}}},
               {3, {1, 1, 1}, "nnn", {{1, 1, 1.0f}, {3, 3, 2.0f}, {1, 3, 1.0f}}}};
  for (const auto& one : cases) {
    int own_failures = 0;
    for (std::size_t size = 1; size <= 256; ++size) {
      SCOPED_TRACE(concat(one.statuses, " ", std::to_string(one.rows), ", size ", std::to_string(size)));
      reset_all_state();
      status.clear();
      describe(one.rows, one.components, one.statuses);
      fill(one.entries);
      sort_by_columns();
      take_terminal();
      int lhsnz = zgmnz::eqnz;
      std::vector<int> work(static_cast<std::size_t>(dqinc5::mmcomp));
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { fqflhm("zg", lhsnz, work, status); });
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used || status.text() != "E-Insufficient memory") continue;
      ++own_failures;
      const std::string shown = terminal();
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: FQFLHM)"), 1) << shown;
    }
    EXPECT_GT(own_failures, 0);
  }
}

// Entries that are all zero make the matrix numerically singular: reported, but left to the factorisation.
TEST_F(LhsChecks, RowsAndColumnsOfZerosAreReported) {
  describe(3, {1, 1, 1}, "nnn");
  fill({{1, 1, 1.0f}, {3, 3, 2.0f}, {1, 3, 1.0f}});
  // Zero entries are not taken into the store by the equations; one is put there as a file could hold it.
  const int k = ++zgmnz::eqnz;
  zgmnz::eqrow(k) = 2;
  zgmnz::eqcol(k) = 2;
  zgmnz::eqcoef(k) = 0.0f;
  check_lhs();
  EXPECT_EQ(status.text(), "");
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("   In the endogenous part of each of the following equations, the\n"
                                "    only coefficients shown are zero.\n"
                                "    E2\n"
                                "   This makes it IMPOSSIBLE TO CARRY OUT A SIMULATION\n"
                                "    using this closure since the LHS Matrix is\n"
                                "    numerically singular and may be structurally singular.\n"));
  EXPECT_THAT(
      output,
      HasSubstr(
          "   In each of the following columns on the LHS,\n"
          "    the only coefficients shown are zero.\n"
          "    x2\n"
          "   This means the LHS Matrix is numerically singular, and may be structurally\n singular.\n"));
}

// One empty row alone stops the run before any factorisation, as the structure check's rows and columns show.
TEST_F(LhsChecks, AnEmptyRowAloneIsRefused) {
  describe(3, {1, 1, 1}, "nnn");
  fill({{1, 1, 1.0f}, {3, 2, 2.0f}, {1, 3, 1.0f}});
  check_lhs();
  EXPECT_EQ(status.text(), "E-One row or column of LHS matrix has no entries");
  EXPECT_TRUE(zgsin1.singular);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("no coefficients shown:\n    E2\n"));
  EXPECT_THAT(output, Not(HasSubstr("columns in the LHS Matrix")));
  EXPECT_THAT(output, HasSubstr("(Total number of endogenous variables is 3.)\n"
                                "   (Total number of nonzero entries\n    in the left hand side matrix is 3.)\n"));
  EXPECT_THAT(output, HasSubstr("\n   LHS matrix must be structurally singular, because\n"
                                "    at least one row or column contains no entries.\n"
                                "   See above for detailed information about which row(s) and/or column(s).\n"));
}

// Only entries of exactly 0.0 count as zero: a tiny value, or one that is not a number, keeps its row and its
// column out of the report; minus zero is zero.
TEST_F(LhsChecks, OnlyExactZerosMakeARowOrColumnOfZeros) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::vector<float> values;  // the entries of row 2, all in column 2
    bool reported;
  } cases[] = {{{0.0f}, true},  {{-0.0f}, true},     {{0.0f, -0.0f}, true},
               {{0.0f, 1e-30f}, false}, {{1e-30f, 0.0f}, false}, {{nan}, false}, {{0.0f, nan}, false}};
  for (const auto& given : cases) {
    SCOPED_TRACE(testing::PrintToString(given.values));
    reset_all_state();
    take_terminal();
    describe(3, {1, 1, 1}, "nnn");
    fill({{1, 1, 1.0f}, {3, 3, 2.0f}, {1, 3, 1.0f}});
    // The equations keep no zero entries; a stored file can hold them.
    for (const float value : given.values) {
      const int k = ++zgmnz::eqnz;
      zgmnz::eqrow(k) = 2;
      zgmnz::eqcol(k) = 2;
      zgmnz::eqcoef(k) = value;
    }
    check_lhs();
    EXPECT_EQ(status.text(), "");
    const std::string output = terminal();
    EXPECT_EQ(occurrences(output, "only coefficients shown are zero.\n    E2\n"), given.reported ? 1 : 0);
    EXPECT_EQ(occurrences(output, "the only coefficients shown are zero.\n    x2\n"), given.reported ? 1 : 0);
    EXPECT_THAT(output, Not(HasSubstr("no coefficients shown")));
  }
}

TEST_F(LhsChecks, MoreEndogenousThanEquationsIsRefusedAndSaysWhyItStops) {
  describe(2, {1, 1, 1}, "nnn");
  fill({{1, 1, 1.0f}, {2, 2, 1.0f}, {1, 3, 1.0f}});
  check_lhs();
  EXPECT_EQ(status.text(), "E-NENDOG does not equal NEQUAT");
  EXPECT_FALSE(zgsin1.singular);
  EXPECT_THAT(terminal(), HasSubstr("(Total number of endogenous variables is 3.)"));
  EXPECT_THAT(terminal(), HasSubstr("  **STOP since NENDOG is not equal to the number of equations.\n"
                                    "  DO NOT do LU decomposition.\n"));
}

TEST_F(LhsChecks, FailureReports) {
  std::array<int, 20> info{};
  const auto report = [&](std::string_view routine, int info1, int iflag = 0) {
    status.clear();
    take_terminal();
    info[0] = info1;
    fqiflg("zg",
           {.routine = routine,
            .iflag = iflag,
            .info = info,
            .size1 = 1000,
            .name1 = "MMNZ1 declared in the main program",
            .size2 = 900,
            .name2 = "MMNZ"},
           status);
    return std::string(status.text());
  };
  info[9] = 7;
  EXPECT_EQ(report("ma48a", -4), "E-LHS structurally singular");
  EXPECT_THAT(terminal(), HasSubstr("(Structural rank is 7.)"));
  info[4] = 5;
  EXPECT_EQ(report("ma48b", 2), "E-LHS numerically singular");
  EXPECT_THAT(terminal(), HasSubstr("(Numerical rank seems to be 5.)"));
  EXPECT_EQ(report("ma48a", 4), "");
  EXPECT_THAT(terminal(), HasSubstr("[After call to ma48a, INFO(1) = 4.]"));
  info[3] = 123456;
  EXPECT_EQ(report("ma48b", -3), "E-Must increase MMNZ1 declared in the main program");
  EXPECT_THAT(terminal(), HasSubstr("The parameters MMNZ and MMNZ1 declared in the main program"));
  EXPECT_THAT(terminal(), HasSubstr("must be increased from their present value to 123456."));
  EXPECT_THAT(terminal(), HasSubstr("for the current step of your multi-step calculation"));
  EXPECT_EQ(report("ma48c", -8), "W-Iterative refinement in MA48C did not converge");
  EXPECT_EQ(report("ma48c", -1), "E--Problem detected in MA48C");
  EXPECT_EQ(report("ma48a", -9), "E--Problem detected in MA48A/MA48B");
  EXPECT_EQ(report("ma28a", 0, -7), "E--Problem detected in MA28A");
  EXPECT_EQ(report("ma48a", 0), "");
}

// A report line that cannot be written (the LOG is not writable) ends the routine with its trace line, in the
// cases that set an error status and in those that leave it as it was.
TEST_F(LhsChecks, AFailureReportThatCannotBeWrittenEndsWithItsTraceLine) {
  std::array<int, 20> info{};
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  const struct {
    std::string_view routine;
    int info1;
  } cases[] = {{"ma48a", 4}, {"ma48a", -4}, {"ma48b", 2}, {"ma48b", -3}, {"ma48a", -9}, {"ma48c", -8}, {"ma48c", -1}};
  for (const auto& each : cases) {
    SCOPED_TRACE(std::string(each.routine) + " " + std::to_string(each.info1));
    info[0] = each.info1;
    fqiflg("zg", {.routine = each.routine, .info = info, .name1 = "MMNZ1", .name2 = "MMNZ"}, status);
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    const std::vector<std::string> routines = traced_routines(take_terminal());
    ASSERT_FALSE(routines.empty());
    EXPECT_EQ(routines.back(), "FQIFLG");
    EXPECT_EQ(std::count(routines.begin(), routines.end(), "FQIFLG"), 1);
    status.clear();
  }
}

// A failure of the routine with both of MA28A's arrays shorter than their minimum lengths.
LuFailure short_of_both_arrays(std::string_view routine, int iflag, std::span<const int> info) {
  return {.routine = routine,
          .iflag = iflag,
          .info = info,
          .size1 = 100,
          .name1 = "MMNZ1 declared in main program",
          .size2 = 90,
          .name2 = "MMNZ declared in the main program",
          .minicn = 150,
          .minirn = 120};
}

// Both MA28A arrays too short: each is named with the size it needs, and the status, cut to its 70 characters,
// names both.
TEST_F(LhsChecks, BothShortArraysOfMa28aAreNamed) {
  LuFailure failure = short_of_both_arrays("ma28a", -3, {});
  failure.kind = '1';
  fqiflg("zg", failure, status);
  EXPECT_EQ(status.text(), "E-Must increase MMNZ1 declared in main program and/or MMNZ declared in");
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("    (IFLAG returned from MA28A has the value -3.)\n"
                                "  \n"
                                "   The parameter MMNZ1 declared in main program must be increased\n"
                                "    from its present value of 100 to 150.\n"
                                "   However the value 150 may not be large enough to ensure completion of\n"));
  EXPECT_THAT(output, HasSubstr("The parameter MMNZ declared in the main program must be increased\n"
                                "    from its present value of 90 to 120.\n"
                                "   However the value 120 may not be large enough to ensure completion of\n"));
  EXPECT_THAT(output, Not(HasSubstr("multi-step")));
  EXPECT_THAT(output, HasSubstr("In either case you must then recompile and relink\n"
                                "    the program before running it again."));
}

// The memory reports of MA48B and of MA28A's IFLAG -5 say that the room is short in one message; those of
// MA48A and of MA28A's short arrays in two messages, so that an empty line stands before the second. With both
// MA28A arrays short the second report also sets its IFLAG line apart.
TEST_F(LhsChecks, MemoryReportsLayOutTheLackOfRoomByTheirForm) {
  std::array<int, 20> info{};
  info[2] = 5000;
  info[3] = 6000;
  const std::string short_room = "   %% Not enough memory has been allocated to carry out\n";
  const std::string one_message = short_room + "     the LU decomposition of the left-hand-side matrix.\n";
  const std::string two_messages = short_room + "  \n     the LU decomposition of the left-hand-side matrix.\n";
  const struct {
    std::string_view routine;
    int info1;
    int iflag;
    std::vector<std::string> layout;  // each in the output, in this order
  } cases[] = {
      {"ma48b", -3, 0, {one_message + "     (INFO(1) returned from MA48B has the value -3.)\n"}},
      {"ma28a", 0, -5, {one_message + "     (IFLAG returned from MA28A has the value -5.)\n"}},
      {"ma48a", -3, 0, {two_messages + "    (INFO(1) returned from MA48A has the value -3.)\n"}},
      {"ma28a", 0, -3,
       {two_messages + "    (IFLAG returned from MA28A has the value -3.)\n",
        two_messages + "  \n    (IFLAG returned from MA28A has the value -3.)\n"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(std::string(each.routine) + " " + std::to_string(each.info1 + each.iflag));
    status.clear();
    take_terminal();
    info[0] = each.info1;
    fqiflg("zg", short_of_both_arrays(each.routine, each.iflag, info), status);
    EXPECT_THAT(std::string(status.text()), ::testing::StartsWith("E-Must increase MMNZ1 declared in main program"));
    const std::string output = terminal();
    std::size_t from = 0;
    for (const std::string& part : each.layout) {
      const std::size_t at = output.find(part, from);
      ASSERT_NE(at, std::string::npos) << "missing:\n" << part << "\nin:\n" << output;
      from = at + part.size();
    }
    EXPECT_EQ(output.find(short_room, from), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace yarv::test
