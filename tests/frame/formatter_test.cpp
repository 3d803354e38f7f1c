#include <functional>
#include <optional>
#include <tuple>

#include "frame/internal/memory_status_values.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using Formatter = RunTest;
using Lines = std::vector<std::string>;

std::string run(char c, std::size_t length) { return std::string(length, c); }

TEST_F(Formatter, BuildsAndWrapsTerminalLines) {
  const struct {
    std::string format, text;
    Lines lines;  // without the blank that the terminal layout puts first
  } cases[] = {
      {R"(\n)", "", {" ", " "}},
      {R"(word\n)", "", {"word", " "}},
      {R"(\nword)", "", {" ", "word"}},
      {R"(\n%t)", "", {" "}},
      {"%t", "", {" "}},
      {R"(\x)", "", {" "}},
      {"[%t]", "   ", {"[ ]"}},
      {"[%s] %i %r", "a  ", {"[a  ] -42 1.00000000E-03"}},
      {R"(\%\% %t \\)", R"(%i\n)", {R"(%% %i\n \)"}},
      {"%t", run('a', 79), {run('a', 79)}},
      {"%t", run('a', 80), {run('a', 79), "a"}},
      {R"(one \btwo %t)", run('a', 72), {"one", "two " + run('a', 72)}},
      {"one two %t", run('a', 70) + " b", {"one two", run('a', 70) + " b"}},
      {"%t", run('a', 59) + " " + run('b', 100), {run('a', 59), run('b', 79), run('b', 21)}},
      {"%t", run('a', 20) + " " + run('b', 70), {run('a', 20) + " " + run('b', 58), run('b', 12)}},
      {" ! note %t", run('a', 75), {" ! note", "!" + run('a', 75)}},
      {" ! note %t", run('a', 100), {" ! note", "!" + run('a', 78), "!" + run('a', 22)}},
      {R"(! note\n%t)", run('a', 79), {"! note", " !" + run('a', 77), "!aa"}},
      {R"(a\tb)", "", {"a?b", "[[1 control characters replaced in above by ?]]"}},
  };
  for (const auto& c : cases) {
    qvtog('t', 0, {c.format}, {c.text, -42, 0.001f}, status);
    Lines expected;
    for (const std::string& line : c.lines) expected.push_back(" " + line);
    EXPECT_EQ(lines_of(take_terminal()), expected) << c.format << c.text;
    EXPECT_TRUE(status.blank());
  }
}

// A real shows 8 significant digits: in fixed notation from 0.1 up to 100000000, else with one digit before the
// point and eight after, the last of them 0. A zero has no sign, even one that a computation left negative.
TEST_F(Formatter, RealsShowEightSignificantDigits) {
  const std::pair<float, const char*> cases[] = {
      {0.5f, "0.50000000"},        {1.5f, "1.5000000"},             {1234.5f, "1234.5000"},
      {12345678.0f, "12345678."},  {1.0e9f, "1.00000000E+09"},      {0.001f, "1.00000000E-03"},
      {1.0e8f, "1.00000000E+08"},  {0.0f, "0.0000000"},             {-0.001f, "-1.00000000E-03"},
      {3.3e-5f, "3.30000000E-05"}, {0.09999999f, "9.99999870E-02"}, {-2.0f, "-2.0000000"},
      {-0.0f, "0.0000000"}};
  for (const auto& [value, shown] : cases) {
    qvto2r("[%r]", R"(\x)", " ", " ", value, 0, status);
    EXPECT_EQ(take_terminal(), concat(" [", shown, "]\n")) << value;
    EXPECT_TRUE(status.blank());
  }
}

// The shape for two reals ends its message with a blank: after a line that is full it stands on a line of its own.
TEST_F(Formatter, TheBlankThatEndsTheShapeOfTwoRealsFollowsAFullLine) {
  qvto2rb(run('a', 69) + " %r", R"(\x)", 1.5f, 0, status);
  EXPECT_EQ(take_terminal(), " " + run('a', 69) + " 1.5000000\n  \n");
  qvto2rb(" %r", " %r", 1.5f, -2, status);
  EXPECT_EQ(take_terminal(), "  1.5000000 -2.0000000\n");
  EXPECT_TRUE(status.blank());
}

TEST_F(Formatter, FaultyFormatsAreInternalErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "E - Error in format message"},        {R"(a\)", "E Missing escape character"},
      {R"(\N)", "E Error in escape character"},   {"a%", "E Missing percent character"},
      {"%T", "E - Error in percent character"},   {"%t%t%t%t", "E -Too many character strings"},
      {"%i%i%i", "E - Too many integer strings"}, {"%r%r%r", "E - Too many real strings"}};
  for (const auto& [format, reason] : cases) {
    status.clear();
    qvto(format, status);
    EXPECT_EQ(status.text(), reason);
    EXPECT_THAT(take_terminal(), HasSubstr("internal program error"));
  }
}

