/*
 * Writes small binary files record by record, lets the readers rd7rm, rd7rb1, rd7rs1 and rd7rsp
 * read them, and checks the status text, the terminal output and the array left behind. The first
 * two read the full form and the other two the sparse form; the tables give the same records to
 * both readers of a form, so that their differences stand side by side. Records pass from the
 * builder functions to a file, then through an open unit to a reader, which reports through the
 * status that the fixture shares with its helpers. Two tests read under a limit on memory. The
 * last group first runs a reader with room in the log to find where a line falls, then again with
 * the log full partway through that line.
 */
#include <filesystem>

#include "tests/files/real_array_fixture.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/nearly_full_log.h"

namespace yarv::test::real_arrays {
namespace {

// The readers of the values of a real array, each given a file that holds only the data records.
class RealDataReaders : public RealArrayTest {
 protected:
  // The terminal is taken and the status cleared after the file is written, so that what the test
  // sees comes from the opening and the read. Closing gets a status of its own: the outcome of the
  // read stays in the shared one, even when the read failed.
  template <class Read>
  void read_records(const Records& records, const Read& read) {
    write_records("d.bin", records);
    take_terminal();
    status.clear();
    const int unit = open_binary("d.bin", "old", "unformatted");
    read(unit);
    Status closing;
    close_and_free(unit, "keep", closing);
  }
};

// Lets a case choose the tag at the head of a record, which is how the refusal of a tag that is
// not blank is provoked.
std::string tagged(std::string_view tag, std::initializer_list<int> numbers) {
  return std::string(tag) + words(numbers);
}

// Three records: the dimensions, the ranges and the values. The sizes are fixed at 3, 1, 1, 1, 1,
// 1, 1 whatever ndim says, and the values are taken as given, so a case can make the records
// contradict one another. Only the first record carries the caller's tag.
Records full_form(std::string_view tag, int ndim, std::initializer_list<int> ranges,
                  const std::string& values) {
  return {tagged(tag, {3, ndim, 3, 1, 1, 1, 1, 1, 1}), tagged_words(ranges), tagged_words({1}) + values};
}

// After the leading 2 come seven pairs of first and last position: 1 to 3, then 1 to 1 for the
// other dimensions. The list is a named object at namespace scope, so the array behind it lives as
// long as the program and can be passed on by value.
const std::initializer_list<int> kRangesOfThree{2, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

TEST_F(RealDataReaders, FullForm) {
  const std::string three_values = words({bits(1), bits(2), bits(3)});
  const Records sound = full_form("    ", 7, kRangesOfThree, three_values);
  const struct {
    std::string_view name;
    Records records;
    // Counted from 1. Three values in five elements still fit from position 3, since 3 + 3 - 1 =
    // 5; from position 4 they would need a sixth element.
    int start;
    std::string_view status_of_block, status_of_vector;  // rd7rm, rd7rb1
    std::string_view said_by_block, said_by_vector;
    std::vector<float> target;  // when the read succeeds
    Dimensions7 sizes;          // what the readers return
  } cases[] = {
      {"one block", sound, 2, "", "", "", "", {-1, 1, 2, 3, -1}, sizes({3})},
      {"the block ends at the array's end", sound, 3, "", "", "", "", {-1, -1, 1, 2, 3}, sizes({3})},
      {"one more than the array",
       sound,
       4,
       "E-Not enough room in array",
       "E-Not enough room in array",
       "  Not enough room in array to read data.\n"
       "  Start at positions:       4      1      1      1      1      1      1.\n"
       "  Data size is:       3      1      1      1      1      1      1.\n"
       "  Array size is:       5      1      1      1      1      1      1.\n",
       "  Not enough room in array to read data.\n  Start at position 4.\n  Data size is:       3      1     "
       " "
       "1      1      1      1      1\n  Array size is 5.\n",
       {},
       sizes({3})},
      {"a values record with a value after those of its block",
       full_form("    ", 7, kRangesOfThree, three_values + words({bits(4)})),
       2,
       "",
       "",
       "",
       "",
       {-1, 1, 2, 3, -1},
       sizes({3})},
      {"a values record short of one value",
       full_form("    ", 7, kRangesOfThree, words({bits(1), bits(2)})),
       2,
       "E-Read error",
       "E--READ ERROR",
       "**STOP since error during read from unit number",
       "**STOP since error during read from unit number",
       {},
       sizes({3})},
      {"a dimension of size 0",
       {tagged_words({3, 7, 3, 0, 1, 1, 1, 1, 1}),
        tagged_words({2, 1, 3, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), tagged_words({1})},
       2,
       "",
       "",
       "",
       "",
       {-1, -1, -1, -1, -1},
       sizes({3, 0})},
      {"a tag that is not blank",
       full_form("x   ", 3, kRangesOfThree, three_values),
       2,
       "E-Expected blanks not found",
       "E-Expected blanks not found",
       "",
       "",
       {},
       kOnes7},
      {"three dimensions",
       full_form("    ", 3, kRangesOfThree, three_values),
       2,
       "E-Unexpected value of DIM",
       "E-Unexpected value of DIM",
       "",
       "  Not yet implemented.\n",
       {},
       kOnes7},
      {"eight dimensions, of which seven sizes are read",
       full_form("    ", 8, kRangesOfThree, three_values),
       2,
       "E-DIM out of range",
       "E-DIM out of range",
       "",
       "",
       {},
       kOnes7},
  };
  // The array and the vector begin filled with -1, so an element that a reader should have left
  // alone shows. With start 2 and the values 1, 2, 3 the result is -1, 1, 2, 3, -1.
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    std::vector<float> array(5, -1.0f);
    Dimensions7 found;
    read_records(one.records, [&](int unit) {
      // Without a record number the unit is read sequentially, as read_records opened it.
      found = rd7rm(unit, std::nullopt, array, sizes({5}), sizes({one.start}), status);
    });
    EXPECT_EQ(status.text(), one.status_of_block) << terminal();
    EXPECT_THAT(terminal(), HasSubstr(one.said_by_block));
    if (!one.status_of_block.empty()) {
      EXPECT_THAT(terminal(), HasSubstr("RD7RM"));
    }
    // Holds for the case of three dimensions too: there the vector reader writes this line, while
    // the block reader refuses with the status alone.
    EXPECT_THAT(terminal(), Not(HasSubstr("Not yet implemented")));
    if (one.status_of_block.empty()) {
      EXPECT_EQ(array, one.target);
    }
    // The sizes are compared after a success and also after a refusal for lack of room, which is
    // recognised by its line about the start: by then the sizes have been read. After other
    // failures they are not looked at.
    if (one.status_of_block.empty() || one.said_by_block.find(" Start") != std::string_view::npos) {
      EXPECT_EQ(found, one.sizes);
    }

    std::vector<float> vector(5, -1.0f);
    read_records(one.records, [&](int unit) { found = rd7rb1(unit, vector, one.start, status); });
    EXPECT_EQ(status.text(), one.status_of_vector) << terminal();
    EXPECT_THAT(terminal(), HasSubstr(one.said_by_vector));
    if (!one.status_of_vector.empty()) {
      EXPECT_THAT(terminal(), HasSubstr("RD7RB1"));
    }
    if (one.status_of_vector.empty()) {
      EXPECT_EQ(vector, one.target);
    }
    if (one.status_of_vector.empty() || one.said_by_vector.find(" Start") != std::string_view::npos) {
      EXPECT_EQ(found, one.sizes);
    }
  }
}

// A values record that holds none of the values its block claims is a read error, found before room is made
// for those values: a block of 10000 x 10000 values would need 400 MB for them, more than the limit leaves.
TEST_F(RealDataReaders, AValuesRecordShortOfItsBlockFailsAsAReadWithoutRoomMadeForTheBlock) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#else
  const int side = 10000;
  const Records records{tagged_words({3, 7, side, side, 1, 1, 1, 1, 1}),
                        tagged_words({2, 1, side, 1, side, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), tagged_words({1})};
  // Made before the limit is set, so its own address space is not refused. The product is
  // 100,000,000, which fits in a 32-bit int.
  Array<float> target(side * side);  // its pages are taken only when written
  const struct {
    std::string_view reader;
    std::string_view status_text;
  } cases[] = {{"RD7RM", "E-Read error"}, {"RD7RB1", "E--READ ERROR"}};
  for (const auto& [reader, status_text] : cases) {
    SCOPED_TRACE(reader);
    bool thrown = false;
    read_records(records, [&](int unit) {
      // Scoped to this lambda: the file is written and opened before the limit and closed after
      // it. A failed ASSERT_TRUE leaves only the lambda, so the unit is still closed.
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      // An exception let through here would skip the closing in read_records and the remaining
      // case; caught, it becomes an ordinary failed expectation.
      try {
        if (reader == "RD7RM") {
          // The target has exactly the size of the block and the start is 1 in each dimension, so
          // the check for room passes and the short values record is what ends the read.
          rd7rm(unit, std::nullopt, target, sizes({side, side}), kOnes7, status);
        } else {
          rd7rb1(unit, target, 1, status);
        }
      } catch (const std::bad_alloc&) {
        thrown = true;
      }
    });
    EXPECT_FALSE(thrown);
    EXPECT_EQ(status.text(), status_text);
    EXPECT_THAT(terminal(), HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", reader, ")")));
  }
#endif
}

// The head gives the number of nonzero values, then the kinds of the integers and reals, of which
// the readers accept 4, then 80 blanks.
std::string sparse_head(int nonzeros, int kind_int, int kind_real) {
  return tagged_words({nonzeros, kind_int, kind_real}) + std::string(80, ' ');
}

// Room for the nonzero values is made once the sparse head has told their number: without the memory for it,
// the lack of memory is reported and the reader writes only its trace line.
TEST_F(RealDataReaders, WithoutRoomForTheNonzeroValuesTheSparseReadersWriteOnlyTheirTraceLine) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#else
  const int nonzeros = 100000000;  // 400 MB of positions, more than the limit leaves
  // Written once for both readers. read_records is not used here, since it would write the file
  // anew for each reader and undo the lengthening that follows.
  write_records("d.bin", {sparse_head(nonzeros, 4, 4)});
  // The rest of the file, which the pairs would take, is a hole: it costs no disk.
  std::filesystem::resize_file("d.bin", std::uintmax_t{8} * nonzeros + 1000);
  for (const std::string_view reader : {"RD7RS1", "RD7RSP"}) {
    SCOPED_TRACE(reader);
    status.clear();
    take_terminal();
    std::vector<float> array(1, -1.0f);
    const int unit = open_binary("d.bin", "old", "unformatted");
    {
      // The inner block ends the limit before the unit is closed.
      const AddressSpaceLimit limit;
      ASSERT_TRUE(limit.set());
      if (reader == "RD7RS1") {
        rd7rs1(unit, array, kOnes7, 1, status);
      } else {
        rd7rsp(unit, array, ArrayBlock::whole(kOnes7), status);
      }
    }
    Status closing;
    close_and_free(unit, "keep", closing);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string said = terminal();
    EXPECT_THAT(said, HasSubstr("(IOSTAT value is 5014.)"));
    EXPECT_THAT(said, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", reader, ")")));
    // The trace names the reader but does not repeat the status text beneath it, although the
    // status holds that text.
    EXPECT_THAT(said, Not(HasSubstr("(E-Insufficient memory)")));
    EXPECT_THAT(array, ElementsAre(-1.0f));
  }
#endif
}

TEST_F(RealDataReaders, SparseForm) {
  // After the leading 1 and the two counts of 2 come the positions 2 and 3, then the values 7 and
  // 8. In a block of four elements that gives 0, 7, 8, 0; placed from position 2 of six elements
  // it gives -1, 0, 7, 8, 0, -1. Elements of the block without a value become 0, those outside it
  // stay as they were.
  const Records sound{sparse_head(2, 4, 4), tagged_words({1, 2, 2, 2, 3, bits(7), bits(8)})};
  const struct {
    std::string_view name;
    Records records;
    int start;
    std::string_view status_of_vector, status_of_block;  // rd7rs1, rd7rsp
    std::string_view said;
    // Compared even when the read failed. For positions 3 and 2 with values 7 and 8, the vector
    // reader stores both, giving 8 then 7. The block reader needs ascending positions: it stores 7
    // at position 3, then fails because the value for position 2 is left over.
    std::vector<float> vector_after, block_after;  // empty: not looked at
  } cases[] = {
      {"two values", sound, 2, "", "", "", {-1, 0, 7, 8, 0, -1}, {-1, 0, 7, 8, 0, -1}},
      {"no values",
       {sparse_head(0, 4, 4), tagged_words({1, 0, 0})},
       2,
       "",
       "",
       "",
       {-1, 0, 0, 0, 0, -1},
       {-1, 0, 0, 0, 0, -1}},
      {"positions out of order",
       {sparse_head(2, 4, 4), tagged_words({1, 2, 2, 3, 2, bits(7), bits(8)})},
       2,
       "",
       "E-Have not used all NumNZThisHA values",
       "",
       {-1, 0, 8, 7, 0, -1},
       {-1, 0, 0, 7, 0, -1}},
      {"eight-byte integers",
       {sparse_head(2, 8, 9), sound[1]},
       2,
       "E - Wrong KIND_INT on file",
       "E - Wrong KIND_INT on file",
       "  Wrong KIND_INT = 8 read from file.\n  Integer KIND must equal 4.\n",
       {},
       {}},
      {"eight-byte reals",
       {sparse_head(2, 4, 8), sound[1]},
       2,
       "E - Wrong KIND_REAL on file",
       "E - Wrong KIND_REAL on file",
       "  Wrong KIND_REAL = 8 read from file.\n  Real KIND should equal 4.\n",
       {},
       {}},
      {"the block ends at the array's end", sound, 3, "", "", "", {-1, -1, 0, 7, 8, 0}, {-1, -1, 0, 7, 8, 0}},
      {"one more than the array",
       sound,
       4,
       "E-Not enough room in array",
       "E-Not enough room in array",
       "  Not enough room in array to read data.\n",
       {},
       {}},
      // The block's room is checked before anything is read, the vector's after the records.
      {"no records and no room",
       {},
       4,
       "E--END OF FILE DURING READ",
       "E-Not enough room in array",
       "",
       {},
       {}},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    std::vector<float> vector(6, -1.0f);
    read_records(one.records, [&](int unit) { rd7rs1(unit, vector, sizes({4}), one.start, status); });
    EXPECT_EQ(status.text(), one.status_of_vector) << terminal();
    EXPECT_THAT(terminal(), HasSubstr(one.said));
    if (!one.status_of_vector.empty()) {
      EXPECT_THAT(terminal(), HasSubstr("RD7RS1"));
    }
    if (!one.vector_after.empty()) {
      EXPECT_EQ(vector, one.vector_after);
    }
    // The kind of the integers is checked first and ends the read. The head of this case has 8 and
    // 9, both wrong, yet only the first may be reported.
    if (one.status_of_vector.starts_with("E - Wrong KIND_INT")) {
      EXPECT_THAT(terminal(), Not(HasSubstr("KIND_REAL")));
    }
    // Start 4 with four elements would reach position 7 of 6. The vector reader reports start and
    // array size as single numbers, the block reader below as seven each.
    if (one.status_of_vector == "E-Not enough room in array") {
      EXPECT_THAT(terminal(),
                  HasSubstr("  Start at position 4.\n  Data size is:       4      1      1      1      1"
                            "      1      1\n  Array size is 6.\n"));
    }

    std::vector<float> array(6, -1.0f);
    read_records(one.records, [&](int unit) {
      // The order is the sizes of the array, the start, the sizes of the block. All three are
      // built by the same function, so a swap would still compile.
      rd7rsp(unit, array, {sizes({6}), sizes({one.start}), sizes({4})}, status);
    });
    EXPECT_EQ(status.text(), one.status_of_block) << terminal();
    EXPECT_THAT(terminal(), HasSubstr(one.said));
    if (!one.status_of_block.empty()) {
      EXPECT_THAT(terminal(), HasSubstr("RD7RSP"));
    }
    if (!one.block_after.empty()) {
      EXPECT_EQ(array, one.block_after);
    }
    if (one.status_of_block == "E-Not enough room in array") {
      EXPECT_THAT(terminal(),
                  HasSubstr("  Start at positions:       4      1      1      1      1      1      1.\n"
                            "  Data size is:       4      1      1      1      1      1      1.\n"
                            "  Array size is:       6      1      1      1      1      1      1.\n"));
    }
  }
}


// A line of a reader that cannot be written ends the read there with the write error, traced through the reader
// once: the refusal that the line begins does not replace it. (A LOG made nearly full serves one test.)
class ReaderAtFullLog : public RealDataReaders {
 protected:
  // Runs the read twice. The first run, with room in the log, ends in the given refusal and serves
  // to find how much room reaches halfway into the line; the second has just that room, so writing
  // the line fails.
  template <class Read>
  void expect_write_error(const Records& records, const Read& read, std::string_view line,
                          std::string_view refusal, std::string_view reader) {
    const auto run = [&] { read_records(records, read); };
    const std::int64_t room = room_halfway_into(line, run, status, refusal);
    // A negative room means there is no usable place in the line to stop at, and the second run
    // would prove nothing.
    ASSERT_GE(room, 0);
    // Drops the output of the first run, which holds the complete line and a trace of its own that
    // would otherwise be counted below.
    take_terminal();
    {
      // The steps of read_records are spelled out from here because that helper takes the terminal
      // and clears the status, which must not happen once the log has been filled. The block ends
      // the full log before the output is examined.
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      write_records("d.bin", records);
      const int unit = open_binary("d.bin", "old", "unformatted");
      read(unit);
      Status closing;
      close_and_free(unit, "keep", closing);
    }
    const std::string shown = take_terminal();
    expect_traced_last_and_once(routines_traced_at_full_log(shown, status, line), reader, shown);
  }

