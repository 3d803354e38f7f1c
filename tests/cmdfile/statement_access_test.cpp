/*
 * Checks the routines that other code uses to get at the stored statements of a Command file.
 * cmgnck finds a statement by its leading words and marks it as taken; cmgnwc and cmexwd walk
 * through its words, and cmsep shows the place of an error. cmpsc, cmpsoc and cmpyn read the value
 * of an option on top of such a search, while zgcmrt2, zgecmf and qvreps put the root of the
 * Command file's name into other names. Most tests first let a CommandRun store the text, so
 * statement numbers and positions refer to the normal form and not to the text as typed.
 */
#include "frame/common/zgdebg.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {
namespace {

TEST(StatementAccess, HandsOutEachStatementOnceByWholeWords) {
  CommandRun run("exo a ; automatic accuracy = yes ; exo b ;");
  // Keywords are stored in full, so the search phrase must be too: "auto" does not find
  // "automatic", though the typed "exo" was completed to "exogenous". Case does not matter. A
  // found statement is not handed out again, which is why the same phrase gives 1, then 3, then 0.
  EXPECT_EQ(cmgnck("auto accuracy"), 0);
  EXPECT_EQ(cmgnck("exogenous a ; more"), 0);
  EXPECT_EQ(cmgnck("EXOGENOUS"), 1);
  EXPECT_EQ(cmgnck("exogenous"), 3);
  EXPECT_EQ(cmgnck("exogenous"), 0);
  // An empty phrase matches whatever has not been taken yet, here statement 2. Position 11 in the
  // next check is the start of its second word, after the nine letters of "automatic" and a blank.
  EXPECT_EQ(cmgnck(""), 2);
  EXPECT_EQ(cmrfpc(2, 11, run.status), "accuracy = yes ;");

  CommandRun again("exo a ; automatic accuracy = yes ;");
  EXPECT_EQ(cmgnck("Automatic Accuracy"), 2);
}

TEST(StatementAccess, WalksTheWordsOfAStatement) {
  CommandRun run("nir = no ; shock x = file \"a b\" ;");
  int position = 1;
  // The fifth argument is the number of words to skip: 1 passes over "shock" here and over "=" in
  // the next call. The position goes in and comes back just past the word that was read, so the
  // calls can be chained; after the quoted word, which ends at character 20, it is 21.
  EXPECT_EQ(cmgnwc(2, position, position, 1, run.status), "x");
  cmexwd("FILE", 2, position, position, 1, run.status);
  EXPECT_EQ(cmgnwc(2, position, position, 0, run.status), "\"a b\"");
  EXPECT_EQ(position, 21);
  cmexwd("header", 2, position, position, 0, run.status);
  run.expect_refusal("E-Error in Command file statement", "Expected 'header' but found ';'.", "CMEXWD");
  EXPECT_THAT(run.terminal(), HasSubstr("  shock x = file \"a b\" ;\n                       ?\n"));

  // The failed cmexwd has still moved the position past the ";", so no word is left to find. The
  // status is cleared first so that the next text can come from cmgnwc alone.
  run.status.clear();
  cmgnwc(2, position, position, 0, run.status);
  EXPECT_EQ(run.status.text(), "E-Word not found");
}

TEST(StatementAccess, MarksThePlaceOfAnErrorInALongStatement) {
  std::string word;
  for (int i = 0; i < 188; ++i) word += static_cast<char>('A' + i % 26);
  CommandRun run("nir = no ; exogenous " + word + " ;");
  const std::string_view text = statement_text(2);
  // Statement 2 has 10 + 188 + 2 = 200 characters, of which 76 are shown. Up to place 39 the piece
  // starts at the first character; from place 40 on it moves so that the place stands in column
  // 38, until it reaches the end of the statement. Place 198 therefore stands in column 74 of the
  // piece that starts at character 125, the same piece as for place 162.
  for (const auto& [place, marker] :
       {std::pair{12, 12}, {39, 39}, {40, 38}, {161, 38}, {162, 38}, {198, 74}}) {
    // cmsep takes a position in the store of all statements, counted from 1, and not one within
    // the statement; hence the start is added and 1 taken off.
    cmsep("sy", 2, statement_start(2) + place - 1, run.status);
    const std::vector<std::string> lines = lines_of(run.take_terminal());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], concat("  ", trimmed(text.substr(place - marker, 76))));
    // The shown text is indented by two blanks, so the "?" for column marker follows marker + 1
    // blanks.
    EXPECT_EQ(lines[2], std::string(marker + 1, ' ') + "?");
    EXPECT_THAT(lines[3], HasSubstr("Syntax error in Command file statement number 2 near"));
    EXPECT_THAT(lines[4], HasSubstr("character number " + qvaitc(place) + "."));
  }
  cmsep("sm", 2, statement_start(2) - 1, run.status);
  EXPECT_EQ(run.status.text(), "E-CMCHPS is out of range");
}

