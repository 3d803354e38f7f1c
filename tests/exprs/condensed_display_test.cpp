#include <functional>
#include <sstream>

#include "frame/common/units1.h"
#include "tests/exprs/statement_builder.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class CondensedDisplay : public RunTest {
 protected:
  using M = SmallModel;

  // The display of the whole statement, with the lines as the terminal shows them.
  std::string shown(const StatementBuilder& statement, std::string_view statement_type = "fm") {
    take_terminal();
    const std::vector<TokenWord>& records = statement.records();
    zbcndm2("zgdq", records, 1, static_cast<int>(records.size()), "TER", 0, model.tables(), statement_type,
            status);
    return take_terminal();
  }

  SmallModel model;
  StatementBuilder s{status};
};

TEST_F(CondensedDisplay, AFormulaReadsAsTheModelWritesIt) {
  s.op("BFM").group("ALL", M::r, M::REG).coefficient(M::A).index(M::r).op(":=");
  s.group("RSUM", M::c, M::COM).op("BCOND").coefficient(M::X).index(M::c).op("GT").coefficient(M::Z);
  s.op("ECOND").coefficient(M::Y).index(M::c).op("ESUM").op("*").op("(").coefficient(M::B).index(M::r);
  s.op("R+").op("RN").coefficient(M::C).op(")").op("EALL").op("EFM");
  ASSERT_EQ(status.text(), "");
  // Seven blanks: the terminal's, the one that begins the line's format and the five of the line's margin; the
  // format's new line then adds a blank line.
  EXPECT_EQ(shown(s), "       (ALL,r,REG) A(r) = SUM(c,COM: X(c) GT Z , Y(c)) * {B(r) + -C}\n  \n");
  EXPECT_EQ(status.text(), "");
}

TEST_F(CondensedDisplay, ArgumentsShowTheirMappingsOffsetsAndElements) {
  s.coefficient(M::A).token("mp", M::MAP, "").token("np", M::MAP, "").token("os", -2, "");
  zbtio("MMREC", {}, 0, false, 0, 0, status);  // no room: refused, and the builder goes on
  status.clear();
  s.token("jn", M::r, "").token("os", 1, "").op("/").coefficient(M::X).element(3, M::COM);
  s.op("^").op("(").op("(").op("(").coefficient(M::C).op(")").op(")").op(")").op(";;").token("$p", 0, "");
  s.index(M::c).set(M::COM).op("NOT").op("OR");
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(shown(s), R"(       A(MAP(MAP(r+1)-2)) / X("gas")^{[(C)]} ; $POS(c , COM ) NOT  OR)" "\n  \n");
}

TEST_F(CondensedDisplay, LongStatementsBreakBetweenPiecesAndNeverPastTheWidth) {
  s.op("BFM").coefficient(M::Z).op(":=");
  for (int term = 0; term < 14; ++term) s.coefficient(M::X).index(M::c).op("R+");
  s.coefficient(M::W).op("EFM");
  const std::string text = shown(s);
  std::string joined;
  std::size_t start = 0;
  int lines = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
    const std::string line = text.substr(start, end - start);
    EXPECT_LE(line.size(), 76u) << line;
    if (line.size() > 7) {
      EXPECT_EQ(line.substr(0, 7), "       ");
      joined += line.substr(7) + " ";  // the terminal drops the blank that ends a line
      ++lines;
    }
  }
  EXPECT_EQ(lines, 2);
  std::string expected = "Z = ";
  for (int term = 0; term < 14; ++term) expected += "X(c) + ";
  EXPECT_EQ(joined, expected + "W ");
}

