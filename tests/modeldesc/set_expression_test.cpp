#include "frame/common/zgdebg.h"
#include "tests/modeldesc/toy_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

enum Term {
  A = 1,
  B,
  C,
  Empty,
  Open = -1,
  Close = -2,
  Union = -3,
  Intersect = -4,
  Plus = -5,
  Minus = -6,
  Without = -7,
  First = -21,
  Second = -22
};

class SetExpression : public ToyRun {
 protected:
  static constexpr int kResult = 6;

  // Set 5 has a one-element operand of its own, which those of the result must not be taken for.
  void define(const std::vector<int>& terms) {
    model.sets = {{"A", {"a", "b", "c"}},
                  {"B", {"d", "C", "b"}},
                  {"C", {"c"}},
                  {"EMPTY"},
                  aux::expression_set("OTHER", {First}, {"other"}),
                  aux::expression_set("RESULT", terms, {"x", "b"})};
  }

  // On stacks so small that they must grow.
  bool evaluate(const std::vector<int>& terms) {
    define(terms);
    restart();
    model.write("toy");
    zgdebg::debg(211) = true;
    bool ok = start();
    for (int set = 1; ok && set <= kResult; ++set) ok = build_set(set);
    return ok;
  }
};

TEST_F(SetExpression, Values) {
  const std::pair<std::vector<int>, Names> cases[] = {
      {{A, Union, B}, {"a", "b", "c", "d"}},
      {{B, Intersect, A}, {"C", "b"}},
      {{A, Without, B}, {"a"}},
      {{A, Minus, C, Union, C}, {"a", "b", "c"}},
      {{A, Minus, Open, C, Union, C, Close}, {"a", "b"}},
      {{First, Plus, A, Minus, Second}, {"x", "a", "c"}},
      {{A, Intersect, Empty}, {}},
      {{Empty, Plus, C, Minus, Empty}, {"c"}},
      {{First, Plus, Open, B, Without, Open, A, Minus, Open, C, Plus, Second, Close, Close, Close},
       {"x", "d", "C", "b"}},
  };
  for (const auto& [terms, expected] : cases) {
    ASSERT_TRUE(evaluate(terms)) << terminal();
    EXPECT_EQ(names(kResult), expected);
  }
}