TEST_F(Formatter, ShapesThatGoThroughAnotherShapeAddBothTraceLines) {
  const auto traced = [](std::string_view shown) { return traced_routines(shown); };
  qvto2i("%q", R"(\x)", 1, 2, status);
  EXPECT_THAT(traced(take_terminal()), ElementsAre("QVTOG", "QVTO2", "QVTO2I"));
  status.clear();
  qvto2c("%q", R"(\x)", "a", "b", status);
  EXPECT_THAT(traced(take_terminal()), ElementsAre("QVTOG", "QVTO2", "QVTO2C"));

  // A LOG that cannot be written makes the line writer fail.
  status.clear();
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  qvtol("FLAG", true, status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_THAT(traced(take_terminal()), ElementsAre("QVTOW", "QVTOG", "QVTO1", "QVTOL"));
}

TEST_F(Formatter, LineThatCouldNotBeWrittenIsShownOnceMore) {
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  qvto(R"(first\nsecond)", status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const Lines shown = lines_of(terminal());
  EXPECT_EQ(std::count(shown.begin(), shown.end(), " first"), 2);
  EXPECT_THAT(shown, Not(::testing::Contains(" second")));
  EXPECT_THAT(shown.back(), HasSubstr("ROUTINE: QVTO)"));
}

// A line broken at its mark whose first part cannot be written is shown again as it stood, the part after the
// mark with it.
TEST_F(Formatter, LineBrokenAtItsMarkThatCouldNotBeWrittenIsShownWhole) {
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  qvto1(R"(one \btwo %t)", run('a', 72), 0, status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const Lines shown = lines_of(terminal());
  EXPECT_EQ(std::count(shown.begin(), shown.end(), " one"), 1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), " one two"), 1);
  EXPECT_THAT(shown, Not(Contains(HasSubstr(run('a', 72)))));
  EXPECT_THAT(traced_routines(terminal()), ElementsAre("QVTOW", "QVTOG", "QVTO1"));
}

TEST_F(Formatter, ReportsOfFailedInputAndOutputKeepTheirStatusWhenTheyCannotBeWritten) {
  open_unit("run.log", "new");
  const int log = open_unit("run.log", "old");
  qvslog(true, log, 'b', status);
  const std::pair<std::function<void(Status&)>, const char*> cases[] = {
      {[&](Status& s) { qvrerr(log, 5, s); }, "E-Read error"},
      {[&](Status& s) { qveofe(log, s); }, "E--END OF FILE DURING READ"},
      {[&](Status& s) { qvwerr(log, 5, s); }, "E-WRITE ERROR"},
      {[&](Status& s) { qviwer(5, s); }, "E-Internal write error"}};
  for (const auto& [report, reason] : cases) {
    Status own;
    report(own);
    EXPECT_EQ(own.text(), reason);
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: QVTOG)\n   (ERROR RETURN FROM ROUTINE: QVTO2)\n"))
        << reason;
  }
}

TEST_F(Formatter, AMemoryFailureReportThatCannotBeWrittenStopsThere) {
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  qvaerr(iostat::allocation_failed, status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, Not(HasSubstr("Not enough memory for the array")));
  EXPECT_THAT(shown, Not(HasSubstr("IOSTAT value is 5014")));
  EXPECT_THAT(traced_routines(shown), ElementsAre("QVTOW", "QVTOG", "QVTO", "QVAERR"));
}

// Each line of a memory failure report goes out through its own message shape, whose trace line then comes
// between the formatter's and the report's.
TEST_F(Formatter, AMemoryFailureReportTracesTheShapeOfTheLineThatCannotBeWritten) {
  const struct {
    bool allocation;
    int value;
    std::string line, status, shape, routine;
  } cases[] = {
      {true, iostat::allocation_failed, "Unable to allocate sufficient memory.", "E-Insufficient memory", "QVTO",
       "QVAERR"},
      {true, iostat::allocation_failed, "(IOSTAT value is 5014.)", "E-Insufficient memory", "QVTO1", "QVAERR"},
      {false, 1, "Trying to deallocate something not allocated.", "E-Trying to deallocate something not allocated",
       "QVTO", "QVDERR"},
      {false, 153, "(IOSTAT value is 153.)", "E-Deallocation error", "QVTO1", "QVDERR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    reset_all_state();
    status.clear();
    const auto report = [&c](Status& s) { c.allocation ? qvaerr(c.value, s) : qvderr(c.value, s); };
    const std::int64_t room = room_halfway_into(c.line, [&] { report(status); }, status, c.status);
    ASSERT_GE(room, 0);
    take_terminal();
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      report(status);
    }
    const std::string shown = take_terminal();
    EXPECT_THAT(routines_traced_at_full_log(shown, status, c.line),
                ElementsAre("QVTOW", "QVTOG", c.shape, c.routine));
  }
}

