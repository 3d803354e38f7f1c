#include <filesystem>

#include "exprs/exprs.h"
#include "extra/extra.h"
#include "extra/internal/instructions.h"
#include "extra/internal/reader.h"
#include "files/files.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

constexpr std::string_view kStopped = R"(E-Errors found in "extra" statements on Command file)";

// A Command file with room in the run's tables for what its extra statements add.
struct ExtraRun : CommandRun {
  explicit ExtraRun(std::string_view text) : CommandRun(text) {
    dqinc5::allig(10, status);
    dqinc5::allst("p", 10, status);
    zgbas1::zgantermnsing(10, status);  // the set expressions, as the run allocates them
    dqinc5::allss("p", 10, status);
    dqinc5::allfl(10, status);
    EXPECT_EQ(status.text(), "");
  }

  bool check(bool allowed = true) {
    int displays = 0;
    return zgpeac(allowed, displays, 0, status);
  }
};

TEST(ExtraStatements, AreNeverPassedOverInSilence) {
  const std::string extra = "xdisplay VFA ;";
  const struct {
    std::string text;
    bool allowed;
    std::string outcome;
  } cases[] = {{"cpu = yes ;", false, ""},
               {extra, false, "E-Extra statements not allowed"},
               {extra, true, std::string(kStopped)}};
  for (const auto& [text, allowed, outcome] : cases) {
    ExtraRun run(text);
    EXPECT_FALSE(run.check(allowed));
    EXPECT_EQ(run.status.text(), outcome);
  }
}

// Both work files are made before the statements are looked at: the INF file is gone at the end, and the EXS
// file stays open, empty, for the end of the run to delete.
TEST(ExtraStatements, TheWorkFilesAreMadeBeforeTheStatementsAreLookedAt) {
  const struct {
    std::string text;
    bool allowed;
    std::string outcome;
  } cases[] = {{"cpu = yes ;", true, ""},
               {"cpu = yes ;", false, ""},
               {"cpu = yes ;\nxdisplay VFA ;", false, "E-Extra statements not allowed"}};
  for (const auto& [text, allowed, outcome] : cases) {
    ExtraRun run(text);
    EXPECT_FALSE(run.check(allowed));
    EXPECT_EQ(run.status.text(), outcome) << text;
    EXPECT_TRUE(zglg1.exs_open) << text;
    EXPECT_TRUE(std::filesystem::exists("sim.exs")) << text;
    EXPECT_EQ(std::filesystem::file_size("sim.exs"), 0u) << text;
    EXPECT_FALSE(std::filesystem::exists("sim.inx")) << text;
    EXPECT_EQ(dqinc5::numig, 0) << text;  // nothing of a refused statement is entered
  }
}

TEST(ExtraStatements, NeedEverySetMarkedAsOrdinaryOrPostsim) {
  ExtraRun run("cpu = yes ;");
  dqinc5::numst = 1;
  dqinc5::stpostsim(1) = '?';
  run.check();
  EXPECT_EQ(run.status.text(), "E-Bad ST/SSPOSTSIM - see earlier messages");
}

// Both refusals leave by the driver's error path: its one trace line, and the status only for the caller.
TEST(ExtraStatements, ARefusalOfTheDriverIsTracedByItsNameAlone) {
  const struct {
    std::string text;
    bool allowed;
    char flag;  // of set 1
    std::string outcome;
    std::string message;
    bool internal;
  } cases[] = {{"xdisplay VFA ;", false, 'n', "E-Extra statements not allowed",
                "\n  Cannot have \"extra\" statements here.\n  (These can only be allowed if you rerun Zuvel\n"
                "   without selecting option NXS at the Code stage.)\n",
                false},
               {"cpu = yes ;", true, '?', "E-Bad ST/SSPOSTSIM - see earlier messages",
                "\n  %% STPOSTSIM(1)=\"?\" - bad value - STNAM here is \"REG\"\n", true}};
  for (const auto& [text, allowed, flag, outcome, message, internal] : cases) {
    ExtraRun run(text);
    dqinc5::numst = 1;
    dqinc5::stnm(1) = "REG";
    dqinc5::stpostsim(1) = flag;
    EXPECT_FALSE(run.check(allowed));
    EXPECT_EQ(run.status.text(), outcome);
    const std::string terminal = run.terminal();
    EXPECT_THAT(terminal, HasSubstr(message)) << terminal;
    EXPECT_THAT(terminal, Not(HasSubstr(concat("(", outcome, ")")))) << terminal;
    EXPECT_EQ(traced_routines(terminal), std::vector<std::string>{"ZGPEAC"}) << terminal;
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, internal) << text;
    EXPECT_FALSE(std::filesystem::exists("sim.inx")) << text;
  }
}

