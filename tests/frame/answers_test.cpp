#include "frame/internal/settings_store.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class Answers : public RunTest {
 protected:
  void use_stored_input(std::string_view text, char mode = 'u') {
    reset_all_state();
    status.clear();
    take_terminal();
    write_file("run.sti", text);
    qvssti(mode, open_unit("run.sti", mode == 'a' ? "wro" : "old"), status);
    qvsrec(false);
  }
};

TEST_F(Answers, CommentsAreSkippedAndBlankLinesAreAnswers) {
  use_stored_input("! comment\n\n!!a\tb ! why\r\n\x1a\n! last\n");
  EXPECT_EQ(qvincs(status), "");
  EXPECT_EQ(qvincs(status), "!a b");
  EXPECT_EQ(qvincs(status), "");
  EXPECT_TRUE(status.blank());
  EXPECT_THAT(terminal(), HasSubstr(" ! comment\n"));
  qvincs(status);
  EXPECT_THAT(
      terminal(),
      HasSubstr("Control-Z character in the Stored-input file\n    at character position 1 in line 4."));
}

TEST_F(Answers, BadLinesStopTheRun) {
  const std::pair<std::string, const char*> cases[] = {
      {std::string(500, 'a') + "!" + std::string(100, 'c'), ""},
      {std::string(501, 'a'), "E-Terminal input too long"},
      {std::string(500, 'a') + "\t", "E-Terminal input too long"},
      {std::string(500, 'a') + "\x1a", "E-Terminal input too long"},
      {std::string(499, 'a') + "\t", ""},
      {"a\7b\n", "E-Control character in Stored-input file/terminal input"},
      {"a\x1az\n", "E-Control character in Stored-input file/terminal input"},
      {"! only a comment\n", "E--END OF FILE DURING READ"}};
  for (const auto& [text, reason] : cases) {
    use_stored_input(text);
    qvincs(status);
    EXPECT_EQ(status.text(), reason);
  }
}

// A Control-Z inside a line and any other control character are shown with the cleaned line.
TEST_F(Answers, ControlCharactersAreReportedWithTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\x1az\n",
       "Found a Control-Z character in the Stored-input file\n    at character position 2 in line 1\n a z\n"},
      {"a\7b\n", "Found a Control Character in the Stored-input file\n    at character position 2 in line 1\n a b\n"}};
  for (const auto& [text, report] : cases) {
    use_stored_input(text);
    qvincs(status);
    EXPECT_THAT(terminal(), HasSubstr(report));
  }
}