TEST_F(Formatter, EachDestinationHasItsOwnWidthAndLayout) {
  const int unit = new_unit("", status);
  ASSERT_TRUE(opseq2(unit, "wide.txt", "new", "formatted", 132, status));
  qvtog('b', unit, {R"(a\t)", "%t"}, {run('b', 100)}, status);
  qvtog('u', unit, {R"(x\fy)"}, {}, status);
  EXPECT_EQ(read_file("wide.txt"), "a\t" + run('b', 100) + "\nx\n\f\ny\n");
  EXPECT_THAT(lines_of(terminal()), ElementsAre(" a?", " " + run('b', 79), " " + run('b', 21)));

  // The unit's width is asked first: nothing is written for a unit that has none.
  take_terminal();
  qvtog('b', last_unit + 1, {"shown nowhere"}, {}, status);
  EXPECT_EQ(status.text(), "E - LUNIT does not exist");
  EXPECT_THAT(take_terminal(), Not(HasSubstr("shown nowhere")));
}

// A line that continues a comment gets its mark at the end of the message, which can make it longer than a record
// of a file, or of the LOG that copies the terminal's lines: the rest then goes on a comment line of its own, on
// each destination by its width, and nothing is refused.
TEST_F(Formatter, AContinuedCommentLineLongerThanARecordTakesTwo) {
  qvslog(true, open_unit("run.log", "new"), 'b', status);
  const int unit = new_unit("", status);
  ASSERT_TRUE(opseq2(unit, "notes.txt", "new", "formatted", 0, status));
  qvtog('b', unit, {R"(! note\n%t)"}, {run('a', 79)}, status);
  EXPECT_TRUE(status.blank()) << status.text();
  const std::string shown = " ! note\n  !" + run('a', 77) + "\n !aa\n";
  EXPECT_EQ(take_terminal(), shown);
  EXPECT_EQ(read_file("run.log"), shown);
  close_and_free(unit, "keep", status);
  EXPECT_EQ(read_file("notes.txt"), "! note\n !" + run('a', 78) + "\n!a\n");
}

TEST_F(Formatter, LogModeRoutesTerminalOutput) {
  const int log = open_unit("run.log", "new");
  for (const char mode : {'b', 'l', 'n'}) {
    qvslog(mode != 'n', log, mode, status);
    qvto1("checked %t", {&mode, 1}, 0, status);
    terminal_line({&mode, 1});
  }
  EXPECT_EQ(terminal(), " checked b\n b\n checked n\n n\n");
  EXPECT_EQ(read_file("run.log"), " checked b\n b\n checked l\n l\n");
}