// A bad subset flag is shown on one line with the names of its small and big set; every flag is looked at
// before the verdict.
TEST(ExtraStatements, ABadSubsetFlagIsShownWithItsSetsOnOneLine) {
  ExtraRun run("cpu = yes ;");
  dqinc5::numst = 2;
  dqinc5::stnm(1) = "S";
  dqinc5::stnm(2) = "B";
  dqinc5::stpostsim(1) = dqinc5::stpostsim(2) = 'n';
  dqinc5::numss = 2;
  for (const int subset : {1, 2}) {
    dqinc5::ssltsn(subset) = 1;
    dqinc5::ssbgsn(subset) = 2;
    dqinc5::sspostsim(subset) = subset == 1 ? '?' : '!';
  }
  EXPECT_FALSE(run.check());
  EXPECT_EQ(run.status.text(), "E-Bad ST/SSPOSTSIM - see earlier messages");
  const std::string terminal = run.terminal();
  for (const std::string_view line :
       {"\n  %% SSPOSTSIM(1)=\"?\" - bad value STNAM(LITSN)=\"S\" and STNAM(BIGSN)=\"B\" here\n",
        "\n  %% SSPOSTSIM(2)=\"!\" - bad value STNAM(LITSN)=\"S\" and STNAM(BIGSN)=\"B\" here\n"}) {
    EXPECT_THAT(terminal, HasSubstr(line)) << terminal;
  }
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

// A statement that another reader has taken is passed over, whatever its first word.
TEST(ExtraStatements, AStatementAlreadyTakenIsPassedOver) {
  ExtraRun run("xpostsim (begin) ;\nxpostsim (middle) ;");
  qvcm::cmst(2) = -qvcm::cmst(2);
  EXPECT_FALSE(run.check());
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(dqinc5::numig, 1);
  EXPECT_EQ(zbsdec::dfpostsim, 'y');
  EXPECT_THAT(run.terminal(), Not(HasSubstr("middle")));
}

TEST(ExtraStatements, PostsimSectionsAreOpenedAndClosed) {
  const struct {
    std::string text;
    char state;
  } cases[] = {{"xpostsim (begin) ;", 'y'},
               {"XPOSTSIM (BEGIN) ;", 'y'},
               {"xpost (begin) ;", 'y'},  // a beginning that no other keyword shares
               {"XPos (begin) ;", 'y'},
               {"xpostsim (Begin) ;\nxpostsim (begin) ;", 'y'},
               {"xpostsim (begin) ;\nxpostsim (end) ;", 'n'},
               {"xpostsim (end) ;", 'n'}};
  for (const auto& [text, state] : cases) {
    ExtraRun run(text);
    EXPECT_FALSE(run.check()) << text;  // no instruction
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(zbsdec::dfpostsim, state) << text;
    EXPECT_EQ(dqinc5::igtp(1).trimmed(), "ps");
    EXPECT_EQ(dqinc5::igpostsim(1), 'n');
    // The work files are named after the Command file; the INF file is gone and the EXS file stays empty.
    EXPECT_TRUE(zglg1.exs_open);
    EXPECT_FALSE(std::filesystem::exists("sim.inx"));
    EXPECT_EQ(std::filesystem::file_size("sim.exs"), 0u);
  }
}

// The name takes effect as it is read, before the rest of the statement: what follows a faulty
// "xpostsim (begin ;" is checked as part of the post-simulation part.
TEST(ExtraStatements, APostsimStatementFaultyAfterItsNameStillOpensOrClosesTheSection) {
  const struct {
    std::string text;
    char state;
  } cases[] = {{"xpostsim (begin ;", 'y'},
               {"xpostsim (begin) x ;", 'y'},
               {"xpostsim (begin) ;\nxpostsim (end ;", 'n'},
               {"xpostsim (middle) ;", 'n'},
               {"xpostsim begin ;", 'n'}};
  for (const auto& [text, state] : cases) {
    ExtraRun run(text);
    EXPECT_FALSE(run.check()) << text;
    EXPECT_EQ(run.status.text(), kStopped) << run.terminal();
    EXPECT_EQ(zbsdec::dfpostsim, state) << text;
  }
}

// The store ends every statement with its ";": a POSTSIM statement whose text ends before it (the store cut
// short here) is a fault of the program, not a statement taken as correct.
TEST(ExtraStatements, APostsimStatementThatEndsBeforeItsSemicolonIsAnInternalError) {
  for (const int cut : {2, 3, 8, 10}) {  // before ";", ")", the name and "("
    ExtraRun run("xpostsim (begin) ;");
    qvcm::cmen(1) -= cut;
    EXPECT_FALSE(run.check()) << cut;
    EXPECT_EQ(run.status.text(), "E-EOF error") << cut;
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred) << cut;
    EXPECT_THAT(run.terminal(), Not(HasSubstr("Finished checking"))) << run.terminal();
    EXPECT_FALSE(std::filesystem::exists("sim.inx")) << cut;
  }
}

