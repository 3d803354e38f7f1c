#include <functional>

#include "tests/files/header_file_test.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test::real_arrays {
namespace {

class TextHeader : public RealArrayTest {
 protected:
  // The file names are those of the transfer's first and second unit; the one written to is made anew.
  TextTransferResult transfer(std::string_view action, const std::string& first, const std::string& second,
                              std::string_view name = "CMDF") {
    const bool to_text = action.ends_with("tot");
    const std::string_view type = action.find("ha") == std::string_view::npos ? "unformatted" : "header";
    const int first_unit = open_binary(first, to_text ? "new" : "old", action == "4bto4b" ? type : "formatted");
    const int second_unit = open_binary(second, to_text ? "old" : "new", type);
    const TextTransferResult result = qvdt4b({action, first_unit, second_unit, name}, status);
    close_and_free(first_unit, "keep", status);
    close_and_free(second_unit, "keep", status);
    return result;
  }
};

TEST_F(TextHeader, LineRecordsArePaddedToTheLongestLine) {
  write_file("in", "a   \nbb\n");
  EXPECT_EQ(transfer("tto4b", "in", "one").lines, 2);
  EXPECT_THAT(records_of("one"), ElementsAre("CMDF", tagged_words({2, 2}), "    a ", "    bb"));
  EXPECT_TRUE(transfer("4bto4b", "one", "two").found);
  EXPECT_EQ(read_file("two"), read_file("one"));
  write_file("in", "");
  transfer("tto4b", "in", "one");
  EXPECT_THAT(records_of("one"), ElementsAre("CMDF", tagged_words({0, 1})));
}

TEST_F(TextHeader, TextsComeBackFromBothLayouts) {
  write_file("in", " first  \n\n" + std::string(600, 'x') + "\n");
  for (const std::string layout : {"4b", "ha"}) {
    transfer("tto" + layout, "in", "binary");
    EXPECT_FALSE(transfer(layout + "tot", "out", "binary", "ZBFL").found);
    EXPECT_EQ(transfer(layout + "tot", "out", "binary").lines, 3);
    EXPECT_EQ(read_file("out"), " first\n \n" + std::string(512, 'x') + "\n");
    EXPECT_TRUE(status.blank());
  }
  EXPECT_EQ(records_of("binary").at(1), "    1CFULL" + padded("Lines of the Command file", 70) + words({2, 3, 512}));
}

// A text of no lines is a header of no lines, and comes back as an empty text, from either layout.
TEST_F(TextHeader, AnEmptyTextComesBackEmpty) {
  for (const std::string layout : {"4b", "ha"}) {
    SCOPED_TRACE(layout);
    write_file("in", "");
    write_file("out", "left from before\n");
    EXPECT_EQ(transfer("tto" + layout, "in", "binary").lines, 0);
    const TextTransferResult back = transfer(layout + "tot", "out", "binary");
    EXPECT_TRUE(back.found);
    EXPECT_EQ(back.lines, 0);
    EXPECT_EQ(read_file("out"), "");
    EXPECT_TRUE(status.blank()) << status.text();
  }
}

TEST_F(TextHeader, StringRecordsHoldAsManyLinesAsWorkTextsOf1024Characters) {
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "ab\n";
  write_file("in", lines);
  EXPECT_EQ(transfer("ttoha", "in", "binary", "ZBFL").lines, 30);
  std::string first(58, ' ');
  for (int i = 0; i < 29; ++i) first.replace(2 * i, 2, "ab");
  EXPECT_THAT(records_of("binary"),
              ElementsAre("ZBFL", "    1CFULL" + padded("Lines of the Zuvel Input file", 70) + words({2, 30, 2}),
                          tagged_words({2, 30, 29}) + first, tagged_words({1, 30, 1}) + "ab"));
}

// Without the memory for the work texts of the strings layout the writer reports its own allocation failure,
// which passes up to its caller, and writes nothing.
TEST_F(TextHeader, AWriteWithoutRoomForItsWorkTextsIsTheWritersError) {
#ifdef YARV_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a refused allocation";
#else
  std::string lines;
  for (int i = 0; i < 400000; ++i) lines += "a\n";  // work texts of 1024 characters: more than the limit leaves
  write_file("in", lines);
  const int text_unit = open_binary("in", "old", "formatted");
  const int binary = open_binary("binary", "new", "header");
  take_terminal();
  {
    const AddressSpaceLimit limit;
    ASSERT_TRUE(limit.set());
    qvdt4b({"ttoha", text_unit, binary, "CMDF"}, status);
  }
  const std::string shown = take_terminal();
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_THAT(shown, HasSubstr("(IOSTAT value is 5014.)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: QVDT4B)"));
  status.clear();
  close_and_free(text_unit, "keep", status);
  close_and_free(binary, "keep", status);
  EXPECT_THAT(records_of("binary"), testing::IsEmpty());
#endif
}

// A line of the text file that has no memory to be read into, the file's buffer included, is the routine's
// lack of memory, not a line that could not be read. Every allocation of a copy in each layout is refused in
// turn.
TEST_F(TextHeader, ATextLineWithoutMemoryIsALackOfMemory) {
  write_file("in", "first line\nsecond line\n");
  for (const std::string_view action : {"tto4b", "ttoha"}) {
    SCOPED_TRACE(action);
    int refused = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      status.clear();
      const int text_unit = open_binary("in", "old", "formatted");
      const int binary = open_binary("binary", "new", action == "ttoha" ? "header" : "unformatted");
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        qvdt4b({action, text_unit, binary, "CMDF"}, status);
      });
      const std::string shown = take_terminal();
      Status closing;
      close_and_free(text_unit, "keep", closing);
      close_and_free(binary, "keep", closing);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: QVDT4B)"), 1) << shown;
    }
    EXPECT_GT(refused, 0);
  }
  status.clear();
}

