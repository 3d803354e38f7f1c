#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "exprs/exprs.h"
#include "extra/extra.h"
#include "extra/internal/reader.h"
#include "modeldesc/modeldesc.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// Coefficient 1 VAL(COM), coefficient 5 SCALE; variable 3 price(COM); file 3 a Header Array file, file 5
// text.
class ReadWriteWalk : public RunTest {
 public:
  ReadWriteWalk() {
    using namespace dqinc1;
    csnam = Array<FixedText<12>>(5);
    csnam(1) = "VAL", csnam(5) = "SCALE";
    cstp = Array<char>(5);
    cstp.fill('r');
    csnind = Array<int>(5);
    csnind(1) = 1;
    csstnp = Array<int>(5);
    csstnp.fill(1);
    csstn = Array<int>(1);
    csstn(1) = 2;
    csow = Array<bool>(5);
    csmpdm = Array<int>(5);
    csmpcd = Array<int>(5);
    vcnam = Array<FixedText<15>>(3);
    vcnam(3) = "price";
    vcnind = Array<int>(3);
    vcnind(3) = 1;
    vcstnp = Array<int>(3);
    vcstnp(3) = 1;
    vcstn = Array<int>(1);
    vcstn(1) = 2;
    vcstat = Array<char>(3);
    vcstat.fill('c');
    dqinc5::numst = 2;
    dqinc5::stnm = Array<FixedText<12>>(2);
    dqinc5::stelst = Array<char>(2);
    dqinc5::szub = Array<int>(2);
    dqinc5::sttp = Array<char>(2);
    dqinc5::sttp.fill('n');
    dqinc5::flfm = Array<char>(5);
    dqinc5::flfm(3) = 'h', dqinc5::flfm(5) = 't';
    dqinc5::fltoo = Array<FixedText<3>>(5);
    dqinc5::flspsp = Array<char>(5);
    unit = open_unit("extra.exs", "new", "unformatted");
  }

  ReadWriteWalk& token(std::string_view kind, int integer = 0, std::string_view characters = "") {
    records.resize(records.size() + 4);
    at += zbttk("MMREC", records, at, kind, integer, characters, status);
    records.resize(static_cast<std::size_t>(at - 1));
    return *this;
  }
  ReadWriteWalk& op(std::string_view word) { return token("op", 0, word); }
  ReadWriteWalk& index(int number) { return token("in", number); }

  StoredReadWrite stored(std::string_view type) {
    StoredReadWrite result;
    result.statement = 9;
    result.type = type;
    result.records = records;
    result.last = static_cast<int>(records.size());
    result.logical_files = 5;
    return result;
  }

  std::vector<std::string> written(const std::string& exs = "extra.exs") {
    close_and_free(unit, "keep", status);
    std::ifstream file(exs, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::string> result;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
      std::uint32_t length = 0;
      std::memcpy(&length, bytes.data() + at, 4);
      result.push_back(bytes.substr(at + 4, length));
      at += length + 8;
    }
    return result;
  }

  static int integer_at(const std::string& record, std::size_t offset) {
    std::int32_t value = 0;
    std::memcpy(&value, record.data() + offset, 4);
    return value;
  }

