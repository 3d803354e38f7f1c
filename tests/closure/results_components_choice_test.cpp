// The components of the condensed and backsolved variables chosen at the terminal for the Solution file.
#include "closure/variable_lists.h"
#include "tests/closure/closure_run.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

// The five condensed variables of the small model, then a backsolved b(REG).
class ResultsChoiceRun : public ClosureRun {
 public:
  explicit ResultsChoiceRun(std::string_view answers) : ClosureRun("cpu = yes ;") {
    const struct {
      std::string_view name;
      std::vector<int> sets;
    } variables[] = {{"p", {2, 1}}, {"q", {2, 1}}, {"y", {1}}, {"t", {2}}, {"w", {}}, {"b", {1}}};
    numbvc = 0;
    int argument = 0;
    for (const auto& variable : variables) {
      bvcnam(++numbvc) = variable.name;
      bvcnin(numbvc) = static_cast<int>(variable.sets.size());
      int size = 1;
      for (const int set : variable.sets) {
        bvcstn(++argument) = set;
        size *= dqinc5::ssz(set);
      }
      bvcncp(numbvc) = size;
    }
    dbvcsn = argument;
    qvscmf(false);
    type(answers);
  }

  // Chooses among the endogenous components: all but those of y.
  void choose() {
    const std::vector<int> endogenous{6, 6, 0, 3, 1, 2};
    chss_results("endogenous", "cumulatively-retained endogenous", endogenous, {}, counts, list, status);
  }

  std::vector<int> counts, list;
};

TEST(ResultsChoice, BacksolvedVariablesAreChosenLikeTheCondensedOnes) {
  struct Case {
    std::string_view answers;
    std::vector<int> counts, list;
  };
  const Case cases[] = {
      {"a\n", {6, 6, 0, 3, 1, 2}, {}},
      {"1\nb\n", {0, 0, 0, 0, 0, 2}, {}},
      {"L\na b(\"r2\") q(SUB,\"r1\")\nf\n", {0, 2, 0, 0, 0, 1}, {1, 3, 2}},
      {"L\na (REG)\nf\n", {0, 0, 0, 0, 0, 2}, {}},
      {"s\nn\nn\nn\nn\ns\n1\n1\n", {0, 0, 0, 0, 0, 1}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    ResultsChoiceRun run(c.answers);
    run.choose();
    ASSERT_EQ(run.status.text(), "") << run.terminal();
    EXPECT_EQ(run.counts, c.counts);
    EXPECT_EQ(run.list, c.list);
  }
}

// The menu has no "none": a choice of no component is refused and asked again, outside recovery mode too, so
// the choice that comes back is never empty.
TEST(ResultsChoice, AChoiceOfNoComponentIsAskedAgainOutsideRecoveryMode) {
  ResultsChoiceRun run("s\nn\nn\nn\nn\nn\na\n");
  ASSERT_FALSE(qvrec());
  run.choose();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr("be cumulatively-retained endogenous is 0.\n"
                                        " This is not a valid choice since there must be at least one.\n"
                                        "    Please choose again."));
  EXPECT_EQ(run.counts, (std::vector<int>{6, 6, 0, 3, 1, 2}));
  EXPECT_TRUE(run.list.empty());
}

TEST(ResultsChoice, OnlyEndogenousComponentsMayBeChosen) {
  ResultsChoiceRun run("1\ny\n");
  run.choose();
  EXPECT_EQ(run.status.text(), "E - Error in non-recovery mode");
  EXPECT_THAT(run.terminal(), HasSubstr("No components of 'y' are endogenous."));
}

}  // namespace
}  // namespace yarv::test
