/*
 * Checks the records that write_read_write_instruction puts out for READ, WRITE and DISPLAY
 * statements, and how many of them are already in the file when a statement is refused. The
 * fixture describes a small model in global arrays and opens a unit; a test fills an
 * InstructionDescription, calls the writer, and then gets the payloads from records(). A statement
 * gives a start record, an action record and a statement record of 154 + 4n bytes for n arguments,
 * followed by others that depend on its kind. records() closes the unit, so a test that goes on
 * writing has to open another file and set file_name to match.
 */
#include <cstring>
#include <fstream>
#include <iterator>

#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// Coefficient 1 VAL(COM,REG), real; coefficient 2 CUBE(COM,REG,NUM), integer; coefficient 3 MAP(COM), a
// mapping from set 1 to set 2; variable 1 price(COM), condensed, and variable 2 gone, substituted out.
class ReadWriteInstructions : public RunTest {
 protected:
  ReadWriteInstructions() {
    using namespace dqinc1;
    csnam = Array<FixedText<12>>(3);
    csnam(1) = "VAL", csnam(2) = "CUBE", csnam(3) = "MAP";
    cstp = Array<char>(3);
    cstp(1) = 'r', cstp(2) = 'i', cstp(3) = 'i';
    csnind = Array<int>(3);
    csnind(1) = 2, csnind(2) = 3, csnind(3) = 1;
    csstnp = Array<int>(3);
    // csstnp gives the place in csstn where a coefficient's argument sets begin, and csnind how
    // many there are. VAL has places 1 and 2 (sets 1, 2), CUBE places 3 to 5 (sets 1, 2, 3) and
    // MAP place 6 (set 1).
    csstnp(1) = 1, csstnp(2) = 3, csstnp(3) = 6;
    csstn = Array<int>(6);
    for (const auto& [at, set] : {std::pair{1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 3}, {6, 1}}) csstn(at) = set;
    csow = Array<bool>(3);
    csmpdm = Array<int>(3);
    csmpcd = Array<int>(3);
    csmpdm(3) = 1, csmpcd(3) = 2;
    vcnam = Array<FixedText<15>>(2);
    vcnam(1) = "price", vcnam(2) = "gone";
    vcnind = Array<int>(2);
    vcnind(1) = 1;
    vcstnp = Array<int>(2);
    vcstnp(1) = 1;
    vcstn = Array<int>(1);
    vcstn(1) = 1;
    vcstat = Array<char>(2);
    // Status 's' is what gets variable 2 refused; its argument data stays unset because no test
    // needs it.
    vcstat(1) = 'c', vcstat(2) = 's';
    dqinc5::stnm = Array<FixedText<12>>(3);
    dqinc5::stnm(2) = "REG";
    unit = open_unit("extra.exs", "new", "unformatted");
  }

  // The records written so far, without their length words.
  std::vector<std::string> records() {
    // The unit is closed first so that what was written is in the file before it is read back.
    close_and_free(unit, "keep", status);
    std::ifstream file(file_name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::string> result;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
      std::uint32_t length = 0;
      std::memcpy(&length, bytes.data() + at, 4);
      result.push_back(bytes.substr(at + 4, length));
      // A record takes its payload plus two 4-byte length words: the start record with 6 bytes of
      // payload moves the position by 14.
      at += length + 8;
    }
    return result;
  }

  // Fields follow one-character fields without padding, so an integer can stand at an odd offset
  // such as 5; copying its bytes avoids an unaligned access.
  static int integer_at(const std::string& record, std::size_t offset) {
    std::int32_t value = 0;
    std::memcpy(&value, record.data() + offset, 4);
    return value;
  }

  // Has to name the file that unit is open on, since records() closes the one and reads the other.
  std::string file_name = "extra.exs";
  int unit = 0;
};

TEST_F(ReadWriteInstructions, ADisplayOfAWholeCoefficient) {
  InstructionDescription display{.type = "ds", .statement = 4, .array = 1};
  display.display_label = "the values";
  write_read_write_instruction(display, unit, status);
  ASSERT_EQ(status.text(), "");
  const std::vector<std::string> written = records();
  // The count is asserted before any record is indexed. A display has no long-name record, so it
  // ends at three.
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0], "    3t");
  EXPECT_EQ(written[1].substr(0, 6), "    ds");
  EXPECT_EQ(integer_at(written[1], 6), 4);
  const std::string& record = written[2];
  // VAL has two arguments, so the record is 154 + 4 * 2 bytes and each field behind the argument
  // sets lies 8 bytes further on than it would without arguments.
  ASSERT_EQ(record.size(), 154u + 8);
  EXPECT_EQ(record.substr(4, 1), "s");
  EXPECT_EQ(integer_at(record, 5), 1);
  EXPECT_EQ(integer_at(record, 9), 2);
  EXPECT_EQ(integer_at(record, 13), 1);
  EXPECT_EQ(integer_at(record, 17), 2);
  EXPECT_EQ(integer_at(record, 21), 0);            // file
  EXPECT_EQ(integer_at(record, 25), kFileNotSet);  // second file
  EXPECT_EQ(record.substr(29, 9), "?        ");
  EXPECT_EQ(integer_at(record, 38), 1);  // long-name length
  EXPECT_EQ(record.substr(42, 1), "r");
  EXPECT_EQ(record.substr(47, 15), "VAL            ");
  EXPECT_EQ(record.substr(66, 5), "y??? ");
  EXPECT_EQ(record.substr(76, 10), "the values");
  EXPECT_EQ(record.substr(161, 1), "n");
}

