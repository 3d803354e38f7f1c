// Component numbers from positions, and the components of the columns of the equation system.
#include "statements/statements.h"
#include "tests/closure/closure_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(ComponentNumbers, CountTheFirstOrTheLastArgumentFastest) {
  Status status;
  const std::vector<int> sizes{3, 2};
  EXPECT_EQ(qvparg('f', sizes, std::vector<int>{1, 2}, status), 4);
  EXPECT_EQ(qvparg('f', sizes, std::vector<int>{3, 2}, status), 6);
  EXPECT_EQ(qvparg('l', sizes, std::vector<int>{3, 2}, status), 6);
  EXPECT_EQ(qvparg('f', sizes, std::vector<int>{2, 1}, status), 2);
  EXPECT_EQ(qvparg('l', sizes, std::vector<int>{2, 1}, status), 3);
  EXPECT_EQ(qvparg('f', {}, {}, status), 1);
  const std::vector<int> eight(8, 1);
  EXPECT_EQ(qvparg('f', eight, eight, status), 1);
  EXPECT_EQ(status.text(), "");
  Sandbox sandbox;
  EXPECT_EQ(qvparg('l', eight, eight, status), 0);
  EXPECT_EQ(status.text(), "E-Not implemented");
}

TEST(ComponentNumbers, NameTheComponentOfAColumnOfTheLeftHandSide) {
  ClosureRun run("exogenous y t w q(SUB,REG) ; rest endogenous ;");
  run.read_closure();
  ASSERT_EQ(run.status.text(), "");
  const std::span<const int> columns = dqinc1::endcmp.slice(1, dqinc1::numcvc);
  const std::span<const int> list = dqinc5::endlst.slice(1, dqinc5::tndlst);
  EXPECT_EQ(eqdvlh(1, columns, list, true, run.status), R"(p("c1","r1"))");
  EXPECT_EQ(eqdvlh(7, columns, list, true, run.status), R"(q("c2","r1"))");
  EXPECT_EQ(eqdvlh(8, columns, list, false, run.status), R"(Variable "q", component number 5)");
  EXPECT_EQ(run.status.text(), "");
  // Columns outside the left-hand side, before the first or past the last, belong to no variable: a fault of
  // the program, in either form of the text.
  for (const int column : {9, 0, -1}) {
    for (const bool component_text : {true, false}) {
      Status status;
      EXPECT_EQ(eqdvlh(column, columns, list, component_text, status), "") << column << component_text;
      EXPECT_EQ(status.text(), "E-variable number not found") << column << component_text;
    }
  }
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
}

TEST(ComponentNumbers, AComponentThatCannotBeNamedIsTracedThroughTheColumnsRoutine) {
  ClosureRun run("exogenous y t w q(SUB,REG) ; rest endogenous ;");
  run.read_closure();
  ASSERT_EQ(run.status.text(), "");
  const std::span<const int> columns = dqinc1::endcmp.slice(1, dqinc1::numcvc);
  const std::vector<int> beyond_the_variables(static_cast<std::size_t>(dqinc5::tndlst), 1000);
  run.take_terminal();
  eqdvlh(7, columns, beyond_the_variables, true, run.status);
  EXPECT_EQ(run.status.text(), "E-CMPNO too big");
  const std::string said = run.terminal();
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: QVCTA2)"));
  EXPECT_THAT(said, HasSubstr("(ERROR RETURN FROM ROUTINE: EQDVLH)"));
  EXPECT_LT(said.find("QVCTA2"), said.find("EQDVLH"));
}