  // The statement of the given type walked to the file that `unit` holds, named `exs`, which is then closed:
  // what the file holds, empty when the walk failed or the file is too short for its statement record.
  std::string walked(std::string_view type, const std::string& exs) {
    zbcd3t(stored(type), unit, status);
    EXPECT_EQ(status.text(), "");
    close_and_free(unit, "keep", status);
    std::ifstream file(exs, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_GT(bytes.size(), kStatementRecord + 4 + 158);
    return status.failed() || bytes.size() <= kStatementRecord + 4 + 158 ? std::string() : bytes;
  }
  static constexpr std::size_t kStatementRecord = 14 + 18;  // after the start and action records

  // Four sets, and the subset relations given as (subset, big set), none of them post-simulation.
  static void four_sets_with_subsets(const std::vector<std::pair<int, int>>& relations) {
    dqinc5::numst = 4;
    dqinc5::stnm = Array<FixedText<12>>(4);
    dqinc5::stelst = Array<char>(4);
    dqinc5::szub = Array<int>(4);
    dqinc5::sttp = Array<char>(4);
    dqinc5::sttp.fill('n');
    const int count = static_cast<int>(relations.size());
    dqinc5::numss = dqinc5::mmnss = count;
    dqinc5::ssltsn = Array<int>(count);
    dqinc5::ssbgsn = Array<int>(count);
    dqinc5::sspostsim = Array<char>(count);
    dqinc5::sspostsim.fill('n');
    for (int r = 1; r <= count; ++r) {
      dqinc5::ssltsn(r) = relations[static_cast<std::size_t>(r - 1)].first;
      dqinc5::ssbgsn(r) = relations[static_cast<std::size_t>(r - 1)].second;
    }
  }

  // Walks the statement once for each allocation size up to `largest`, with the first allocation of that size
  // refused: nothing is thrown, and every refusal is this routine's own lack of memory, traced under its name.
  void expect_every_refusal_to_be_its_own_failure(const StoredReadWrite& statement, std::size_t largest) {
    int refused = 0;
    for (std::size_t size = 1; size <= largest; ++size) {
      SCOPED_TRACE(size);
      status.clear();
      take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zbcd3t(statement, unit, status); });
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used) continue;
      ++refused;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZBCD3T)"));
    }
    EXPECT_GT(refused, 0);
  }

  std::vector<TokenWord> records;
  int at = 1;
  int unit = 0;
};

TEST_F(ReadWriteWalk, AWriteOfAWholeCoefficientToAHeaderArrayFile) {
  op("BWRIT").op("rv").op("in").token("ar", 5).token("ln", 3).token("hd", 0, "ABCD");
  token("lg", 0, "Scale used.").op("EWRIT");
  ASSERT_EQ(status.text(), "");
  zbcd3t(stored("wr"), unit, status);
  ASSERT_EQ(status.text(), "");
  const std::vector<std::string> records_written = written();
  ASSERT_EQ(records_written.size(), 4u);
  EXPECT_EQ(records_written[1].substr(0, 6), "    wr");
  const std::string& record = records_written[2];
  EXPECT_EQ(record.substr(4, 1), "s");
  EXPECT_EQ(integer_at(record, 5), 5);
  EXPECT_EQ(integer_at(record, 13), 3);
  EXPECT_EQ(record.substr(21, 9), "hABCDABCD");
  EXPECT_EQ(integer_at(record, 30), 11);
  EXPECT_EQ(records_written[3], "    Scale used.");
}

// The walk, the argument ranges and the records written hold their lists and texts on the heap: whichever of
// their allocations is refused, that is this routine's allocation failure, under its name, and nothing comes
// out of it past that report.
TEST_F(ReadWriteWalk, ALackOfMemoryAnywhereInTheStatementIsItsOwnFailure) {
  op("BWRIT").op("rv").op("in").token("ar", 5).token("ln", 3).token("hd", 0, "ABCD");
  token("lg", 0, "Scale used.").op("EWRIT");
  ASSERT_EQ(status.text(), "");
  expect_every_refusal_to_be_its_own_failure(stored("wr"), 1024);
}

