#include <tuple>

#include "frame/common/e2wk.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "tests/statements/toy_model.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

using Entry = std::tuple<float, int, int>;  // value, row, column
using Entries = std::vector<Entry>;

// A generic block of the variable price(COM,REG), by default in an equation over (COM,REG).
struct Block {
  std::string sign_and_kind = "-cf";
  std::string constant = {};
  int equation_loops = 2;
  int further_loops = 0;
  std::vector<int> loop_sets = {REG, COM};
  std::vector<int> variable_loops = {2, 1};
  std::vector<int> coefficient_loops = {2, 1};
};

class EquationEntries : public ToyModel {
 protected:
  // Eight columns: 2 is shocked and belongs to subtotal 1 of 2, 3 is exogenous, the others are endogenous.
  EquationEntries() {
    using namespace dqinc5;
    mmsbt = nsubto = 2;
    dmstsl = 3;
    allmnc(9, status);
    allmnr(9, status);
    all_mstsol(9, status);
    for (int column = 1; column <= 8; ++column) {
      shenv(column, 1) = column == 2 ? 's' : column == 3 ? 'x' : 'n';
      lhsmap(column) = 100 + column;
    }
    shenv(2, 2) = 's';
    xshock(2) = 10.0f;
    xshoc2(2) = 20.0f;
    xshoc3(2) = 30.0f;
    zgmnz::eqcoef = Array<float>(30);
    zgmnz::eqrow = zgmnz::eqcol = Array<int>(30);
    zgmnz::minmmnz = 30;
    e2wk.unit = open_unit("overflow", "new", "unformatted");
    shock_file.unit = open_unit("shocks", "new", "unformatted");
  }

  static Entries stored() {
    Entries entries;
    for (int k = 1; k <= std::min(zgmnz::eqnz, zgmnz::minmmnz); ++k) {
      entries.emplace_back(zgmnz::eqcoef(k), zgmnz::eqrow(k), zgmnz::eqcol(k));
    }
    return entries;
  }

  Entries on_file(int unit) {
    qvrew(unit, status);
    Entries entries;
    while (bytes_left(unit) > 0) {
      InputRecord record(unit);
      entries.push_back(Entry{record.real(), record.integer(), record.integer()});
    }
    return entries;
  }

  // Row 2 of a block that starts after row 1, with columns 1 to 5.
  void place_row() { zganz2({2, row_values, row_columns}, {1, 0}, counts, shock_file, status); }

  void build(const Block& block, char pass_flag = 'y', BlockOffsets offsets = {}) {
    next_case();
    zgmnz::eqnz = 0;
    write_block(block);
    zgcsm2({context.axsun, true, pass_flag, offsets, ssctp(VAL, status)}, shock_file, status);
  }

  // The two records of the block, at the start of the statement file, which is then rewound.
  void write_block(const Block& block) {
    add(OutputRecord::tagged().text("sf"));
    OutputRecord record = OutputRecord::tagged();
    record.text(block.sign_and_kind)
        .integer(static_cast<int>(block.constant.size()))
        .text(block.constant, 40);
    record.integer(block.equation_loops).integer(block.further_loops);
    record.integer(static_cast<int>(block.loop_sets.size())).integers(block.loop_sets);
    record.integer(PRICE).text("price", 15);
    for (const std::vector<int>& loops : {block.variable_loops, block.coefficient_loops}) {
      std::vector<int> sets{COM, REG};
      sets.resize(loops.size(), REG);
      record.integer(static_cast<int>(loops.size())).integers(loops).integers(sets);
    }
    add(record);
    rewind();
  }

  const std::vector<float> row_values{1.5f, 2.0f, 3.0f, 0.0f, 5.0f};
  const std::vector<int> row_columns{1, 2, 3, 4, 5};
  BlockCounts counts;
  ShockEntryFile shock_file;
};

