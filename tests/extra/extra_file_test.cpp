/*
 * Runs the check of the extra statements over short Command file texts and reads back what it
 * leaves behind. The first tests go through a fixture that allocates the tables and runs the check
 * as it is constructed, so a test body has only results to look at: the status, the terminal text
 * and the logical file table in dqinc5. That table is shared global state, so entries are read
 * while the run that filled them is still the latest. The work file test makes the same calls
 * itself, because it has to change settings between the set-up and the check.
 */
#include "extra/extra.h"
#include "extra/internal/reader.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {
namespace {

// The status is the same for each faulty statement; only the terminal text tells one fault from
// another.
constexpr std::string_view kStopped = R"(E-Errors found in "extra" statements on Command file)";

// The tables must be allocated before zgpeac fills them. Four places leave room to read the entry
// one past the last counted file. The 0 stands where the set tests pass an opened element file; no
// statement here declares a set.
struct FileRun : CommandRun {
  explicit FileRun(std::string_view text) : CommandRun(text) {
    dqinc5::allig(4, status);
    dqinc5::allfl(4, status);
    int displays = 0;
    zgpeac(true, displays, 0, status);
  }

  // Origin, form, order, separator, actual name of a logical file.
  static std::string entry(int fl) {
    using namespace dqinc5;
    // The brackets keep empty and blank values visible. The separator is not trimmed, since a
    // blank or a tab is a real value there.
    return concat(fllnam(fl).trimmed(), " ", fltyp(fl).trimmed(), " ", std::string(1, flfm(fl)), " [",
                  fltoo(fl).trimmed(), "] [", std::string(1, flspsp(fl)), "] ", std::string(1, flstat(fl)),
                  " [", flanam(fl).trimmed(), "]");
  }
};

// The first case pins the defaults: old, form h, no order, a blank separator. A text file without
// an order gets "row", and the letter before the last bracket is "a" only where an actual name is
// given.
TEST(ExtraFiles, AreDeclared) {
  const struct {
    std::string text;
    std::string entry;
  } cases[] = {
      {"xfile f ;", "f old h [] [ ] u []"},
      {"xfile (new, text, spreadsheet, separator = \";\") out \"out.csv\" ;",
       "out new t [sso] [;] a [out.csv]"},
      {"xfile (new,text) t #some text# \"t.txt\" ;", "t new t [row] [ ] a [t.txt]"},
      {"xfile (NEW, GAMS) g2 ;", "g2 new g [] [ ] u []"},
      {"xfile (new, text, sse, separator = \"tab\") s ;", "s new t [sse] [\t] u []"},
      {"xfile (new, text, sse, separator = \"Tab\") s ;", "s new t [sse] [\t] u []"},
      // An empty separator is a blank, in place of the comma that SPREADSHEET gives.
      {"xfile (new, text, spreadsheet, separator = \"\") s ;", "s new t [sso] [ ] u []"},
  };
  // The count is asserted before entry 1 is read, so a statement that was not entered stops the
  // test there.
  for (const auto& [text, entry] : cases) {
    FileRun run(text);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    ASSERT_EQ(dqinc5::numfl, 1) << text;
    EXPECT_EQ(FileRun::entry(1), entry);
    EXPECT_TRUE(dqinc5::flsm(1));
    EXPECT_EQ(dqinc5::fludst(1), 'n');
    EXPECT_EQ(dqinc5::igtp(1).trimmed(), "fl");
  }
}

// Qualifiers are judged in the order written: "(new, text, spreadsheet)" is accepted above, while
// "(spreadsheet, new, text)" is refused here. Extra names or information reported as ignored still
// count as errors.
TEST(ExtraFiles, FaultyOnesAreRefusedAndNotCounted) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"xfile (spreadsheet, new, text) g ;", " This is only valid for a NEW, TEXT file."},
      {"xfile (gams) g3 ;", " This is only valid for a NEW file."},
      {"xfile (for_updates) u ;", R"( File qualifier FOR_UPDATES is not allowed in "extra" statements.)"},
      {"xfile (new, old) u ;", " File origin [OLD/NEW] has already been specified."},
      {"xfile (text, header) u ;", " File form [HEADER/TEXT/GAMS] has already been specified."},
      {"xfile (new, text, spreadsheet, separator = \"ab\") u ;",
       R"( Expecting "<ch>" - SEPARATOR character.)"},
      {"xfile (new, text, separator = \",\") u ;",
       " This is only valid for a NEW, TEXT file with SPREADSHEET or SSE order."},
      {"xfile (new, text, row_order, col_order) u ;",
       "Text file output order [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE]\n  has already been specified."},
      {"xfile (new, text, spreadsheet, separator ,) u ;", " Expected '=' following 'SEPARATOR'."},
      {"xfile (wide) u ;", " Expected file qualifier [OLD/NEW], [HEADER/TEXT/GAMS],"},
      {"xfile (new text) u ;", " Expected ',' or ')'."},
      {"xfile (new, text, spreadsheet, separator = \";\" x) u ;", " Expected ')'."},
      {"xfile sum ;", " SUM is reserved as an operator. It cannot be used as the name of a FILE.\n"},
      {"xfile ( ;", " Expected file qualifier"},
      {"xfile (new) \"x\" ;", " Expected logical file name."},
      {"xfile , ;", " , is reserved as an operator."},
      {"xfile f \"\" ;", " First character cannot be part of a legal file name."},
      {"xfile f \"a\" \"b\" ;", " More than one actual file name given. All but the first are ignored."},
      {"xfile f #a# #b# ;", " More than one lot of information given.  All but the first are ignored.\n"},
      {"xfile f \"a\" x ;", " Expected information or ';'."},
      {"xfile f #a# x ;", " Expected actual file name or ';'."},
      {"xfile f #a# \"b\" x ;", " Expected ';'."},
      {"xfile f x ;", " Expected actual file name, information or ';'."},
      {"xfile f ;\nxfile F ;", " This has already been used as a logical file name."},
      {"xfile 1f ;", " "},
      {"xfile f \"" + std::string(41, 'a') + "\" ;", " Actual file names are restricted to 40 characters."},
  };
  // Each newline follows a good statement, so their number is the number of files counted: 0 for a
  // single line, 1 for "xfile f ;\nxfile F ;".
  for (const auto& [text, message] : cases) {
    FileRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(message)) << run.terminal();
    EXPECT_EQ(dqinc5::numfl, std::ranges::count(text, '\n')) << text;
  }
}

