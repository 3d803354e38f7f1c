// Steps solved from end to end: the column statuses and shocks of the pass, the entries through the entry
// writer, the completion of the system and the step solver with the sparse LU.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>

#include "files/files.h"
#include "frame/common/cd9077.h"
#include "frame/common/cpdbl2.h"
#include "frame/common/cpdbl3.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog9.h"
#include "frame/common/e2wk.h"
#include "frame/common/fqnz2.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/nwnz.h"
#include "frame/common/orsng.h"
#include "frame/common/zg48or.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgnzbg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpiv2lh2.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgsin1.h"
#include "frame/common/zgun1.h"
#include "frame/connection.h"
#include "lu/lu.h"
#include "solve/internal/block_reports.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/lu_file_use.h"
#include "solve/internal/pivot_modify.h"
#include "solve/internal/singular_lhs.h"
#include "solve/internal/solutions.h"
#include "solve/internal/step_lu.h"
#include "solve/internal/step_lu28.h"
#include "tests/solve/small_system.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

constexpr float kTolerance = 1e-5f;

// E1: 2 x1 + x2 - s = 0, E2: x1 + 3 x2 + x3 = 0, E3: x2 + 4 x3 - 2 s = 0, with s shocked; or, where `base`
// gives them, other equations of one fewer rows than the closure has columns, the last column shocked.
class StepSolver : public SmallSystem {
 protected:
  void set_up(std::string_view closure = "nnns", int capacity = 200) {
    const int columns = static_cast<int>(closure.size());
    describe(columns - 1, std::vector<int>(closure.size(), 1), closure);
    using namespace dqinc1;
    numvc = numcvc;
    allvc(numvc, status);
    for (int v = 1; v <= numvc; ++v) {
      vcnam(v) = cvcnam(v);
      vcstat(v) = 'c';
      vclev(v) = 0;
    }
    numbvc = numvc;
    pgdsim = docbc = fmrhsc = true;
    method = "euler";
    dqinc5::allsh(columns, status);
    dqinc5::allbnc(columns + 1, status);
    dqinc5::all_sim1(dqinc5::mmnrow, status);
    dqinc5::allsrw(5 * dqinc5::mmnrow, status);
    zgmnz::allmnz2("p", capacity, capacity, capacity, status);
    nwnz.allocations = 1;
    e2wk.unit = open_unit("store.e2k", "new", "unformatted");
    e2wk.open = true;
    zgun1.pwkun = open_unit("pivots.pwk", "new", "unformatted");
    zglg1.pwk_open = true;
    zgun1.swkun = open_unit("shocks.swk", "new", "unformatted");
    EXPECT_EQ(OutputRecord().text("SHOC").write(zgun1.swkun), iostat::ok);
    const std::vector<float> totals{1.0f};
    wr1r1b(zgun1.swkun, totals, 1, 1, status);
    ASSERT_FALSE(status.failed()) << status.text();
    zgpf1.ksint = zgpf1.nsubint = zgpf1.kmstsl = zgpf1.nmstsl = 1;
    zgpf1.harwell_u = 0.1f;
    context.kattmp = 1;
    step.lu_file_scaling.reset();  // a run of its own: no LU file has chosen its scaling yet
  }

  // The first step of a four-step Euler run, allowed to modify its equations, on a system whose third variable
  // no equation can be solved for (E1 and E2 hold only x1), its Solution file open under the name given. The
  // entries are those given, or x1 in E1 and E2 and x2, x3 and the shock in E3; each of the subtotals holds the
  // whole shock.
  void solve_a_structurally_singular_first_step(std::string_view solution_file,
                                                const std::vector<SystemEntry>& entries = {},
                                                int subtotals = 0) {
    dqinc5::mmsbt = std::max(dqinc5::mmsbt, subtotals);
    set_up();
    orsng.allowed = true;
    const QuietOpenings quiet;
    zgun1.slnun = new_unit("SL4", status);
    ASSERT_TRUE(opflpn(zgun1.slnun, solution_file, "new", "header", status));
    zgpf1.kpass = context.kpass = 1;
    zgpf1.nsteps = zgpf1.npass = context.npass = 4;
    context.fstpas = true;
    zgprs(context, step, status);
    dqinc5::nsubto = subtotals;
    for (int t = 1; t <= subtotals; ++t) dqinc5::shenv(dqinc1::totcol, 1 + t) = 's';
    fill(entries.empty() ? std::vector<SystemEntry>{{1, 1, 1.0f}, {2, 1, 2.0f}, {3, 2, 1.0f}, {3, 3, 1.0f},
                                                    {3, 4, 1.0f}}
                         : entries);
    zgeqb(context, step, options, setup, status);
  }

  // A new entry of value 7 at (row, column), recorded at place k of the store.
  static void record_new_entry(int k, int row, int column) {
    zgmnz::eqcoef(k) = 7.0f;
    zgmnz::eqrow(k) = row;
    zgmnz::eqcol(k) = column;
  }

  // A move of the factorisation data that finds the row array too short: one entry above the blocks of `map`,
  // recorded after the pivot information's `ne` entries, and the row array cut down to the image that the
  // information holds (its length, at least ne + 1), so that the moved data does not fit.
  void cut_the_row_array_short_of_a_move(BlockMap& map, int& ne, int& image) {
    const auto [row, column] = split_into_blocks(map, BlockPlace::above);
    ASSERT_NE(row, 0) << "the blocks of the system leave no position above them";
    ne = zgsim_state::lhsnz_pivot;
    image = 0;
    zgsim5a(zgsim_state::pivath, dqinc1::totrow, ne, false, status, &image);
    ASSERT_FALSE(status.failed()) << status.text();
    record_new_entry(ne + 1, row, column);
    image = std::max(image, ne + 1);
    const std::vector<int> rows(zgmnz::eqrow.begin(), zgmnz::eqrow.begin() + image);
    zgmnz::eqrow.release();
    ASSERT_TRUE(zgmnz::eqrow.try_allocate({image}));
    std::ranges::copy(rows, zgmnz::eqrow.begin());
    zgmnz::mmnz = image;
    zgmnz::mmnz48 = std::min(zgmnz::mmnz, zgmnz::mmnz1);
    zgmnz::minmmnz = std::min(zgmnz::mmnz48, zgmnz::mmnz2);
  }

  // Two passes of the system split into blocks, its block map, and the first position (row, column) of the
  // given place in it; (0, 0) when there is none.
  std::pair<int, int> split_into_blocks(BlockMap& map, BlockPlace place) {
    set_up();
    left_out = {{2, 1}};
    solve_pass(1, 4);
    solve_pass(2, 4);
    EXPECT_FALSE(status.failed()) << status.text();
    const int m = dqinc1::totrow;
    EXPECT_TRUE(build_block_map(m, map, status));
    for (int r = 1; r <= m; ++r) {
      for (int c = 1; c <= m; ++c) {
        if (map.place(dqinc5::ikeep1(r), map.permuted_column[static_cast<std::size_t>(c)]) == place) return {r, c};
      }
    }
    return {0, 0};
  }

  // The first step's factors go to a new LU file of that name, written as "ha".
  void save_lu_file(std::string_view name) {
    zgun1.saveun = new_unit("LU", status);
    ASSERT_TRUE(opflpn(zgun1.saveun, name, "new", "header", status));
    FixedText<2> write_type = "ha";
    qvflwt("wr", zgun1.saveun, write_type, status);
    zglg1.savelu = true;
  }

  // The first pass of a calculation of `passes` steps, with or without scaling, whose factors go to run.lu4.
  void solve_first_pass_saving_lu_file(bool scaled, int passes) {
    set_up();
    setup.scale_equations = scaled;
    dqinc5::all_scal(dqinc5::mmnrow, status);
    const QuietOpenings quiet;
    save_lu_file("run.lu4");
    solve_pass(1, passes, 100.0f);
  }

  // The factors of the first step from the LU file of that name, in a run whose system comes from an existing
  // Equations file, as the closure takes an LU file only then; the reader of that file leaves the pass's own
  // entries in the store.
  void read_lu_file(std::string_view name) {
    zgun1.envun = new_unit("LU", status);
    ASSERT_TRUE(opflpn(zgun1.envun, name, "old", "header", status));
    zglg1.uselu = true;
    zgpf1.useeqf = true;
    zgun1.eqsun = open_unit("lu-run.eqs", "new", "unformatted");
    step.read_equations_file = [](int, Status&) {};
  }

  // Under automatic accuracy, the first pass of a subinterval with its entries kept. Gives its results of the
  // total column.
  std::vector<float> first_attempt_kept_for_a_redo() {
    zgrcw1.automatic_accuracy = true;
    step.ewk.strhs = true;
    step.ewk.unit = open_unit("entries.ewk", "new", "unformatted");
    solve_pass(1, 2);
    EXPECT_FALSE(status.failed()) << status.text();
    std::vector<float> first;
    for (int i = 1; i <= 3; ++i) first.push_back(dqinc5::cumcol(i, 1));
    return first;
  }

  // The subinterval redone at half its length from the first step kept; the terminal holds only the redo's lines.
  void redo_at_half_length() {
    step.reuse_first_step = step.ewk_written = true;
    step.fractions.length = 0.5;
    context.kattmp = 2;
    dqinc1::docbc = false;
    zgprs(context, step, status);
    take_terminal();
    zgeqb(context, step, options, setup, status);
  }

  // Both: gives the first attempt's results of the total column.
  std::vector<float> redo_first_subinterval_at_half_length() {
    std::vector<float> first = first_attempt_kept_for_a_redo();
    redo_at_half_length();
    return first;
  }

  // One pass of a calculation of `passes` steps; `scale` changes the values from pass to pass.
  void solve_pass(int pass, int passes, float scale = 1.0f, std::vector<SystemEntry> extra = {}) {
    zgpf1.kpass = context.kpass = pass;
    zgpf1.nsteps = zgpf1.npass = context.npass = passes;
    context.fstpas = pass == 1;
    zgprs(context, step, status);
    ASSERT_FALSE(status.failed()) << status.text();
    qvrew(e2wk.unit, status);
    std::vector<SystemEntry> entries{{1, 1, 2.0f * scale}, {1, 2, 1.0f}, {1, 4, -1.0f}, {2, 1, 1.0f},
                                     {2, 2, 3.0f * scale}, {2, 3, 1.0f}, {3, 2, 1.0f}, {3, 3, 4.0f},
                                     {3, 4, -2.0f * scale}};
    if (!base.empty()) {
      entries = base;
      for (SystemEntry& entry : entries) {
        if (entry.row == entry.column) entry.value *= scale;
      }
    }
    std::erase_if(entries, [&](const SystemEntry& entry) {
      return std::ranges::find(left_out, std::pair(entry.row, entry.column)) != left_out.end();
    });
    entries.insert(entries.end(), extra.begin(), extra.end());
    lhs = entries;
    fill(entries, 0, &step.ewk);
    take_terminal();
    if (refused_in_step == 0) return zgeqb(context, step, options, setup, status);
    refusal_in_step = allocations::refuse_allocation(refused_in_step,
                                                     [&] { zgeqb(context, step, options, setup, status); });
  }
  // The size of the allocation that solve_pass refuses within the step itself (0: none), and what came of it.
  std::size_t refused_in_step = 0;
  allocations::Refusal refusal_in_step;

  // The run's Solution file, new, on zgun1.slnun.
  void open_solution_file() {
    zgun1.slnun = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(zgun1.slnun, "run.sl4", "new", "header", status));
    zglg1.solution_open = true;
  }

  // Pass 1 of a one-step calculation, up to the completion of its system: its shocks are taken and its
  // entries stored.
  void prepare_first_pass() {
    zgpf1.kpass = context.kpass = 1;
    zgpf1.nsteps = zgpf1.npass = context.npass = 1;
    context.fstpas = true;
    zgprs(context, step, status);
    ASSERT_FALSE(status.failed()) << status.text();
    fill({{1, 1, 2.0f}, {1, 2, 1.0f}, {1, 4, -1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {2, 3, 1.0f}, {3, 2, 1.0f},
          {3, 3, 4.0f}, {3, 4, -2.0f}},
         0, &step.ewk);
  }

  // The largest residual of the pass's equations with the step's solution and shock.
  float largest_residual(float shock) const {
    std::vector<double> sums(static_cast<std::size_t>(dqinc1::totrow) + 1, 0.0);
    for (const SystemEntry& entry : lhs) {
      const double x = entry.column == dqinc1::totcol ? shock : dqinc5::cumcol(entry.column, 1);
      sums[static_cast<std::size_t>(entry.row)] += entry.value * x;
    }
    double largest = 0.0;
    for (std::size_t row = 1; row < sums.size(); ++row) largest = std::max(largest, std::fabs(sums[row]));
    return static_cast<float>(largest);
  }

  PassContext context;
  StepState step;
  RunOptions options;
  SimulationSetup setup;
  std::vector<SystemEntry> lhs;
  std::vector<std::pair<int, int>> left_out;  // (row, column) of the entries left out of every pass
  std::vector<SystemEntry> base;              // the entries of every pass, the diagonal ones scaled
};

TEST_F(StepSolver, AJohansenStepSolvesItsSystemAndChecksItsResiduals) {
  set_up();
  solve_pass(1, 1);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(1.0f), kTolerance);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("(Beginning a simulation.)"));
  EXPECT_THAT(output, HasSubstr("[Calling MA48AG with LHSNZ=7.]"));
  EXPECT_THAT(output, HasSubstr("(Cumulative solution obtained.)"));
  EXPECT_THAT(output, Not(HasSubstr("WARNING")));
}

// The first pass writes the levels information of every variable on the Solution file: its own levels
// coefficient ("lv"), a coefficient or a number giving its original level ("ol"), or none ("ln").
TEST_F(StepSolver, TheFirstPassWritesTheLevelsOfEachVariableOnTheSolutionFile) {
  set_up();
  using namespace dqinc1;
  ASSERT_EQ(numvc, 4);
  allcs(2, status);
  numcs = 2;
  csnam(1) = "LEV1";
  csdif(1) = 1;
  csnam(2) = "ORIG";
  csdif(2) = 3;  // the levels values of x3, the original level of x2
  vclev(1) = 1;
  vclev(2) = 2;
  vclev(3) = -1;
  vclevc(3) = "1.5";
  vclev(4) = 0;
  ASSERT_NO_FATAL_FAILURE(open_solution_file());
  solve_pass(1, 1);
  ASSERT_FALSE(status.failed()) << status.text();
  qvrew(zgun1.slnun, status);
  const TextArray levels = get_strings(zgun1.slnun, "VCLE", status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(levels.trimmed_texts(), ElementsAre(" lv x1              LEV1", " ol x2              ORIG",
                                                  " ol x3              1.5", " ln x4"));
  // The strings are as long as the longest of them without its trailing blanks.
  EXPECT_EQ(levels.length(), 24);
}

// The levels text of a variable whose original level is a number is the number's 16 characters: building the
// variable's string takes nothing further from the heap, so nothing can be thrown past the completion's own
// report while the strings are built.
TEST_F(StepSolver, ALevelsNumberIsPutIntoItsStringWithoutTakingMemory) {
  set_up();
  dqinc1::vclev(3) = -1;
  dqinc1::vclevc(3) = "1.5";
  ASSERT_NO_FATAL_FAILURE(open_solution_file());
  ASSERT_NO_FATAL_FAILURE(prepare_first_pass());
  // The pass ends after the completion of the system, as when the user gave up choosing a closure.
  zgpf1.stop_after_closure = true;
  take_terminal();
  // A copy of the 16 characters with its terminating null.
  const allocations::Refusal refusal =
      allocations::refuse_allocation(17, [&] { zgeqb(context, step, options, setup, status); });
  EXPECT_FALSE(refusal.thrown);
  ASSERT_FALSE(status.failed()) << status.text();
  qvrew(zgun1.slnun, status);
  const TextArray levels = get_strings(zgun1.slnun, "VCLE", status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(levels.trimmed_texts(), testing::Contains(" ol x3              1.5"));
}

// A levels number below -1 is a fault of the program, found before anything is written.
TEST_F(StepSolver, AnUnexpectedLevelsNumberStopsTheFirstPass) {
  set_up();
  dqinc1::vclev(2) = -2;
  ASSERT_NO_FATAL_FAILURE(open_solution_file());
  solve_pass(1, 1);
  EXPECT_EQ(status.text(), "E-Unexpected VCLEV value");
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGEQB)"));
  EXPECT_THAT(terminal(), Not(HasSubstr("(Beginning a simulation.)")));
}

// The levels texts of the first pass are taken from the heap: when they cannot be had, that is the allocation
// failure of the completion of the system, reported with its trace line before anything is written or solved,
// and nothing is thrown past it.
TEST_F(StepSolver, LevelsTextsThatCannotBeHadAreTheAllocationFailureOfTheStep) {
  set_up();
  ASSERT_NO_FATAL_FAILURE(open_solution_file());
  ASSERT_NO_FATAL_FAILURE(prepare_first_pass());
  take_terminal();
  const allocations::Refusal refusal =
      allocations::refuse_allocation(static_cast<std::size_t>(dqinc1::numvc) * sizeof(std::string),
                                     [&] { zgeqb(context, step, options, setup, status); });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGEQB)"), 1) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("(Beginning a simulation.)")));
}

// Each levels text is 80 blanks before it is filled in, a string on the heap of its own: the first of them
// that cannot be had is the same allocation failure of the completion, not something thrown past it.
TEST_F(StepSolver, ABlankLevelsTextThatCannotBeHadIsTheAllocationFailureOfTheStep) {
  set_up();
  ASSERT_NO_FATAL_FAILURE(open_solution_file());
  ASSERT_NO_FATAL_FAILURE(prepare_first_pass());
  take_terminal();
  // 80 characters with the terminating null.
  const allocations::Refusal refusal =
      allocations::refuse_allocation(81, [&] { zgeqb(context, step, options, setup, status); });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGEQB)"), 1) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("(Beginning a simulation.)")));
}

// The report of the time taken to organise the equations (a store left with its shocked columns, CPU times
// reported) is a line made on the heap, after the levels texts of the first pass. Each allocation of the
// completion refused in turn is the completion's allocation failure, traced once, and none comes out of it as
// std::bad_alloc.
TEST_F(StepSolver, EveryAllocationOfTheCompletionWithItsTimeReportIsItsAllocationFailure) {
  int failed = 0;
  // Size 0 refuses nothing: the pass that the refusals cut short, with its report.
  for (std::size_t size = 0; size <= 512; ++size) {
    reset_all_state();
    status.clear();
    set_up();
    dqinc1::fmrhsc = false;
    zgpf1.report_cpu = true;
    ASSERT_NO_FATAL_FAILURE(open_solution_file());
    ASSERT_NO_FATAL_FAILURE(prepare_first_pass());
    // The pass ends after the completion of the system, as when the user gave up choosing a closure.
    zgpf1.stop_after_closure = true;
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgeqb(context, step, options, setup, status); });
    const std::string shown = take_terminal();
    SCOPED_TRACE(size);
    if (size == 0) {
      ASSERT_FALSE(status.failed()) << status.text();
      ASSERT_THAT(shown, HasSubstr("[CPU for organising equations is"));
      continue;
    }
    EXPECT_FALSE(refusal.thrown);
    if (!refusal.used || !status.failed()) continue;
    ++failed;
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGEQB)"), 1) << shown;
  }
  EXPECT_GT(failed, 0);
}

// The work room of a step that is taken from the heap as the step goes: the sort of its entries into column
// order, in the step solver or, when the shocked columns stayed in the store, in the completion of the system;
// the counts of the check of its structure; and the step's entries that a refactorisation reusing the pivots
// keeps for a new analysis should it fail.
// When it cannot be had, that is an allocation failure, traced through the routines it passes, and nothing is
// thrown past them or factorised.
TEST_F(StepSolver, WorkRoomOfTheStepThatCannotBeHadIsItsAllocationFailure) {
  constexpr int n = 37;  // a tridiagonal system of 3 n - 2 entries, of sizes that nothing else of the step asks for
  const struct {
    const char* name;
    bool fmrhsc;
    int pass;
    std::size_t refused;
    std::vector<std::string> traced;
  } cases[] = {
      {"the sort of the step", true, 1, (3 * n - 2) * sizeof(float), {"MC20A", "ZGSIM", "ZGEQB"}},
      {"the sort of the completion", false, 1, (3 * n - 1) * sizeof(float), {"MC20A", "ZGEQB"}},
      {"the counts of the check of the structure", true, 1, (n + 1) * sizeof(int), {"EQRCZ2", "ZGSIM", "ZGEQB"}},
      {"the entries kept for a failed reuse", false, 2, (3 * n - 2) * sizeof(float), {"ZGSIM", "ZGEQB"}},
  };
  for (int i = 1; i <= n; ++i) {
    base.push_back({i, i, 4.0f});
    if (i > 1) base.push_back({i, i - 1, 1.0f});
    if (i < n) base.push_back({i, i + 1, 1.0f});
  }
  base.push_back({n, n + 1, -1.0f});
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    set_up(std::string(n, 'n') + "s", 1000);
    dqinc1::fmrhsc = each.fmrhsc;
    for (int pass = 1; pass < each.pass; ++pass) solve_pass(pass, 2);
    ASSERT_FALSE(status.failed()) << status.text();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(each.refused, [&] { solve_pass(each.pass, 2, 1.1f); });
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(traced_routines(shown), each.traced) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("[Calling MA48"))) << shown;
    reset_all_state();
    status.clear();
  }
}

// Without the shocked columns sent to the right-hand side, the step takes a work vector of the components of the
// largest variable for the reduction of its store to the endogenous columns: when it cannot be had, that is the
// step solver's allocation failure, traced through it and the completion of the system, and nothing is
// thrown past it or factorised.
TEST_F(StepSolver, AWorkVectorOfTheReductionToTheEndogenousColumnsThatCannotBeHadIsTheStepsAllocationFailure) {
  set_up();
  dqinc1::fmrhsc = false;
  dqinc5::mmcomp = 777;  // a bound on the components of a variable, of a size that nothing else asks for
  ASSERT_NO_FATAL_FAILURE(prepare_first_pass());
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(
      static_cast<std::size_t>(dqinc5::mmcomp) * sizeof(int), [&] { zgeqb(context, step, options, setup, status); });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"ZGSIM", "ZGEQB"})) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("(Calculating the LU decomposition.)")));
}

