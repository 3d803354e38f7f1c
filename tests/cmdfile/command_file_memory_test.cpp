// The memory of the Command-file reader and of the routines that serve its statements. The reader gathers the
// statements of the file in a list that grows by one statement at a time, in both passes, and the routines
// make texts of their own: a refusal of that memory is the routine's own allocation failure, with its report
// and its trace, not an exception out of the routine. The table of prototypes takes no memory.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cmdfile/command_file.h"
#include "cmdfile/reader/prototypes.h"
#include "cmdfile/run_options.h"
#include "cmdfile/reader/statement_reader.h"
#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"
#include "frame/common/zgbas1.h"
#include "frame/start_up.h"
#include "tests/cmdfile/command_run.h"

#include "tests/support/refused_allocation.h"

namespace yarv::test {
namespace {

TEST(CommandFileMemory, WithoutRoomForTheListOfStatementsTheReaderFailsWithItsReport) {
  for (const bool count_only : {true, false}) {
    SCOPED_TRACE(count_only ? "counting" : "storing");
    CommandRun run;
    run.load("nir = yes ;\nnrp = yes ;\n");
    qvcm::qvalcm("p", 2, 22, run.status);
    ASSERT_EQ(run.status.text(), "");
    run.take_terminal();
    // The list's room for two statements, which the second statement asks for; they are short enough to hold
    // their own texts.
    const allocations::Refusal refusal = allocations::refuse_allocation(
        2 * sizeof(std::string), [&] { EXPECT_FALSE(cmrdf(prototype_commands(), count_only, run.status)); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
    EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"CMRDF"}) << shown;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    // Nothing was stored, and no count left for the store.
    EXPECT_EQ(qvcm::ncm, 0);
    EXPECT_EQ(qvcm::cmst(1), 0);
  }
}

// Every allocation of a reading is refused in turn, in both passes, over statements that take each road of the
// reader: keywords in full, a quoted word, a comment, a refused statement, a verbal description over several
// lines with one long enough to be broken, and a statement that the file leaves unfinished. None throws out of
// the reader: each is its own allocation failure, with its report and its trace line once.
TEST(CommandFileMemory, EveryAllocationOfAReadingIsTheReadersOwnFailure) {
  const std::string text = "meth = eul ; file in = \"my data.har\" ; ! a comment\n"
                           "bogus words ;\nidentifier = a \"b\nverbal description =\n" +
                           std::string(60, 'a') + " " + std::string(40, 'b') + "\nend ;\nsteps = 2 4";
  for (const bool count_only : {true, false}) {
    int refused = 0;
    for (std::size_t size = 1; size <= 512; ++size) {
      CommandRun run;
      run.load(text);
      qvcm::qvalcm("p", 1, 1, run.status);
      // The storing pass has the store that the counting pass sized, as at start-up.
      if (!count_only) {
        cmrdf(prototype_commands(), true, run.status);
        qvcm::qvalcm("d", qvcm::ncm, qvcm::cmst(1), run.status);
      }
      ASSERT_EQ(run.status.text(), "");
      run.take_terminal();
      bool ok = true;
      const allocations::Refusal refusal = allocations::refuse_allocation(
          size, [&] { ok = cmrdf(prototype_commands(), count_only, run.status); });
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(concat(count_only ? "counting " : "storing ", std::to_string(size)));
      EXPECT_FALSE(refusal.thrown);
      EXPECT_FALSE(ok);
      EXPECT_EQ(run.status.text(), "E-Insufficient memory");
      const std::string shown = run.terminal();
      EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
      EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"CMRDF"}) << shown;
      EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    }
    EXPECT_GT(refused, 0);
  }
}

// The loader keeps the lines of the file in a store that grows by one line at a time: a refusal of that room is
// the loader's own allocation failure, with its report and its trace, not an exception out of the loader.
TEST(CommandFileMemory, WithoutRoomForTheLinesTheLoaderFailsWithItsReport) {
  CommandRun run;
  run.load("nir = yes ;\nnrp = yes ;\n");
  ASSERT_EQ(run.status.text(), "");
  std::vector<std::string>().swap(qvcm::cmflines);
  run.take_terminal();
  // The store's room for two lines, which the second line asks for.
  const allocations::Refusal refusal = allocations::refuse_allocation(
      2 * sizeof(std::string), [&] { EXPECT_EQ(zgrwcmf("sim.cmf", run.status), ""); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"ZGRWCMF"}) << shown;
  EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  EXPECT_FALSE(zgbas1::newcmffilewritten);
}

