#include "tests/exprs/statement_builder.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class FailingOperation : public RunTest {
 protected:
  using M = SmallModel;

  struct Found {
    std::string left, right;
  };

  std::string text_of(const std::vector<TokenWord>& records) {
    take_terminal();
    zbcndm2("zgdq", records, 1, static_cast<int>(records.size()), "TER", 0, model.tables(), "fm", status);
    std::string text = take_terminal();
    std::erase(text, '\n');
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? "" : std::string(trimmed(text.substr(start)));
  }

  // The operands of operation `ordinal` of the kind, as the report shows them; the locator runs once per run.
  std::optional<Found> locate(const StatementBuilder& statement, std::string_view kind, int ordinal,
                              std::string_view type = "fm") {
    return locate(statement.records(), kind, ordinal, type);
  }
  std::optional<Found> locate(const std::vector<TokenWord>& records, std::string_view kind, int ordinal,
                              std::string_view type = "fm") {
    reset_all_state();
    const std::optional<Operands> operands = zbrwov2(records, type, kind, ordinal, model.tables(), status);
    if (!operands) return std::nullopt;
    return Found{text_of(operands->left), text_of(operands->right)};
  }

  // Z := <expression>
  StatementBuilder& formula() { return s.op("BFM").coefficient(M::Z).op(":="); }

  // A statement of its own, built by `add`, for a table of cases; formula_of starts it with "Z :=".
  template <class Add>
  StatementBuilder statement_of(Add add) {
    StatementBuilder built(status);
    add(built);
    return built;
  }
  template <class Add>
  StatementBuilder formula_of(Add add) {
    StatementBuilder built(status);
    add(built.op("BFM").coefficient(M::Z).op(":="));
    return built;
  }

  SmallModel model;
  StatementBuilder s{status};
};

TEST_F(FailingOperation, OperationsAreCountedInTheOrderTheyAreApplied) {
  formula().coefficient(M::C).op("/").coefficient(M::Z).op("/").coefficient(M::W).op("EFM");
  std::optional<Found> found = locate(s, "divz", 1);
  ASSERT_TRUE(found) << status.text();
  EXPECT_EQ(found->left, "C");
  EXPECT_EQ(found->right, "Z");
  found = locate(s, "divz", 2);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->left, "C / Z");
  EXPECT_EQ(found->right, "W");
  for (const auto& [kind, ordinal] : {std::pair{"divz", 0}, {"divz", 3}, {"power", 1}, {"loge", 1}}) {
    EXPECT_FALSE(locate(s, kind, ordinal)) << kind << ordinal;
    EXPECT_EQ(status.text(), "");
  }
}

TEST_F(FailingOperation, OperandsKeepTheBracketsTheyNeed) {
  formula().op("(").coefficient(M::C).op("R+").coefficient(M::W).op(")").op("^").coefficient(M::Z);
  s.op("/").op("(").coefficient(M::C).op("*").coefficient(M::W).op(")").op("R-").op("RN").coefficient(M::Z);
  s.op("EFM");
  std::optional<Found> found = locate(s, "power", 1);
  ASSERT_TRUE(found) << status.text();
  EXPECT_EQ(found->left, "C + W");
  EXPECT_EQ(found->right, "Z");
  found = locate(s, "divz", 1);
  ASSERT_TRUE(found) << status.text();
  EXPECT_EQ(found->left, "{C + W}^{Z}");  // both operands of a power are bracketed
  EXPECT_EQ(found->right, "C * W");
}

