#include "exprs/exprs.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

using TokenStore = RunTest;

std::vector<std::string> texts(std::span<const TokenWord> records) {
  std::vector<std::string> result;
  for (const TokenWord& record : records) result.emplace_back(record.view());
  return result;
}

TEST_F(TokenStore, TokensReadBackAsWritten) {
  const struct {
    std::string_view kind;
    int integer;
    std::string_view characters;
    std::vector<std::string> records;
    std::string_view read_kind;
    std::string_view read_op;
    std::string_view read_characters;
  } cases[] = {
      {"in", 5, "", {"I5  "}, "in", "", ""},
      {"rv", 999, "", {"C999"}, "rv", "", ""},
      {"rv", 1000, "", {"C10*", "00  "}, "rv", "", ""},
      {"st", -99999, "", {"S-9*", "9999"}, "st", "", ""},
      {"vv", 999999, "", {"V99*", "9999"}, "vv", "", ""},
      {"op", 0, "ALL", {"OALL"}, "op", "ALL", "ALL"},
      {"op", 0, "ALL ", {"OALL"}, "op", "ALL", "ALL"},
      {"op", 0, "RSUM", {"XRSU"}, "op", "RSUM", "RSU"},
      {"op", 0, "BFARG", {"XBFA"}, "op", "BFARG", "BFA"},
      {"op", 0, "BICE", {"XBIC"}, "op", "BICE", "BIC"},
      {"fn", 0, "LOGNORM", {"fLOG", "*NOR", "*M  "}, "fn", "", "LOGNORM  "},
      {"rc", 0, "1.0", {"R1.0"}, "rc", "", "1.0"},
      {"hd", 0, "ABCD", {"HABC", "*D  "}, "hd", "", "ABCD  "},
      {"$p", 0, "anything", {"p   "}, "$p", "", "   "},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.records[0]);
    std::vector<TokenWord> records(4);
    const int used = zbttk("MMREC", records, 2, each.kind, each.integer, each.characters, status);
    ASSERT_EQ(status.text(), "");
    ASSERT_EQ(used, std::ssize(each.records));
    EXPECT_EQ(texts(std::span(records).subspan(1, each.records.size())), each.records);
    const std::optional<StoredToken> token = zbnxpt2(records, 2, 1 + used, 24, status);
    ASSERT_TRUE(token) << status.text();
    EXPECT_EQ(token->kind, each.read_kind);
    EXPECT_EQ(token->next, 2 + used);
    if (each.kind == "op") {
      EXPECT_EQ(token->op, each.read_op);
    }
    if (token->kind == "op" || token->kind == "fn" || token->kind == "rc" || token->kind == "hd" ||
        token->kind == "$p") {
      EXPECT_EQ(token->characters, each.read_characters);
    } else {
      EXPECT_EQ(token->integer, each.integer);
    }
  }
}

TEST_F(TokenStore, OffsetsAndIntegerFormsAreReadWithTheirTokens) {
  std::vector<TokenWord> records(6);
  int at = 1;
  at += zbtio("MMREC", records, at, false, 7, -1, status);
  at += zbtio("MMREC", records, at, true, 3, 0, status);
  at += zbttk("MMREC", records, at, "op", 0, "ISUM", status);
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(texts(records), (std::vector<std::string>{"J7  ", "o-1 ", "i3  ", "XISU", "    ", "    "}));
  const std::optional<StoredToken> index = zbnxpt2(records, 1, 4, 24, status);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->kind, "in");
  EXPECT_EQ(index->integer, 7);
  EXPECT_EQ(index->offset, -1);
  EXPECT_EQ(index->next, 3);
  EXPECT_EQ(zbnxpt2(records, 3, 4, 24, status)->kind, "i*");
  EXPECT_EQ(zbnxpt2(records, 4, 4, 24, status)->op, "ISUM");
  EXPECT_EQ(zbnxpt(records, 4, 4, 24, status)->op, "RSUM");
  EXPECT_EQ(status.text(), "");
}