// Without the shocked columns sent to the right-hand side by the entry writer, the step forms the right-hand side
// from the store and keeps only the endogenous columns.
TEST_F(StepSolver, TheStepFormsItsRightHandSideFromTheShockedColumnsOfTheStore) {
  set_up();
  dqinc1::fmrhsc = false;
  solve_pass(1, 1);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(1.0f), kTolerance);
  EXPECT_THAT(terminal(), HasSubstr("[Calling MA48AG with LHSNZ=7.]"));
}

// The time taken to organise the equations is reported only where the store is sorted here, and a pass that only
// reports the Newton errors, or a run that is to stop after the closure, organises its equations but solves nothing.
struct OrganisingCase {
  const char* name;
  bool fmrhsc, newton_errors_only, stop_after_closure, timed, solved;
};

class OrganisingTheEquations : public StepSolver, public ::testing::WithParamInterface<OrganisingCase> {};

TEST_P(OrganisingTheEquations, IsTimedAndTheSolveIsLeftOutAsThePassAsks) {
  const OrganisingCase& c = GetParam();
  set_up();
  zgpf1.report_cpu = true;
  dqinc1::fmrhsc = c.fmrhsc;
  newtrptlog.final_report_pass = c.newton_errors_only;
  zgpf1.stop_after_closure = c.stop_after_closure;
  solve_pass(1, 1);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string output = terminal();
  EXPECT_EQ(output.find("[CPU for organising equations is ") != std::string::npos, c.timed) << output;
  EXPECT_EQ(output.find("(Beginning a simulation.)") != std::string::npos, c.solved) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Passes, OrganisingTheEquations,
    ::testing::Values(OrganisingCase{"sorted here", false, false, false, true, true},
                      OrganisingCase{"shocked columns sent to the right", true, false, false, false, true},
                      OrganisingCase{"Newton errors only", false, true, false, true, false},
                      OrganisingCase{"stop after the closure", false, false, true, true, false}),
    [](const ::testing::TestParamInfo<OrganisingCase>& info) {
      std::string name = info.param.name;
      std::ranges::replace(name, ' ', '_');
      return name;
    });

// The time report of organising the equations that cannot be written ends the completion of the system there:
// neither the Newton errors nor the step solver follow, and the one trace line is that of the completion.
TEST_F(StepSolver, ATimeReportOfOrganisingTheEquationsThatCannotBeWrittenEndsThePassBeforeTheSolve) {
  constexpr std::string_view line = "[CPU for organising equations is ";
  const auto timed = [&] {
    set_up();
    zgpf1.report_cpu = true;
    dqinc1::fmrhsc = false;
  };
  timed();
  const std::int64_t room = room_halfway_into(line, [&] { solve_pass(1, 1); }, status);
  ASSERT_GE(room, 0);
  reset_all_state();
  timed();
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    solve_pass(1, 1);
  }
  const std::string shown = terminal();
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const std::size_t full_at = shown.find("Is the disk full?");
  ASSERT_NE(full_at, std::string::npos) << shown;
  EXPECT_LT(shown.find(line), full_at) << shown;
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGEQB)"), 1) << shown;
  for (const std::string_view later : {"ZGSIM", "(Beginning a simulation.)"})
    EXPECT_THAT(shown, Not(HasSubstr(later))) << shown;
}

// Scaled equations: the LHS is factorised with its rows and columns scaled, and the solution of the unscaled
// system comes out.
TEST_F(StepSolver, AStepWithScaledEquationsSolvesTheUnscaledSystem) {
  set_up();
  setup.scale_equations = true;
  dqinc5::all_scal(dqinc5::mmnrow, status);
  solve_pass(1, 1, 1000.0f);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(1.0f), 1e-3f);  // entries up to 2000
  EXPECT_NE(dqinc5::rscal(1), 1.0f);
  EXPECT_THAT(terminal(), HasSubstr("(Cumulative solution obtained.)"));
}

// A new LU file written at the first step serves a later run, which reads the factors instead of factorising
// them and solves the same step bit for bit. A damaged LU file is refused before it is used.
TEST_F(StepSolver, AnLuFileSavedAtTheFirstStepIsReadInsteadOfFactorising) {
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "not scaled");
    solve_first_pass_saving_lu_file(scaled, 1);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_FALSE(zglg1.savelu);
    EXPECT_THAT(terminal(), HasSubstr("New LU file is"));
    std::vector<float> first(3);
    for (int i = 1; i <= 3; ++i) first[i - 1] = dqinc5::cumcol(i, 1);
    const int stored = zgsim_state::info[3];  // the length of the factors written

    // The later run does not ask for scaling: the file's choice holds.
    reset_all_state();
    set_up();
    setup.scale_equations = false;
    dqinc5::all_scal(dqinc5::mmnrow, status);
    read_lu_file("run.lu4");
    solve_pass(1, 1, 100.0f);
    ASSERT_FALSE(status.failed()) << status.text();
    const std::string output = terminal();
    EXPECT_THAT(output, HasSubstr("(Old LU decomposition read.)"));
    EXPECT_THAT(output, Not(HasSubstr("Calling MA48AG")));
    // No factorisation ran: the sizes advised at the end of the run are those of the factors read.
    EXPECT_EQ(fqnz2.minnz, stored);
    EXPECT_EQ(fqnz2.minnz1, stored);
    EXPECT_EQ(output.find("Will scale the equations") != std::string::npos, scaled) << output;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(dqinc5::cumcol(i, 1), first[i - 1]) << i;
    EXPECT_FALSE(zglg1.uselu);
    reset_all_state();
  }
}

// The checks of an LU file at the first step write their advice and their notes on the scaling in lines made
// on the heap, and the factors read back for a redone subinterval their note likewise. Each allocation of
// these refused in turn is the step solver's allocation failure, traced once, and none comes out as
// std::bad_alloc.
TEST_F(StepSolver, EveryAllocationOfTheChecksOfAnLuFileIsTheStepSolversAllocationFailure) {
  solve_first_pass_saving_lu_file(true, 1);  // a scaled MA48 file
  ASSERT_FALSE(status.failed()) << status.text();
  const auto every_refusal = [&](const char* what, const std::function<void()>& prepare,
                                 const std::function<void(const Routine&)>& call) {
    SCOPED_TRACE(what);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      prepare();
      const Routine routine("ZGSIM", status);
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { call(routine); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      // A refusal after the check has set its own failure leaves that failure standing.
      if (status.text() == "E-LU from MA48 but asked to use MA28") continue;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  };
  const auto open_lu_file = [&] {
    reset_all_state();
    status.clear();
    zgun1.envun = new_unit("LU", status);
    ASSERT_TRUE(opflpn(zgun1.envun, "run.lu4", "old", "header", status));
  };
  // Scaling asked for by the file and not by the run, or the other package.
  every_refusal("the note on the scaling", open_lu_file, [](const Routine& routine) {
    bool scale_equations = false;
    check_lu_file(routine, true, scale_equations);
  });
  every_refusal("the advice on the package", open_lu_file, [](const Routine& routine) {
    bool scale_equations = true;
    check_lu_file(routine, false, scale_equations);
  });
  reset_all_state();
}

// Saving the first step's factors names the new LU file, and the test of a new allocation while an LU file is
// read (debug switch 129) says so, in lines made on the heap: each allocation of either refused in turn is
// the step solver's allocation failure, traced once, and none comes out as std::bad_alloc.
TEST_F(StepSolver, EveryAllocationOfSavingAndOfReadingAnLuFileIsTheStepSolversAllocationFailure) {
  set_up();
  const QuietOpenings quiet;
  save_lu_file("run.lu4");
  solve_pass(1, 1, 100.0f);
  ASSERT_FALSE(status.failed()) << status.text();
  const int lhsnz = zgmnz::eqnz;
  bool need_room = false, refactorise = false;
  struct Case {
    const char* what;
    std::function<void(std::size_t)> prepare;
    std::function<void(const Routine&)> call;
  };
  const std::vector<Case> cases{
      {"saving",
       [&](std::size_t size) {
         // The unit of the save before, closed by it or not, goes back to the pool.
         Status closed;
         if (zgun1.saveun != 0) close_and_free(zgun1.saveun, "keep", closed);
         save_lu_file("again" + std::to_string(size) + ".lu4");
       },
       [&](const Routine& routine) { yarv::save_lu_file(routine, dqinc1::totrow, true, false); }},
      {"reading",
       [&](std::size_t) {
         // The units of the read before go back to the pool.
         Status closed;
         for (const int unit : {zgun1.envun, zgun1.eqsun}) {
           if (unit != 0) close_and_free(unit, "keep", closed);
         }
         read_lu_file("run.lu4");
         zgmnz::numnwalnz = 0;
       },
       [&](const Routine& routine) {
         load_lu_factors(routine, dqinc1::totrow, lhsnz, 1, true, false, true, need_room, refactorise);
       }},
  };
  zgdebg::debg(129) = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      c.prepare(size);
      ASSERT_FALSE(status.failed()) << status.text();
      const Routine routine("ZGSIM", status);
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { c.call(routine); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
    }
    EXPECT_GT(refused, 0);
  }
  zgdebg::debg(129) = false;
  reset_all_state();
}

// The same for the notes of the factors (and with MA28 of the kept left-hand side) that a redone subinterval
// reads back from the PWK file, where the first attempt kept them (read again for each refusal: reading
// changes nothing on the file), with either package.
TEST_F(StepSolver, EveryAllocationOfTheFactorsReadBackForARedoIsTheStepSolversAllocationFailure) {
  for (const bool use48 : {true, false}) {
    SCOPED_TRACE(use48 ? "MA48" : "MA28");
    reset_all_state();
    status.clear();
    set_up();
    options.use_ma48 = use48;
    first_attempt_kept_for_a_redo();
    ASSERT_FALSE(status.failed()) << status.text();
    const int entries = first_step_pivot_entries();
    const auto load = [&](const Routine& routine) {
      if (use48) {
        load_first_step_factors(routine, dqinc1::totrow, entries, false);
      } else {
        load_first_step_factors28(routine, dqinc1::totrow, false);
      }
    };
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      const Routine routine("ZGSIM", status);
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { load(routine); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
    status.clear();
    load(Routine("ZGSIM", status));
    EXPECT_TRUE(status.blank()) << status.text();
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr(" (Read LU decomposition from PWK file.)"));
    EXPECT_EQ(shown.find(" (Read LHS from PWK file.)") != std::string::npos, !use48);
  }
  reset_all_state();
}

// The scaling that the factors of an LU file were made with holds for the later steps of the run as well,
// whatever the Command file asked for: the steps of a run from the file are scaled as those of the run that
// wrote it. The scale factors are set to 1 before the second step, which finds them anew only when it scales.
TEST_F(StepSolver, TheScalingOfAnLuFileHoldsForTheLaterSteps) {
  for (const bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "file scaled" : "file not scaled");
    solve_first_pass_saving_lu_file(scaled, 2);
    ASSERT_FALSE(status.failed()) << status.text();
    reset_all_state();
    set_up();
    setup.scale_equations = !scaled;
    dqinc5::all_scal(dqinc5::mmnrow, status);
    read_lu_file("run.lu4");
    solve_pass(1, 2, 100.0f);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_THAT(terminal(), HasSubstr("(Old LU decomposition read.)"));
    for (int i = 1; i <= dqinc1::totrow; ++i) dqinc5::rscal(i) = dqinc5::cscal(i) = 1.0f;
    solve_pass(2, 2, 100.0f);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(dqinc5::rscal(1) != 1.0f, scaled);
    EXPECT_LT(largest_residual(0.5f), 1e-3f);
    reset_all_state();
  }
}

// Whether the factors of an LU file were scaled is told by the header of its write type: RSCL in an "ha" file,
// as the reader of the factors takes it. An "ha" file of unscaled factors that carries a header named SCAL
// among the opener's headers is read as unscaled, and solves the step as the run that wrote it.
TEST_F(StepSolver, AnLuFileOfUnscaledFactorsWithAHeaderNamedScalIsReadAsUnscaled) {
  set_up();
  std::vector<float> first(3);
  {
    const QuietOpenings quiet;
    save_lu_file("scal.lu4");
    putrv(zgun1.saveun, "SCAL", std::vector<float>{1.0f}, 1, {1, 1}, "Not a scale factor", status);
    ASSERT_FALSE(status.failed()) << status.text();
    solve_pass(1, 1, 100.0f);
    ASSERT_FALSE(status.failed()) << status.text();
    for (int i = 1; i <= 3; ++i) first[i - 1] = dqinc5::cumcol(i, 1);
  }
  reset_all_state();
  set_up();
  read_lu_file("scal.lu4");
  solve_pass(1, 1, 100.0f);
  ASSERT_FALSE(status.failed()) << status.text() << terminal();
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("(Old LU decomposition read.)"));
  EXPECT_THAT(output, Not(HasSubstr("Will scale the equations")));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(dqinc5::cumcol(i, 1), first[i - 1]) << i;
  reset_all_state();
}

// The closure takes an LU file only from a run that uses an existing Equations file: factors to be read in a
// run without one are a fault of the program, reported before the file is read.
TEST_F(StepSolver, AnLuFileInARunWithoutAnExistingEquationsFileIsAnInternalError) {
  set_up();
  {
    const QuietOpenings quiet;
    save_lu_file("alone.lu4");
    solve_pass(1, 1);
    ASSERT_FALSE(status.failed()) << status.text();
  }
  reset_all_state();
  set_up();
  read_lu_file("alone.lu4");
  zgpf1.useeqf = false;
  solve_pass(1, 1);
  EXPECT_EQ(status.text(), "E-Expect USOEBC true for FQRNLU");
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSIM)"));
  EXPECT_THAT(output, Not(HasSubstr("(Old LU decomposition read.)")));
  reset_all_state();
}

// An LU file that holds the factors of neither sparse package (one that an older program wrote without the
// checksums that would show its damage) is refused as the file's fault before anything is read from it: the
// run's own files are sound, so it is no internal error of the program.
TEST_F(StepSolver, AnLuFileWithTheFactorsOfNeitherPackageIsRefused) {
  set_up();
  {
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    ASSERT_TRUE(opflpn(unit, "neither.lu4", "new", "header", status));
    putrv(unit, "UVAL", std::vector<float>{0.1f}, 1, {1, 1}, "Pivot threshold", status);
    close_and_free(unit, "keep", status);
    ASSERT_FALSE(status.failed()) << status.text();
  }
  read_lu_file("neither.lu4");
  solve_pass(1, 1);
  EXPECT_EQ(status.text(), "E-LU file does not fit");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("Cannot use this LU file"));
  EXPECT_THAT(output, HasSubstr("it holds the factors of neither MA48 nor MA28."));
  EXPECT_EQ(occurrences(output, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << output;
  EXPECT_THAT(output, Not(HasSubstr("(Old LU decomposition read.)")));
}

// An existing Equations file gives the system of the run's first step only, read from its start wherever the
// file was left; the later steps build their own.
TEST_F(StepSolver, TheEquationsFileIsReadFromItsStartAtTheFirstStepAlone) {
  set_up();
  zgun1.eqsun = open_unit("model.eqs", "new", "unformatted");
  for (const int mark : {1, 2}) ASSERT_EQ(OutputRecord().integer(mark).write(zgun1.eqsun), iostat::ok);
  qvrew(zgun1.eqsun, status);
  InputRecord passed_over(zgun1.eqsun);
  ASSERT_EQ(passed_over.integer(), 1);
  zgpf1.useeqf = true;
  std::vector<int> first_records;
  step.read_equations_file = [&](int unit, Status&) { first_records.push_back(InputRecord(unit).integer()); };
  for (int pass = 1; pass <= 2; ++pass) {
    solve_pass(pass, 2);
    ASSERT_FALSE(status.failed()) << pass << ": " << status.text();
    EXPECT_LT(largest_residual(0.5f), kTolerance) << pass;
  }
  EXPECT_EQ(first_records, std::vector<int>{1});
}

// MA28 factors read from an LU file fit the store: the sizes advised at the end of the run are MMNZ as the
// store has it and, in MMNZ1, the factors with the kept copy of the left-hand side above them (without a copy
// one more, as MMNZ1 must lie above the factors).
TEST_F(StepSolver, MA28FactorsReadFromAnLuFileAdviseTheSizesTheyWereReadWith) {
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "kept copy" : "no copy");
    set_up();
    options.use_ma48 = false;
    zgpf1.iterative_refinement = copy;
    zgpf1.warn_equations = false;
    const QuietOpenings quiet;
    save_lu_file("run28.lu4");
    solve_pass(1, 1, 100.0f);
    ASSERT_FALSE(status.failed()) << status.text();
    const int stored = ma28g.idisp[1];

    reset_all_state();
    set_up();
    options.use_ma48 = false;
    zgpf1.iterative_refinement = copy;
    zgpf1.warn_equations = false;
    read_lu_file("run28.lu4");
    solve_pass(1, 1, 100.0f);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_THAT(terminal(), HasSubstr("(Old LU decomposition read.)"));
    EXPECT_EQ(fqnz2.minnz, zgmnz::mmnz);
    EXPECT_EQ(fqnz2.minnz1, stored + (copy ? zgsim_state::copy_count : 1));
    reset_all_state();
  }
}

// An LU file whose factors do not fit the store enlarges it before it is read; under debug switch 129 the
// first two cycles that reach the file also say that they force an enlargement, the first one as well when
// the store had to grow anyway, and the solution is still that of the run that wrote the file.
TEST_F(StepSolver, AnLuFileTooLargeForTheStoreIsReadAfterTheStoreGrew) {
  set_up();
  const QuietOpenings quiet;
  save_lu_file("run.lu4");
  solve_pass(1, 1, 100.0f);
  ASSERT_FALSE(status.failed()) << status.text();
  std::vector<float> first(3);
  for (int i = 1; i <= 3; ++i) first[i - 1] = dqinc5::cumcol(i, 1);
  const int stored = zgsim_state::info[3];
  for (const bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "forced" : "not forced");
    reset_all_state();
    set_up("nnns", stored - 1);
    zgdebg::debg(129) = forced;
    read_lu_file("run.lu4");
    solve_pass(1, 1, 100.0f);
    const std::string output = terminal();
    ASSERT_FALSE(status.failed()) << status.text() << output;
    EXPECT_THAT(output, HasSubstr("(Old LU decomposition read.)"));
    EXPECT_THAT(output, HasSubstr("(Redoing simulation with MMNZ allocation number 2.)"));
    for (const int count : {0, 1}) {
      const std::string forcing = "ZGSIM. Reading LU. Forcing new allocation. NUMNWALNZ=" + std::to_string(count) + ".";
      EXPECT_EQ(output.find(forcing) != std::string::npos, forced) << output;
    }
    EXPECT_EQ(output.find("(Redoing simulation with MMNZ allocation number 3.)") != std::string::npos, forced);
    EXPECT_THAT(output, Not(HasSubstr("allocation number 4")));
    EXPECT_GE(zgmnz::mmnz, stored);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(dqinc5::cumcol(i, 1), first[i - 1]) << i;
  }
  reset_all_state();
}

// The factors of an LU file are tried on copies of the step's own left-hand side before they are used: when a
// work vector of that trial cannot be had (the copy of the step's rows, the rows of the pivot structure that the
// file's map is checked with, the products of the trial solve), that is the allocation failure of the step,
// reported with its trace line, and nothing is thrown past it.
TEST_F(StepSolver, CopiesOfTheLhsThatTheLuFileIsTriedOnThatCannotBeHadAreTheStepsAllocationFailure) {
  struct Case {
    const char* what;
    std::size_t refused;  // bytes of the copy refused, for the seven entries of the system
  };
  const Case cases[] = {{"the rows of the step", 7 * sizeof(int)},
                        {"the rows of the pivot structure", 2 * 7 * sizeof(int)},
                        {"the products of the trial solve", 3 * sizeof(double)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_up();
    {
      const QuietOpenings quiet;
      save_lu_file("copies.lu4");
      solve_pass(1, 1, 100.0f);
      ASSERT_FALSE(status.failed()) << status.text();
    }
    reset_all_state();
    set_up();
    read_lu_file("copies.lu4");
    // The step stops once its left-hand side is prepared for the factors, before they are read.
    zgdebg::debg(101) = true;
    solve_pass(1, 1, 100.0f);
    ASSERT_EQ(status.text(), "E-Need to fix up DEBG option 101 - open transparent");
    status.clear();
    zgdebg::debg(101) = false;
    const int lhsnz = dqinc5::colptr(dqinc1::totrow + 1) - 1;
    ASSERT_EQ(lhsnz, 7);
    take_terminal();
    bool loaded = true;
    bool need_room = true;
    bool refactorise = true;
    const allocations::Refusal refusal = allocations::refuse_allocation(c.refused, [&] {
      loaded = load_lu_factors(Routine("ZGSIM", status), dqinc1::totrow, lhsnz, 1, true, false, true, need_room,
                               refactorise);
    });
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(need_room);
    EXPECT_FALSE(refactorise);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
    status.clear();
    reset_all_state();
  }
}

TEST_F(StepSolver, LaterEulerStepsReuseThePivots) {
  set_up();
  for (int pass = 1; pass <= 4; ++pass) {
    solve_pass(pass, 4, 1.0f + 0.1f * static_cast<float>(pass));
    ASSERT_FALSE(status.failed()) << pass << ": " << status.text();
    EXPECT_LT(largest_residual(0.25f), kTolerance) << pass;
    const std::string output = terminal();
    EXPECT_EQ(output.find("Calculating the LU decomposition reusing pivots") != std::string::npos, pass > 1) << pass;
    EXPECT_EQ(output.find("[Calling MA48AG") != std::string::npos, pass == 1) << pass;
  }
}

// A step whose solution is far larger or smaller than the one before it may mean that the calculation does
// not converge: a warning, with the sums of both passes, and the step goes on.
TEST_F(StepSolver, SolutionsThatVaryMuchBetweenPassesAreWarnedOf) {
  set_up();
  solve_pass(1, 3);
  solve_pass(2, 3, 1.1f);
  ASSERT_TRUE(status.blank()) << status.text();
  EXPECT_THAT(terminal(), Not(HasSubstr("Variation in endogenous values")));
  solve_pass(3, 3, 40.0f);
  EXPECT_EQ(status.text(), "W-Variation in solutions between passes");
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("%%WARNING. Variation in endogenous values between this"));
  EXPECT_THAT(output, HasSubstr("Sum of absolute values of the endogenous variables on pass 3 is"));
  EXPECT_THAT(output, HasSubstr("while this sum was"));
  EXPECT_THAT(output, HasSubstr("on the previous pass."));
  EXPECT_THAT(output, HasSubstr("[TopicID:qvd3.12.6.2]"));
}

