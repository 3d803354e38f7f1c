// Refusals of the Command file's reading whose message cannot be written: the write error stands.
#include <functional>
#include <memory>

#include "cmdfile/shared_outputs.h"
#include "tests/cmdfile/command_run.h"
#include "tests/support/nearly_full_log.h"

namespace yarv::test {
namespace {

// A refusal whose message cannot be written, at any of its lines, ends with the write error and not with the
// refusal's own status, and with the trace line of the routine that refuses once: the status of the failed
// output is passed up. `last` is the routine the case calls, the last one traced.
TEST(CommandFileRefusalsAtFullLog, ARefusalThatCannotBeWrittenPassesUpTheWriteError) {
  const auto read = [](std::string text) {
    return [=](CommandRun& run) { run.read(text); };
  };
  const auto check_outputs = [](CommandRun& run) { refuse_outputs_named_alike({}, run.status); };
  constexpr std::string_view clash = "log file = one.har ;\nupdated file DATA = ./one.har ;\n";
  const struct {
    std::string_view own, last, line, refused, text;
    std::function<void(CommandRun&)> refuse;
  } cases[] = {
      {"CMRDF", "ZGRCMF", "Found a Control Character", "E-Control character in Command file", "",
       read("nir = yes ; ! \x07")},
      {"CMRDF", "ZGRCMF", "The offending character", "E-Control character in Command file", "", read("nir = yes ; ! \x07")},
      {"CMRDF", "ZGRCMF", "Having such a character", "E-Control character in Command file", "",
       read("nir = yes ;\x1a\n\nnrp = yes ;")},
      {"CHECKOUTPUTNAMES", "CHECKOUTPUTNAMES", "Will not create the file", "E-Two outputs of the run would be one file", clash,
       check_outputs},
      {"CHECKOUTPUTNAMES", "CHECKOUTPUTNAMES", "named by", "E-Two outputs of the run would be one file", clash, check_outputs},
      {"CHECKOUTPUTNAMES", "CHECKOUTPUTNAMES", "You must change one", "E-Two outputs of the run would be one file", clash,
       check_outputs},
  };
  const auto make = [](std::string_view text) {
    return text.empty() ? std::make_unique<CommandRun>() : std::make_unique<CommandRun>(text);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::int64_t room = -1;
    {
      const std::unique_ptr<CommandRun> sound = make(c.text);
      room = room_halfway_into(c.line, [&] { c.refuse(*sound); }, sound->status, c.refused);
    }
    ASSERT_GE(room, 0);
    const std::unique_ptr<CommandRun> run = make(c.text);
    {
      const NearlyFullLog log(room, run->status);
      c.refuse(*run);
    }
    const std::string shown = run->terminal();
    const std::vector<std::string> routines = routines_traced_at_full_log(shown, run->status, c.line);
    expect_traced_last_and_once(routines, c.last, shown);
    EXPECT_EQ(std::count(routines.begin(), routines.end(), c.own), 1) << shown;
  }
}

}  // namespace
}  // namespace yarv::test