// A long operator comes back from the first three characters that its record keeps; the reader of the
// rewriters gives the integer forms of the grouped operators as their real forms, and every other word as read.
TEST_F(TokenStore, LongOperatorsAreRestoredFromTheirFirstThreeCharacters) {
  const struct {
    std::string_view record;
    std::string_view as_read;
    std::string_view real_form;
  } cases[] = {
      {"XBRE", "BREAD", "BREAD"}, {"XRSU", "RSUM", "RSUM"},   {"XISU", "ISUM", "RSUM"},
      {"XIPR", "IPROD", "RPROD"}, {"XIMA", "IMAXS", "MAXS"},  {"XIMI", "IMINS", "MINS"},
      {"XBIC", "BICE", "BCE"},    {"XEMA", "EMAXS", "EMAXS"}, {"XEPR", "EPROD", "EPROD"},
      {"XECO", "ECOND", "ECOND"}, {"XVSU", "VSUM", "VSUM"},   {"XEAL", "EALL", "EALL"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.record);
    const std::vector<TokenWord> records{TokenWord(each.record)};
    const std::optional<StoredToken> read = zbnxpt2(records, 1, 1, 24, status);
    const std::optional<StoredToken> real = zbnxpt(records, 1, 1, 24, status);
    ASSERT_TRUE(read && real) << status.text();
    EXPECT_EQ(read->kind, "op");
    EXPECT_EQ(read->op, each.as_read);
    EXPECT_EQ(read->next, 2);
    EXPECT_EQ(real->op, each.real_form);
  }
}

TEST_F(TokenStore, ImpossibleTokensAreRefused) {
  const struct {
    std::string_view kind;
    int integer;
    std::string characters;
    int start;
    std::string_view reason;
  } cases[] = {
      {"rv", 1000000, "", 1, "E-TKINT too large"},
      {"rv", -100000, "", 1, "E-TKINT too large"},
      {"xx", 1, "", 1, "E-Unexpected TKTP"},
      {"fn", 0, std::string(129, 'A'), 1, "E-TKCHA2 too short"},
      {"in", 1, "", 0, "E-Impossible starting position"},
      {"in", 1, "", 5, "E-Impossible starting position"},
      {"in", 1, "", 4, "E-Parameter value problem"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    std::vector<TokenWord> records(3);
    zbttk0(records, "MMREC", each.start, each.kind, each.integer, each.characters, false, status);
    EXPECT_EQ(status.text(), each.reason);
    status.clear();
  }
  std::vector<TokenWord> records(43);
  EXPECT_EQ(zbttk0(records, "MMREC", 1, "lg", 0, std::string(128, 'L'), false, status), 43);
}

// An integer of seven characters has room checked for its three records, and is refused once its first record
// stands: the record holds the tag, the first two characters and the continuation mark, and the others are
// untouched.
TEST_F(TokenStore, AnIntegerTooLongIsRefusedAfterItsFirstRecord) {
  const struct {
    int integer;
    std::string_view first;
  } cases[] = {{1234567, "C12*"}, {-100000, "C-1*"}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.integer);
    std::vector<TokenWord> records{"a   ", "b   ", "c   ", "d   "};
    EXPECT_EQ(zbttk0(records, "MMREC", 2, "rv", each.integer, "", true, status), 3);
    zbttk0(records, "MMREC", 2, "rv", each.integer, "", false, status);
    EXPECT_EQ(status.text(), "E-TKINT too large");
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZBTTK0)"));
    EXPECT_EQ(texts(records), (std::vector<std::string>{"a   ", std::string(each.first), "c   ", "d   "}));
    status.clear();
    qvbas1::qvinternalerroroccurred = false;
    // Two records from the end there is no room for the three.
    zbttk0(records, "MMREC", 3, "rv", each.integer, "", false, status);
    EXPECT_EQ(status.text(), "E-Parameter value problem");
    EXPECT_EQ(texts(records)[2], "c   ");
    status.clear();
  }
}

// A record array of another name belongs to the model compiler, whose writer is only a stand-in here.
TEST_F(TokenStore, ARecordArrayOfTheModelCompilerReachesItsStandIn) {
  std::vector<TokenWord> records(3);
  take_terminal();
  EXPECT_EQ(zbttk("MMTOKS", records, 1, "in", 1, "", status), 0);
  EXPECT_EQ(status.text(), "E-Routine should not be called");
  const std::string shown = take_terminal();
  EXPECT_THAT(shown, HasSubstr("Subroutine 'ZBTTK9' should not be called in this setting."));
  const std::size_t report = shown.find("(ERROR RETURN FROM ROUTINE: QVNCAL)");
  EXPECT_THAT(shown.substr(report), HasSubstr("(E-Routine should not be called)"));
  const std::size_t stub = shown.find("(ERROR RETURN FROM ROUTINE: ZBTTK9)");
  const std::size_t writer = shown.find("(ERROR RETURN FROM ROUTINE: ZBTTK)");
  ASSERT_NE(report, std::string::npos) << shown;
  EXPECT_LT(report, stub);
  EXPECT_LT(stub, writer);
  EXPECT_EQ(records[0], "");
}