// A record of a direct-access file that has no memory to be padded, written or read into is a lack of memory
// of its writer or reader, not a write error that asks whether the disk is full nor a read error. Every
// allocation of a write and of a read back is refused in turn.
TEST_F(TextHeader, ADirectRecordWithoutMemoryIsALackOfMemory) {
  for (const bool reading : {false, true}) {
    SCOPED_TRACE(reading ? "zbgtrc" : "zbptrc");
    const std::string traced =
        reading ? "(ERROR RETURN FROM ROUTINE: ZBGTRC)" : "(ERROR RETURN FROM ROUTINE: ZBPTRC)";
    int failed = 0;
    for (std::size_t size = 1; size <= 256; ++size) {
      SCOPED_TRACE(size);
      status.clear();
      const int direct = new_unit("DIRECT", status);
      ASSERT_TRUE(opdir(direct, "direct", reading ? "old" : "new", "unformatted", {.characters = 40}, status))
          << status.text();
      if (!reading) zbptrc(direct, 1, "a record shorter than the file's records", status);
      ASSERT_FALSE(status.failed()) << status.text();
      take_terminal();
      std::string line(40, '?');
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
        reading ? zbgtrc(direct, 1, line, status) : zbptrc(direct, 2, "another record", status);
      });
      const std::string shown = take_terminal();
      Status closing;
      close_and_free(direct, "keep", closing);
      if (!refusal.used) continue;
      EXPECT_FALSE(refusal.thrown);
      if (!status.failed()) continue;
      ++failed;
      EXPECT_EQ(status.text(), "E-Insufficient memory") << shown;
      EXPECT_THAT(shown, Not(HasSubstr("Is the disk full?")));
      EXPECT_EQ(occurrences(shown, traced), 1) << shown;
    }
    EXPECT_GT(failed, 0);
  }
}