// An argument piece of 38 characters or more starts a new line, even at the start of the display, where the
// line written out before it holds only blanks.
TEST_F(CondensedDisplay, ALongArgumentPieceStartsANewLine) {
  s.coefficient(M::A);
  for (int mapping = 0; mapping < 8; ++mapping) s.token("mp", M::MAP, "");
  s.index(M::r).op("R+").coefficient(M::A);
  for (int mapping = 0; mapping < 8; ++mapping) s.token("mp", M::MAP, "");
  s.index(M::r);
  ASSERT_EQ(status.text(), "");
  const std::string object = "A(MAP(MAP(MAP(MAP(MAP(MAP(MAP(MAP(r)))))))))";
  EXPECT_EQ(shown(s), "  \n  \n       " + object + " +\n  \n       " + object + "\n  \n");
  EXPECT_EQ(status.text(), "");
}

// An object's arguments are pieces of their own: a coefficient of seven long arguments breaks its line between
// two of them, never inside one, and a short sum of a coefficient and a variable stays on one line.
TEST_F(CondensedDisplay, ArgumentsOfALongObjectAreNeverSplit) {
  const int seven = static_cast<int>(model.csnam.size()) + 1;
  model.csnam.emplace_back("SEVEN");
  model.csnind.push_back(7);
  const int first_index = static_cast<int>(model.innam.size()) + 1;
  for (int argument = 1; argument <= 7; ++argument) {
    model.innam.emplace_back(concat("longindex_0", std::to_string(argument)));
  }
  s.op("BFM").coefficient(seven);
  for (int argument = 0; argument < 7; ++argument) s.index(first_index + argument);
  s.op("R+").coefficient(M::X).index(M::c).op("EFM");
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(shown(s),
            "       SEVEN(longindex_01,longindex_02,longindex_03,longindex_04,\n  \n"
            "       longindex_05,longindex_06,longindex_07) + X(c)\n  \n");
  EXPECT_EQ(status.text(), "");

  StatementBuilder sum{status};
  sum.op("BFM").coefficient(M::X).index(M::c).op("R+").variable(1).index(M::r).op("EFM");
  EXPECT_EQ(shown(sum), "       X(c) + p(r)\n  \n");
  EXPECT_EQ(status.text(), "");

  // A constant keeps the blanks that fill its last record.
  StatementBuilder scaled{status};
  scaled.op("BFM").constant("1.5e3").op("*").coefficient(M::Z).op("EFM");
  EXPECT_EQ(shown(scaled), "       1.5e3  * Z\n  \n");
  EXPECT_EQ(status.text(), "");
}

TEST_F(CondensedDisplay, AssertionsAndUnknownTokens) {
  s.op("BFM").coefficient(-1).index(M::r).op(":=").coefficient(M::A).index(M::r).op("GE").constant("0.0");
  s.token("ar", 3, "").op("EFM");
  const std::string text = shown(s, "as");
  EXPECT_THAT(text, HasSubstr("      Assertion(r) = A(r) GE 0.0\n"));
  EXPECT_THAT(text, HasSubstr("%%W Record number 9 ignored. TKTP is 'ar'."));
  EXPECT_EQ(status.text(), "W-Unexpected token encountered in ZBCNDM2");
  status.clear();
  shown(s, "fm");
  EXPECT_EQ(status.text(), "E-unexpected currentIGTP with tkint<0");
}

// An operator that the display has no text for is skipped like a token of another kind, and its word follows
// on a line of its own; the warning is counted once, and the INF modes give both lines to the INF file as
// well.
TEST_F(CondensedDisplay, AnOperatorWithoutATextIsSkippedWithItsWord) {
  s.op("BFM").coefficient(M::Z).op(":=").op("VP").coefficient(M::W).op("EFM");
  const int warnings = qvwrn("");
  EXPECT_EQ(shown(s),
            "  \n  %%W Record number 4 ignored. TKTP is 'op'.\n   [TKOP=\"VP\"]\n       Z = W\n  \n");
  EXPECT_EQ(status.text(), "W-Unexpected token encountered in ZBCNDM2");
  EXPECT_EQ(qvwrn(""), warnings + 1);
  status.clear();
  units1.infun = open_unit("display.inf", "new");
  ASSERT_EQ(status.text(), "");
  take_terminal();
  const std::vector<TokenWord>& records = s.records();
  zbcndm2("zgdq", records, 1, static_cast<int>(records.size()), "INF", 0, model.tables(), "fm", status);
  EXPECT_EQ(status.text(), "W-Unexpected token encountered in ZBCNDM2");
  EXPECT_EQ(take_terminal(), "  \n  %%W Record number 4 ignored. TKTP is 'op'.\n   [TKOP=\"VP\"]\n");
  status.clear();
  clseq(units1.infun, "keep", status);
  EXPECT_EQ(read_file("display.inf"),
            " \n %%W Record number 4 ignored. TKTP is 'op'.\n  [TKOP=\"VP\"]\n          Z = W\n \n");
}