TEST(StatementAccess, TakesAPlaceJustPastTheEndAsTheLastCharacter) {
  CommandRun run("nir = no ; exogenous a ;");
  const int start = statement_start(2);
  const int end = qvcm::cmen(2);
  // Up to three characters past the end are accepted and reported as the last character, number 13
  // of "exogenous a ;". The fourth, tried below, is refused as a fault of the caller.
  cmsep("sm", 2, end + 3, run.status);
  const std::vector<std::string> lines = lines_of(run.take_terminal());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], std::string(end - start + 2, ' ') + "?");
  EXPECT_THAT(lines[3], HasSubstr("Semantic error in Command file statement number 2 near"));
  EXPECT_THAT(lines[4], HasSubstr("character number " + qvaitc(end - start + 1) + "."));
  EXPECT_EQ(run.status.text(), "");

  cmsep("sm", 2, end + 4, run.status);
  EXPECT_EQ(run.status.text(), "E-CMCHPS is out of range");
  EXPECT_THAT(run.terminal(), HasSubstr(concat(" %% START=", qvaitc(start), ", END=", qvaitc(end), "\n")));
  EXPECT_THAT(run.terminal(), HasSubstr(concat(" but CMCHPS=", qvaitc(end + 4), "\n")));
}

TEST(StatementAccess, ReadsOptionValues) {
  CommandRun run("RQF = 5 ; harwell par = 2.5e-1 ; model = Mine ; writehav2 = never ; udc file = Y ;");
  EXPECT_EQ(cmpsc("RQF =", 'i', 3, run.status).integer, 5);
  // The first call has taken the statement, so the second finds none, and that is no error.
  EXPECT_FALSE(cmpsc("RQF =", 'i', 3, run.status).found);
  EXPECT_EQ(cmpsc("Harwell parameter =", 'r', 4, run.status).real, 0.25f);
  EXPECT_EQ(cmpsc("model", 'c', 3, run.status).text, "Mine");
  EXPECT_EQ(cmpsoc("writehav2", 3, "ain", run.status), 'n');
  bool flag = false;
  cmpyn("udc file", flag, "With", "Without", run.status);
  // Without a statement the flag keeps its value and nothing is reported, so "(With.)" stays the
  // last line.
  cmpyn("avc file", flag, "Absent", "Absent", run.status);
  EXPECT_TRUE(flag);
  EXPECT_EQ(lines_of(run.terminal()).back(), "  (With.)");
  EXPECT_EQ(run.status.text(), "");
}

