#include <filesystem>

#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgun1.h"
#include "solve/internal/column_sort.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/pivot_reuse.h"
#include "solve/internal/step_lu.h"
#include "solve/internal/whole_submatrices.h"
#include "tests/solve/small_system.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using Entries = std::vector<std::tuple<int, int, float>>;

class PivotReuse : public SmallSystem {
 protected:
  PivotReuse() {
    describe(3, {1, 1, 1}, "nnn");
    zgun1.pwkun = open_unit("pivots.pwk", "new", "unformatted");
    zgpf1.reuse_pivots = true;
    zgpf1.kmstsl = 1;
    zgpf1.ksint = 1;
  }

  // The step's left-hand side, prepared as the LU work takes it.
  ReuseDecision step(int pass, const std::vector<SystemEntry>& entries, bool keep_adding = false,
                     std::string_view modify_option = "no") {
    fill(entries);
    mc20a(3, zgmnz::eqnz, status);
    lhsnz = zgmnz::eqnz;
    take_terminal();
    const ReuseDecision decision = zgsim3({.reuse_pivots = true, .pass = pass, .attempts = 1,
                                          .keep_adding = keep_adding, .modify_option = modify_option},
                                         lhsnz, lhsnz1, status);
    EXPECT_FALSE(status.failed()) << status.text();
    zgmnz::eqnz = lhsnz;
    if (decision.full_analysis) write_pivot_information();
    return decision;
  }

  // What the analysis leaves after the structure, unpermuted: by default the three columns as one
  // non-triangular block; with two blocks, columns 1 and 2 as a non-triangular block and column 3 as the other.
  void write_pivot_information() {
    constexpr int n = 3;
    dqinc5::all_sim1(n + 1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    dqinc5::ikeep1.fill(0);
    for (int i = 1; i <= n; ++i) dqinc5::ikeep1(i) = dqinc5::ikeep1(n + i) = i;
    if (two_blocks) {
      dqinc5::ikeep1(6 * n + 3) = 2;    // the order of block 1
      dqinc5::ikeep1(6 * n + 4) = 2;    // rows in packed storage: not triangular
      dqinc5::ikeep1(6 * n + 5) = 2;    // two blocks
      dqinc5::ikeep1(6 * n + 6) = 1;    // the order of block 2
      dqinc5::ikeep1(6 * n + 7) = 1;
    } else {
      dqinc5::ikeep1(6 * n + 3) = n;    // the order of block 1
      dqinc5::ikeep1(6 * n + 4) = n;    // rows in packed storage: not triangular
      dqinc5::ikeep1(6 * n + 5) = 1;    // one block
    }
    zgsim_state::info[3] = lhsnz;
    write_pivot_records(Routine("ZGSIM", status), zgsim_state::pivath, n, lhsnz, false, false);
    ASSERT_FALSE(status.failed()) << status.text();
  }

  int lhsnz = 0;
  int lhsnz1 = 0;
  bool two_blocks = false;
  const std::vector<SystemEntry> pattern{{1, 1, 2.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}};
};

TEST_F(PivotReuse, TheSamePatternReusesThePivotsWithTheNewValues) {
  EXPECT_TRUE(step(1, pattern).full_analysis);
  EXPECT_EQ(std::tuple(zgsim_state::lhsath, zgsim_state::pivath, zgsim_state::lhsnz_pivot, lhsnz1),
            std::tuple(std::string("LH1 "), std::string("PIV1"), 4, 4));

  // Later steps: other values, one entry missing (it gets a zero), entries given twice are summed.
  const ReuseDecision decision = step(2, {{3, 3, 8.0f}, {1, 1, 5.0f}, {2, 2, 6.0f}, {2, 2, 1.0f}});
  EXPECT_FALSE(decision.full_analysis);
  EXPECT_EQ(lhsnz, 4);
  EXPECT_EQ(store(), (Entries{{1, 1, 5.0f}, {2, 1, 0.0f}, {2, 2, 7.0f}, {3, 3, 8.0f}}));
  EXPECT_EQ(zgsim_state::lhsath, "LH1 ");
}

TEST_F(PivotReuse, ANewEntryMeansANewAnalysisOfTheStepAsItCame) {
  step(1, pattern);
  const std::vector<SystemEntry> moved{{1, 1, 2.0f}, {2, 1, 1.0f}, {3, 2, 3.0f}, {3, 3, 4.0f}};
  EXPECT_TRUE(step(2, moved).full_analysis);
  EXPECT_THAT(terminal(), HasSubstr("(Unable to reuse pivots - one entry in new position)"));
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {2, 1, 1.0f}, {3, 2, 3.0f}, {3, 3, 4.0f}}));
  // The new pattern is the structure of the next steps.
  EXPECT_EQ(std::tuple(zgsim_state::lhsath, zgsim_state::pivath), std::tuple(std::string("LH2 "), std::string("PIV2")));
  EXPECT_FALSE(step(3, moved).full_analysis);
}