  // Parentheses give five elements of -1; braces would give two, 5 and -1. Each test has its own
  // fixture object and so a fresh target.
  std::vector<float> target = std::vector<float>(5, -1.0f);
};

TEST_F(ReaderAtFullLog, NoRoomInTheArray) {
  expect_write_error(
      full_form("    ", 7, kRangesOfThree, words({bits(1), bits(2), bits(3)})),
      [&](int unit) { rd7rm(unit, std::nullopt, target, sizes({5}), sizes({4}), status); },
      " Not enough room in array to read data.", "E-Not enough room in array", "RD7RM");
}

TEST_F(ReaderAtFullLog, NoRoomInTheVector) {
  expect_write_error(
      full_form("    ", 7, kRangesOfThree, words({bits(1), bits(2), bits(3)})),
      [&](int unit) { rd7rb1(unit, target, 4, status); }, " Not enough room in array to read data.",
      "E-Not enough room in array", "RD7RB1");
}

// Uses the vector reader, since the block reader writes no such line for three dimensions.
TEST_F(ReaderAtFullLog, FewerDimensionsThanSeven) {
  expect_write_error(
      full_form("    ", 3, kRangesOfThree, words({bits(1), bits(2), bits(3)})),
      [&](int unit) { rd7rb1(unit, target, 1, status); }, " Not yet implemented.", "E-Unexpected value of DIM",
      "RD7RB1");
}

// With no records at all, the first read already meets the end of the file.
TEST_F(ReaderAtFullLog, AnEndOfFileToldByTheReader) {
  expect_write_error(
      {}, [&](int unit) { rd7rb1(unit, target, 1, status); }, "  **STOP since end of file reached during",
      "E--END OF FILE DURING READ", "RD7RB1");
}

TEST_F(ReaderAtFullLog, IntegersOfAnotherKind) {
  expect_write_error(
      {sparse_head(2, 8, 4), tagged_words({1, 2, 2, 2, 3, bits(7), bits(8)})},
      [&](int unit) { rd7rs1(unit, target, sizes({4}), 1, status); }, " Wrong KIND_INT = 8 read from file.",
      "E - Wrong KIND_INT on file", "RD7RS1");
}

// Does not go through expect_write_error, which writes and opens a sequential file. Here one
// direct access unit stays open, and both the measuring run and the run with the full log read
// from it.
TEST_F(ReaderAtFullLog, ARecordOfADirectAccessFileThatCannotBeRead) {
  const int unit = new_unit("WORK", status);
  ASSERT_TRUE(opdir(unit, "work", "new", "unformatted", {.integers = 20}, status));
  // Record 1 is the only one written, so record 9, asked for below, lies past the end of the file
  // and its read fails.
  ASSERT_EQ(write_direct(unit, 1, words({})), iostat::ok);
  const auto read = [&] { rd7rm(unit, 9, target, sizes({5}), kOnes7, status); };
  const std::string_view line = "%% Error reading record number 9.";
  const std::int64_t room = room_halfway_into(line, read, status, "E-Read error");
  ASSERT_GE(room, 0);
  take_terminal();
  {
    const NearlyFullLog full(room, status);
    ASSERT_FALSE(status.failed()) << status.text();
    read();
  }
  const std::string shown = take_terminal();
  expect_traced_last_and_once(routines_traced_at_full_log(shown, status, line), "RD7RM", shown);
}

}  // namespace
}  // namespace yarv::test::real_arrays
