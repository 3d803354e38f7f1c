#include "exprs/exprs.h"
#include "extra/extra.h"
#include "extra/internal/location.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/extra/element_file.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

constexpr std::string_view kStopped = R"(E-Errors found in "extra" statements on Command file)";
constexpr std::string_view kFiles =
    "xfile (new) out1 ;\nxfile (new, gams) g ;\nxset REG (a, b) ;\nxset LATER SIZE 3 ;\n";

// Coefficients: 1 VFA (all values), 2 SOME (some values), 3 NONE (no values), 4 POST (post-simulation),
// 5 BIG (8 arguments); variable 1 p.
struct WriteRun : CommandRun {
  // `cut` characters are taken off the end of the last statement, which then ends before its ";".
  explicit WriteRun(std::string_view statements, int cut = 0) : CommandRun(concat(kFiles, statements)) {
    using namespace dqinc1;
    qvcm::cmen(qvcm::ncm) -= cut;
    dqinc5::allig(12, status);
    dqinc5::allrig(12, status);
    dqinc5::allst("p", 6, status);
    zgbas1::zgantermnsing(6, status);  // the set expressions, as the run allocates them
    dqinc5::allss("p", 6, status);
    dqinc5::allfl(4, status);
    dqinc5::allwr(4, status);
    dqinc5::alltr(2, status);
    allcs(5, status);
    allvc(1, status);
    numcs = 5;
    const char* names[] = {"VFA", "SOME", "NONE", "POST", "BIG"};
    for (int cs = 1; cs <= 5; ++cs) {
      csnam(cs) = names[cs - 1];
      csas(cs) = cs == 2 ? 's' : cs == 3 ? 'n' : 'a';
      cspostsim(cs) = cs == 4 ? 'y' : 'n';
      cstp(cs) = 'r';
      csnind(cs) = cs == 5 ? 8 : 0;
    }
    numvc = 1;
    vcnam(1) = "p";
    vcstat(1) = 'c';
    zgpeac(true, displays, open_element_file(status), status);
  }

  int displays = 0;  // the DISPLAY statements counted
};

TEST(ExtraWrites, SoundOnesAreCheckedAndEntered) {
  const struct {
    std::string text;
    int number;
    int file;
    std::string header;
    char value_type;  // of the write: coefficient, variable, set or all sets
  } cases[] = {
      {"xwrite VFA to file out1 header \"ABCD\" longname \"values\" #info# ;", 1, 1, "ABCD", 'c'},
      {"xwrite vfa to terminal ;", 1, -1, "    ", 'c'},
      {"xwrite (set) REG to file out1 header \"SREG\" ;", -1, 1, "SREG", 's'},
      {"xwrite (allsets) to file out1 ;", 0, 1, "xXaS", 'S'},
      {"xwrite VFA to file g ;", 1, 2, "    ", 'c'},
      {"xwrite (postsim) p to terminal ;", 1, -1, "    ", 'v'},
      {"xdisplay VFA #shown# ;", 1, 0, "    ", ' '},
      {"xdisplay (POSTSIM) p ;", -1, 0, "    ", ' '},
  };
  for (const auto& [text, number, file, header, value_type] : cases) {
    WriteRun run(text);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(dqinc5::csrig(1), number) << text;
    for (int set = 1; set <= 2; ++set) {  // the instructions of the two sets come first
      InputRecord set_key(zgun1.exsun);
      InputRecord set_record(zgun1.exsun);
    }
    InputRecord key(zgun1.exsun);
    EXPECT_EQ(key.text(6), "    3t") << text;
    if (text.starts_with("xwrite")) {
      EXPECT_EQ(dqinc5::numwr, 1);
      EXPECT_EQ(dqinc5::wrfln(1), file) << text;
      EXPECT_EQ(dqinc5::wrhd(1).view(), header) << text;
      EXPECT_EQ(dqinc5::wrvltp(1), value_type) << text;
    }
  }
}