TEST(StatementAccess, RefusesBadOptionValues) {
  const struct {
    std::string_view phrase;
    char kind;
    int word;
    Refusal refusal;
  } cases[] = {
      {"RQF =", 'i', 3, {"rqf = 5 ; rqf = 6 ;", "E-Repeated command not allowed here", "statement number 2"}},
      {"RQF =", 'i', 3, {"rqf = -5 ;", "E-Expected integer in Command file statement", "after \"RQF =\"."}},
      {"RQF =",
       'i',
       3,
       {"rqf = 5.0 ;", "E-Expected integer in Command file statement", "character number 7."}},
      {"RQF =", 'i', 3, {"rqf = 12345678901 ;", "E-Integer is too large", "2147483647"}},
      {"RQF =",
       'r',
       3,
       {"rqf = 1.2.3 ;", "E-Expected real number in Command file statement", "real number after"}},
      {"model =", 'c', 3, {"model = ;", "E-Expected word in Command file statement", "Expected word after"}},
      {"steps =",
       'i',
       3,
       {"steps = 5 6 ;", "E-Error in Command file statement", "Expected ';' but found '6'."}},
      {"pivots modify MA48",
       'c',
       5,
       {"pivots modify ma48 ;", "E-Expected word in Command file statement", "word after"}},
  };
  for (const auto& [phrase, kind, word, refusal] : cases) {
    SCOPED_TRACE(refusal.input);
    CommandRun run(refusal.input);
    cmpsc(phrase, kind, word, run.status);
    run.expect_refusal(refusal.reason, refusal.message, "CMPSC");
  }
  CommandRun run("udc file = maybe ;");
  cmpsoc("udc file", 4, "yn", run.status);
  run.expect_refusal("E-Unexpected option maybe in Command file statement", "word number 4 \"maybe\"",
                     "CMPSOC");
}

// The root is the name without a final ".cmf" in any case of letters; a name of at most four characters, or one
// with another ending, has no root.
TEST(StatementAccess, TheRootOfACommandFileNameIsFoundOnlyBeforeAFinalCmf) {
  // Blanks at the end are ignored before the ending is looked for, but one at the start belongs to
  // the root, as in " x".
  const struct {
    std::string_view name;
    bool found;
    std::string_view root;
  } cases[] = {{"model.CMF", true, "model"}, {"a.cmf   ", true, "a"},   {" x.Cmf", true, " x"},
               {"model.cmfx", false, ""},    {"cmf", false, ""},        {".cmf", false, ""},
               {"model.cmf.txt", false, ""}, {"", false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandFileRoot root = zgcmrt2(c.name);
    EXPECT_EQ(root.found, c.found);
    EXPECT_EQ(root.root, c.root);
  }
}

TEST(StatementAccess, PutsTheRootOfTheCommandFileIntoNames) {
  EXPECT_EQ(zgcmrt2("dir/model.CMF  ").root, "dir/model");
  for (const char* name : {"model.cmfx", "cmf", ".cmf"}) EXPECT_FALSE(zgcmrt2(name).found) << name;

  // The Command file's own root holds the key here. The inserted text must not be searched again,
  // or the replacement would go on without end. The quotes are dropped, and <x> is left alone
  // because it is another key.
  CommandRun run("", "<cmf>1.cmf");
  std::string name = "\"<CMF>-<x>-<cmf>.sl4\"";
  zgecmf(name, run.status);
  EXPECT_EQ(name, "<cmf>1-<x>-<cmf>1.sl4");

  // The name still holds <cmf> from the replacement above, so this call has a key to replace but
  // no root to put there.
  qvbas1::cmdfil = "sim.txt";
  zgecmf(name, run.status);
  run.expect_refusal("E-<cmf> replacement not allowed here", "does not end with \".cmf\"", "QVREPS");
}

TEST(StatementAccess, ReplacesAKeyOnlyWhereThatIsAllowed) {
  Sandbox sandbox;
  Status status;
  std::string text = "\"sim.sl4\"";
  // The second argument allows the replacement and matters just when the key occurs: false does no
  // harm here but is refused for "<x>.har" below. Quotes are taken off even when nothing is
  // replaced.
  qvreps("cmf", false, "root", text, status);
  EXPECT_EQ(text, "sim.sl4");
  text = "\"<X>a<x\"";
  qvreps("x", true, "b  ", text, status);
  EXPECT_EQ(text, "ba<x");
  EXPECT_EQ(status.text(), "");

  text = "<x>.har";
  qvreps("x", false, "b", text, status);
  EXPECT_EQ(status.text(), "E-REPOK is false");
  EXPECT_THAT(sandbox.terminal(), Not(HasSubstr("not allowed")));
}

// The replaced text is built in room for 1024 characters: what fits is kept, what would grow past it is
// refused as a parameter problem that names the room and what was needed.
TEST(StatementAccess, ReplacesAKeyWithinTheRoomOfTheNewText) {
  const std::string root(300, 'r');
  // Three roots of 300 characters, two dashes and 122 letters make exactly 1024; one letter more
  // is refused. With four roots the check fails at the fourth, so the need shown is 4 * 300 + 3 =
  // 1203, without the ".sl4" still to come. In the last case the text before the key is already
  // too long, which has its own status.
  const struct {
    std::string text;
    std::string status;
    std::string shown;
    std::size_t length;
  } cases[] = {
      {"<cmf>-<cmf>-<cmf>" + std::string(122, 'a'), "", "", 1024},
      {"<cmf>-<cmf>-<cmf>" + std::string(123, 'a'), "E-Parameter value problem",
       "(Current value is 1024 but should be at least 1025.)", 0},
      {"<cmf>-<cmf>-<cmf>-<cmf>.sl4", "E-Parameter value problem",
       "(Current value is 1024 but should be at least 1203.)", 0},
      {"\"" + std::string(1025, 'a') + "<cmf>\"", "E-NEWSTR not long enough", "", 0},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.text.substr(0, 30));
    Sandbox sandbox;
    Status status;
    std::string text = each.text;
    qvreps("cmf", true, root, text, status);
    EXPECT_EQ(status.text(), each.status);
    const std::string shown = sandbox.terminal();
    if (each.status.empty()) {
      EXPECT_EQ(text.size(), each.length);
      EXPECT_EQ(text.substr(0, 302), root + "-r");
      EXPECT_EQ(shown, "");
    } else if (!each.shown.empty()) {
      EXPECT_THAT(shown, HasSubstr("(Parameter problem with 'SIZE OF NEWSTR IN QVREPS'.)"));
      EXPECT_THAT(shown, HasSubstr(each.shown));
      EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: QVREPS)"));
    } else {
      EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: QVREPS)"));
    }
  }
}