// Precedence and grouping, worked out by hand: "^" binds tightest, then negation, then "*" and "/", then "R-",
// then "R+"; operators of equal precedence group from the left. The operands of the failing operation show how
// the statement was grouped, and the brackets that the rewriters put back show where a grouping needs them.
TEST_F(FailingOperation, OperandsShowHowPrecedenceAndBracketsGroupedTheStatement) {
  const struct {
    std::vector<std::string_view> words;  // C, Z and W are coefficients, every other word an operator
    std::string_view kind;
    int ordinal;
    std::string_view left, right;
  } cases[] = {
      {{"C", "/", "Z", "^", "W"}, "divz", 1, "C", "{Z}^{W}"},
      {{"C", "/", "Z", "^", "W"}, "power", 1, "Z", "W"},
      {{"C", "R+", "Z", "/", "W"}, "divz", 1, "Z", "W"},
      {{"C", "*", "Z", "/", "W"}, "divz", 1, "C * Z", "W"},
      {{"C", "/", "Z", "*", "W", "/", "C"}, "divz", 2, "C / Z * W", "C"},
      {{"C", "/", "(", "Z", "R+", "W", ")"}, "divz", 1, "C", "Z + W"},
      {{"C", "^", "Z", "^", "W"}, "power", 1, "C", "Z"},
      {{"C", "^", "Z", "^", "W"}, "power", 2, "{C}^{Z}", "W"},
      {{"RN", "C", "/", "Z"}, "divz", 1, "-C", "Z"},
      {{"C", "/", "RN", "(", "Z", "R+", "W", ")"}, "divz", 1, "C", "-{Z + W}"},
      {{"(", "C", "R-", "Z", "R-", "W", ")", "/", "C"}, "divz", 1, "C - Z - W", "C"},
      {{"(", "C", "R-", "(", "Z", "R-", "W", ")", ")", "/", "C"}, "divz", 1, "C - {Z - W}", "C"},
      {{"(", "C", "R+", "Z", "R-", "W", ")", "/", "C"}, "divz", 1, "C + Z - W", "C"},
      {{"(", "C", "R+", "Z", ")", "*", "W", "/", "C"}, "divz", 1, "{C + Z} * W", "C"},
      {{"C", "/", "(", "Z", "/", "W", ")"}, "divz", 1, "Z", "W"},
      {{"C", "/", "(", "Z", "/", "W", ")"}, "divz", 2, "C", "Z / W"},
  };
  for (const auto& each : cases) {
    std::string expression;
    for (const std::string_view word : each.words) expression += concat(word, " ");
    SCOPED_TRACE(concat(expression, each.kind, " ", std::to_string(each.ordinal)));
    StatementBuilder statement(status);
    statement.op("BFM").coefficient(M::Z).op(":=");
    for (const std::string_view word : each.words) {
      if (word == "C") {
        statement.coefficient(M::C);
      } else if (word == "Z") {
        statement.coefficient(M::Z);
      } else if (word == "W") {
        statement.coefficient(M::W);
      } else {
        statement.op(word);
      }
    }
    statement.op("EFM");
    const std::optional<Found> found = locate(statement, each.kind, each.ordinal);
    ASSERT_TRUE(found) << status.text();
    EXPECT_EQ(found->left, each.left);
    EXPECT_EQ(found->right, each.right);
    EXPECT_EQ(status.text(), "");
  }
}

TEST_F(FailingOperation, AFunctionIsFoundWhenItsCallCloses) {
  formula().call("LOGE", [](StatementBuilder& b) {
    b.call("SQRT", [](StatementBuilder& c) { c.coefficient(M::C); });
  });
  s.op("R+").call("LOGE", [](StatementBuilder& b) {
     b.call("LOGE", [](StatementBuilder& c) { c.coefficient(M::W).op("*").coefficient(M::Z); });
   });
  s.op("EFM");
  ASSERT_EQ(status.text(), "");
  const struct {
    std::string_view kind;
    int ordinal;
    std::string_view argument;
  } cases[] = {{"sqrt", 1, "C"}, {"loge", 1, "SQRT{C}"}, {"loge", 2, "W * Z"}, {"loge", 3, "LOGE{W * Z}"}};
  for (const auto& each : cases) {
    const std::optional<Found> found = locate(s, each.kind, each.ordinal);
    ASSERT_TRUE(found) << each.kind << each.ordinal << status.text();
    EXPECT_EQ(found->left, "");
    EXPECT_EQ(found->right, each.argument);
  }
  EXPECT_FALSE(locate(s, "loge", 4));
  EXPECT_FALSE(locate(s, "log10", 1));
  EXPECT_EQ(status.text(), "");
}