// The instruction of a WRITE or DISPLAY statement carries the statement's post-simulation flag in the sixth
// byte from the end of its description record: 'y' from the PostSim qualifier or from the post-simulation
// part of the Command file, else a blank (not the 'n' of the statement table), which the record's layout
// gives.
TEST(ExtraWrites, TheInstructionCarriesTheStatementsPostSimulationFlag) {
  const struct {
    std::string text;
    char flag;
  } cases[] = {
      {"xdisplay VFA ;", ' '},
      {"xwrite VFA to file out1 header \"ABCD\" ;", ' '},
      {"xdisplay (POSTSIM) VFA ;", 'y'},
      {"xwrite (postsim) VFA to terminal ;", 'y'},
      {"xpostsim (begin) ;\nxdisplay VFA ;", 'y'},
      {"xpostsim (begin) ;\nxpostsim (end) ;\nxwrite VFA to terminal ;", ' '},
  };
  for (const auto& [text, flag] : cases) {
    WriteRun run(text);
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    for (int set = 1; set <= 2; ++set) {  // the instructions of the two sets come first
      InputRecord set_key(zgun1.exsun);
      InputRecord set_record(zgun1.exsun);
    }
    InputRecord key(zgun1.exsun);
    ASSERT_EQ(key.text(6), "    3t") << text;
    InputRecord kind(zgun1.exsun);
    InputRecord description(zgun1.exsun);
    ASSERT_GT(description.remaining(), 6) << text;
    description.skip(description.remaining() - 6);
    EXPECT_EQ(description.character(), flag) << text;
  }
}

TEST(ExtraWrites, FaultyOnesAreReported) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"xwrite NOSUCH to terminal ;", " Unknown coefficient."},
      {"xwrite NONE to terminal ;",
       " Coefficient 'NONE' cannot be written or displayed in an \"extra\"\n   statement since no values "
       "have been assigned to it."},
      {"xwrite POST to terminal ;",
       " This coefficient \"POST\" is a Postsim one, so is\n   only allowed in Postsim statements."},
      {"xwrite p to terminal ;", " A variable must not occur here."},
      {"xdisplay BIG ;", " Cannot  display coefficients with more than 7 arguments."},
      {"xwrite (set) LATER to terminal ;", " The elements of this set have not been specified."},
      {"xwrite (set) NOSET to terminal ;", " Unknown set."},
      {"xwrite (set, allsets) REG to terminal ;",
       " WRITE type [SET or ALLSETS or BY_ELEMENTS] has already been specified."},
      {"xwrite (postsim, postsim) VFA to terminal ;", "Qualifier \"PostSim\" has already been specified."},
      {"xwrite (by_elements) VFA to terminal ;", " Only set mappings can be read/written BY_ELEMENTS."},
      {"xwrite (sorted) VFA to terminal ;", " Expecting a WRITE qualifier SET/ALLSETS/BY_ELEMENTS/POSTSIM."},
      {"xwrite (set VFA to terminal ;", " Expecting ')' to end WRITE qualifier SET."},
      {"xdisplay (now) VFA ;", " Expecting the DISPLAY qualifier POSTSIM."},
      {"xdisplay (postsim VFA ;", " Expecting ')' to end a DISPLAY qualifier."},
      {"xdisplay VFA x ;", " Expected information or ';'."},
      {"xwrite VFA to terminal x ;", " Expected information, ';' or 'LONGNAME'."},
      {"xwrite (allsets) to file out1 header \"AB\" ;", " Expected labelling information or ';'."},
      {"xwrite , VFA ;", " Looking for a quantifier or a coefficient name."},
      {"xdisplay (% VFA ;", " Unexpected character '%'.\n    [ICHAR value is 37.]\n  Looking for a quantifier or a coefficient name."},
      {"xwrite VFA to file out1 ;", " Header not specified but file is Header Array file."},
      {"xfile in1 ;\nxtransfer \"ABCD\" from file in1 to file out1 ;\nxwrite VFA to file out1 header "
       "\"abcd\" ;",
       " A previous TRANSFER statement writes to the\n   same header \"abcd\" on this file 'out1'."},
      // The second message names the file by its logical name as the file table holds it, 20 characters.
      {"xwrite VFA to file out1 header \"ABCD\" ;\nxwrite VFA to file out1 header \"abcd\" ;",
       " Header 'abcd' has already been used on the WRITE file with\n   logical name 'out1                '.\n"},
      {"xdisplay VFA #a# #b# ;", " More than one lot of information given.  All but the first are ignored.\n"},
      {"xwrite (ALL, r, REG) (allsets) to file out1 ;", " No quantifiers are allowed when writing all sets."},
      // A write of all sets to a file and another write to it exclude each other, in either order.
      {"xwrite (allsets) to file out1 ;\nxwrite VFA to file out1 header \"ABCD\" ;",
       " Cannot write again to this file since is an.\n   an earlier WRITE(ALLSETS) to this file."},
      {"xwrite VFA to file out1 header \"ABCD\" ;\nxwrite (allsets) to file out1 ;",
       " Cannot WRITE(ALLSETS) to this file since is\n   an earlier write to this same file."},
      {"xwrite (allsets) to file out1 ;\nxwrite (allsets) to file out1 ;",
       " Cannot WRITE(ALLSETS) to this file since is\n   an earlier write to this same file."},
      {"xpostsim (begin) ;\nxwrite VFA to file g ;",
       " Writes to a GAMS file are not allowed in the Postsim of a ZUV file."},
  };
  for (const auto& [text, message] : cases) {
    WriteRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(message)) << run.terminal();
  }
}

