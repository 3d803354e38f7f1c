/*
 * Feeds Command files of file and transfer statements to zgpeac and checks what it leaves in the
 * dqinc5 tables, on the terminal and on unit zgun1.exsun. The work is done while a run object is
 * being constructed: the file declarations are put before the case's statements, the tables are
 * allocated, then zgpeac reads it all. A test body therefore sees only the finished state.
 * Accepted transfers are checked by their table row and records, refused ones by their message and
 * by the number of rows left. The tables are globals, so a run's expectations have to be checked
 * before the next run is built.
 */
#include "extra/extra.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {
namespace {

// The status is this same text whatever the fault was, so a test has to look at the terminal to
// tell one fault from another.
constexpr std::string_view kStopped = R"(E-Errors found in "extra" statements on Command file)";
// The order fixes the file numbers that the tests expect: in1 is 1, out1 is 2 and t is 3. The
// kinds matter too: in1 is an old file, out1 a new one, and t a text file, which a transfer must
// refuse.
constexpr std::string_view kFiles = "xfile in1 ;\nxfile (new) out1 ;\nxfile (new, text) t ;\n";

// The base is built first, from the declarations followed by the case's statements, so the status
// passed to the allocations already exists in the constructor's body.
struct TransferRun : CommandRun {
  explicit TransferRun(std::string_view statements) : CommandRun(concat(kFiles, statements)) {
    // Room has to be there before zgpeac fills it. The sizes are upper limits for these cases:
    // three files fit in 4, and no case here has more than three transfers.
    dqinc5::allig(8, status);
    dqinc5::allfl(4, status);
    dqinc5::alltr(4, status);
    dqinc5::allwr(2, status);
    int displays = 0;
    written = zgpeac(true, displays, 0, status);
  }
  // The initializer runs before the constructor's body, so it does not overwrite the result stored
  // there.
  bool written = false;
};

TEST(ExtraTransfers, AreRecordedAndWritten) {
  const struct {
    std::string text;
    std::string header;
    // Number of the file written to, as stored in trfln2; a positive number is the file itself,
    // and a negative one, used further down, its updated version.
    int to;
    char if_exists;
  } cases[] = {
      {"xtransfer \"ABCD\" from file in1 to file out1 ;", "ABCD", 2, 'n'},
      {"xtransfer (IfHeaderExists) \"AB\" From File IN1 To File out1 ;", "AB  ", 2, 'y'},
      {"xtransfer UnRead from file in1 to file out1 ;", " % r", 2, 'n'},
      {"xtransfer unwritten from file in1 to file out1 ;", " % w", 2, 'n'},
  };
  for (const auto& [text, header, to, if_exists] : cases) {
    TransferRun run(text);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    // Row 1 is read next, so a transfer that was not recorded ends the test here rather than
    // letting it read an unfilled row.
    ASSERT_EQ(dqinc5::numtr, 1) << text;
    // A short header is padded with blanks to four characters, so "AB" is stored as "AB  ". The
    // words UNREAD and UNWRITTEN are stored as the markers " % r" and " % w", in lower case
    // whatever the case of the word.
    EXPECT_EQ(dqinc5::trhd(1).view(), header);
    EXPECT_EQ(dqinc5::trfln1(1), 1);
    EXPECT_EQ(dqinc5::trfln2(1), to);
    EXPECT_EQ(dqinc5::trifheaderexists(1), if_exists);
    EXPECT_TRUE(run.written);
    // Three xfile statements come first, so the transfer is the fourth entry.
    EXPECT_EQ(dqinc5::igtp(4).trimmed(), "tr");
    // The records are read in the order written: a key naming the kind of statement, its data,
    // then the closing "dn". Each text begins with four blanks, hence 6 characters for a
    // two-letter key.
    InputRecord key(zgun1.exsun);
    EXPECT_EQ(key.text(6), "    tr");
    InputRecord record(zgun1.exsun);
    EXPECT_EQ(record.text(8), concat("    ", header));
    EXPECT_EQ(record.integer(), 1);
    EXPECT_EQ(record.integer(), to);
    EXPECT_EQ(record.character(), if_exists);
    // Four blanks, a header of 4, two integers of 4 bytes and one character make 4 + 4 + 4 + 4 + 1
    // = 17.
    EXPECT_EQ(record.remaining(), 0) << "the data record holds 17 bytes";
    InputRecord end(zgun1.exsun);
    EXPECT_EQ(end.text(6), "    dn");
  }
}

// Each case has its fault in the last statement. Cases of two statements need a valid first one,
// since the conflict is with the row it leaves.
TEST(ExtraTransfers, FaultyOnesAreReportedAndNotRecorded) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"xtransfer unwritten from file in1 to updated file ;",
       R"( "Transfer Unwritten from File xx to Updated File" is not allowed.)"},
      {"xtransfer \"ABCDE\" from file in1 to file out1 ;", " Headers are limited to 4 characters."},
      {"xtransfer (ifheaderexists) (ifheaderexists) \"A\" from file in1 to file out1 ;",
       " Expecting header after qualifier (IFHEADEREXISTS)."},
      {"xtransfer (ifheaderexists) unread from file in1 to file out1 ;",
       " Expecting header after qualifier (IFHEADEREXISTS)."},
      {"xtransfer \"ABCD\" from file t to file out1 ;",
       " Transfer statements only apply to Header Array files.\n   Logical file \"t\" is not a Header Array "
       "file."},
      {"xtransfer \"ABCD\" from file out1 to file in1 ;", " Old file required here."},
      {"xtransfer \"ABCD\" from file in1 to file in1 ;", " New file required here."},
      {"xtransfer \"ABCD\" from file nofile to file out1 ;", " Unknown logical file."},
      {"xtransfer \"ABCD\" from file in1 to updated file out1 ;", " Expecting ';'."},
      {"xtransfer \"ABCD\" onto file in1 to file out1 ;", " Expecting 'FROM'."},
      {"xtransfer (always) \"ABCD\" from file in1 to file out1 ;", " Expecting 'IFHEADEREXISTS'."},
      {"xtransfer ABCD from file in1 to file out1 ;",
       R"m( Expecting header or "UNREAD" or "UNWRITTEN" or "(IFHEADEREXISTS)".)m"},
      {"xtransfer \"ABCD\" from file \"in1\" to file out1 ;",
       " Expecting logical name of file original data is on."},
      {"xtransfer \"ABCD\" from file in1 to file \"out1\" ;",
       " Expecting logical name of file data is to be transferred to."},
      {"xtransfer \"\" from file in1 to file out1 ;", " Headers must contain an nonblank character."},
      {"xtransfer \"ABCD\" from file in1 to file out1 ;\nxtransfer \"abcd\" from file in1 to file out1 ;",
       " A previous TRANSFER statement writes to the\n   same header \"abcd\" on this file 'out1'."},
      {"xtransfer unread from file in1 to file out1 ;\nxtransfer unread from file in1 to file out1 ;",
       " A previous TRANSFER statement already does this."},
      {"xtransfer unread from file in1 to file out1 ;\nxtransfer unwritten from file in1 to file out1 ;",
       " This transfers all unwritten from file \"in1\" to file \"out1\".\n  A previous TRANSFER statement "
       "transfers all unread\n"
       "   between the same files.\n  Together these will produce duplicate headers on the new file."},
  };
  for (const auto& [text, message] : cases) {
    TransferRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(message)) << run.terminal();
    EXPECT_FALSE(run.written) << text;
    // The newlines of a case equal its statements before the faulty one, as the last has no
    // newline: a single statement gives 0 rows, a pair gives 1. A newline added at the end of a
    // case would break this count.
    EXPECT_EQ(dqinc5::numtr, std::ranges::count(text, '\n')) << text;
  }
}

