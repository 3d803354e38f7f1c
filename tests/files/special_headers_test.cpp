/*
 * Checks what the routines for a file's own headers put on a file, give back from it, and say
 * about it on the terminal and in status. Most tests write through a routine, then read back
 * through its partner or compare the raw records or lines, and follow with input that must be
 * refused. The tests share the fixture's status and captured terminal output, so they clear the
 * one and take the other before a call whose outcome they judge. Switches, the log, warning counts
 * and the internal-error flag live outside status and are set or reset on their own. The last
 * tests cover duplicate headers: the policy, and a report that the LOG cannot take.
 */
#include <functional>

#include "tests/files/header_file_test.h"
#include "tests/support/nearly_full_log.h"

namespace yarv::test::header_files {
namespace {

using SpecialHeaders = HeaderFileTest;
using DuplicateHeaders = HeaderFileTest;

TEST_F(SpecialHeaders, CreationInformationIsShownWhenAFileIsOpened) {
  qvsefo(true);
  qvseci(true);
  // The second pair opens a header file as plain unformatted: the creation text must be shown all
  // the same, so it cannot depend on the type named at opening.
  const std::pair<std::string_view, std::string_view> written_and_opened_as[] = {
      {"header", "header"}, {"header", "unformatted"}, {"unformatted", "unformatted"}, {"formatted", "formatted"}};
  for (const auto& [written, opened] : written_and_opened_as) {
    const int unit = open_binary("made", "new", written);
    wrcref(unit, "MAKER 1.0", written, status);
    clseq(unit, "keep", status);
    // Drops what writing and closing may have said, so that the checks below see the output of the
    // opening alone.
    take_terminal();
    ASSERT_TRUE(opflpn(unit, "made", "old", opened, status));
    EXPECT_THAT(terminal(), HasSubstr("by the program\n  !    MAKER 1.0\n"));
    EXPECT_THAT(terminal(), HasSubstr(relinf()));
    // Both comparisons turn on the type written, not the type opened as. A file written as
    // "header" shows the compiler line and still has bytes to read after the opening; the others
    // lack that line and have been read to their end.
    EXPECT_EQ(terminal().find("compiled with GF64.]") != std::string::npos, written == "header");
    EXPECT_EQ(bytes_left(unit) == 0, written != "header");
    // The file has the same name in each round and is created as new, so it is deleted before the
    // next one.
    close_and_free(unit, "delete", status);
  }
}

TEST_F(SpecialHeaders, CreationRecordsOfOtherFilesEndWithABlankLineWhenShown) {
  qvsefo(true);
  qvseci(true);
  // On the file each text fills a field of 70 characters, so the expected values are padded to
  // that width.
  const std::string program = padded("MAKER 1.0", 70);
  const std::string release = padded(relinf(), 70);
  const int binary = open_binary("made.bin", "new", "unformatted");
  wrcref(binary, "MAKER 1.0", "unformatted", status);
  clseq(binary, "keep", status);
  const Records records = records_of("made.bin");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], "CREI");
  // 214 is 4 leading blanks and three fields of 70. The next check compares the first 144
  // characters, which are 4 + 70 + 70; of the last 70 only the length is checked.
  EXPECT_EQ(records[1].size(), 214u);
  EXPECT_EQ(records[1].substr(0, 144), "    " + program + release);

  const int text = open_binary("made.txt", "new", "formatted");
  wrcref(text, "MAKER 1.0", "formatted", status);
  clseq(text, "keep", status);
  // On a text file the same information takes three lines and has no leading blanks: the mark, the
  // program and the release.
  EXPECT_EQ(read_file("made.txt"), "CREI\n" + program + "\n" + release + "\n");

  for (const auto& [name, type] : {std::pair{"made.bin", "unformatted"}, {"made.txt", "formatted"}}) {
    const int unit = new_unit("TEST", status);
    take_terminal();
    ASSERT_TRUE(opflpn(unit, name, "old", type, status)) << name;
    // The output must end with the blank line after the release, so anything said later by the
    // opening would fail this check.
    EXPECT_THAT(terminal(), ::testing::EndsWith(concat("software release\n  !    ", relinf(), "\n  \n"))) << name;
    EXPECT_EQ(bytes_left(unit), 0) << name;
    close_and_free(unit, "keep", status);
  }
  EXPECT_EQ(status.text(), "");
}

