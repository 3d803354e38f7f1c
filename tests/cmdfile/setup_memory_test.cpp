// The memory of the simulation set-up's statements of accuracy, method and steps. The set-up makes texts and
// lists of its own as it reads them: a refusal of that memory is the set-up's own allocation failure, with its
// report and its trace, not an exception out of it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "frame/common/mslave.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglg1.h"
#include "tests/cmdfile/setup_run.h"
#include "tests/support/refused_allocation_size.h"

namespace yarv::test {
namespace {

TEST(SetupMemory, WithoutRoomForItsOwnTextsTheSetUpFailsWithItsReport) {
  const struct {
    std::string_view trace;
    std::string text;
    SetupOverrides overrides;
    std::size_t refused;
    std::string_view not_shown;  // what the set-up would have gone on to say
  } cases[] = {
      // The line that announces the figures of the command line, as it grows past 30 characters.
      {"-af line", "steps = 2 4 6 ; automatic accuracy = yes ;", {.accuracy_figures = 5}, 61,
       "[Automatic accuracy figures"},
      // The status that names a refused "-msc=" value, as it grows past 48 characters.
      {"-msc status", "steps = 2 4 6 ;", {.calculations = "4"}, 97, "(Method is"},
      // The words of "range test updated values =", counted to find its value, as their list grows to four.
      {"phrase words", "steps = 2 4 6 ;", {}, 4 * sizeof(std::string_view), "(Range test of updated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    SetupRun run(c.text);
    run.request.overrides = c.overrides;
    RunOptions options;
    options.temporary_log = false;
    zgopcf(options, {}, run.status);
    ASSERT_EQ(run.status.text(), "");
    run.take_terminal();
    const allocations::Refusal refusal = allocations::refuse_allocation(
        c.refused, [&] { run.result = zgondf(run.request, run.status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
    EXPECT_THAT(shown, Not(HasSubstr(std::string(c.not_shown)))) << shown;
    EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"ZGONDF"}) << shown;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
}

// A run with subtotals, beside the Equations file and the SLC file that an earlier run would have left.
void prepare(SetupRun& run, bool simulating) {
  run.request.simulating = simulating;
  run.request.nsubto = 1;
  for (const char* name : {"old.eq4", "simold.slc"}) std::filesystem::copy_file("model.axt", name);
  run.request.read_model_identity = [](int, Status&) { return ModelIdentity{"m", 7, ""}; };
}

// Every allocation of the set-up is refused in turn, in runs that go through its files, its refusals and its
// results. None throws out of it: each is the set-up's own allocation failure, or the failure of a routine that
// it called (an opener reports a lack of memory as a file it could not open), or comes after a refusal of the
// set-up's own, which stands.
TEST(SetupMemory, EveryAllocationOfTheSetUpEndsInItsOwnTrace) {
  const struct {
    std::string_view trace;
    std::string text;
    bool simulating;
    std::string_view reason;  // of a refusal of the set-up's own; empty for a run that it sets up
  } cases[] = {
      {"work files", "steps = 2 4 6 ; automatic accuracy = yes ; share_memory yes ; sol file = a ; ", true,
       ""},
      {"not simulating", "share_memory yes ; ", false, ""},
      {"sharing refused", "steps = 2 4 6 ; share_memory yes ; sol file = a ; equations file = e ; ", true,
       "E-Sharing memory. Do sim or save Eq file (not both)"},
      {"accurate run refused", "steps = 2 4 6 ; complementarity do_acc_run = no ; sol file = a ; ", true,
       "E-Problem setting up not to do accurate run"},
      // The method, its Newton corrections and steps, the identity of the model, and every coefficient file.
      {"newton and coefficient files",
       "method = newton ; steps = 4 ; newton shock = no ; newton steps = 1 ; newton extra = 0 ; sol file = a "
       "; "
       "udc file = yes ; avc file = yes ; slc file = yes ; model = m ; version = 2 ; identifier = some text "
       "; "
       "equations file = e ; subintervals = 1 ; ",
       true, ""},
      {"extrapolated", "method = mid ; steps = 3 5 ; subintervals = 4 ; sol file = <cmf>x ; ", true, ""},
      {"negative subintervals refused", "steps = 2 4 ; subintervals = -1 ; sol file = a ; ", true,
       "E-Subinterval number problem"},
      {"cvl file", "CVL file = yes ; equations file = e ; model = m ; ", false, ""},
      {"existing equations",
       "method = johansen ; use equations file old ; use slc file <cmf>old ; sol file = a ; ", true, ""},
  };
  for (const auto& c : cases) {
    int own_failures = 0;
    for (std::size_t size = 1; size <= 1024; ++size) {
      SetupRun run(c.text);
      prepare(run, c.simulating);
      RunOptions options;
      options.temporary_log = false;
      zgopcf(options, {}, run.status);
      ASSERT_EQ(run.status.text(), "");
      run.take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { run.result = zgondf(run.request, run.status); });
      if (!refusal.used) continue;
      SCOPED_TRACE(concat(c.trace, " ", std::to_string(size)));
      EXPECT_FALSE(refusal.thrown);
      const std::string shown = run.terminal();
      if (run.status.text() == "E-Insufficient memory") {
        ++own_failures;
        EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
      }
      if (run.status.failed()) {
        EXPECT_TRUE(traced_last_and_once(shown, "ZGONDF")) << shown;
      }
      EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    }
    EXPECT_GT(own_failures, 0) << c.trace;
    // With the memory, the set-up does its work.
    SetupRun run(c.text);
    prepare(run, c.simulating);
    run.set_up();
    EXPECT_EQ(run.status.text(), c.reason) << c.trace << run.terminal();
  }
}

// The refusal of a model with equations run without a Command file is the set-up's own, made before any
// statement is read: every allocation of its message is refused in turn, and each refusal is the set-up's
// allocation failure, with its report and one trace line, not an exception out of it.
TEST(SetupMemory, EveryAllocationOfTheRefusalWithoutACommandFileIsItsOwnFailure) {
  int own_failures = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    SetupRun run("");
    qvscmf(false);
    qvbas1::cmdfil = "";
    run.request = {.equations_needed = true};
    run.take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { run.result = zgondf(run.request, run.status); });
    if (!refusal.used) continue;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    const std::string shown = run.terminal();
    if (run.status.text() == "E-Insufficient memory") {
      ++own_failures;
      EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
    } else {
      EXPECT_EQ(run.status.text(), "E-Must use Command file");
    }
    EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"ZGONDF"}) << shown;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
  EXPECT_GT(own_failures, 0);
}

// The same for the files that report to the user and the files that a servant takes over from its master:
// the Extrapolation Accuracy file with its partial results, the Display file, the RDT and assertion files, the
// subtotal and step-subtotal work files, and a servant's names for them.
TEST(SetupMemory, EveryAllocationOfTheReportAndServantFilesEndsInItsOwnTrace) {
  const struct {
    std::string_view trace;
    std::string text;
    bool servant;
  } cases[] = {
      {"report files", "steps = 2 4 6 ; extrapolation accuracy file = yes ; sol file = a ; subint = 2 ; ", false},
      {"servant", "steps = 2 4 ; subint = 2 ; method = euler ; sol file = s ; ", true},
  };
  for (const auto& c : cases) {
    int own_failures = 0;
    const auto prepare = [&](SetupRun& run) {
      run.request.nsubto = 1;
      run.request.display_file_wanted = run.request.step_subtotals_wanted = true;
      zgdebg::debg(1) = true;
      if (!c.servant) return;
      using namespace mslave;
      isslave = true;
      thisslavekmstsl = 2;
      thisslaveoutputfile = "out";
      thisslavelogfile = "out.log";
      const std::pair<std::string&, const char*> given[] = {
          {thisslaveslcinfofile, "m.slc"}, {thisslavepwkfile, "m.pwk"}, {thisslaveiwkfile, "m.iwk"},
          {thisslavepnsfile, "m.pns"},     {thisslaveensfile, "m.ens"}, {thisslavesbtfile, "m.sbt"}};
      for (const auto& [variable, name] : given) std::filesystem::copy_file("model.axt", variable = name);
      std::filesystem::copy_file("model.axt", "out.swk");
    };
    for (std::size_t size = 1; size <= 1024; ++size) {
      SetupRun run(c.text);
      prepare(run);
      RunOptions options;
      options.temporary_log = false;
      zgopcf(options, {}, run.status);
      ASSERT_EQ(run.status.text(), "");
      run.take_terminal();
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { run.result = zgondf(run.request, run.status); });
      if (!refusal.used) continue;
      SCOPED_TRACE(concat(c.trace, " ", std::to_string(size)));
      EXPECT_FALSE(refusal.thrown);
      const std::string shown = run.terminal();
      if (run.status.text() == "E-Insufficient memory") {
        ++own_failures;
        EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
      }
      if (run.status.failed()) {
        EXPECT_TRUE(traced_last_and_once(shown, "ZGONDF")) << shown;
      }
      EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    }
    EXPECT_GT(own_failures, 0) << c.trace;
    // With the memory, the set-up opens every file.
    SetupRun run(c.text);
    prepare(run);
    run.set_up();
    EXPECT_EQ(run.status.text(), "") << c.trace << run.terminal();
    EXPECT_TRUE(zgbas1::assertfailopen && run.result.step_subtotals.produced && zglg1.ens_open) << c.trace;
    EXPECT_EQ(zglg1.xac_open, !c.servant) << c.trace;
    EXPECT_EQ(zglg1.display_open, !c.servant) << c.trace;
  }
}

}  // namespace
}  // namespace yarv::test