TEST(ExtraStatements, EveryFaultyStatementIsReportedBeforeTheRunStops) {
  ExtraRun run(
      "xpostsim begin ;\n"
      "xpostsim (begin) ;\n"
      "xpostsim (middle) ;\n"
      "xpostsim (end ;\n"
      "xpostsim (end) x ;\n"
      "xpostsim (begin) ;\n");
  EXPECT_FALSE(run.check());
  EXPECT_EQ(run.status.text(), kStopped);
  const std::string terminal = run.terminal();
  for (const std::string_view message :
       {" Expected '('.", R"( Expected "BEGIN" or "END".)", " Expected ')'.", " Expected ';'."}) {
    EXPECT_THAT(terminal, HasSubstr(message));
  }
  for (const int statement : {1, 3, 4, 5}) {
    EXPECT_THAT(terminal, HasSubstr(concat("Syntax error in Command file statement number ",
                                           std::to_string(statement), " near")));
  }
  EXPECT_THAT(terminal, Not(HasSubstr("statement number 2 near")));
  EXPECT_THAT(terminal, HasSubstr("Stopping because errors have been found in"));
  EXPECT_FALSE(std::filesystem::exists("sim.inx"));
  EXPECT_EQ(dqinc5::numig, 6);
  EXPECT_EQ(zbsdec::dfpostsim, 'y');
}

TEST(ExtraStatements, WorkFilesHaveTemporaryNamesWithoutACmfFile) {
  CommandRun plain;
  plain.read("xpostsim (begin) ;", "sim.txt");
  dqinc5::allig(2, plain.status);
  int displays = 0;
  zgpeac(true, displays, 0, plain.status);
  EXPECT_EQ(plain.status.text(), "");
  EXPECT_FALSE(std::filesystem::exists("sim.exs"));
  EXPECT_FALSE(std::filesystem::exists("sim.inx"));
}

