// The function rewriter of the expression walk: a call's text grows on the value stack token by token.
#include <vector>

#include "exprs/exprs.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// Each test is one walk: zbrwof updates state in place from call to call, while values, operators
// and open functions live in the globals of zbstack and zbdqim. A call with one argument takes
// state from 1 through 6 (name), 7 (bracket), 1 (BFARG) and 8 (argument closed) to 2 (closing
// bracket).
class FunctionCalls : public RunTest {
 protected:
  void SetUp() override {
    zbstack::zbaopk("p", 4, 4, status);
    zbstack::zbavtk("p", 4, 4, status);
    zbstack::zbaoek("p", 4, 4, status);
    zbstack::zbavek("p", 8, 8, status);
    // Room for one entry only, so a second name open at the same time has to enlarge this stack;
    // the nested test depends on that.
    zbdqim::zbafskzbrwof("p", 1, 1, status);
    ASSERT_EQ(status.text(), "");
  }

  // The records of one token, as the token store writes them.
  std::vector<TokenWord> token(std::string_view kind, int integer, std::string_view characters) {
    std::vector<TokenWord> records(40);
    const int used = zbttk0(records, "TEST", 1, kind, integer, characters, false, status);
    EXPECT_EQ(status.text(), "");
    // Cutting the scratch room to the count zbttk0 returned lets whole token lists be compared
    // with ==, without unused records at the end.
    records.resize(static_cast<std::size_t>(used));
    return records;
  }

  void name(std::string_view function) {
    zbrwof(state, "fn", {}, function, static_cast<int>(function.size()), status);
  }
  void op(std::string_view code) { zbrwof(state, "op", code, "", 0, status); }

  // An argument as the walk leaves it once its EFARG has closed it: a value of its own above the call, the
  // BFARG taken off the operators.
  void argument(int coefficient) {
    // The records go in just above the current top. The count returned then raises tpvesk and
    // becomes the length of the new value, so the lengths of all values keep adding up to tpvesk.
    const int used = zbttk("MMVESK", {}, zbstack::tpvesk + 1, "rv", coefficient, "", status);
    zbstack::tpvesk += used;
    ++zbstack::tpvtsk;
    zbstack::vtsk.at(zbstack::tpvtsk) = 'r';
    zbstack::velsk.at(zbstack::tpvtsk) = used;
    zbstack::ecsk.at(zbstack::tpvtsk) = 't';
    // The length is read at the old tpopsk, which then drops by one, so the records and the entry
    // leave together. A BFARG must have been pushed before this call.
    zbstack::tpoesk -= zbstack::oelsk.at(zbstack::tpopsk--);
    state = 8;
  }

  std::vector<TokenWord> value_words() const {
    std::vector<TokenWord> words;
    for (int k = 1; k <= zbstack::tpvesk; ++k) words.push_back(zbstack::vesk.at(k));
    return words;
  }

  int state = 1;
};

std::vector<TokenWord> joined(std::initializer_list<std::vector<TokenWord>> pieces) {
  std::vector<TokenWord> words;
  for (const auto& piece : pieces) words.insert(words.end(), piece.begin(), piece.end());
  return words;
}