// The text of a column is made on the heap, in either form, and the step solver's reports name their columns
// through this routine: memory refused for any piece of the text is then its own allocation failure, with its
// report and its trace line once, and nothing comes out of it as an exception.
TEST(ComponentNumbers, MemoryRefusedForTheTextOfAColumnIsTheColumnsRoutinesOwnFailure) {
  ClosureRun run("exogenous y t w q(SUB,REG) ; rest endogenous ;");
  run.read_closure();
  ASSERT_EQ(run.status.text(), "");
  // A name of 12 characters makes the component text too long to be held without the heap.
  dqinc3::stel(dqinc5::elad(2) + 1) = "c2_long_name";
  const std::span<const int> columns = dqinc1::endcmp.slice(1, dqinc1::numcvc);
  const std::span<const int> list = dqinc5::endlst.slice(1, dqinc5::tndlst);
  const std::pair<bool, std::string> cases[] = {{true, R"(q("c2_long_name","r1"))"},
                                                {false, R"(Variable "q", component number 5)"}};
  for (const auto& [by_text, whole] : cases) {
    const bool component_text = by_text;  // a lambda below takes it, which a structured binding cannot be
    int refused = 0;
    for (std::size_t size = 1; size <= 2 * whole.size(); ++size) {
      SCOPED_TRACE(testing::Message() << whole << ", refused size " << size);
      Status status;
      run.take_terminal();
      std::string text;
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { text = eqdvlh(component_text ? 7 : 8, columns, list, component_text, status); });
      EXPECT_FALSE(refusal.thrown);
      if (!refusal.used) {
        EXPECT_EQ(text, whole);
        EXPECT_TRUE(status.blank()) << status.text();
        continue;
      }
      ++refused;
      EXPECT_EQ(status.text(), "E-Insufficient memory");
      const std::string said = run.terminal();
      const auto report = said.find("Unable to allocate sufficient memory.");
      ASSERT_NE(report, std::string::npos) << said;
      const std::string own = "(ERROR RETURN FROM ROUTINE: EQDVLH)\n   (E-Insufficient memory)";
      const auto trace = said.find(own, report);
      ASSERT_NE(trace, std::string::npos) << said;
      EXPECT_EQ(said.find("(ERROR RETURN FROM ROUTINE: EQDVLH)", trace + 1), std::string::npos) << said;
    }
    EXPECT_GT(refused, 0) << whole;
  }
}

TEST(ComponentNumbers, PositionsComeBackFirstArgumentFastestAndNumbersOutsideTheVariableAreRefused) {
  ClosureRun run("exogenous y t w q(SUB,REG) ; rest endogenous ;");
  const std::vector<int> sizes{3, 2};
  struct Case {
    int component;
    std::vector<int> positions;
    std::string_view status;
  };
  for (const Case& c : std::vector<Case>{{1, {1, 1}, ""},
                                         {4, {1, 2}, ""},
                                         {6, {3, 2}, ""},
                                         {0, {}, "E-Argument out of range"},
                                         {-4, {}, "E-Argument out of range"},
                                         {7, {}, "E-CMPNO too big"}}) {
    Status status;
    std::vector<int> positions(2, 0);
    run.take_terminal();
    qvcnta(c.component, sizes, positions, status);
    EXPECT_EQ(status.text(), c.status) << c.component;
    if (c.status.empty()) {
      EXPECT_EQ(positions, c.positions) << c.component;
    }
    if (c.component == 7) {
      EXPECT_THAT(run.terminal(), HasSubstr("CMPNO=7, NARG=2, N1="));
    }
  }
}

TEST(ComponentNumbers, ListsOfSetNamesAreSeparatedByBlanksWithoutASeparator) {
  ClosureRun run("exogenous y t w q(SUB,REG) ; rest endogenous ;");
  const std::vector<int> sets{1, 2};
  const std::string first(dqinc5::stnm(1).trimmed());
  const std::string second(dqinc5::stnm(2).trimmed());
  EXPECT_EQ(qvagst(sets, ""), concat("(", first, " ", second, ")"));
  EXPECT_EQ(qvagst(sets, ";:"), concat("(", first, ";", second, ")"));
  EXPECT_EQ(qvagst(std::span(sets).first(1), ","), concat("(", first, ")"));
  EXPECT_EQ(qvagst({}, ","), "");
}

}  // namespace
}  // namespace yarv::test