TEST_F(Formatter, LineWriterRefusesWhatItCannotWrite) {
  const auto reason = [](int unit, std::size_t length) {
    Status own;
    qvtow('f', unit, 'x', run('a', length), own);
    return std::string(own.text());
  };
  const int unit = open_unit("out.txt", "new");
  EXPECT_EQ(reason(unit, 79), "");
  EXPECT_EQ(reason(unit, 80), "E - Character string too long");
  EXPECT_EQ(reason(unit + 1, 1), "E-No file connected to unit");
  EXPECT_EQ(reason(open_unit("out.txt", "old"), 1), "E-WRITE ERROR in QVTOW");

  take_terminal();
  Status own;
  qvtow('t', 0, 'x', run('a', 4096), own);
  EXPECT_TRUE(own.blank());
  EXPECT_EQ(take_terminal(), " " + run('a', 4096) + "\n");
  qvtow('t', 0, 'x', run('a', 4097) + "  ", own);
  EXPECT_EQ(own.text(), "E-TempString is too short");
  const std::string shown = take_terminal();
  EXPECT_TRUE(shown.starts_with("  N1=4097\n")) << shown;
  EXPECT_THAT(shown, Not(HasSubstr(run('a', 80))));
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

// While the run is stopping, a unit without a file is reported but is no error: the line is not written to
// it, and a line meant for the terminal as well still reaches the terminal.
TEST_F(Formatter, WhileStoppingALineWriterPassesOverAUnitWithoutAFile) {
  const int unit = new_unit("NOFILE", status);
  const struct {
    char choice;
    bool on_terminal;
  } cases[] = {{'f', false}, {'u', false}, {'b', true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    take_terminal();
    qvsstp(true);
    Status own;
    qvtow(c.choice, unit, 'x', "the last words", own);
    qvsstp(false);
    EXPECT_TRUE(own.blank()) << own.text();
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr(" [QVFLATUN. %% There is no file connected to unit ")) << shown;
    EXPECT_EQ(occurrences(shown, " the last words\n"), c.on_terminal ? 1 : 0) << shown;
  }
}

// A choice or a layout that the line writer does not know is an internal error, and nothing is written.
TEST_F(Formatter, LineWriterRefusesAChoiceOrLayoutItDoesNotKnow) {
  const struct {
    char choice, layout;
    const char* reason;
  } cases[] = {{'z', 'x', "E-Unexpected ACT"}, {'t', 'q', "E-Unexpected SPACE"}, {'u', 'b', "E-Unexpected SPACE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    reset_all_state();
    Status own;
    qvtow(c.choice, 0, c.layout, "never shown", own);
    EXPECT_EQ(own.text(), c.reason);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, Not(HasSubstr("never shown")));
    EXPECT_THAT(traced_routines(shown), ElementsAre("QVTOW"));
  }
}

// The formatter hands a choice it does not know to the line writer, which refuses it as an internal error,
// whatever the unit: no width is asked of the unit pool for it, and nothing of the message is written.
TEST_F(Formatter, AChoiceTheFormatterDoesNotKnowIsRefusedByTheLineWriter) {
  for (const bool with_file : {false, true}) {
    SCOPED_TRACE(with_file);
    reset_all_state();
    const int unit = with_file ? open_unit("out.txt", "new") : 0;
    take_terminal();
    Status own;
    qvtog('z', unit, {R"(never\nshown)"}, {}, own);
    EXPECT_EQ(own.text(), "E-Unexpected ACT");
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, Not(HasSubstr("never")));
    EXPECT_THAT(traced_routines(shown), ElementsAre("QVTOW", "QVTOG"));
  }
}

// A terminal line copied to a LOG of 80 characters a record: with the blank of the terminal layout it holds 79
// characters at most. Control characters show as "?" on the terminal and in the LOG, and a blank line is one
// blank after the layout's own.
TEST_F(Formatter, TerminalLinesInTheLogKeepToItsWidth) {
  const int log = open_unit("run.log", "new");
  qvslog(true, log, 'l', status);
  const struct {
    char layout;
    std::string line;
    std::string_view reason;
    std::string logged;  // the LOG's new line
  } cases[] = {{'x', run('a', 79), "", " " + run('a', 79)},
               {'x', run('a', 80), "E - Character string too long", ""},
               {'a', run('a', 80), "", run('a', 80)},
               {'a', run('a', 81), "E - Character string too long", ""},
               {'x', "a\tb  ", "", " a?b"},
               {'x', "   ", "", "  "},
               {'a', "", "", " "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Status own;
    qvtow('t', 0, c.layout, c.line, own);
    EXPECT_EQ(own.text(), c.reason);
    const Lines logged = lines_of(read_file("run.log"));
    if (c.reason.empty()) {
      ASSERT_FALSE(logged.empty());
      EXPECT_EQ(logged.back(), c.logged);
    } else {
      EXPECT_THAT(logged, Not(Contains(HasSubstr(c.line))));  // only the report of the refusal
    }
  }
  EXPECT_EQ(terminal().find(run('a', 79)), std::string::npos);  // mode 'l': nothing on the terminal
}

// The unchecked writer goes where its choice says, leaves control characters as they are, and writes nothing
// for a choice or a layout it does not know.
TEST_F(Formatter, UncheckedWriterTakesOnlyTheChoicesItKnows) {
  const int unit = open_unit("out.txt", "new");
  const struct {
    char choice;
    int unit;
    char layout;
    std::string line, on_terminal, in_file;
  } cases[] = {{'t', unit, 'x', "t1\tx", " t1\tx\n", ""},
               {'u', 0, 'a', "u2  ", "u2\n", ""},
               {'u', unit, 'x', "u3", "", " u3\n"},
               {'f', unit, 'a', "   ", "", " \n"},
               {'b', unit, 'x', "b5", "", ""},
               {'t', 0, 'z', "z6", "", ""}};
  std::string file;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    qvtowe(c.choice, c.unit, c.layout, c.line);
    EXPECT_EQ(take_terminal(), c.on_terminal);
    file += c.in_file;
    EXPECT_EQ(read_file("out.txt"), file);
  }
}