// At the first pass the shocks work file is rewound whatever the kind of step: a Newton correction step reads
// no shocks from it, and leaves it at its start all the same.
TEST_F(StepSolver, ANewtonCorrectionAtTheFirstPassLeavesTheShocksFileAtItsStart) {
  set_up();
  dqinc1::cvcnam(4) = "$del_Newton";  // the shocked variable
  step.newton.mode = 'n';
  solve_pass(1, 2);
  ASSERT_FALSE(status.failed()) << status.text() << terminal();
  InputRecord record(zgun1.swkun);
  EXPECT_EQ(record.text(4), "SHOC");
  EXPECT_TRUE(record.ok());
}

// A Newton correction step reports the norm and the sum of its solution. When that report cannot be written,
// the step ends there: at the last pass of the simulation the PWK file is neither closed nor deleted after
// the failure.
TEST_F(StepSolver, ANewtonReportThatCannotBeWrittenEndsTheStepBeforeThePivotsFileIsClosed) {
  constexpr std::string_view line = " The norm of this Newton correction vector is";
  const auto newton_last_pass = [&] {
    set_up();
    dqinc1::cvcnam(4) = "$del_Newton";  // the shocked variable
    solve_pass(1, 2);
    ASSERT_FALSE(status.failed()) << status.text();
    step.newton.mode = 'n';
  };
  newton_last_pass();
  const std::int64_t room = room_halfway_into(line, [&] { solve_pass(2, 2); }, status);
  ASSERT_GE(room, 0);
  EXPECT_FALSE(zglg1.pwk_open);  // the sound run closed it at its end
  reset_all_state();
  newton_last_pass();
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    solve_pass(2, 2);
  }
  const std::string shown = terminal();
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
  EXPECT_TRUE(zglg1.pwk_open);
  EXPECT_NE(connection(zgun1.pwkun), nullptr);
  EXPECT_TRUE(std::filesystem::exists("pivots.pwk"));
}

// The bounds of the range are in it: a sum exactly twice or exactly half the one before gives no warning, one just
// outside does. Each pass's solution is the shock over the diagonal, so halving the diagonal doubles the sum exactly.
TEST_F(StepSolver, SumsExactlyTwiceOrHalfThePreviousAreNotWarnedOf) {
  base = {{1, 1, 1.0f}, {1, 2, -1.0f}};
  set_up("ns", 100);
  const std::vector<std::pair<float, bool>> passes = {
      {1.0f, false}, {0.5f, false}, {1.0f, false}, {0.49f, true}, {0.98f, false}, {1.97f, true}};
  for (std::size_t k = 0; k < passes.size(); ++k) {
    const auto [scale, warned] = passes[k];
    SCOPED_TRACE(k + 1);
    status.clear();
    solve_pass(static_cast<int>(k) + 1, static_cast<int>(passes.size()), scale);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(status.text() == "W-Variation in solutions between passes", warned) << status.text();
    EXPECT_EQ(terminal().find("Variation in endogenous values") != std::string::npos, warned);
  }
}

// A refactorisation with reused pivots that fails (debug switch 38 makes one fail) hands the step's entries to
// one new analysis, and the step is still solved.
TEST_F(StepSolver, AFailedReuseOfPivotsIsFollowedByOneNewAnalysis) {
  set_up();
  solve_pass(1, 2);
  zgdebg::debg(38) = true;
  solve_pass(2, 2, 1.5f);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(0.5f), kTolerance);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("(For information only - reusing pivots unsuccessful. INFO(1) = -7.)"));
  EXPECT_THAT(output, HasSubstr("[Calling MA48AG with LHSNZ=7.]"));
}

TEST_F(StepSolver, ANewEntryIsAnalysedWithTheKeptPatternAndThenReused) {
  set_up();
  options.pivots_modify = "no";
  solve_pass(1, 4);
  solve_pass(2, 4);
  solve_pass(3, 4, 1.0f, {{1, 3, 0.5f}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(0.25f), kTolerance);
  EXPECT_THAT(terminal(), HasSubstr("[Calling MA48AG with LHSNZ=8.]"));
  solve_pass(4, 4);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(0.25f), kTolerance);
  EXPECT_THAT(terminal(), HasSubstr("reusing pivots"));
}

// The whole system is one diagonal block: new entries inside it are given places in the kept pivot information
// and the step refactorises with the old pivot sequence; the next step reuses the extended structure.
TEST_F(StepSolver, NewEntriesInsideTheBlockModifyThePivotInformation) {
  set_up();
  zgdebg::debg(94) = true;  // checks that the map into the permuted matrix stays a permutation
  zgdebg::debg(47) = true;
  solve_pass(1, 4);
  solve_pass(2, 4);
  solve_pass(3, 4, 1.2f, {{1, 3, 0.5f}, {3, 1, 0.25f}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(0.25f), kTolerance);
  std::string output = terminal();
  EXPECT_THAT(output, HasSubstr(R"("new" entries are in or above diagonal of)"));
  EXPECT_THAT(output, HasSubstr(R"(Are 2 "new" entries in the diagonal blocks.)"));
  EXPECT_THAT(output, HasSubstr("[Calling MA48B with JOB=1 - partial reuse of pivots]"));
  EXPECT_THAT(output, HasSubstr(" [ModifyPivotInfo is true. Writing pivot info in ZGSIM.]"));
  EXPECT_THAT(output, HasSubstr("Checking new EQCOL values are a permutation"));
  EXPECT_THAT(output, Not(HasSubstr("[Calling MA48AG")));
  EXPECT_EQ(zgsim_state::lhsnz_pivot, 9);
  solve_pass(4, 4, 0.9f, {{3, 1, -0.5f}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(0.25f), kTolerance);
  output = terminal();
  EXPECT_THAT(output, HasSubstr("Calculating the LU decomposition reusing pivots"));
  EXPECT_THAT(output, Not(HasSubstr("[Calling MA48AG")));
}

// The same under debug switch 153, which names the blocks that receive new entries, and 34, which moves the
// factorisation data after the image as when every new entry lies above the blocks: the step still solves.
TEST_F(StepSolver, TheBlocksWithNewEntriesAreNamedAndTheFactorDataMayMove) {
  set_up();
  zgdebg::debg(153) = true;
  zgdebg::debg(34) = true;
  solve_pass(1, 4);
  solve_pass(2, 4);
  solve_pass(3, 4, 1.2f, {{1, 3, 0.5f}, {3, 1, 0.25f}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(0.25f), kTolerance);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr(R"([Found 2 "new" entries in non-triangular block number 1 size 3)"));
  EXPECT_THAT(output, HasSubstr(R"(Found "new" entries in 1 non-triangluar blocks of total size 3)"));
  EXPECT_THAT(output, HasSubstr("[Calling MA48B with JOB=1 - partial reuse of pivots]"));
}

// Without the entry of x1 in E2 the system has two diagonal blocks; a new entry of x3 in E1 lies above them, so
// the factors of the blocks are kept and the step refactorises with JOB=2.
TEST_F(StepSolver, ANewEntryAboveTheBlocksKeepsTheirFactors) {
  set_up();
  left_out = {{2, 1}};
  solve_pass(1, 4);
  solve_pass(2, 4, 1.1f, {{1, 3, 0.5f}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(0.25f), kTolerance);
  std::string output = terminal();
  EXPECT_THAT(output, HasSubstr(R"(Are 1 "new" entries above the diagonal blocks.)"));
  EXPECT_THAT(output, HasSubstr("Calculating the LU decomposition reusing pivots"));
  EXPECT_THAT(output, Not(HasSubstr("[Calling MA48AG")));
  // The extended structure and its pivot information, as written after the modification, serve the next step.
  solve_pass(3, 4, 0.8f, {{1, 3, -0.5f}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(0.25f), kTolerance);
  output = terminal();
  EXPECT_THAT(output, HasSubstr("Calculating the LU decomposition reusing pivots"));
  EXPECT_THAT(output, Not(HasSubstr("new\" entries")));
  // A new entry below the blocks falls back to a new analysis.
  solve_pass(4, 4, 1.0f, {{1, 3, 0.5f}, {2, 1, 1.0f}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(0.25f), kTolerance);
  output = terminal();
  EXPECT_THAT(output, HasSubstr("(Unable to reuse pivots - more LHS entries this time)"));
  EXPECT_THAT(output, HasSubstr("[Calling MA48AG with LHSNZ=8.]"));
}

// Without the entries of x2 in E1 and of x3 in E2 the system is triangular, one triangular diagonal block. A new
// entry of x2 in E1 lies below the diagonal of that block in the permuted matrix: the pivots are not reused,
// and the step is analysed afresh; under debug switch 169 the same entry modifies the pivot information.
TEST_F(StepSolver, ANewEntryThatWouldSpoilATriangularBlockIsRefused) {
  for (const bool let_through : {false, true}) {
    SCOPED_TRACE(let_through);
    set_up();
    zgdebg::debg(169) = let_through;
    left_out = {{1, 2}, {2, 3}};
    solve_pass(1, 4);
    solve_pass(2, 4, 1.1f, {{1, 2, 0.5f}});
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_LT(largest_residual(0.25f), kTolerance);
    const std::string output = terminal();
    EXPECT_EQ(output.find("[Not reusing pivots since otherwise triangular diagonal\n   block number 1 would be no "
                          "longer triangular.]") != std::string::npos,
              !let_through)
        << output;
    EXPECT_EQ(output.find("[TopicID:qvd9.5.4]") != std::string::npos, !let_through) << output;
    EXPECT_EQ(output.find("[Calling MA48AG with LHSNZ=6.]") != std::string::npos, !let_through) << output;
    EXPECT_EQ(output.find("[Calling MA48B with JOB=1 - partial reuse of pivots]") != std::string::npos, let_through)
        << output;
    reset_all_state();
  }
}

// With "pivots modify MA48 = above" a new entry inside a block is refused; a failed refactorisation after a
// modification hands the extended structure to one new analysis.
TEST_F(StepSolver, ModifiedPivotsThatAreRefusedOrFailEndInANewAnalysis) {
  set_up();
  options.pivots_modify = "above";
  solve_pass(1, 3);
  solve_pass(2, 3, 1.0f, {{1, 3, 0.5f}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(1.0f / 3.0f), kTolerance);
  std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("[Not reusing pivots since are \"new\" entries in"));
  EXPECT_THAT(output, HasSubstr("[Calling MA48AG with LHSNZ=8.]"));

  options.pivots_modify = "";
  zgdebg::debg(38) = true;  // the refactorisation pretends to fail
  solve_pass(3, 3, 1.3f, {{1, 3, 0.5f}, {3, 1, 0.25f}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(1.0f / 3.0f), kTolerance);
  output = terminal();
  EXPECT_THAT(output, HasSubstr("[Calling MA48B with JOB=1 - partial reuse of pivots]"));
  EXPECT_THAT(output, HasSubstr("(For information only - reusing pivots unsuccessful. INFO(1) = -7.)"));
  EXPECT_THAT(output, HasSubstr("[Calling MA48AG with LHSNZ=9.]"));
}

// A refactorisation with a modified pivot set that fails also takes the LHS back from the pivot structure,
// which the modification has extended by the new entries; under debug switch 54 it is checked against the
// entries of the step.
TEST_F(StepSolver, AFailedPartialReuseRestoresTheExtendedLhsFromThePivotStructure) {
  set_up();
  solve_pass(1, 3);
  solve_pass(2, 3, 1.0f, {{1, 3, 0.5f}});
  ASSERT_FALSE(status.failed()) << status.text();
  zgdebg::debg(38) = true;  // the refactorisation pretends to fail
  zgdebg::debg(54) = true;
  solve_pass(3, 3, 1.3f, {{1, 3, 0.5f}, {3, 1, 0.25f}});
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(1.0f / 3.0f), kTolerance);
  const std::string output = terminal();
  const std::size_t failed = output.find("(For information only - reusing pivots unsuccessful. INFO(1) = -7.)");
  ASSERT_NE(failed, std::string::npos) << output;
  EXPECT_THAT(output.substr(0, failed), HasSubstr("[Calling MA48B with JOB=1 - partial reuse of pivots]"));
  const std::string after = output.substr(failed);
  EXPECT_THAT(after, HasSubstr(" [DEBG(54). Checked restored LHS is ok]"));
  EXPECT_THAT(after, HasSubstr("[Calling MA48AG with LHSNZ=9.]"));
}

// Without the entry of x1 in E2 the analysis finds two diagonal blocks: x1 alone, then x2 and x3 together.
TEST_F(StepSolver, TheBlocksOfTheAnalysisAreReportedUnderTheirDebugSwitches) {
  set_up();
  left_out = {{2, 1}};
  for (const int k : {2, 102, 110, 150}) zgdebg::debg(k) = true;
  solve_pass(1, 2);
  ASSERT_FALSE(status.failed()) << status.text();
  std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("There are 2 diagonal blocks."));
  EXPECT_THAT(output, HasSubstr("Block number 2, size 2."));
  EXPECT_THAT(output, HasSubstr("Block begin/end at rows 2 and 3"));
  EXPECT_THAT(output, HasSubstr("Ended check on diag entries"));
  EXPECT_THAT(output, Not(HasSubstr("Diagonal entry not found")));
  EXPECT_THAT(output, HasSubstr(" Are 2 diagonal blocks of which 1 are non-triangular."));
  EXPECT_THAT(output, HasSubstr(R"(Block 1, pivot number 1. Eq: E1, Var: x1)"));
  EXPECT_THAT(output, HasSubstr("(Largest non-triangular diag block is of order 2.)"));
  EXPECT_THAT(output, HasSubstr("[End of info about diagonal and off-diagonal blocks.] ----"));
  // A step that reuses the pivots reports its blocks without the lines of an analysis.
  solve_pass(2, 2);
  ASSERT_FALSE(status.failed()) << status.text();
  output = terminal();
  EXPECT_THAT(output, HasSubstr("[Information about diagonal and off-diagonal blocks.] ----"));
  EXPECT_THAT(output, Not(HasSubstr("Largest non-triangular diag block")));
  EXPECT_THAT(output, Not(HasSubstr("There are 2 diagonal blocks.")));
}

// A pivot whose condensed variable the variable table does not hold cannot be named: a fault of the program.
// The blocks of an analysis are reported from lists taken from the heap: when one cannot be had (the last rows
// of the blocks, the rows of the pivots, or with MA28 the ends of its blocks), that is the allocation failure of
// the step, reported with its trace line, and nothing is thrown past it.
TEST_F(StepSolver, ListsOfTheBlockReportsThatCannotBeHadAreTheStepsAllocationFailure) {
  struct Case {
    const char* what;
    bool ma48;
    std::size_t refused;  // bytes of the list refused, for the two blocks of three rows
  };
  const Case cases[] = {{"the last rows of the blocks", true, 2 * sizeof(int)},
                        {"the rows of the pivots", true, 4 * sizeof(int)},
                        {"the ends of the MA28 blocks", false, 2 * sizeof(int)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_up();
    left_out = {{2, 1}};
    options.use_ma48 = c.ma48;
    solve_pass(1, 1);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(dqinc1::totrow, 3);
    zgdebg::debg(2) = zgdebg::debg(110) = true;
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(c.refused, [&] {
      const Routine routine("ZGSIM", status);
      if (c.ma48) {
        report_analysis_blocks(routine, dqinc1::totrow, false);
      } else {
        report_ma28_blocks(routine, dqinc1::totrow, 6);
      }
    });
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("[End of info about diagonal and off-diagonal blocks.]")));
    status.clear();
    reset_all_state();
  }
}

TEST_F(StepSolver, APivotOfAVariableMissingFromTheVariableTableIsAnInternalError) {
  set_up();
  zgdebg::debg(110) = true;
  dqinc1::vcnam(1) = "zz";
  solve_pass(1, 1);
  ASSERT_TRUE(status.failed());
  EXPECT_EQ(status.text(), "E-Unknown variable");
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("E-Unknown variable"));
  EXPECT_THAT(output, HasSubstr("ZGSIM"));
  EXPECT_THAT(output, Not(HasSubstr("Eq: ")));
}

TEST_F(StepSolver, TheRightHandSidesAndTheTracedColumnAreReportedBeforeTheSolve) {
  set_up();
  zgdebg::debg(24) = zgdebg::debg(206) = true;
  x0impd.x0impd = 2;
  solve_pass(1, 1);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("DEBG(206). CUMCOL (RHS entries) going to ZGS3C follow"));
  EXPECT_THAT(output, HasSubstr("-1.0000000\n  0.0000000\n  -2.0000000"));  // the shock's coefficients
  EXPECT_THAT(output, Not(HasSubstr("X0ImpDwellColNo")));  // the small system has no such component
  EXPECT_EQ(x0impd.x0impd, 0);
}

TEST_F(StepSolver, AStoreTooSmallGrowsAndTheStepIsSolved) {
  set_up("nnns", 4);
  solve_pass(1, 1);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_GE(zgmnz::minmmnz, 2 * 7 + 3);
  EXPECT_LT(largest_residual(1.0f), kTolerance);
}

// The entries that come back from the work file are those of the Equations file in every pass of a run that
// saves one, also when the file itself is written elsewhere or was written already.
TEST_F(StepSolver, EntriesBroughtBackAreNamedByWhetherTheRunSavesAnEquationsFile) {
  const struct {
    bool saves;
    std::string_view wording;
  } cases[] = {
      {true, "  [Organising the 7 nonzeros on Equations file into memory.]"},
      {false, "  [Organising LHS into memory - are 7 nonzeros.]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saves);
    reset_all_state();
    status = Status();
    step = StepState();
    set_up("nnns", 4);
    setup.new_equations_file = c.saves;
    zglg1.equations_complete = c.saves;
    solve_pass(1, 1);
    ASSERT_FALSE(status.failed()) << status.text();
    const std::string output = terminal();
    EXPECT_THAT(output, HasSubstr(std::string(c.wording) + "\n")) << output;
    EXPECT_LT(largest_residual(1.0f), kTolerance);
  }
}

TEST_F(StepSolver, AStructurallySingularSystemNamesItsVariablesAndEquations) {
  set_up();
  zgpf1.kpass = context.kpass = 1;
  zgpf1.nsteps = zgpf1.npass = context.npass = 1;
  context.fstpas = true;
  zgprs(context, step, status);
  // E1 and E2 hold only x1.
  fill({{1, 1, 1.0f}, {2, 1, 2.0f}, {3, 2, 1.0f}, {3, 3, 1.0f}, {3, 4, 1.0f}});
  zgeqb(context, step, options, setup, status);
  EXPECT_EQ(status.text(), "E-LHS structurally singular");
  EXPECT_TRUE(zgsin1.singular);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("Structural rank is 2. Hence rank deficiency is 1."));
  EXPECT_THAT(output, HasSubstr("it would not be possible"));
  EXPECT_THAT(output, HasSubstr(R"(to solve for variable "x3".)"));
  EXPECT_THAT(output, HasSubstr(R"(Equation "E2" would not be used.)"));
}

constexpr std::string_view kAnalysisTrace = "(ERROR RETURN FROM ROUTINE: ZGSIM5)";
constexpr std::string_view kSolverTrace = "(ERROR RETURN FROM ROUTINE: ZGSIM)";

std::size_t lines_of(const std::string& text, std::string_view line) {
  std::size_t found = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++found;
  return found;
}

// The analysis stops at the failure report of a structurally singular LHS and names itself there; the rank
// report and the names that follow are the step solver's.
TEST_F(StepSolver, AStructurallySingularAnalysisIsTracedBeforeTheRankReport) {
  set_up();
  zgpf1.kpass = context.kpass = 1;
  zgpf1.nsteps = zgpf1.npass = context.npass = 1;
  context.fstpas = true;
  zgprs(context, step, status);
  fill({{1, 1, 1.0f}, {2, 1, 2.0f}, {3, 2, 1.0f}, {3, 3, 1.0f}, {3, 4, 1.0f}});
  zgeqb(context, step, options, setup, status);
  EXPECT_EQ(status.text(), "E-LHS structurally singular");
  const std::string output = terminal();
  EXPECT_EQ(lines_of(output, kAnalysisTrace), 1u) << output;
  EXPECT_EQ(lines_of(output, kSolverTrace), 1u) << output;
  EXPECT_LT(output.find("(E-LHS structurally singular)"), output.find(kAnalysisTrace)) << output;
  EXPECT_LT(output.find(kAnalysisTrace), output.find("Structural rank is 2. Hence")) << output;
  EXPECT_LT(output.find("Structural rank is 2. Hence"), output.find(kSolverTrace)) << output;
}

// A failure of the step solver's own steps after a sound analysis (here the forced numerically singular stop)
// is traced by the step solver alone.
TEST_F(StepSolver, AFailureAfterASoundAnalysisIsNotTracedByTheAnalysis) {
  set_up();
  zgpf1.reuse_pivots = false;  // every step analyses afresh
  solve_pass(1, 2);
  ASSERT_FALSE(status.failed()) << status.text();
  zgdebg::debg(46) = true;
  solve_pass(2, 2);
  EXPECT_EQ(status.text(), "E-LHS numerically singular - DEBG(46)");
  const std::string output = terminal();
  EXPECT_EQ(lines_of(output, kAnalysisTrace), 0u) << output;
  EXPECT_EQ(lines_of(output, kSolverTrace), 1u) << output;
}

// Under debug switch 53 the analysis keeps its pivot section on the PWK file itself: after "PIV1" at the first
// pass, followed by "LH2 ", and after "PIV2" at a later one, which then belongs with the structure under "LH2 ".
TEST_F(StepSolver, TheAnalysisKeepsItsPivotSectionUnderDebugSwitch53) {
  set_up();
  zgpf1.reuse_pivots = true;
  zgdebg::debg(53) = true;
  const int n = 3;
  const int ne = 7;
  const auto read_section = [&](std::string_view header, std::string_view keep_mark, bool then_lh2) {
    SCOPED_TRACE(header);
    const int unit = zgun1.pwkun;
    qvrew(unit, status);
    posfil(unit, header, status);
    ASSERT_FALSE(status.failed()) << status.text();
    const auto name = [&] {
      InputRecord record(unit);
      const std::string text = record.text(4);
      EXPECT_TRUE(record.ok());
      return text;
    };
    EXPECT_EQ(name(), "MA48");
    std::vector<int> rows(400), columns(400), keep(400);
    EXPECT_EQ(rd1i1b(unit, rows, 1, status), dqinc5::ikeep1(6 * n + 2) - 1);
    EXPECT_EQ(rd1i1b(unit, columns, 1, status), ne);
    EXPECT_EQ(name(), keep_mark);
    const int blocks = dqinc5::ikeep1(6 * n + 5);
    EXPECT_EQ(rd1i1b(unit, keep, 1, status), 6 * n + 2 + 3 * blocks);
    // The row and column orders of the analysis, which the factorisation leaves as they are.
    EXPECT_EQ(std::vector<int>(keep.begin(), keep.begin() + 2 * n),
              std::vector<int>(dqinc5::ikeep1.begin(), dqinc5::ikeep1.begin() + 2 * n));
    if (then_lh2) {
      EXPECT_EQ(name(), "LH2 ");
    }
    ASSERT_FALSE(status.failed()) << status.text();
  };
  solve_pass(1, 3);  // the PWK file stays open until the last pass
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(zgsim_state::pivath, "PIV1");
  EXPECT_FALSE(zgpiv2lh2.piv2lh2valid);
  read_section("PIV1", "IKP1", true);
  // The refactorisation that reuses the pivots pretends to fail, so the second pass is analysed afresh.
  zgdebg::debg(38) = true;
  solve_pass(2, 3, 1.5f);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(terminal(), HasSubstr("INFO(1) = -7."));
  EXPECT_EQ(zgsim_state::pivath, "PIV2");
  EXPECT_TRUE(zgpiv2lh2.piv2lh2valid);
  read_section("PIV2", "IKP2", false);
}

// A pivot section whose name records are not the ones its reader expects is refused as an internal error.
TEST_F(StepSolver, APivotSectionWithTheWrongNameRecordsIsRefused) {
  struct Case {
    std::string_view first, keep_mark, expected;
  };
  for (const Case& c : {Case{"MA28", "IKP1", "E-THEAD should be MA48"},
                        Case{"MA48", "IKP2", "E-THEAD should be IKP1"}}) {
    SCOPED_TRACE(c.expected);
    reset_all_state();
    status.clear();
    set_up();
    take_terminal();
    const int unit = zgun1.pwkun;
    const std::vector<int> rows{1, 2, 3}, columns{1, 2, 3};
    ASSERT_EQ(OutputRecord().text("PIV1").write(unit), iostat::ok);
    ASSERT_EQ(OutputRecord().text(c.first).write(unit), iostat::ok);
    wr1i1b(unit, rows, 1, 3, status);
    wr1i1b(unit, columns, 1, 3, status);
    ASSERT_EQ(OutputRecord().text(c.keep_mark).write(unit), iostat::ok);
    ASSERT_FALSE(status.failed()) << status.text();
    zgsim5a("PIV1", 3, 3, false, status);
    EXPECT_EQ(status.text(), c.expected);
    const std::string output = terminal();
    EXPECT_THAT(output, HasSubstr("A fatal error has occurred while running this program."));
    EXPECT_THAT(output, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSIM5A)"));
  }
}

// A pivot section read back whole gives the number of rows of its image; read for its KEEP alone it gives -1,
// for no rows were read. KEEP of a 3-row system in one diagonal block has 6N + 5 = 23 values.
TEST_F(StepSolver, APivotSectionReadForItsKeepAloneGivesNoImageRows) {
  struct Case {
    bool keep_only;
    int image_rows;
  };
  for (const Case& c : {Case{false, 4}, Case{true, -1}}) {
    SCOPED_TRACE(c.keep_only);
    reset_all_state();
    status.clear();
    set_up();
    const int unit = zgun1.pwkun;
    const std::vector<int> rows{1, 2, 3, 3}, columns{1, 2, 3};
    std::vector<int> keep(23, 1);
    keep[6 * 3 + 1] = 5;  // KEEP(6N + 2) - 1 rows in the image
    ASSERT_EQ(OutputRecord().text("PIV1").write(unit), iostat::ok);
    ASSERT_EQ(OutputRecord().text("MA48").write(unit), iostat::ok);
    wr1i1b(unit, rows, 1, 4, status);
    wr1i1b(unit, columns, 1, 3, status);
    ASSERT_EQ(OutputRecord().text("IKP1").write(unit), iostat::ok);
    wr1i1b(unit, keep, 1, 23, status);
    ASSERT_FALSE(status.failed()) << status.text();
    int image_rows = 99;
    zgsim5a("PIV1", 3, 3, c.keep_only, status, &image_rows);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(image_rows, c.image_rows);
    EXPECT_EQ(dqinc5::ikeep1(23), 1);
    EXPECT_EQ(dqinc5::ikeep1(20), 5);
  }
}

// The reader of a pivot section makes its names, its reasons and, under debug switch 3, its notes on the
// heap: whichever allocation is refused, it ends as its own failure (the refusal it was making, or its
// allocation failure), with its trace line last and once, and nothing leaves it as an exception. So for a
// section read whole, one read for its KEEP alone, and one whose KEEP mark is not the one expected.
TEST_F(StepSolver, EveryAllocationOfTheReaderOfAPivotSectionIsItsOwnFailure) {
  struct Case {
    const char* what;
    const char* keep_mark;
    bool keep_only;
    const char* reason;  // of the section itself, besides a lack of memory
  };
  const Case cases[] = {{"read whole", "IKP1", false, ""},
                        {"KEEP alone", "IKP1", true, ""},
                        {"another KEEP mark", "IKP2", false, "E-THEAD should be IKP1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_all_state();
    status.clear();
    set_up();
    zgdebg::debg(3) = true;
    zgpf1.report_cpu = true;
    const int unit = zgun1.pwkun;
    const std::vector<int> rows{1, 2, 3, 3}, columns{1, 2, 3};
    std::vector<int> keep(23, 1);
    keep[6 * 3 + 1] = 5;
    ASSERT_EQ(OutputRecord().text("PIV1").write(unit), iostat::ok);
    ASSERT_EQ(OutputRecord().text("MA48").write(unit), iostat::ok);
    wr1i1b(unit, rows, 1, 4, status);
    wr1i1b(unit, columns, 1, 3, status);
    ASSERT_EQ(OutputRecord().text(c.keep_mark).write(unit), iostat::ok);
    wr1i1b(unit, keep, 1, 23, status);
    ASSERT_FALSE(status.failed()) << status.text();
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgsim5a("PIV1", 3, 3, c.keep_only, status); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      const std::string reason(status.text());
      EXPECT_TRUE(reason == "E-Insufficient memory" || reason == c.reason) << reason;
      const std::vector<std::string> trace = traced_routines(shown);
      EXPECT_EQ(trace.empty() ? "" : trace.back(), "ZGSIM5A") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM5A)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
    // With nothing refused the section is read, or refused for its mark, as before.
    status.clear();
    take_terminal();
    zgsim5a("PIV1", 3, 3, c.keep_only, status);
    EXPECT_EQ(std::string(status.text()), c.reason);
    if (*c.reason == '\0') {
      EXPECT_THAT(take_terminal(), HasSubstr("(Pivot info read from 'PIV1', ready for MA48B.)"));
    }
  }
  reset_all_state();
}

// The shocks of a pass are set up without the echo of headers; the echo comes back at the normal end, and after
// an error it stays off.
TEST_F(StepSolver, TheShocksOfAPassLeaveTheHeaderEchoOffOnlyAfterAnError) {
  set_up();
  zgpf1.kpass = context.kpass = 1;
  zgpf1.nsteps = zgpf1.npass = context.npass = 1;
  context.fstpas = true;
  for (const bool too_many_columns : {false, true}) {
    SCOPED_TRACE(too_many_columns);
    status.clear();
    if (too_many_columns) dqinc5::mmncol = dqinc1::totcol - 1;
    qvseha("on", status);
    zgprs(context, step, status);
    EXPECT_EQ(status.failed(), too_many_columns) << status.text();
    EXPECT_EQ(qveha(), too_many_columns ? "off" : "on");
  }
}

// A column without any entry (x3 appears in no equation) is named before any factorisation.
TEST_F(StepSolver, AnEmptyColumnOfTheSystemStopsTheStep) {
  set_up();
  zgpf1.kpass = context.kpass = 1;
  zgpf1.nsteps = zgpf1.npass = context.npass = 1;
  context.fstpas = true;
  zgprs(context, step, status);
  fill({{1, 1, 2.0f}, {1, 2, 1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 2, 1.0f}, {3, 4, -2.0f}});
  zgeqb(context, step, options, setup, status);
  EXPECT_EQ(status.text(), "E-One row or column of LHS Matrix has no entries");
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("at least one row or column contains no entries."));
  EXPECT_THAT(output, Not(HasSubstr("[Calling MA48AG")));
}