TEST_F(TokenStore, DamagedRecordsAreRefusedWhenRead) {
  const struct {
    std::vector<TokenWord> records;
    int last;
    std::string_view reason;
  } cases[] = {
      {{"Q12 "}, 1, R"(E-Unexpected next token: "Q12 ")"},
      {{"J5  ", "I1  "}, 2, "E-Expected offset"},
      {{"J5  "}, 1, "E-Expected offset"},
      {{"J5  ", "o1  "}, 1, "E-MAXPOS too small"},
      {{"n12*", "3   ", "o-1 "}, 2, "E-MAXPOS too small"},
      {{"XQQQ"}, 1, "E-Unexpected operator:QQQ"},
      {{"XSUV"}, 1, "E-Unexpected operator:SUV"},
      {{"C10*"}, 1, "E-MAXPOS too small"},
      {{"C1x "}, 1, R"(E-Unexpected next token: "C1x ")"},
      {{"fABC", "*DEF", "*GHI"}, 3, "E-No room for continuation"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    EXPECT_FALSE(zbnxpt2(each.records, 1, each.last, 6, status));
    EXPECT_EQ(status.text(), each.reason);
    status.clear();
  }
}

// The integer of a token is read as a signed integer with blanks ignored: a blank field is 0, and a "+" sign
// is read as well as a "-", though the writer puts no sign before a positive integer.
TEST_F(TokenStore, AnIntegerFieldIsReadAsASignedInteger) {
  const struct {
    std::vector<TokenWord> records;
    int integer;
  } cases[] = {
      {{"C+5 "}, 5},
      {{"C-5 "}, -5},
      {{"C 7 "}, 7},
      {{"C   "}, 0},
      {{"C+1*", "2345"}, 12345},
      {{"C1 *", "2 3 "}, 123},
      {{"S-9*", "9999"}, -99999},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.records[0].str());
    const std::optional<StoredToken> token =
        zbnxpt2(each.records, 1, static_cast<int>(each.records.size()), 24, status);
    ASSERT_TRUE(token) << status.text();
    EXPECT_EQ(token->integer, each.integer);
    EXPECT_EQ(token->next, 1 + std::ssize(each.records));
  }
  // A sign alone, or two signs, spell no integer.
  for (const std::string_view record : {"C+  ", "C-  ", "C+-5", "C-+5"}) {
    const std::vector<TokenWord> records{TokenWord(record)};
    EXPECT_FALSE(zbnxpt2(records, 1, 1, 24, status)) << record;
    EXPECT_EQ(status.text(), concat("E-Unexpected next token: \"", record, "\"")) << record;
    status.clear();
  }
}

// The objects of one kind that a stretch of tokens names are marked; marks already set stay, and a stretch
// without the kind leaves them all as they were.
TEST_F(TokenStore, TheObjectsOfOneKindInAStretchAreMarked) {
  const std::vector<TokenWord> records{"C3  ", "O+  ", "m1  ", "O*  ", "V2  ", "O/  ", "fLOG", "*NOR", "*M  "};
  const struct {
    std::string_view kind;
    std::vector<bool> before;
    std::vector<bool> after;
    std::string_view reason;
  } cases[] = {
      {"rv", {false, true, false, false}, {false, true, true, false}, ""},
      {"mp", {false, false, false, false}, {true, false, false, false}, ""},
      {"vv", {false, false}, {false, true}, ""},
      {"st", {true, false, true}, {true, false, true}, ""},
      {"rv", {false, false}, {false, false}, "E-TKINT out of range"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(concat(each.kind, " over ", std::to_string(each.before.size())));
    std::vector<bool> marks = each.before;
    zbtoix(records, each.kind, marks, status);
    EXPECT_EQ(status.text(), each.reason);
    EXPECT_EQ(marks, each.after);
    status.clear();
  }
  // Its character buffer holds 24 characters: a longer token in the stretch is refused by its reader.
  const std::vector<TokenWord> long_token{"fABC", "*DEF", "*GHI", "*JKL", "*MNO", "*PQR", "*STU", "*VWX", "*YZ "};
  std::vector<bool> marks(1);
  zbtoix(long_token, "rv", marks, status);
  EXPECT_EQ(status.text(), "E-No room for continuation");
}

// A token beyond MAXPOS is refused by the reader of its integer, with the line that shows the record, or of its
// characters, without a line.
TEST_F(TokenStore, ATokenBeyondTheLastPositionIsRefusedByItsReader) {
  const std::vector<TokenWord> records{"I5  ", "fABC", "Q12 "};
  const struct {
    int start;
    std::string_view line;
  } cases[] = {{1, R"(ZBNXTI. STPOS=1, MAXPOS=0, CURCON="I5")"}, {2, ""}, {3, ""}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.start);
    take_terminal();
    EXPECT_FALSE(zbnxpt2(records, each.start, each.start - 1, 24, status));
    EXPECT_EQ(status.text(), "E-MAXPOS too small");
    const std::string lines = take_terminal();
    EXPECT_THAT(lines, testing::Not(testing::HasSubstr("ZBNXPT2. STPOS")));
    if (!each.line.empty()) {
      EXPECT_THAT(lines, testing::HasSubstr(each.line));
    }
    status.clear();
  }
}