// A print file gets its creation information as comment lines, each beginning with a blank; such a file is never
// read back for it.
TEST_F(SpecialHeaders, APrintFileBeginsWithCommentLines) {
  const int unit = open_binary("made.prn", "new", "formatted");
  wrcref(unit, "MAKER 1.0", "PRINT", status);
  clseq(unit, "keep", status);
  ASSERT_EQ(status.text(), "");
  const std::string written = read_file("made.prn");
  // The formatter writes each new line of the message as a line of its own, a blank first.
  EXPECT_THAT(written, ::testing::ContainsRegex("^ \n ! This file was created at [^\n]* by the program\n"))
      << written;
  EXPECT_THAT(written, ::testing::EndsWith(concat(" by the program\n !  MAKER 1.0\n ! which accesses some of the "
                                                  "routines in the Morvane software release\n !  ",
                                                  relinf(), "\n \n")))
      << written;

  // The type word is taken in lower case here and in capitals when writing, and the refusal is the
  // one for print files, not the one for an unknown type.
  const int again = open_binary("made.prn", "old", "formatted");
  rcrepw(again, "print", true, status);
  EXPECT_EQ(status.text(), "E-Print file creation read error");
  status.clear();
  close_and_free(again, "keep", status);
}

TEST_F(SpecialHeaders, AStampLongerThanItsPlaceOnTheFileIsRefused) {
  const int unit = open_binary("long.txt", "new", "formatted");
  // One character over the limit: 41 is refused and 40, written next to the same unit, is accepted
  // and comes back whole.
  wrtmdt(unit, "formatted", std::string(41, 'S'), "XXTD", "when", status);
  EXPECT_EQ(status.text(), "E-Unexpected TMDATE length");
  status.clear();
  wrtmdt(unit, "formatted", std::string(40, 'S'), "XXTD", "when", status);
  EXPECT_EQ(status.text(), "");
  // There is no rewind between the write and this read: the stamp has to be found although the
  // unit stands behind it.
  const TimeStamp read = rdtmdt(unit, "formatted", "XXTD", status);
  EXPECT_TRUE(read.found);
  EXPECT_EQ(read.stamp.view(), std::string(40, 'S'));
}

TEST_F(SpecialHeaders, ATextFileWithoutCreationLinesIsReadFromItsStart) {
  qvsefo(true);
  qvseci(true);
  write_file("plain.txt", "first\nsecond\n");
  const int unit = new_unit("TEST", status);
  // The opening looks for creation lines and finds none. It still succeeds with a blank status,
  // and the first line read afterwards must be "first", so the search may not use up any of the
  // file's text.
  ASSERT_TRUE(opflpn(unit, "plain.txt", "old", "formatted", status));
  EXPECT_THAT(terminal(), HasSubstr("\n  !  (There is no CREATION information on this file.)\n"));
  EXPECT_EQ(status.text(), "");
  std::string line;
  ASSERT_EQ(read_line(unit, line), iostat::ok);
  EXPECT_EQ(line, "first");

  // A type it does not know is refused before the file is touched.
  rcrepw(unit, "binary", true, status);
  EXPECT_EQ(status.text(), "E-UNEXPECTED FILE TYPE");
  // Getting "second" here shows that the refused call left the position where the previous read
  // had put it.
  ASSERT_EQ(read_line(unit, line), iostat::ok);
  EXPECT_EQ(line, "second");
  status.clear();
  close_and_free(unit, "keep", status);
}

TEST_F(SpecialHeaders, TheNumberOfBlanksIsFoundBehindThePosition) {
  with_file("new", [&](int unit) {
    put_number(unit, "AAAA", 1);
    int blanks = 7;
    qvflnb("wr", unit, blanks, status);
    put_number(unit, "BBBB", 2);
    // Set to a value that is neither the 7 written nor the default of 4, so that a 7 can only come
    // from the file.
    blanks = 0;
    qvflnb("rd", unit, blanks, status);
    EXPECT_EQ(blanks, 7);
    // The ordinary header must still be readable after the search for the blanks.
    EXPECT_EQ(get_number(unit, "BBBB"), 2);
  });
  EXPECT_EQ(status.text(), "");
}