TEST_F(PivotReuse, KeepingAddingAnalysesTheUnionOfThePatterns) {
  step(1, pattern, true);
  EXPECT_TRUE(step(2, {{1, 1, 2.0f}, {2, 2, 3.0f}, {3, 2, 9.0f}, {3, 3, 4.0f}}, true).full_analysis);
  EXPECT_EQ(lhsnz, 5);
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {2, 1, 0.0f}, {2, 2, 3.0f}, {3, 2, 9.0f}, {3, 3, 4.0f}}));
  EXPECT_THAT(terminal(), HasSubstr("from 4 to 5 to assist in reusing pivots."));
  // The first pattern alone now reuses the pivots of the union.
  EXPECT_FALSE(step(3, pattern, true).full_analysis);
  EXPECT_EQ(lhsnz, 5);
}

// E1 has one row and E2 rows 2 and 3; x1 has column 1 and x2 columns 2 and 3. A new entry of x2 in E2 brings
// in the whole 2 x 2 submatrix, the missing position with a zero.
TEST_F(PivotReuse, UnderItsSwitchANewEntryBringsInItsWholeSubmatrix) {
  using namespace dqinc1;
  endcmp(1) = 1;
  endcmp(2) = 2;
  endcmp(3) = 0;
  neq(1) = 1;
  neq(2) = 2;
  neq(3) = 0;
  eqstat(3) = 'n';
  numvc = numcvc;
  allvc(numvc, status);
  for (int v = 1; v <= numvc; ++v) vcnam(v) = cvcnam(v);
  // The submatrices of E1 are x1 and x2, that of E2 is x2.
  alloccinfo(3 * kSubmatrixEntries, 1, status);
  topeqoccinfo = 3 * kSubmatrixEntries;
  eqnsubmat(1) = 2;
  eqnsubmat(2) = 1;
  eqnsubmat(3) = 0;
  for (int at = 1; const int variable : {1, 2, 2}) {
    eqoccinfo(at) = variable;
    eqoccinfo(at + 1) = 0;
    eqoccinfo(at + 2) = 0;
    at += kSubmatrixEntries;
  }
  ASSERT_FALSE(status.failed()) << status.text();
  zgdebg::debg(149) = true;
  const std::vector<SystemEntry> first{{1, 1, 2.0f}, {1, 2, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}};
  step(1, first, true);
  EXPECT_TRUE(step(2, {{1, 1, 2.0f}, {2, 2, 3.0f}, {3, 2, 9.0f}, {3, 3, 4.0f}}, true).full_analysis);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("[New submatrix is of size 2 by 2.]"));
  EXPECT_THAT(output, HasSubstr("[Eq: E2. Var: x2.]"));
  EXPECT_THAT(output, HasSubstr("[NOCC=0 so not SpecialCase.]"));
  EXPECT_THAT(output, HasSubstr("NumberNewEntries2=1"));
  EXPECT_EQ(lhsnz, 6);
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {1, 2, 0.0f}, {2, 2, 3.0f}, {3, 2, 9.0f}, {3, 3, 4.0f}, {2, 3, 0.0f}}));
  // Every position of the submatrix is now in the structure.
  EXPECT_FALSE(step(3, {{1, 1, 1.0f}, {2, 3, 5.0f}, {3, 3, 4.0f}, {2, 2, 1.0f}}, true).full_analysis);
}

TEST_F(PivotReuse, MoreEntriesOrTooLittleRoomFallBackUntouched) {
  step(1, pattern);
  std::vector<SystemEntry> more = pattern;
  more.push_back({1, 3, 1.0f});
  EXPECT_TRUE(step(2, more).full_analysis);
  EXPECT_THAT(terminal(), HasSubstr("(Unable to reuse pivots - more LHS entries this time)"));
  EXPECT_EQ(lhsnz, 5);
}