TEST_F(TextHeader, DirectAccessFiles) {
  const int direct = new_unit("DIRECT", status);
  ASSERT_TRUE(opdir(direct, "direct", "new", "unformatted", {.characters = 8}, status));
  for (const std::string layout : {"4b", "ha"}) {
    const int binary = open_binary("binary" + layout, "new", layout == "ha" ? "header" : "unformatted");
    zbptrc(direct, 1, "one", status);
    zbptrc(direct, 2, "second", status);
    qvdt4b({"dto" + layout, direct, binary, "TEXT", 8, 2}, status);
    zbptrc(direct, 2, "overlaid", status);
    EXPECT_EQ(qvdt4b({layout + "tod", direct, binary, "TEXT", 8}, status).lines, 2);
    std::string line(8, '?');
    zbgtrc(direct, 2, line, status);
    EXPECT_EQ(line, "second  ");
    // Records shorter than the lines of a sound header are the caller's fault, in either layout.
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    qvdt4b({layout + "tod", direct, binary, "TEXT", 5}, status);
    EXPECT_EQ(status.text(), layout == "ha" ? "E-ChLRead is too large" : "E-LLDAF,MAXL problem");
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(take_terminal(), Not(HasSubstr("may be damaged")));
    status.clear();
  }
  // Lines wider than any header holds are the file's fault, whatever the caller's record length.
  qvbas1::qvinternalerroroccurred = false;
  write_records("wide", {"TEXT", tagged_words({1, 513}), "    " + std::string(513, 'w')});
  const int binary = open_binary("wide", "old", "unformatted");
  take_terminal();
  qvdt4b({"4btod", direct, binary, "TEXT", 8}, status);
  EXPECT_EQ(status.text(), "E-MMLINE is too small");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(take_terminal(), HasSubstr("may be damaged"));
  status.clear();
  qvbas1::qvinternalerroroccurred = false;
}

// A record that cannot be read or written is named by its number before the report of the failed transfer.
TEST_F(TextHeader, AFailedDirectAccessTransferNamesItsRecord) {
  const int direct = new_unit("DIRECT", status);
  ASSERT_TRUE(opdir(direct, "direct", "new", "unformatted", {.characters = 8}, status));
  zbptrc(direct, 1, "one", status);
  zbptrc(direct, 2, "second", status);
  ASSERT_EQ(status.text(), "");
  take_terminal();
  const struct {
    std::string_view routine, line, report, status;
    std::function<void()> transfer;
  } cases[] = {
      {"ZBGTRC", "[Attempting to read record number 3 of direct access file.]", "error during read", "E-Read error",
       [&] {
         std::string line(8, '?');
         zbgtrc(direct, 3, line, status);
       }},
      {"ZBPTRC", "[Attempting to write record number 0 of direct access file.]", "ERROR during write",
       "E-WRITE ERROR",
       [&] { zbptrc(direct, 0, "none", status); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    status.clear();
    c.transfer();
    EXPECT_TRUE(status.failed());
    const std::string shown = take_terminal();
    // On a line of its own after a blank one, then the report of the failure, whose status is passed up.
    const std::size_t named = shown.find(concat(" \n  ", c.line, "\n"));
    ASSERT_NE(named, std::string::npos) << shown;
    EXPECT_LT(named, shown.find(c.report)) << shown;
    EXPECT_EQ(status.text(), c.status);
    EXPECT_THAT(shown, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")"))) << shown;
  }
  std::string line(8, '?');
  status.clear();
  zbgtrc(direct, 2, line, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(line, "second  ");
}

// The line that names the record of a failed transfer is made on the heap: memory refused for it, one size
// after another, is the reader's or the writer's own allocation failure, traced once under its name, and
// nothing leaves it by an exception.
TEST_F(TextHeader, EveryAllocationOfTheLineNamingAFailedRecordIsTheTransfersOwnFailure) {
  const int direct = new_unit("DIRECT", status);
  ASSERT_TRUE(opdir(direct, "direct", "new", "unformatted", {.characters = 8}, status));
  zbptrc(direct, 1, "one", status);
  ASSERT_EQ(status.text(), "");
  const struct {
    std::string_view routine;
    std::function<void()> transfer;
  } cases[] = {{"ZBGTRC",
                [&] {
                  std::string line(8, '?');
                  zbgtrc(direct, 3, line, status);
                }},
               {"ZBPTRC", [&] { zbptrc(direct, 0, "none", status); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routine);
    int refused = 0, own = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, c.transfer);
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      const std::string shown = take_terminal();
      EXPECT_FALSE(refusal.thrown) << shown;
      EXPECT_TRUE(status.failed()) << shown;
      EXPECT_EQ(occurrences(shown, concat("(ERROR RETURN FROM ROUTINE: ", c.routine, ")")), 1) << shown;
      if (status.text() == "E-Insufficient memory") ++own;  // else refused within the frame's own report
    }
    EXPECT_GT(own, 0);
    EXPECT_GT(refused, own);
  }
  status.clear();
}