// A WRITE or DISPLAY statement read to its ";" is counted even with a semantic fault; one whose parse a
// syntax error ended is not.
TEST(ExtraWrites, OnlyAStatementReadToItsEndIsCounted) {
  const struct {
    std::string text;
    int writes, displays;
  } cases[] = {
      {"xwrite NOSUCH to terminal ;", 1, 0},
      {"xdisplay NONE ;", 0, 1},
      {"xwrite VFA to disk ;", 0, 0},
      {"xwrite (sorted) VFA to terminal ;", 0, 0},
      {"xdisplay VFA x ;", 0, 0},
      {"xdisplay (now) VFA ;", 0, 0},
  };
  for (const auto& [text, writes, displays] : cases) {
    WriteRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_EQ(dqinc5::numwr, writes) << text;
    EXPECT_EQ(run.displays, displays) << text;
  }
}

// The statement store ends every statement with its ";", so a text that ends early is a fault of the program;
// while the location is read it is reported as the end of the statement's text.
TEST(ExtraWrites, ATextThatEndsInTheLocationIsReportedAsEnded) {
  for (const std::string_view text : {"xwrite VFA ;", "xwrite VFA to ;", "xwrite VFA to file out1 header ;"}) {
    WriteRun run(text, 2);
    EXPECT_EQ(run.status.text(), "E-EOF encountered") << text;
    const std::vector<std::string> lines = run.lines_with(" End of file reached while still processing statement.");
    EXPECT_EQ(lines.size(), 1u) << run.terminal();
    EXPECT_THAT(run.terminal(), Not(HasSubstr("Expecting"))) << run.terminal();
  }
}

// The tokeniser reports a malformed token; in the location of a write nothing more is said about it.
TEST(ExtraWrites, AMalformedTokenInTheLocationGetsOnlyTheTokenisersReport) {
  for (const std::string_view text : {"xwrite VFA % ;", "xwrite VFA to % ;", "xwrite VFA to file out1 header % ;"}) {
    WriteRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    EXPECT_THAT(run.terminal(), HasSubstr(" Unexpected character '%'.")) << run.terminal();
    EXPECT_THAT(run.terminal(), Not(HasSubstr("Expecting"))) << run.terminal();
  }
}

