#include "cmdfile/cmdfile.h"
#include "extra/internal/location.h"
#include "extra/internal/reader.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

// The tokens from the reading position on, as class:text pairs, up to the end of the statement.
std::vector<std::string> tokens_of_rest(CommandRun& run) {
  std::vector<std::string> tokens;
  for (int i = 0; i < 40; ++i) {
    const Token token = zbsnt2(run.status);
    if (run.status.failed()) break;
    tokens.push_back(concat(std::string(1, token.kind), ":", trimmed(token.text)));
    if (token.kind == 'f') break;
  }
  return tokens;
}

// The tokens after the keyword of the first statement.
std::vector<std::string> tokens_of(CommandRun& run) {
  const std::string_view text = statement_text(1);
  start_reading(1, static_cast<int>(text.find(' ')) + 1);
  return tokens_of_rest(run);
}

TEST(ExtraTokens, AreClassified) {
  const struct {
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"xset a<>b and And ands OR ;",
       {"n:a", "o:NE", "n:b", "o:AND", "o:AND", "n:ands", "o:OR", "o:;", "f:"}},
      {"xset a< =b c>d ;", {"n:a", "o:LT", "o:=", "n:b", "n:c", "o:GT", "n:d", "o:;", "f:"}},
      {"xset 12 12.5 .5 12. 12a 1.e5 ;",
       {"d:12", "r:12.5", "r:.5", "r:12.", "n:12a", "r:1.", "n:e5", "o:;", "f:"}},
      {"xset $pos $POS \"x y\" \"\" #a b# (r,s) ;",
       {"$:$POS", "$:$POS", "q:x y", "q:", "i:a b", "o:(", "n:r", "o:,", "n:s", "o:)", "o:;", "f:"}},
      {"xset a\tb\t\tIF sum Prod maxs MINS not eq le ;",
       {"n:a", "n:b", "o:IF", "o:SUM", "o:PROD", "o:MAXS", "o:MINS", "o:NOT", "o:EQ", "o:LE", "o:;", "f:"}},
      {"xset \"" + std::string(255, 'q') + "\" x ;", {"q:" + std::string(255, 'q'), "n:x", "o:;", "f:"}},
      {"xset a\\b-c+[d]{e}^f:g&h*i/j ;",
       {"n:a", "o:\\", "n:b", "o:-", "n:c", "o:+", "o:[", "n:d", "o:]", "o:{", "n:e", "o:}",
        "o:^", "n:f",  "o::", "n:g", "o:&", "n:h", "o:*", "n:i", "o:/", "n:j", "o:;", "f:"}},
  };
  for (const auto& [text, tokens] : cases) {
    CommandRun run(text);
    EXPECT_THAT(tokens_of(run), testing::ElementsAreArray(tokens)) << text;
    EXPECT_TRUE(pflgl.allok) << run.terminal();
  }
}

TEST(ExtraTokens, MalformedOnesAreReportedAgainstTheStatement) {
  const struct {
    std::string text;
    std::string message;
    int column;  // of the marker, counted from the statement's first character
    std::vector<std::string> tokens;
  } cases[] = {
      {"xset a % b ;", " Unexpected character '%'.", 8, {"n:a", "e:", "n:b", "o:;", "f:"}},
      {"xset 1.2.3 ;", " Two decimal points.", 9, {"e:", "d:3", "o:;", "f:"}},
      {"xset x.y ;",
       " Not a real number. (No digit before or after dot.)",
       7,
       {"n:x", "r:.", "n:y", "o:;", "f:"}},
      {"xset $abc ;", " Unexpected word.", 9, {"e:", "o:;", "f:"}},
      {"xset a #open ;", " Expected '#'.", 14, {"n:a", "e:", "f:"}},
      {"xset a\t?b ;", " Unexpected character '?'.\n    [ICHAR value is 63.]", 8, {"n:a", "e:", "n:b", "o:;", "f:"}},
      {"xset $ x ;", " Unexpected word.", 6, {"e:", "n:x", "o:;", "f:"}},
      {"xset \"" + std::string(256, 'q') + "\" ;", " Expected '\"'.", 261, {"e:", "e:", "f:"}},
      // A word or a real number fills the token's 255 characters at most, the point of a real number too.
      {"xset " + std::string(256, 'w') + " ;", " Words may have at most 255 characters.", 261, {"e:", "o:;", "f:"}},
      {"xset 1." + std::string(254, '5') + " ;", " Words may have at most 255 characters.", 261, {"e:", "o:;", "f:"}},
      {"xset " + std::string(255, '5') + ".5 ;", " Words may have at most 255 characters.", 261, {"e:", "d:5", "o:;", "f:"}},
  };
  for (const auto& [text, message, column, tokens] : cases) {
    CommandRun run(text);
    EXPECT_THAT(tokens_of(run), testing::ElementsAreArray(tokens)) << text;
    EXPECT_EQ(run.status.text(), "") << text;
    EXPECT_FALSE(pflgl.allok) << text;
    EXPECT_FALSE(zbsdec::qvok) << text;
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr(message)) << text;
    EXPECT_THAT(
        terminal,
        HasSubstr(concat("Syntax error in Command file statement number 1 near\n       character number ",
                         std::to_string(column), ".")))
        << terminal;
  }
}