// The action, the record length of a direct-access file and the header's length are checked first, in that
// order, before either file is touched: each is a program error, traced through the routine.
TEST_F(TextHeader, RefusesAnUnknownActionALongDirectRecordAndAHeaderNotOfFourCharacters) {
  const struct {
    std::string_view action, header;
    int lldaf;
    std::string_view refusal;
  } cases[] = {
      {"tto4c", "CMD", 600, "E-Unexpected ACTION: tto4c"},
      {"4btot4", "CMDF", 0, "E-Unexpected ACTION: 4btot4"},
      {"dto4b", "CMD", 513, "E-MMLINE is too small"},
      {"hatod", "CMDF", 513, "E-MMLINE is too small"},
      {"4btod", "CMDF", 513, "E-MMLINE is too small"},
      {"tto4b", "CMD", 513, "E-HEADER problem"},
      {"dtoha", "CMDFX", 512, "E-HEADER problem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    const TextTransferResult result = qvdt4b({c.action, 0, 0, c.header, c.lldaf, 1}, status);
    EXPECT_EQ(status.text(), c.refusal);
    EXPECT_FALSE(result.found);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr(concat("(ERROR RETURN FROM ROUTINE: QVDT4B)\n   (", c.refusal, ")")))
        << shown;
  }
  status.clear();
  qvbas1::qvinternalerroroccurred = false;
}

// The long name of a header of strings goes by the header alone, whatever the source of its lines.
TEST_F(TextHeader, TheLongNameOfAHeaderOfStringsGoesByTheHeader) {
  const int direct = new_unit("DIRECT", status);
  ASSERT_TRUE(opdir(direct, "direct", "new", "unformatted", {.characters = 8}, status));
  zbptrc(direct, 1, "one", status);
  for (const auto& [header, long_name] : {std::pair{"STFL", "Lines of the STI file used to run Zuvel"},
                                          {"TEXT", "[Written by QVDT4B]"},
                                          {"cmdf", "[Written by QVDT4B]"},
                                          {"CMDF", "Lines of the Command file"}}) {
    SCOPED_TRACE(header);
    const int binary = open_binary("binary", "new", "header");
    qvdt4b({"dtoha", direct, binary, header, 8, 1}, status);
    close_and_free(binary, "keep", status);
    ASSERT_TRUE(status.blank()) << status.text();
    EXPECT_EQ(records_of("binary").at(1), "    1CFULL" + padded(long_name, 70) + words({2, 1, 3}));
  }
}

TEST_F(TextHeader, RefusesDamagedSizes) {
  for (const auto& [count, width] : {std::pair{-1, 2}, {1, -2}, {1, 513}, {1, 3}, {2000000000, 2}}) {
    write_records("binary", {"CMDF", tagged_words({count, width}), "    bb"});
    transfer("4btot", "out", "binary");
    EXPECT_TRUE(status.failed()) << count << " " << width;
    status.clear();
  }
}

// A header of lines is sized before it is read: a size that the file cannot hold is told by the sizing.
TEST_F(TextHeader, AHeaderOfLinesIsSizedBeforeItIsRead) {
  write_records("binary", {"CMDF", header_files::description("1C", {2000000000, 2})});
  take_terminal();
  EXPECT_FALSE(transfer("hatot", "out", "binary").found);
  EXPECT_EQ(status.text(), "E--END OF FILE DURING READ");
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: HAHMD7)\n   (E--END OF FILE DURING READ)\n"
                                    "   (ERROR RETURN FROM ROUTINE: HAHMD1)\n   (ERROR RETURN FROM ROUTINE: QVDT4B)"));
  status.clear();
}

}  // namespace
}  // namespace yarv::test::real_arrays