TEST(StatementAccess, CountsExtraStatementsWithTheirImpliedSubsets) {
  CommandRun run(
      "xset taken = a + b ; xset s (a, b) ; xset u = s union t ; xset r (a1 - a9) ; xsubset s is subset of t "
      ";"
      "xfile f ; xfile g ; xwrite a ; xdisplay a ; xtransfer unread ; xpostsim write a ;");
  // Takes the first xset away, so that nexst counts the other three. The single xsubset gives one
  // of the four in nexss, and the rest are implied by xset statements. The 12 in nexig equals the
  // sum of the six counts before it.
  cmgnck("xset");
  const ExtraStatementCounts n = zgcexs(true, run.status);
  EXPECT_THAT((std::vector{n.nexfl, n.nexst, n.nexss, n.nexwr, n.nexds, n.nextr, n.nexig}),
              ElementsAre(2, 3, 4, 1, 1, 1, 12));
  EXPECT_EQ(zgcexs(false, run.status).nexig, 0);
}

TEST(DebugStatement, SetsTheListedSwitches) {
  CommandRun run("debug options = 5 400 5 ;");
  cmdbop(run.status);
  // The repeated 5 sets one switch but is counted twice in the report of 3 options. 400 is the
  // highest number accepted, as the next test shows with 401.
  EXPECT_TRUE(zgdebg::debg(5) && zgdebg::debg(400) && !zgdebg::debg(6));
  EXPECT_THAT(run.terminal(), HasSubstr("(3 debug options set.)"));
}

TEST(DebugStatement, RefusesBadLists) {
  const Refusal cases[] = {
      {"debug options = ;", "E-No debug options listed", "No debug options listed."},
      {"debug options = 401 ;", "E-debug option too large", "cannot exceed 400."},
      {"debug options = 3 0 ;", "E-integer debug options expected", "Positive integer"},
      {"debug options = all ;", "E-integer debug options expected", "Positive integer"},
      {"debug options = 1 ; debug options = 2 ;", "E-Two 'DEBUG OPTIONS =' statements", "Only one"},
  };
  for (const Refusal& refusal : cases) {
    CommandRun run(refusal.input);
    cmdbop(run.status);
    run.expect_refusal(refusal.reason, refusal.message, "CMDBOP");
  }
}

}  // namespace
}  // namespace yarv::test