// The store of the Command file makes "=" a word of its own, so "<=" and ">=" are put in place afterwards.
TEST(ExtraTokens, ComparisonsOfTwoCharacters) {
  CommandRun run("xset a<?b>?c<>d<e>f< =g ;");
  start_reading(1, 5);
  for (const int column : {8, 11}) qvcm::cmch(zbsdec::rdcpos - 4 + column - 1) = '=';
  EXPECT_THAT(tokens_of_rest(run), testing::ElementsAre("n:a", "o:LE", "n:b", "o:GE", "n:c", "o:NE", "n:d",
                                                        "o:LT", "n:e", "o:GT", "n:f", "o:LT", "o:=", "n:g", "o:;", "f:"));
  EXPECT_TRUE(pflgl.allok);
}

TEST(ExtraTokens, HaveTheirLengthAndFirstPosition) {
  CommandRun run("xset a<?bc \"\" #a b# 1.5 ;");
  start_reading(1, 5);
  const int start = zbsdec::rdcpos - 4;
  qvcm::cmch(start + 7) = '=';
  const struct {
    char kind;
    int length, column;
  } expected[] = {{'n', 1, 6}, {'o', 2, 7}, {'n', 2, 9}, {'q', 1, 12}, {'i', 3, 15}, {'r', 3, 21}, {'o', 1, 25},
                  {'f', 1, 25}, {'f', 1, 25}};
  for (const auto& [kind, length, column] : expected) {
    const Token token = zbsnt2(run.status);
    EXPECT_EQ(token.kind, kind) << column;
    EXPECT_EQ(token.length, length) << column;
    EXPECT_EQ(token.position - start + 1, column) << kind;
  }
  EXPECT_EQ(run.status.text(), "");
  EXPECT_TRUE(pflgl.allok);
}

TEST(ExtraTokens, SavedPositionIsRestoredOnce) {
  CommandRun run("xset a b ;");
  start_reading(1, 5);
  zbssrp();
  EXPECT_EQ(zbsnt2(run.status).text, "a");
  zbsrrp(run.status);
  EXPECT_EQ(zbsnt2(run.status).text, "a");
  EXPECT_EQ(run.status.text(), "");
  zbsrrp(run.status);
  EXPECT_EQ(run.status.text(), "E-values not stored");
}

TEST(ExtraTokens, TheOpeningOfAQuantifierIsFoundByLookingAhead) {
  const struct {
    std::string text;
    int tokens;
    bool found, ended;
    std::string next;  // the token after those looked at
  } cases[] = {
      {"xset (all, c, COM) ;", 3, true, false, "c"},
      {"xset (ALLX, c) ;", 3, false, false, ","},
      {"xset (all c ;", 3, false, false, ";"},
      {"xset (All ;", 2, true, false, ";"},
      {"xset ( ;", 1, true, false, ";"},
      {"xset x ;", 3, false, false, ";"},
      {"xset ( % ;", 3, false, true, ";"},
  };
  for (const auto& [text, tokens, found, ended, next] : cases) {
    CommandRun run(text);
    start_reading(1, 5);
    const QuantifierLook look = zbsiq(tokens, run.status);
    EXPECT_EQ(run.status.text(), "") << text;
    EXPECT_EQ(look.found, found) << text;
    EXPECT_EQ(look.ended, ended) << text;
    EXPECT_EQ(zbsnt2(run.status).text, next) << text;
  }
  CommandRun run("xset (all, c, COM) ;");
  start_reading(1, 5);
  zbsiq(4, run.status);
  EXPECT_EQ(run.status.text(), "E-Unexpected value of NMCHRQ");
}