TEST_F(SpecialHeaders, AbsentOnesHaveDefaults) {
  // The limit of the search for the write type lies between these two. With 5 headers before it
  // the write type is the sixth and is found as "ha"; with 6 it is the seventh, and the read gives
  // the default "4b" although the header is on the file.
  for (const int headers_before : {5, 6}) {
    with_file("new", [&](int unit) {
      for (int n = 0; n < headers_before; ++n) put_number(unit, "H" + qvaitc(n), n);
      FixedText<2> type = "ha";
      qvflwt("wr", unit, type, status);
      qvflwt("rd", unit, type, status);
      EXPECT_EQ(type, headers_before == 5 ? "ha" : "4b");
      int blanks = 0;
      // No such header was written, so the 0 must be replaced by the default of 4, without an
      // error.
      qvflnb("rd", unit, blanks, status);
      EXPECT_EQ(blanks, 4);
      const TimeStamp stamp = rdtmdt(unit, "unformatted", "XXTD", status);
      EXPECT_FALSE(stamp.found);
      // An absent stamp is two question marks padded with blanks to the full 40 characters, 2 +
      // 38.
      EXPECT_EQ(stamp.stamp.view(), "??" + std::string(38, ' '));
    });
    EXPECT_EQ(status.text(), "");
  }
}

// An action word is known by its first two characters, and a stamped file's type by its first 11 ("unformatted")
// or 9 ("formatted"), case and all.
TEST_F(SpecialHeaders, WordsAreKnownByTheirFirstCharacters) {
  with_file("new", [&](int unit) {
    FixedText<2> type = "ha";
    qvflwt("write", unit, type, status);
    int blanks = 6;
    qvflnb("wr ", unit, blanks, status);
    // Overwritten before reading, so that the "ha" expected below is the one written under the
    // action "write".
    type = "??";
    qvflwt("rdx", unit, type, status);
    EXPECT_EQ(type, "ha");
    blanks = 0;
    qvflnb("rd2", unit, blanks, status);
    EXPECT_EQ(blanks, 6);
  });
  EXPECT_EQ(status.text(), "");
  for (const std::string_view type : {"unformatted file", "formatted file"}) {
    // The file is opened with the bare word before the blank, while the stamp routines get the
    // whole text: "unformatted file" opens as "unformatted".
    const int unit = open_binary(type, "new", type.substr(0, type.find(' ')));
    wrtmdt(unit, type, "at noon", "XXTD", "when", status);
    const TimeStamp read = rdtmdt(unit, type, "XXTD", status);
    EXPECT_EQ(status.text(), "") << type;
    EXPECT_TRUE(read.found) << type;
    EXPECT_EQ(read.stamp, "at noon") << type;
    close_and_free(unit, "delete", status);
  }
  // Fewer characters, or another case, are no such word.
  for (const std::string_view action : {"w", "WR", "Rd"}) {
    with_file("new", [&](int unit) {
      int blanks = 4;
      qvflnb(action, unit, blanks, status);
      EXPECT_EQ(status.text(), concat("E-Unexpected ACTION: ", action));
    });
  }
  // "formatte" has 8 characters and "unformatte" 10, each one short of what is compared;
  // "Formatted" is long enough but differs in case.
  for (const std::string_view type : {"formatte", "Formatted", "unformatte"}) {
    status.clear();
    const int unit = open_binary("stamp.txt", "new", "formatted");
    wrtmdt(unit, type, "at noon", "XXTD", "when", status);
    EXPECT_EQ(status.text(), "E-Unexpected FILTYP") << type;
    status.clear();
    close_and_free(unit, "delete", status);
  }
  status.clear();
  // Clearing status does not touch this flag, so it is set back separately after the refusals
  // above.
  qvbas1::qvinternalerroroccurred = false;
}