// A token that is skipped is reported on the INF file; when that report cannot be written, its failure is the
// status, not the warning of the skipped token, and no warning is counted.
TEST_F(CondensedDisplay, AFailedReportOfASkippedTokenIsNotTurnedIntoAWarning) {
  s.op("BFM").token("ar", 3, "").op("EFM");
  const std::vector<TokenWord>& records = s.records();
  units1.infun = 77;  // no file is open on it
  take_terminal();
  zbcndm2("zgdq", records, 1, static_cast<int>(records.size()), "INF", 0, model.tables(), "fm", status);
  EXPECT_TRUE(status.failed()) << status.text();
  EXPECT_NE(status.text(), "W-Unexpected token encountered in ZBCNDM2");
  EXPECT_THAT(take_terminal(), HasSubstr("ZBCNDM2"));
}

TEST_F(CondensedDisplay, ACoefficientNumberBelowOneWithoutArgumentsIsTheStatementReported) {
  s.op("BFM").coefficient(0).op(":=").coefficient(M::Z).op("EFM");  // 0: no arguments
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(shown(s, "as"), "       Assertion = Z\n  \n");
  EXPECT_EQ(shown(s, "st"), "       Data dependent set = Z\n  \n");
  EXPECT_EQ(status.text(), "");
  shown(s, "fm");
  EXPECT_EQ(status.text(), "E-unexpected currentIGTP with tkint<0");
  // The writer of extra statements has no statement being reported, whatever the kind given.
  model.stelst.assign(2, 'f');
  for (const std::string_view statement_type : {"as", "st"}) {
    SCOPED_TRACE(statement_type);
    status.clear();
    take_terminal();
    const std::vector<TokenWord>& records = s.records();
    zbcndm2("zuvel", records, 1, static_cast<int>(records.size()), "TER", 0, model.tables(), statement_type,
            status);
    EXPECT_EQ(status.text(), "E-unexpected currentIGTP with tkint<0");
    EXPECT_THAT(take_terminal(), Not(HasSubstr("= Z")));
  }
}