TEST(ExtraTokens, APostSimulationSetInAnOrdinaryStatementIsReportedButKnown) {
  CommandRun run("xset PS ;");
  dqinc5::allst("p", 2, run.status);
  dqinc5::numst = 1;
  dqinc5::stnm(1) = "PS";
  dqinc5::stpostsim(1) = 'y';
  start_reading(1, 5);
  zbsdec::currentpostsim = 'n';
  const Token name = zbsnt2(run.status);
  EXPECT_EQ(zbsmst(name, run.status), 1);
  EXPECT_FALSE(zbsdec::qvok);
  // The two pieces of the message are joined on one line.
  EXPECT_THAT(run.terminal(),
              HasSubstr(R"( This set "PS" is a Postsim one, so is  only allowed in Postsim statements.)"));
  zbsdec::qvok = true;
  zbsdec::currentpostsim = 'y';
  EXPECT_EQ(zbsmst(name, run.status), 1);
  EXPECT_TRUE(zbsdec::qvok);
  // A set that is found has its number before its post-simulation state is looked at, and keeps it when that
  // state or the set's flag turns out to be a fault.
  zbsdec::currentpostsim = '?';
  EXPECT_EQ(zbsmst(name, run.status), 1);
  EXPECT_EQ(run.status.text(), "E-Unexpected value of CurrentPostsim:?");
  // The set's flag is read through its checked getter, so a flag that is neither y nor n is a fault too.
  run.status.clear();
  zbsdec::currentpostsim = 'n';
  dqinc5::stpostsim(1) = 'x';
  EXPECT_EQ(zbsmst(name, run.status), 1);
  EXPECT_EQ(run.status.text(), "E-Invalid value for STPOSTSIM");
}

// A name is looked for among the coefficients first, then among the variables; a coefficient's flag comes through
// its checked getter, which names the coefficient when the flag is neither y nor n.
TEST(ExtraTokens, ANameIsACoefficientOrAVariable) {
  CommandRun run("xwrite c ;");
  dqinc1::allcs(2, run.status);
  dqinc1::numcs = 2;
  dqinc1::csnam(1) = "C1";
  dqinc1::csnam(2) = "Both";
  dqinc1::cspostsim(1) = 'y';
  dqinc1::cspostsim(2) = 'n';
  dqinc1::allvc(2, run.status);
  dqinc1::numvc = 2;
  dqinc1::vcnam(1) = "both";
  dqinc1::vcnam(2) = "v2";
  struct Case {
    std::string_view name;
    char kind;
    int number;
    char postsim;
  };
  // A name longer than any coefficient's or variable's, even one that fills the token, is simply not found.
  const std::string longest(kTokenWidth, 'v');
  for (const Case& c : {Case{"c1", 'c', 1, 'y'}, Case{"BOTH", 'c', 2, 'n'}, Case{"V2", 'v', 2, ' '},
                        Case{"v3", ' ', 0, ' '}, Case{"v2v2v2v2v2v2v2v", ' ', 0, ' '}, Case{longest, ' ', 0, ' '}}) {
    const ModelName found = zbsmcv(c.name, run.status);
    EXPECT_EQ(found.kind, c.kind) << c.name;
    EXPECT_EQ(found.number, c.number) << c.name;
    EXPECT_EQ(found.postsim, c.postsim) << c.name;
  }
  EXPECT_EQ(run.status.text(), "");
  dqinc1::cspostsim(2) = 'x';
  EXPECT_EQ(zbsmcv("both", run.status).kind, ' ');
  EXPECT_EQ(run.status.text(), "E-Invalid value for CSPOSTSIM");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr(R"(PSIMCH="x", CSNO=2)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSCSP)"));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSMCV)"));
}

// The report of a coefficient whose post-simulation flag is neither y nor n is made on the heap: memory
// refused for it, one size after another, is the lookup's own allocation failure, traced once under its name.
TEST(ExtraTokens, EveryAllocationOfTheReportOfABadFlagOfACoefficientIsTheLookupsOwnFailure) {
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    CommandRun run("xwrite c ;");
    dqinc1::allcs(1, run.status);
    dqinc1::numcs = 1;
    dqinc1::csnam(1) = "Both";
    dqinc1::cspostsim(1) = 'x';
    dqinc1::allvc(1, run.status);
    dqinc1::numvc = 1;
    dqinc1::vcnam(1) = "both";
    ASSERT_EQ(run.status.text(), "");
    run.take_terminal();
    ModelName found{'?', -1, '?'};
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { found = zbsmcv("both", run.status); });
    qvbas1::qvinternalerroroccurred = false;
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    const std::string shown = run.terminal();
    EXPECT_FALSE(refusal.thrown) << shown;
    EXPECT_EQ(found.kind, ' ');
    EXPECT_EQ(found.number, 0);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
    EXPECT_TRUE(traced_last_and_once(shown, "ZBSMCV")) << shown;
  }
  EXPECT_GT(refused, 0);
}

