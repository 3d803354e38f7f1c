#include "extra/extra.h"
#include "modeldesc/modeldesc.h"
#include "tests/cmdfile/command_run.h"

namespace yarv::test {
namespace {

TEST(ExtraStatements, AreNeverPassedOverInSilence) {
  const std::string extra = "xdisplay VFA ;";
  const struct {
    std::string text;
    bool allowed;
    std::string outcome;
  } cases[] = {{"cpu = yes ;", false, ""},
               {extra, false, "E-Extra statements not allowed"},
               {extra, true, "E-zgpebg is not built yet"}};
  for (const auto& [text, allowed, outcome] : cases) {
    CommandRun run(text);
    int displays = 0;
    EXPECT_FALSE(zgpeac(allowed, displays, 0, run.status));
    EXPECT_EQ(run.status.text(), outcome);
  }
}

TEST(ExtraStatements, NeedEverySetMarkedAsOrdinaryOrPostsim) {
  CommandRun run("cpu = yes ;");
  dqinc5::allst("p", 1, run.status);
  dqinc5::numst = 1;
  dqinc5::stpostsim(1) = '?';
  int displays = 0;
  zgpeac(true, displays, 0, run.status);
  EXPECT_EQ(run.status.text(), "E-Bad ST/SSPOSTSIM - see earlier messages");
}

}  // namespace
}  // namespace yarv::test