TEST_F(SpecialHeaders, StampsReadBack) {
  for (const std::string_view type : {"unformatted", "formatted"}) {
    const int unit = open_binary(type, "new", type);
    wrtmdt(unit, type, "at noon", "XXTD", "when", status);
    const TimeStamp read = rdtmdt(unit, type, "XXTD", status);
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.stamp, "at noon");
    // A header that is not on the file gives a stamp not found and no error; the blank status is
    // checked after the loop.
    EXPECT_FALSE(rdtmdt(unit, type, "XXTT", status).found);
  }
  EXPECT_EQ(status.text(), "");
  const int unit = open_binary("long", "new", "formatted");
  // A header text of 80 characters is too long for the search on a text file: this is an error,
  // unlike a header that is merely absent.
  EXPECT_FALSE(rdtmdt(unit, "formatted", std::string(80, 'H'), status).found);
  EXPECT_EQ(status.text(), "E-TEMPLN too short");
}

// On a binary file the stamp's header is the first four characters of a record: a header of another length is
// the caller's fault, and the stamp is left as not found.
TEST_F(SpecialHeaders, AStampHeaderOnABinaryFileHasFourCharacters) {
  const int unit = open_binary("stamped", "new", "unformatted");
  wrtmdt(unit, "unformatted", "at noon", "XXTD", "when", status);
  ASSERT_EQ(status.text(), "");
  for (const std::string_view header : {"XXT", "XXTDX", ""}) {
    status.clear();
    // Both are reset in every round, so that the error and the raised flag are each the work of
    // this header alone and not left over from the one before.
    qvbas1::qvinternalerroroccurred = false;
    const TimeStamp read = rdtmdt(unit, "unformatted", header, status);
    EXPECT_EQ(status.text(), "E-Unexpected header length") << header;
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred) << header;
    EXPECT_FALSE(read.found) << header;
    EXPECT_EQ(read.stamp.view(), "??" + std::string(38, ' ')) << header;
  }
  status.clear();
  qvbas1::qvinternalerroroccurred = false;
}

TEST_F(SpecialHeaders, HistoryNamesTheMethodAndTheCommandFile) {
  // Writes a history to a new file, reads its lines back and removes the second and third, leaving
  // only what the type, steps, method and command file decide.
  const auto history = [&](std::string_view type, std::vector<int> steps, std::string_view method) {
    std::vector<std::string> lines;
    with_file("new", [&](int unit) {
      zgwhs(unit, type, "yarv", steps, method, status);
      lines = get_strings(unit, "XXHS", status).trimmed_texts();
    });
    lines.erase(lines.begin() + 1, lines.begin() + 3);  // the date and the program
    return lines;
  };
  // A single step count of 1 is reported as Johansen's method although "gragg" is passed. No
  // command file is named yet, because that is switched on only below.
  EXPECT_THAT(history("sl4", {1}, "gragg"), ElementsAre("This Solution file was created", "Simulation used Johansen's method."));
  qvscmf(true);
  // The longest name that shares its line with the text: 18 characters up to the opening quote, 41
  // of the name and the closing quote make 60. A name of 42 would make 61 and goes on a line of
  // its own, as tested below.
  qvbas1::cmdfil = std::string(41, 'c');
  EXPECT_THAT(history("header", {2, 4, 6}, "gragg "),
              ElementsAre("This updated data file was created", "A 2,4,6-step simulation using Gragg's method.",
                          "Command file was \"" + qvbas1::cmdfil + "\""));
  // A name longer than 60 characters is cut into lines of 60: 61 characters give one full line and
  // one of a single "d".
  qvbas1::cmdfil = std::string(60, 'c') + "d";
  EXPECT_THAT(history("slc", {}, ""),
              ElementsAre("This SLC file was created", "Command file was:", std::string(60, 'c'), "d"));
  // For this type the steps and the method are left out, and the method "other" causes no error,
  // whereas the text history in the next test refuses it.
  qvbas1::cmdfil = std::string(42, 'e');
  EXPECT_THAT(history("eq4", {3}, "other"),
              ElementsAre("This Equations file was created", "Command file was:", qvbas1::cmdfil));
  // The longest name the command line takes fills eight lines and part of a ninth.
  qvbas1::cmdfil = std::string(512, 'f');
  const std::vector<std::string> longest = history("sl4", {4}, "midpt");
  // The 14 lines written are the title, date, program, method and "Command file was:", then eight
  // full lines of the name and one of the remaining 512 - 480 = 32 characters. The helper has
  // removed two, so the name starts at index 3 and ends at index 11.
  ASSERT_EQ(longest.size(), 14u - 2u);
  EXPECT_EQ(longest[1], "A 4-step simulation using the midpoint method.");
  EXPECT_EQ(longest[2], "Command file was:");
  for (std::size_t k = 3; k < 11; ++k) EXPECT_EQ(longest[k], std::string(60, 'f')) << k;
  EXPECT_EQ(longest[11], std::string(512 - 8 * 60, 'f'));
}