TEST_F(PivotReuse, TooLittleRoomForBothPatternsFallsBackAndGrowsTheStore) {
  step(1, pattern);
  zgmnz::allmnz2("d", 200, 200, 6, status);
  EXPECT_TRUE(step(2, pattern).full_analysis);
  EXPECT_THAT(terminal(), HasSubstr("(Unable to reuse pivots - MMNZ too small)"));
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}}));
  EXPECT_GE(zgmnz::minmmnz, 11);  // room for the factors of the analysis that follows
}

// Under debug switch 147 every new entry is traced; one that does not fit above the two patterns is
// counted and then dropped.
TEST_F(PivotReuse, ANewEntryWithoutRoomIsTracedAsCountedAndDropped) {
  step(1, pattern, true);
  zgmnz::allmnz2("d", 8, 8, 8, status);
  zgdebg::debg(147) = true;
  EXPECT_TRUE(step(2, {{1, 1, 2.0f}, {2, 1, 1.0f}, {3, 2, 9.0f}, {3, 3, 4.0f}}, true).full_analysis);
  const std::string output = terminal();
  const auto counted = output.find("Increasing NumberNewEntries to 1");
  ASSERT_NE(counted, std::string::npos) << output;
  EXPECT_NE(output.find("Setting StoredNewEntriesOk false", counted), std::string::npos) << output;
  EXPECT_THAT(output, Not(HasSubstr("[Added single entry")));
  EXPECT_THAT(output, HasSubstr("(Unable to reuse pivots - one entry in new position)"));
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {2, 1, 1.0f}, {3, 2, 9.0f}, {3, 3, 4.0f}}));
}

// The trace of a new entry that cannot be written ends the step's look at its entries: the entry's equation and
// variable are not named after the failure.
TEST_F(PivotReuse, ATraceOfANewEntryThatCannotBeWrittenEndsTheLookAtTheEntries) {
  step(1, pattern, true);
  zgmnz::allmnz2("d", 8, 8, 8, status);
  zgdebg::debg(147) = true;
  fill({{1, 1, 2.0f}, {2, 1, 1.0f}, {3, 2, 9.0f}, {3, 3, 4.0f}});
  mc20a(3, zgmnz::eqnz, status);
  lhsnz = zgmnz::eqnz;
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  take_terminal();
  zgsim3({.reuse_pivots = true, .pass = 2, .attempts = 1, .keep_adding = true, .modify_option = "no"}, lhsnz,
         lhsnz1, status);
  qvslog(false, 0, 'n', status);
  const std::string shown = terminal();
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_THAT(shown, HasSubstr(R"([ZGSIM3. "New" entry 9.0000000 in row 3, col 2 (unpermuted LHS).])"));
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM3)"), 1) << shown;
  for (const std::string_view naming : {"QVEQN0", "QVCTA2", "EQDVLH"}) {
    EXPECT_THAT(shown, Not(HasSubstr(naming))) << shown;
  }
}

// Columns 1 and 2 form one block, column 3 the other. (1,1) lies inside the first block; it finds no room
// above the two patterns, so the pivot information is not modified, but the counts and (under debug switch
// 153) the blocks are reported. When (3,2), met later, lies below the blocks, it ends the placing of new
// entries, and neither is reported.
TEST_F(PivotReuse, BlocksWithNewEntriesAreReportedOnlyWhileTheyCanBePlaced) {
  two_blocks = true;
  zgdebg::debg(153) = true;
  const std::vector<SystemEntry> first{{1, 2, 1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}};
  struct Case {
    std::vector<SystemEntry> entries;
    int room;  // the two patterns and the inside entry, not the entry below
    bool reported;
  };
  const std::vector<Case> cases{
      {{{1, 1, 5.0f}, {1, 2, 1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}}, 9, true},
      {{{1, 1, 5.0f}, {1, 2, 1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 2, 7.0f}, {3, 3, 4.0f}}, 11, false},
  };
  for (const Case& c : cases) {
    step(1, first, true, "");
    zgmnz::allmnz2("d", c.room, c.room, c.room, status);
    EXPECT_TRUE(step(2, c.entries, true, "").full_analysis);
    const std::string output = terminal();
    EXPECT_THAT(output, HasSubstr("(Unable to reuse pivots - more LHS entries this time)"));
    EXPECT_EQ(output.find(R"(Are 1 "new" entries in the diagonal blocks.)") != std::string::npos, c.reported)
        << output;
    EXPECT_EQ(output.find(R"([Found 1 "new" entries in non-triangular block number 1 size)") != std::string::npos,
              c.reported)
        << output;
    EXPECT_EQ(lhsnz, static_cast<int>(c.entries.size()));  // the step's own entries, for a new analysis
  }
}