// Sets and subsets of an instruction file, as the readers of the main program see them.
struct Instructions : ExtraRun {
  Instructions() : ExtraRun("cpu = yes ;") {
    unit = new_unit("TEST", status);
    EXPECT_TRUE(opseq2(unit, "run.exs", "new", "unformatted", 0, status));
    const auto set = [](int s, std::string_view name, char type, char elst) {
      dqinc5::stnm(s) = name;
      dqinc5::sttp(s) = type;
      dqinc5::stelst(s) = elst;
      dqinc5::szub(s) = 3;
    };
    set(1, "REG", 'n', 'f');
    set(2, "SUB", 'n', 'f');
    set(3, "TIME", 'i', 'i');
    set(4, "T2", 'i', 'i');
    dqinc5::numst = 4;
  }
  int unit = 0;
};

TEST(ExtraStatements, SetAndSubsetInstructionsAreReadBack) {
  Instructions exs;
  zbcdst(exs.unit, {.setno = 2, .source = 'f', .elfn = 3, .elhd = "SUB", .szcn = 5}, exs.status);
  dqinc5::numss = 2;
  dqinc5::ssltsn(1) = 2;
  dqinc5::ssbgsn(1) = 1;
  dqinc5::ssltsn(2) = 4;
  dqinc5::ssbgsn(2) = 3;
  zbcdss(exs.unit, {.ssno = 1, .kind = 'n', .elfn = 3, .elhd = "MAP"}, exs.status);
  zbcdss(exs.unit, {.ssno = 2, .postsim = 'y', .kind = 'e'}, exs.status);
  ASSERT_EQ(exs.status.text(), "");
  qvrew(exs.unit, exs.status);

  const SetStatementHead head = zgrsti(exs.unit, exs.status);
  EXPECT_EQ(head.setno, 2);
  EXPECT_EQ(head.szcn, 5);
  EXPECT_EQ(head.iscn, -1);
  InputRecord key(exs.unit);
  EXPECT_EQ(key.text(6), "    st");
  InputRecord set(exs.unit);
  EXPECT_EQ(set.remaining(), 75);
  for (const char* code : {"    ss", "    ss"}) {
    InputRecord subset_key(exs.unit);
    EXPECT_EQ(subset_key.text(6), code);
    const SubsetIdentification subset = zgrssi(exs.unit, false, exs.status);
    InputRecord data(exs.unit);
    if (subset.ssno == 1) {
      EXPECT_EQ(subset.litsn, 2);
      EXPECT_EQ(subset.kind, 'n');
      EXPECT_EQ(data.remaining(), 50);
      data.skip(16);
      EXPECT_EQ(data.text(1), "n");
      EXPECT_EQ(data.integer(), 3);
      EXPECT_EQ(data.text(4), "MAP ");
    } else {
      EXPECT_EQ(subset.ssno, 2);
      EXPECT_EQ(subset.kind, 'i');
      EXPECT_EQ(data.remaining(), 42);
      data.skip(41);
      EXPECT_EQ(data.text(1), "y");
    }
  }
  EXPECT_EQ(exs.status.text(), "");
}

