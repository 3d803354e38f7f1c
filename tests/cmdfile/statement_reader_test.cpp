/*
 * Checks the reader that turns the text of a Command file into stored statements, matching each
 * word against a table of prototypes. Most tests go through zgrcmf by way of a CommandRun and
 * compare either the normal form it stored or the errors it showed. Two kinds of failure are kept
 * apart: a faulty statement is reported and reading goes on to the next, whereas a control
 * character or an unsuitable table stops cmrdf at once. The last test turns the program's own
 * table into a Command file and reads it back.
 */
#include "cmdfile/reader/prototypes.h"
#include "cmdfile/reader/statement_reader.h"
#include "frame/common/zgdebg.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {
namespace {

using Lines = std::vector<std::string>;

TEST(StatementReader, StoresStatementsInNormalForm) {
  // Words known to the prototypes come back in the table's spelling, while free words keep their
  // case. A "!" starts a comment up to the end of the line and "!!" stands for one "!", so
  // "a!!b!!! gone" leaves "a!b!". In a verbal description \x01 marks the end of a line. The
  // expected texts are split before "end" because the e would otherwise be read as another
  // hexadecimal digit of \x01.
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"! only a comment\n\n", {}},
      {"meth = eul ;", {"method = euler ;"}},
      {"cpu=no;METHOD=gragg;", {"CPU = NO ;", "method = GRAGG ;"}},
      {"exo x\n\tY  z ! first two\n ;\n", {"exogenous x Y z ;"}},
      {"steps = 2 4 6 ; ! note ; nir = yes ;", {"steps = 2 4 6 ;"}},
      {"identifier = a!!b!!! gone\n;", {"identifier = a!b! ;"}},
      {"file in = \"my =;  data.har\" ;", {"file in = \"my =;  data.har\" ;"}},
      {"shock p(\"a\")=1;", {"shock p(\"a\") = 1 ;"}},
      {"WriteHAV2 = if ; ma48 compress = fa ;", {"WriteHAV2 = IfNeeded ;", "ma48 compress = fast ;"}},
      {"tchange x = 1 ; initializ coef = yes ;", {"tchange x = 1 ;", "initialize coefficients = yes ;"}},
      {"equations file = ;", {"equations file = ;"}},
      {"nir = yes ;\r\nnrp = yes ;\r\n", {"NIR = yes ;", "NRP = yes ;"}},
      {"nir = yes ;\x1a\n  \n", {"NIR = yes ;"}},
      {"verbal description =\n one = \"1\n\n! note\ntwo; 2 ! note\nend ;\nnir = y;",
       {"verbal description = one = \"1\x01 \x01two; 2\x01"
        "end ;",
        "NIR = yes ;"}},
      {"verb desc = all   on one line ;", {"verbal description = all on one line ;"}},
      {"verbal description =\nfirst text\nsecond text\nend ;",
       {"verbal description =first text\x01second text\x01"
        "end ;"}},
  };
  for (const auto& [text, stored] : cases) {
    SCOPED_TRACE(text);
    const CommandRun run(text);
    EXPECT_EQ(run.statements(), stored);
    // mmcmch is the number of characters in use, thus the end of the last statement. With nothing
    // stored there is no last statement to ask, so 0 is expected directly.
    EXPECT_EQ(qvcm::mmcmch, stored.empty() ? 0 : qvcm::cmen(qvcm::ncm));
  }
}

// A line without a blank near its 79th character is broken after it, all of its characters kept.
TEST(StatementReader, BreaksLongLinesOfTheVerbalDescription) {
  // The first line has 60 + 1 + 30 = 91 characters and is broken at its blank, which the mark
  // replaces. The 100 letters of the second have no blank and are cut into 79 and 21. The ";" that
  // closes the line ends the description.
  const std::string words = std::string(60, 'a') + " " + std::string(30, 'b');
  const CommandRun run("verbal description =\n" + words + "\n" + std::string(100, 'c') + ";");
  EXPECT_THAT(run.statements(),
              ElementsAre("verbal description =" + std::string(60, 'a') + '\x01' + std::string(30, 'b') +
                          '\x01' + std::string(79, 'c') + '\x01' + std::string(21, 'c') + ";"));
}

TEST(StatementReader, ReportsEveryFaultyStatement) {
  // After a fault the reader skips to the next ";", across lines if need be, and goes on from
  // there. A ";" that is itself the faulty first word does not count as that end, so "swallowed"
  // goes unreported. An unknown statement that never ends gives its own error but no second one
  // about being incomplete.
  const std::pair<std::string, Lines> cases[] = {
      {"e = 1 ;\nxs a ;\nxset a ;", {"Ambiguous keyword 'e'", "Ambiguous keyword 'xs'"}},
      {"initiali coefficients = yes ;", {"Unknown keyword 'initiali'"}},
      {"ma48 compress = f ;\nmethod = path ;", {"Unexpected input 'f'", "Unexpected input 'path'"}},
      {"bogus more\n bogus ; wrong ;", {"Unknown keyword 'bogus'", "Unknown keyword 'wrong'"}},
      {"; swallowed ; seen ;", {"Unknown keyword ';'", "Unknown keyword 'seen'"}},
      {"equations file ; swallowed ; seen ;", {"Unexpected input ';'", "Unknown keyword 'seen'"}},
      {"steps = 2 4\n! the end", {"Last command not complete ' '"}},
      {"bogus never ends", {"Unknown keyword 'bogus'"}},
      {"verbal nonsense ;\nrange test initial\nvalues = maybe ;",
       {"Unexpected input 'nonsense'", "Unexpected input 'maybe'"}},
  };
  // Taken by value because the expected errors are given their "%% " prefix in the loop.
  for (auto [text, errors] : cases) {
    SCOPED_TRACE(text);
    CommandRun run;
    run.read(text);
    for (std::string& error : errors) error = "%% " + error;
    EXPECT_EQ(run.lines_with("%%"), errors);
    run.expect_refusal("E-Error in command file input", "There is at least one error in your Command file.",
                       "ZGRCMF");
    // Without a LOG file there is none to point to.
    ASSERT_EQ(qvlog().mode, 'n');
    EXPECT_THAT(run.lines_with("LOG file"), ElementsAre());
  }
}

