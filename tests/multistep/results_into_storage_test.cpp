#include <map>
#include <vector>

#include "files/files.h"
#include "modeldesc/modeldesc.h"
#include "multistep/step_results.h"
#include "statements/statements.h"
#include "tests/support/refused_allocation_size.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

// Sets COM (3) and REG (2); variables, in number order:
//   xc(COM) condensed, xB(REG) of status "B", xs(REG) substituted out, xo omitted, xb backsolved (1).
constexpr int COM = 1, REG = 2;
constexpr int XC = 1, XBIG = 2, XS = 3, XO = 4, XB = 5;

class ResultsIntoStorage : public RunTest, protected ModelStorage {
 protected:
  ResultsIntoStorage() {
    dqinc5::allst("p", dqinc5::numst = 2, status);
    dqinc5::stnm(COM) = "COM";
    dqinc5::stnm(REG) = "REG";
    dqinc5::ssz(COM) = 3;
    dqinc5::ssz(REG) = 2;
    dqinc1::allvc(dqinc1::numvc = 5, status);
    const char* names[] = {"xc", "xB", "xs", "xo", "xb"};
    const char stats[] = {'c', 'B', 's', 'o', 'b'};
    const int sets[] = {COM, REG, REG, REG, 0};
    dqinc1::allvcs(4, status);
    for (int v = 1; v <= 5; ++v) {
      dqinc1::vcnam(v) = names[v - 1];
      dqinc1::vcstat(v) = stats[v - 1];
      dqinc1::vcnind(v) = sets[v - 1] == 0 ? 0 : 1;
      dqinc1::vcstnp(v) = v <= 4 ? v : 4;
      if (v <= 4) dqinc1::vcstn(v) = sets[v - 1];
      variables[v] = std::vector<float>(static_cast<std::size_t>(v == XC ? 3 : v == XB ? 1 : 2), -1.0f);
    }
    install_model_storage(*this);
    // The results of xc, then of xb; the value after them is never taken.
    dqinc5::endsol = Array<float>(5);
    for (int i = 1; i <= 5; ++i) dqinc5::endsol(i) = 10.0f * static_cast<float>(i);
    EXPECT_EQ(status.text(), "");
  }

  ModelArray ssctp(int, Status&) override { return {}; }
  ModelArray ssutp(int, Status&) override { return {}; }
  ModelArray ssvtp(int vcno, Status&) override {
    std::vector<float>& values = variables[vcno];
    Dimensions7 extents = kOnes7;
    extents[0] = static_cast<int>(values.size());
    return {dqinc1::kMaxArguments, extents, false, values, {}};
  }

  std::map<int, std::vector<float>> variables;
};

// The variable of status "B" moves the expected start by its size but takes no results; the substituted and
// the omitted variables move nothing.
TEST_F(ResultsIntoStorage, OnlyCondensedAndBacksolvedVariablesTakeResults) {
  zgvcwkst(status);
  ASSERT_EQ(status.text(), "");
  EXPECT_THAT(std::vector(dqinc1::vcwkst.begin(), dqinc1::vcwkst.begin() + 5), ElementsAre(1, 4, 0, 0, 6));
  zgetsp(status);
  ASSERT_EQ(status.text(), "");
  EXPECT_THAT(variables[XC], ElementsAre(10.0f, 20.0f, 30.0f));
  EXPECT_THAT(variables[XBIG], ElementsAre(-1.0f, -1.0f));
  EXPECT_THAT(variables[XS], ElementsAre(-1.0f, -1.0f));
  EXPECT_THAT(variables[XO], ElementsAre(-1.0f, -1.0f));
  EXPECT_THAT(variables[XB], ElementsAre(40.0f));
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
}