TEST_F(EquationEntries, SortsARowByColumnStatus) {
  dqinc1::fmrhsc = shock_file.strhs = true;
  zgpf1.kpass = 1;
  zgpf1.nmstsl = 2;
  place_row();
  EXPECT_EQ(stored(), (Entries{{1.5f, 3, 101}, {5.0f, 3, 105}}));
  EXPECT_EQ(on_file(shock_file.unit), (Entries{{2.0f, 3, 2}}));
  EXPECT_EQ(std::tuple(counts.lhs, counts.shocks, shock_file.records), std::tuple(2, 1, 1));

  // Only the first step fills the right-hand sides of the other calculations.
  zgpf1.kpass = 2;
  place_row();
  using namespace dqinc5;
  EXPECT_THAT((std::array{cumcol(3, 1), cumcol(3, 2), cumcol(3, 3)}), ElementsAre(40.0f, 40.0f, 0.0f));
  EXPECT_THAT(
      (std::array{mstsol(3, 1, 2), mstsol(3, 2, 2), mstsol(3, 3, 2), mstsol(3, 1, 1), mstsol(3, 1, 3)}),
      ElementsAre(40.0f, 40.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(EquationEntries, UnsortedEntriesKeepTheirColumnsAndOverflowToTheWorkFile) {
  dqinc1::kzc = true;
  zgmnz::minmmnz = 3;
  place_row();
  EXPECT_EQ(zgmnz::eqnz, 5);
  EXPECT_EQ(stored(), (Entries{{1.5f, 3, 1}, {2.0f, 3, 2}, {3.0f, 3, 3}}));
  EXPECT_EQ(on_file(e2wk.unit), (Entries{{0.0f, 3, 4}, {5.0f, 3, 5}}));
}

// An entry beyond the capacity that its work file does not take stops the block through the write report; a
// computed row also says how far the count had got, a generic block does not.
TEST_F(EquationEntries, AWorkFileThatRefusesAnEntryStopsTheBlock) {
  const struct {
    bool generic;
    const char* trace;
    bool count_shown;
  } cases[] = {{false, "ZGANZ2", true}, {true, "ZGCSM2", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    next_case();
    zgmnz::eqnz = 0;
    zgmnz::minmmnz = 3;
    open_unit(concat("refusing", c.trace), "new", "unformatted");
    e2wk.unit = open_unit(concat("refusing", c.trace), "old", "unformatted");  // opened for reading only
    if (c.generic) {
      build({});
    } else {
      place_row();
    }
    EXPECT_EQ(status.text(), "E-WRITE ERROR");
    const std::string said = terminal();
    EXPECT_EQ(said.find("At write error, TOTNZ=4 (may not be quite up-to-date)") != std::string::npos,
              c.count_shown)
        << said;
    EXPECT_THAT(said, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")")));
    EXPECT_EQ(zgmnz::eqnz, 4);
  }
}

// The work files are written through a buffer that grows with them. Memory refused for it is no write error
// (no "disk full", no count of the entries so far) but the placing routine's own allocation failure, traced
// once under its name. Every allocation of 1 to 512 bytes is refused in turn, with work files that start
// empty, for entries beyond the capacity and for the records of shocked entries, placed from a computed row
// and from a generic block.
TEST_F(EquationEntries, NoMemoryForAWorkFileIsThePlacingRoutinesAllocationFailure) {
  const struct {
    bool generic;
    bool shock_records;
    const char* trace;
  } cases[] = {
      {false, false, "ZGANZ2"}, {false, true, "ZGANZ2"}, {true, false, "ZGCSM2"}, {true, true, "ZGCSM2"}};
  dqinc1::fmrhsc = true;
  int files = 0;
  for (const auto& c : cases) {
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(concat(c.trace, c.shock_records ? " shock records, " : " beyond the capacity, ",
                          std::to_string(size)));
      next_case();
      const std::string name = std::to_string(++files);
      e2wk.unit = open_unit(concat("overflow", name), "new", "unformatted");
      shock_file.unit = open_unit(concat("shocks", name), "new", "unformatted");
      shock_file.strhs = c.shock_records;
      zgmnz::minmmnz = c.shock_records ? 30 : 0;
      zgmnz::eqnz = 0;
      if (c.generic) write_block({});
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        if (c.generic) {
          zgcsm2({context.axsun, true, 'y', {}, ssctp(VAL, status)}, shock_file, status);
        } else {
          place_row();
        }
      });
      const std::string said = terminal();
      for (const int unit : {e2wk.unit, shock_file.unit}) {
        Status closing;
        close_and_free(unit, "delete", closing);
      }
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory") << said;
      EXPECT_THAT(said, Not(HasSubstr("ERROR during write"))) << said;
      EXPECT_THAT(said, Not(HasSubstr("At write error"))) << said;
      EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", c.trace, ")")), 1) << said;
    }
    EXPECT_GT(refused, 0) << c.trace;
  }
}

TEST_F(EquationEntries, CountStopsAtTheLargestInteger) {
  zgmnz::eqnz = machine::max_int - 1;
  place_row();
  EXPECT_EQ(status.text(), "E-MMNZ too large");
  EXPECT_THAT(terminal(), HasSubstr("in the Equations Matrix"));
}