// Under debug switch 54 the step's LHS is first written to "zgxxx.olh". When that file cannot be made (here a
// directory holds its name), the comparison stops before anything is moved, with the comparison's trace line
// written once.
TEST_F(PivotReuse, ALhsDumpThatCannotBeMadeStopsTheComparisonWithOneTraceLine) {
  step(1, pattern);
  std::filesystem::create_directories("zgxxx.olh/in the way");
  zgdebg::debg(54) = true;
  fill(pattern);
  mc20a(3, zgmnz::eqnz, status);
  lhsnz = zgmnz::eqnz;
  take_terminal();
  zgsim3({.reuse_pivots = true, .pass = 2, .attempts = 1}, lhsnz, lhsnz1, status);
  EXPECT_EQ(status.text(), "E-OLH not open");
  const std::string shown = terminal();
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM3)"), 1) << shown;
  EXPECT_EQ(lhsnz, 4);
  EXPECT_EQ(store(), (Entries{{1, 1, 2.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}}));
}

// The work arrays of the comparison are taken from the heap: when one cannot be had, that is the routine's
// allocation failure, reported with its trace line, and nothing is thrown past it.
TEST_F(PivotReuse, WorkArraysThatCannotBeHadAreAnAllocationFailure) {
  struct Case {
    const char* what;
    std::size_t refused;  // bytes of the array refused
    bool keep_adding;
    int debug_switch;  // 0: none
  };
  const std::vector<Case> cases{
      {"the step's column pointers", 4 * sizeof(int), false, 0},
      {"the distinct submatrices of the new entries", kMaxNewSubmatrices * sizeof(SubmatrixPair), true, 149},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    step(1, pattern, c.keep_adding);
    if (c.debug_switch != 0) zgdebg::debg(c.debug_switch) = true;
    fill(pattern);
    mc20a(3, zgmnz::eqnz, status);
    lhsnz = zgmnz::eqnz;
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(c.refused, [&] {
      zgsim3({.reuse_pivots = true, .pass = 2, .attempts = 1, .keep_adding = c.keep_adding}, lhsnz, lhsnz1,
             status);
    });
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM3)"), 1) << shown;
    if (c.debug_switch != 0) zgdebg::debg(c.debug_switch) = false;
    status.clear();
  }
}

// The sort of the union of the patterns into column order works in vectors of its own: one that cannot be had
// is the sort's allocation failure, traced through the final decision and the comparison.
TEST_F(PivotReuse, ASortOfTheUnionThatCannotHaveItsRoomIsAnAllocationFailure) {
  step(1, pattern, true);
  // Two new entries: the union has 6 entries, whose values the sort takes room for.
  fill({{1, 1, 2.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 2, 9.0f}, {1, 3, 5.0f}, {3, 3, 4.0f}});
  mc20a(3, zgmnz::eqnz, status);
  lhsnz = zgmnz::eqnz;
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(6 * sizeof(float), [&] {
    zgsim3({.reuse_pivots = true, .pass = 2, .attempts = 1, .keep_adding = true, .modify_option = "no"}, lhsnz,
           lhsnz1, status);
  });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  const std::size_t sort = shown.find("(ERROR RETURN FROM ROUTINE: MC20A)");
  const std::size_t decision = shown.find("(ERROR RETURN FROM ROUTINE: ZGSIM3CL)");
  const std::size_t comparison = shown.find("(ERROR RETURN FROM ROUTINE: ZGSIM3)");
  ASSERT_NE(comparison, std::string::npos) << shown;
  EXPECT_LT(sort, decision) << shown;
  EXPECT_LT(decision, comparison) << shown;
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM3)"), 1) << shown;
}