// A character token ends at the last position that may be read, even where a continuation record follows it.
TEST_F(TokenStore, ACharacterTokenEndsAtTheLastPosition) {
  const std::vector<TokenWord> records{"fABC", "*DEF", "*GHI", "I5  "};
  const struct {
    int last;
    std::string_view characters;
  } cases[] = {{1, "ABC"}, {2, "ABCDEF"}, {3, "ABCDEFGHI"}, {4, "ABCDEFGHI"}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.last);
    const std::optional<StoredToken> token = zbnxpt2(records, 1, each.last, 24, status);
    ASSERT_TRUE(token) << status.text();
    EXPECT_EQ(token->kind, "fn");
    EXPECT_EQ(token->characters, each.characters);
    EXPECT_EQ(token->count, std::ssize(each.characters));
    EXPECT_EQ(token->next, 1 + std::ssize(each.characters) / 3);
    EXPECT_EQ(token->integer, 0);
  }
}

// The record array of the extra statements does not grow: a token that runs past its end is refused, after
// the lines that give its start, its records and the array's size, and nothing is written.
TEST_F(TokenStore, ATokenThatRunsPastTheEndOfTheRecordArrayIsRefused) {
  std::vector<TokenWord> records(3, TokenWord("    "));
  take_terminal();
  EXPECT_EQ(zbttk("MMREC", records, 3, "hd", 0, "ABCD", status), 0);
  EXPECT_EQ(status.text(), "E-Not enough room in REC [declared in ZGPE3T?]");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  const std::string lines = take_terminal();
  EXPECT_THAT(lines, testing::HasSubstr("ZBTTK. STPOS=3, NREC0=2, DNAME=MMREC\n  But DIM=3\n"));
  EXPECT_THAT(lines, testing::HasSubstr("(ERROR RETURN FROM ROUTINE: ZBTTK)"));
  EXPECT_EQ(texts(records), (std::vector<std::string>{"    ", "    ", "    "}));
  status.clear();
  EXPECT_EQ(zbttk("MMREC", records, 3, "hd", 0, "ABC", status), 1);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(texts(records)[2], "HABC");
}

// A line about a token that finds no room, which cannot be written to the LOG, ends the writer with the status
// of the line's writer, traced through that writer, rather than with the refusal that would hide it.
TEST_F(TokenStore, ALineThatCannotBeWrittenEndsTheRefusalWithItsWritersStatus) {
  std::vector<TokenWord> records(3, TokenWord("    "));
  open_unit("run.log", "new");
  qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
  ASSERT_EQ(status.text(), "");
  take_terminal();
  EXPECT_EQ(zbttk("MMREC", records, 3, "hd", 0, "ABCD", status), 0);
  EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
  EXPECT_EQ(traced_routines(take_terminal()), (std::vector<std::string>{"QVTOW", "QVTOG", "ZBTTK"}));
  EXPECT_EQ(texts(records), (std::vector<std::string>{"    ", "    ", "    "}));
}

TEST_F(TokenStore, AWriteOntoTheValueStackGrowsItKeepingItsWords) {
  zbstack::zbavek("p", 2, 2, status);
  zbstack::vesk.at(1) = "C1  ";
  zbstack::vesk.at(2) = "C2  ";
  EXPECT_EQ(zbttk("MMVESK", {}, 3, "rv", 1234, "", status), 2);
  EXPECT_EQ(status.text(), "");
  EXPECT_EQ(zbstack::mmvesk, 8);
  EXPECT_EQ(texts(std::span(zbstack::vesk.elements()).first(4)),
            (std::vector<std::string>{"C1  ", "C2  ", "C12*", "34  "}));
  zbttk("MMVESK", {}, 10, "rv", 1, "", status);
  EXPECT_EQ(status.text(), "E-Impossible starting position");
}

}  // namespace
}  // namespace yarv::test
