// Giving all or some components of one variable a new status character.
#include "closure/internal/component_choice.h"
#include "tests/closure/closure_run.h"

namespace yarv::test {
namespace {

using closure_internal::ChoiceResult;
using closure_internal::ComponentChoice;

// Variable 1 is p(COM,REG): 6 components, the first 6 of the status list.
TEST(ComponentChoice, AdditionalAndTargetShocksTellAlreadyShockedComponentsFromNewOnes) {
  // In the expected lists an upper-case letter marks a component chosen in this call and lower
  // case one left alone. A chosen component that held y, a or t takes the new character in upper
  // case, while one that held n becomes N. In the first case, a on "ynnnnn" for components 1 and 2
  // gives "ANnnnn".
  const struct {
    char new_character;
    std::string before;
    std::vector<int> components;
    std::string after;
    // These two numbers are not complements. Only components that held n are newly counted, and
    // only those that held a or t are already there, so a former y adds to neither: the first case
    // has two components but gives 1 and 0.
    int newly_counted, already;
  } cases[] = {{'a', "ynnnnn", {1, 2}, "ANnnnn", 1, 0},
               {'t', "annnnn", {1, 2}, "TNnnnn", 1, 1},
               {'t', "tnnnnn", {1}, "Tnnnnn", 0, 1},
               {'a', "nnnnnn", {1, 2, 3, 4, 5, 6}, "NNNNNN", 6, 0}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.before + " " + expected.new_character);
    ClosureRun run("");
    // The status list covers the components of all variables, so the six characters under test are
    // padded with n up to totcol. Component k of variable 1 is the character at index k - 1.
    std::string states = expected.before + std::string(static_cast<std::size_t>(dqinc1::totcol) - 6, 'n');
    // One count for each of the fixture's five variables. Variable 1 is at index 0, and the call
    // adds to what is there, so the counts start from zero.
    std::vector<int> counts(5, 0);
    const ChoiceResult result = closure_internal::cai1v2({.variable = 1,
                                                          .all = false,
                                                          .components = expected.components,
                                                          .new_character = expected.new_character,
                                                          .mark = '?',
                                                          .required_text = "exogenous",
                                                          .new_text = "shocked",
                                                          .status_list = states,
                                                          .new_counts = counts},
                                                         run.status);
    EXPECT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_TRUE(result.done);
    EXPECT_EQ(states.substr(0, 6), expected.after);
    EXPECT_EQ(counts[0], expected.newly_counted);
    EXPECT_EQ(result.already, expected.already);
    // The new character is put in front of the status text in the messages, so "shocked" is shown
    // as "ashocked" or "tshocked".
    EXPECT_THAT(run.terminal(), HasSubstr(expected.new_character == 'a' ? R"("ashocked")" : R"("tshocked")"));
  }
}

// The status given is written into lines of 80 characters; a longer one is the program's fault, and nothing is
// changed.
TEST(ComponentChoice, ANewStatusTextLongerThanALineIsAnInternalError) {
  // The two lengths lie on either side of the limit: 80 characters still fill a line exactly, and
  // 81 is the first length refused.
  const struct {
    std::size_t length;
    std::string_view reason;
  } cases[] = {{80, ""}, {81, "E-SSDSC2 not long enough"}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.length);
    ClosureRun run("");
    std::string states(static_cast<std::size_t>(dqinc1::totcol), 'n');
    std::vector<int> counts(5, 0);
    const std::string new_text(expected.length, 'x');
    // With all set, no component list is given. A plain y is also written in lower case, unlike a
    // and t, so success gives "yyyyyy" and a count of 6.
    const ChoiceResult result = closure_internal::cai1v2({.variable = 1,
                                                          .all = true,
                                                          .new_character = 'y',
                                                          .required_text = "exogenous",
                                                          .new_text = new_text,
                                                          .status_list = states,
                                                          .new_counts = counts},
                                                         run.status);
    EXPECT_EQ(run.status.text(), expected.reason) << run.terminal();
    EXPECT_EQ(result.done, expected.reason.empty());
    EXPECT_EQ(states.substr(0, 6), expected.reason.empty() ? "yyyyyy" : "nnnnnn");
    EXPECT_EQ(counts[0], expected.reason.empty() ? 6 : 0);
    // The flag is checked in both cases, so the length that fits must also leave it unset.
    EXPECT_EQ(qvbas1::qvinternalerroroccurred, !expected.reason.empty());
  }
}