TEST(ExtraStatements, SetRecordsCarryTheLetterAndOperandsOfTheirDefinition) {
  const struct {
    int iscn;
    int iecn;
    char letter;
    int first;
    int second;
  } cases[] = {{-100, -100, 'e', 0, 0}, {-130, -130, '=', 7, 8}, {-140, -140, 'p', 7, 8},
               {-150, -150, 'e', 0, 0}, {-210, -210, 'r', 0, 0}, {-1, -1, ' ', 0, 0},
               {-130, -140, ' ', 0, 0}, {2, 2, ' ', 0, 0}};
  Instructions exs;
  dqinc5::stnm(5) = "KU";
  dqinc5::sttp(5) = 'n';
  dqinc5::stelst(5) = 'u';
  dqinc5::szub(5) = 2;
  dqinc5::numst = 5;
  for (const auto& c : cases) {
    zbcdst(exs.unit, {.setno = 5, .iscn = c.iscn, .iecn = c.iecn, .isin = 7, .iein = 8, .stem = "u"}, exs.status);
  }
  ASSERT_EQ(exs.status.text(), "");
  qvrew(exs.unit, exs.status);
  for (const auto& c : cases) {
    InputRecord key(exs.unit);
    EXPECT_EQ(key.text(6), "    st");
    InputRecord set(exs.unit);
    ASSERT_EQ(set.remaining(), 75);
    set.skip(4 + 4 + 12 + 4 + 1 + 1 + 1 + 4 + 4);
    EXPECT_EQ(set.integer(), 7);
    EXPECT_EQ(set.integer(), 8);
    EXPECT_EQ(set.integer(), 0);
    EXPECT_EQ(set.integer(), c.iscn);
    EXPECT_EQ(set.integer(), c.iecn);
    EXPECT_EQ(set.text(6), "u     ");
    EXPECT_EQ(set.character(), c.letter) << c.iscn << " " << c.iecn;
    EXPECT_EQ(set.integer(), c.first) << c.iscn << " " << c.iecn;
    EXPECT_EQ(set.integer(), c.second) << c.iscn << " " << c.iecn;
    EXPECT_EQ(set.integer(), 0);  // the flag, false
    EXPECT_EQ(set.character(), 'n');
    EXPECT_TRUE(set.ok());
  }
  // The complement of a set with unknown elements must be of such a set.
  zbcdst(exs.unit, {.setno = 1, .iscn = -100, .iecn = -100}, exs.status);
  EXPECT_EQ(exs.status.text(), "E-Expected simple KU set complement");
}

TEST(ExtraStatements, TransferInstructionsHoldTheirTableRow) {
  Instructions exs;
  dqinc5::alltr(2, exs.status);
  const struct {
    std::string header;
    int from;
    int to;
    char if_exists;
  } rows[] = {{" % r", 2, -2, 'n'}, {"ABCD", 1, 3, 'y'}};
  for (int tr = 1; const auto& [header, from, to, if_exists] : rows) {
    dqinc5::trhd(tr) = header;
    dqinc5::trfln1(tr) = from;
    dqinc5::trfln2(tr) = to;
    dqinc5::trifheaderexists(tr) = if_exists;
    zbcdtr(exs.unit, tr++, exs.status);
  }
  ASSERT_EQ(exs.status.text(), "");
  close_and_free(exs.unit, "keep", exs.status);
  // Each instruction is its 6-byte key record and its 17-byte data record, each between two length markers.
  ASSERT_EQ(std::filesystem::file_size("run.exs"), 2u * (14 + 25));
  const int unit = new_unit("TEST", exs.status);
  ASSERT_TRUE(opseq2(unit, "run.exs", "old", "unformatted", 0, exs.status));
  for (const auto& [header, from, to, if_exists] : rows) {
    InputRecord key(unit);
    EXPECT_EQ(key.text(6), "    tr");
    InputRecord data(unit);
    EXPECT_EQ(data.text(8), concat("    ", header));
    EXPECT_EQ(data.integer(), from);
    EXPECT_EQ(data.integer(), to);
    EXPECT_EQ(data.character(), if_exists);
    EXPECT_TRUE(data.ok());
    EXPECT_EQ(data.remaining(), 0);
  }
  EXPECT_EQ(exs.status.text(), "");
}

// A work file that cannot take the instruction fails it as a write error of that unit, traced under the writer.
TEST(ExtraStatements, ATransferInstructionThatCannotBeWrittenFails) {
  Instructions exs;
  dqinc5::alltr(1, exs.status);
  dqinc5::trhd(1) = "ABCD";
  dqinc5::trfln1(1) = 1;
  dqinc5::trfln2(1) = 3;
  dqinc5::trifheaderexists(1) = 'n';
  close_and_free(exs.unit, "keep", exs.status);
  const int unit = new_unit("TEST", exs.status);
  ASSERT_TRUE(opseq2(unit, "run.exs", "old", "unformatted", 0, exs.status));
  exs.take_terminal();
  zbcdtr(unit, 1, exs.status);
  EXPECT_EQ(exs.status.text(), "E-WRITE ERROR");
  const std::string shown = exs.terminal();
  EXPECT_THAT(shown, HasSubstr(concat("** ERROR during write to unit number ", std::to_string(unit), ".")));
  EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBCDTR)\n   (E-WRITE ERROR)"));
}