TEST_F(FailingOperation, QuantifiersConditionsSumsBacksolvesAndUpdates) {
  s.op("BFM").group("ALL", M::r, M::REG).op("BCOND").coefficient(M::A).index(M::r).op("GT").coefficient(M::C);
  s.op("ECOND").coefficient(M::A).index(M::r).op(":=").group("RSUM", M::c, M::COM).coefficient(M::X).index(M::c);
  s.op("/").coefficient(M::Y).index(M::c).op("ESUM").op("/").coefficient(M::B).index(M::r).op("EALL").op("EFM");
  std::optional<Found> found = locate(s, "divz", 1);
  ASSERT_TRUE(found) << status.text();
  EXPECT_EQ(found->left, "X(c)");
  EXPECT_EQ(found->right, "Y(c)");
  found = locate(s, "divz", 2);
  ASSERT_TRUE(found) << status.text();
  EXPECT_EQ(found->left, "SUM(c,COM,X(c) / Y(c))");
  EXPECT_EQ(found->right, "B(r)");

  StatementBuilder backsolve(status);
  backsolve.op("BEQ").group("ALL", M::r, M::REG).variable(1).index(M::r).op(":=").coefficient(M::A).index(M::r);
  backsolve.op("/").coefficient(M::B).index(M::r).op("EALL").op("EEQ");
  found = locate(backsolve, "divz", 1, "bs");
  ASSERT_TRUE(found) << status.text();
  EXPECT_EQ(found->right, "B(r)");
  EXPECT_FALSE(locate(backsolve, "divz", 1, "ud"));
  EXPECT_EQ(status.text(), "E-Begin operator expected. TKOP=BEQ");
  status.clear();

  StatementBuilder update(status);
  update.op("BUD").group("ALL", M::r, M::REG).coefficient(M::A).index(M::r).op(":=").coefficient(M::A).index(M::r);
  update.op("*").variable(1).index(M::r).op("/").constant("100").op("EALL").op("EUD");
  found = locate(update, "divz", 1, "ud");
  ASSERT_TRUE(found) << status.text();
  EXPECT_EQ(found->left, "A(r) * p(r)");
  EXPECT_EQ(found->right, "100");
}

TEST_F(FailingOperation, StatementsOfTheWrongShapeAreRefused) {
  using B = StatementBuilder;
  const struct {
    StatementBuilder statement;
    std::string_view kind;
    std::string_view type;
    std::string_view reason;
  } cases[] = {
      {statement_of([](B& b) { b.op("BFM").coefficient(M::Z).op(":=").coefficient(M::C).op("EFM"); }), "log2", "fm",
       "E-Unexpected ArithErrorType: log2"},
      {statement_of([](B& b) { b.coefficient(M::Z); }), "divz", "fm", "E-BEQ operator expected"},
      {statement_of([](B& b) { b.op("BFM").coefficient(M::Z).op(":=").coefficient(M::C).op("EFM"); }), "divz", "eq",
       "E-Begin operator expected. TKOP=BFM"},
      {statement_of([](B& b) { b.op("BFM").op("(").op("EFM"); }), "divz", "fm", "E-Expected LHS of update/formula"},
      {statement_of([](B& b) { b.op("BEQ").coefficient(M::Z).op("EEQ"); }), "divz", "bs",
       "E-Expected LHS of backsolve"},
      {statement_of([](B& b) { b.op("BFM").coefficient(M::Z).op("R+").op("EFM"); }), "divz", "fm", "E-Expected :="},
      {statement_of([](B& b) {
         b.op("BEQ").group("ALL", M::r, M::REG).op("BCOND").coefficient(M::C).op("GT").coefficient(M::Z);
       }),
       "divz", "bs", "E-ALL condition not allowed in eq/bs"},
      {statement_of([](B& b) {
         b.op("BFM").coefficient(M::Z).op(":=").group("VSUM", M::c, M::COM).group("VSUM", M::c, M::COM);
         b.coefficient(M::C);
       }),
       "divz", "fm", "E-VSUM Index TKINDN is already on index stack"},
      {statement_of([](B& b) { b.op("BFM").coefficient(M::Z).op(":=").coefficient(M::C).op("EFM").op("EFM"); }),
       "divz", "fm", "E-problem at EEQ"},
      {statement_of([](B& b) { b.op("BFM").coefficient(M::Z).op(":=").coefficient(M::C).op("EPROD"); }), "divz", "fm",
       "E-UNEXPECTED OPERATIONS"},
      {statement_of([](B& b) { b.op("BFM").coefficient(M::Z).op(":=").coefficient(M::C); }), "divz", "fm",
       "E-MAXPOS too small"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    EXPECT_FALSE(locate(each.statement, each.kind, 1, each.type));
    EXPECT_EQ(status.text(), each.reason);
    status.clear();
  }
}

// The stacks are allocated afresh for the one report of a run: a second search in the same run is refused in
// the first allocation, and the switch of the rewriters is left at checking.
TEST_F(FailingOperation, TheLocatorRunsOncePerRunAndOnlyChecks) {
  formula().coefficient(M::C).op("/").coefficient(M::W).op("EFM");
  zbrw.arefixing = 1;
  ASSERT_TRUE(zbrwov2(s.records(), "fm", "divz", 1, model.tables(), status)) << status.text();
  EXPECT_EQ(zbrw.arefixing, 0);
  take_terminal();
  EXPECT_FALSE(zbrwov2(s.records(), "fm", "divz", 1, model.tables(), status));
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  EXPECT_THAT(take_terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZBAOPK)\n   (E-Insufficient memory)\n"
                                         "   (ERROR RETURN FROM ROUTINE: ZBRWOV2)"));
}