// The name of the new Command file is a text of its own, made from the -newcmf= name: a refusal of the room for
// it is the loader's own allocation failure, with its report and its trace, and no new file is written. The
// name with ".cmf" put after it grows from the name as asked for; its first copy whole is the opener's, when
// the new file is opened, and a refusal of that is the opener's allocation failure, traced up through the
// loader, and no new file is written either.
TEST(CommandFileMemory, WithoutRoomForTheNewNameTheLoaderFailsWithItsReport) {
  const std::string asked(200, 'n');
  // The name as asked for, then with ".cmf" after it; each with room for its closing character.
  const struct {
    std::size_t refused;
    std::vector<std::string> traced;
  } cases[] = {{asked.size() + 1, {"ZGRWCMF"}}, {asked.size() + 5, {"OPSFPN", "OPFLPN", "ZGRWCMF"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    CommandRun run;
    run.load("nir = yes ;\n");
    ASSERT_EQ(run.status.text(), "");
    zgbas1::newcmfsetcommandline = true;
    zgbas1::newcmfnamecommandline = asked;
    run.take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(c.refused, [&] { EXPECT_EQ(zgrwcmf("sim.cmf", run.status), ""); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
    EXPECT_EQ(traced_routines(shown), c.traced) << shown;
    EXPECT_FALSE(zgbas1::newcmffilewritten);
    EXPECT_FALSE(std::filesystem::exists(asked + ".cmf"));
  }
}

// Every allocation of a loading that puts parameters in and writes a new Command file is refused in turn,
// with markers in statements and in comments, and without any marker: the translated lines, the new file and
// the reports that close the loading all take memory. None throws out of the loader: each is a lack of
// memory, reported, with the loader traced last and once.
TEST(CommandFileMemory, EveryAllocationOfALoadingWithParametersIsTheLoadersOwnFailure) {
  const std::string texts[] = {"file input = <p1>.har ; ! the <p0> run\nsteps = 2 4 ;\n",
                               "! only a comment holds <p1>\nnir = yes ;\n", "nir = yes ;\n"};
  for (const std::string& text : texts) {
    int refused = 0;
    for (std::size_t size = 1; size <= 600; ++size) {
      CommandRun run;
      write_file("sim.cmf", text);
      qvbas1::cmdfil = "sim.cmf";
      qvscmf(true);
      qvsrec(false);
      for (const int digit : {0, 1}) {
        zgbas1::cmfparamset[digit] = true;
        zgbas1::cmfparam[digit] = std::string(40, static_cast<char>('a' + digit));
        zgbas1::lencmfparam[digit] = 40;
      }
      zgbas1::newcmfsetcommandline = true;
      zgbas1::newcmfnamecommandline = "new";
      run.take_terminal();
      const allocations::Refusal refusal =
          allocations::refuse_allocation(size, [&] { zgrwcmf("sim.cmf", run.status); });
      const bool written = std::filesystem::remove("new.cmf");
      if (!refusal.used) continue;
      ++refused;
      SCOPED_TRACE(concat(text, " ", std::to_string(size)));
      EXPECT_FALSE(refusal.thrown);
      // The opener reads the file's creation information into a buffer of its own and goes on without that
      // information when the buffer is refused; the loading then comes out whole.
      if (!run.status.failed()) {
        EXPECT_TRUE(written);
        EXPECT_EQ(qvcm::cmflines.size(),
                  static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
        continue;
      }
      EXPECT_EQ(run.status.text(), "E-Insufficient memory");
      const std::string shown = run.terminal();
      const std::vector<std::string> traced = traced_routines(shown);
      ASSERT_FALSE(traced.empty()) << shown;
      EXPECT_EQ(traced.back(), "ZGRWCMF") << shown;
      EXPECT_EQ(std::count(traced.begin(), traced.end(), "ZGRWCMF"), 1) << shown;
      EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
    }
    EXPECT_GT(refused, 0);
  }
}

// A run that names its LOG on the command line is pointed to that name after a faulty Command file; the line
// that names it is a text of its own, and a refusal of the room for it is the check's own allocation failure,
// with its report and its trace.
TEST(CommandFileMemory, WithoutRoomForTheLineThatNamesTheLogTheCheckFailsWithItsReport) {
  CommandRun run;
  qvbas1::arguments = {"-log", "named.log"};
  const BasicOptionsHandler handler{
      [](char, std::string_view, BasicOptions&, std::string_view, Status&) { return std::string(); },
      [](bool, bool, Status&) {}};
  qvstrt("<test program>", false, "ZGPROG", 41000, handler, run.status);
  ASSERT_EQ(run.status.text(), "") << run.terminal();
  run.load("nir = maybe ;\n");
  ASSERT_EQ(run.status.text(), "");
  qvcm::qvalcm("p", 1, 1, run.status);
  zgrcmf(true, run.status);
  qvcm::qvalcm("d", qvcm::ncm, qvcm::cmst(1), run.status);
  ASSERT_EQ(run.status.text(), "");
  run.take_terminal();
  // The line as it goes to the terminal, after the blank that begins it, with room for its closing character.
  const std::string line = " (To see the error(s), look at the LOG file 'named.log'.)";
  const allocations::Refusal refusal =
      allocations::refuse_allocation(line.size() + 1, [&] { zgrcmf(false, run.status); });
  EXPECT_TRUE(refusal.used);
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "E-Insufficient memory");
  const std::string shown = run.terminal();
  EXPECT_THAT(shown, HasSubstr("There is at least one error in your Command file.")) << shown;
  EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
  EXPECT_EQ(traced_routines(shown), std::vector<std::string>{"ZGRCMF"}) << shown;
}

// The report of a faulty Command file: each refusal of memory, however small, is the check's own allocation
// failure (or that of a routine it calls, under its trace), never an exception out of it.
TEST(CommandFileMemory, EveryAllocationOfTheReportOfAFaultyCommandFileIsTheChecksOwnFailure) {
  int refused = 0;
  for (std::size_t size = 1; size <= 400; ++size) {
    CommandRun run;
    run.load("nir = maybe ;\n");
    qvcm::qvalcm("p", 1, 1, run.status);
    zgrcmf(true, run.status);
    qvcm::qvalcm("d", qvcm::ncm, qvcm::cmst(1), run.status);
    ASSERT_EQ(run.status.text(), "");
    run.take_terminal();
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgrcmf(false, run.status); });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    const std::string shown = run.terminal();
    EXPECT_FALSE(refusal.thrown);
    EXPECT_TRUE(run.status.failed());
    EXPECT_EQ(occurrences(shown, "(ERROR RETURN FROM ROUTINE: ZGRCMF)"), 1) << shown;
  }
  EXPECT_GT(refused, 0);
}

// The check of a Command file makes its table of prototypes without memory from the heap, so a refusal of the
// room of such a table changes nothing.
TEST(CommandFileMemory, TheTableOfPrototypesTakesNoMemory) {
  CommandRun run;
  run.load("nir = yes ;\n");
  qvcm::qvalcm("p", 1, 1, run.status);
  ASSERT_EQ(run.status.text(), "");
  const allocations::Refusal refusal = allocations::refuse_allocation(
      prototype_count * sizeof(std::string_view), [&] { zgrcmf(true, run.status); });
  EXPECT_FALSE(refusal.thrown);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(std::tuple(qvcm::ncm, qvcm::cmst(1)), std::tuple(1, 11));
}

// The root of the Command file's name is a part of that name, so finding it asks for no memory and no refusal can
// make it fail: the run's name and a name given, each longer than a string holds without memory of its own.
TEST(CommandFileMemory, TheRootOfTheCommandFileTakesNoMemory) {
  CommandRun run("", "a_command_file_with_a_rather_long_name.CMF");
  const std::string_view given = "another_directory/another_long_command_file.cmf  ";
  struct Case {
    std::string_view trace;
    std::function<CommandFileRoot()> call;
    std::string_view root;
  };
  const Case cases[] = {
      {"run's", [] { return zgcmrt(); }, "a_command_file_with_a_rather_long_name"},
      {"given", [&] { return zgcmrt2(given); }, "another_directory/another_long_command_file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    for (std::size_t size = 1; size <= 2 * c.root.size(); ++size) {
      CommandFileRoot root;
      const allocations::Refusal refusal = allocations::refuse_allocation(size, [&] { root = c.call(); });
      EXPECT_FALSE(refusal.used) << size;
      EXPECT_FALSE(refusal.thrown) << size;
      EXPECT_TRUE(root.found) << size;
      EXPECT_EQ(root.root, c.root) << size;
    }
  }
}

// The routines that serve the stored statements make their words, marker lines, values, refusals and new
// texts in memory of their own: a refusal of it is the routine's own allocation failure, with its report and
// its trace, not an exception out of the routine. Each case refuses a size that only the routine's own text
// asks for: the word, the characters from "=" on, the marker line under 30 characters, the list of the
// statement's words, the text without its quotes, the list of the words of an "xset" statement. (The status
// that names an unexpected option is made in place and asks for none: see the test below.)
TEST(CommandFileMemory, WithoutRoomForItsTextsAnAccessRoutineFailsWithItsReport) {
  const std::string file_name = "\"a_name_long_enough_to_need_memory.har\"";
  const struct {
    std::string_view trace;
    std::string text;
    std::size_t refused;
    std::function<void(Status&)> call;
  } cases[] = {
      {"CMGNWC", "file in = " + file_name + " ;", file_name.size() + 1,
       [](Status& status) {
         int next = 0;
         cmgnwc(1, 1, next, 3, status);
       }},
      {"CMRFPC", "file in = " + file_name + " ;", file_name.size() + 5,
       [](Status& status) { cmrfpc(1, 9, status); }},
      {"CMSEP", "identifier = one two three four five ;", 31,
       [](Status& status) { cmsep("sm", 1, statement_start(1) + 30, status); }},
      {"CMPSC", "RQF = 5 ;", 1 * sizeof(std::string_view),
       [](Status& status) { cmpsc("RQF =", 'i', 3, status); }},
      {"CMPYN", "NIR = yes ;", 1 * sizeof(std::string_view),
       [](Status& status) {
         bool flag = false;
         cmpyn("NIR", flag, "Doing it", "Not doing it", status);
       }},
      {"QVREPS", "", file_name.size() - 1,
       [&](Status& status) {
         std::string text = file_name;
         qvreps("cmf", true, "sim", text, status);
       }},
      {"ZGCEXS", "xset a (b, c) ;", 1 * sizeof(std::string_view),
       [](Status& status) { zgcexs(true, status); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    CommandRun run(c.text);
    const allocations::Refusal refusal =
        allocations::refuse_allocation(c.refused, [&] { c.call(run.status); });
    EXPECT_TRUE(refusal.used);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
    const std::vector<std::string> traced = traced_routines(shown);
    EXPECT_EQ(traced.empty() ? "" : traced.front(), c.trace) << shown;
    EXPECT_FALSE(qvbas1::qvinternalerroroccurred);
  }
}

// The refusal of an option that the statement does not have names the word (here of 200 characters) in the
// status, made in place: whatever request of the refusal's report is refused, the routine fails once under
// its name, with its refusal or, for a request of its own, a lack of memory; nothing leaves it by an
// exception.
TEST(CommandFileMemory, TheRefusalOfAnUnexpectedOptionIsTheRoutinesWhateverMemoryIsRefused) {
  const std::string option(200, 'm');
  Status expected;
  expected = "E-Unexpected option " + option + " in Command file statement";
  int refused = 0;
  for (std::size_t size = 1; size <= 1024; ++size) {
    CommandRun run("RQF = " + option + " ;");
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { cmpsoc("RQF =", 3, "yn", run.status); });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    if (!lacks_memory(run.status)) {
      EXPECT_EQ(run.status.text(), expected.text());
    }
    const std::string shown = run.terminal();
    const std::vector<std::string> traced = traced_routines(shown);
    EXPECT_EQ(std::count(traced.begin(), traced.end(), "CMPSOC"), 1) << shown;
    EXPECT_EQ(traced.empty() ? "" : traced.back(), "CMPSOC") << shown;
  }
  EXPECT_GT(refused, 0);
}

// The general statements of a Command file are applied with texts of their own: the phrases looked for, the
// values found, the file names made from them. Every allocation that applying them makes is refused in turn,
// and each refusal is the routine's own allocation failure, with its report and its trace line, not an
// exception out of it.
TEST(CommandFileMemory, EveryAllocationOfTheGeneralStatementsIsTheirRoutinesOwnFailure) {
  const std::string text =
      "closure information file = <cmf>_closure_information.txt ;\n"
      "check-on-read exact = yes ;\n"
      "initialise coefficients = 0.250000000000000000 ;\n";
  int refused = 0;
  for (std::size_t size = 1; size <= 256; ++size) {
    CommandRun run(text);
    RunOptions options;
    const OptionContext context{"program", true, {}};
    const allocations::Refusal refusal =
        allocations::refuse_allocation(size, [&] { zgopcf(options, context, run.status); });
    if (!refusal.used) continue;
    ++refused;
    SCOPED_TRACE(size);
    EXPECT_FALSE(refusal.thrown);
    EXPECT_EQ(run.status.text(), "E-Insufficient memory");
    const std::string shown = run.terminal();
    EXPECT_THAT(shown, HasSubstr("%% Unable to allocate sufficient memory.")) << shown;
    EXPECT_TRUE(traced_last_and_once(shown, "ZGOPCF")) << shown;
  }
  EXPECT_GT(refused, 0);
  // With the memory, the statements are applied.
  CommandRun run(text);
  RunOptions options;
  zgopcf(options, {"program", true, {}}, run.status);
  EXPECT_EQ(run.status.text(), "") << run.terminal();
  EXPECT_EQ(options.closure_information_file.name, "sim_closure_information.txt");
}

}  // namespace
}  // namespace yarv::test