TEST_F(Answers, EndOfAStoredInputFileInAnUnknownModeIsAnInternalError) {
  use_stored_input("");
  settings::letter(settings::stored_input) = 'x';
  qvincs(status);
  EXPECT_EQ(status.text(), "E-Unexpected ISSTI");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

// The report names the Stored-input file in its two modes and the terminal in any other: a mode that no
// setter stores still reads the Stored-input unit, but is not named as that file.
TEST_F(Answers, AControlCharacterIsReportedUnderTheNameOfItsSource) {
  const std::pair<char, const char*> cases[] = {
      {'u', "Stored-input file"}, {'a', "Stored-input file"}, {'x', "terminal data (or input file)"}};
  for (const auto& [mode, source] : cases) {
    use_stored_input("a\7b\n", mode == 'x' ? 'u' : mode);
    settings::letter(settings::stored_input) = mode;
    qvincs(status);
    EXPECT_EQ(status.text(), "E-Control character in Stored-input file/terminal input") << mode;
    EXPECT_THAT(terminal(), HasSubstr(concat("Found a Control Character in the ", source, "\n"))) << mode;
  }
}

TEST_F(Answers, IncompleteStoredInputIsCompletedFromTheTerminal) {
  const std::string long_answer(120, 'x');
  use_stored_input("first", 'a');
  type(long_answer + "\nthird\n");
  EXPECT_EQ(qvincs(status), "first");
  EXPECT_EQ(qvincs(status), long_answer);
  EXPECT_EQ(qvincs(status), "third");
  EXPECT_EQ(read_file("run.sti"), "first\n" + long_answer + "\nthird\n");
  qvincs(status);
  EXPECT_EQ(status.text(), "E--END OF FILE DURING READ");
}

// A terminal that cannot be read is not taken for one at its end, and is not asked again in either mode.
TEST_F(Answers, AFailedReadOfTheTerminalIsAnInputError) {
  for (const bool recovery : {false, true}) {
    reset_all_state();
    status.clear();
    take_terminal();
    qvsrec(recovery);
    std::FILE* const unreadable = std::fopen("typed", "w");
    terminal::input = unreadable;
    qvincs(status);
    terminal::input = stdin;
    std::fclose(unreadable);
    EXPECT_EQ(status.text(), "E-Unexpected input in non-recovery mode") << recovery;
    const std::string shown = terminal();
    EXPECT_THAT(shown, HasSubstr("\n  Error reading your input.\n")) << recovery;
    EXPECT_THAT(shown, Not(HasSubstr("end of file"))) << recovery;
    EXPECT_THAT(shown, Not(HasSubstr("Please input it again."))) << recovery;
    EXPECT_THAT(traced_routines(shown), ElementsAre("QVINC2", "QVINCS")) << recovery;
  }
}

// Answers go to the file of stored answers through the formatter; one longer than the file's lines stays
// one line.
TEST_F(Answers, StoredAnswersAreWrittenThroughTheFormatter) {
  const std::string long_answer(300, 'x');
  const std::string long_line = long_answer + " ! " + std::string(300, 'c');
  use_stored_input("", 'a');
  type(long_line + "\nnext\n");
  EXPECT_EQ(qvincs(status), long_answer);
  EXPECT_EQ(qvincs(status), "next");
  EXPECT_EQ(read_file("run.sti"), long_line + "\nnext\n");

  use_stored_input("");
  write_file("answers.sif", "");
  qvssif(true, open_unit("answers.sif", "old"));  // opened for reading only
  qvssti('n', 0, status);
  type("first\n");
  qvincs(status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_THAT(traced_routines(terminal()), ElementsAre("QVTOW", "QVTOG", "QVINC2", "QVINCS"));
}

// No second attempt is offered for a control character, even in recovery mode.
TEST_F(Answers, AControlCharacterStopsTheRunInRecoveryModeToo) {
  type("a\7b\nfine\n");
  ASSERT_TRUE(qvrec());
  qvincs(status);
  EXPECT_EQ(status.text(), "E-Control character in Stored-input file/terminal input");
  const std::string shown = terminal();
  EXPECT_THAT(shown, HasSubstr("Found a Control Character in the terminal data (or input file)\n"
                               "    at character position 2 in line 1\n a b\n"));
  EXPECT_THAT(shown, HasSubstr("[The offending character has ICHAR value 7.]"));
  EXPECT_THAT(shown, Not(HasSubstr("fine")));
}

// A text unit that has only a comment left gives no answer: in recovery mode without an error.
TEST_F(Answers, ATextUnitAtItsEndGivesNoAnswer) {
  for (const bool recovery : {true, false}) {
    SCOPED_TRACE(recovery);
    status.clear();
    take_terminal();
    write_file("data.txt", "! only a comment\n");
    const int unit = open_unit("data.txt", "old");
    qvsrec(recovery);
    EXPECT_FALSE(qvinc2(unit, status).has_value());
    EXPECT_EQ(status.text(), recovery ? "" : "E-Unexpected input in non-recovery mode");
    EXPECT_THAT(terminal(), HasSubstr(" Error reading from file.\n"));
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

TEST_F(Answers, IntegerLists) {
  for (const char* text : {"7 7 -2", "7\n\n7, -2 ! done", "2*7 0*9\n-2,"}) {
    use_stored_input(text);
    std::vector<int> values(6);
    qvinia(values, 2, 3, 2, status);
    EXPECT_THAT(values, ElementsAre(0, 7, 0, 7, 0, -2)) << text;
  }
  const std::pair<const char*, const char*> faults[] = {
      {"1,,2", "\n   ?\n Expecting an integer."},
      {"+1", "\n ?\n Expecting an integer."},
      {"2*x", "\n   ?\n Expecting an integer."},
      {"2*", "\n  ?\n Expecting an integer."},
      {"*2", "Expecting a (positive) integer."},
      {"x*", "\n  ?\n Expecting an integer."},
      {"-1*2", "\n ?\n Expecting a (positive) integer."},
      {"5*1", "Expecting 3 integers but found (at least) 5."},
      {"2147483647*1 2147483647*1", "(at least) 4294967294."}};
  for (const auto& [text, report] : faults) {
    use_stored_input(text);
    std::vector<int> values(3);
    qvinia(values, 1, 3, 1, status);
    EXPECT_EQ(status.text(), "E-Unexpected input in non-recovery mode");
    EXPECT_THAT(terminal(), HasSubstr(report));
  }
}

TEST_F(Answers, ListPositionsAreCheckedBeforeReading) {
  struct Case {
    int first, count, step;
    const char* code;
  };
  for (const Case& each : {Case{0, 1, 1, "E 1 110"}, Case{1, -1, 1, "E 1 120"}, Case{5, 0, 1, "E 1 130"},
                           Case{3, 2, 1, "E 1 130"}, Case{1, 2, 3, "E 1 130"}}) {
    use_stored_input("1 2");
    std::vector<int> values(3);
    qvinia(values, each.first, each.count, each.step, status);
    EXPECT_EQ(status.text(), trimmed(dcdev(each.code))) << each.first << " " << each.count << " " << each.step;
  }
  use_stored_input("1 2");
  std::vector<int> values(3);
  qvinia(values, 4, 0, 1, status);
  EXPECT_FALSE(status.failed());
}

TEST_F(Answers, RecoveryModeAsksAgain) {
  type("1 x\n3 4\n0\n11\n5\n1e\n2.5\nq\nN\n");
  std::vector<int> values(2);
  qvinia(values, 1, 2, 1, status);
  EXPECT_THAT(values, ElementsAre(3, 4));
  EXPECT_EQ(qvbet(1, 10, status), 5);
  EXPECT_EQ(qvinrl(status), 2.5f);
  EXPECT_EQ(ansck("yn", status), 'n');
  EXPECT_TRUE(status.blank());
  for (const char* text :
       {"Please input the 2 integers again.", "It must be at least 1.", "It must not be more than 10.",
        "Expecting one or more real numbers.", "following:\n   y  n\n"}) {
    EXPECT_THAT(terminal(), HasSubstr(text));
  }
}

TEST_F(Answers, BatchModeRefusesInEachReadersWords) {
  use_stored_input("11\n");
  qvbet(1, 10, status);
  EXPECT_EQ(status.text(), "E-INVALID INPUT IN NON-RECOVERY MODE");
  use_stored_input("0\n");
  qvinim(1, status);
  EXPECT_EQ(status.text(), "E-Unexpected input in non-recovery mode");
  use_stored_input("q\n");
  ansck("yn", status);
  EXPECT_EQ(status.text(), "E-Unexpected choice in batch");
}

// In batch mode a line about a wrong answer that cannot be written ends the reading with the write error,
// traced through the reader once: the wrong answer is not refused over it.
TEST_F(Answers, ALineAboutAWrongAnswerThatCannotBeWrittenKeepsTheWriteError) {
  const struct {
    std::string_view wrong, line, routine;
    std::function<void(Status&)> read;
  } cases[] = {
      {"11\n", " Your input 11 is larger than expected.", "QVBET", [](Status& s) { qvbet(1, 10, s); }},
      {"0\n", " Your input 0 is lower than expected.", "QVBET", [](Status& s) { qvbet(1, 10, s); }},
      {"0\n", " Your response must be greater than or equal to 1.", "QVINIM", [](Status& s) { qvinim(1, s); }},
      {"q\n", " Your choice 'q' is not one of those expected.", "ANSCK", [](Status& s) { ansck("yn", s); }},
      {"q\n", " Your choice must be one of the following:", "ANSCK", [](Status& s) { ansck("yn", s); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Where the line falls, from a run in recovery mode that is given answers up to a good one.
    use_stored_input(concat(c.wrong, "y\n5\n"));
    qvsrec(true);
    const std::int64_t room = room_halfway_into(c.line, [&] { c.read(status); }, status);
    ASSERT_GE(room, 0);
    use_stored_input(c.wrong);
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      c.read(status);
    }
    const std::string shown = take_terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, c.line);
    expect_traced_last_and_once(routines, c.routine, shown);
  }
}

// The line about a text unit that cannot be read, written to a full LOG, ends the reading with the write
// error traced through the line reader, in recovery mode as in batch.
TEST_F(Answers, ALineAboutAFailedTextUnitReadThatCannotBeWrittenIsTracedByTheReader) {
  constexpr std::string_view line = " Error reading from file.";
  for (const bool recovery : {true, false}) {
    SCOPED_TRACE(recovery);
    reset_all_state();
    status.clear();
    take_terminal();
    write_file("data.txt", "! only a comment\n");
    const int unit = open_unit("data.txt", "old");
    qvsrec(recovery);
    const auto read = [&] {
      qvrew(unit, status);
      qvinc2(unit, status);
    };
    const std::optional<std::string_view> refusal =
        recovery ? std::nullopt : std::optional<std::string_view>("E-Unexpected input in non-recovery mode");
    const std::int64_t room = room_halfway_into(line, read, status, refusal);
    ASSERT_GE(room, 0);
    take_terminal();
    {
      const NearlyFullLog full(room, status);
      ASSERT_FALSE(status.failed()) << status.text();
      read();
    }
    const std::string shown = take_terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, status, line);
    expect_traced_last_and_once(routines, "QVINC2", shown);
    Status closing;
    close_and_free(unit, "keep", closing);
  }
}

TEST_F(Answers, RealsFromATextUnit) {
  write_file("data.txt", "! heading\n1.5 2*3\n4, 2*5\n6 ignored\n" + std::string(600, ' ') + "7\n");
  const int unit = open_unit("data.txt", "old");
  std::vector<float> values(7);
  EXPECT_TRUE(qvinra(unit, "qv", values, 1, 3, 1, status));
  EXPECT_TRUE(qvinra(unit, "ft", values, 4, 4, 1, status));
  EXPECT_THAT(values, ElementsAre(1.5, 3, 3, 4, 5, 5, 6));
  EXPECT_FALSE(qvinra(unit, "qv", values, 1, 1, 1, status));
  EXPECT_THAT(terminal(), HasSubstr("Line is too long."));
  EXPECT_FALSE(qvinra(unit, "qv", values, 1, 1, 1, status));
  EXPECT_FALSE(qvinra(unit, "ft", values, 1, 1, 1, status));
  EXPECT_TRUE(status.blank());
}

// A line of a text unit that is too long is shown by its report alone, in either mode; in batch it is an error.
TEST_F(Answers, ALongLineOfATextUnitIsShownByItsReportAlone) {
  for (const bool recovery : {true, false}) {
    reset_all_state();
    status.clear();
    take_terminal();
    write_file("data.txt", std::string(498, ' ') + "1 2 3\n");
    const int unit = open_unit("data.txt", "old");
    qvsrec(recovery);
    std::vector<int> values(3);
    EXPECT_FALSE(qvini2(unit, "qv", values, 1, 3, 1, status));
    EXPECT_EQ(status.text(), recovery ? "" : "E-Unexpected input in non-recovery mode");
    const std::string shown = take_terminal();
    const std::string report = concat("  \n  (Reading integer data from a text file.)",
                                      "\n  %% Line is too long. Line length should not exceed 500.",
                                      "\n  Positions 1 to 70 in this line are\n  '", std::string(70, ' '), "'",
                                      "\n  Positions 460 to 510 in this line are\n  '", std::string(39, ' '),
                                      "1 2 3       '\n");
    EXPECT_EQ(shown.substr(0, report.size()), report) << recovery;
    EXPECT_THAT(shown, Not(HasSubstr("?"))) << recovery;
    EXPECT_THAT(shown, Not(HasSubstr("Expecting"))) << recovery;
  }
}

// The item splitter's own messages, which the shock statements show, and where in the item each points.
TEST_F(Answers, RepeatedRealItems) {
  struct Case {
    const char* item;
    int position;
    const char* message;
  };
  const Case faults[] = {{"*2", 1, R"(Expecting a (positive) integer before the "*".)"},
                         {"12*", 3, R"(Expecting a real number after the "*".)"},
                         {"-1*2", 1, R"(Expecting a (positive) integer before "*" but found "-1".)"},
                         {"3*x", 3, R"(Expecting a real number but found "x".)"},
                         {"2**", 3, R"(Expecting a real number but found "*".)"},
                         {"x", 1, R"(Expecting a real number but found "x".)"},
                         // An item is taken to its significant length: trailing blanks go, but an all-blank
                         // item keeps one blank, and only an empty one is empty.
                         {"3*x  ", 3, R"(Expecting a real number but found "x".)"},
                         {"   ", 1, R"(Expecting a real number but found " ".)"},
                         {"", 1, R"(Expecting a real number but found "".)"}};
  for (const Case& each : faults) {
    const RepeatedValue<float> item = qvctmr(each.item);
    EXPECT_FALSE(item.ok) << each.item;
    EXPECT_EQ(item.position, each.position) << each.item;
    EXPECT_EQ(item.message, each.message) << each.item;
  }
  const RepeatedValue<float> good = qvctmr("3*-1.5");
  EXPECT_TRUE(good.ok);
  EXPECT_EQ(good.repeat, 3);
  EXPECT_EQ(good.value, -1.5f);
}

// Too many values are counted to the end of the line; a comma that starts a line is an item.
TEST_F(Answers, ListFaultsAreMarkedInTheLine) {
  const std::pair<const char*, const char*> faults[] = {
      {"1 2 3 4 ", "\n 1 2 3 4\n       ?\n Expecting 3 integers but found (at least) 4.\n"},
      {"1\n, 2 3", "\n , 2 3\n ?\n Expecting an integer.\n"}};
  for (const auto& [text, report] : faults) {
    use_stored_input(text);
    std::vector<int> values(3);
    qvinia(values, 1, 3, 1, status);
    EXPECT_EQ(status.text(), "E-Unexpected input in non-recovery mode");
    EXPECT_THAT(terminal(), HasSubstr(report)) << text;
  }
}

// From a text unit a long line shows only the offending word; a short one keeps the marker under its tabs.
TEST_F(Answers, TextUnitFaultsInRecoveryMode) {
  write_file("data.txt", "1\t2\tx\n" + std::string(75, ' ') + "1 2 y\n");
  const int unit = open_unit("data.txt", "old");
  std::vector<int> values(3);
  EXPECT_FALSE(qvini2(unit, "qv", values, 1, 3, 1, status));
  EXPECT_FALSE(qvini2(unit, "qv", values, 1, 3, 1, status));
  EXPECT_TRUE(status.blank());
  EXPECT_THAT(terminal(), HasSubstr("\n 1 2 x\n     ?\n Expecting an integer.\n"));
  EXPECT_THAT(terminal(), HasSubstr("\n y\n ?\n Expecting an integer.\n"));
  EXPECT_THAT(terminal(), Not(HasSubstr("Please input")));
}

// Any other control character of a faulty line is shown as the terminal shows one, and said to be replaced.
TEST_F(Answers, AControlCharacterOfAFaultyLineIsShownAsReplaced) {
  write_file("data.txt", "1\t2\x01 3\n");
  const int unit = open_unit("data.txt", "old");
  std::vector<int> values(3);
  EXPECT_FALSE(qvini2(unit, "qv", values, 1, 3, 1, status));
  EXPECT_TRUE(status.blank());
  EXPECT_THAT(
      terminal(),
      HasSubstr(
          "\n 1 2? 3\n [[1 control characters replaced in above by ?]]\n   ?\n Expecting an integer.\n"));
}

}  // namespace
}  // namespace yarv::test