// The report of an empty column makes its lines on the heap. Each allocation refused in turn that falls after
// the count of the nonzero entries (the line before the check) is written is the step's allocation failure,
// traced once through the step solver, and never comes out of the step as std::bad_alloc.
TEST_F(StepSolver, EveryAllocationOfTheReportOfAnEmptyColumnIsTheStepsAllocationFailure) {
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    reset_all_state();
    status.clear();
    set_up();
    zgpf1.kpass = context.kpass = 1;
    zgpf1.nsteps = zgpf1.npass = context.npass = 1;
    context.fstpas = true;
    zgprs(context, step, status);
    fill({{1, 1, 2.0f}, {1, 2, 1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f}, {3, 2, 1.0f}, {3, 4, -2.0f}});
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgeqb(context, step, options, setup, status); });
    const std::string shown = take_terminal();
    if (!refusal.used || shown.find("in the left hand side matrix is") == std::string::npos) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    // A refusal after the step has set its own failure leaves that failure standing.
    if (status.text() == "E-One row or column of LHS Matrix has no entries") continue;
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
  }
  EXPECT_GT(refused, 0);
}

// Allowed by the Command file, the first step solves the modified system instead: the equation that would not
// be used sets the variable that could not be solved for to zero, and the run does one Euler step.
TEST_F(StepSolver, AStructurallySingularFirstStepSolvesTheModifiedEquations) {
  solve_a_structurally_singular_first_step("run.sl4");
  ASSERT_FALSE(status.failed()) << status.text() << terminal();
  EXPECT_TRUE(orsng.modified);
  EXPECT_EQ(zgpf1.npass, 1);
  EXPECT_EQ(dqinc1::method, "euler");
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("Have modified the 1 equations above and will now"));
  EXPECT_THAT(output, HasSubstr("Note that program will only do one step and then stop."));
  // The modified system is analysed as the only pass, of a calculation that keeps its number of steps.
  const std::size_t modified = output.find("Note that program will only do one step");
  ASSERT_NE(modified, std::string::npos);
  EXPECT_THAT(output.substr(0, modified), HasSubstr("[KSTEPA=1, NPASSA=4]"));
  EXPECT_THAT(output.substr(modified), HasSubstr("[KSTEPA=1, NPASSA=1]"));
  EXPECT_EQ(zgpf1.nsteps, 4);
  EXPECT_NEAR(dqinc5::cumcol(1, 1), 0.0f, kTolerance);
  EXPECT_NEAR(dqinc5::cumcol(2, 1), -0.25f, kTolerance);  // the shock of the first of the 4 steps planned
  EXPECT_NEAR(dqinc5::cumcol(3, 1), 0.0f, kTolerance);
  Status closing;
  qvrew(zgun1.slnun, closing);
  EXPECT_THAT(get_strings(zgun1.slnun, "STSE", closing).trimmed_texts(), ElementsAre("E2"));
  EXPECT_THAT(get_strings(zgun1.slnun, "STSV", closing).trimmed_texts(), ElementsAre("x3"));
}

// The modified equations are formed on the equations' rows whichever way the LHS is factorised: with the
// transpose factorised, the report names the same kind of lines, and the modified system that is solved sets
// the paired variable to zero and keeps the other equations (x1 = 0 from E1 or E2, x2 + x3 = -0.25 from E3).
TEST_F(StepSolver, TheModifiedEquationsAreSolvedAlsoWhenTheTransposeIsFactorised) {
  for (const bool transposed : {false, true}) {
    SCOPED_TRACE(transposed);
    reset_all_state();
    status.clear();
    step = StepState();
    options.transpose = transposed;
    solve_a_structurally_singular_first_step(transposed ? "transposed.sl4" : "run.sl4");
    ASSERT_FALSE(status.failed()) << status.text() << terminal();
    EXPECT_TRUE(orsng.modified);
    const std::string output = terminal();
    EXPECT_EQ(output.find("[Have formed transpose of LHS matrix.]") != std::string::npos, transposed);
    EXPECT_THAT(output, HasSubstr("Have modified the 1 equations above and will now"));
    Status closing;
    qvrew(zgun1.slnun, closing);
    const std::vector<std::string> equations = get_strings(zgun1.slnun, "STSE", closing).trimmed_texts();
    const std::vector<std::string> variables = get_strings(zgun1.slnun, "STSV", closing).trimmed_texts();
    ASSERT_FALSE(closing.failed()) << closing.text();
    ASSERT_EQ(equations.size(), 1u);
    ASSERT_EQ(variables.size(), 1u);
    EXPECT_THAT(equations.front(), ::testing::AnyOf("E1", "E2"));
    ASSERT_THAT(variables.front(), ::testing::AnyOf("x2", "x3"));
    EXPECT_THAT(output, HasSubstr(concat(R"(to solve for variable ")", variables.front(), R"(".)")));
    EXPECT_THAT(output, HasSubstr(concat(R"(Equation ")", equations.front(), R"(" would not be used.)")));
    const int paired = variables.front() == "x2" ? 2 : 3;
    EXPECT_NEAR(dqinc5::cumcol(1, 1), 0.0f, kTolerance);
    EXPECT_NEAR(dqinc5::cumcol(paired, 1), 0.0f, kTolerance);
    EXPECT_NEAR(dqinc5::cumcol(2, 1) + dqinc5::cumcol(3, 1), -0.25f, kTolerance);
  }
}

// The equation that would not be used sets its paired variable to zero even where it holds a shock, in the
// cumulative column and in that of a subtotal, whichever way the LHS is factorised. E1 and E2 hold x1 and the
// shock in the same proportion, so either may be the one replaced: x1 + 0.25 = 0 from the other, the paired
// variable 0, and the remaining one of x2 and x3 takes -0.25 from E3.
TEST_F(StepSolver, TheModifiedEquationSetsItsPairedVariableToZeroInEveryColumnThoughItHoldsAShock) {
  for (const bool transposed : {false, true}) {
    SCOPED_TRACE(transposed);
    reset_all_state();
    status.clear();
    step = StepState();
    options.transpose = transposed;
    solve_a_structurally_singular_first_step(
        transposed ? "transposed.sl4" : "run.sl4",
        {{1, 1, 1.0f}, {1, 4, 1.0f}, {2, 1, 2.0f}, {2, 4, 2.0f}, {3, 2, 1.0f}, {3, 3, 1.0f}, {3, 4, 1.0f}}, 1);
    ASSERT_FALSE(status.failed()) << status.text() << terminal();
    ASSERT_TRUE(orsng.modified);
    Status closing;
    qvrew(zgun1.slnun, closing);
    const std::vector<std::string> variables = get_strings(zgun1.slnun, "STSV", closing).trimmed_texts();
    ASSERT_FALSE(closing.failed()) << closing.text();
    ASSERT_EQ(variables.size(), 1u);
    ASSERT_THAT(variables.front(), ::testing::AnyOf("x2", "x3"));
    const int paired = variables.front() == "x2" ? 2 : 3;
    for (int k = 1; k <= 2; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(dqinc5::cumcol(1, k), -0.25f, kTolerance);
      EXPECT_NEAR(dqinc5::cumcol(paired, k), 0.0f, kTolerance);
      EXPECT_NEAR(dqinc5::cumcol(5 - paired, k), -0.25f, kTolerance);
    }
    dqinc5::nsubto = 0;
  }
}

// A deficiency of two lists the variables and the equations; at a later step the analysis's failure stands, and
// at the first step a system already modified in this cycle is an internal error. E2 and E3 hold only x1.
TEST_F(StepSolver, AStructuralDeficiencyOfTwoIsListedAndASecondOneAtTheFirstStepIsAnInternalError) {
  describe(4, {1, 1, 1, 1, 1}, "nnnns");
  e2wk.unit = open_unit("store.e2k", "new", "unformatted");
  e2wk.open = true;
  const std::vector<SystemEntry> kept{{1, 1, 1.0f}, {2, 1, 1.0f}, {3, 1, 1.0f},
                                      {4, 2, 1.0f}, {4, 3, 1.0f}, {4, 4, 1.0f}};
  for (const SystemEntry& entry : kept) {
    ASSERT_EQ(OutputRecord().real(entry.value).integer(entry.row).integer(entry.column).write(e2wk.unit), iostat::ok);
  }
  zgsim_state::info[9] = 2;
  orsng.allowed = true;
  struct Case {
    bool first_step, modified_before;
    std::string status;
  };
  for (const Case& c : {Case{false, false, "E-LHS structurally singular"},
                        Case{true, true, "E-Structurally singular again"}}) {
    SCOPED_TRACE(c.status);
    status.clear();
    orsng.modified = c.modified_before;
    const Routine routine("ZGSIM", status);
    routine.fail("E-LHS structurally singular");
    take_terminal();
    int lhsnz = static_cast<int>(kept.size());
    EXPECT_FALSE(report_structural_singularity(4, lhsnz, c.first_step, false, routine));
    EXPECT_EQ(status.text(), c.status);
    const std::string output = terminal();
    EXPECT_THAT(output, HasSubstr("Structural rank is 2. Hence rank deficiency is 2."));
    EXPECT_THAT(output, HasSubstr("\n   to solve for the following 2 variables.\n"));
    EXPECT_THAT(output, HasSubstr("\n    x3\n    x4\n"));
    EXPECT_THAT(output, HasSubstr("The following 2 equations would not be used.\n   E2\n   E3\n"));
    EXPECT_EQ(output.find("A fatal error has occurred") != std::string::npos, c.modified_before);
    EXPECT_THAT(output, Not(HasSubstr("Have modified the")));
  }
}

// The memory of the report on a structurally singular system: the rows of each column of the kept LHS, from which
// the lines left out are found, while the status holds the analysis's failure; and the work arrays of the change,
// once the Command file allows it. Either refused is the step solver's allocation failure, with its report and
// its trace, and the equations are not modified. Of 23 equations, E2 to E4 hold only x1.
TEST_F(StepSolver, MemoryRefusedForTheReportOnASingularSystemIsTheStepSolversAllocationFailure) {
  constexpr int n = 23;
  std::vector<SystemEntry> kept{{1, 1, 1.0f}, {2, 1, 1.0f}, {3, 1, 1.0f}, {4, 1, 1.0f},
                                {5, 2, 1.0f}, {5, 3, 1.0f}, {5, 4, 1.0f}, {5, 5, 1.0f}};
  for (int k = 6; k <= n; ++k) kept.push_back({k, k, 1.0f});
  std::sort(kept.begin(), kept.end(), [](const SystemEntry& a, const SystemEntry& b) { return a.column < b.column; });
  struct Case {
    const char* what;
    bool allowed;
    std::size_t refused;
    bool names_shown;
  };
  for (const Case& c : {Case{"the rows of each column", false, (n + 1) * sizeof(std::vector<int>), false},
                        Case{"the rows of each column, allowed", true, (n + 1) * sizeof(std::vector<int>), false},
                        Case{"the column starts of the change", true, n * sizeof(int), true}}) {
    SCOPED_TRACE(c.what);
    reset_all_state();
    status.clear();
    describe(n, std::vector<int>(n + 1, 1), std::string(n, 'n') + "s");
    zgmnz::allmnz2("p", 4 * n, 4 * n, 4 * n, status);
    ASSERT_FALSE(status.failed()) << status.text();
    e2wk.unit = open_unit("store.e2k", "new", "unformatted");
    e2wk.open = true;
    for (const SystemEntry& entry : kept) {
      ASSERT_EQ(OutputRecord().real(entry.value).integer(entry.row).integer(entry.column).write(e2wk.unit),
                iostat::ok);
    }
    zgsim_state::info[9] = n - 3;
    orsng.allowed = c.allowed;
    const Routine routine("ZGSIM", status);
    routine.fail("E-LHS structurally singular");
    take_terminal();
    int lhsnz = static_cast<int>(kept.size());
    bool modified = true;
    const allocations::Refusal refusal = allocations::refuse_allocation(
        c.refused, [&] { modified = report_structural_singularity(n, lhsnz, true, false, routine); });
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_FALSE(modified);
    EXPECT_FALSE(orsng.modified);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("Structural rank is 20. Hence rank deficiency is 3."));
    EXPECT_EQ(shown.find("The following 3 equations would not be used.") != std::string::npos, c.names_shown)
        << shown;
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("Have modified the")));
  }
}