TEST_F(Formatter, LogModeSetterKeepsTheUnitItWasGiven) {
  qvslog(true, 60, 'z', status);
  EXPECT_EQ(status.text(), "E-Unexpected OUTCH");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_EQ(qvlog().mode, 'n');
  EXPECT_EQ(qvlog().unit, 60);
  status.clear();
  qvslog(false, 61, 'b', status);
  EXPECT_TRUE(status.blank());
  EXPECT_EQ(qvlog().unit, 60);
}

TEST_F(Formatter, CallAfterAnErrorStopsTheRun) {
  status = "E-Earlier";
  Routine("X", status).say("skipped");
  EXPECT_EQ(terminal(), "");
  EXPECT_THROW(qvto("text", status), OrderlyStop);
  EXPECT_EQ(status.text(), "E-Fatal error at start of QVTOG");
}

// The range of texts must lie within the array: each check that fails is an internal error traced through the
// printer, and nothing of the range is written.
TEST_F(Formatter, TextArrayPrinterChecksItsRange) {
  const std::vector<std::string> texts{"one", "two", "three"};
  const struct {
    int first, count;
    const char* code;  // empty: the range is written
    const char* shown;
  } cases[] = {{1, -1, "E 1 110", ""}, {0, 1, "E 1 120", ""}, {2, 3, "E 1 130", ""},
               {2, 2, "", " two\n three\n"}, {4, 0, "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    reset_all_state();
    status.clear();
    qvtoac('t', 0, texts, c.first, c.count, status);
    const std::string shown = take_terminal();
    if (*c.code == '\0') {
      EXPECT_TRUE(status.blank()) << status.text();
      EXPECT_EQ(shown, c.shown);
      continue;
    }
    EXPECT_EQ(status.text(), trimmed(dcdev(c.code)));
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(traced_routines(shown), ElementsAre("TSTLEI", "QVTOAC"));
    EXPECT_THAT(shown, Not(HasSubstr(" one\n")));
  }
}

// The values of a range list are written by the conversion of non-negative integers: a negative one is an
// internal error, traced through the list, and the line is not written.
TEST_F(Formatter, RangeListRefusesNegativeValues) {
  const std::pair<int, int> cases[] = {{-2, -2}, {-5, 3}, {4, -9}};
  for (const auto& [first, last] : cases) {
    SCOPED_TRACE(first);
    reset_all_state();
    status.clear();
    RangeList list;
    qvlspr(list, first, last, true, status);
    const std::string shown = take_terminal();
    if (first >= 0) {  // the last value is written only when it is greater than the first
      EXPECT_TRUE(status.blank()) << status.text();
      EXPECT_EQ(shown, concat("  ", std::to_string(first), "\n"));
      continue;
    }
    EXPECT_EQ(status.text(), "E-Negative integer not allowed here");
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(traced_routines(shown), ElementsAre("QVPITC", "QVLSPR"));
    EXPECT_THAT(shown, Not(HasSubstr(std::to_string(first))));
  }
}

TEST_F(Formatter, RangeListsAndArrays) {
  RangeList list{.width = 15};
  for (const int value : {1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 14}) qvlstc(list, true, value, status);
  qvlstc(list, false, 0, status);
  EXPECT_EQ(take_terminal(), "  1-5, 7, 9-12,\n 14\n");
  RangeList wide;
  for (const int value : {1, 2, 3, 5, 7, 8}) qvlstc(wide, true, value, status);
  qvlstc(wide, false, 0, status);
  EXPECT_EQ(take_terminal(), "  1-3, 5, 7-8\n");

  const std::vector<float> values{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  qvtoar('t', 0, values, 2, 6, 2, status);
  EXPECT_THAT(lines_of(terminal()), ElementsAre(HasSubstr("7.0000000       9.0000000"), "   11.000000"));
}

// Finishing a list that has no run open does nothing: the caller's line and run values stay as they were.
TEST_F(Formatter, FinishingAListWithoutAnOpenRunChangesNothing) {
  RangeList list{.line = " 4", .run_start = 4, .run_end = 6};
  qvlstc(list, false, 9, status);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(std::tuple(list.line, list.run_open, list.run_start, list.run_end),
            std::tuple(std::string(" 4"), false, 4, 6));
  EXPECT_EQ(take_terminal(), "");
}

// Reals go out as the text data files write a vector without labels: five to a line, one blank line for a vector
// without values, a blank before every line on a unit, the terminal's copy of each line first, nothing for a
// choice that names no destination, and a failure traced through the vector printer.
TEST_F(Formatter, RealArraysAreWrittenAsVectorsOfTheTextDataFiles) {
  const std::vector<float> values{1, 2, 3, 4, 5, 6, 7};
  const std::string five = "  1.0000000       2.0000000       3.0000000       4.0000000       5.0000000";
  const std::string two = "  6.0000000       7.0000000";
  qvtoar('t', 0, values, 1, 0, 1, status);
  EXPECT_EQ(take_terminal(), "  \n");

  const int unit = new_unit("", status);
  ASSERT_TRUE(opseq2(unit, "values.txt", "new", "formatted", 0, status));
  qvtoar('b', unit, values, 1, 7, 1, status);
  qvtoar('u', unit, values, 6, 1, 1, status);
  qvtoar('z', unit, values, 1, 7, 1, status);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(take_terminal(), " " + five + "\n " + two + "\n");
  close_and_free(unit, "keep", status);
  EXPECT_EQ(read_file("values.txt"), " " + five + "\n " + two + "\n   6.0000000\n");

  qvtoar('t', 0, values, 5, 3, 2, status);
  EXPECT_EQ(status.text(), "E-Index outside the array");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(traced_routines(take_terminal()), ElementsAre("QVOARE", "QVTOAR"));

  status.clear();
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  qvtoar('t', 0, values, 1, 2, 1, status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_THAT(traced_routines(take_terminal()), ElementsAre("QVTOW", "QVTOG", "QVOARE", "QVTOAR"));
}

// A zero is written 0.0000000 whatever its sign, as in the echo of a shock of -0: only a negative value has a
// minus sign.
TEST_F(Formatter, ARealArrayShowsAZeroWithoutASign) {
  const std::vector<float> values{-0.0f, 0.0f, -0.5f};
  qvtoar('t', 0, values, 1, 3, 1, status);
  EXPECT_TRUE(status.blank()) << status.text();
  EXPECT_EQ(take_terminal(), "   0.0000000       0.0000000     -0.50000000\n");
}

TEST_F(Formatter, TraceReadsFromTheFailingRoutineUpwards) {
  Routine("INNER", status).fail("E-Reason");
  EXPECT_TRUE(Routine("OUTER", status).failed());
  EXPECT_EQ(
      terminal(),
      "  \n   (ERROR RETURN FROM ROUTINE: INNER)\n   (E-Reason)\n   (ERROR RETURN FROM ROUTINE: OUTER)\n");
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

// A routine whose helpers have written its trace line, or that found the fault itself, does not write it again
// as it returns; a fault after its status was cleared is another one, with a trace line of its own.
TEST_F(Formatter, ARoutineWritesItsTraceLineOnceForOneFault) {
  const Routine outer("OUTER", status);
  Routine("INNER", status).fail("E-Reason");
  EXPECT_TRUE(outer.failed());
  outer.trace();
  EXPECT_TRUE(outer.failed());
  status.clear();
  EXPECT_FALSE(outer.failed());
  outer.internal_error("E-Other");
  outer.trace();
  const std::string shown = terminal();
  const auto count = [&](std::string_view text) { return occurrences(shown, text); };
  EXPECT_EQ(count("(ERROR RETURN FROM ROUTINE: INNER)"), 1) << shown;
  // Once after INNER's fault and once with E-Other.
  EXPECT_EQ(count("(ERROR RETURN FROM ROUTINE: OUTER)"), 2) << shown;
  EXPECT_TRUE(shown.ends_with("(ERROR RETURN FROM ROUTINE: OUTER)\n   (E-Other)\n")) << shown;
}

TEST_F(Formatter, TraceLinesThatDoNotFit) {
  peretm("QVXYZ", status);
  EXPECT_EQ(take_terminal(), "  \n   (ERROR RETURN FROM ROUTINE: QVXYZ)\n   ( )\n");
  const std::string fits(48, 'N'), too_long(49, 'N');
  peret(fits);
  EXPECT_EQ(take_terminal(), concat("   (ERROR RETURN FROM ROUTINE: ", fits, ")\n"));
  peret(too_long);
  EXPECT_EQ(take_terminal(), "  **ERROR during internal write in PERET.\n");
  status = "E-Reason";
  peretm(too_long, status);
  EXPECT_EQ(take_terminal(), "  **ERROR during internal write in PERETM.\n");
}

TEST_F(Formatter, MemoryFailureReports) {
  const std::string box_rule = "   " + std::string(56, '%');
  const struct {
    bool allocation;
    int value;
    std::string shown, status;
    bool internal;
  } cases[] = {
      {true, 1, " %% Unable to allocate sufficient memory.", "E-Insufficient memory", false},
      {true, 151, " %% Unable to allocate sufficient memory.", "E-Insufficient memory", false},
      {false, 1, " %% Trying to deallocate something not allocated.",
       "E-Trying to deallocate something not allocated", true},
      {false, 153, " %% Error deallocating memory.", "E-Deallocation error", false},
  };
  for (const auto& c : cases) {
    reset_all_state();
    status.clear();
    c.allocation ? qvaerr(c.value, status) : qvderr(c.value, status);
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr(c.shown + "\n  (IOSTAT value is " + std::to_string(c.value) + ".)\n"));
    EXPECT_EQ(status.text(), c.status);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, c.internal) << c.value;
    EXPECT_EQ(shown.find(box_rule) != std::string::npos, c.internal) << c.value;
    EXPECT_EQ(shown.find("(ERROR RETURN FROM ROUTINE: QV") != std::string::npos, c.internal) << c.value;
  }
  // With an error already in the status, only the trace line.
  qvderr(1, status);
  EXPECT_EQ(take_terminal(), "   (ERROR RETURN FROM ROUTINE: QVDERR)\n");
}

// The status value that means an array already allocated, or not allocated, is the compiler family's own.
TEST_F(Formatter, MemoryStatusValuesFollowTheCompilerCode) {
  const struct {
    const char* code;
    std::optional<int> already_allocated, not_allocated;
  } cases[] = {{"IF32", 151, 153}, {"IF64", 151, 153}, {"LF95", 1001, 1003}, {"LF90", 165, 166},
               {"GF32", {}, 1},    {"GF64", {}, 1},    {"XX64", {}, {}}};
  for (const auto& c : cases) {
    EXPECT_EQ(already_allocated_value(c.code), c.already_allocated) << c.code;
    EXPECT_EQ(not_allocated_value(c.code), c.not_allocated) << c.code;
  }
  // This build's own code.
  EXPECT_EQ(already_allocated_value(qvccmp()), std::nullopt);
  EXPECT_EQ(not_allocated_value(qvccmp()), 1);
}

TEST_F(Formatter, StatusValueTexts) {
  qvtios(0);
  qvtios(5001);
  EXPECT_EQ(take_terminal(),
            "  \n %% Run-time library error message is:\n Tried formatted or unf read from opposite file type\n  \n");
  qvpger(0);
  qvpger(0);
  const std::vector<std::string> lines = lines_of(take_terminal());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "   " + std::string(56, '%')), 4);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "   A fatal error has occurred while running this program."), 2);
}