// A fault of the statement reader shows the internal-error notice on the terminal and in the INF work file, where
// the reader's messages about the statement go too.
TEST(ExtraTokens, AFaultOfTheReaderIsNoticedInTheInformationFileToo) {
  const struct {
    std::string_view reason;
    void (*fault)(Status&);
  } cases[] = {
      {"E-values not stored", [](Status& status) { zbsrrp(status); }},
      {"E-Unexpected value of NMCHRQ", [](Status& status) { zbsiq(0, status); }},
      {"E-Unexpected value of RDCPOS",
       [](Status& status) {
         zbsdec::rdlen = 3;
         zbsdec::rdcpos = 5;
         zbsgnc(false, {}, 0, status);
       }},
      {"E-Unexpected value of CurrentPostsim:?",
       [](Status& status) {
         zbsdec::currentpostsim = '?';
         zbsmst(zbsnt2(status), status);
       }},
      {"E-Cannot be semantic error if SEMCHK is FALSE",
       [](Status& status) {
         pflgl.semchk = false;
         zbsme2(zbsnt2(status).position, status);
       }},
  };
  for (const auto& [reason, fault] : cases) {
    CommandRun run("xset PS ;");
    dqinc5::allst("p", 1, run.status);
    dqinc5::numst = 1;
    dqinc5::stnm(1) = "PS";
    start_reading(1, 5);
    units1.infun = new_unit("INFUN", run.status);
    ASSERT_TRUE(opseq2(units1.infun, "sim.inx", "new", "formatted", 0, run.status));
    fault(run.status);
    EXPECT_EQ(run.status.text(), reason);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(run.terminal(), HasSubstr("A fatal error has occurred while running this program."));
    Status closing;
    close_and_free(units1.infun, "keep", closing);
    EXPECT_THAT(read_file("sim.inx"), HasSubstr("A fatal error has occurred while running this program."))
        << reason;
  }
}

// A syntax error reported up to three characters beyond the statement's end is marked at its last character and
// marks the statement and the extra statements faulty; one further out is a fault of the caller.
TEST(ExtraTokens, AnErrorJustBeyondTheStatementIsMarkedAtItsEnd) {
  for (const int beyond : {1, 3, 4}) {
    SCOPED_TRACE(beyond);
    CommandRun run("xset PS ;");
    start_reading(1, 5);
    zbsdec::qvok = true;
    pflgl.allok = true;
    run.take_terminal();
    zbsse2(qvcm::cmen(1) + beyond, run.status);
    const std::string shown = run.take_terminal();
    if (beyond == 4) {
      EXPECT_EQ(run.status.text(), "E-CMCHPS is out of range");
      EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
      continue;
    }
    EXPECT_EQ(run.status.text(), "");
    EXPECT_THAT(shown, HasSubstr("\n  xset PS ;\n          ?\n"));
    EXPECT_THAT(shown, HasSubstr("Syntax error in Command file statement number 1 near"));
    EXPECT_THAT(shown, HasSubstr("character number 9."));
    EXPECT_FALSE(zbsdec::qvok);
    EXPECT_FALSE(pflgl.allok);
  }
}

TEST(ExtraTokens, AKeywordIsDemandedInAnyLetterCase) {
  CommandRun run("xset FromFile , ;");
  start_reading(1, 5);
  EXPECT_TRUE(zbsxw(zbsnt2(run.status), "FROMFILE", run.status));
  EXPECT_TRUE(zbsdec::qvok);
  EXPECT_FALSE(zbsxw(zbsnt2(run.status), "FROMFILE", run.status));
  EXPECT_FALSE(zbsdec::qvok);
  EXPECT_THAT(run.terminal(), HasSubstr(" Expecting 'FROMFILE'."));
  EXPECT_EQ(run.status.text(), "");
}

// The report of a missing keyword is made on the heap: each allocation of it refused in turn is the report's
// own allocation failure, traced once through ZBSXW, and nothing leaves it.
TEST(ExtraTokens, EveryAllocationOfTheReportOfAMissingKeywordIsItsOwnFailure) {
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    CommandRun run("xset FromFile , ;");
    start_reading(1, 5);
    (void)zbsxw(zbsnt2(run.status), "FROMFILE", run.status);
    ASSERT_EQ(run.status.text(), "");
    const Token token = zbsnt2(run.status);
    run.take_terminal();
    bool accepted = true;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { accepted = zbsxw(token, "FROMFILE", run.status); });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    const std::string shown = run.terminal();
    EXPECT_FALSE(refusal.thrown) << shown;
    EXPECT_FALSE(accepted);
    if (run.status.text().empty()) continue;
    EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZBSXW)"), 1) << shown;
  }
  EXPECT_GT(refused, 0);
}