// The lines of the report on a structurally singular system, its names and the messages of the change take
// memory as they are made. Each allocation of the report refused in turn, with and without the change
// allowed, is the step solver's allocation failure, with its report and its trace once, and nothing comes out
// of the report as std::bad_alloc. The system is that of the test above: E2 to E4 hold only x1.
TEST_F(StepSolver, EveryAllocationOfTheReportOnASingularSystemIsTheStepSolversAllocationFailure) {
  constexpr int n = 23;
  std::vector<SystemEntry> kept{{1, 1, 1.0f}, {2, 1, 1.0f}, {3, 1, 1.0f}, {4, 1, 1.0f},
                                {5, 2, 1.0f}, {5, 3, 1.0f}, {5, 4, 1.0f}, {5, 5, 1.0f}};
  for (int k = 6; k <= n; ++k) kept.push_back({k, k, 1.0f});
  std::sort(kept.begin(), kept.end(),
            [](const SystemEntry& a, const SystemEntry& b) { return a.column < b.column; });
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "allowed" : "not allowed");
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      reset_all_state();
      status.clear();
      describe(n, std::vector<int>(n + 1, 1), std::string(n, 'n') + "s");
      zgmnz::allmnz2("p", 4 * n, 4 * n, 4 * n, status);
      ASSERT_FALSE(status.failed()) << status.text();
      e2wk.unit = open_unit("store.e2k", "new", "unformatted");
      e2wk.open = true;
      for (const SystemEntry& entry : kept) {
        ASSERT_EQ(OutputRecord().real(entry.value).integer(entry.row).integer(entry.column).write(e2wk.unit),
                  iostat::ok);
      }
      zgsim_state::info[9] = n - 3;
      orsng.allowed = allowed;
      if (allowed) open_solution_file();  // for the headers of the altered equations
      const Routine routine("ZGSIM", status);
      routine.fail("E-LHS structurally singular");
      take_terminal();
      int lhsnz = static_cast<int>(kept.size());
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { report_structural_singularity(n, lhsnz, true, false, routine); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

// The messages of the report are written under a status of their own, so that a failure to write one does not
// hide the singularity, and the names of the lines left out are made under another: a LOG file that takes no
// line fails every message, but the variables and equations are still named on the terminal, and the step
// ends with the analysis's failure.
TEST_F(StepSolver, AReportOnASingularSystemThatCannotBeWrittenStillNamesItsLines) {
  constexpr int n = 23;
  std::vector<SystemEntry> kept{{1, 1, 1.0f}, {2, 1, 1.0f}, {3, 1, 1.0f}, {4, 1, 1.0f},
                                {5, 2, 1.0f}, {5, 3, 1.0f}, {5, 4, 1.0f}, {5, 5, 1.0f}};
  for (int k = 6; k <= n; ++k) kept.push_back({k, k, 1.0f});
  std::sort(kept.begin(), kept.end(),
            [](const SystemEntry& a, const SystemEntry& b) { return a.column < b.column; });
  describe(n, std::vector<int>(n + 1, 1), std::string(n, 'n') + "s");
  zgmnz::allmnz2("p", 4 * n, 4 * n, 4 * n, status);
  ASSERT_FALSE(status.failed()) << status.text();
  e2wk.unit = open_unit("store.e2k", "new", "unformatted");
  e2wk.open = true;
  for (const SystemEntry& entry : kept) {
    ASSERT_EQ(OutputRecord().real(entry.value).integer(entry.row).integer(entry.column).write(e2wk.unit),
              iostat::ok);
  }
  zgsim_state::info[9] = n - 3;
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed()) << status.text();
  const Routine routine("ZGSIM", status);
  routine.fail("E-LHS structurally singular");
  take_terminal();
  int lhsnz = static_cast<int>(kept.size());
  EXPECT_FALSE(report_structural_singularity(n, lhsnz, true, false, routine));
  const std::string shown = take_terminal();
  qvslog(false, 0, 'b', status);
  EXPECT_EQ(status.text(), "E-LHS structurally singular");
  // Of x2 to x5, the columns of E5, three are left out, and three of E1 to E5, the rows of x1 and E5: each
  // named on a line of its own (and again in the report of the failed LOG line).
  for (const char* line : {"\n    x3\n", "\n    x4\n", "\n    x5\n", "\n   E1\n", "\n   E3\n", "\n   E4\n"}) {
    EXPECT_THAT(shown, HasSubstr(line));
  }
}

// With two calculations the first step of the second is solved with the factors of the first one's first step.
TEST_F(StepSolver, TheFirstStepOfTheSecondCalculationIsSolvedWithTheFirstFactors) {
  dqinc5::dmstsl = 3;
  set_up();
  zgpf1.nmstsl = 2;
  dqinc5::mstsl(1) = 1;
  dqinc5::mstsl(2) = 2;
  dqinc5::all_mstsol(5, status);
  solve_pass(1, 1);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(1.0f), kTolerance);
  EXPECT_THAT(terminal(), HasSubstr("(Second cumulative solution obtained.)"));
  std::vector<float> whole;
  for (int i = 1; i <= 3; ++i) whole.push_back(dqinc5::cumcol(i, 1));

  zgpf1.kmstsl = 2;
  zgpf1.kpass = context.kpass = 1;
  zgpf1.nsteps = zgpf1.npass = context.npass = 2;
  take_terminal();
  zgeqb(context, step, options, setup, status);
  ASSERT_FALSE(status.failed()) << status.text();
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(dqinc5::cumcol(i, 1), 0.5f * whole[static_cast<std::size_t>(i - 1)], kTolerance);
  EXPECT_THAT(terminal(), Not(HasSubstr("Calculating the LU decomposition")));
}

// At the first step of the first of three calculations the first steps of the other two are solved with the same
// factors, and each solution is said in the order of the calculations; a later step says only the first.
TEST_F(StepSolver, TheFirstStepOfThreeCalculationsSaysEachSolutionInOrder) {
  dqinc5::dmstsl = 3;
  set_up();
  zgpf1.nmstsl = 3;
  for (int c = 1; c <= 3; ++c) dqinc5::mstsl(c) = 2 * c;
  dqinc5::all_mstsol(5, status);
  solve_pass(1, 2);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string first = terminal();
  const std::size_t cumulative = first.find(" (Cumulative solution obtained.)");
  const std::size_t second = first.find(" (Second cumulative solution obtained.)");
  const std::size_t third = first.find(" (Third cumulative solution obtained.)");
  ASSERT_NE(third, std::string::npos) << first;
  EXPECT_LT(cumulative, second);
  EXPECT_LT(second, third);
  for (const std::string_view line : {"(Cumulative solution", "(Second cumulative", "(Third cumulative"})
    EXPECT_EQ(occurrences(first, line), 1) << line;
  // The first steps of calculations 2 and 3 solve the system for their own shares of the shock.
  for (int c = 2; c <= 3; ++c) {
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(dqinc5::mstsol(i, 1, c) * static_cast<float>(2 * c), dqinc5::cumcol(i, 1) * 2.0f, kTolerance)
          << c << " " << i;
    }
  }

  solve_pass(2, 2);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string later = terminal();
  EXPECT_EQ(occurrences(later, " (Cumulative solution obtained.)"), 1) << later;
  EXPECT_THAT(later, Not(HasSubstr("(Second cumulative")));
  EXPECT_THAT(later, Not(HasSubstr("(Third cumulative")));
}

// With subtotals every column is solved with the one factorisation, and one time report covers them all.
TEST_F(StepSolver, TheColumnsOfTheSubtotalsAreSolvedInTurnUnderOneTimeReport) {
  dqinc5::mmsbt = 2;
  set_up();
  solve_pass(1, 1);
  ASSERT_FALSE(status.failed()) << status.text();
  dqinc5::nsubto = 2;
  zgpf1.report_cpu = zgpf1.warn_equations = true;
  // Column k asks for A x = b with b(i) = 10 k + i; it comes with the sign of the left-hand side.
  const auto wanted = [](int i, int k) { return static_cast<float>(10 * k + i); };
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= 3; ++i) dqinc5::cumcol(i, k) = -wanted(i, k);
  }
  take_terminal();
  zgs3c(2, false, false, status);
  ASSERT_FALSE(status.failed()) << status.text();
  for (int k = 1; k <= 3; ++k) {
    std::vector<double> sums(4, 0.0);
    for (const SystemEntry& entry : lhs) {
      if (entry.column != dqinc1::totcol) {
        sums[static_cast<std::size_t>(entry.row)] += entry.value * dqinc5::cumcol(entry.column, k);
      }
    }
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(sums[static_cast<std::size_t>(i)], wanted(i, k), 1e-4) << k << " " << i;
  }
  // The right-hand side kept for the residual check is that of the last column.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(dqinc5::rhs(i), wanted(i, 3));
  const std::string said = terminal();
  EXPECT_EQ(occurrences(said, " [CPU time for solving all RH sides is "), 1) << said;
  EXPECT_THAT(said, Not(HasSubstr("[CPU time for MA48C/MA28I")));
  EXPECT_THAT(said, Not(HasSubstr("[CPU time for solution accuracy check")));
  EXPECT_EQ(occurrences(said, " (Cumulative solution obtained.)"), 1);
  dqinc5::nsubto = 0;
}

// Each column is solved where it stands: the solve takes no memory of the system's order for a solution of its
// own, so a refusal of such memory cannot end it past its trace.
TEST_F(StepSolver, EachColumnIsSolvedInItsOwnPlace) {
  set_up();
  solve_pass(1, 1);
  ASSERT_FALSE(status.failed()) << status.text();
  for (int i = 1; i <= 3; ++i) dqinc5::cumcol(i, 1) = -static_cast<float>(10 + i);
  take_terminal();
  const allocations::Refusal refusal = allocations::refuse_allocation(
      static_cast<std::size_t>(dqinc1::totrow) * sizeof(float), [&] { zgs3c(2, false, false, status); });
  EXPECT_FALSE(refusal.thrown);
  ASSERT_FALSE(status.failed()) << status.text();
  std::vector<double> sums(4, 0.0);
  for (const SystemEntry& entry : lhs) {
    if (entry.column != dqinc1::totcol) {
      sums[static_cast<std::size_t>(entry.row)] += entry.value * dqinc5::cumcol(entry.column, 1);
    }
  }
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(sums[static_cast<std::size_t>(i)], 10.0 + i, 1e-4) << i;
  EXPECT_THAT(terminal(), HasSubstr(" (Cumulative solution obtained.)"));
}

// A report of a refinement iteration that cannot be written ends the refinement at once: the iterate it
// reports is not taken, and the column keeps the first solution.
TEST_F(StepSolver, AnIterationReportThatCannotBeWrittenEndsTheRefinementAtOnce) {
  const auto solve_column = [&] {
    for (int i = 1; i <= 3; ++i) dqinc5::cumcol(i, 1) = -static_cast<float>(10 + i);
    zgs3c(2, false, false, status);
  };
  for (const std::string_view line : {"ITERATION number 1.", R"(("Condition" estimate=)"}) {
    SCOPED_TRACE(line);
    set_up();
    solve_pass(1, 1);
    ASSERT_FALSE(status.failed()) << status.text();
    zgpf1.iterative_refinement = false;
    solve_column();
    ASSERT_FALSE(status.failed()) << status.text();
    std::vector<float> first(3);
    for (int i = 1; i <= 3; ++i) first[static_cast<std::size_t>(i - 1)] = dqinc5::cumcol(i, 1);

    zgpf1.iterative_refinement = true;
    // Refining goes on whether the residuals fall or not, so that each iterate would be taken.
    zgdebg::debg(7) = zgdebg::debg(10) = zgdebg::debg(229) = true;
    const std::int64_t room = room_halfway_into(line, solve_column, status);
    ASSERT_GE(room, 0);
    take_terminal();
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      solve_column();
    }
    const std::string shown = terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, line);
    EXPECT_EQ(std::count(routines.begin(), routines.end(), "M4828I"), 1) << shown;
    EXPECT_EQ(zgsim_state::noiter, 0) << shown;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(dqinc5::cumcol(i, 1), first[static_cast<std::size_t>(i - 1)]) << i;
    reset_all_state();
    status.clear();
  }
}

// With automatic accuracy a rejected subinterval starts again with a shorter length; its first step takes the
// factors and the entries of the shocked columns kept by the first attempt.
TEST_F(StepSolver, ARedoneSubintervalTakesItsFirstStepBack) {
  set_up();
  const std::vector<float> first = redo_first_subinterval_at_half_length();
  ASSERT_FALSE(status.failed()) << status.text();
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(dqinc5::cumcol(i, 1), 0.5f * first[static_cast<std::size_t>(i - 1)], kTolerance);
  EXPECT_THAT(terminal(), Not(HasSubstr("Calculating the LU decomposition")));
}


// Under debug switch 53 the analysis writes its own pivot section only when pivots are reused; without reuse the
// step solver keeps the first step's factors for a redo as ever, and the redone subinterval takes them back.
TEST_F(StepSolver, ARedoneSubintervalWithoutReuseTakesItsFirstStepBackUnderTheAnalysisPivotSectionSwitch) {
  set_up();
  zgpf1.reuse_pivots = false;
  zgdebg::debg(53) = true;
  const std::vector<float> first = redo_first_subinterval_at_half_length();
  ASSERT_FALSE(status.failed()) << status.text() << terminal();
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(dqinc5::cumcol(i, 1), 0.5f * first[static_cast<std::size_t>(i - 1)], kTolerance);
  EXPECT_THAT(terminal(), HasSubstr("(Read LU decomposition from PWK file.)"));
  EXPECT_THAT(terminal(), Not(HasSubstr("Calculating the LU decomposition")));
}

// A redone subinterval reads its first step's factors back for the solve, not pivots for a refactorisation:
// under debug switch 3, which tells when pivot information is read ready for MA48B, it says only that it read
// the LU decomposition.
TEST_F(StepSolver, ARedoneSubintervalThatTakesItsFirstStepBackReadsNoPivotInformationForARefactorisation) {
  set_up();
  zgdebg::debg(3) = true;
  zgpf1.report_cpu = true;
  redo_first_subinterval_at_half_length();
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("(Read LU decomposition from PWK file.)"));
  EXPECT_THAT(output, Not(HasSubstr("Pivot info read from")));
  EXPECT_THAT(output, Not(HasSubstr("reading pivot info for MA48B")));
}

// With MA28 the steps of an Euler run solve their systems whether or not the assembled entries are kept for
// refinement and the residual check, and the later steps refactorise with the pivots of the first.
// With automatic accuracy a first subinterval whose first step was read from an LU file and that is redone
// takes the factors of that step back without factorising, with either package and whether or not pivots are
// reused, and gives the first attempt's solution shortened to the new length.
TEST_F(StepSolver, ARedoneFirstSubintervalTakesBackTheFactorsReadFromTheLuFile) {
  for (const auto& [ma48, reuse] : {std::pair(true, true), std::pair(true, false), std::pair(false, true),
                                    std::pair(false, false)}) {
    SCOPED_TRACE(testing::Message() << (ma48 ? "MA48" : "MA28") << (reuse ? ", pivots reused" : ", no reuse"));
    step = StepState{};
    set_up();
    options.use_ma48 = ma48;
    {
      const QuietOpenings quiet;
      save_lu_file("redo.lu4");
      solve_pass(1, 2);
      ASSERT_FALSE(status.failed()) << status.text();
    }
    reset_all_state();
    set_up();
    options.use_ma48 = ma48;
    zgpf1.reuse_pivots = reuse;
    read_lu_file("redo.lu4");
    const std::vector<float> first = first_attempt_kept_for_a_redo();
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_THAT(terminal(), HasSubstr("(Old LU decomposition read.)"));
    redo_at_half_length();
    const std::string output = terminal();
    ASSERT_FALSE(status.failed()) << status.text() << output;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(dqinc5::cumcol(i, 1), 0.5f * first[static_cast<std::size_t>(i - 1)], kTolerance) << i;
    }
    EXPECT_THAT(output, Not(HasSubstr("Calculating the LU decomposition")));
    reset_all_state();
  }
}

TEST_F(StepSolver, MA28StepsSolveAndReuseThePivotsWithAndWithoutTheKeptCopy) {
  struct Case {
    bool refinement, warnings;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "refinement " << c.refinement << ", warnings " << c.warnings);
    set_up();
    options.use_ma48 = false;
    zgpf1.iterative_refinement = c.refinement;
    zgpf1.warn_equations = c.warnings;
    for (int pass = 1; pass <= 4; ++pass) {
      solve_pass(pass, 4, 1.0f + 0.1f * static_cast<float>(pass));
      ASSERT_FALSE(status.failed()) << pass << ": " << status.text();
      EXPECT_LT(largest_residual(0.25f), kTolerance) << pass;
      const std::string output = terminal();
      EXPECT_EQ(output.find("(After LU decomposition by MA28A") != std::string::npos, pass == 1) << output;
      EXPECT_EQ(output.find("reusing pivots.)") != std::string::npos, pass > 1) << output;
      EXPECT_THAT(output, Not(HasSubstr("MA48")));
    }
    EXPECT_EQ(zgsim_state::copy_count, c.refinement || c.warnings ? 7 : 0);
    reset_all_state();
  }
}

// Without a kept copy, an MA28 step that refactorises keeps the step's entries in memory for a failed reuse:
// when that memory cannot be had, it is the step solver's allocation failure, traced through it and the
// completion of the system, and nothing is thrown past it or refactorised.
TEST_F(StepSolver, MA28EntriesKeptForAFailedReuseThatCannotBeHadAreTheStepsAllocationFailure) {
  constexpr int n = 37;  // a tridiagonal system of 3 n - 2 entries, of a size that nothing else of the step asks for
  for (int i = 1; i <= n; ++i) {
    base.push_back({i, i, 4.0f});
    if (i > 1) base.push_back({i, i - 1, 1.0f});
    if (i < n) base.push_back({i, i + 1, 1.0f});
  }
  base.push_back({n, n + 1, -1.0f});
  set_up(std::string(n, 'n') + "s", 1000);
  options.use_ma48 = false;
  zgpf1.iterative_refinement = zgpf1.warn_equations = false;
  dqinc1::fmrhsc = false;
  solve_pass(1, 2);
  ASSERT_FALSE(status.failed()) << status.text();
  const allocations::Refusal refusal =
      allocations::refuse_allocation((3 * n - 2) * sizeof(float), [&] { solve_pass(2, 2, 1.1f); });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_EQ(traced_routines(shown), (std::vector<std::string>{"ZGSIM", "ZGEQB"})) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("reusing pivots.)"))) << shown;
}

// A later MA28 step reads the stored pivots under the header that the step names; a work file without it is a
// failure of that file, not a reason to analyse the step afresh in silence.
TEST_F(StepSolver, MA28StepsReadTheStoredPivotsOnlyUnderTheirHeader) {
  set_up();
  options.use_ma48 = false;
  solve_pass(1, 2);
  ASSERT_FALSE(status.failed()) << status.text();
  ASSERT_EQ(zgsim_state::pivath, "PIV1");
  zgsim_state::pivath = "????";
  take_terminal();
  solve_pass(2, 2, 1.1f);
  EXPECT_EQ(status.text(), R"(E-Header "????" not found)");
  const std::string output = terminal();
  EXPECT_THAT(output, Not(HasSubstr("(After LU decomposition by MA28A")));
  EXPECT_THAT(output, Not(HasSubstr("reusing pivots.)")));
  EXPECT_THAT(output, HasSubstr("ROUTINE: ZGSIM4)"));
}

// With MA28 the copy of the left-hand side for refinement is kept before the dump and the stop of the debug
// switches: a store whose column array is shorter than its value array cannot hold it, and says so first.
TEST_F(StepSolver, MA28KeepsItsCopyBeforeTheDebugDumpAndStop) {
  for (const int debug_switch : {101, 170}) {
    SCOPED_TRACE(debug_switch);
    set_up();
    zgmnz::allmnz2("d", 200, 200, 150, status);
    options.use_ma48 = false;
    zgpf1.iterative_refinement = true;
    zgdebg::debg(debug_switch) = true;
    solve_pass(1, 1);
    EXPECT_EQ(status.text(), "E-MMNZ1,MMNZ2 problem (MA28) case");
    const std::string output = terminal();
    EXPECT_THAT(output, HasSubstr("MMNZ1=200, MMNZ2=150. Expect MMNZ2 >= MMNZ1."));
    EXPECT_THAT(output, Not(HasSubstr("DEBG(170).")));
    reset_all_state();
    status.clear();
  }
}

// A store too small for the MA28 analysis of a system with much fill: with the entries kept for refinement and
// the residual check the arrays are enlarged and the step is redone; without them the run ends with the sizes
// it needs and the advice to start with them.
TEST_F(StepSolver, MA28WithoutRoomRedoesTheStepOnlyWithTheKeptCopy) {
  constexpr int n = 60;
  base.clear();
  unsigned seed = 12345;
  for (int i = 1; i <= n; ++i) {
    base.push_back({i, i, 20.0f});
    std::vector<int> taken{i};
    for (int k = 0; k < 8; ++k) {
      seed = seed * 1103515245u + 12345u;
      const int j = 1 + static_cast<int>((seed >> 16) % n);
      if (std::ranges::find(taken, j) != taken.end()) continue;
      taken.push_back(j);
      base.push_back({i, j, 1.0f});
    }
  }
  base.push_back({n, n + 1, -1.0f});
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "copy kept" : "no copy");
    set_up(std::string(n, 'n') + "s", 100);
    options.use_ma48 = false;
    zgpf1.iterative_refinement = zgpf1.warn_equations = kept;
    solve_pass(1, 1);
    const std::string output = terminal();
    // (each line of the terminal begins with a blank)
    const std::string advice = "You need to increase MMNZ and MMNZ1 to at least\n     " +
                               std::to_string(nwnz.new_mmnz) + " and " + std::to_string(nwnz.new_mmnz1) +
                               " respectively.\n     Use \"start with MMNZ\" and \"start with MMNZ1\".";
    if (kept) {
      ASSERT_FALSE(status.failed()) << status.text() << output;
      // Each cycle that found too little room is followed by one with larger arrays and its number.
      ASSERT_GE(nwnz.allocations, 2);
      for (int allocation = 2; allocation <= nwnz.allocations; ++allocation) {
        EXPECT_THAT(output, HasSubstr("\n  (Redoing simulation with MMNZ allocation number " +
                                      std::to_string(allocation) + ".)\n"));
      }
      EXPECT_THAT(output, Not(HasSubstr("allocation number " + std::to_string(nwnz.allocations + 1))));
      EXPECT_GE(zgmnz::numnwalnz, nwnz.allocations - 1);
      EXPECT_LT(largest_residual(1.0f), kTolerance);
      EXPECT_THAT(output, Not(HasSubstr("You need to increase")));
    } else {
      EXPECT_EQ(status.text(), "E-Must increase MMNZ or MMNZ1");
      EXPECT_THAT(output, Not(HasSubstr("Redoing simulation")));
      EXPECT_THAT(output, HasSubstr(advice));
      EXPECT_THAT(output, HasSubstr("[TopicID:qvd3.13.3]"));
      EXPECT_THAT(output, HasSubstr(" [If you were using iterative refinement or warning\n    about equations not "
                                    "satisfied well, the\n     software would increase these automatically for you.]"));
      EXPECT_EQ(nwnz.allocations, 1);
    }
    reset_all_state();
    status.clear();
  }
}