TEST_F(Formatter, EveryRunTimeLibraryTextAndValuesWithout) {
  const struct {
    int value;
    const char* text;  // empty: nothing is written
  } cases[] = {{5001, "Tried formatted or unf read from opposite file type"},
               {5008, "Tried to read past end-of-file record"},
               {5016, "Attempted to read more data than exists in a record"},
               {-1, "end-of-file condition occurred"},
               {-2, "end-of-record condition occurred (?nonadvancing read?)"},
               {0, ""},
               {-3, ""},
               {5002, ""}};
  for (const auto& c : cases) {
    qvtios(c.value);
    const std::string expected =
        *c.text ? concat("  \n %% Run-time library error message is:\n ", c.text, "\n  \n") : std::string();
    EXPECT_EQ(take_terminal(), expected) << c.value;
  }
  // In this build no allocation value means "already allocated", and only 1 means "not allocated".
  for (const int value : {1001, 165}) {
    reset_all_state();
    status.clear();
    qvaerr(value, status);
    EXPECT_EQ(status.text(), "E-Insufficient memory") << value;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << value;
  }
  for (const int value : {1003, 166, 0}) {
    reset_all_state();
    status.clear();
    qvderr(value, status);
    EXPECT_EQ(status.text(), "E-Deallocation error") << value;
    EXPECT_THAT(take_terminal(), HasSubstr(" %% Error deallocating memory.\n")) << value;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << value;
  }
}