// The reports of a row that cannot be placed (a count past the largest integer, the count at a write error)
// are lines made on the heap. Memory refused for any of them is the allocation failure of the routine that
// writes it, traced once with the placing routine's line, and nothing leaves the row as std::bad_alloc.
TEST_F(EquationEntries, NoMemoryForTheReportOfARowIsAnAllocationFailureTracedThroughTheRow) {
  const struct {
    const char* what;
    bool sorted;
    bool write_error;
    const char* shown;
    std::vector<const char*> traced;
  } cases[] = {
      {"a count past the largest integer", false, false, "in the Equations Matrix", {"ZGNZTL", "ZGANZ2"}},
      {"a count past the largest integer on the LHS", true, false, "on the LHS", {"ZGNZTL", "ZGANZ2"}},
      {"a work file that refuses an entry", false, true, "At write error, TOTNZ=4", {"ZGANZ2"}},
  };
  int files = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dqinc1::fmrhsc = c.sorted;
    const auto prepare = [&] {
      next_case();
      zgmnz::eqnz = c.write_error ? 0 : machine::max_int - 1;
      zgmnz::minmmnz = c.write_error ? 3 : 30;
      e2wk.used = c.write_error;  // a count past the largest integer then asks for no record
      const std::string name = concat("refusing", std::to_string(++files));
      e2wk.unit = open_unit(name, "new", "unformatted");
      if (c.write_error) {
        Status closing;
        close_and_free(e2wk.unit, "keep", closing);
        e2wk.unit = open_unit(name, "old", "unformatted");  // opened for reading only
      }
      terminal();
    };
    const auto close_work_file = [&] {
      Status closing;
      close_and_free(e2wk.unit, "delete", closing);
    };
    prepare();
    place_row();
    close_work_file();
    ASSERT_TRUE(status.failed());
    ASSERT_THAT(terminal(), HasSubstr(c.shown));
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      SCOPED_TRACE(size);
      prepare();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { place_row(); });
      const std::string said = terminal();
      close_work_file();
      if (!refusal.used) continue;
      ++refused;
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      // A refusal inside the write error's own report cuts the report short; the error stays.
      if (status.text() != "E-Insufficient memory") continue;
      std::vector<std::string> expected(c.traced.begin(), c.traced.end());
      const std::vector<std::string> traced = traced_routines(said);
      // The routines it calls (the manual reference's) may trace their own lines first.
      EXPECT_TRUE(traced.size() >= expected.size() &&
                  std::equal(expected.begin(), expected.end(), traced.end() - std::ssize(expected)))
          << said;
      for (const char* routine : c.traced) {
        EXPECT_EQ(occurrences(said, concat("(ERROR RETURN FROM ROUTINE: ", routine, ")")), 1) << said;
      }
    }
    EXPECT_GT(refused, 0);
  }
}

TEST_F(EquationEntries, GenericBlockNumbersRowsWithTheFirstArgumentFastest) {
  val()[2] = 0.0f;
  build({}, 'y', {1, 2});
  EXPECT_EQ(stored(), (Entries{{-1.0f, 2, 3}, {-2.0f, 3, 4}, {-4.0f, 5, 6}, {-5.0f, 6, 7}, {-6.0f, 7, 8}}));
}

TEST_F(EquationEntries, GenericBlockSumsOverFurtherIndicesAndFixesElements) {
  build({.sign_and_kind = "+co",
         .constant = "2.5",
         .equation_loops = 1,
         .further_loops = 1,
         .loop_sets = {NUM, COM},
         .variable_loops = {2, -2},
         .coefficient_loops = {}});
  EXPECT_EQ(stored(),
            (Entries{{2.5f, 1, 4}, {2.5f, 1, 5}, {2.5f, 1, 6}, {2.5f, 2, 4}, {2.5f, 2, 5}, {2.5f, 2, 6}}));
}

// The block's echo line that the LOG does not take fails the block through the line's own writer.
TEST_F(EquationEntries, AGenericBlockEchoThatCannotBeWrittenIsTracedThroughItsWriter) {
  dqinc1::echo1 = true;
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed()) << status.text();
  terminal();
  build({});
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const std::vector<std::string> traced = traced_routines(terminal());
  EXPECT_THAT(traced, ElementsAre("QVTOW", "QVTOG", "QVTO1", "ZGCSM2"));
  EXPECT_EQ(zgmnz::eqnz, 0);
}