// No memory for the copies of the operands found, or for a value that a rewriter builds on the way, is the
// locator's own failure, reported and traced by it, which the report then turns into a warning. The left operand
// is a constant of two words and terms of two: 30 words are copied out only when found, while a group of 32
// words is also built by the rewriters as the bracket closes.
TEST_F(FailingOperation, NoMemoryForTheOperandsFoundIsTheLocatorsOwnFailure) {
  for (const int terms : {15, 16}) {
    SCOPED_TRACE(terms);
    status.clear();
    StatementBuilder statement = formula_of([&](StatementBuilder& built) {
      built.op("(").constant("12345");
      for (int term = 2; term <= terms; ++term) built.op("R+").coefficient(M::W);
      built.op(")").op("/").coefficient(M::Z).op("EFM");
    });
    reset_all_state();
    const std::optional<Operands> operands =
        zbrwov2(statement.records(), "fm", "divz", 1, model.tables(), status);
    ASSERT_TRUE(operands) << status.text();
    ASSERT_EQ(operands->left.size(), 2 * terms);
    reset_all_state();
    take_terminal();
    std::optional<Operands> refused;
    const allocations::Refusal refusal = allocations::refuse_allocation(
        operands->left.size() * sizeof(TokenWord),
        [&] { refused = zbrwov2(statement.records(), "fm", "divz", 1, model.tables(), status); });
    EXPECT_TRUE(refusal.used);
    ASSERT_FALSE(refusal.thrown);
    EXPECT_FALSE(refused);
    EXPECT_EQ(status.text(), "E-Insufficient memory");
    const std::string shown = take_terminal();
    EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZBRWOV2)"), 1) << shown;
  }
}

// No memory for the text of the refusal of a failing kind the locator does not know is its own allocation
// failure, traced once, which the report turns into a warning; no std::bad_alloc leaves it. A refusal inside
// the internal-error notice only cuts the notice short, and the refusal itself still comes.
TEST_F(FailingOperation, NoMemoryForTheRefusalOfAnUnknownKindIsTheLocatorsOwnFailure) {
  formula().coefficient(M::C).op("/").coefficient(M::W).op("EFM");
  int lacks = 0;
  for (std::size_t size = 1; size <= 512; ++size) {
    reset_all_state();
    status.clear();
    take_terminal();
    std::optional<Operands> refused;
    const allocations::Refusal refusal = allocations::refuse_allocation(
        size, [&] { refused = zbrwov2(s.records(), "fm", "a failing kind of no report", 1, model.tables(), status); });
    const std::string shown = take_terminal();
    if (!refusal.used) continue;
    SCOPED_TRACE(size);
    ASSERT_FALSE(refusal.thrown);
    EXPECT_FALSE(refused);
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZBRWOV2)"), 1) << shown;
    if (status.text() == "E-Insufficient memory") {
      ++lacks;
      EXPECT_THAT(shown, HasSubstr("Unable to allocate sufficient memory."));
    } else {
      EXPECT_EQ(status.text(), "E-Unexpected ArithErrorType: a failing kind of no report");
    }
  }
  EXPECT_GT(lacks, 0);
  reset_all_state();
  status.clear();
  EXPECT_FALSE(zbrwov2(s.records(), "fm", "a failing kind of no report", 1, model.tables(), status));
  EXPECT_EQ(status.text(), "E-Unexpected ArithErrorType: a failing kind of no report");
}

// The value elements are sized from the failing statement, ten places for each of its words, whatever its length;
// the other stacks start at 10000 entries.
TEST_F(FailingOperation, TheValueElementsStartAtTenPlacesForEachWordOfTheStatement) {
  for (const int terms : {1, 3, 40, 600}) {
    SCOPED_TRACE(terms);
    StatementBuilder statement(status);
    statement.op("BFM").coefficient(M::Z).op(":=").coefficient(M::C);
    for (int term = 1; term <= terms; ++term) statement.op("R+").coefficient(M::W).op("/").coefficient(M::Z);
    statement.op("EFM");
    const std::optional<Found> found = locate(statement, "divz", terms);
    ASSERT_TRUE(found) << status.text();
    EXPECT_EQ(found->right, "Z");
    EXPECT_EQ(zbstack::mmvesk, 10 * static_cast<int>(statement.records().size()));
    EXPECT_EQ(zbstack::mmopsk, 10000);
    EXPECT_EQ(zbstack::mmvtsk, 10000);
  }
}