// The refusal of a variable substituted out of the model is written through the formatter, whose texts are made
// on the heap: a lack of memory for them is this routine's own failure too, not an exception out of it.
TEST_F(ReadWriteWalk, ALackOfMemoryInTheRefusalOfASubstitutedVariableIsItsOwnFailure) {
  dqinc1::vcstat(3) = 's';
  op("BWRIT").op("vv").op("in").token("ar", 3).token("ln", 5).op("EWRIT");
  ASSERT_EQ(status.text(), "");
  zbcd3t(stored("wr"), unit, status);
  EXPECT_EQ(status.text(), "E-Cannot write subbed out variable");
  EXPECT_THAT(take_terminal(), HasSubstr(R"(Sorry, cannot write or display values of variable "price")"));
  // Whatever request of the refusal is refused, no exception leaves the routine, its status is the lack of
  // memory or the refusal of the variable, and it is traced once.
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    SCOPED_TRACE(size);
    status.clear();
    take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zbcd3t(stored("wr"), unit, status); });
    EXPECT_FALSE(refusal.thrown);
    if (!refusal.used) continue;
    ++refused;
    const std::string said = take_terminal();
    EXPECT_THAT(status.text(), ::testing::AnyOf("E-Insufficient memory", "E-Cannot write subbed out variable"));
    std::size_t traces = 0;
    for (std::size_t at = said.find("(ERROR RETURN FROM ROUTINE: ZBCD3T)"); at != std::string::npos;
         at = said.find("(ERROR RETURN FROM ROUTINE: ZBCD3T)", at + 1))
      ++traces;
    EXPECT_EQ(traces, 1u) << said;
  }
  EXPECT_GT(refused, 0);
}

TEST_F(ReadWriteWalk, AReadWithAnAllQuantifierAndADisplayOfAVariable) {
  op("BREAD").op("ALL").index(1).token("st", 2).token("rv", 1).index(1).op("EALL").token("ln", 5).op("EREAD");
  ASSERT_EQ(status.text(), "");
  StoredReadWrite read = stored("rd");
  read.read_number = 12;
  zbcd3t(read, unit, status);
  ASSERT_EQ(status.text(), "");
  const std::vector<std::string> records_written = written();
  ASSERT_EQ(records_written.size(), 4u);
  EXPECT_EQ(records_written[2].substr(4, 1), "c");
  EXPECT_EQ(records_written[2].substr(25, 1), "t");
  EXPECT_EQ(records_written[2].substr(30, 4), "  12");
  EXPECT_EQ(records_written[3].size(), 12u);  // the tag, one argument value and the coefficient flag
}