TEST_F(FunctionCalls, ACallBecomesOneRealValueAtItsClosingBracket) {
  name("LOGE");
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(state, 6);
  EXPECT_EQ(zbstack::tpvtsk, 1);
  EXPECT_EQ(zbstack::vtsk.at(1), 'f');
  EXPECT_EQ(zbstack::velsk.at(1), 2);
  EXPECT_EQ(zbstack::ecsk.at(1), ' ');
  EXPECT_EQ(zbstack::tpvesk, 2);
  EXPECT_EQ(zbdqim::tpfskzbrwof, 1);
  EXPECT_EQ(zbdqim::fnskzbrwof.at(1).view(), "LOGE        ");
  EXPECT_EQ(zbdqim::fnnaskzbrwof.at(1), 0);
  EXPECT_EQ(zbdqim::fnvtskzbrwof.at(1), ' ');

  op("(");
  EXPECT_EQ(state, 7);
  op("BFARG");
  EXPECT_EQ(state, 1);
  EXPECT_EQ(zbstack::tpopsk, 1);
  EXPECT_EQ(zbstack::opsk.at(1), "BFARG");
  // BFARG is the only operator entry, so its length equals the whole height of oesk; the opening
  // bracket shows up in the value text instead.
  EXPECT_EQ(zbstack::oelsk.at(1), zbstack::tpoesk);
  EXPECT_EQ(std::vector<TokenWord>(zbstack::oesk.elements().begin(),
                                   zbstack::oesk.elements().begin() + zbstack::tpoesk),
            token("op", 0, "BFARG "));
  argument(3);
  op(")");
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(state, 2);
  // The argument was value 2 above the call at value 1; the closing bracket folds both into value
  // 1, whose type changes from 'f' to 'r'.
  EXPECT_EQ(zbstack::tpvtsk, 1);
  EXPECT_EQ(zbstack::vtsk.at(1), 'r');
  EXPECT_EQ(zbstack::ecsk.at(1), 't');
  EXPECT_EQ(zbstack::velsk.at(1), zbstack::tpvesk);
  EXPECT_EQ(value_words(),
            joined({token("fn", 0, "LOGE"), token("op", 0, "("), token("rv", 3, ""), token("op", 0, ")")}));
  EXPECT_EQ(zbdqim::tpfskzbrwof, 0);
}

// Two arguments, the first a call of its own: the inner ")" pops the inner entry, the "," goes back to state
// 7, and the stack of entries grows to 3 x 1 + 3 for the second name.
TEST_F(FunctionCalls, NestedCallsAndArgumentsJoinInTheirOrder) {
  const std::string long_name = "A_FUNCTION_OF_16";
  name(long_name);
  op("(");
  op("BFARG");
  name("SQRT");
  EXPECT_EQ(zbdqim::mmfskzbrwof, 6);
  EXPECT_EQ(zbdqim::tpfskzbrwof, 2);
  // An entry keeps 12 characters of the name, here A_FUNCTION_O, while the text on the value stack
  // keeps all 16, as the last comparison of this test shows.
  EXPECT_EQ(zbdqim::fnskzbrwof.at(1).view(), long_name.substr(0, 12));
  op("(");
  op("BFARG");
  argument(1);
  op(")");
  EXPECT_EQ(state, 2);
  EXPECT_EQ(zbdqim::tpfskzbrwof, 1);
  EXPECT_EQ(zbdqim::fnskzbrwof.at(1).view(), long_name.substr(0, 12));
  EXPECT_EQ(zbstack::tpvtsk, 2);
  EXPECT_EQ(zbstack::vtsk.at(2), 'r');
  // The walk closes the outer argument at its EFARG.
  zbstack::tpoesk -= zbstack::oelsk.at(zbstack::tpopsk--);
  // The inner bracket left state at 2, where a further bracket is refused as an unexpected state;
  // commas and closing brackets are taken in state 8.
  state = 8;
  op(",");
  EXPECT_EQ(state, 7);
  // The comma folds the first argument into the outer call, but the value stays 'f' until the
  // closing bracket makes it 'r'.
  EXPECT_EQ(zbstack::tpvtsk, 1);
  EXPECT_EQ(zbstack::vtsk.at(1), 'f');
  op("BFARG");
  argument(2);
  op(")");
  ASSERT_EQ(status.text(), "");
  EXPECT_EQ(state, 2);
  EXPECT_EQ(zbdqim::tpfskzbrwof, 0);
  EXPECT_EQ(zbstack::tpvtsk, 1);
  EXPECT_EQ(zbstack::velsk.at(1), zbstack::tpvesk);
  EXPECT_EQ(value_words(), joined({token("fn", 0, long_name), token("op", 0, "("), token("fn", 0, "SQRT"),
                                   token("op", 0, "("), token("rv", 1, ""), token("op", 0, ")"),
                                   token("op", 0, ","), token("rv", 2, ""), token("op", 0, ")")}));
}