// A transfer to the updated version of a file that is not being updated is refused after it has been
// recorded: a later transfer to the same header there is reported against it.
TEST(ExtraTransfers, ToTheUpdatedVersionOfAFileNotUpdatedIsRefusedButRecorded) {
  TransferRun run(
      "xtransfer unread from file in1 to updated file ;\nxtransfer \"ABCD\" from file in1 to updated file ;\n"
      "xtransfer \"ABCD\" from file in1 to updated file ;");
  EXPECT_EQ(run.status.text(), kStopped);
  EXPECT_FALSE(run.written);
  // Only the first two transfers get this message. The third is stopped by the conflict with the
  // second.
  EXPECT_EQ(run.lines_with("%% Semantic problem. Nothing on file 'in1' is being").size(), 2u) << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("%% Semantic problem. Nothing on file 'in1' is being\n    updated, so updated "
                                        "version of this file is  .\n   Hence transferring to updated version is "
                                        "not allowed."));
  EXPECT_THAT(run.terminal(), HasSubstr(" A previous TRANSFER statement writes to the\n   same header \"ABCD\" on "
                                        "updated file 'in1'."));
  // The third transfer repeats the header of the second and is not recorded, which leaves two
  // rows.
  EXPECT_EQ(dqinc5::numtr, 2);
  EXPECT_EQ(dqinc5::trhd(2).view(), "ABCD");
  // The updated version of file 1 is stored as its number negated.
  EXPECT_EQ(dqinc5::trfln2(2), -1);
}