// The location clause checks each of its tokens and the file it names; the semantic faults do not end the
// statement, so a case may give more than one.
TEST(ExtraWrites, FaultsInTheLocationAreReported) {
  const std::string text_file = "xfile (new, text) t ;\n";
  const struct {
    std::string text;
    std::vector<std::string> messages;
  } cases[] = {
      {"xwrite VFA onto file out1 ;", {" Expecting 'TO'."}},
      {"xwrite VFA to disk ;", {" Expecting 'FILE' or 'TERMINAL'."}},
      {"xwrite VFA to file \"out1\" ;", {" Expecting a logical file name."}},
      {"xwrite VFA to file nofile ;", {" Unknown logical file."}},
      {"xfile in1 ;\nxwrite VFA to file in1 header \"ABCD\" ;", {" Wrong file type to write to."}},
      {"xwrite VFA to file out1 header ABCD ;", {" Expecting a header."}},
      {"xwrite VFA to file out1 header \"ABCDE\" ;", {" Headers must not have more than 4 characters."}},
      {"xwrite VFA to file out1 header \"  \" ;", {" Headers must contain an nonblank character."}},
      {"xwrite VFA to file out1 header \"     \" ;",
       {" Headers must not have more than 4 characters.", " Headers must contain an nonblank character."}},
      {"xwrite VFA to file out1 header \"xX12\" ;", {" Headers beginning with XX are reserved for system use."}},
      {"xwrite VFA to file out1 header \"ABCD\" longname x ;", {" Expecting a long name."}},
      {"xwrite VFA to file out1 header \"ABCD\" longname \"" + std::string(71, 'x') + "\" ;",
       {" Long names must not have more than 70 characters."}},
      {text_file + "xwrite VFA to file t header \"ABCD\" longname \"values\" ;",
       {" Header specified but file is not Header Array file.",
        " Longname specified but file is not Header Array file."}},
      {"xwrite (allsets) to terminal ;", {" Header Array file required here."}},
      {text_file + "xwrite (allsets) to file t ;", {" Header Array file expected."}},
      {"xwrite (allsets) to file g ;", {" Header Array file expected."}},
  };
  for (const auto& [text, messages] : cases) {
    WriteRun run(text);
    EXPECT_EQ(run.status.text(), kStopped) << text;
    for (const std::string& message : messages) EXPECT_THAT(run.terminal(), HasSubstr(message)) << run.terminal();
  }
  // A header of one letter is sound.
  WriteRun sound("xwrite VFA to file out1 header \"a\" ;");
  EXPECT_EQ(sound.status.text(), "") << sound.terminal();
  EXPECT_EQ(dqinc5::wrhd(1).view(), "a   ");
}