TEST_F(SpecialHeaders, HistoryOnATextFileIsCommentLines) {
  const int unit = open_binary("history.txt", "new", "formatted");
  zgwhs(unit, "text", "yarv", std::vector{4}, "midpt", status);
  // An unknown method must be refused before anything is written: the file is later expected to
  // end with the lines of the first call.
  zgwhs(unit, "text", "yarv", std::vector{4}, "other", status);
  EXPECT_EQ(status.text(), "E-Unexpected METHOD");
  status.clear();
  zgwhs(unit, "sl5", "yarv", std::vector{1}, "euler", status);
  EXPECT_EQ(status.text(), "E-Unexpected FTYPE: sl5");
  status.clear();
  close_and_free(unit, "keep", status);
  const std::string text = read_file("history.txt");
  EXPECT_TRUE(text.starts_with(" \n ! This updated data file was created\n ! ")) << text;
  EXPECT_TRUE(text.ends_with(" by the program\n !   yarv.\n ! A 4-step simulation using the midpoint method.\n \n"))
      << text;
}

TEST_F(SpecialHeaders, HeaderEchoNamesTheSizesUpToTheLastThatIsNotOne) {
  struct Case {
    char action;
    char type;
    std::vector<int> sizes;
    std::string header;
    int width;
    std::string said;
    std::string reason;
  };
  // Trailing sizes of 1 are dropped but an inner one stays: 5,1,1 reads "5" and 2,1,3 reads
  // "2x1x3", while sizes that are all 1 leave a single "1". With a header, the least width is 30:
  // 29 is refused, and at 30 the echo of 41 characters still comes out on one line.
  const Case cases[] = {
      {'r', 'r', {5, 1, 1}, "", 78, "(Read real array, size 5.)", ""},
      {'w', 'i', {1, 1}, "", 78, "(Written integer array, size 1.)", ""},
      {'r', 'r', {2, 1, 3}, "ABCD  ", 78, "(Read real array, size 2x1x3, header \"ABCD\".)", ""},
      {'r', 'r', {2}, "ABCD", 29, "", "E-LINWID too small"},
      {'r', 'r', {2}, "ABCD", 30, "(Read real array, size 2, header \"ABCD\".)", ""},
      {'x', 'r', {2}, "", 78, "", "E-ACT or TYPE incorrect"},
      {'r', 'c', {2}, "", 78, "", "E-ACT or TYPE incorrect"}};
  qvseha("on", status);
  for (const Case& c : cases) {
    status.clear();
    take_terminal();
    rprwhs(c.action, c.type, c.sizes, c.header, c.width, status);
    EXPECT_EQ(status.text(), c.reason) << c.said;
    if (c.reason.empty()) {
      EXPECT_EQ(terminal(), " " + c.said + "\n");
    }
  }
  status.clear();
  qvseha("off", status);
  take_terminal();
  // With the echo switched off the routine returns before it checks anything: an action and a
  // width that are refused when it is on leave status blank and write nothing.
  rprwhs('x', 'r', std::vector{2}, "ABCD", 1, status);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(terminal(), "");
}