// Brackets nested deeper than the first 10000 operators: the operator stack is regrown to twice its top, keeping
// what it holds, so that every bracket closes and the division by the whole group is found.
TEST_F(FailingOperation, BracketsDeeperThanTheFirstStacksRegrowThem) {
  constexpr int kDepth = 10003;
  formula().coefficient(M::C).op("/");
  for (int depth = 1; depth <= kDepth; ++depth) s.op("(");
  s.coefficient(M::W).op("R+").coefficient(M::Z);
  for (int depth = 1; depth <= kDepth; ++depth) s.op(")");
  s.op("EFM");
  const std::optional<Found> found = locate(s, "divz", 1);
  ASSERT_TRUE(found) << status.text();
  EXPECT_EQ(found->left, "C");
  EXPECT_EQ(found->right, "W + Z");
  EXPECT_EQ(zbstack::mmopsk, 20000);
}

// The names of open calls have room for 10000 on the locator's stack and for 100 on the function rewriter's
// at first. Calls nested deeper regrow the first to twice its top and 2 more, the second to three times its
// capacity and 3 more, each keeping the names it holds, so that the innermost call is still found as it
// closes.
TEST_F(FailingOperation, CallsNestedDeeperThanTheFirstFunctionStacksRegrowThem) {
  const struct {
    int depth;
    int names, rewriter_names;  // capacities afterwards
  } cases[] = {{1, 10000, 100}, {10001, 20002, 24663}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.depth);
    StatementBuilder statement = formula_of([&](StatementBuilder& built) {
      for (int depth = 1; depth <= each.depth; ++depth) built.function("LOGE").op("(").op("BFARG");
      built.coefficient(M::C);
      for (int depth = 1; depth <= each.depth; ++depth) built.op("EFARG").op(")");
      built.op("EFM");
    });
    const std::optional<Found> found = locate(statement, "loge", 1);
    ASSERT_TRUE(found) << status.text();
    EXPECT_EQ(found->right, "C");
    EXPECT_EQ(zbdqim::mmfsk, each.names);
    EXPECT_EQ(zbdqim::mmfskzbrwof, each.rewriter_names);
    EXPECT_EQ(zbdqim::fnsk.at(1), "LOGE");
    EXPECT_EQ(zbdqim::fnskzbrwof.at(1), "LOGE");
    EXPECT_EQ(zbdqim::fnskzbrwof.at(each.depth), "LOGE");
  }
}

// The lines before the refusal of a repeated VSUM index list every index on the stack with its set.
TEST_F(FailingOperation, ARepeatedSumIndexIsReportedWithTheIndexStack) {
  s.op("BFM").group("ALL", M::r, M::REG).coefficient(M::Z).op(":=").group("VSUM", M::c, M::COM);
  s.group("VSUM", M::c, M::COM).coefficient(M::C);
  take_terminal();
  EXPECT_FALSE(locate(s, "divz", 1));
  EXPECT_EQ(status.text(), "E-VSUM Index TKINDN is already on index stack");
  const std::string lines = take_terminal();
  for (const char* line : {"INSKIP=1, TKINDN=2", "TKSETN=2, NVSUM=2", "NQUANT=1, POS=3", "INPOS=4",
                           "INNISK(2)=1", R"(STNISK(2)=1 "REG")", "INNISK(3)=2", R"(STNISK(3)=2 "COM")"}) {
    EXPECT_THAT(lines, testing::HasSubstr(line));
  }
  EXPECT_THAT(lines, testing::HasSubstr("INNISK(1)="));
  EXPECT_THAT(lines, testing::Not(testing::HasSubstr("INNISK(4)")));
}