// The last token of a write's location: a long name that is blank after it is stored is given the text that
// later stages know as a blank long name. The kind and the state come from the caller, and one that the clause
// does not have is a fault of the program.
TEST(ExtraWrites, TheLocationStoresABlankLongNameAsSuchAndRefusesAnUnknownKindOrState) {
  const struct {
    char kind;
    int state;
    std::string text;
    std::string_view longname;
    std::string_view reason;
  } cases[] = {
      {'w', 7, " ", " % Blank long name %", ""},
      {'w', 7, "   ", " % Blank long name %", ""},
      {'w', 7, "values", "values", ""},
      {'x', 1, "to", "", "E-Unexpected type"},
      {'w', 8, "to", "", "E-Unexpected substate"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(concat(std::string(1, each.kind), std::to_string(each.state), each.text));
    WriteRun run("");
    Location location{.kind = each.kind, .state = each.state};
    const LocationStep step =
        zbsloc(location, {.kind = each.state == 7 ? 'q' : 'n', .position = 1, .text = each.text}, run.status);
    EXPECT_EQ(run.status.text(), each.reason);
    EXPECT_EQ(location.longname, each.longname);
    EXPECT_EQ(step.complete, each.reason.empty());
    EXPECT_EQ(step.error, !each.reason.empty());
  }
}

// The long name of a write is kept as a string: a lack of memory for it is the clause's own allocation
// failure, reported under its name, and the caller stops the statement.
TEST(ExtraWrites, WithoutMemoryForItsLongNameTheLocationFailsUnderItsName) {
  WriteRun run("");
  Location location{.kind = 'w', .state = 7};
  const Token token{.kind = 'q', .position = 1, .text = std::string(40, 'v')};
  run.take_terminal();
  LocationStep step;
  const allocations::Refusal refusal =
      allocations::refuse_allocation(41, [&] { step = zbsloc(location, token, run.status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string said = run.take_terminal();
  EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZBSLOC)"), 1) << said;
  EXPECT_TRUE(step.error);
  EXPECT_FALSE(step.complete);
}

// Where a clause ends: a read at its header, so that a LONGNAME after it is the caller's; a write of all sets
// after the file name, whatever follows; a write without HEADER at the token after the file name, which it
// leaves to the caller.
TEST(ExtraWrites, TheLocationEndsWhereItsKindEnds) {
  const struct {
    char kind;
    std::vector<Token> tokens;
    bool consumed;  // the last token
    int state;
    std::string_view header;
    std::string_view message;  // the only message, or none
  } cases[] = {
      {'r', {{'n', 1, "from"}, {'n', 1, "file"}, {'n', 1, "IN1"}, {'n', 1, "header"}, {'q', 1, "ABCD"}}, true, 5,
       "ABCD", ""},
      {'S', {{'n', 1, "to"}, {'n', 1, "file"}, {'n', 1, "out1"}, {'n', 1, "header"}}, false, 4, "    ", ""},
      {'w', {{'n', 1, "to"}, {'n', 1, "file"}, {'n', 1, "out1"}, {'o', 1, ";"}}, false, 4, "    ",
       " Header not specified but file is Header Array file."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.kind);
    WriteRun run("xfile in1 ;");
    Location location{.kind = each.kind};
    units1.infun = 0;  // the run has closed its INF work file: messages go to the terminal alone
    run.take_terminal();
    for (std::size_t k = 0; k < each.tokens.size(); ++k) {
      Token token = each.tokens[k];
      token.position = zbsdec::last;  // in the statement read last, where a report can show it
      const LocationStep step = zbsloc(location, token, run.status);
      const bool last = k + 1 == each.tokens.size();
      EXPECT_FALSE(step.error) << k;
      EXPECT_EQ(step.complete, last) << k;
      EXPECT_EQ(step.consumed, !last || each.consumed) << k;
    }
    EXPECT_EQ(run.status.text(), "");
    EXPECT_EQ(location.kind, each.kind);
    EXPECT_EQ(location.state, each.state);
    EXPECT_EQ(location.file, each.kind == 'r' ? 3 : 1);
    EXPECT_EQ(location.header, each.header);
    if (each.message.empty()) {
      EXPECT_EQ(run.terminal(), "");
    } else {
      EXPECT_THAT(run.lines_with("Header"), ElementsAre(each.message.substr(1))) << run.terminal();
    }
  }
}

// The keywords of the clause, as every keyword of a statement, are taken in any letter case but only at their
// own length: a name with a trailing blank is another word. Where the keyword is required that is a syntax
// error; where it is optional, the clause ends before that token and leaves it to the caller.
TEST(ExtraWrites, AKeywordOfTheLocationMustHaveItsOwnLength) {
  const struct {
    int state;
    std::string text;
    bool error;
    bool consumed;
    int next_state;
    std::string_view message;
  } cases[] = {
      {2, "File", false, true, 3, ""},
      {2, "FILE ", true, true, 2, " Expecting 'FILE' or 'TERMINAL'."},
      {2, "terminal ", true, true, 2, " Expecting 'FILE' or 'TERMINAL'."},
      {4, "Header", false, true, 5, ""},
      {4, "HEADER ", false, false, 4, ""},
      {6, "longName", false, true, 7, ""},
      {6, "LONGNAME ", false, false, 6, ""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(concat(std::to_string(each.state), " '", each.text, "'"));
    WriteRun run("");
    Location location{.kind = 'w', .state = each.state};
    units1.infun = 0;  // the run has closed its INF work file: messages go to the terminal alone
    run.take_terminal();
    const Token token{.kind = 'n',
                      .position = zbsdec::last,
                      .text = each.text,
                      .length = static_cast<int>(each.text.size())};
    const LocationStep step = zbsloc(location, token, run.status);
    EXPECT_EQ(run.status.text(), "");
    EXPECT_EQ(step.error, each.error);
    EXPECT_EQ(step.consumed, each.consumed);
    EXPECT_EQ(step.complete, !each.consumed);
    EXPECT_EQ(location.state, each.next_state);
    EXPECT_EQ(zbsdec::qvok, !each.error);
    if (each.message.empty()) {
      EXPECT_EQ(run.terminal(), "");
    } else {
      EXPECT_THAT(run.lines_with("Expecting"), ElementsAre(each.message.substr(1))) << run.terminal();
    }
  }
}

TEST(ExtraWrites, OfCoefficientsWithSomeValuesAreWarnedAbout) {
  WriteRun run("xdisplay SOME ;");
  EXPECT_EQ(run.status.text(), R"(W-Only some values assigned to coefficient in "extra" write/display)");
  EXPECT_THAT(run.terminal(), HasSubstr("%%WARNING.  Only some values have been assigned to coefficient"));
  EXPECT_EQ(qvwrn("hm"), 1);
}

}  // namespace
}  // namespace yarv::test