TEST(StatementReader, RefusesControlCharacters) {
  // A Control-Z is accepted at the end of the text, as an earlier test shows, but not with
  // statements after it or inside one. Its position is counted from 1 within the line, 12 being
  // the character after "nir = yes ;". Comments are checked too. The NUL case needs its length of
  // 11, since the string would otherwise end at the NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"nir = yes ;\x1a\n\nnrp = yes ;",
       "Control-Z character in the Command file\n    at character position 12 of line number 1."},
      {"\nnir\x1a = yes ;",
       "Control-Z character in the Command file\n    at character position 4 of line number 2."},
      {"nir = yes ; ! \x07", "ICHAR value 7."},
      {std::string("nir\0= yes ;", 11), "ICHAR value 0."},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    CommandRun run;
    run.read(text);
    run.expect_refusal("E-Control character in Command file", message, "CMRDF");
  }
}

// The rest of a line after a double quote without its partner cannot be read: the statement is refused, and
// not run on into the next one, which it would take in (the next statement here, or a method after a verbal
// description).
TEST(StatementReader, RefusesAStatementWithAnUnmatchedQuote) {
  // From the lone quote on, the rest of the line is taken as one word, with its ";". That is why
  // the ";" appears in the error and does not end the statement.
  const std::pair<std::string, std::string> cases[] = {
      {"identifier = a \"b ;\nc ;", "Unexpected input '\"b ;'"},
      {"verbal description = a \"cut ;\nmethod = euler ;", "Unexpected input '\"cut ;'"},
      {"\"x = 1 ;\nnir = yes ;", "Unexpected input '\"x = 1 ;'"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    CommandRun run;
    run.read(text);
    EXPECT_EQ(run.lines_with("No matching quote for quote in position").size(), 2u) << run.terminal();
    EXPECT_THAT(run.lines_with("%% Unexpected"), ElementsAre("%% " + error)) << run.terminal();
    run.expect_refusal("E-Error in command file input", "There is at least one error in your Command file.",
                       "ZGRCMF");
  }
}

// A table that does not fit the statements is the program's fault: the reader stops at once, in both passes.
TEST(StatementReader, StopsOnAPrototypeTableThatCannotServeTheStatement) {
  // In the first case the search for "nrp" runs on to an empty prototype, which has no first word.
  // In the second the prototype ends after "=", so there is nothing to match "yes" with.
  const struct {
    std::vector<std::string_view> table;
    std::string text;
    std::string_view reason;
  } cases[] = {
      {{"nir = yes ;", ""}, "nrp = yes ;\nnir = yes ;", "E-first word of a prototype command not found"},
      {{"nir ="}, "nir = yes ;\nnir = no ;", "E-Word not found in prototype command"},
  };
  for (const auto& c : cases) {
    for (const bool count_only : {true, false}) {
      SCOPED_TRACE(concat(c.reason, count_only ? " counting" : " storing"));
      CommandRun run;
      run.load(c.text);
      // cmrdf is called directly here, so the test itself must first make room, for 10 statements
      // and 1000 characters.
      qvcm::qvalcm("p", 10, 1000, run.status);
      ASSERT_FALSE(run.status.failed());
      EXPECT_FALSE(cmrdf(c.table, count_only, run.status));
      EXPECT_EQ(run.status.text(), c.reason);
      EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
      EXPECT_EQ(run.lines_with("ROUTINE: CMRDF)").size(), 1u) << run.terminal();
      // The counting pass does not announce the reading, so the line is expected from the storing
      // pass alone.
      EXPECT_TRUE(run.lines_with("Reading the Command file").size() == (count_only ? 0u : 1u));
      EXPECT_TRUE(run.lines_with("Finished reading").empty());
    }
  }
}

// Guards the table against a keyword that hides another, or an alternative that can never be chosen.
TEST(Prototypes, EveryAlternativeOfEveryWordCanBeWritten) {
  CommandRun run;
  zgdebg::debg(130) = true;
  Lines expected;
  for (const std::string_view prototype : prototype_commands()) {
    std::vector<Lines> places;
    std::size_t most = 1;
    // Splits the prototype into its words and each word into its alternatives, by turning "|" into
    // line ends. The loop stops at the first number for which there is no word.
    for (int n = 1; const auto word = cmsubw(prototype, n); ++n) {
      std::string alternatives(*word);
      qvrcst(alternatives, '|', '\n');
      places.push_back(lines_of(alternatives + "\n"));
      most = std::max(most, places.back().size());
    }
    // Writes as many statements as the word with the most alternatives needs; shorter lists start
    // again. Lists of 3 and 2 give the pairs 0-0, 1-1 and 2-0, so each alternative is used at
    // least once without trying every combination.
    for (std::size_t i = 0; i < most; ++i) {
      std::string statement;
      for (const Lines& place : places) statement += place[i % place.size()] + " ";
      expected.emplace_back(trimmed(statement));
    }
  }
  std::string text;
  // The text goes in as lower case and is expected back in the table's own spelling, so the
  // comparison also covers the restoring of case.
  for (const std::string& statement : expected) text += lower_case(statement) + "\n";
  run.read(text);
  ASSERT_THAT(run.lines_with("%%"), ElementsAre());
  EXPECT_EQ(run.statements(), expected);
}

}  // namespace
}  // namespace yarv::test