// The preparation of the comparison reads the pivot structure back under its header; a work file without it
// stops the step, traced through the preparation and then the comparison.
TEST_F(PivotReuse, AStructureMissingFromTheWorkFileIsTracedThroughThePreparation) {
  step(1, pattern);
  zgsim_state::lhsath = "LHX ";
  fill(pattern);
  mc20a(3, zgmnz::eqnz, status);
  lhsnz = zgmnz::eqnz;
  take_terminal();
  zgsim3({.reuse_pivots = true, .pass = 2, .attempts = 1}, lhsnz, lhsnz1, status);
  ASSERT_TRUE(status.failed());
  const std::string shown = terminal();
  const std::vector<std::string> routines = traced_routines(shown);
  ASSERT_GE(routines.size(), 2u) << shown;
  EXPECT_EQ(std::vector(routines.end() - 2, routines.end()), (std::vector<std::string>{"ZGSIM3PR", "ZGSIM3"}))
      << shown;
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM3)"), 1) << shown;
}

// A pivot structure on the work file whose count of entries is not the one kept for it is refused by the
// check of that count, also when the file holds more entries than were kept.
TEST_F(PivotReuse, AStructureOfAnotherCountOfEntriesFailsItsCountCheck) {
  for (const int kept : {3, 5}) {
    SCOPED_TRACE(kept);
    status.clear();
    step(1, pattern);
    zgsim_state::lhsnz_pivot = kept;  // the file holds 4
    fill(pattern);
    mc20a(3, zgmnz::eqnz, status);
    lhsnz = zgmnz::eqnz;
    take_terminal();
    zgsim3({.reuse_pivots = true, .pass = 2, .attempts = 1}, lhsnz, lhsnz1, status);
    const std::string shown = terminal();
    EXPECT_EQ(status.text(), "E--TYPE: 1  POSITION: 642") << shown;
    const std::vector<std::string> routines = traced_routines(shown);
    ASSERT_GE(routines.size(), 2u) << shown;
    EXPECT_EQ(std::vector(routines.end() - 2, routines.end()), (std::vector<std::string>{"ZGSIM3PR", "ZGSIM3"}))
        << shown;
  }
}

// The classification of a new entry and the final decision are parts of the comparison with trace names of
// their own: a line of theirs that cannot be written is traced through the part, then the comparison. Columns
// 1 and 2 form one block and column 3 the other; the new entry (1, 1) lies inside the first block and finds
// no room above the two patterns, so the counts are reported and the step falls back.
TEST_F(PivotReuse, ALineOfAPartOfTheComparisonThatCannotBeWrittenIsTracedThroughThePart) {
  struct Case {
    std::string_view line;
    int debug_switch;  // 0: none
    std::string_view part;
  };
  const std::vector<Case> cases{
      {" This entry would be in row 1 and col 1 of permuted matrix.", 147, "ZGSIM3PM1"},
      {R"(Are 1 "new" entries in the diagonal blocks.)", 0, "ZGSIM3CL"},
  };
  const std::vector<SystemEntry> first{{1, 2, 1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}};
  const std::vector<SystemEntry> later{{1, 1, 5.0f}, {1, 2, 1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}};
  const auto first_step = [&](const Case& c) {
    describe(3, {1, 1, 1}, "nnn");
    zgun1.pwkun = open_unit("pivots.pwk", "new", "unformatted");
    zgpf1.reuse_pivots = true;
    zgpf1.kmstsl = 1;
    zgpf1.ksint = 1;
    two_blocks = true;
    step(1, first, true, "");
    zgmnz::allmnz2("d", 9, 9, 9, status);  // the two patterns and no more
    if (c.debug_switch != 0) zgdebg::debg(c.debug_switch) = true;
    fill(later);
    mc20a(3, zgmnz::eqnz, status);
    lhsnz = zgmnz::eqnz;
    take_terminal();
  };
  const auto second_step = [&] {
    zgsim3({.reuse_pivots = true, .pass = 2, .attempts = 1, .keep_adding = true, .modify_option = ""}, lhsnz,
           lhsnz1, status);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    reset_all_state();
    first_step(c);
    const std::int64_t room = room_halfway_into(c.line, second_step, status);
    ASSERT_GE(room, 0);
    reset_all_state();
    first_step(c);
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      second_step();
    }
    const std::string shown = terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, c.line);
    ASSERT_GE(routines.size(), 2u) << shown;
    EXPECT_EQ(std::vector(routines.end() - 2, routines.end()),
              (std::vector<std::string>{std::string(c.part), "ZGSIM3"}))
        << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM3)"), 1) << shown;
    status.clear();
  }
}