TEST_F(ReadWriteWalk, StatementsOfTheWrongShape) {
  const struct {
    std::vector<std::pair<std::string, int>> parts;  // kind and integer; op parts give their word
    std::string_view type;
    std::string_view reason;
  } cases[] = {
      {{{"op:BREAD", 0}, {"ln", 3}}, "rd", "E-Expected AR, CS or ALL"},
      {{{"op:BDISP", 0}}, "rd", "E-Expected begin operator"},
      {{{"op:BREAD", 0}, {"ar", -3}}, "rd", "E-Unexpected CSNO"},
      {{{"op:BDISP", 0}, {"op:ALL", 1}, {"op:ALL", 1}, {"rv", 1}}, "ds", "E-Index is already active"},
      {{{"op:BDISP", 0}, {"ar", 5}, {"op:EREAD", 0}}, "ds", "E-Expected end operator"},
      {{{"op:BWRIT", 0}, {"op:xx", 0}}, "wr", "E-Unexpected TKOP for type of write: xx"},
      {{{"op:BREAD", 0}, {"ar", 5}, {"hd", 0}}, "rd", "E-Expecting a logical file name"},
      {{{"op:BREAD", 0}, {"ar", 5}}, "rd", "E-MAXPOS too small"},
      {{{"op:BDISP", 0}, {"op:ALL", 1}, {"op:ALL", 2}, {"op:ALL", 3}, {"op:ALL", 4}, {"op:ALL", 5},
        {"op:ALL", 6}, {"op:ALL", 7}, {"op:ALL", 8}, {"rv", 1}},
       "ds",
       "E-TPINSK too large"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    records.clear();
    at = 1;
    for (const auto& [kind, integer] : each.parts) {
      if (kind.starts_with("op:")) {
        op(kind.substr(3));
        if (kind == "op:ALL") index(integer).token("st", 2);
      } else {
        token(kind, integer, kind == "hd" ? "ABCD" : "");
      }
    }
    zbcd3t(stored(each.type), unit, status);
    EXPECT_EQ(status.text(), each.reason);
    status.clear();
  }
}

// An error of the part reader passes up through the walk's own part reader, then the walk.
TEST_F(ReadWriteWalk, AnErrorOfThePartReaderIsTracedThroughTheWalk) {
  op("BREAD");
  token("ar", 5, "");
  take_terminal();
  zbcd3t(stored("rd"), unit, status);
  EXPECT_EQ(status.text(), "E-MAXPOS too small");
  const std::string shown = take_terminal();
  const std::size_t part_reader = shown.find("(ERROR RETURN FROM ROUTINE: ZBNXT2)");
  const std::size_t walk = shown.find("(ERROR RETURN FROM ROUTINE: ZBCD3T)");
  ASSERT_NE(part_reader, std::string::npos) << shown;
  ASSERT_NE(walk, std::string::npos) << shown;
  EXPECT_LT(part_reader, walk);
}

// A READ with an ALL quantifier of a coefficient held out of the update needs the model compiler's routine: the
// start, action and statement records stay written, and the refusal is traced once through the code writer. The
// same READ of the whole coefficient is written in full.
TEST_F(ReadWriteWalk, AReadOfAHeldOutCoefficientOverItsArgumentsNeedsTheModelCompiler) {
  dqinc1::csow(1) = true;
  op("BREAD").op("ALL").index(1).token("st", 2).token("rv", 1).index(1).op("EALL").token("ln", 5).op("EREAD");
  ASSERT_EQ(status.text(), "");
  take_terminal();
  zbcd3t(stored("rd"), unit, status);
  EXPECT_EQ(status.text(), "E-Routine should not be called");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Subroutine 'ZBCDFA' should not be called in this setting."));
  const std::size_t stub = shown.find("(ERROR RETURN FROM ROUTINE: ZBCDFA)");
  const std::size_t writer = shown.find("(ERROR RETURN FROM ROUTINE: ZBCD3T)");
  ASSERT_NE(stub, std::string::npos) << shown;
  ASSERT_NE(writer, std::string::npos) << shown;
  EXPECT_LT(stub, writer);
  EXPECT_EQ(shown.find("(ERROR RETURN FROM ROUTINE: ZBCD3T)", writer + 1), std::string::npos) << shown;
  std::vector<std::string> records_written = written();
  ASSERT_EQ(records_written.size(), 3u);
  EXPECT_EQ(records_written[1].substr(0, 6), "    rd");
  EXPECT_EQ(records_written[2].substr(4, 1), "c");

  status.clear();
  records.clear();
  at = 1;
  op("BREAD").token("ar", 1).token("ln", 5).op("EREAD");
  unit = open_unit("whole.exs", "new", "unformatted");
  zbcd3t(stored("rd"), unit, status);
  EXPECT_EQ(status.text(), "");
  close_and_free(unit, "keep", status);
  std::ifstream file("whole.exs", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(bytes.size(), (6 + 8) + (10 + 8) + (154 + 4 + 8));  // start, action and statement records
}

// A fault found after the walk, in the ranges of the arguments, is traced once through the code writer.
TEST_F(ReadWriteWalk, AFaultInTheArgumentRangesIsTracedOnce) {
  op("BREAD").op("ALL").index(1).token("st", 1).token("rv", 1).index(1).op("EALL").token("ln", 5).op("EREAD");
  take_terminal();
  zbcd3t(stored("rd"), unit, status);
  EXPECT_EQ(status.text(), "E-Expect subset");  // the index ranges over set 1, no subset of set 2
  const std::string shown = take_terminal();
  const std::size_t writer = shown.find("(ERROR RETURN FROM ROUTINE: ZBCD3T)");
  ASSERT_NE(writer, std::string::npos) << shown;
  EXPECT_EQ(shown.find("(ERROR RETURN FROM ROUTINE: ZBCD3T)", writer + 1), std::string::npos) << shown;
}

// "el" after the kind of write asks for the values by elements, "in" by indexes: the mapping record of a
// coefficient with a mapping carries the letter.
TEST_F(ReadWriteWalk, TheSecondWriteTokenGivesTheWriteStyle) {
  dqinc1::csmpdm(5) = 2;
  const struct {
    std::string_view token;
    std::string_view style;
  } cases[] = {{"in", "i"}, {"el", "c"}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.token);
    records.clear();
    at = 1;
    unit = open_unit(concat("style-", each.token, ".exs"), "new", "unformatted");
    op("BWRIT").op("rv").op(each.token).token("ar", 5).token("ln", 3).token("hd", 0, "ABCD");
    token("lg", 0, "Scale used.").op("EWRIT");
    zbcd3t(stored("wr"), unit, status);
    ASSERT_EQ(status.text(), "");
    close_and_free(unit, "keep", status);
    std::ifstream file(concat("style-", each.token, ".exs"), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    // start record "    3t" (6 + 8 bytes), then the action record "    wm" and the statement number
    ASSERT_GT(bytes.size(), 14u + 18u + 8u);
    EXPECT_EQ(bytes.substr(14 + 4, 6), "    wm");
    EXPECT_EQ(bytes.substr(14 + 18 + 4 + 4, 1), each.style);
  }
}

// A display of a variable named without arguments keeps the starting file number and file kind.
TEST_F(ReadWriteWalk, ADisplayOfAWholeVariable) {
  op("BDISP").token("ar", -3).op("EDISP");
  zbcd3t(stored("ds"), unit, status);
  ASSERT_EQ(status.text(), "");
  const std::vector<std::string> records_written = written();
  ASSERT_EQ(records_written.size(), 3u);
  const std::string& record = records_written[2];
  EXPECT_EQ(record.substr(4, 1), "s");
  EXPECT_EQ(integer_at(record, 5), -3);                // the variable, as a display names it
  EXPECT_EQ(integer_at(record, 9), 1);                 // its one argument
  EXPECT_EQ(integer_at(record, 21), -2456);            // the file number as it started
  EXPECT_EQ(record.substr(25, 1), "?");                // the file kind as it started
  EXPECT_EQ(record.substr(43, 15), "price          ");  // a variable's name
}

// The walk over ALL quantifiers: the kind of write decides whether a variable part is the array or is
// passed over, and whatever part comes after the array closes an open ALL.
TEST_F(ReadWriteWalk, ArraysUnderAllQuantifiers) {
  const struct {
    std::string_view name;
    std::string_view type;
    std::string_view kind_of_write;  // empty for a READ
    std::string_view array_kind;     // the part before the array, passed over when a WRITE does not want it
    int array;
    std::string_view closing;
    std::string_view value_type;
    std::string_view name_written;
  } cases[] = {
      {"a write of a variable", "wr", "vv", "", 3, "EALL", "r", "price          "},
      {"a variable passed over", "wr", "rv", "vv", 1, "EALL", "r", "VAL            "},
      {"an end operator closes the ALL", "rd", "", "", 1, "EREAD", "r", "VAL            "},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    records.clear();
    at = 1;
    status.clear();
    const bool writing = each.type == "wr";
    const std::string exs = concat("all-", std::to_string(&each - cases), ".exs");
    unit = open_unit(exs, "new", "unformatted");
    op(writing ? "BWRIT" : "BREAD");
    if (writing) op(each.kind_of_write).op("in");
    op("ALL").index(1).token("st", 2);
    if (!each.array_kind.empty()) token(each.array_kind, 3).index(1);
    token(each.kind_of_write == "vv" ? "vv" : "rv", each.array).index(1);
    op(each.closing);
    if (writing) {
      token("ln", 3).token("hd", 0, "ABCD").token("lg", 0, "x").op("EWRIT");
    } else {
      token("ln", 5).op("EREAD");
    }
    ASSERT_EQ(status.text(), "");
    const std::string bytes = walked(each.type, exs);
    ASSERT_FALSE(bytes.empty());
    const std::string record = bytes.substr(kStatementRecord + 4, 158);
    EXPECT_EQ(record.substr(4, 1), "c");
    EXPECT_EQ(integer_at(record, 5), each.array);
    EXPECT_EQ(record.substr(38, 1), each.value_type);
    EXPECT_EQ(record.substr(43, 15), each.name_written);
    EXPECT_EQ(integer_at(record, 153) != 0, each.kind_of_write == "vv");  // the variable-write flag
  }
}

// A display under an ALL quantifier goes to no file once the quantifier is closed: file number 0, a blank
// file kind and header, a long name of length 1; a variable is named by its negative number.
TEST_F(ReadWriteWalk, ADisplayUnderAnAllQuantifier) {
  const struct {
    std::string_view kind;
    int array;
    int written_as;
    std::string_view name;
  } cases[] = {{"rv", 1, 1, "VAL            "}, {"vv", 3, -3, "price          "}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.kind);
    records.clear();
    at = 1;
    status.clear();
    const std::string exs = concat("display-", each.kind, ".exs");
    unit = open_unit(exs, "new", "unformatted");
    op("BDISP")
        .op("ALL")
        .index(1)
        .token("st", 2)
        .token(each.kind, each.array)
        .index(1)
        .op("EALL")
        .op("EDISP");
    ASSERT_EQ(status.text(), "");
    const std::string bytes = walked("ds", exs);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(14 + 4, 6), "    ds");
    const std::string record = bytes.substr(kStatementRecord + 4, 158);
    EXPECT_EQ(record.substr(4, 1), "c");
    EXPECT_EQ(integer_at(record, 5), each.written_as);
    EXPECT_EQ(integer_at(record, 17), 0);                  // the file number
    EXPECT_EQ(integer_at(record, 21), 0);                  // the second file number
    EXPECT_EQ(record.substr(25, 9), std::string(9, ' '));  // file kind, header and second header
    EXPECT_EQ(integer_at(record, 34), 1);                  // the long-name length
    EXPECT_EQ(record.substr(43, 15), each.name);
    EXPECT_EQ(integer_at(record, 153), 0);  // not a write of a variable
  }
}