TEST_F(ReadWriteInstructions, AReadFromATextFileAndAWriteWithItsLongName) {
  InstructionDescription read{.type = "rd", .statement = 2, .array = 1, .form = 'c', .arguments = 2};
  read.argument_values = {0, 2};
  // File 3 is within the 3 logical files, so its text options, set below, are looked up and appear
  // in the record as "row,".
  read.file = 3, read.file_kind = 't', read.read_number = 12, read.read_flag = 'y', read.logical_files = 3;
  dqinc5::fltoo = Array<FixedText<3>>(3);
  dqinc5::fltoo(3) = "row";
  dqinc5::flspsp = Array<char>(3);
  dqinc5::flspsp(3) = ',';
  write_read_write_instruction(read, unit, status);
  InstructionDescription write{.type = "wr", .statement = 3, .array = 1, .variable = true};
  write.file = 4, write.file_kind = 'h', write.header = "ABCD", write.logical_files = 3;
  write.write_type_seen = write.write_mapping_seen = true;
  write.long_name = "Prices";
  write_read_write_instruction(write, unit, status);
  ASSERT_EQ(status.text(), "");
  const std::vector<std::string> written = records();
  ASSERT_EQ(written.size(), 8u);
  // For a text file the first header is blank and the second holds the read number,
  // right-justified in four characters.
  EXPECT_EQ(written[2].substr(29 + 1, 8),
            "    "
            "  12");
  EXPECT_EQ(integer_at(written[2], 25), 0);
  EXPECT_EQ(written[2].substr(67, 4), "row,");
  EXPECT_EQ(integer_at(written[2], 71), 12);
  // The argument record holds the tag, the two argument values 0 and 2, and a closing integer 0.
  EXPECT_EQ(written[3], std::string("    ") + std::string("\0\0\0\0\x02\0\0\0\0\0\0\0", 12));
  EXPECT_EQ(written[5].substr(0, 6), "    wr");
  EXPECT_EQ(integer_at(written[6], 5), 1);  // a variable's number, positive for a write
  EXPECT_EQ(integer_at(written[6], 9), 1);
  EXPECT_EQ(integer_at(written[6], 17 + 4), 0);  // file 4, one above those known, becomes 0
  EXPECT_EQ(written[7], "    Prices");
}

TEST_F(ReadWriteInstructions, StatementsThatCannotBeWritten) {
  // The record count shows how far the writer gets before it refuses: 0 is before the start
  // record, 1 after it, and 2 after the action record as well.
  const struct {
    InstructionDescription statement;
    std::string_view reason;
    std::size_t records;
  } cases[] = {
      {{.type = "rd", .array = 2, .form = 'c'}, "E-Reads of int coeff of at most 2 dim only", 0},
      {{.type = "wr", .array = 2, .form = 'c'}, "E-Only simple write of int coeff of dim 3 plus allowed", 0},
      {{.type = "wr", .array = 1}, "E-Expect WRTYPEREC,WRMAPCREC for write", 1},
      {{.type = "ds", .array = 1, .write_style = 'c'}, "E-WRMAP problem", 2},
      {{.type = "ds", .array = 2, .variable = true}, "E-Cannot write subbed out variable", 2},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    // The files are opened as new and stay in place, so each case needs its own name. The count
    // alone repeats, hence the four letters from the reason: the first case gives extra0Read.exs.
    file_name = concat("extra", std::to_string(each.records), each.reason.substr(2, 4), ".exs");
    unit = open_unit(file_name, "new", "unformatted");
    write_read_write_instruction(each.statement, unit, status);
    EXPECT_EQ(status.text(), each.reason);
    // Cleared before records(), which hands the same status to the close, and so that the next
    // case starts without an error.
    status.clear();
    EXPECT_EQ(records().size(), each.records);
  }
  EXPECT_THAT(take_terminal(), HasSubstr(R"(Sorry, cannot write or display values of variable "gone")"));
}