// A line that the comparison writes itself (the scheme in force under switch 47, the recording of a new entry
// under switch 147) and that cannot be written ends the comparison there: no part of it is begun after the
// line, so its trace is that of ZGSIM3 alone.
TEST_F(PivotReuse, ALineOfTheComparisonItselfThatCannotBeWrittenEndsItUnderItsOwnTrace) {
  struct Case {
    std::string_view line;
    int debug_switch;
    int room;  // of the store: 9 holds the two patterns, 10 also the new entry
    std::string_view modify_option;
  };
  const std::vector<Case> cases{
      {" [Release 10 reuse of pivots idea - call MA48B if all", 47, 9, ""},
      {"Increasing NumberNewEntries to 1", 147, 9, ""},
      {"SingleEntry. Setting StoredNewEntriesOk false.", 147, 9, ""},
      {"[Added single entry 5.0000000, row=1, col=1.]", 147, 10, "no"},
  };
  const std::vector<SystemEntry> first{{1, 2, 1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}};
  const std::vector<SystemEntry> later{{1, 1, 5.0f}, {1, 2, 1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}};
  const auto first_step = [&](const Case& c) {
    describe(3, {1, 1, 1}, "nnn");
    zgun1.pwkun = open_unit("pivots.pwk", "new", "unformatted");
    zgpf1.reuse_pivots = true;
    zgpf1.kmstsl = 1;
    zgpf1.ksint = 1;
    two_blocks = true;
    step(1, first, true, "");
    zgmnz::allmnz2("d", c.room, c.room, c.room, status);
    zgdebg::debg(c.debug_switch) = true;
    fill(later);
    mc20a(3, zgmnz::eqnz, status);
    lhsnz = zgmnz::eqnz;
    take_terminal();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto second_step = [&] {
      zgsim3({.reuse_pivots = true, .pass = 2, .attempts = 1, .keep_adding = true,
              .modify_option = c.modify_option},
             lhsnz, lhsnz1, status);
    };
    reset_all_state();
    first_step(c);
    const std::int64_t room = room_halfway_into(c.line, second_step, status);
    ASSERT_GE(room, 0);
    reset_all_state();
    first_step(c);
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      second_step();
    }
    const std::string shown = terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, c.line);
    expect_traced_last_and_once(routines, "ZGSIM3", shown);
    for (const std::string_view part : {"ZGSIM3PR", "ZGSIM3PM1", "ZGSIM3CL", "ZGSIM3M"}) {
      EXPECT_EQ(std::count(routines.begin(), routines.end(), part), 0) << shown;
    }
    status.clear();
  }
}

TEST_F(PivotReuse, NothingIsComparedWithoutReuse) {
  step(1, pattern);
  fill(pattern);
  mc20a(3, zgmnz::eqnz, status);
  lhsnz = zgmnz::eqnz;
  EXPECT_TRUE(zgsim3({.reuse_pivots = false, .pass = 2}, lhsnz, lhsnz1, status).full_analysis);
  // A refactorisation that failed in this step is always followed by a new analysis.
  EXPECT_TRUE(zgsim3({.reuse_pivots = true, .pass = 2, .reuse_failed = true}, lhsnz, lhsnz1, status).full_analysis);
}