// The chain of an index over a subset is searched among the relations that the caller counts in nssbfi: with
// set 3 in 4 (relation 1), 3 in 2 (relation 2) and 4 in 2 (relation 3), all three give the chain 1, 3; the
// first two give relation 2 alone.
TEST_F(ReadWriteWalk, TheSubsetChainsAreSearchedAmongTheRelationsTheCallerCounts) {
  four_sets_with_subsets({{3, 4}, {3, 2}, {4, 2}});
  const struct {
    int counted;
    std::vector<int> maps;
  } cases[] = {{3, {1, 3}}, {2, {2}}};
  close_and_free(unit, "keep", status);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.counted);
    records.clear();
    at = 1;
    const std::string exs = concat("counted-", std::to_string(each.counted), ".exs");
    unit = open_unit(exs, "new", "unformatted");
    op("BREAD").op("ALL").index(1).token("st", 3).token("rv", 1).index(1).op("EALL").token("ln", 5).op("EREAD");
    ASSERT_EQ(status.text(), "");
    nssbfi = each.counted;
    zbcd3t(stored("rd"), unit, status);
    ASSERT_EQ(status.text(), "");
    const std::vector<std::string> records_written = written(exs);
    ASSERT_EQ(records_written.size(), 4u);
    const std::string& maps = records_written[3];  // the subset-map record of one argument
    ASSERT_EQ(maps.size(), 12u + 12u + 4 * each.maps.size());
    EXPECT_EQ(records_written[2].substr(4, 1), "S");
    EXPECT_EQ(integer_at(maps, 16), std::ssize(each.maps));
    for (std::size_t k = 0; k < each.maps.size(); ++k) EXPECT_EQ(integer_at(maps, 20 + 4 * k), each.maps[k]);
  }
}