// A step's values go from dqinc5::fulsol to the condensed variables (action 'c') or to the condensed and
// backsolved ones (action 'b'), and come back from both after the backsolves; the variable of status "B" takes
// no place in either layout.
TEST_F(ResultsIntoStorage, StepValuesPassOverTheVariableOfStatusB) {
  dqinc5::fulsol = Array<float>(6);
  for (int i = 1; i <= 6; ++i) dqinc5::fulsol(i) = static_cast<float>(i);
  const struct {
    char action;
    std::vector<float> backsolved;
  } cases[] = {{'c', {-1.0f}}, {'b', {4.0f}}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.action);
    variables[XC].assign(3, -1.0f);
    variables[XB].assign(1, -1.0f);
    zgspdv(each.action, status);
    ASSERT_EQ(status.text(), "");
    EXPECT_THAT(variables[XC], ElementsAre(1.0f, 2.0f, 3.0f));
    EXPECT_THAT(variables[XBIG], ElementsAre(-1.0f, -1.0f));
    EXPECT_EQ(variables[XB], each.backsolved);
  }

  variables[XC] = {7.0f, 8.0f, 9.0f};
  variables[XBIG] = {5.0f, 5.0f};
  variables[XB] = {6.0f};
  dqinc5::fulsol.fill(0.0f);
  zgcmpv(status);
  ASSERT_EQ(status.text(), "");
  EXPECT_THAT(std::vector(dqinc5::fulsol.begin(), dqinc5::fulsol.end()), ElementsAre(7, 8, 9, 6, 0, 0));
}

// A start that does not follow from the sizes of the variables before it is a fault of the program.
TEST_F(ResultsIntoStorage, AStartThatDisagreesWithTheSizesIsAnInternalError) {
  const std::pair<int, int> cases[] = {{XC, 2}, {XBIG, 3}, {XB, 4}};
  for (const auto& [vcno, start] : cases) {
    status.clear();
    zgvcwkst(status);
    dqinc1::vcwkst(vcno) = start;
    zgetsp(status);
    EXPECT_EQ(status.text(), "E-VCWKST/SimResStart problem") << vcno;
    EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  }
  EXPECT_THAT(terminal(), HasSubstr("(ERROR RETURN FROM ROUTINE: ZGETSP)"));
  // The variables before the faulty start have their results; those after it are left alone.
  EXPECT_THAT(variables[XC], ElementsAre(10.0f, 20.0f, 30.0f));
  EXPECT_THAT(variables[XB], ElementsAre(-1.0f));
}

// Results that stop short of the variables are refused by the copy into the variable that they do not cover,
// as a fault of the program; the variables before it have their results.
TEST_F(ResultsIntoStorage, ResultsThatStopShortAreRefusedByTheCopy) {
  zgvcwkst(status);
  dqinc5::endsol = Array<float>(3);
  for (int i = 1; i <= 3; ++i) dqinc5::endsol(i) = 10.0f * static_cast<float>(i);
  zgetsp(status);
  EXPECT_EQ(status.text(), "E-Not enough values in InRealArray");
  EXPECT_TRUE(qvbas1::qvinternalerroroccurred);
  EXPECT_THAT(traced_routines(terminal()), ElementsAre("ZG1DATCV", "ZGETSP"));
  EXPECT_THAT(variables[XC], ElementsAre(10.0f, 20.0f, 30.0f));
  EXPECT_THAT(variables[XB], ElementsAre(-1.0f));
}

// Each allocation refused in turn on the ways to a faulty start and to results that stop short (a copy that
// goes right takes no memory): the refusal is the routine's own failure, with its trace line once, and nothing
// leaves the routine past it.
TEST_F(ResultsIntoStorage, EveryAllocationIsTheRoutinesOwnFailure) {
  const struct {
    std::string_view name;
    int vcno;     // the variable given a faulty start, 0 for none
    int start;
    int results;  // the length of ENDSOL
  } cases[] = {
      {"faulty start of xc", XC, 2, 5}, {"faulty start of xb", XB, 4, 5}, {"results that stop short", 0, 0, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int refused = 0;
    for (std::size_t size = 1; size <= 1500; ++size) {
      status.clear();
      zgvcwkst(status);
      ASSERT_EQ(status.text(), "");
      if (c.vcno != 0) dqinc1::vcwkst(c.vcno) = c.start;
      dqinc5::endsol = Array<float>(c.results);
      take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { zgetsp(status); });
      const std::string said = take_terminal();
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(size);
      EXPECT_FALSE(refusal.thrown);
      EXPECT_TRUE(status.failed());
      EXPECT_EQ(occurrences(said, "(ERROR RETURN FROM ROUTINE: ZGETSP)"), 1) << said;
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace yarv::test