TEST_F(SetExpression, FailedTestsNameTheirOperands) {
  const struct {
    std::vector<int> terms;
    std::string status, message;
  } cases[] = {
      {{A, Plus, B},
       "E-Sets not disjoint",
       "disjoint union of sets \"A\" and \"B\"\n   since element \"C\" is in both sets."},
      {{Open, First, Union, B, Close, Plus, Second}, "E-Sets not disjoint", "<(\"x\"uB)> and\n   <\"b\">"},
      {{A, Minus, B},
       "E-Error forming set complement",
       "complement of set \"B\" in \"A\"\n   since element \"d\""},
      {{A, Without, C, Minus, C}, "E-Error forming set complement", "expression <C> in <A\\C>"},
  };
  for (const auto& each : cases) {
    EXPECT_FALSE(evaluate(each.terms));
    EXPECT_EQ(status.text(), each.status);
    EXPECT_THAT(terminal(), HasSubstr("expression for set \"RESULT\"."));
    EXPECT_THAT(terminal(), HasSubstr(each.message));
    EXPECT_THAT(terminal(), HasSubstr(each.status == "E-Sets not disjoint"
                                          ? R"( Maybe use operator "UNION" here instead of "+"?)"
                                          : R"( Maybe use relative complement operator "\" here instead of "-"?)"));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
}

// The texts of both operands are made, the left one first, before either is shown: the complement's message names
// the right one first, but a text too long to be made is the left one's when both are.
TEST_F(SetExpression, TheLeftOperandsTextIsMadeFirst) {
  std::vector<int> terms{A};
  for (int k = 0; k < 342; ++k) terms.insert(terms.end(), {Union, Empty});  // "AuEMPTY...": 2053 characters
  terms.insert(terms.end(), {Minus, Open, B});
  for (int k = 0; k < 1030; ++k) terms.insert(terms.end(), {Union, C});  // "(BuCuC...": 2049 characters
  terms.push_back(Close);
  EXPECT_FALSE(evaluate(terms));
  EXPECT_EQ(status.text(), "E-ThisExpression not long enough");
  EXPECT_THAT(terminal(), HasSubstr("ExpLen=2053, LenOutputString=2048"));
  EXPECT_THAT(terminal(), Not(HasSubstr("Problem forming complement")));
}

// The text of an operand grows with its terms: memory refused for it is the text's own allocation failure, told
// with its trace and passed up, not an exception out of the evaluation.
TEST_F(SetExpression, ATextThatCannotGrowIsAnAllocationFailure) {
  // "(AuCuAuCuAuCuAuC)" is longer than a text holds without memory of its own.
  const std::vector<int> terms{Open, A, Union, C, Union, A, Union, C, Union, A, Union, C, Union, A, Union, C, Close,
                               Plus, B};
  ASSERT_FALSE(evaluate(terms));
  ASSERT_EQ(status.text(), "E-Sets not disjoint");
  status.clear();
  take_terminal();
  // The memory that a text asks for when it first grows beyond what it holds in itself.
  std::string grown;
  grown.append(grown.capacity() + 1, 'x');
  const std::size_t refused = grown.capacity() + 1;
  SetExpressionResult result{.done_ok = true};
  const allocations::Refusal refusal =
      allocations::refuse_allocation(refused, [&] { result = zgstexp({.setno = kResult}, status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_FALSE(result.done_ok);
  EXPECT_EQ(status.text(), "E-Insufficient memory");
  const std::string said = terminal();
  EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory."));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSTEXP1)\n   (E-Insufficient memory)\n"
                              "   (ERROR RETURN FROM ROUTINE: ZGSTEXP)"));
  EXPECT_THAT(said, Not(HasSubstr("Problem forming disjoint union")));
}

TEST_F(SetExpression, MalformedExpressionsAreRefused) {
  const std::pair<std::vector<int>, std::string_view> cases[] = {
      {{}, "E-Expect STATE=2 at end of expression"},
      {{A, Close}, "E-Expect STATE=2 at end of expression"},
      {{Union, A}, "E-Unexpected OP in state 1: u"},
      {{A, B}, "E-Unexpected value in state 2"},
      {{A, -12, B}, "E-Unexpected ThisOpInt"},
      {{Open, A}, "E-Expect 2 sets on set expression stack"},
      {{A, Union, Open, B}, "E-Unexpected operator in state 2: ("},
      {{First, Union, Second, Union, -23}, "E-DimSetSingletonArray problem"},
      {{A, Union, kResult}, "E-Bad value on Auxiliary file"},
  };
  for (const auto& [terms, expected] : cases) {
    evaluate(terms);
    EXPECT_EQ(status.text(), expected);
  }
}

// A one-element operand takes the next of the set's names even where an operator is due, so a third one, with
// two names, is one too many before it is one out of place; and a set never takes the names of the next set.
TEST_F(SetExpression, OneElementOperandsBeyondTheirNamesRefuseTheFile) {
  const struct {
    std::vector<int> other, result;
    std::string_view line;
  } cases[] = {
      {{First}, {First, Union, Second, -23}, "SingletonPos=4, DimSetSingletonArray=3"},
      {{First}, {First, Union, Second, 0}, "SingletonPos=4, DimSetSingletonArray=3"},
      {{First, Union, Second}, {First}, "SingletonPos=2, DimSetSingletonArray=3"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.line);
    model.sets = {{"A", {"a", "b", "c"}},
                  {"B", {"d", "C", "b"}},
                  {"C", {"c"}},
                  {"EMPTY"},
                  aux::expression_set("OTHER", each.other, {"other"}),
                  aux::expression_set("RESULT", each.result, {"x", "b"})};
    restart();
    model.write("toy");
    bool ok = start();
    for (int set = 1; ok && set <= kResult; ++set) ok = build_set(set);
    EXPECT_FALSE(ok);
    EXPECT_EQ(status.text(), "E-DimSetSingletonArray problem");
    EXPECT_THAT(terminal(), HasSubstr(each.line));
    EXPECT_THAT(terminal(), HasSubstr("The Auxiliary files are damaged."));
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
}

TEST_F(SetExpression, AComplementOfUnnamedElementsHasOnlyASize) {
  model.sets = {{"A", {"a", "b", "c"}},
                {.name = "B", .elst = 'u', .szub = 1},
                aux::expression_set("REST", {A, Minus, B})};
  EXPECT_FALSE(build_all());
  EXPECT_EQ(status.text(), "E-Expect stelstUnknown");
  model.sets[2].elst = 'u';
  ASSERT_TRUE(build_all()) << terminal();
  EXPECT_EQ(dqinc5::ssz(3), 2);
}

TEST_F(SetExpression, SizesOnly) {
  ASSERT_FALSE(evaluate({A, Plus, B, Minus, C}));
  status.clear();
  EXPECT_EQ(zgstexp({.setno = kResult, .just_do_size = true}, status).size, 5);
  ASSERT_TRUE(evaluate({A, Union, B}));
  zgstexp({.setno = kResult, .just_do_size = true}, status);
  EXPECT_EQ(status.text(), "E-When JustDoSize is true, do not expect u");
}

// The place of a set's terms is summed over the sets before it; a number outside the table fails there, and the
// error is passed up before any term is taken.
TEST_F(SetExpression, ASetNumberOutsideTheTableFailsWhereItsPlaceIsSummed) {
  ASSERT_TRUE(evaluate({A, Union, B})) << terminal();
  take_terminal();
  const SetExpressionResult result = zgstexp({.setno = 0}, status);
  EXPECT_FALSE(result.done_ok);
  EXPECT_EQ(status.text().substr(0, 1), "E");
  const std::string shown = take_terminal();
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: INTTOT)"), 1) << shown;
  EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGSTEXP)"), 1) << shown;
}

// Every allocation that evaluating an expression makes is refused in turn: for operands that fail the tests
// of "+" and "-" (named as sets and as expressions), for terms that refuse the Auxiliary files and for an
// internal error. Each refusal is the evaluation's own allocation failure, told with its trace line once, and
// not an exception out of it.
TEST_F(SetExpression, EveryAllocationOfAnEvaluationIsItsOwnFailure) {
  const struct {
    std::vector<int> terms;
    bool just_do_size;
    std::string_view expected;
  } cases[] = {
      {{A, Plus, B}, false, "E-Sets not disjoint"},
      {{Open, First, Union, B, Close, Plus, Second}, false, "E-Sets not disjoint"},
      {{A, Minus, B}, false, "E-Error forming set complement"},
      {{A, Without, C, Minus, C}, false, "E-Error forming set complement"},
      {{Union, A}, false, "E-Unexpected OP in state 1: u"},
      {{A, Close}, false, "E-Expect STATE=2 at end of expression"},
      {{A, Union, B}, true, "E-When JustDoSize is true, do not expect u"},
  };
  int refused = 0;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.expected);
    evaluate(each.terms);
    for (std::size_t size = 1; size <= 2048; ++size) {
      status.clear();
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { zgstexp({.setno = kResult, .just_do_size = each.just_do_size}, status); });
      if (!refusal.used) continue;
      SCOPED_TRACE(testing::Message() << "size " << size);
      EXPECT_FALSE(refusal.thrown);
      if (refusal.thrown) continue;
      const std::string said = terminal();
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGSTEXP)"), 1) << said;
      if (status.text() == each.expected) continue;
      ++refused;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      EXPECT_THAT(said, HasSubstr("Unable to allocate sufficient memory.")) << said;
    }
  }
  EXPECT_GT(refused, 0);
}