TEST_F(Formatter, ConsistencyChecks) {
  tstlei(3, 3, "E 1 110", status);
  tsteqi(3, 3, "E 1 110", status);
  incpar(5, 5, "MMNZ", status);
  EXPECT_TRUE(status.blank());
  tsteqc("ab", "ab  ", "E 1 110", status);
  EXPECT_EQ(status.text(), "W-Warning in TSTEQC");
  EXPECT_EQ(qvwrn("hm"), 1);
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);

  tstlei(5, 3, "E 2 450", status);
  EXPECT_EQ(status.text(), "E--TYPE: 2  POSITION: 450");
  EXPECT_THAT(terminal(), HasSubstr("%% One integer with value 5  should not have been greater than 3."));
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);

  status.clear();
  tsteqi(1, 1, "W 1 110", status);
  EXPECT_TRUE(status.failed());
}

// The readers of work files return their count while the status holds their error, and the count is checked at
// once: the check keeps that error, with its own trace line, and does not stop the run through the formatter.
TEST_F(Formatter, AFailedCheckOfACountFromAFailedReadKeepsTheReadError) {
  const std::pair<void (*)(Status&), std::string_view> cases[] = {
      {[](Status& s) { tsteqi(0, 5, "E 1 845", s); }, "TSTEQI"},
      {[](Status& s) { tstlei(5, 3, "E 1 110", s); }, "TSTLEI"},
      {[](Status& s) { tsteqc("MA28", "    ", "E 1 928", s); }, "TSTEQC"},
  };
  for (const auto& [check, name] : cases) {
    reset_all_state();
    take_terminal();
    status = "E-READ ERROR";
    EXPECT_NO_THROW(check(status)) << name;
    EXPECT_EQ(status.text(), "E-READ ERROR") << name;
    EXPECT_THAT(traced_routines(take_terminal()), ElementsAre(name));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred) << name;
  }
}