// The shapes of conditions and sums: an index-in-set condition is one value, after which only ECOND may come;
// an index part belongs only to the condition of a BCE; RSUM puts no index on the index stack, an ALL does.
TEST_F(FailingOperation, ConditionsAndSumsOfTheStatementShape) {
  using B = StatementBuilder;
  const struct {
    StatementBuilder statement;
    std::string_view left, right, reason;
  } cases[] = {
      {formula_of([](B& b) {
         b.op("BCE").op("BCOND").index(M::c).op("IN").set(M::COM).op("ECOND").coefficient(M::C).op("/");
         b.coefficient(M::W).op("ECE").op("EFM");
       }),
       "C", "W", ""},
      {formula_of([](B& b) {
         b.op("BCE").op("BCOND").index(M::c).op("IN").set(M::COM).op("AND").coefficient(M::C).op("ECOND");
       }),
       "", "", "E-Expect ECOND"},
      {formula_of([](B& b) {
         b.group("RSUM", M::c, M::COM).op("BCOND").index(M::c).op("IN").set(M::COM).op("ECOND");
       }),
       "", "", "E-IE not allowed here"},
      {formula_of([](B& b) {
         b.group("RSUM", M::c, M::COM).op("BCOND").coefficient(M::X).index(M::c).op("GT").coefficient(M::C);
         b.op("ECOND").coefficient(M::X).index(M::c).op("/").coefficient(M::Y).index(M::c).op("ESUM").op("EFM");
       }),
       "X(c)", "Y(c)", ""},
      {formula_of([](B& b) {
         b.group("RSUM", M::c, M::COM).group("VSUM", M::c, M::COM).coefficient(M::X).index(M::c).op("/");
         b.coefficient(M::Y).index(M::c).op("ESUM").op("ESUM").op("EFM");
       }),
       "X(c)", "Y(c)", ""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << each.left << each.reason);
    const std::optional<Found> found = locate(each.statement, "divz", 1);
    EXPECT_EQ(status.text(), each.reason);
    if (each.reason.empty()) {
      ASSERT_TRUE(found);
      EXPECT_EQ(found->left, each.left);
      EXPECT_EQ(found->right, each.right);
    } else {
      EXPECT_FALSE(found);
      EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    }
    status.clear();
  }

  StatementBuilder over_all(status);
  over_all.op("BFM").group("ALL", M::r, M::REG).coefficient(M::Z).op(":=").group("VSUM", M::r, M::REG);
  over_all.coefficient(M::C);
  EXPECT_FALSE(locate(over_all, "divz", 1));
  EXPECT_EQ(status.text(), "E-VSUM Index TKINDN is already on index stack");
  status.clear();

  // Two ALLs, the first with a condition: after its ECOND the walk takes quantifiers again.
  StatementBuilder two_alls(status);
  two_alls.op("BFM").group("ALL", M::r, M::REG).op("BCOND").coefficient(M::A).index(M::r).op("GT");
  two_alls.coefficient(M::C).op("ECOND").group("ALL", M::c, M::COM).coefficient(M::Z).op(":=");
  two_alls.coefficient(M::X).index(M::c).op("/").coefficient(M::B).index(M::r).op("EALL").op("EALL").op("EFM");
  const std::optional<Found> found = locate(two_alls, "divz", 1);
  ASSERT_TRUE(found) << status.text();
  EXPECT_EQ(found->left, "X(c)");
  EXPECT_EQ(found->right, "B(r)");
}

// The end checks name what was left: here one token word that the walk never read.
TEST_F(FailingOperation, TheEndChecksShowWhatIsLeft) {
  formula().coefficient(M::C).op("EFM").op("EFM");
  take_terminal();
  EXPECT_FALSE(locate(s, "divz", 1));
  EXPECT_EQ(status.text(), "E-problem at EEQ");
  const std::string lines = take_terminal();
  for (const char* line : {"TPOPSK=0, TPVTSK=1\n", "NEALL=0, NQUANT=0\n", "NXTPOS=6, RDEND=6\n"}) {
    EXPECT_THAT(lines, testing::HasSubstr(line));
  }
  // The walk leaves through the locator's trace once, with the status.
  EXPECT_THAT(lines, testing::EndsWith("   (ERROR RETURN FROM ROUTINE: ZBRWOV2)\n   (E-problem at EEQ)\n"));

  // A failure of the part reader, past the last token word, passes up through the locator's trace once.
  status.clear();
  StatementBuilder unfinished(status);
  unfinished.op("BFM").coefficient(M::Z).op(":=").coefficient(M::C);
  EXPECT_FALSE(locate(unfinished, "divz", 1));
  EXPECT_EQ(status.text(), "E-MAXPOS too small");
  const std::string trace = take_terminal();
  EXPECT_THAT(trace, testing::EndsWith("(ERROR RETURN FROM ROUTINE: ZBRWOV2)\n"));
  EXPECT_EQ(trace.find("ZBRWOV2"), trace.rfind("ZBRWOV2")) << trace;
}

