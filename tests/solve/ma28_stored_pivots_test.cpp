// Whether a step with MA28 may refactorise with the pivots that an earlier step stored on the work file.
#include <vector>

#include "files/files.h"
#include "solve/internal/step_lu28.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class Ma28StoredPivotsTest : public RunTest {
 protected:
  // The layout under one header: the header record, "MA28", four blanks and IDISP(1), then the factors.
  void store(std::string_view header, std::string_view mark, int first, int count) {
    unit = open_unit("pivots.pwk", "new", "unformatted");
    ASSERT_EQ(OutputRecord().text("PIV2").write(unit), iostat::ok);  // another header before it
    ASSERT_EQ(OutputRecord().text(header).write(unit), iostat::ok);
    ASSERT_EQ(OutputRecord().text(mark).write(unit), iostat::ok);
    ASSERT_EQ(OutputRecord().text("    ").integer(first).write(unit), iostat::ok);
    const std::vector<float> factors(static_cast<std::size_t>(count), 0.5f);
    wr1r1b(unit, factors, 1, count, status);
    ASSERT_FALSE(status.failed()) << status.text();
  }

  bool analyse_afresh(Ma28StoredPivots stored) {
    stored.unit = unit;
    stored.header = "PIV1";
    return zgsim4(stored, idisp, lunz, status);
  }

  int unit = 0;
  std::array<int, 2> idisp{-1, -1};
  int lunz = -1;
};

// At the first pass of the first calculation, without pivot reuse, or in a cycle that is not fresh, nothing
// is read: the work file here has no pivots at all.
TEST_F(Ma28StoredPivotsTest, WithoutPivotsToReuseNothingIsRead) {
  unit = open_unit("empty.pwk", "new", "unformatted");
  const struct {
    const char* name;
    Ma28StoredPivots stored;
  } cases[] = {
      {"first pass of the first calculation", {.kstepa = 1, .kmstsl = 1, .reuse_pivots = true}},
      {"pivot reuse off", {.kstepa = 2, .kmstsl = 1, .reuse_pivots = false}},
      {"a redone cycle", {.kstepa = 2, .kmstsl = 1, .reuse_pivots = true, .fresh_cycle = false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(analyse_afresh(c.stored));
    EXPECT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(idisp, (std::array<int, 2>{-1, -1}));
    EXPECT_EQ(lunz, -1);
  }
}

// The stored factors can be read back only when they fit below LICN + 1.
TEST_F(Ma28StoredPivotsTest, StoredFactorsAreReusedOnlyWhenTheyFit) {
  const int count = 40;
  // LICN two short, one short, then just long enough.
  const struct {
    int licn_plus_1;
    bool afresh;
  } cases[] = {{count - 1, true}, {count, true}, {count + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.licn_plus_1);
    store("PIV1", "MA28", 7, count);
    idisp = {-1, -1};
    EXPECT_EQ(analyse_afresh({.kstepa = 2, .reuse_pivots = true, .licn_plus_1 = c.licn_plus_1}), c.afresh);
    EXPECT_FALSE(status.failed()) << status.text();
    EXPECT_EQ(idisp, (std::array<int, 2>{7, count}));
    EXPECT_EQ(lunz, count);
    Status closing;
    close_and_free(unit, "delete", closing);
  }
}

// The work file is the step solver's own: another mark under the header is the program's fault.
TEST_F(Ma28StoredPivotsTest, AnotherMarkUnderTheHeaderIsAnInternalError) {
  store("PIV1", "MA48", 7, 3);
  analyse_afresh({.kstepa = 2, .reuse_pivots = true, .licn_plus_1 = 100});
  EXPECT_EQ(status.text(), "E--TYPE: 1  POSITION: 928");
  EXPECT_THAT(terminal(), HasSubstr("ROUTINE: ZGSIM4"));
}

// Memory refused for any request of the probe, on the way that reads the stored count and on the way that
// finds another mark, is its own allocation failure: its trace line once, and nothing thrown past it.
TEST_F(Ma28StoredPivotsTest, EveryAllocationIsItsOwnAllocationFailure) {
  for (const char* mark : {"MA28", "MA48"}) {
    SCOPED_TRACE(mark);
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      store("PIV1", mark, 7, 40);
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { analyse_afresh({.kstepa = 2, .reuse_pivots = true, .licn_plus_1 = 100}); });
      const std::string shown = take_terminal();
      Status closing;
      close_and_free(unit, "delete", closing);
      if (!refusal.used) continue;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      if (refusal.thrown || status.text() != "E-Insufficient memory") continue;
      ++refused;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSIM4)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test