// The chain from the complemented set up to the big set is looked at in a list of 200 relations: a longer one
// is refused at the first relation that does not fit, however long it is.
TEST(ExtraStatements, TheChainOfAComplementHasRoomForTwoHundredRelations) {
  const struct {
    int length;
    std::string_view status;
  } cases[] = {{200, ""}, {201, "E-Parameter value problem"}, {250, "E-Parameter value problem"}};
  for (const auto& [length, refusal] : cases) {
    SCOPED_TRACE(length);
    Instructions exs;
    using namespace dqinc5;
    // Set 5 KU is the complement of SUB (2) in REG (1); relation 1 is KU in REG. SUB is in set 100, 100 in
    // 101, ... and the last of them in REG.
    stnm(5) = "KU";
    sttp(5) = 'n';
    stelst(5) = 'u';
    stiscn(5) = stiecn(5) = -100;
    stisin(5) = 1;
    stiein(5) = 2;
    numst = 5;
    numss = nssbfi = length + 1;
    ssltsn = Array<int>(numss);
    ssbgsn = Array<int>(numss);
    sspostsim = Array<char>(numss);
    sspostsim.fill('n');
    ssltsn(1) = 5;
    ssbgsn(1) = 1;
    for (int relation = 2; relation <= numss; ++relation) {
      ssltsn(relation) = relation == 2 ? 2 : 97 + relation;
      ssbgsn(relation) = relation == numss ? 1 : 98 + relation;
    }
    exs.take_terminal();
    zbcdss(exs.unit, {.ssno = 1, .kind = 'C'}, exs.status);
    EXPECT_EQ(exs.status.text(), refusal);
    if (refusal.empty()) continue;
    const std::string shown = exs.take_terminal();
    EXPECT_THAT(shown, HasSubstr("(Parameter problem with 'DSSDEC declared locally in ZBCDSS'.)"));
    EXPECT_THAT(shown, HasSubstr("(Current value is 200 but should be at least 201.)"));
    EXPECT_THAT(shown, HasSubstr("(ERROR RETURN FROM ROUTINE: ZBSMNS)\n   (ERROR RETURN FROM ROUTINE: ZBSMIS)\n"
                                 "   (ERROR RETURN FROM ROUTINE: ZBCDSS)"))
        << shown;
  }
}