TEST_F(ReadWriteInstructions, AMappingWriteAndAWriteOfASet) {
  InstructionDescription mapping{
      .type = "wr", .array = 3, .write_type_seen = true, .write_mapping_seen = true, .write_style = 'c'};
  write_read_write_instruction(mapping, unit, status);
  InstructionDescription set{.type = "wr", .array = -2, .write_type_seen = true, .write_mapping_seen = true};
  write_read_write_instruction(set, unit, status);
  ASSERT_EQ(status.text(), "");
  const std::vector<std::string> written = records();
  // The mapping write gives five records, with a mapping record between the action and statement
  // records; the set write gives four, so its statement record is number 7.
  ASSERT_EQ(written.size(), 9u);
  EXPECT_EQ(written[1].substr(0, 6), "    wm");
  EXPECT_EQ(written[2].substr(0, 5), "    c");
  EXPECT_EQ(written[2].substr(9, 12), "MAP         ");
  EXPECT_EQ(integer_at(written[2], 21), 1);
  EXPECT_EQ(integer_at(written[2], 25), 2);
  EXPECT_EQ(written[7].size(), 154u);
  // In a write a negative number names a set: -2 is set 2, REG. It has no arguments, which leaves
  // the record at 154 bytes.
  EXPECT_EQ(integer_at(written[7], 5), -2);
  EXPECT_EQ(written[7].substr(34, 1), "s");
  EXPECT_EQ(written[7].substr(39, 15), "REG            ");
  EXPECT_EQ(written[7].substr(67, 1), "n");
}

TEST_F(ReadWriteInstructions, ASubsetMapRecordListsTheChainsArgumentAfterArgument) {
  InstructionDescription display{.type = "ds", .statement = 5, .array = 1, .form = 'S', .arguments = 2};
  display.argument_values = {0, 0};
  display.range_sets = {4, 2};
  display.subset_map_counts = {-2, 0};
  display.subset_maps = {7, 9};
  write_read_write_instruction(display, unit, status);
  ASSERT_EQ(status.text(), "");
  const std::vector<std::string> written = records();
  ASSERT_EQ(written.size(), 4u);
  const std::string& record = written[3];
  // The fixed 12 bytes are the tag, the total of maps and the closing integer. Each argument adds
  // 12 for its value, range set and map count, and each map adds 4, which gives 12 + 24 + 8 = 44.
  ASSERT_EQ(record.size(), 12u + 12 * 2 + 4 * 2);
  EXPECT_EQ(record.substr(0, 4), "    ");
  // The values of both arguments come first, then both range sets, then both counts, then the
  // total and the maps. The count -2 keeps its sign while the total is 2.
  const int expected[] = {0, 0, 4, 2, -2, 0, 2, 7, 9, 0};
  for (std::size_t at = 0; at < std::size(expected); ++at) {
    EXPECT_EQ(integer_at(record, 4 + 4 * at), expected[at]) << "int " << at;
  }
}

TEST_F(ReadWriteInstructions, AReadOfAHeldOutCoefficientWithArgumentsStopsBeforeItsArgumentRecord) {
  dqinc1::csow(1) = true;
  const struct {
    char form;
    std::string_view reason;
    // Both forms leave three records for different reasons: 'c' fails when its argument record is
    // due, while 's' has no arguments and is complete.
    std::size_t records;
  } cases[] = {{'c', "E-Routine should not be called", 3}, {'s', "", 3}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.form);
    file_name = concat("held", std::string(1, each.form), ".exs");
    unit = open_unit(file_name, "new", "unformatted");
    InstructionDescription read{.type = "rd", .statement = 6, .array = 1, .form = each.form};
    read.arguments = each.form == 'c' ? 2 : 0;
    read.file = 1, read.file_kind = 'h', read.header = "ABCD", read.logical_files = 2;
    write_read_write_instruction(read, unit, status);
    EXPECT_EQ(status.text(), each.reason);
    status.clear();
    const std::vector<std::string> written = records();
    ASSERT_EQ(written.size(), each.records);
    // For a Header Array file the second header repeats the first, as the second file number
    // repeats the file.
    EXPECT_EQ(written[2].substr(30, 8), "ABCDABCD");
    EXPECT_EQ(integer_at(written[2], 25), 1);  // second file: the file itself
    EXPECT_EQ(integer_at(written[2], 43), 1);  // held out
  }
  // The terminal is taken once after both cases; the messages come from the 'c' case, as the other
  // ends without an error.
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Subroutine 'ZBCDFA' should not be called in this setting."));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBCDFA)\n   (ERROR RETURN FROM ROUTINE: ZBCD3T)"));
}