TEST_F(Formatter, CallingErrorOfACheckWhoseWarningCannotBeWritten) {
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);
  const auto trace_of = [](std::string_view name, std::string_view shown) {
    return shown.find(concat("ROUTINE: ", name, ")")) != std::string_view::npos;
  };
  qvwrn("st", 0);
  tsteqi(1, 2, "X 1 110", status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(qvwrn("hm"), 0);
  EXPECT_TRUE(trace_of("TSTEQI", take_terminal()));
  status.clear();
  tsteqc("a", "b", "X 1 110", status);
  EXPECT_EQ(qvwrn("hm"), 0);
  EXPECT_TRUE(trace_of("TSTEQC", take_terminal()));
  status.clear();
  tstlei(1, 2, "X 1 110", status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(qvwrn("hm"), 1);
  EXPECT_FALSE(trace_of("TSTLEI", take_terminal()));
  // Nor does the warning about unequal lengths replace the write error.
  status.clear();
  tsteqc("ab", "ab  ", "E 1 110", status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(qvwrn("hm"), 1);
  EXPECT_TRUE(trace_of("TSTEQC", take_terminal()));
}

// The reports of the checks are written through qvto2, so a LOG that cannot take them shows it in the trace.
// The integer checks and the limit end with that write error; the check of two texts goes on to its own
// verdict, an internal error.
TEST_F(Formatter, ReportsOfChecksThatCannotBeWrittenAreTracedThroughTheirWriter) {
  const auto traced = [](std::string_view shown) { return traced_routines(shown); };
  open_unit("run.log", "new");
  constexpr std::string_view write_error = "E-WRITE ERROR in QVTOW";
  const struct {
    void (*check)(Status&);
    std::vector<std::string> trace;
    std::string_view status;
  } cases[] = {
      {[](Status& s) { tsteqi(1, 2, "X 1 110", s); }, {"QVTOW", "QVTOG", "QVTO2", "TSTEQI"}, write_error},
      {[](Status& s) { tstlei(1, 2, "X 1 110", s); }, {"QVTOW", "QVTOG", "QVTO2"}, write_error},
      {[](Status& s) { tsteqc("ab", "ab  ", "E 1 110", s); },
       {"QVTOW", "QVTOG", "QVTO2", "TSTEQC"},
       write_error},
      {[](Status& s) { incpar(5, 3, "MMNZ", s); }, {"QVTOW", "QVTOG", "QVTO2", "INCPAR"}, write_error},
      {[](Status& s) { tsteqi(1, 2, "E 1 110", s); }, {"QVTOW", "QVTOG", "QVTO2", "TSTEQI"}, write_error},
      {[](Status& s) { tstlei(5, 3, "E 2 450", s); }, {"QVTOW", "QVTOG", "QVTO2", "TSTLEI"}, write_error},
      {[](Status& s) { tsteqc("a", "b", "E 1 110", s); },
       {"QVTOW", "QVTOG", "QVTO2", "TSTEQC"},
       "E--TYPE: 1  POSITION: 110"},
  };
  for (const auto& c : cases) {
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    c.check(status);
    EXPECT_EQ(status.text(), c.status) << c.trace.back();
    const std::string shown = take_terminal();
    EXPECT_EQ(traced(shown), c.trace);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, c.status != write_error) << c.trace.back();
    if (c.status != write_error) {
      EXPECT_THAT(shown, HasSubstr("A fatal error has occurred while running this program."));
      EXPECT_THAT(shown, HasSubstr("(E--TYPE: 1  POSITION: 110)"));
    }
  }
}

}  // namespace
}  // namespace yarv::test