// Errors of the walk itself, each with what a reader of the report sees: the status, whether the program
// took it for its own fault (the internal-error box) and the line written before it, if any.
TEST_F(FailingOperation, TheWalkNamesWhereTheStatementLostItsShape) {
  using B = StatementBuilder;
  const struct {
    StatementBuilder statement;
    std::string_view reason;
    bool program_error;
    std::string_view line;
  } cases[] = {
      {formula_of([](B& b) { b.op("(").coefficient(M::C).op("EFM"); }), "E-Invalid use of an operation", false,
       "\n  [TOPOP=\"(\"]\n"},
      {formula_of([](B& b) { b.op(")").coefficient(M::C).op("EFM"); }), "E-Invalid operator for state 1: )", false,
       ""},
      {formula_of([](B& b) { b.set(M::COM).op("EFM"); }), "E-Invalid token type", false, ""},
      {formula_of([](B& b) { b.coefficient(M::C).coefficient(M::W).op("EFM"); }), "E-Expected OP in state 2", true,
       ""},
      {formula_of([](B& b) {
         b.op("BCE").op("BCOND").index(M::c).coefficient(M::C).op("ECOND").coefficient(M::W).op("ECE").op("EFM");
       }),
       "E-Expected IN", true, ""},
      {formula_of([](B& b) {
         b.op("BCE").op("BCOND").index(M::c).op("IN").coefficient(M::C).op("ECOND").coefficient(M::W).op("ECE");
         b.op("EFM");
       }),
       "E-Expected set", true, ""},
      {formula_of([](B& b) {
         b.op("BCE").op("BCOND").element(2, M::COM).op("IN").set(M::COM).op("ECOND").coefficient(M::C).op("ECE");
         b.op("EFM");
       }),
       "E-Expect index here", true, ""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    take_terminal();
    EXPECT_FALSE(locate(each.statement, "divz", 1));
    EXPECT_EQ(status.text(), each.reason);
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, each.program_error);
    const std::string lines = take_terminal();
    if (!each.line.empty()) {
      EXPECT_THAT(lines, HasSubstr(each.line));
    }
    EXPECT_THAT(lines, testing::EndsWith(concat("   (ERROR RETURN FROM ROUTINE: ZBRWOV2)\n   (", each.reason, ")\n")));
    status.clear();
  }
}