class ExtraSetExpression : public SetExpression {
 protected:
  SetExpressionResult evaluate_on_file(const std::vector<int>& terms) {
    define(terms);
    EXPECT_TRUE(load());
    dqinc5::stelst.fill(element_code::kFixed);
    eltun = zgrfe(zgun1.axtun, status);
    dqinc5::elad(kResult) = 8;
    return zgstexp({.caller = "zb",
                    .setno = kResult,
                    .do_elements = true,
                    .sizes = &dqinc5::szub,
                    .eltun = eltun,
                    .report_statement = [this](Status&) { ++reports; }},
                   status);
  }

  int eltun = 0;
  int reports = 0;
};

TEST_F(ExtraSetExpression, UsesTheElementFile) {
  EXPECT_EQ(evaluate_on_file({B, Without, A}).size, 1);
  ElementName name;
  zbgtrc(eltun, 8, {name.data(), name.size()}, status);
  EXPECT_EQ(name.str(), "d");
}

TEST_F(ExtraSetExpression, LeavesAFailedTestToItsCaller) {
  const SetExpressionResult result = evaluate_on_file({A, Plus, B});
  EXPECT_FALSE(result.done_ok);
  EXPECT_EQ(result.error_type, "disj union");
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(status.text(), "");
}

// The terms of an extra statement's set come from this program's own parser, not from the Auxiliary files.
TEST_F(ExtraSetExpression, MalformedTermsAreAFaultOfTheProgram) {
  const std::pair<std::vector<int>, std::string_view> cases[] = {
      {{A, Close}, "E-Expect STATE=2 at end of expression"},
      {{Union, A}, "E-Unexpected OP in state 1: u"},
      {{A, B}, "E-Unexpected value in state 2"},
      {{First, Union, Second, Union, -23}, "E-DimSetSingletonArray problem"},
  };
  for (const auto& [terms, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_FALSE(evaluate_on_file(terms).done_ok);
    EXPECT_EQ(status.text(), expected);
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
    EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGSTEXP)"));
    EXPECT_THAT(terminal(), Not(HasSubstr("The Auxiliary files are damaged.")));
  }
}

}  // namespace
}  // namespace yarv::test