// A READ BY_ELEMENTS of a set mapping at one element of its domain, given by name: the name follows the array
// as a long-name part, the file and header follow it, and the instruction is the mapping read "me" with range
// kind "e", no subset maps and the element's name, from the caller's file, header and mapping.
TEST_F(ReadWriteWalk, AReadOfAMappingByElementsAtOneNamedElement) {
  dqinc1::csmpdm(1) = 2, dqinc1::csmpcd(1) = 1;
  dqinc5::stelst(2) = 'f';
  dqinc5::szub(2) = 3;
  op("BREAD").token("rv", 1).token("el", 2).token("st", 2).token("lg", 0, "gas").token("ln", 3);
  token("hd", 0, "MAPS").op("EREAD");
  ASSERT_EQ(status.text(), "");
  StoredReadWrite read = stored("rd");
  read.by_elements = 'e';
  read.read_file = 3;
  read.read_header = "RDHD";
  read.mapping = 1;
  zbcd3t(read, unit, status);
  ASSERT_EQ(status.text(), "");
  const std::vector<std::string> records_written = written();
  ASSERT_EQ(records_written.size(), 2u);
  EXPECT_EQ(records_written[0], "    me");
  const std::string& record = records_written[1];
  ASSERT_EQ(record.size(), 57u);
  EXPECT_EQ(integer_at(record, 4), 3);          // the caller's file
  EXPECT_EQ(record.substr(8, 4), "RDHD");       // and header
  EXPECT_EQ(integer_at(record, 12), 2);         // the domain
  EXPECT_EQ(integer_at(record, 16), 1);         // the codomain
  EXPECT_EQ(integer_at(record, 20), 1);         // the mapping
  EXPECT_EQ(integer_at(record, 24), 0);         // no subset maps
  EXPECT_EQ(record.substr(32, 1), "e");         // one element
  EXPECT_EQ(record.substr(45, 12), "gas         ");
}