// An entry outside the pattern of the first analysis makes the refactorisation fail; the step is analysed
// afresh from its own entries, and the next step reuses the new pivots.
TEST_F(StepSolver, MA28NewEntryOutsideThePatternLeadsToANewAnalysis) {
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "copy kept" : "no copy");
    set_up();
    options.use_ma48 = false;
    zgpf1.iterative_refinement = zgpf1.warn_equations = kept;
    solve_pass(1, 3);
    solve_pass(2, 3, 1.0f, {{1, 3, 0.5f}});
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_LT(largest_residual(1.0f / 3.0f), kTolerance);
    std::string output = terminal();
    EXPECT_THAT(output, HasSubstr("(Element 1, 3 was not in L/U pattern.)"));
    EXPECT_THAT(output, HasSubstr("(For information only - reusing pivots unsuccessful. IFLAG = -13.)"));
    EXPECT_THAT(output, HasSubstr("nonzero entries in the left hand side matrix is"));
    solve_pass(3, 3, 1.2f, {{1, 3, 0.5f}});
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_LT(largest_residual(1.0f / 3.0f), kTolerance);
    output = terminal();
    EXPECT_THAT(output, HasSubstr("reusing pivots.)"));
    EXPECT_THAT(output, Not(HasSubstr("unsuccessful")));
    reset_all_state();
  }
}

// A report of processor time that cannot be written ends the solving of the right-hand sides there: the
// solution is not checked, nor looked at for arithmetic problems, after the failure.
TEST_F(StepSolver, ATimeReportThatCannotBeWrittenEndsTheSolvingOfTheRightHandSides) {
  constexpr std::string_view report = " [CPU time for MA48C/MA28I is ";
  std::int64_t room = 0;
  {
    set_up();
    zgpf1.report_cpu = zgpf1.warn_equations = true;
    const int unit = open_unit("sound.log", "new");
    qvslog(true, unit, 'b', status);
    solve_pass(1, 3);
    ASSERT_FALSE(status.failed()) << status.text();
    qvslog(false, 0, 'n', status);
    close_and_free(unit, "keep", status);
    const std::string log = read_file("sound.log");
    const std::size_t at = log.find(report);
    ASSERT_NE(at, std::string::npos) << log;
    room = static_cast<std::int64_t>(log.rfind('\n', at) + 1);
    reset_all_state();
  }
  set_up();
  zgpf1.report_cpu = zgpf1.warn_equations = true;
  {
    const NearlyFullLog log(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    solve_pass(1, 3);
  }
  const std::string shown = terminal();
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_THAT(shown, HasSubstr(std::string(report)));
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGS1C)"), 1) << shown;
  for (const std::string_view later : {"FQRSID", "QVAPRW"}) EXPECT_THAT(shown, Not(HasSubstr(later))) << shown;
}

// The transposed left-hand side of scaled equations solves the step; when the line that says it was formed
// cannot be written, the step ends there, before the scaling is begun.
TEST_F(StepSolver, AStepEndsWhereTheLineOnItsTransposeCannotBeWritten) {
  constexpr std::string_view line = " [Have formed transpose of LHS matrix.]";
  const auto transposed_and_scaled = [&] {
    set_up();
    options.transpose = true;
    setup.scale_equations = true;
    dqinc5::all_scal(dqinc5::mmnrow, status);
  };
  transposed_and_scaled();
  const std::int64_t room = room_halfway_into(line, [&] { solve_pass(1, 1, 1000.0f); }, status);
  ASSERT_GE(room, 0);
  EXPECT_LT(largest_residual(1.0f), 1e-3f);
  reset_all_state();
  transposed_and_scaled();
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    solve_pass(1, 1, 1000.0f);
  }
  const std::string shown = terminal();
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const std::size_t full_at = shown.find("Is the disk full?");
  ASSERT_NE(full_at, std::string::npos) << shown;
  EXPECT_LT(shown.find(line), full_at) << shown;
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
  for (const std::string_view later : {"ZGSIM2", "QVAPRW", "scalings vary", "Cumulative solution"})
    EXPECT_THAT(shown, Not(HasSubstr(later))) << shown;
}

// In the test of LU alternatives the line that says the transposed left-hand side was formed comes before its
// factorisation; when it cannot be written, the test ends there, without factorising it or stopping the run.
TEST_F(StepSolver, TheTestOfLuAlternativesEndsWhereTheLineOnTheTransposeCannotBeWritten) {
  constexpr std::string_view line = " [Have formed transpose of LHS matrix.]";
  const auto alternatives_tested = [&] {
    set_up();
    zgdebg::debg(177) = true;
  };
  std::int64_t room = 0;
  {
    alternatives_tested();
    const int unit = open_unit("sound.log", "new");
    qvslog(true, unit, 'b', status);
    EXPECT_THROW(solve_pass(1, 1), OrderlyStop);
    qvslog(false, 0, 'n', status);
    close_and_free(unit, "keep", status);
    const std::string log = read_file("sound.log");
    const std::size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    room = static_cast<std::int64_t>(log.rfind('\n', at) + 1 + line.size() / 2);
    std::filesystem::remove("sound.log");
    reset_all_state();
    status.clear();
  }
  alternatives_tested();
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_NO_THROW(solve_pass(1, 1));
  }
  const std::string shown = terminal();
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const std::size_t full_at = shown.find("Is the disk full?");
  ASSERT_NE(full_at, std::string::npos) << shown;
  EXPECT_LT(shown.find(line), full_at) << shown;
  const std::vector<std::string> routines = traced_routines(shown.substr(full_at));
  ASSERT_FALSE(routines.empty()) << shown;
  EXPECT_EQ(std::count(routines.begin(), routines.end(), "ZGSIM"), 1) << shown;
  for (const std::string_view later : {"QVAPRW", "MA48AG", "MA28A", "ZGSIM5"})
    EXPECT_EQ(std::count(routines.begin(), routines.end(), later), 0) << later << "\n" << shown;
  reset_all_state();
}

// A line on the refactorisation of a step that cannot be written ends the step there: the check of the
// arithmetic before the refactorisation is not begun, so no trace of its routines follows, and the step's own
// trace line is written once.
TEST_F(StepSolver, ALineOfTheStepsLuWorkThatCannotBeWrittenEndsTheStepThere) {
  struct Case {
    std::string_view line;
    float shock;                    // of the last pass
    std::function<void()> earlier;  // the passes before the one whose line cannot be written
    std::function<void()> last;
  };
  const std::vector<Case> cases{
      {" (Calculating the LU decomposition reusing pivots.)", 0.5f, [&] { solve_pass(1, 2); },
       [&] { solve_pass(2, 2, 1.1f); }},
      {" [Calling MA48B with JOB=1 - partial reuse of pivots]", 0.25f,
       [&] {
         solve_pass(1, 4);
         solve_pass(2, 4);
       },
       [&] { solve_pass(3, 4, 1.2f, {{1, 3, 0.5f}, {3, 1, 0.25f}}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::int64_t room = 0;
    {
      set_up();
      c.earlier();
      ASSERT_FALSE(status.failed()) << status.text();
      const int unit = open_unit("sound.log", "new");
      qvslog(true, unit, 'b', status);
      c.last();
      ASSERT_FALSE(status.failed()) << status.text();
      EXPECT_LT(largest_residual(c.shock), kTolerance);
      qvslog(false, 0, 'n', status);
      close_and_free(unit, "keep", status);
      const std::string log = read_file("sound.log");
      const std::size_t at = log.find(c.line);
      ASSERT_NE(at, std::string::npos) << log;
      room = static_cast<std::int64_t>(log.rfind('\n', at) + 1 + c.line.size() / 2);
      std::filesystem::remove("sound.log");
      reset_all_state();
    }
    set_up();
    c.earlier();
    ASSERT_FALSE(status.failed()) << status.text();
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      c.last();
    }
    const std::string shown = terminal();
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    const std::size_t full_at = shown.find("Is the disk full?");
    ASSERT_NE(full_at, std::string::npos) << shown;
    EXPECT_LT(shown.find(c.line), full_at) << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
    for (const std::string_view later : {"QVAPRW", "ZGSVRAMNZ", "Stopping because", "Cumulative solution"})
      EXPECT_THAT(shown.substr(full_at), Not(HasSubstr(later))) << shown;
    reset_all_state();
    status.clear();
  }
}

// Each time report of the solving of the right-hand sides that cannot be written ends it there, traced by the
// routine that solves the columns and then by the one that hands them over: with no subtotals the reports of
// the solve and of the accuracy check, with subtotals the one report for all the columns.
TEST_F(StepSolver, EveryTimeReportOfTheRightHandSidesThatCannotBeWrittenIsTracedThroughBothRoutines) {
  struct Case {
    std::string_view report;
    int subtotals;
  };
  for (const Case c : {Case{" [CPU time for MA48C/MA28I is ", 0},
                       Case{" [CPU time for solution accuracy check is ", 0},
                       Case{" [CPU time for solving all RH sides is ", 2}}) {
    SCOPED_TRACE(c.report);
    dqinc5::mmsbt = 2;
    set_up();
    solve_pass(1, 3);
    ASSERT_FALSE(status.failed()) << status.text();
    dqinc5::nsubto = c.subtotals;
    zgpf1.report_cpu = zgpf1.warn_equations = true;
    const auto fill_columns = [&] {
      for (int k = 1; k <= c.subtotals + 1; ++k) {
        for (int i = 1; i <= 3; ++i) dqinc5::cumcol(i, k) = -static_cast<float>(10 * k + i);
      }
    };
    // Where the report starts on a LOG of its own, from a solve that can write everything.
    fill_columns();
    const int unit = open_unit("sound.log", "new");
    qvslog(true, unit, 'b', status);
    zgs3c(2, false, false, status);
    ASSERT_FALSE(status.failed()) << status.text();
    qvslog(false, 0, 'n', status);
    close_and_free(unit, "keep", status);
    const std::string log = read_file("sound.log");
    const std::size_t at = log.find(c.report);
    ASSERT_NE(at, std::string::npos) << log;
    // Half-way into the report's fixed text, so that a time written with more or fewer digits before it
    // still leaves the report as the first line that cannot be written.
    const auto room = static_cast<std::int64_t>(log.rfind('\n', at) + 1 + c.report.size() / 2);
    std::filesystem::remove("sound.log");

    fill_columns();
    take_terminal();
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      zgs3c(2, false, false, status);
    }
    const std::string shown = terminal();
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    // The report is the line that could not be written: no other time report comes between it and the
    // complaint about the disk.
    const std::size_t report_at = shown.find(c.report);
    const std::size_t full_at = shown.find("Is the disk full?");
    ASSERT_NE(report_at, std::string::npos) << shown;
    ASSERT_NE(full_at, std::string::npos) << shown;
    EXPECT_LT(report_at, full_at) << shown;
    EXPECT_GT(shown.find("[CPU time", report_at + c.report.size()), full_at) << shown;
    const std::size_t inner = shown.find("(ERROR RETURN FROM ROUTINE: ZGS1C)");
    const std::size_t outer = shown.find("(ERROR RETURN FROM ROUTINE: ZGS3C)");
    ASSERT_NE(inner, std::string::npos) << shown;
    ASSERT_NE(outer, std::string::npos) << shown;
    EXPECT_LT(inner, outer) << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGS1C)"), 1) << shown;
    EXPECT_THAT(shown, Not(HasSubstr("Cumulative solution obtained"))) << shown;
    dqinc5::nsubto = 0;
    reset_all_state();
    status.clear();
  }
}

// Solving the right-hand sides makes the columns' names, the context texts of the arithmetic checks, its time
// reports and the refinement's iteration reports on the heap. Each allocation of the solve of three columns
// refused in turn is the allocation failure of the routine that made it, traced once through ZGS1C (when it
// was made there) and ZGS3C; none comes out as std::bad_alloc.
TEST_F(StepSolver, EveryAllocationOfSolvingTheRightHandSidesIsTheFailureOfItsRoutine) {
  int failed = 0;
  int in_refinement = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    reset_all_state();
    status.clear();
    dqinc5::mmsbt = 2;
    set_up();
    solve_pass(1, 1);
    ASSERT_FALSE(status.failed()) << status.text();
    dqinc5::nsubto = 2;
    zgpf1.report_cpu = zgpf1.warn_equations = true;
    zgdebg::debg(7) = zgdebg::debg(10) = true;
    for (int k = 1; k <= 3; ++k) {
      for (int i = 1; i <= 3; ++i) dqinc5::cumcol(i, k) = -static_cast<float>(10 * k + i);
    }
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgs3c(2, false, false, status); });
    const std::string shown = take_terminal();
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown) << shown;
    if (!refusal.used || !status.failed()) continue;
    ++failed;
    EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGS3C)"), 1) << shown;
    EXPECT_LE(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGS1C)"), 1) << shown;
    EXPECT_LE(occurrences(shown, "(ERROR RETURN FROM ROUTINE: M4828I)"), 1) << shown;
    // A refusal in the refinement is followed by ZGS1C's trace.
    if (occurrences(shown, "(ERROR RETURN FROM ROUTINE: M4828I)") == 1) {
      ++in_refinement;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGS1C)"), 1) << shown;
    }
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(in_refinement, 0);
  dqinc5::nsubto = 0;
}

// With the CPU option the time of an MA28 refactorisation is reported also when it fails, before the lines that
// say the step is analysed afresh; a refactorisation that succeeds reports it as well.
TEST_F(StepSolver, MA28RefactorisationReportsItsTimeWhetherOrNotItSucceeds) {
  set_up();
  options.use_ma48 = false;
  zgpf1.report_cpu = true;
  solve_pass(1, 3);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(terminal(), Not(HasSubstr("MA28B")));
  solve_pass(2, 3, 1.0f, {{1, 3, 0.5f}});
  ASSERT_FALSE(status.failed()) << status.text();
  std::string output = terminal();
  const std::size_t time = output.find(" [CPU time for MA28B is ");
  const std::size_t elapsed = output.find("Elapsed time for MA28B is:");
  const std::size_t failed = output.find("(For information only - reusing pivots unsuccessful. IFLAG = -13.)");
  ASSERT_NE(failed, std::string::npos) << output;
  ASSERT_NE(time, std::string::npos) << output;
  EXPECT_LT(time, failed) << output;
  EXPECT_LT(elapsed, failed) << output;
  EXPECT_THAT(output, HasSubstr(" [CPU time for MA28A is "));
  solve_pass(3, 3, 1.2f, {{1, 3, 0.5f}});
  ASSERT_FALSE(status.failed()) << status.text();
  output = terminal();
  EXPECT_THAT(output, HasSubstr(" [CPU time for MA28B is "));
  EXPECT_THAT(output, Not(HasSubstr("unsuccessful")));
}

// An MA28 step whose reuse of the pivots fails and which is then analysed afresh, with every report of that work
// on (the pivots read, the growth estimates, the compressions, the processor and elapsed times): each
// allocation of the step refused in turn is an allocation failure, traced through the step solver once, and
// none comes out of it as std::bad_alloc; with and without the copy of the entries kept at the top of the store.
TEST_F(StepSolver, EveryAllocationOfAnMA28StepThatAnalysesAfterAFailedReuseIsItsAllocationFailure) {
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "copy kept" : "no copy");
    int failed = 0;
    // Size 0 refuses nothing: the step that the refusals cut short, with its reports.
    for (std::size_t size = 0; size <= 640; ++size) {
      reset_all_state();
      status.clear();
      set_up();
      options.use_ma48 = false;
      zgpf1.iterative_refinement = zgpf1.warn_equations = kept;
      zgpf1.report_cpu = true;
      for (const int debug : {3, 8, 113}) zgdebg::debg(debug) = true;
      solve_pass(1, 3);
      ASSERT_FALSE(status.failed()) << status.text();
      take_terminal();
      refused_in_step = size;
      solve_pass(2, 3, 1.0f, {{1, 3, 0.5f}});
      refused_in_step = 0;
      const allocations::Refusal refusal = refusal_in_step;
      const std::string shown = take_terminal();
      SCOPED_TRACE(size);
      if (size == 0) {
        ASSERT_FALSE(status.failed()) << status.text();
        for (const std::string_view line :
             {"(Pivot info read from 'PIV1', ready for MA28B.)", "(\"Growth\" estimate from MA28B is",
              "Elapsed time for MA28B is:", "(For information only - reusing pivots unsuccessful. IFLAG = -13.)",
              " (Although reusing pivots was unsuccessful, we can continue the\n"
              "   simulation by recomputing the LU decomposition from scratch.)\n",
              "(\"Growth\" estimate from MA28A is", "Elapsed time for MA28A is:", "Compressions in MA28: IRNCP =",
              "Elapsed time for LU decomposition is:"}) {
          EXPECT_THAT(shown, HasSubstr(line));
        }
        continue;
      }
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used || !status.failed()) continue;
      ++failed;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
    }
    EXPECT_GT(failed, 0);
  }
  reset_all_state();
}


// An LU file saved at the first step of a run serves the first step of a later run with either package, and
// the later steps of that run refactorise with the pivots read from it: both runs give the same bits.
TEST_F(StepSolver, TheStepsAfterAnLuFileReuseItsPivots) {
  for (const bool ma48 : {true, false}) {
    SCOPED_TRACE(ma48 ? "MA48" : "MA28");
    std::vector<std::vector<float>> first_run;
    for (const bool reading : {false, true}) {
      set_up();
      options.use_ma48 = ma48;
      const QuietOpenings quiet;
      if (reading) {
        read_lu_file("steps.lu4");
      } else {
        save_lu_file("steps.lu4");
      }
      for (int pass = 1; pass <= 3; ++pass) {
        solve_pass(pass, 3, 1.0f + 0.1f * static_cast<float>(pass));
        ASSERT_FALSE(status.failed()) << pass << ": " << status.text();
        const std::string output = terminal();
        if (pass == 1) {
          EXPECT_EQ(output.find("(Old LU decomposition read.)") != std::string::npos, reading);
        } else {
          EXPECT_THAT(output, HasSubstr("reusing pivots"));
        }
        EXPECT_THAT(output, Not(HasSubstr("unsuccessful")));
        std::vector<float> solution(3);
        for (int i = 1; i <= 3; ++i) solution[i - 1] = dqinc5::cumcol(i, 1);
        if (reading) {
          EXPECT_EQ(solution, first_run[pass - 1]) << pass;
        } else {
          first_run.push_back(solution);
        }
      }
      reset_all_state();
    }
  }
}


// The slow insertion of new entries (debug switch 108) gives the pivot information the fast modification
// gives: the same solutions, bit for bit, inside a block and above the blocks, in this step and the next.
// Debug switch 90 only reports the slow routine and leaves the work to the fast one.
TEST_F(StepSolver, TheSlowInsertionOfNewEntriesModifiesAsTheFastOneDoes) {
  struct Scenario {
    const char* name;
    std::vector<std::pair<int, int>> left_out;
    std::vector<SystemEntry> third, fourth;
  };
  const std::vector<Scenario> scenarios{
      {"inside the block", {}, {{1, 3, 0.5f}, {3, 1, 0.25f}}, {{3, 1, -0.5f}, {1, 3, 0.5f}}},
      {"above the blocks", {{2, 1}}, {{1, 3, 0.5f}}, {{1, 3, -0.5f}}}};
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    std::vector<std::vector<float>> fast;
    for (const int debug : {0, 108, 90}) {
      SCOPED_TRACE(debug);
      set_up();
      left_out = scenario.left_out;
      if (debug != 0) zgdebg::debg(debug) = true;
      zgdebg::debg(94) = true;  // the map into the permuted matrix must stay a permutation
      solve_pass(1, 4);
      solve_pass(2, 4);
      std::vector<float> solutions;
      for (const auto& [pass, extra] : {std::pair{3, scenario.third}, std::pair{4, scenario.fourth}}) {
        solve_pass(pass, 4, 1.1f, extra);
        ASSERT_FALSE(status.failed()) << status.text();
        EXPECT_LT(largest_residual(0.25f), kTolerance);
        const std::string output = terminal();
        EXPECT_THAT(output, Not(HasSubstr("[Calling MA48AG")));
        EXPECT_EQ(output.find("ZGSIM3MI. LhsnzPivot=") != std::string::npos, debug != 0 && pass == 3) << output;
        for (int i = 1; i <= 3; ++i) solutions.push_back(dqinc5::cumcol(i, 1));
      }
      if (debug == 0) {
        fast.push_back(solutions);
      } else {
        EXPECT_EQ(solutions, fast.back());
      }
      reset_all_state();
    }
  }
}


// The values of the pivot structure as debug switch 93 prints them after the modification.
std::vector<float> printed_structure_values(const std::string& output) {
  const std::string heading = "New EQCOEF values are:\n";
  const auto at = output.find(heading);
  if (at == std::string::npos) return {};
  std::istringstream lines(output.substr(at + heading.size()));
  std::vector<float> values;
  for (std::string line; std::getline(lines, line) && line.find("lhsnzPivot=") == std::string::npos;) {
    values.push_back(std::stof(line));
  }
  return values;
}

// E1: 2 x1 + x4, E2: 3 x2 + x4, E3: 4 x3 + x4, E4: 5 x4 - s, one triangular block. New entries of x3 in E1 and
// E2 lie inside it, above its diagonal: both follow the old entry of their column in the pivot structure, in the
// order in which they were recorded, whether the fast or the slow insertion places them, and the next step
// reuses the extended structure.
TEST_F(StepSolver, TwoNewEntriesOfOneColumnFollowItsOldEntryInTheOrderRecorded) {
  const std::vector<std::vector<SystemEntry>> orders{{{1, 3, 0.5f}, {2, 3, 0.25f}}, {{2, 3, 0.25f}, {1, 3, 0.5f}}};
  for (const std::vector<SystemEntry>& extra : orders) {
    std::vector<float> fast;
    for (const int debug : {0, 108}) {
      SCOPED_TRACE(testing::Message() << "first E" << extra[0].row << ", debug " << debug);
      base = {{1, 1, 2.0f}, {1, 4, 1.0f}, {2, 2, 3.0f}, {2, 4, 1.0f},
              {3, 3, 4.0f}, {3, 4, 1.0f}, {4, 4, 5.0f}, {4, 5, -1.0f}};
      set_up("nnnns");
      if (debug != 0) zgdebg::debg(debug) = true;
      zgdebg::debg(93) = true;  // prints the extended structure
      zgdebg::debg(94) = true;  // checks that the map into the permuted matrix stays a permutation
      solve_pass(1, 4);
      solve_pass(2, 4);
      solve_pass(3, 4, 1.1f, extra);
      ASSERT_FALSE(status.failed()) << status.text();
      EXPECT_LT(largest_residual(0.25f), kTolerance);
      std::string output = terminal();
      EXPECT_THAT(output, HasSubstr("[Calling MA48B with JOB=1 - partial reuse of pivots]"));
      EXPECT_THAT(output, Not(HasSubstr("[Calling MA48AG")));
      // Columns 1 to 3 hold one old entry each; the new ones come after that of column 3.
      const std::vector<float> values = printed_structure_values(output);
      ASSERT_EQ(values.size(), 9u) << output;
      EXPECT_EQ(std::vector(values.begin() + 3, values.begin() + 5), (std::vector{extra[0].value, extra[1].value}));
      EXPECT_EQ(zgsim_state::lhsnz_pivot, 9);
      std::vector<float> solutions;
      for (int i = 1; i <= 4; ++i) solutions.push_back(dqinc5::cumcol(i, 1));
      solve_pass(4, 4, 0.9f, extra);
      ASSERT_FALSE(status.failed()) << status.text();
      EXPECT_LT(largest_residual(0.25f), kTolerance);
      output = terminal();
      EXPECT_THAT(output, HasSubstr("Calculating the LU decomposition reusing pivots"));
      EXPECT_THAT(output, Not(HasSubstr("\" entries")));
      for (int i = 1; i <= 4; ++i) solutions.push_back(dqinc5::cumcol(i, 1));
      if (debug == 0) {
        fast = solutions;
      } else {
        EXPECT_EQ(solutions, fast);
      }
      reset_all_state();
    }
  }
}

