/*
 * Checks, byte by byte, the record that write_mapping_read puts out for the read of a set mapping,
 * and the texts it leaves when it refuses one. The fixture fills the global model arrays,
 * written() runs the writer on a scratch file and hands back one payload, and integer_at() picks
 * integers out of it. That payload is 57 bytes plus 4 for each subset map, so the fields behind
 * the maps move as maps are added. Calls within a test share one status, so an expected error is
 * cleared before the next call.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// Coefficient 1 MAP maps set 1 DOM to set 2 CODOM; set 3 PART is a subset of DOM.
class MappingReads : public RunTest {
 protected:
  MappingReads() {
    dqinc1::csnam = Array<FixedText<12>>(1);
    dqinc1::csnam(1) = "MAP";
    dqinc1::csmpdm = Array<int>(1);
    dqinc1::csmpcd = Array<int>(1);
    dqinc1::csmpdm(1) = 1, dqinc1::csmpcd(1) = 2;
    dqinc5::stnm = Array<FixedText<12>>(3);
    dqinc5::stnm(3) = "PART";
    dqinc5::sttp = Array<char>(3);
    dqinc5::sttp.fill('n');
  }

  // Returns the payload of the second record, or an empty string when the file holds fewer than 22
  // bytes. Each record has a 4-byte length word on both sides: the first, with 6 bytes of payload,
  // takes 14, so the second payload starts at 14 + 4 = 18. Those 18 bytes and the closing length
  // word make the 22 taken off.
  std::string written(const InstructionDescription& statement, const WalkedArguments& walked,
                      std::string_view element = "") {
    const int unit = open_unit("read.exs", "new", "unformatted");
    write_mapping_read({1, 4, "MAPS", element}, statement, walked, unit, status);
    close_and_free(unit, "keep", status);
    std::ifstream file("read.exs", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    // Each call opens this same name as new, so the file has to be gone before the next call.
    std::filesystem::remove("read.exs");
    return bytes.size() < 14 + 8 ? "" : bytes.substr(18, bytes.size() - 22);
  }

  static int integer_at(const std::string& record, std::size_t offset) {
    std::int32_t value = 0;
    std::memcpy(&value, record.data() + offset, 4);
    return value;
  }
};

TEST_F(MappingReads, AWholeMappingASubsetOfItsDomainAndOneElement) {
  std::string record = written({.type = "rd", .array = 1}, {});
  ASSERT_EQ(record.size(), 57u);
  EXPECT_EQ(integer_at(record, 4), 4);
  EXPECT_EQ(record.substr(8, 4), "MAPS");
  EXPECT_EQ(integer_at(record, 12), 1);
  EXPECT_EQ(integer_at(record, 16), 2);
  EXPECT_EQ(integer_at(record, 20), 1);
  EXPECT_EQ(integer_at(record, 24), 0);
  // With a map count of 0 at offset 24, the set that is read over follows directly at 28: here the
  // whole domain, set 1.
  EXPECT_EQ(integer_at(record, 28), 1);
  EXPECT_EQ(record.substr(32, 25), std::string(25, ' '));

  InstructionDescription subset{.type = "rd", .array = 1, .form = 'S'};
  subset.range_sets[0] = 3;
  subset.subset_maps = {5};
  record = written(subset, {{{1, 3}}, {{'i', 1, 0}}});
  ASSERT_EQ(record.size(), 61u);
  EXPECT_EQ(integer_at(record, 24), 1);
  // The maps stand in front of the set: map 5 takes offset 28 and pushes set 3 to 28 + 4 = 32 and
  // the text fields to 36, which makes 57 + 4 = 61 bytes.
  EXPECT_EQ(integer_at(record, 28), 5);
  EXPECT_EQ(integer_at(record, 32), 3);
  EXPECT_EQ(record.substr(36, 5), "nPART");

  record = written({.type = "rd", .array = 1, .form = 'c'}, {{}, {{'e', 2, 1}}}, "gas");
  ASSERT_EQ(record.size(), 57u);
  EXPECT_EQ(record[32], 'e');
  // The element name takes the last 12 of the 57 bytes, padded with blanks.
  EXPECT_EQ(record.substr(45, 12), "gas         ");
  EXPECT_EQ(status.text(), "");
}

TEST_F(MappingReads, TooManySubsetMapsAndFaultsOfTheParser) {
  InstructionDescription deep{.type = "rd", .array = 1, .form = 'S'};
  deep.range_sets[0] = 3;
  deep.subset_maps = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(written(deep, {}), "");
  EXPECT_EQ(status.text(), "E-Too many set mappings");
  EXPECT_THAT(take_terminal(),
              HasSubstr("\n  At present subset nesting level when reading a mapping\n   BY_ELEMENTS is at most 6. "
                        "Read of values of MAP for\n    argument values in the set PART requires 7 subset maps.\n"
                        "   Cannot read this - suggest adding subset statements\n to reduce number of subset maps.\n"
                        "  \n   (ERROR RETURN FROM ROUTINE: ZBCD3T)\n   (E-Too many set mappings)\n"));
  status.clear();
  // Six maps are the most that is accepted, and add 6 * 4 = 24 bytes.
  deep.subset_maps.pop_back();
  EXPECT_EQ(written(deep, {}).size(), 57u + 24);
  const struct {
    InstructionDescription statement;
    WalkedArguments walked;
    std::string_view reason;
  } cases[] = {
      {{.form = 'c'}, {}, "E-Unexpected NIE for read mapping by elements"},
      {{.form = 'c'}, {{{1, 3}}, {{'i', 1, 0}}}, "E-Unexpected STNISK(1) map by elements"},
      {{.form = 'c'}, {{}, {{'x', 1, 0}}}, "E-Unexpected INEL(1) map by elements: x"},
      {{.form = 'q'}, {}, "E-Unexpected ACTP for reading mapping: q"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    status.clear();
    written(each.statement, each.walked);
    EXPECT_EQ(status.text(), each.reason);
  }
}


// The refusal's two messages are written as messages of two pieces each: a message that cannot be written (to a
// LOG file that cannot take it) is traced through their writer, and the run stops at the next one.
TEST_F(MappingReads, AMessageOfTheRefusalThatCannotBeWrittenIsTracedThroughItsWriter) {
  InstructionDescription deep{.type = "rd", .array = 1, .form = 'S'};
  deep.range_sets[0] = 3;
  deep.subset_maps = {1, 2, 3, 4, 5, 6, 7};
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  bool stopped = false;
  try {
    // The stop is an exception that passes through written(), so it has to be caught here for the
    // terminal text to be examined.
    written(deep, {});
  } catch (const OrderlyStop&) {
    stopped = true;
  }
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: QVTOG)\n   (ERROR RETURN FROM ROUTINE: QVTO2)\n"));
  // The second message, written while the first one's write error stands, stops the run with that error.
  EXPECT_TRUE(stopped);
  EXPECT_THAT(shown,
              HasSubstr(" (Stopping because QVTOG called in a fatal error situation.)\n E-WRITE ERROR in QVTOW\n"));
}
}  // namespace
}  // namespace yarv::test
