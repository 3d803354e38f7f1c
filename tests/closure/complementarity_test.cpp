// The closure and shocks rebuilt from the complementarity code lists, and the preset variables.
#include "tests/closure/closure_run.h"

namespace yarv::test {
namespace {

using namespace dqinc1;

TEST(Complementarity, RebuildsTheListsFromTheCodeLists) {
  ShockRun run("shock q 3 = 1 ; shock t = 1 2 3 ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::vector<int> exogenous = ClosureRun::counts(excmp);
  const std::vector<int> exogenous_list = ClosureRun::list(dqinc5::exlst, dqinc5::texlst);
  const std::vector<int> shocked = ClosureRun::counts(shcomp);
  const std::vector<int> shocked_list = ClosureRun::list(dqinc5::shlst, dqinc5::tshlst);
  const std::span<const int> sizes = cvcncp.slice(1, numcvc);
  ssltc('x', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, 40), sizes, totcol, numcvc,
        dqinc5::cpxnap.slice(1, dqinc5::cpxnap.size()), 1, run.status);
  ssltc('y', 'n', shcomp.slice(1, numcvc), dqinc5::shlst.slice(1, 40), sizes, totcol, numcvc,
        dqinc5::cpshap.slice(1, dqinc5::cpshap.size()), 1, run.status);
  for (int v = 1; v <= numcvc; ++v) excmp(v) = endcmp(v) = shcomp(v) = 0;
  zgcpep(run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(ClosureRun::counts(excmp), exogenous);
  EXPECT_EQ(ClosureRun::list(dqinc5::exlst, dqinc5::texlst), exogenous_list);
  EXPECT_EQ(ClosureRun::counts(shcomp), shocked);
  EXPECT_EQ(ClosureRun::list(dqinc5::shlst, dqinc5::tshlst), shocked_list);
  EXPECT_EQ(ClosureRun::list(dqinc5::endlst, dqinc5::tndlst), (std::vector<int>{2, 5}));

  dqinc5::cpxnap(3) = 'u';
  zgcpep(run.status);
  EXPECT_EQ(run.status.text(), "E-Unexpected CPXNAP character u");
}

// The closure code list is read, and its lists built, before the shocked code list is looked at.
TEST(Complementarity, ReadsTheClosureCodesBeforeTheShockedCodes) {
  ShockRun run("shock q 3 = 1 ;");
  run.read_shocks();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::span<const int> sizes = cvcncp.slice(1, numcvc);
  ssltc('x', 'n', excmp.slice(1, numcvc), dqinc5::exlst.slice(1, 40), sizes, totcol, numcvc,
        dqinc5::cpxnap.slice(1, dqinc5::cpxnap.size()), 1, run.status);
  ssltc('y', 'n', shcomp.slice(1, numcvc), dqinc5::shlst.slice(1, 40), sizes, totcol, numcvc,
        dqinc5::cpshap.slice(1, dqinc5::cpshap.size()), 1, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  const std::vector<int> exogenous = ClosureRun::counts(excmp);
  const std::vector<int> endogenous_list = ClosureRun::list(dqinc5::endlst, dqinc5::tndlst);
  dqinc5::cpshap(1) = 'u';
  dqinc5::cpxnap(totcol) = 'v';
  zgcpep(run.status);
  EXPECT_EQ(run.status.text(), "E-Unexpected CPXNAP character v");

  // The closure's lists are rebuilt in full when the shocked code list is refused.
  for (int v = 1; v <= numcvc; ++v) excmp(v) = endcmp(v) = 0;
  dqinc5::tndlst = 0;
  Status shocked;
  dqinc5::cpxnap(totcol) = 'x';
  zgcpep(shocked);
  EXPECT_EQ(shocked.text(), "E-Unexpected CPSHAP character u");
  EXPECT_EQ(ClosureRun::counts(excmp), exogenous);
  EXPECT_EQ(ClosureRun::list(dqinc5::endlst, dqinc5::tndlst), endogenous_list);
}

TEST(Complementarity, PresetsItsVariablesBeforeTheClosureStatements) {
  ClosureRun run("exogenous t q(SUB,REG) ; rest endogenous ;");
  dqcomp::zgalcp("p", 1, run.status);
  dqcomp::numcp = 1;
  cvcnam(5) = "$del_Comp";  // w
  vcnam(5) = "$del_Comp";
  dqcomp::cpint(7, 1) = 3;  // y exogenous
  dqcomp::cpint(4, 1) = 1;  // p endogenous
  run.read_closure();
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_THAT(run.terminal(), HasSubstr(R"((All components of complementarity variable "$del_Comp")"));
  EXPECT_THAT(run.terminal(), HasSubstr("automatically set exogenous."));
  EXPECT_EQ(ClosureRun::counts(excmp), (std::vector<int>{0, 4, 2, 3, 1}));

  ClosureRun condensed_out("exogenous t q(SUB,REG) ; rest endogenous ;");
  dqcomp::zgalcp("p", 1, condensed_out.status);
  dqcomp::numcp = 1;
  cvcnam(5) = vcnam(5) = "$del_Comp";
  dqcomp::cpint(7, 1) = 3;
  vcnam(++numvc) = "z";  // omitted during condensation
  vcstat(numvc) = 'o';
  vcnind(numvc) = 0;
  dqcomp::cpint(4, 1) = numvc;
  condensed_out.read_closure();
  EXPECT_EQ(condensed_out.status.text(), "E-Complementarity variable condensed out");
  EXPECT_THAT(condensed_out.terminal(), HasSubstr(R"(But variable "z" is not in the condensed system.)"));
}

}  // namespace
}  // namespace yarv::test