// Brackets cycle through their three shapes, however deep; a sum over an index pointer reads as a sum
// whatever the grouped operator; an element is found from its set's element address.
TEST_F(CondensedDisplay, BracketsPointersAndElementPositions) {
  model.elad = {1, 11};
  model.stel.clear();
  for (int element = 1; element <= 14; ++element) {
    model.stel.emplace_back(concat("el", std::to_string(element)));
  }
  const struct {
    std::vector<std::string_view> grouped;  // a grouped operator over index pointer 3 of REG, around C
    std::string_view expected;
  } cases[] = {
      {{}, "{[({C})]} + {C} / X(\"el13\")"},
      {{"RSUM"}, "SUM(*03,REG,C)"},
      {{"VSUM"}, "SUM(*03,REG,C)"},
      {{"RPROD"}, "SUM(*03,REG,C)"},
      {{"MAXS"}, "SUM(*03,REG,C)"},
      {{"MINS"}, "SUM(*03,REG,C)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.expected);
    StatementBuilder statement{status};
    if (each.grouped.empty()) {
      statement.op("(").op("(").op("(").op("(").coefficient(M::C).op(")").op(")").op(")").op(")");
      statement.op("R+").op("(").coefficient(M::C).op(")").op("/").coefficient(M::X).element(3, M::COM);
    } else {
      statement.op(each.grouped.front()).token("i*", 3, "").set(M::REG).coefficient(M::C).op("ESUM");
    }
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(shown(statement), concat("       ", each.expected, "\n  \n"));
    EXPECT_EQ(status.text(), "");
  }
  // Markers alone give no text, and no line.
  s.op("BFM").op("BEQ").op("EEQ").op("EFM");
  EXPECT_EQ(shown(s), "");
  EXPECT_EQ(status.text(), "");
}

// INF and BOT write to the INF file of the extra statements, not to the unit passed, which only FIL uses.
TEST_F(CondensedDisplay, TheInfModesWriteToTheInfFile) {
  s.op("BFM").coefficient(M::Z).op(":=").coefficient(M::W).op("EFM");
  const std::vector<TokenWord>& records = s.records();
  const int count = static_cast<int>(records.size());
  units1.infun = open_unit("display.inf", "new");
  const int other = open_unit("other.txt", "new");
  ASSERT_EQ(status.text(), "");
  take_terminal();
  zbcndm2("zgdq", records, 1, count, "INF", other, model.tables(), "fm", status);
  EXPECT_EQ(take_terminal(), "");
  zbcndm2("zgdq", records, 1, count, "BOT", other, model.tables(), "fm", status);
  EXPECT_EQ(take_terminal(), "       Z = W\n  \n");
  ASSERT_EQ(status.text(), "");
  clseq(units1.infun, "keep", status);
  clseq(other, "keep", status);
  // Each line with five more blanks in front, and a line of no text after it.
  std::vector<std::string> lines;
  std::istringstream written(read_file("display.inf"));
  for (std::string line; std::getline(written, line);) lines.push_back(line);
  EXPECT_THAT(lines, ElementsAre("          Z = W", Not(HasSubstr("Z")), "          Z = W", Not(HasSubstr("Z"))));
  EXPECT_EQ(read_file("other.txt"), "");
}

// In BOT mode a line that the terminal writer cannot write ends the display there: the failure is traced
// through that writer and the display, and the line does not go on to the INF file.
TEST_F(CondensedDisplay, ALineThatCannotBeWrittenToTheTerminalEndsTheDisplayInBothModes) {
  s.op("BFM").coefficient(M::Z).op(":=").coefficient(M::W).op("EFM");
  const std::vector<TokenWord>& records = s.records();
  units1.infun = open_unit("display.inf", "new");
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_EQ(status.text(), "");
  take_terminal();
  zbcndm2("zgdq", records, 1, static_cast<int>(records.size()), "BOT", 0, model.tables(), "fm", status);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(traced_routines(take_terminal()),
            (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO1", "ZBCNDM2"}));
  status.clear();
  clseq(units1.infun, "keep", status);
  EXPECT_EQ(read_file("display.inf"), "");
}

TEST_F(CondensedDisplay, CallersModesAndDamagedStatementsAreRefused) {
  s.op("BFM").coefficient(M::X).element(2, M::COM).op("EFM");
  const std::vector<TokenWord>& records = s.records();
  const struct {
    std::string_view caller, mode;
    std::vector<TokenWord> records;
    std::string_view reason;
  } cases[] = {
      {"zgdq", "TER", records, ""},
      {"other", "TER", records, "E-unexpected caller: other"},
      {"zgdq", "ALL", records, "E-Invalid MODE value: ALL"},
      {"zgdq", "FIL", records, "E-Invalid MODE value for zuvel: FIL"},
      {"zgdq", "TER", {"OBFM", "C4  ", "E4  ", "S2  ", "OEFM"}, "E-IEINT(INDREC) out of range"},
      {"zgdq", "TER", {"OBFM", "C4  ", "E1  ", "S9  ", "OEFM"}, "E-ELSTN out of range"},
      {"zgdq", "TER", {"OBFM", "C4  ", "OEFM"}, "E-Unexpected TKTP1: op"},
      {"zgdq", "TER", {"C99 "}, "E-TKINT out of range"},
      {"zgdq", "TER", {"XECO"}, "E-MOSK problem"},
      {"zgdq", "TER", {"C4  ", "E1  "}, "E-MAXPOS too small"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    zbcndm2(each.caller, each.records, 1, static_cast<int>(each.records.size()), each.mode, 0, model.tables(), "fm",
            status);
    EXPECT_EQ(status.text(), each.reason);
    status.clear();
  }
  EXPECT_THAT(take_terminal(), HasSubstr(R"(X("cars"))"));
}

TEST_F(CondensedDisplay, AnElementOfASetBeyondTheSetsInUseIsRefused) {
  // The set table holds REG and COM, but only REG is in use: an element of COM names no set.
  s.op("BFM").coefficient(M::X).element(2, M::COM).op("EFM");
  ExpressionTables tables = model.tables();
  tables.numst = 1;
  zbcndm2("zgdq", s.records(), 1, static_cast<int>(s.records().size()), "TER", 0, tables, "fm", status);
  EXPECT_EQ(status.text(), "E-ELSTN out of range");
  EXPECT_THAT(take_terminal(), HasSubstr("ELSTN(1)=2 is out of range."));
  status.clear();
  tables.numst = 2;
  zbcndm2("zgdq", s.records(), 1, static_cast<int>(s.records().size()), "TER", 0, tables, "fm", status);
  EXPECT_EQ(status.text(), "");
}

TEST_F(CondensedDisplay, TheCallersCodeDecidesWhichElementArgumentsAreAccepted) {
  s.op("BFM").coefficient(M::X).element(2, M::COM).op("EFM");
  const std::vector<TokenWord>& records = s.records();
  // The report of a failing statement names elements known at run time, the writer of extra statements only
  // fixed ones.
  const struct {
    char element_kind;
    std::string_view caller, reason;
  } cases[] = {
      {'k', "zgdq", ""},
      {'k', "zuvel", "E-STELST not fixed"},
      {'f', "zuvel", ""},
      {'f', "zgdq", "E-STELST not known"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(concat(each.caller, " ", std::string(1, each.element_kind)));
    model.stelst.assign(2, each.element_kind);
    take_terminal();
    zbcndm2(each.caller, records, 1, static_cast<int>(records.size()), "TER", 0, model.tables(), "fm", status);
    const std::string text = take_terminal();
    EXPECT_EQ(status.text(), each.reason);
    if (each.reason.empty()) {
      EXPECT_THAT(text, HasSubstr(R"(      X("cars"))"));
    } else {
      EXPECT_THAT(text, HasSubstr("Set 'COM' does not have"));
      EXPECT_THAT(text, Not(HasSubstr("X(")));
    }
    status.clear();
  }
}


// Index, set and mapping numbers of a stored statement that lie outside the model's tables are shown as "?",
// and the display goes on with the rest of the statement.
TEST_F(CondensedDisplay, NumbersOutsideTheModelsTablesShowAsQuestionMarks) {
  const struct {
    std::function<void(StatementBuilder&)> build;
    std::string_view expected;
  } cases[] = {
      {[](StatementBuilder& b) { b.coefficient(M::A).index(9); }, "A(?)"},
      {[](StatementBuilder& b) { b.coefficient(M::A).index(0); }, "A(?)"},
      {[](StatementBuilder& b) { b.coefficient(M::A).token("mp", 9, "").index(M::r); }, "A(?(r))"},
      {[](StatementBuilder& b) { b.group("RSUM", 9, 9).coefficient(M::Z).op("ESUM"); }, "SUM(?,?,Z)"},
      {[](StatementBuilder& b) { b.group("ALL", M::r, 0).coefficient(M::Z).op("EALL"); }, "(ALL,r,?) Z"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.expected);
    StatementBuilder statement{status};
    each.build(statement);
    statement.op("R+").coefficient(M::W);
    ASSERT_EQ(status.text(), "");
    EXPECT_EQ(shown(statement), concat("       ", each.expected, " + W\n  \n"));
    EXPECT_EQ(status.text(), "");
  }
}

}  // namespace
}  // namespace yarv::test