TEST_F(FailingOperation, ARasMatrixCallEndsTheSearch) {
  formula().call("RAS_MATRIX", [](StatementBuilder& b) { b.coefficient(M::C).op("/").coefficient(M::W); });
  s.op("EFM");
  EXPECT_FALSE(locate(s, "divz", 1));
  EXPECT_EQ(status.text(), "");
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// Statements damaged at random, from the records of sound ones: the report may fail, but only with a status.
TEST_F(FailingOperation, DamagedStatementsEndInAStatusNeverInACrash) {
  formula().op("(").coefficient(M::C).op("R+").call("LOGE", [](StatementBuilder& b) { b.coefficient(M::W); });
  s.op(")").op("^").group("RSUM", M::c, M::COM).op("BCOND").coefficient(M::X).index(M::c).op("GT");
  s.coefficient(M::Z).op("ECOND").coefficient(M::X).element(2, M::COM).op("/").coefficient(M::Y).index(M::c);
  s.op("ESUM").op("/").op("RN").token("$p", 0, "").index(M::c).set(M::COM).op("EFM");
  const std::vector<TokenWord> sound = s.records();
  std::vector<TokenWord> pool = sound;
  for (const char* extra : {"O:= ", "XEAL", "XBCE", "OECE", "XBFA", "XEFA", "OIN ", "C-1 ", "S0  ", "J1  ", "o-1 ",
                            "n8  ", "i2  ", "V2  ", "C12*", "*   ", "E9  ", "OVN ", "OSM ", "ONOT", "XBCO"}) {
    pool.emplace_back(extra);
  }
  std::uint32_t random = 12345;
  auto next = [&random](std::uint32_t bound) {
    random = random * 1103515245u + 12345u;
    return (random >> 8) % bound;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<TokenWord> damaged = sound;
    for (int change = 1 + static_cast<int>(next(3)); change > 0; --change) {
      const std::size_t at = next(static_cast<std::uint32_t>(damaged.size()));
      switch (next(3)) {
        case 0: damaged[at] = pool[next(static_cast<std::uint32_t>(pool.size()))]; break;
        case 1: damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(at)); break;
        default: damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), pool[next(pool.size())]);
      }
      if (damaged.empty()) damaged.push_back(sound[0]);
    }
    for (const char* kind : {"divz", "power", "loge"}) {
      status.clear();
      EXPECT_NO_THROW(locate(damaged, kind, 1 + static_cast<int>(next(3))));
      status.clear();
      EXPECT_NO_THROW(zbcndm2("zgdq", damaged, 1, static_cast<int>(damaged.size()), "TER", 0, model.tables(), "fm",
                              status));
    }
    take_terminal();
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The lines that the walk writes before it refuses a statement go through the formatter: a LOG that cannot
// take them is passed up through the locator's trace with the formatter's status, not taken for the refusal.
TEST_F(FailingOperation, RefusalLinesThatCannotBeShownArePassedUp) {
  using B = StatementBuilder;
  const struct {
    StatementBuilder statement;
    std::string_view refusal;
  } cases[] = {
      {statement_of([](B& b) {
         b.op("BFM").coefficient(M::Z).op(":=").group("VSUM", M::c, M::COM).group("VSUM", M::c, M::COM);
         b.coefficient(M::C);
       }),
       "E-VSUM Index TKINDN is already on index stack"},
      {statement_of([](B& b) { b.op("BFM").coefficient(M::Z).op(":=").coefficient(M::C).op("EFM").op("EFM"); }),
       "E-problem at EEQ"},
      {statement_of([](B& b) { b.op("BFM").coefficient(M::Z).op(":=").op("(").coefficient(M::C).op("EFM"); }),
       "E-Invalid use of an operation"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.refusal);
    reset_all_state();
    open_unit("run.log", "new");
    qvslog(true, open_unit("run.log", "old"), 'b', status);  // opened for reading only
    ASSERT_FALSE(status.failed()) << status.text();
    take_terminal();
    EXPECT_FALSE(zbrwov2(each.statement.records(), "fm", "divz", 1, model.tables(), status));
    EXPECT_TRUE(status.failed());
    EXPECT_NE(status.text(), each.refusal);
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    const std::string lines = take_terminal();
    const std::vector<std::string> traced = traced_routines(lines);
    ASSERT_GE(traced.size(), 3u) << lines;
    EXPECT_EQ(std::vector(traced.begin(), traced.begin() + 2), (std::vector<std::string>{"QVTOW", "QVTOG"}));
    EXPECT_EQ(traced.back(), "ZBRWOV2") << lines;
    EXPECT_EQ(lines.find("ZBRWOV2"), lines.rfind("ZBRWOV2")) << lines;
    status.clear();
  }
}

}  // namespace
}  // namespace yarv::test

namespace yarv::test {
namespace {

// The values are built above the statement's first word, so the report of a rewriter's fault names the places
// of the value stack that hold the statement from its second word on.
TEST_F(FailingOperation, ARewritersFaultNamesThePlacesOfTheValueStack) {
  using B = StatementBuilder;
  const struct {
    StatementBuilder statement;
    std::string_view reason;
    std::vector<std::string> lines;
  } cases[] = {
      {formula_of([](B& b) { b.op("NOT").coefficient(M::C).op("EFM"); }),
       "E-UNEXPECTED VALUE TYPE FOR LOGICAL OPERATION:r", {R"( VESK(3)="C3")"}},
      {formula_of([](B& b) {
         b.op("RN").op("(").coefficient(M::C).op("GT").coefficient(M::W).op(")").op("EFM");
       }),
       "E-UNEXPECTED VALUE TYPE FOR REAL OPERATION [2]:l",
       {R"( VESK(3)="O(")", R"( VESK(4)="C3")", R"( VESK(5)="OGT")", R"( VESK(6)="C7")", " VESK(7)=\"O)\""}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reason);
    take_terminal();
    EXPECT_FALSE(locate(each.statement, "divz", 1));
    EXPECT_EQ(status.text(), each.reason);
    const std::string shown = take_terminal();
    std::string dumped;
    for (std::size_t at = shown.find(" VESK("); at != std::string::npos; at = shown.find(" VESK(", at + 1)) {
      dumped += shown.substr(at, shown.find('\n', at) - at) + "|";
    }
    std::string expected;
    for (const std::string& line : each.lines) expected += line + "|";
    EXPECT_EQ(dumped, expected);
    status.clear();
  }
}

}  // namespace
}  // namespace yarv::test