// With "ma48 use_original" the published MA48A and MA48B factorise: the steps of an Euler run give the
// solutions of the adapted routines, the later steps reusing the pivots; a store too small for the published
// analyse is enlarged and the step redone.
TEST_F(StepSolver, ThePublishedMa48RoutinesSolveTheStepsAsTheAdaptedOnesDo) {
  for (const int capacity : {200, 2 * 9 + 3}) {
    SCOPED_TRACE(capacity);
    std::vector<float> adapted;
    for (const bool published : {false, true}) {
      set_up("nnns", capacity);
      zg48or.use_original = published;
      for (int pass = 1; pass <= 3; ++pass) {
        solve_pass(pass, 3, 1.0f + 0.1f * static_cast<float>(pass), {{1, 3, 0.5f}, {3, 1, 0.25f}});
        ASSERT_FALSE(status.failed()) << pass << ": " << status.text();
        EXPECT_LT(largest_residual(1.0f / 3.0f), kTolerance) << pass;
        const std::string output = terminal();
        EXPECT_EQ(output.find("[Calling MA48A.]") != std::string::npos, published && pass == 1) << output;
        // The published routines never enlarge the store: a store too small makes the step start again.
        EXPECT_EQ(output.find("(Redoing simulation with MMNZ allocation number 2.)") != std::string::npos,
                  published && capacity < 200 && pass == 1)
            << output;
        EXPECT_EQ(output.find("[Calling MA48B.]") != std::string::npos, published) << output;
        EXPECT_EQ(output.find("[Calling MA48AG") != std::string::npos, !published && pass == 1) << output;
        if (pass > 1) {
          EXPECT_THAT(output, HasSubstr("reusing pivots"));
        }
        for (int i = 1; i <= 3; ++i) {
          if (published) {
            EXPECT_NEAR(dqinc5::cumcol(i, 1), adapted[static_cast<std::size_t>(3 * (pass - 1) + i - 1)], 1e-6f);
          } else {
            adapted.push_back(dqinc5::cumcol(i, 1));
          }
        }
      }
      reset_all_state();
    }
  }
}

// A refactorisation with reused pivots that fails restores the LHS from the pivot structure; under debug
// switch 54 the restored LHS is checked against the entries of the step.
TEST_F(StepSolver, AFailedReuseRestoresTheLhsFromThePivotStructure) {
  set_up();
  solve_pass(1, 2);
  zgdebg::debg(38) = true;  // the refactorisation pretends to fail
  zgdebg::debg(54) = true;
  solve_pass(2, 2, 1.5f);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(0.5f), kTolerance);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr(" [DEBG(54). Checked restored LHS is ok]"));
  EXPECT_THAT(output, HasSubstr("[Calling MA48AG with LHSNZ=7.]"));
}

// The dump of the step's LHS is written under debug switch 54 before a refactorisation with reused pivots, and
// opened again, to be deleted after it or to be compared with the LHS restored after a failed one. Each opening
// holds the file in memory: when that memory is refused, it is the step's allocation failure, reported with its
// trace line, and nothing is thrown past it.
TEST_F(StepSolver, MemoryRefusedForOpeningTheLhsDumpIsTheAllocationFailureOfTheStep) {
  const struct {
    std::string_view routine;
    std::function<void(const Routine&)> call;
  } cases[] = {{"ZGSIM", [](const Routine& routine) { discard_lhs_dump(routine); }},
               {"ZGSIM3", [](const Routine& routine) { write_lhs_dump(routine, 0, 0); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    status.clear();
    { std::ofstream dump("zgxxx.olh", std::ios::binary); }
    take_terminal();
    const Routine routine(c.routine, status);
    const allocations::Refusal refusal =
        allocations::refuse_allocation(sizeof(Connection), [&] { c.call(routine); });
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << shown;
    std::remove("zgxxx.olh");
  }
}

// Without the entry of x1 in E2 the MA28 analysis finds two diagonal blocks, x1 alone and x2 with x3; debug
// switch 2 reports them after the analysis (the larger first, in lower block triangular form), and debug
// switch 102 where they end.
TEST_F(StepSolver, TheMa28BlocksAreReportedAfterTheAnalysis) {
  set_up();
  left_out = {{2, 1}};
  options.use_ma48 = false;
  zgdebg::debg(2) = zgdebg::debg(102) = true;
  solve_pass(1, 1);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_LT(largest_residual(1.0f), kTolerance);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("Diagonal blocks end at rows:\n  2, 3\n"));
  EXPECT_THAT(output, HasSubstr("[Information about diagonal and off-diagonal blocks.] ----"));
  EXPECT_THAT(output, HasSubstr(" (Largest diagonal block is of order 2. It has 4 nonzeros before LU decomp.)"));
  EXPECT_THAT(output, HasSubstr(" (Total number of entries before LU in all diagonal blocks is 5.)"));
  EXPECT_THAT(output, HasSubstr(" (Total number of entries in all off-diagonal blocks is 1.)"));
  EXPECT_THAT(output, HasSubstr(" (Total number of nonzeros in diag blocks after LU decomp is 5.)"));
  EXPECT_THAT(output, HasSubstr("[End of info about diagonal and off-diagonal blocks.] ----"));
}


// A new entry below the diagonal blocks cannot be given a place in the kept pivot information: it is refused,
// with the class it was found in, before anything of the store or of KEEP has moved.
TEST_F(StepSolver, ANewEntryBelowTheBlocksIsRefusedBeforeAnythingMoves) {
  BlockMap map;
  const auto [row, column] = split_into_blocks(map, BlockPlace::below);
  ASSERT_NE(row, 0) << "the blocks of the system leave no position below them";
  const int ne = zgsim_state::lhsnz_pivot;
  record_new_entry(ne + 1, row, column);
  const auto head = [](const auto& array, int count) {
    return std::vector(array.begin(), array.begin() + count);
  };
  const auto values = head(zgmnz::eqcoef, ne + 1);
  const auto rows = head(zgmnz::eqrow, ne + 1);
  const auto columns = head(zgmnz::eqcol, ne + 1);
  const std::vector<int> keep(dqinc5::ikeep1.begin(), dqinc5::ikeep1.end());
  EXPECT_EQ(zgsim3m(map, {.recorded_at = ne, .count = 1, .inside = 0, .all_above = true}, status), 0);
  EXPECT_EQ(status.text(), "E-Unexpected PosString (2): below");
  EXPECT_EQ(zgsim_state::lhsnz_pivot, ne);
  EXPECT_EQ(head(zgmnz::eqcoef, ne + 1), values);
  EXPECT_EQ(head(zgmnz::eqrow, ne + 1), rows);
  EXPECT_EQ(head(zgmnz::eqcol, ne + 1), columns);
  EXPECT_EQ(std::vector<int>(dqinc5::ikeep1.begin(), dqinc5::ikeep1.end()), keep);
  status.clear();
  reset_all_state();
}


// The LU work of a step tells the step solver whether its factors come from a new analysis: they do after an
// analysis of E1 to E3, and do not when the same left-hand side is refactorised with the pivots kept from it.
TEST_F(StepSolver, TheLuWorkTellsWhetherItAnalysed) {
  set_up();
  const int n = dqinc1::totrow;
  const std::vector<SystemEntry> by_columns{{1, 1, 2.0f}, {2, 1, 1.0f}, {1, 2, 1.0f}, {2, 2, 3.0f},
                                            {3, 2, 1.0f}, {2, 3, 1.0f}, {3, 3, 4.0f}};
  const int lhsnz = static_cast<int>(by_columns.size());
  const auto load = [&](bool values_only) {
    for (int k = 1; k <= lhsnz; ++k) {
      const SystemEntry& entry = by_columns[static_cast<std::size_t>(k - 1)];
      zgmnz::eqcoef(k) = entry.value;
      if (values_only) continue;
      zgmnz::eqrow(k) = entry.row;
      zgmnz::eqcol(k) = entry.column;
    }
  };
  load(false);
  for (const auto& [column, start] : {std::pair{1, 1}, {2, 3}, {3, 6}, {4, 8}}) dqinc5::colptr(column) = start;
  ma48i(zgsim_state::cntl, zgsim_state::icntl);
  const Routine routine("ZGSIM", status);
  LuStep analysed{.n = n, .lhsnz = lhsnz};
  EXPECT_EQ(factorise_step(routine, analysed, ReuseDecision{}), LuOutcome::factorised);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_TRUE(analysed.analysed);
  EXPECT_THAT(take_terminal(), HasSubstr("[Calling MA48AG with LHSNZ=7.]"));

  EXPECT_EQ(OutputRecord().text("PIV1").write(zgun1.pwkun), iostat::ok);
  write_pivot_records(routine, "PIV1", n, lhsnz, false, false);
  ASSERT_FALSE(status.failed()) << status.text();
  load(true);
  LuStep refactorised{.n = n, .lhsnz = lhsnz, .reuse_pivots = true};
  EXPECT_EQ(factorise_step(routine, refactorised, {.full_analysis = false}), LuOutcome::factorised);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_FALSE(refactorised.analysed);
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("(Calculating the LU decomposition reusing pivots.)"));
  EXPECT_THAT(output, Not(HasSubstr("[Calling MA48AG")));

  // With memory shared, a refactorisation raises the largest MMNZ and MMNZ1 of the run, not the largest MMNZ2,
  // which stays what the analyses needed.
  zgmemwf::nzshm = true;
  zgnzbg.mmnz = zgnzbg.mmnz1 = zgnzbg.mmnz2 = 0;
  load(true);
  LuStep shared{.n = n, .lhsnz = lhsnz, .reuse_pivots = true};
  EXPECT_EQ(factorise_step(routine, shared, {.full_analysis = false}), LuOutcome::factorised);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(zgnzbg.mmnz, zgmnz::mmnz);
  EXPECT_EQ(zgnzbg.mmnz1, zgmnz::mmnz1);
  EXPECT_EQ(zgnzbg.mmnz2, 0);
  EXPECT_EQ(zgnzbg.lhsnz, lhsnz);
}


// Under debug switch 152 a new entry on the diagonal of the permuted matrix is refused where it would be placed:
// by the placing of all new entries at once as a failure of the call, by the insertion one at a time (debug
// switch 108) as a fault of the program, traced through the routine of that insertion and then its caller.
TEST_F(StepSolver, ANewEntryOnThePermutedDiagonalIsRefusedUnderItsDebugSwitch) {
  struct Case {
    int slow;
    const char* refusal;
    bool internal;
    std::vector<std::string> traced;
  };
  const Case cases[] = {{0, "E-new entry on diagonal in permuted matrix [2]", false, {"ZGSIM3M"}},
                        {108, "E-new entry on diagonal in permuted matrix [1]", true, {"ZGSIM3MI", "ZGSIM3M"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slow);
    BlockMap map;
    split_into_blocks(map, BlockPlace::inside);
    ASSERT_FALSE(status.failed()) << status.text();
    const int m = dqinc1::totrow;
    int row = 0, column = 0;
    for (int r = 1; r <= m && row == 0; ++r) {
      for (int col = 1; col <= m; ++col) {
        if (dqinc5::ikeep1(r) == map.permuted_column[static_cast<std::size_t>(col)]) {
          row = r;
          column = col;
          break;
        }
      }
    }
    ASSERT_NE(row, 0);
    const int ne = zgsim_state::lhsnz_pivot;
    record_new_entry(ne + 1, row, column);
    zgdebg::debg(152) = true;
    if (c.slow != 0) zgdebg::debg(c.slow) = true;
    take_terminal();
    EXPECT_EQ(zgsim3m(map, {.recorded_at = ne, .count = 1, .inside = 1, .all_above = false}, status), 0);
    EXPECT_EQ(status.text(), c.refusal);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, c.internal);
    const std::string output = terminal();
    EXPECT_THAT(output, HasSubstr("KNewEntry=1, NewPermutedRow=" + std::to_string(dqinc5::ikeep1(row))));
    std::vector<std::string> traced;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      const std::string mark = "(ERROR RETURN FROM ROUTINE: ";
      if (const auto at = line.find(mark); at != std::string::npos) {
        traced.push_back(line.substr(at + mark.size(), line.find(')', at) - at - mark.size()));
      }
    }
    EXPECT_EQ(traced, c.traced) << output;
    status.clear();
    reset_all_state();
  }
}


// When the factorisation data behind the image moves up for new entries above the blocks and the row array is
// too short for it, the row and coefficient arrays are grown to exactly the length the move needs; the column
// array keeps its length.
TEST_F(StepSolver, MovingTheFactorDataGrowsTheRowArrayToExactlyTheReach) {
  BlockMap map;
  int ne = 0;
  int image = 0;
  cut_the_row_array_short_of_a_move(map, ne, image);
  if (HasFatalFailure()) return;
  const int coefficients = zgmnz::mmnz1;
  const int columns = zgmnz::mmnz2;
  terminal();
  EXPECT_GT(zgsim3m(map, {.recorded_at = ne, .count = 1, .inside = 0, .all_above = true}, status), 0);
  const std::string output = terminal();
  ASSERT_FALSE(status.failed()) << status.text() << output;
  const std::string asked = "[Increasing size of EQROW to at least ";
  const auto at = output.find(asked);
  ASSERT_NE(at, std::string::npos) << output;
  const int reach = std::stoi(output.substr(at + asked.size()));
  EXPECT_GT(reach, image);
  EXPECT_THAT(output, HasSubstr("  [ZGSVRAMNZ. Trying MMNZ=" + std::to_string(reach) +
                                ", MMNZ1=" + std::to_string(coefficients) + ".]"));
  EXPECT_THAT(output, HasSubstr("  [ZGSVRAMNZ. Reallocated MMNZ=" + std::to_string(reach) +
                                ", MMNZ1=" + std::to_string(coefficients) + ".]"));
  EXPECT_EQ(zgmnz::mmnz, reach);
  EXPECT_EQ(zgmnz::mmnz1, coefficients);
  EXPECT_EQ(zgmnz::mmnz2, columns);
  reset_all_state();
}


// A column array too short for the map and the row list of the extended structure is given back and allocated
// again at exactly twice its entries, its length and the capacity told; the new entry then has its place in the
// structure, in the map into the permuted matrix, which stays a permutation, and in the image.
TEST_F(StepSolver, AColumnArrayTooShortForTheRowListIsAllocatedAgainAtTwiceTheEntries) {
  BlockMap map;
  const auto [row, column] = split_into_blocks(map, BlockPlace::above);
  ASSERT_NE(row, 0) << "the blocks of the system leave no position above them";
  const int ne = zgsim_state::lhsnz_pivot;
  record_new_entry(ne + 1, row, column);
  const std::vector<int> columns(zgmnz::eqcol.begin(), zgmnz::eqcol.begin() + ne + 1);
  zgmnz::eqcol.release();
  ASSERT_TRUE(zgmnz::eqcol.try_allocate({ne + 1}));
  std::ranges::copy(columns, zgmnz::eqcol.begin());
  zgmnz::mmnz2 = zgmnz::minmmnz = ne + 1;
  const int new_row = row;
  const int new_column = column;
  zgdebg::debg(94) = true;
  terminal();
  EXPECT_EQ(zgsim3m(map, {.recorded_at = ne, .count = 1, .inside = 0, .all_above = true}, status), ne + 1);
  const std::string output = terminal();
  ASSERT_FALSE(status.failed()) << status.text() << output;
  EXPECT_THAT(output, HasSubstr(" [Reallocated EQCOL to have size " + std::to_string(2 * (ne + 1)) + ".]"));
  EXPECT_THAT(output, HasSubstr("Checking new EQCOL values are a permutation"));
  EXPECT_EQ(zgmnz::eqcol.size(), 2 * (ne + 1));
  EXPECT_EQ(zgmnz::mmnz2, 2 * (ne + 1));
  EXPECT_EQ(zgmnz::minmmnz, std::min({zgmnz::mmnz, zgmnz::mmnz1, zgmnz::mmnz2}));
  EXPECT_EQ(zgsim_state::lhsnz_pivot, ne + 1);
  // The new entry is the last of its column, its value there, its row in the row list, its permuted row in the
  // image where the map points.
  const int slot = dqinc5::colptr(new_column + 1) - 1;
  EXPECT_EQ(dqinc5::colptr(dqinc1::totrow + 1), ne + 2);
  EXPECT_EQ(zgmnz::eqcoef(slot), 7.0f);
  EXPECT_EQ(zgmnz::eqcol(ne + 1 + slot), new_row);
  EXPECT_EQ(zgmnz::eqrow(std::abs(zgmnz::eqcol(slot))), dqinc5::ikeep1(new_row));
  reset_all_state();
}


// A line of the modification that cannot be written (here the name of the slow routine, under debug switch
// 90) ends the modification there: the structure, its column pointers and KEEP are as the comparison left them,
// and the count of the structure's entries is unchanged.
TEST_F(StepSolver, ALineOfTheModificationThatCannotBeWrittenEndsItBeforeAnythingMoves) {
  BlockMap map;
  const auto [row, column] = split_into_blocks(map, BlockPlace::above);
  ASSERT_NE(row, 0) << "the blocks of the system leave no position above them";
  const int ne = zgsim_state::lhsnz_pivot;
  record_new_entry(ne + 1, row, column);
  const int m = dqinc1::totrow;
  const std::vector<int> pointers(dqinc5::colptr.begin(), dqinc5::colptr.begin() + m + 1);
  const std::vector<float> values(zgmnz::eqcoef.begin(), zgmnz::eqcoef.begin() + ne);
  zgdebg::debg(90) = true;
  terminal();
  int row_list_start = -1;
  std::vector<int> keep;
  {
    const NearlyFullLog full(0, status);
    ASSERT_FALSE(status.failed()) << status.text();
    // KEEP as the modification reads it back, before anything of it moves.
    zgsim5a(zgsim_state::pivath, m, ne, true, status);
    ASSERT_FALSE(status.failed()) << status.text();
    keep.assign(dqinc5::ikeep1.begin(), dqinc5::ikeep1.end());
    row_list_start = zgsim3m(map, {.recorded_at = ne, .count = 1, .inside = 0, .all_above = true}, status);
  }
  const std::string shown = terminal();
  EXPECT_EQ(row_list_start, 0);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_THAT(shown, HasSubstr("ZGSIM3MI. LhsnzPivot="));
  EXPECT_EQ(zgsim_state::lhsnz_pivot, ne);
  EXPECT_EQ(std::vector<int>(dqinc5::colptr.begin(), dqinc5::colptr.begin() + m + 1), pointers);
  EXPECT_EQ(std::vector<float>(zgmnz::eqcoef.begin(), zgmnz::eqcoef.begin() + ne), values);
  EXPECT_EQ(std::vector<int>(dqinc5::ikeep1.begin(), dqinc5::ikeep1.end()), keep);
  status.clear();
  reset_all_state();
}


// The work arrays of the modification are taken from the heap: when one cannot be had, by new entry or by
// column, that is the routine's allocation failure, reported with its trace line, and nothing is thrown past it.
TEST_F(StepSolver, WorkArraysOfTheModificationThatCannotBeHadAreItsAllocationFailure) {
  struct Case {
    const char* what;
    std::size_t refused;  // bytes of the array refused, for one new entry in a system of three columns
  };
  const Case cases[] = {{"the values of the new entries", 2 * sizeof(float)},
                        {"the new entries of each column", 5 * sizeof(int)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockMap map;
    const auto [row, column] = split_into_blocks(map, BlockPlace::above);
    ASSERT_NE(row, 0) << "the blocks of the system leave no position above them";
    ASSERT_EQ(dqinc1::totrow, 3);
    const int ne = zgsim_state::lhsnz_pivot;
    record_new_entry(ne + 1, row, column);
    take_terminal();
    int row_list_start = -1;
    const allocations::Refusal refusal = allocations::refuse_allocation(c.refused, [&] {
      row_list_start = zgsim3m(map, {.recorded_at = ne, .count = 1, .inside = 0, .all_above = true}, status);
    });
    ASSERT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(row_list_start, 0);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM3M)"), 1) << shown;
    EXPECT_EQ(zgsim_state::lhsnz_pivot, ne);
    status.clear();
    reset_all_state();
  }
}