// A store shorter than the step's structure needs is grown after the line that asks for it; where that line
// cannot be written, the decision ends there, the store keeps its sizes and the routine that grows it is not
// begun.
TEST_F(PivotReuse, TheStoreIsNotGrownWhenTheLineAskingForItCannotBeWritten) {
  constexpr std::string_view line = " [Need to increase MinMMNZ to at least ";
  constexpr int short_store = 10;  // fewer than twice the pattern's entries and its rows
  zgmnz::allmnz2("p", short_store, short_store, short_store, status);
  const std::int64_t room = room_halfway_into(line, [&] { step(1, pattern); }, status);
  ASSERT_GE(room, 0);
  EXPECT_GT(zgmnz::minmmnz, short_store);
  reset_all_state();
  describe(3, {1, 1, 1}, "nnn");
  zgun1.pwkun = open_unit("pivots2.pwk", "new", "unformatted");
  zgpf1.reuse_pivots = true;
  zgpf1.kmstsl = 1;
  zgpf1.ksint = 1;
  zgmnz::allmnz2("p", short_store, short_store, short_store, status);
  fill(pattern);
  mc20a(3, zgmnz::eqnz, status);
  lhsnz = zgmnz::eqnz;
  take_terminal();
  const std::int64_t before = zgmnz::minmmnz;
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    zgsim3({.reuse_pivots = true, .pass = 1, .attempts = 1}, lhsnz, lhsnz1, status);
  }
  const std::string shown = terminal();
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const std::size_t full_at = shown.find("Is the disk full?");
  ASSERT_NE(full_at, std::string::npos) << shown;
  EXPECT_LT(shown.find(line), full_at) << shown;
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM3)"), 1) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("ZGSVRAMNZ"))) << shown;
  EXPECT_EQ(zgmnz::minmmnz, before);
  reset_all_state();
  status.clear();
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The lines, texts and work lists of the comparison are made on the heap, those of the preparation and of the
// final decision too. Each allocation refused in turn is an allocation failure: the comparison's own, traced
// once, or that of the part whose line it was, traced through the part and then the comparison; nothing comes
// out of the comparison as std::bad_alloc.
TEST_F(PivotReuse, EveryAllocationOfTheComparisonIsAnAllocationFailureOfItOrOfItsPart) {
  struct Case {
    const char* name;
    std::string_view part;  // the part whose lines some refusals must reach; none: the comparison's own lines
    int debug_switch;       // 0: none
    int room;               // of the store: 9 holds the two patterns, 6 not even both
  };
  const std::vector<Case> cases{
      {"the preparation finds too little room", "ZGSIM3PR", 0, 6},
      {"the final decision counts the new entries", "ZGSIM3CL", 0, 9},
      {"the final decision reports the blocks", "ZGSIM3CL", 153, 9},
      {"the comparison traces each new entry and its place", "ZGSIM3PM1", 147, 9},
  };
  const std::vector<SystemEntry> first{{1, 2, 1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}};
  const std::vector<SystemEntry> later{{1, 1, 5.0f}, {1, 2, 1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 3, 4.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int failed = 0;
    int part_failed = 0;
    // Size 0 refuses nothing: the comparison that the refusals cut short.
    for (std::size_t size = 0; size <= 512; ++size) {
      reset_all_state();
      status.clear();
      describe(3, {1, 1, 1}, "nnn");
      zgun1.pwkun = open_unit("pivots.pwk", "new", "unformatted");
      zgpf1.reuse_pivots = true;
      zgpf1.kmstsl = 1;
      zgpf1.ksint = 1;
      two_blocks = true;
      step(1, first, true, "");
      zgmnz::allmnz2("d", c.room, c.room, c.room, status);
      if (c.debug_switch != 0) zgdebg::debg(c.debug_switch) = true;
      fill(later);
      mc20a(3, zgmnz::eqnz, status);
      lhsnz = zgmnz::eqnz;
      ASSERT_FALSE(status.failed()) << status.text();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        zgsim3({.reuse_pivots = true, .pass = 2, .attempts = 1, .keep_adding = true, .modify_option = ""},
               lhsnz, lhsnz1, status);
      });
      const std::string shown = take_terminal();
      SCOPED_TRACE(size);
      if (size == 0) {
        ASSERT_FALSE(status.failed()) << status.text();
        continue;
      }
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used || !status.failed()) continue;
      ++failed;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
      const std::vector<std::string> routines = traced_routines(shown);
      ASSERT_FALSE(routines.empty()) << shown;
      EXPECT_EQ(routines.back(), "ZGSIM3") << shown;
      EXPECT_EQ(std::count(routines.begin(), routines.end(), "ZGSIM3"), 1) << shown;
      for (const std::string_view part : {"ZGSIM3PR", "ZGSIM3CL", "ZGSIM3PM1"}) {
        const auto times = std::count(routines.begin(), routines.end(), part);
        EXPECT_LE(times, 1) << shown;
        if (part == c.part) part_failed += static_cast<int>(times);
      }
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(part_failed > 0, !c.part.empty());
  }
}

}  // namespace
}  // namespace yarv::test