// More than seven sizes fail the check of their count, whose own report and trace carry its status: the echo
// adds only its trace line, without the status again, and writes no echo.
TEST_F(SpecialHeaders, AHeaderEchoOfMoreThanSevenSizesEndsWithTheChecksReport) {
  qvseha("on", status);
  take_terminal();
  rprwhs('r', 'r', std::vector{1, 2, 3, 4, 5, 6, 7, 8}, "ABCD", 78, status);
  const std::string said = take_terminal();
  EXPECT_EQ(status.text(), "E--TYPE: 1  POSITION: 110");
  EXPECT_THAT(said, HasSubstr("One integer with value 8"));
  EXPECT_THAT(said, Not(HasSubstr("(Read real array")));
  EXPECT_TRUE(said.ends_with(concat("(ERROR RETURN FROM ROUTINE: TSTLEI)\n   (", status.text(),
                                    ")\n   (ERROR RETURN FROM ROUTINE: RPRWHS)\n")))
      << said;
  status.clear();
  qvbas1::qvinternalerroroccurred = false;
}

// A header echo that the LOG does not take fails the routine through the echo's own writer.
// A binary file whose creation information breaks off after its "CREI" record is damaged; when the LOG does
// not take the lines that say so, the read ends with the write error, which the damage does not replace.
// Creation records cut short are reported with the file type as the caller gave it, whatever its case.
TEST_F(SpecialHeaders, CreationRecordsCutShortNameTheFileTypeGiven) {
  // The second record holds 4 + 100 characters where a whole one holds 214; the text file below
  // lacks the line with the release.
  write_records("cut.bin", {"CREI", "    " + std::string(100, 'p')});
  write_file("cut.txt", "CREI\nTHE PROGRAM\n");
  for (const auto& [name, type] : {std::pair{"cut.bin", "UNFORMATTED"}, {"cut.txt", "Formatted"}}) {
    SCOPED_TRACE(type);
    status.clear();
    // The unit is opened with the type in lower case, while the routine gets it as spelled in the
    // table, because the message must repeat that spelling.
    const int unit = open_unit(name, "old", lower_case(type));
    take_terminal();
    rcrepw(unit, type, true, status);
    const std::string shown = take_terminal();
    EXPECT_EQ(status.text(), "E--ERROR READING CREATION INFORMATION");
    EXPECT_THAT(shown, HasSubstr(concat("\n     (FILE TYPE IS '", type, "'.)\n")));
    EXPECT_THAT(shown, HasSubstr(" (IOSTAT value is "));
    // A separate status for closing, since status still holds the expected error.
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

TEST_F(SpecialHeaders, DamagedCreationRecordsThatCannotBeReportedKeepTheWriteError) {
  write_records("cut.bin", {"CREI"});
  open_unit("run.log", "new");  // opened again below for reading only, so that no line can be written to it
  const int unit = open_unit("cut.bin", "old", "unformatted");
  // The first round shows that the damage is reported when the log works; the second uses the same
  // damaged file, so the changed status comes from the log alone.
  for (const bool log_takes_lines : {true, false}) {
    status.clear();
    qvslog(true, log_takes_lines ? open_unit("sound.log", "new") : open_unit("run.log", "old"), 'b', status);
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    rcrepw(unit, "unformatted", true, status);
    const std::string shown = take_terminal();
    const std::vector<std::string> traced = traced_routines(shown);
    if (log_takes_lines) {
      EXPECT_EQ(status.text(), "E--ERROR READING CREATION INFORMATION");
      EXPECT_THAT(shown, HasSubstr("**ERROR reading Creation Information from this file.")) << shown;
    } else {
      EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
      // The trace runs from the innermost routine outwards, so the routine under test comes last.
      EXPECT_EQ(traced, (std::vector<std::string>{"QVTOW", "QVTOG", "RCREPW"})) << shown;
    }
    ASSERT_FALSE(traced.empty()) << shown;
    EXPECT_EQ(std::count(traced.begin(), traced.end(), "RCREPW"), 1) << shown;
    EXPECT_EQ(traced.back(), "RCREPW") << shown;
    Status closing;
    // Takes the log away before the next round connects another one, with its own status because
    // the failed read has left an error in the shared one.
    qvslog(false, 0, 'n', closing);
  }
}

TEST_F(SpecialHeaders, AHeaderEchoThatCannotBeWrittenIsTracedThroughItsWriter) {
  const std::array<std::string, 2> names{"abcd", "efgh"};
  const TextArray held(names, 4);
  open_unit("run.log", "new");
  // Pairs a call with the routines its failure must pass through, innermost first. The last name
  // is therefore the routine that was called, which also labels a failed check.
  struct Case {
    std::function<void()> echo;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {[&] { rprwhs('r', 'r', std::vector{2}, "ABCD", 78, status); }, {"QVTOW", "QVTOG", "QVTO1", "RPRWHS"}},
      {[&] { with_file("new", [&](int unit) { putcv(unit, "CUT", held, 1, 2, 4, "", status); }); },
       {"QVTOW", "QVTOG", "QVTO2", "PUTCV"}},
  };
  for (const Case& c : cases) {
    status.clear();
    qvseha("on", status);
    qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
    // Checked before the call, so that a log that could not be connected is not mistaken for the
    // write error under test.
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    c.echo();
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW") << c.trace.back();
    const std::vector<std::string> traced = traced_routines(take_terminal());
    EXPECT_EQ(traced, c.trace);
  }
}

// The warning about duplicate headers that the LOG does not take fails the check through the warning's
// writer, and is not counted among the run's warnings.
TEST_F(DuplicateHeaders, AWarningThatCannotBeWrittenIsTracedThroughItsWriter) {
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_FALSE(status.failed()) << status.text();
  take_terminal();
  // Taken before the check and compared afterwards, so the test does not depend on how many
  // warnings were counted earlier.
  const int warnings = qvwrn("hm");
  // Names that differ only in case count as duplicates.
  const std::vector<std::string> headers{"ABCD", "abcd"};
  EXPECT_FALSE(duphd(headers, status));
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const std::vector<std::string> traced = traced_routines(take_terminal());
  EXPECT_EQ(traced, (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO2", "DUPHD"}));
  EXPECT_EQ(qvwrn("hm"), warnings);
}

// A report of duplicates that stops at a full LOG after its first lines ends with the write error, traced
// through the comparison once, wherever the line that could not be written falls.
TEST_F(DuplicateHeaders, AReportStoppedLaterByAFullLogIsTracedThroughTheComparison) {
  const std::vector<std::string> headers{"ABCD", "abcd", "WXYZ", "wxyz"};
  // These lines fall after the first pair has been listed: the third and fourth headers of the
  // list, and the closing line.
  for (const std::string_view line :
       {"        3                  WXYZ", "        4                  wxyz", "**** END OF WARNING"}) {
    SCOPED_TRACE(line);
    status.clear();
    // The same comparison serves to find the room and then runs against the nearly full log. Both
    // runs have to print the same text, or the log would fill up in another line than the chosen
    // one.
    const auto compare = [&] { (void)duphd(headers, status); };
    const std::int64_t room = room_halfway_into(line, compare, status, "W-Duplicate headers");
    ASSERT_GE(room, 0);
    take_terminal();
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      compare();
    }
    const std::string shown = take_terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, line);
    expect_traced_last_and_once(routines, "DUPHD", shown);
    reset_all_state();
  }
}

TEST_F(DuplicateHeaders, ThePolicyDecidesWhatBecomesOfTheFile) {
  const std::tuple<char, std::string_view, bool> cases[] = {
      {'w', "W-Duplicate headers", true}, {'k', "E-Duplicate headers", true}, {'d', "E-Duplicate headers", false}};
  for (auto [policy, expected, kept] : cases) {
    status.clear();
    char occurred = 'n';
    qvdphs("s", policy, occurred, 0, status);
    const int unit = open_binary("a.har", "new");
    // "ONCE" is not listed but takes up a number, so the duplicates are reported as 1, 3 and 4.
    for (const std::string_view name : {"ABCD", "ONCE", "abcd", "ABCD"}) put_number(unit, name, 1);
    take_terminal();
    clnwhf(unit, "keep", status);
    EXPECT_EQ(status.text(), expected);
    EXPECT_EQ(file_exists("a.har"), kept);
    // The unit is closed under every policy, also when the result is an error.
    EXPECT_EQ(connection(unit), nullptr);
    EXPECT_THAT(terminal(), HasSubstr("        1                  ABCD\n        3                  abcd\n"
                                      "        4                  ABCD\n **** END OF WARNING"));
  }
  // One warning is counted for each of the three policies, including the two that end in an error
  // status.
  EXPECT_EQ(qvwrn("hm"), 3);
}

}  // namespace
}  // namespace yarv::test::header_files