TEST_F(FunctionCalls, TokensOutOfPlaceAreInternalErrors) {
  const struct {
    int state;
    int values;  // on the value stack
    const char* kind;
    const char* op;
    const char* reason;
    const char* line;  // written before the status, "" for none
  } cases[] = {
      {1, 0, "op", "(", "E-Expected function", ""},
      {7, 1, "rv", "", "E-Expected operator", R"(STATE=7, TKTP="rv")"},
      {7, 1, "op", "(", "E-Unexpected operator for this state", R"(STATE=7, TKOP="(")"},
      {6, 1, "op", ",", "E-Unexpected operator for this state", R"(STATE=6, TKOP=",")"},
      {6, 0, "op", "(", "E-Expected TPVTSK at least 1", ""},
      {8, 1, "op", ",", "E-Expected TPVTSK at least 2", ""},
      {8, 2, "op", ")", "E-Expect tpfskZBRWOF>0 at end of a function", "  tpfskZBRWOF=0"},
      {2, 1, "op", ")", "E-Unexpected state", ""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    status.clear();
    // Cleared for each case, or a flag left by the previous one would satisfy the check below even
    // if this refusal did not set it.
    qvbas1::qvinternalerroroccurred = false;
    take_terminal();
    zbstack::tpvtsk = each.values;
    // One record per value keeps the lengths in step with tpvesk: two values of length 1 give a
    // top of 2.
    for (int k = 1; k <= each.values; ++k) zbstack::velsk.at(k) = 1;
    zbstack::tpvesk = each.values;
    zbdqim::tpfskzbrwof = 0;
    state = each.state;
    zbrwof(state, each.kind, std::string_view(each.op), "", 0, status);
    EXPECT_EQ(status.text(), each.reason);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    const std::string output = take_terminal();
    EXPECT_EQ(occurrences(output, "(ERROR RETURN FROM ROUTINE: ZBRWOF)"), 1) << output;
    EXPECT_THAT(output, HasSubstr(concat("(", each.reason, ")")));
    if (*each.line != '\0') {
      EXPECT_THAT(output, HasSubstr(concat(" ", each.line, "\n"))) << output;
      EXPECT_LT(output.find(each.line), output.find("A fatal error has occurred"));
    }
  }
}

// A line that cannot be written to the LOG ends the routine with the writer's status, traced through the
// writer.
TEST_F(FunctionCalls, ALineThatCannotBeWrittenIsTracedThroughItsWriter) {
  const struct {
    int state;
    const char* kind;
    const char* op;
  } cases[] = {{7, "rv", ""}, {7, "op", "("}, {8, "op", ")"}};
  // Creates the file first, so that opening it as "old" in the loop finds it.
  open_unit("run.log", "new");
  for (const auto& each : cases) {
    SCOPED_TRACE(each.state);
    status.clear();
    qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
    ASSERT_EQ(status.text(), "");
    // Two values and no open function bring the ")" in state 8 to the refusal that writes
    // tpfskZBRWOF=0, as in the table of the test above.
    zbstack::tpvtsk = 2;
    zbstack::velsk.at(1) = zbstack::velsk.at(2) = 1;
    zbstack::tpvesk = 2;
    zbdqim::tpfskzbrwof = 0;
    take_terminal();
    state = each.state;
    zbrwof(state, each.kind, std::string_view(each.op), "", 0, status);
    // The failed write replaces the reason the refusal would have given, such as "E-Expected
    // operator" for the first case.
    EXPECT_EQ(status.text(), "E-WRITE ERROR in QVTOW");
    EXPECT_EQ(traced_routines(take_terminal()),
              (std::vector<std::string>{"QVTOW", "QVTOG", "QVTO1", "ZBRWOF"}));
  }
}

}  // namespace
}  // namespace yarv::test