// A part that cannot start the array is named on the terminal before the statement is refused.
TEST_F(ReadWriteWalk, AFileInPlaceOfTheArrayIsNamed) {
  op("BREAD").token("ln", 3);
  take_terminal();
  zbcd3t(stored("rd"), unit, status);
  EXPECT_EQ(status.text(), "E-Expected AR, CS or ALL");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr(R"(TKTP="ln")"));
  EXPECT_LT(shown.find(R"(TKTP="ln")"), shown.find("(ERROR RETURN FROM ROUTINE: ZBCD3T)"));
}


// The walk's index stack and arguments, and the subset maps of a mapping read, are lists on the heap too: a READ
// under an ALL quantifier over a subset, as a coefficient and as a set mapping BY_ELEMENTS, whichever of their
// allocations is refused, fails as this routine's own lack of memory, under its name.
TEST_F(ReadWriteWalk, ALackOfMemoryUnderAnAllQuantifierIsItsOwnFailure) {
  four_sets_with_subsets({{3, 4}, {4, 2}});
  nssbfi = 2;
  dqinc1::csmpdm(1) = 2, dqinc1::csmpcd(1) = 1;
  op("BREAD").op("ALL").index(1).token("st", 3).token("rv", 1).index(1).op("EALL").token("ln", 5).op("EREAD");
  ASSERT_EQ(status.text(), "");
  StoredReadWrite read = stored("rd");
  for (const char by_elements : {'n', 'e'}) {
    SCOPED_TRACE(by_elements);
    read.by_elements = by_elements;
    read.mapping = by_elements == 'e' ? 1 : 0;
    expect_every_refusal_to_be_its_own_failure(read, 256);
  }
}

// The arguments of a part come back from the part reader in a list of its own: without memory for that list, the
// part reader fails as a lack of memory, and its trace line comes before that of the code writer.
TEST_F(ReadWriteWalk, ALackOfMemoryForAPartsArgumentsIsTracedThroughThePartReader) {
  op("BREAD").op("ALL").index(1).token("st", 2).token("rv", 1).index(1).op("EALL").token("ln", 5).op("EREAD");
  ASSERT_EQ(status.text(), "");
  take_terminal();
  const allocations::Refusal refusal =
      allocations::refuse_allocation(sizeof(PartArgument), [&] { zbcd3t(stored("rd"), unit, status); });
  ASSERT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBNXT2)"));
  EXPECT_LT(shown.find("(ERROR RETURN FROM ROUTINE: ZBNXT2)"), shown.find("(ERROR RETURN FROM ROUTINE: ZBCD3T)"));
}

}  // namespace
}  // namespace yarv::test