// The entry after the table is filled while a statement is parsed, whether or not the statement is then
// counted: a name already in use is still entered there, with its defaults.
TEST(ExtraFiles, ARefusedNameStillFillsTheEntryAfterTheTable) {
  // The names differ only in case, so they clash, yet entry 2 keeps the capital as written.
  FileRun run("xfile f ;\nxfile F ;");
  EXPECT_EQ(run.status.text(), kStopped);
  ASSERT_EQ(dqinc5::numfl, 1);
  EXPECT_EQ(FileRun::entry(2), "F old h [] [ ] u []");
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The work files of the extra statements are opened without an echo; the echo comes back once both are open,
// and a work file that cannot be made ends the run with the echo still off.
TEST(ExtraWorkFiles, TurnTheEchoOfOpeningsBackOnOnlyWhenBothAreOpen) {
  // The folder in the second case is never made, so the opening fails and the status names the EXS
  // file.
  const struct {
    std::string command_file;
    std::string reason;
    bool echo_after;
  } cases[] = {
      {"sim.cmf", "", true},
      {"no-such-folder/sim.cmf", "E-Unable to open EXS file", false},
  };
  // The name is replaced after the text has been read but before zgpeac, which names its work
  // files after it. The echo is switched on first, so finding it off afterwards shows that the
  // check did it.
  for (const auto& [command_file, reason, echo_after] : cases) {
    CommandRun run("xfile f ;");
    dqinc5::allig(4, run.status);
    dqinc5::allfl(4, run.status);
    qvbas1::cmdfil = command_file;
    qvsefo(true);
    int displays = 0;
    zgpeac(true, displays, 0, run.status);
    EXPECT_EQ(run.status.text(), reason) << run.terminal();
    EXPECT_EQ(qvefo(), echo_after) << command_file;
    EXPECT_THAT(run.terminal(), Not(HasSubstr("(Opened new"))) << run.terminal();
  }
}

}  // namespace
}  // namespace yarv::test