TEST_F(EquationEntries, GenericBlockSortsAndEchoesItsCounts) {
  dqinc1::fmrhsc = dqinc1::echo1 = true;
  build({});
  EXPECT_EQ(dqinc5::cumcol(2, 1), -20.0f);
  EXPECT_THAT(terminal(), HasSubstr("Submatrix for variable 'price'"));
  EXPECT_THAT(terminal(), HasSubstr("(There are 4 nonzeros on the LHS and 1 corresponding to shocks.)"));

  build({}, 'n');
  EXPECT_EQ(zgmnz::eqnz, 0);
  EXPECT_TRUE(all_records_consumed());

  build({}, 'y', {5, 0});
  EXPECT_EQ(status.text(), "E-Submatrix lies outside the equation system");
}

// With zeros kept, a shocked entry of value 0 counts as a shock in a generic block but not in a computed row; a
// generic block records a shocked entry only when its shock is not 0 either.
TEST_F(EquationEntries, ShockedEntriesOfGenericBlocksAreCountedAndRecordedTheirOwnWay) {
  dqinc1::fmrhsc = dqinc1::kzc = dqinc1::echo1 = shock_file.strhs = true;
  const struct {
    const char* what;
    float value, shock;
    int row_shocks, row_records;
    int block_records;
  } cases[] = {{"a zero entry", 0.0f, 10.0f, 0, 0, 0}, {"a zero shock", 2.0f, 0.0f, 1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    counts = {};
    shock_file.records = 0;
    dqinc5::xshock(2) = c.shock;
    const std::vector<float> values{c.value};
    const std::vector<int> columns{2};
    zganz2({1, values, columns}, {}, counts, shock_file, status);
    EXPECT_EQ(std::tuple(counts.shocks, shock_file.records), std::tuple(c.row_shocks, c.row_records));

    shock_file.records = 0;
    val()[1] = -c.value;  // the block enters the coefficient negated, at column 2
    build({});
    EXPECT_THAT(terminal(), HasSubstr("(There are 4 nonzeros on the LHS and 1 corresponding to shocks.)"));
    EXPECT_EQ(shock_file.records, c.block_records);
  }
}

TEST_F(EquationEntries, AGenericBlockCutShortGivesTheTwoLineReadReport) {
  struct Case {
    bool with_description;
    const char* reason;
    const char* second_line;
  };
  for (const Case& cut : {Case{false, "E--END OF FILE DURING READ", "a read statement from unit number"},
                          Case{true, "E--READ ERROR", "(IOSTAT value is"}}) {
    next_case();
    add(OutputRecord::tagged().text("sf"));
    if (cut.with_description) add(OutputRecord::tagged().text("+cf"));
    rewind();
    zgcsm2({context.axsun, true, 'y', {}, ssctp(VAL, status)}, shock_file, status);
    EXPECT_EQ(status.text(), cut.reason);
    const std::string said = terminal();
    EXPECT_THAT(said, HasSubstr(cut.second_line));
    EXPECT_THAT(said, Not(HasSubstr("File is:"))) << said;
  }
}

TEST_F(EquationEntries, FaultyDescriptionsPlaceNothing) {
  const char* variable = "E-Arguments of the variable do not fit its sets";
  const char* coefficient = "E-Arguments of the coefficient do not fit its array";
  const std::pair<Block, const char*> cases[] = {
      {{.further_loops = 1}, "E-NALL problem"},
      {{.equation_loops = 5, .loop_sets = {REG, REG, REG, REG, REG}}, "E-MMALL too small"},
      {{.variable_loops = std::vector<int>(8, 1)}, "E-VCNIND/CSNIND problem"},
      {{.loop_sets = {REG, 6}}, "E-Set number out of range"},
      {{.sign_and_kind = "*cf"}, "E-Unexpected SIGN"},
      {{.sign_and_kind = "+co", .constant = "one"}, "E-Conversion to real failed"},
      // The constant's text is converted before the block's sign is looked at.
      {{.sign_and_kind = "*co", .constant = "one"}, "E-Conversion to real failed"},
      {{.sign_and_kind = "*co", .constant = "1"}, "E-Unexpected SIGN"},
      {{.variable_loops = {1, 2}}, variable},
      {{.variable_loops = {3, 1}}, variable},
      {{.variable_loops = {-4, 1}}, variable},
      {{.coefficient_loops = {0, 1}}, coefficient},
      {{.coefficient_loops = {2}}, coefficient}};
  for (const auto& [block, reason] : cases) {
    build(block);
    EXPECT_EQ(status.text(), reason);
    EXPECT_EQ(zgmnz::eqnz, 0) << reason;
  }
}

}  // namespace
}  // namespace yarv::test