// The report of an unknown set, the echo of the statement and its line, is made on the heap, and its copy on
// the INF work file, when one is open, is held in that file's buffer: each refusal of memory for them is the
// set finder's own allocation failure, traced once through ZBSMST, and nothing leaves it.
TEST(ExtraTokens, EveryAllocationOfTheReportOfAnUnknownSetIsItsOwnFailure) {
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    CommandRun run("xsubset NONE is subset of REG ;");
    units1.infun = new_unit("INFUN", run.status);
    ASSERT_TRUE(opseq2(units1.infun, "statements.inf", "new", "formatted", 0, run.status));
    start_reading(1, 8);
    const Token token = zbsnt2(run.status);
    ASSERT_EQ(run.status.text(), "");
    ASSERT_EQ(token.text, "NONE");
    run.take_terminal();
    int set = -1;
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { set = zbsmst(token, run.status); });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    const std::string shown = run.terminal();
    EXPECT_FALSE(refusal.thrown) << shown;
    EXPECT_EQ(set, 0);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
    EXPECT_TRUE(traced_last_and_once(shown, "ZBSMST")) << shown;
  }
  EXPECT_GT(refused, 0);
  units1.infun = 0;
}

// A fault of the program found by the statement reader, whose notice goes to the terminal and to the INF work
// file: memory refused for a line of it is the routine's allocation failure, traced once, not an exception.
TEST(ExtraTokens, MemoryRefusedForTheReadersInternalErrorNoticeIsTheRoutinesOwnFailure) {
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    CommandRun run("xset A (a) ;");
    units1.infun = new_unit("INFUN", run.status);
    ASSERT_TRUE(opseq2(units1.infun, "statements.inf", "new", "formatted", 0, run.status));
    run.take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] {
      const Routine routine("EXAMPLE", run.status);
      internal_error_both(routine, "E-Unexpected example");
    });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    const std::string shown = run.terminal();
    EXPECT_FALSE(refusal.thrown) << shown;
    EXPECT_EQ(run.status.text(), "E-Insufficient memory") << shown;
    EXPECT_TRUE(traced_last_and_once(shown, "EXAMPLE")) << shown;
  }
  EXPECT_GT(refused, 0);
  units1.infun = 0;
  qvbas1::qvinternalerroroccurred = false;
}

// A name is the keyword only when it has the keyword's length: a trailing blank is not ignored.
TEST(ExtraTokens, AKeywordMustHaveItsOwnLength) {
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {{"fromfile", true}, {"FROMFILE ", false}, {"FROMFIL", false}};
  for (const auto& each : cases) {
    CommandRun run("xset FromFile ;");
    start_reading(1, 5);
    const Token token{
        .kind = 'n', .position = 6, .text = each.text, .length = static_cast<int>(each.text.size())};
    EXPECT_EQ(zbsxw(token, "FROMFILE", run.status), each.accepted) << each.text;
    EXPECT_EQ(zbsdec::qvok, each.accepted) << each.text;
    EXPECT_EQ(run.status.text(), "") << each.text;
  }
}

// In text mode the reader gives the statement's characters up to its last position, then blanks that end the
// text, without moving on.
TEST(ExtraTokens, TheCharacterReaderStopsAtTheLastPosition) {
  CommandRun run("xset ;");
  const std::vector<char> text{'a', 'b', ';', 'x'};
  Status& status = run.status;
  zbsdec::rdcpos = 1;
  NextCharacter next = zbsgnc(true, text, 3, status);
  EXPECT_EQ(next.character, 'b');
  EXPECT_FALSE(next.end_of_text);
  next = zbsgnc(true, text, 3, status);
  EXPECT_EQ(next.character, ';');
  EXPECT_FALSE(next.end_of_text);
  EXPECT_EQ(zbsdec::rdcpos, 3);
  for (int again = 0; again < 2; ++again) {
    next = zbsgnc(true, text, 3, status);
    EXPECT_EQ(next.character, ' ');
    EXPECT_TRUE(next.end_of_text);
    EXPECT_FALSE(next.end_of_line);
    EXPECT_EQ(zbsdec::rdcpos, 3);
  }
  EXPECT_EQ(status.text(), "");
}

}  // namespace
}  // namespace yarv::test