// A component without the allowed status is refused, named by its text where the variable's arguments are
// known and by its number where they are not; nothing is changed and, outside recovery mode, the run stops.
TEST(ComponentChoice, AComponentWithoutTheAllowedStatusIsNamedByItsTextOrByItsNumber) {
  // Each case gives the wording that must appear and the wording of the other case, which must
  // not, so a report that printed both forms would fail.
  const struct {
    bool component_text;
    std::string_view named, not_named;
  } cases[] = {{true, "[this is component number 2] is not", "Component number 2 of variable 'p'"},
               {false, "Component number 2 of variable 'p' is not", "[this is component number 2]"}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.component_text);
    ClosureRun run("");
    std::string states(static_cast<std::size_t>(dqinc1::totcol), 'n');
    std::string allowed(static_cast<std::size_t>(dqinc1::totcol), 'n');
    // Only component 1 has the allowed character, and the allowed count of variable 1 is set to 1
    // to agree with the list. Of the requested components 1 and 2, the second is therefore the one
    // refused.
    allowed[0] = 'y';
    std::vector<int> allowed_counts(5, 0);
    allowed_counts[0] = 1;
    std::vector<int> counts(5, 0);
    const std::vector<int> components{1, 2};
    const ChoiceResult result = closure_internal::cai1v2({.variable = 1,
                                                          .all = false,
                                                          .components = components,
                                                          .new_character = 'y',
                                                          .required_text = "exogenous",
                                                          .new_text = "shocked",
                                                          .allowed = allowed,
                                                          .allowed_character = 'y',
                                                          .allowed_counts = allowed_counts,
                                                          .status_list = states,
                                                          .new_counts = counts,
                                                          .component_text = expected.component_text},
                                                         run.status);
    EXPECT_EQ(run.status.text(), "E-Unexpected input in non-recovery mode");
    EXPECT_FALSE(result.done);
    EXPECT_THAT(run.terminal(), HasSubstr(expected.named));
    EXPECT_THAT(run.terminal(), HasSubstr("exogenous"));
    EXPECT_THAT(run.terminal(), Not(HasSubstr(expected.not_named)));
    EXPECT_THAT(run.terminal(), HasSubstr("No change made to components of 'p'"));
    // Component 1 could have been chosen, yet it stays n as well: one refused component rejects
    // the whole request, and the count stays 0.
    EXPECT_EQ(states.substr(0, 6), "nnnnnn");
    EXPECT_EQ(counts[0], 0);
  }
}

// A refusal whose own report fails (here the marker of the statement, given a place outside it) is an error
// even where the choice could be asked again: the routine returns it under its own name.
TEST(ComponentChoice, AFailedReportOfARefusalIsReturnedUnderTheRoutinesName) {
  for (const bool recovery : {true, false}) {
    SCOPED_TRACE(recovery);
    ClosureRun run("cpu = yes ;");
    qvsrec(recovery);
    std::string states(static_cast<std::size_t>(dqinc1::totcol), 'n');
    std::vector<int> counts(5, 0);
    // Component numbers start at 1, so 0 is refused whatever the status list holds, and no allowed
    // list is needed to bring about the refusal.
    const std::vector<int> components{0};
    // Position 500 lies far beyond the 11 characters of the statement "cpu = yes ;", so marking
    // the place of the refused component fails while the refusal is being reported.
    const ChoiceResult result = closure_internal::cai1v2({.variable = 1,
                                                          .all = false,
                                                          .components = components,
                                                          .required_text = "exogenous",
                                                          .new_text = "shocked",
                                                          .status_list = states,
                                                          .new_counts = counts,
                                                          .statement = 1,
                                                          .position = 500,
                                                          .may_ask_again = true},
                                                         run.status);
    // The status is the same in both modes. The failed report takes precedence over asking again
    // and over the usual stop outside recovery mode, whose text would be "E-Unexpected input in
    // non-recovery mode".
    EXPECT_EQ(run.status.text(), "E-CMCHPS is out of range");
    EXPECT_FALSE(result.done);
    // The trace line must follow the reason directly, which shows that no other routine is traced
    // between them.
    EXPECT_THAT(run.terminal(), HasSubstr("(E-CMCHPS is out of range)\n   (ERROR RETURN FROM ROUTINE: CAI1V2)"))
        << run.terminal();
    EXPECT_EQ(states.substr(0, 6), "nnnnnn");
  }
}

}  // namespace
}  // namespace yarv::test