// The data records of a complement and of an ordinary relation whose elements are not read from a file.
TEST(ExtraStatements, ComplementAndOrdinarySubsetRecords) {
  Instructions exs;
  using namespace dqinc5;
  // Set 5 KU is the complement of SUB (2) in REG (1): relation 1 is KU in REG, relation 2 SUB in REG.
  stnm(5) = "KU";
  sttp(5) = 'n';
  stelst(5) = 'u';
  stiscn(5) = stiecn(5) = -100;
  stisin(5) = 1;
  stiein(5) = 2;
  numst = 5;
  numss = nssbfi = 2;
  ssltsn(1) = 5;
  ssbgsn(1) = 1;
  ssltsn(2) = 2;
  ssbgsn(2) = 1;
  sspostsim(1) = sspostsim(2) = 'n';
  zbcdss(exs.unit, {.ssno = 1, .postsim = 'n', .kind = 'C'}, exs.status);
  zbcdss(exs.unit, {.ssno = 2, .kind = 'e', .elfn = 3, .elhd = "MAP"}, exs.status);
  ASSERT_EQ(exs.status.text(), "");
  qvrew(exs.unit, exs.status);

  InputRecord key(exs.unit);
  EXPECT_EQ(key.text(6), "    ss");
  InputRecord information(exs.unit);
  EXPECT_EQ(information.remaining(), 14);
  EXPECT_EQ(information.text(4), "    ");
  EXPECT_EQ(information.integer(), 1);
  EXPECT_EQ(information.character(), 'n');
  EXPECT_EQ(information.integer(), 5);
  EXPECT_EQ(information.character(), 'C');
  InputRecord complement(exs.unit);
  EXPECT_EQ(complement.remaining(), 41 + 4);
  EXPECT_EQ(complement.text(4), "    ");
  EXPECT_EQ(complement.integer(), 1);  // the big set
  EXPECT_EQ(complement.integer(), 2);  // the complemented set
  EXPECT_EQ(complement.integer(), 1);  // the chain: SUB in REG
  EXPECT_EQ(complement.integer(), 2);
  EXPECT_EQ(complement.text(12), "KU          ");
  EXPECT_EQ(complement.text(12), "REG         ");
  EXPECT_EQ(complement.character(), 'n');
  EXPECT_TRUE(complement.ok());

  InputRecord second_key(exs.unit);
  EXPECT_EQ(second_key.text(6), "    ss");
  InputRecord second_information(exs.unit);
  InputRecord ordinary(exs.unit);
  ASSERT_EQ(ordinary.remaining(), 50);
  ordinary.skip(4 + 4 + 4 + 4);
  EXPECT_EQ(ordinary.character(), 'e');
  EXPECT_EQ(ordinary.integer(), 0);
  EXPECT_EQ(ordinary.text(4), "    ");
  EXPECT_EQ(ordinary.text(12), "SUB         ");
  EXPECT_EQ(ordinary.text(12), "REG         ");
  EXPECT_EQ(ordinary.character(), 'n');
  EXPECT_TRUE(ordinary.ok());
  EXPECT_EQ(exs.status.text(), "");
}

// A complement whose small set is not recorded as taken from the big set fails the writer's consistency
// check; the report of that check is made on the heap, and memory refused for it, one size after another, is
// the writer's own allocation failure, traced once under its name, with nothing leaving it by an exception.
TEST(ExtraStatements, EveryAllocationOfTheCheckOfAComplementsBigSetIsTheWritersOwnFailure) {
  const auto complement_of_the_wrong_set = [] {
    using namespace dqinc5;
    // Set 5 KU is the complement of SUB (2), but said to be taken from SUB rather than from REG (1).
    stnm(5) = "KU";
    sttp(5) = 'n';
    stelst(5) = 'u';
    stiscn(5) = stiecn(5) = -100;
    stisin(5) = 2;
    stiein(5) = 2;
    numst = 5;
    numss = nssbfi = 1;
    ssltsn(1) = 5;
    ssbgsn(1) = 1;
    sspostsim(1) = 'n';
  };
  {
    Instructions exs;
    complement_of_the_wrong_set();
    zbcdss(exs.unit, {.ssno = 1, .kind = 'C'}, exs.status);
    EXPECT_EQ(exs.status.text(), "E--TYPE: 1  POSITION: 765");
    const std::string shown = exs.terminal();
    EXPECT_THAT(shown, HasSubstr("Their values are 2 and 1."));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZBCDSS)"), 1) << shown;
  }
  int refused = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    Instructions exs;
    complement_of_the_wrong_set();
    exs.take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zbcdss(exs.unit, {.ssno = 1, .kind = 'C'}, exs.status); });
    qvbas1::qvinternalerroroccurred = false;
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    const std::string shown = exs.terminal();
    EXPECT_FALSE(refusal.thrown) << shown;
    EXPECT_EQ(exs.status.text(), "E-Insufficient memory") << shown;
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZBCDSS)"), 1) << shown;
  }
  EXPECT_GT(refused, 0);
}

TEST(ExtraStatements, InconsistentSubsetsAreInternalErrors) {
  Instructions exs;
  dqinc5::numss = 1;
  dqinc5::ssltsn(1) = 3;
  dqinc5::ssbgsn(1) = 1;
  zbcdss(exs.unit, {.ssno = 1}, exs.status);
  EXPECT_EQ(exs.status.text(), "E-Subset between sets of different types");
}

}  // namespace
}  // namespace yarv::test