// Where the line that asks for a longer row array cannot be written, the move of the factorisation data ends
// there: the arrays keep their lengths and the routine that grows them is not begun.
TEST_F(StepSolver, TheRowArrayIsNotGrownWhenTheLineAskingForItCannotBeWritten) {
  constexpr std::string_view line = "[Increasing size of EQROW to at least ";
  BlockMap map;
  int ne = 0;
  // The system of the move above, with a row array cut down to the image of the pivot information.
  const auto prepare = [&] {
    int image = 0;
    cut_the_row_array_short_of_a_move(map, ne, image);
    take_terminal();
  };
  const NewEntries entries{.recorded_at = 0, .count = 1, .inside = 0, .all_above = true};
  prepare();
  const std::int64_t room = room_halfway_into(line, [&] {
    NewEntries sound = entries;
    sound.recorded_at = ne;
    EXPECT_GT(zgsim3m(map, sound, status), 0);
  }, status);
  ASSERT_GE(room, 0);
  reset_all_state();
  map = BlockMap{};
  prepare();
  const std::int64_t rows = zgmnz::mmnz;
  const std::int64_t coefficients = zgmnz::mmnz1;
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    NewEntries failing = entries;
    failing.recorded_at = ne;
    EXPECT_EQ(zgsim3m(map, failing, status), 0);
  }
  const std::string shown = terminal();
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const std::size_t full_at = shown.find("Is the disk full?");
  ASSERT_NE(full_at, std::string::npos) << shown;
  EXPECT_LT(shown.find(line), full_at) << shown;
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM3M)"), 1) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("ZGSVRAMNZ"))) << shown;
  EXPECT_EQ(zgmnz::mmnz, rows);
  EXPECT_EQ(zgmnz::mmnz1, coefficients);
  reset_all_state();
}

// The lines of the modification, those of its debug switches and those of the one-at-a-time insertion (debug
// switch 108) are made on the heap: memory refused for any of them, each allocation size in turn, is the
// allocation failure of the modification, traced once through it (the insertion's own line first), and no
// exception leaves it. Each case also reaches a line that a refusal fails.
TEST_F(StepSolver, EveryLineOfTheModificationWithoutMemoryIsItsAllocationFailure) {
  enum class Layout { sound, short_row_array, short_column_array };
  const struct {
    const char* what;
    int debug;
    Layout layout;
  } cases[] = {{"row list cleared", 48, Layout::sound},
               {"structure printed", 93, Layout::sound},
               {"map checked", 94, Layout::sound},
               {"time reported", 104, Layout::sound},
               {"first entries checked", 151, Layout::sound},
               {"one at a time", 108, Layout::sound},
               {"row array grown", 0, Layout::short_row_array},
               {"column array made again", 0, Layout::short_column_array}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int failed = 0;
    for (std::size_t size = 1; size <= 600; ++size) {
      BlockMap map;
      int ne = 0;
      if (c.layout == Layout::short_row_array) {
        int image = 0;
        cut_the_row_array_short_of_a_move(map, ne, image);
        if (HasFatalFailure()) return;
      } else {
        const auto [row, column] = split_into_blocks(map, BlockPlace::above);
        ASSERT_NE(row, 0) << "the blocks of the system leave no position above them";
        ne = zgsim_state::lhsnz_pivot;
        record_new_entry(ne + 1, row, column);
        if (c.layout == Layout::short_column_array) {
          const std::vector<int> columns(zgmnz::eqcol.begin(), zgmnz::eqcol.begin() + ne + 1);
          zgmnz::eqcol.release();
          ASSERT_TRUE(zgmnz::eqcol.try_allocate({ne + 1}));
          std::ranges::copy(columns, zgmnz::eqcol.begin());
          zgmnz::mmnz2 = zgmnz::minmmnz = ne + 1;
        }
      }
      if (c.debug != 0) zgdebg::debg(c.debug) = true;
      take_terminal();
      int row_list_start = -1;
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        row_list_start =
            zgsim3m(map, {.recorded_at = ne, .count = 1, .inside = 0, .all_above = true}, status);
      });
      const std::string shown = terminal();
      if (refusal.used) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(refusal.thrown) << shown;
        if (status.failed()) {
          ++failed;
          EXPECT_EQ(row_list_start, 0);
          EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
          EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
          EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM3M)"), 1) << shown;
          const auto insertion = shown.find("(ERROR RETURN FROM ROUTINE: ZGSIM3MI)");
          if (insertion != std::string::npos) {
            EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM3MI)"), 1) << shown;
            EXPECT_LT(insertion, shown.find("(ERROR RETURN FROM ROUTINE: ZGSIM3M)")) << shown;
          }
        }
      }
      status.clear();
      reset_all_state();
    }
    EXPECT_GT(failed, 0);
  }
}

// The factors of a redone subinterval's first step are read back from the PWK file in the order written; a
// section whose KEEP mark is not "IKP1" is refused as a fault of the program, under its own status, and the
// step solver, which reads them, is the only routine of the trace.
TEST_F(StepSolver, TheFirstStepFactorsAreRefusedWithoutTheirKeepMark) {
  struct Case {
    const char* mark;
    const char* reason;
  };
  for (const Case& each : {Case{"IKP2", "E-Expect IKP1 here"}, Case{"MA48", "E-Expect IKP1 here"}}) {
    SCOPED_TRACE(each.mark);
    set_up();
    const int unit = zgun1.pwkun;
    const std::vector<int> rows{1, 2, 3};
    const std::vector<int> columns{1, 2, 3};
    ASSERT_EQ(OutputRecord().text("PIV1").write(unit), iostat::ok);
    ASSERT_EQ(OutputRecord().text("MA48").write(unit), iostat::ok);
    wr1i1b(unit, rows, 1, 3, status);
    wr1i1b(unit, columns, 1, 3, status);
    ASSERT_FALSE(status.failed()) << status.text();
    ASSERT_EQ(OutputRecord().text(each.mark).write(unit), iostat::ok);
    const Routine routine("ZGSIM", status);
    load_first_step_factors(routine, 3, 3, false);
    EXPECT_EQ(status.text(), each.reason);
    EXPECT_THAT(traced_routines(take_terminal()), ::testing::ElementsAre("ZGSIM"));
    status.clear();
    reset_all_state();
  }
}


// The factors read back for a redone subinterval's first step must be as many as their row indices.
TEST_F(StepSolver, TheFirstStepFactorsMustMatchTheirRowIndices) {
  for (const int factors : {3, 2}) {
    SCOPED_TRACE(factors);
    set_up();
    const int n = 3;
    const int unit = zgun1.pwkun;
    const std::vector<int> rows{1, 2, 3};
    std::vector<int> keep(6 * n + 2 + 3, 0);
    keep[6 * n + 4] = 1;  // one diagonal block
    const std::vector<float> values(static_cast<std::size_t>(factors), 1.0f);
    ASSERT_EQ(OutputRecord().text("PIV1").write(unit), iostat::ok);
    ASSERT_EQ(OutputRecord().text("MA48").write(unit), iostat::ok);
    wr1i1b(unit, rows, 1, 3, status);
    wr1i1b(unit, rows, 1, 3, status);
    ASSERT_EQ(OutputRecord().text("IKP1").write(unit), iostat::ok);
    wr1i1b(unit, keep, 1, static_cast<int>(keep.size()), status);
    wr1r1b(unit, values, 1, factors, status);
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    load_first_step_factors(Routine("ZGSIM", status), n, 3, false);
    const std::string output = take_terminal();
    if (factors == 3) {
      EXPECT_EQ(status.text(), "") << output;
      EXPECT_THAT(output, HasSubstr(" (Read LU decomposition from PWK file.)"));
    } else {
      EXPECT_EQ(status.text(), "E--TYPE: 1  POSITION: 8431") << output;
      EXPECT_THAT(traced_routines(output), ::testing::ElementsAre("TSTEQI", "ZGSIM"));
    }
    status.clear();
    reset_all_state();
  }
}

// The records of the PWK file are the step solver's own work: a fault in writing or reading them is traced
// once, by the step solver, after the routines it called, and by no routine of its own.
TEST_F(StepSolver, PivotRecordsThatFailAreTracedByTheStepSolverAlone) {
  struct Case {
    const char* what;
    void (*act)(const Routine&);
    const char* reason;  // none: the callee's
    std::vector<std::string> trace;
  };
  const int n = 3;
  const Case cases[] = {
      {"MA48 records with more diagonal blocks than rows",
       [](const Routine& routine) { write_pivot_records(routine, "PIV1", n, 3, false, false); },
       "E-NumDiagBlocks problem", {"ZGSIM"}},
      {"the first step's MA48 records with more diagonal blocks than rows",
       [](const Routine& routine) { write_first_step_records(routine, n, 3, false); }, "E-NumDiagBlocks problem",
       {"ZGSIM"}},
      {"MA28 records of a later pass on a PWK file without their header",
       [](const Routine& routine) { write_ma28_pivot_records(routine, false, n, false, false); }, nullptr,
       {"POSFIL", "ZGSIM"}},
      {"MA28 first step under another mark",
       [](const Routine& routine) {
         ASSERT_EQ(OutputRecord().text("PIV1").write(zgun1.pwkun), iostat::ok);
         ASSERT_EQ(OutputRecord().text("MA48").write(zgun1.pwkun), iostat::ok);
         load_first_step_factors28(routine, n, false);
       },
       "E-THEAD should be MA28", {"ZGSIM"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    set_up();
    dqinc5::ikeep1.fill(0);
    dqinc5::ikeep1(6 * n + 5) = n + 1;  // diagonal blocks
    zgsim_state::info[3] = 3;
    take_terminal();
    const Routine routine("ZGSIM", status);
    each.act(routine);
    ASSERT_TRUE(status.failed());
    if (each.reason != nullptr) {
      EXPECT_EQ(status.text(), each.reason);
    }
    EXPECT_EQ(traced_routines(take_terminal()), each.trace);
    status.clear();
    reset_all_state();
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The published refactorise that finds the store too small for the factors is reported as a failure when
// arrays may not be enlarged at run time; the store keeps its size.
TEST_F(StepSolver, ThePublishedRefactoriseShortOfRoomFailsWhenArraysMayNotGrow) {
  set_up("nnns", 21);
  zg48or.use_original = true;
  cd9077.can_grow = false;
  solve_pass(1, 2);
  EXPECT_EQ(status.text(), "E-Must increase MMNZ1 declared in the main program");
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("[Calling MA48B.]"));
  EXPECT_THAT(output, HasSubstr("(INFO(1) returned from MA48B has the value -3.)"));
  EXPECT_THAT(output, Not(HasSubstr("Redoing simulation")));
  EXPECT_EQ(zgmnz::mmnz, 21);
}

// The smallest size of the store for the factors is told after a new analysis, not after a refactorisation
// that only reuses the pivots.
TEST_F(StepSolver, TheSmallestSizeForTheFactorsIsToldOnlyAfterANewAnalysis) {
  set_up();
  solve_pass(1, 2);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_THAT(terminal(), testing::ContainsRegex(R"(\(Minimum size of MMNZ and MMNZ1 to allow LU decomposition by MA48 is [0-9]+\.\))"));
  solve_pass(2, 2, 1.5f);
  ASSERT_FALSE(status.failed()) << status.text();
  const std::string output = terminal();
  EXPECT_THAT(output, HasSubstr("(Calculating the LU decomposition reusing pivots.)"));
  EXPECT_THAT(output, Not(HasSubstr("Minimum size of MMNZ and MMNZ1")));
}

// Systems of several blocks, each given new entries above or inside its blocks at random places (none below
// a triangular block's diagonal): the modified pivot information factorises every one without a new analysis,
// the map into the permuted matrix stays a permutation, the equations are solved, and the slow insertion gives
// the same solutions.
TEST_F(StepSolver, RandomNewEntriesAboveAndInsideTheBlocksAreFactorisedWithTheOldPivots) {
  std::mt19937 random(20261280);
  int above_only = 0, with_inside = 0;
  for (int system = 0; system < 40; ++system) {
    // Blocks of one to four equations, each a cycle, the later blocks reaching back into earlier columns, the
    // rows and columns then numbered at random.
    const int n = 6 + static_cast<int>(random() % 9);
    std::vector<int> row_of(static_cast<std::size_t>(n) + 1), column_of(static_cast<std::size_t>(n) + 1);
    std::iota(row_of.begin() + 1, row_of.end(), 1);
    std::iota(column_of.begin() + 1, column_of.end(), 1);
    std::shuffle(row_of.begin() + 1, row_of.end(), random);
    std::shuffle(column_of.begin() + 1, column_of.end(), random);
    std::uniform_real_distribution<float> small(-1.0f, 1.0f);
    std::vector<SystemEntry> pattern;
    const auto there = [&pattern](int r, int c) {
      return std::ranges::any_of(pattern, [r, c](const SystemEntry& e) { return e.row == r && e.column == c; });
    };
    const auto add = [&](int i, int j, float value) {
      const int r = row_of[static_cast<std::size_t>(i)];
      const int c = j > n ? j : column_of[static_cast<std::size_t>(j)];
      if (!there(r, c)) pattern.push_back({r, c, value});
    };
    for (int first = 1; first <= n;) {
      const int last = std::min(n, first + static_cast<int>(random() % 4));
      for (int i = first; i <= last; ++i) {
        add(i, i, 4.0f + static_cast<float>(random() % 4));
        if (last > first) add(i, i == last ? first : i + 1, small(random));
        if (first > 1 && random() % 2 == 0) {
          add(i, 1 + static_cast<int>(random() % static_cast<unsigned>(first - 1)), small(random));
        }
        if (random() % 3 == 0) add(i, n + 1, small(random));
      }
      first = last + 1;
    }
    add(n, n + 1, 1.0f);
    std::vector<SystemEntry> added;
    std::vector<float> fast;
    for (const int debug : {0, 108}) {
      SCOPED_TRACE(testing::Message() << "system " << system << ", debug " << debug);
      base = pattern;
      set_up(std::string(static_cast<std::size_t>(n), 'n') + "s", 2000);
      if (debug != 0) zgdebg::debg(debug) = true;
      zgdebg::debg(94) = true;
      solve_pass(1, 4);
      solve_pass(2, 4);
      ASSERT_FALSE(status.failed()) << status.text();
      if (debug == 0) {
        BlockMap map;
        ASSERT_TRUE(build_block_map(n, map, status));
        std::vector<SystemEntry> candidates;
        for (int r = 1; r <= n; ++r) {
          for (int c = 1; c <= n; ++c) {
            if (there(r, c)) continue;
            const int pr = dqinc5::ikeep1(r);
            const int pc = map.permuted_column[static_cast<std::size_t>(c)];
            const BlockPlace place = map.place(pr, pc);
            if (place == BlockPlace::below) continue;
            const bool triangular = map.triangular[static_cast<std::size_t>(map.block[static_cast<std::size_t>(pr)])];
            if (place == BlockPlace::inside && pc <= pr && triangular) continue;
            candidates.push_back({r, c, small(random)});
          }
        }
        std::shuffle(candidates.begin(), candidates.end(), random);
        candidates.resize(std::min<std::size_t>(candidates.size(), 1 + random() % 6));
        added = candidates;
      }
      if (added.empty()) break;
      solve_pass(3, 4, 1.1f, added);
      ASSERT_FALSE(status.failed()) << status.text() << terminal();
      EXPECT_LT(largest_residual(0.25f), 1e-4f);
      const std::string output = terminal();
      EXPECT_THAT(output, Not(HasSubstr("[Calling MA48AG")));
      const bool kept_factors = output.find("(Calculating the LU decomposition reusing pivots.)") != output.npos;
      EXPECT_NE(kept_factors, output.find("[Calling MA48B with JOB=1 - partial reuse of pivots]") != output.npos);
      if (debug == 0) ++(kept_factors ? above_only : with_inside);
      std::vector<float> solutions;
      for (int i = 1; i <= n; ++i) solutions.push_back(dqinc5::cumcol(i, 1));
      solve_pass(4, 4, 0.9f, added);
      ASSERT_FALSE(status.failed()) << status.text();
      EXPECT_LT(largest_residual(0.25f), 1e-4f);
      for (int i = 1; i <= n; ++i) solutions.push_back(dqinc5::cumcol(i, 1));
      if (debug == 0) {
        fast = solutions;
      } else {
        EXPECT_EQ(solutions, fast);
      }
      reset_all_state();
    }
    reset_all_state();
  }
  // Both kinds of modification are met: new entries above the blocks only, and some inside them.
  EXPECT_GE(above_only, 5);
  EXPECT_GE(with_inside, 5);
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The step's messages, the texts of its numbers and the work lists of the routines it calls are made on the
// heap. Each allocation of a step refused in turn, at the first pass (an analysis) and at the second (the
// pivots reused), is the step solver's allocation failure, traced once through it and the completion of the
// system, and none comes out as std::bad_alloc.
TEST_F(StepSolver, EveryAllocationOfAStepIsTheStepSolversAllocationFailure) {
  const std::vector<SystemEntry> entries{{1, 1, 2.0f}, {1, 2, 1.0f}, {1, 4, -1.0f}, {2, 1, 1.0f}, {2, 2, 3.0f},
                                         {2, 3, 1.0f}, {3, 2, 1.0f}, {3, 3, 4.0f}, {3, 4, -2.0f}};
  for (const int pass : {1, 2}) {
    SCOPED_TRACE(pass);
    int refused = 0;
    for (std::size_t size = 1; size <= 600; ++size) {
      reset_all_state();
      status.clear();
      set_up();
      if (pass == 2) solve_pass(1, 2);
      ASSERT_FALSE(status.failed()) << status.text();
      zgpf1.kpass = context.kpass = pass;
      zgpf1.nsteps = zgpf1.npass = context.npass = 2;
      context.fstpas = pass == 1;
      zgprs(context, step, status);
      qvrew(e2wk.unit, status);
      fill(entries, 0, &step.ewk);
      ASSERT_FALSE(status.failed()) << status.text();
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgeqb(context, step, options, setup, status); });
      const std::string shown = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGEQB)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The messages, texts and lists of the LU work of a step are made on the heap, with the CPU reports of its
// stages. Each allocation refused in turn is an allocation failure: that of the analysis, traced through its
// own name and then the step solver's, or that of the step solver's own part of the work, traced once;
// nothing comes out of the LU work as std::bad_alloc.
TEST_F(StepSolver, EveryAllocationOfTheLuWorkIsAnAllocationFailureOfTheAnalysisOrOfTheStep) {
  const std::vector<SystemEntry> by_columns{{1, 1, 2.0f}, {2, 1, 1.0f}, {1, 2, 1.0f}, {2, 2, 3.0f},
                                            {3, 2, 1.0f}, {2, 3, 1.0f}, {3, 3, 4.0f}};
  const int lhsnz = static_cast<int>(by_columns.size());
  int failed = 0;
  int analysis_failed = 0;
  // Size 0 refuses nothing: the LU work that the refusals cut short, with its reports.
  for (std::size_t size = 0; size <= 512; ++size) {
    reset_all_state();
    status.clear();
    set_up();
    zgpf1.report_cpu = true;
    for (int k = 1; k <= lhsnz; ++k) {
      const SystemEntry& entry = by_columns[static_cast<std::size_t>(k - 1)];
      zgmnz::eqcoef(k) = entry.value;
      zgmnz::eqrow(k) = entry.row;
      zgmnz::eqcol(k) = entry.column;
    }
    for (const auto& [column, start] : {std::pair{1, 1}, {2, 3}, {3, 6}, {4, 8}})
      dqinc5::colptr(column) = start;
    ma48i(zgsim_state::cntl, zgsim_state::icntl);
    take_terminal();
    const Routine routine("ZGSIM", status);
    LuStep lu{.n = dqinc1::totrow, .lhsnz = lhsnz};
    // The step solver traces itself after the LU work when that failed.
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
      factorise_step(routine, lu, ReuseDecision{});
      routine.trace();
    });
    const std::string shown = take_terminal();
    SCOPED_TRACE(size);
    if (size == 0) {
      ASSERT_FALSE(status.failed()) << status.text();
      ASSERT_THAT(shown, HasSubstr("[CPU time for MA48A is"));
      continue;
    }
    EXPECT_FALSE(refusal.thrown);
    if (!refusal.used || !status.failed()) continue;
    ++failed;
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1) << shown;
    const int in_analysis = occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM5)");
    EXPECT_LE(in_analysis, 1) << shown;
    analysis_failed += in_analysis;
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(analysis_failed, 0);
}

// The solutions of a step are named and reported in texts and lines made on the heap. Each allocation of the
// solve refused in turn is an allocation failure of the solve of one column, traced through it and then the
// solve of all, or of the solve of all alone; nothing comes out of it as std::bad_alloc.
TEST_F(StepSolver, EveryAllocationOfTheSolutionsIsAnAllocationFailureOfTheirSolve) {
  int failed = 0;
  int column_failed = 0;
  for (std::size_t size = 0; size <= 512; ++size) {
    reset_all_state();
    status.clear();
    set_up();
    zgpf1.report_cpu = true;
    solve_pass(1, 1);
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgs3c(1, false, false, status); });
    const std::string shown = take_terminal();
    SCOPED_TRACE(size);
    if (size == 0) {
      ASSERT_FALSE(status.failed()) << status.text();
      ASSERT_THAT(shown, HasSubstr("(Cumulative solution obtained.)"));
      continue;
    }
    EXPECT_FALSE(refusal.thrown);
    if (!refusal.used || !status.failed()) continue;
    ++failed;
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGS3C)"), 1) << shown;
    const int in_column = occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGS1C)");
    EXPECT_LE(in_column, 1) << shown;
    column_failed += in_column;
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(column_failed, 0);
}

// The variation warning is not given during the approximate complementarity run while the step length in use
// is not that run's own (beyond 1.0001 times it or below 0.9999 times it), nor then after a change of state
// of a complementarity; it is given otherwise, and a release of the shared solve arrays after it keeps it.
TEST_F(StepSolver, TheVariationWarningFollowsTheApproximateRunAndSurvivesSharedMemory) {
  struct Case {
    bool share;
    bool approx;
    double length;
    bool changed;
    bool warned;
  };
  const Case cases[] = {{true, false, 1.0, false, true},     {false, true, 1.0, false, true},
                        {false, true, 1.0002, false, false}, {false, true, 0.9998, false, false},
                        {false, true, 1.00005, false, true}, {false, true, 1.0, true, false},
                        {false, false, 1.0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.share << c.approx << c.length << c.changed);
    reset_all_state();
    status.clear();
    set_up();
    zgmemwf::nzshm = c.share;
    solve_pass(1, 3);
    ASSERT_FALSE(status.failed()) << status.text();
    cplog1.approx_run = c.approx;
    cpdbl2.cpslen = 1.0;
    cpdbl3.step_length = c.length;
    cplog9.changed_last_step = c.changed;
    solve_pass(2, 3, 40.0f);
    ASSERT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(status.text() == "W-Variation in solutions between passes", c.warned) << status.text();
    EXPECT_EQ(terminal().find("Variation in endogenous values") != std::string::npos, c.warned);
  }
}

}  // namespace
}  // namespace yarv::test