// Tables as earlier statements and the model's reads can leave them: a write or a read and a transfer of the
// same header to the same file. A new transfer there is reported against both, not only the first.
TEST(ExtraTransfers, AConflictWithAWriteOrReadStillLooksThroughTheTransfers) {
  const struct {
    std::string text;
    int to;
    std::string earlier;
    std::string transfer;
  } cases[] = {
      {"xtransfer \"ABCD\" from file in1 to file out1 ;", 2,
       " A previous WRITE statement writes to the\n   same header \"ABCD\" on this file 'out1'.",
       " A previous TRANSFER statement writes to the\n   same header \"ABCD\" on this file 'out1'."},
      {"xtransfer \"ABCD\" from file in1 to updated file ;", -1,
       " A previous READ statement means is a write to the\n   same header \"ABCD\" on updated file 'in1'.",
       " A previous TRANSFER statement writes to the\n   same header \"ABCD\" on updated file 'in1'."},
  };
  for (const auto& [text, to, earlier, transfer] : cases) {
    // The rows must be in place before zgpeac runs, and TransferRun runs it in its own
    // constructor, so this struct repeats that set-up with the seeding put in between.
    struct SeededRun : CommandRun {
      SeededRun(std::string_view statements, int to) : CommandRun(concat(kFiles, statements)) {
        dqinc5::allig(8, status);
        dqinc5::allfl(4, status);
        dqinc5::alltr(4, status);
        dqinc5::allwr(2, status);
        dqinc1::allrd(2, status);
        // A positive target seeds a write to that file; a negative one seeds a read, whose row
        // holds the plain file number, so -1 becomes 1.
        if (to > 0) {
          dqinc5::numwr = 1;
          dqinc5::wrfln(1) = to;
          // Lower case on purpose: the statement says "ABCD", so the conflict is found only if
          // headers are compared without regard to case.
          dqinc5::wrhd(1) = "abcd";
        } else {
          dqinc1::numrd = 1;
          dqinc1::rdfln(1) = -to;
          dqinc1::rdhd(1) = "abcd";
        }
        dqinc5::numtr = 1;
        dqinc5::trhd(1) = "abcd";
        dqinc5::trfln1(1) = 1;
        dqinc5::trfln2(1) = to;
        int displays = 0;
        written = zgpeac(true, displays, 0, status);
      }
      bool written = false;
    } run(text, to);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(earlier)) << run.terminal();
    EXPECT_THAT(run.terminal(), HasSubstr(transfer)) << run.terminal();
    EXPECT_FALSE(run.written) << text;
    // The one row is the seeded one; the refused transfer added none.
    EXPECT_EQ(dqinc5::numtr, 1) << text;
  }
}

// A quoted header that differs from the words UNREAD and UNWRITTEN only in the case of its letter is a header of
// its own: it meets no conflict with a transfer of all unread or unwritten headers between the same files.
TEST(ExtraTransfers, AQuotedHeaderIsNeverTakenForAllUnreadOrUnwrittenHeaders) {
  // These differ from the stored markers " % w" and " % r" by one capital. Ordinary headers
  // conflict regardless of case, so a plain comparison of that sort would wrongly match them.
  const struct {
    std::string header;
    std::string word;
  } cases[] = {{" % W", "unwritten"}, {" % R", "unread"}};
  for (const auto& [header, word] : cases) {
    const std::string text = concat("xtransfer \"", header, "\" from file in1 to file out1 ;\nxtransfer ", word,
                                    " from file in1 to file out1 ;");
    TransferRun run(text);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_THAT(run.terminal(), Not(HasSubstr("A previous TRANSFER statement"))) << run.terminal();
    ASSERT_EQ(dqinc5::numtr, 2) << text;
    // The header keeps its capital in the table, which is what tells it from the marker.
    EXPECT_EQ(dqinc5::trhd(1).view(), header);
    EXPECT_TRUE(run.written) << text;
  }
}

// The token reader has already reported the bad character, so the statement adds just the short
// line. A well-formed token that is wrong in this place, such as UNREAD, gets the longer wording
// that names the qualifier.
TEST(ExtraTransfers, AMalformedTokenAfterTheQualifierGetsOnlyTheDetailLine) {
  TransferRun run("xtransfer (ifheaderexists) % from file in1 to file out1 ;");
  EXPECT_EQ(run.status.text(), kStopped);
  EXPECT_THAT(run.terminal(), HasSubstr(" Unexpected character '%'."));
  EXPECT_THAT(run.terminal(), HasSubstr(" Expecting header."));
  EXPECT_THAT(run.terminal(), Not(HasSubstr("after qualifier")));
}

}  // namespace
}  // namespace yarv::test