// Fields that tell coefficients, variables and sets apart, and the long-name record of a write to a file
// that has no headers. Offsets of the statement record past its argument sets are given for its n.
TEST_F(ReadWriteInstructions, EachKindOfArrayFillsItsOwnFields) {
  struct Text {
    std::size_t record, offset;
    std::string bytes;
  };
  struct Integer {
    std::size_t record, offset;
    int value;
  };
  InstructionDescription to_text{.type = "wr", .statement = 7, .array = 1, .file = 2, .file_kind = 't'};
  to_text.write_type_seen = to_text.write_mapping_seen = true;
  to_text.logical_files = 3;
  // Without the two write flags a negative array number is accepted and stands for all sets: the
  // type becomes 'S' and the name stays blank. A positive number without them is refused.
  InstructionDescription all_named{.type = "wr", .array = -2, .file = 1, .file_kind = 'h', .header = "xXaS"};
  InstructionDescription cube{.type = "wr", .array = 2, .file = 1, .file_kind = 'h', .header = "CUBE"};
  cube.write_type_seen = cube.write_mapping_seen = true;
  // A displayed variable is recorded under its negative number with flag 0, a written one under
  // its positive number with flag 1, so that neither is taken for a coefficient.
  InstructionDescription shown{.type = "ds", .array = 1, .variable = true};
  InstructionDescription written{.type = "wr", .array = 1, .variable = true, .form = 'c', .arguments = 1};
  written.write_type_seen = written.write_mapping_seen = true;
  written.argument_values = {3};
  // Turns an offset given for a record without arguments into the one for the given count: n(2,
  // 21) is 21 + 4 * 2 = 29, the file kind of a coefficient with two arguments.
  const auto n = [](int arguments, std::size_t offset) { return offset + 4 * arguments; };
  const struct {
    std::string_view name;
    InstructionDescription statement;
    std::vector<std::size_t> sizes;
    std::vector<Text> texts;
    std::vector<Integer> integers;
  } cases[] = {
      {"a coefficient written to a text file",
       to_text,
       {6, 10, 162, 5},
       {{2, n(2, 21), "t"}, {2, n(2, 34), "r"}, {3, 0, "     "}},
       {{1, 6, 7}, {2, n(2, 13), 2}, {2, n(2, 17), 2}, {2, n(2, 35), 0}, {2, n(2, 149), 0}}},
      {"all sets written without tokens of the kind of write",
       all_named,
       {6, 10, 154, 5},
       {{2, 4, "s"}, {2, 22, "xXaSxXaS"}, {2, 34, "S"}, {2, 39, std::string(15, ' ')}, {2, 67, "n"}},
       {{2, 5, -2}, {2, 9, 0}}},
      {"a simple write of an integer coefficient of three arguments",
       cube,
       {6, 10, 166, 5},
       {{2, n(3, 34), "i"}, {2, n(3, 39), "CUBE           "}},
       {{2, 9, 3}, {2, 13, 1}, {2, 17, 2}, {2, 21, 3}}},
      {"a displayed variable",
       shown,
       {6, 10, 158},
       {{2, n(1, 34), "r"}, {2, n(1, 39), "price          "}},
       {{2, 5, -1}, {2, 9, 1}, {2, n(1, 35), 0}, {2, n(1, 149), 0}}},
      {"a written variable",
       written,
       {6, 10, 158, 5, 12},
       {{2, 4, "c"}, {2, n(1, 34), "r"}},
       {{2, 5, 1}, {2, n(1, 149), 1}, {4, 4, 3}, {4, 8, 0}}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // The case's index comes from its address, so each has to remain a reference into cases; a
    // copy would have an unrelated address.
    file_name = concat("kind", std::to_string(&each - cases), ".exs");
    unit = open_unit(file_name, "new", "unformatted");
    write_read_write_instruction(each.statement, unit, status);
    ASSERT_EQ(status.text(), "") << take_terminal();
    const std::vector<std::string> written_records = records();
    std::vector<std::size_t> sizes;
    for (const std::string& record : written_records) sizes.push_back(record.size());
    // Asserted before the field checks, which index the records and take substrings at offsets
    // that hold only for these sizes.
    ASSERT_EQ(sizes, each.sizes);
    for (const Text& text : each.texts) {
      EXPECT_EQ(written_records[text.record].substr(text.offset, text.bytes.size()), text.bytes)
          << "record " << text.record << " offset " << text.offset;
    }
    for (const Integer& integer : each.integers) {
      EXPECT_EQ(integer_at(written_records[integer.record], integer.offset), integer.value)
          << "record " << integer.record << " offset " << integer.offset;
    }
  }
}

}  // namespace
}  // namespace yarv::test
