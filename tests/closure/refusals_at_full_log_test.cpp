// Refusals of the closure's reading whose message cannot be written: the write error stands.
#include <functional>
#include <memory>

#include "closure/verbal_description.h"
#include "tests/closure/closure_run.h"
#include "tests/support/nearly_full_log.h"

namespace yarv::test {
namespace {

// A refusal whose message cannot be written, at its line, ends with the write error and not with the refusal's
// own status, and with the trace line of the routine that refuses once: the status of the failed output is
// passed up. `last` is the routine the case calls, the last one traced.
TEST(ClosureRefusalsAtFullLog, ARefusalThatCannotBeWrittenPassesUpTheWriteError) {
  const auto closure = [](std::string text, bool simulation = false, bool equations_file = false) {
    return [=]() -> std::unique_ptr<CommandRun> {
      auto run = std::make_unique<ClosureRun>(text);
      dqinc1::pgdsim = simulation;
      zgpf1.useeqf = equations_file;
      return run;
    };
  };
  const auto command = [](std::string text) {
    return [=]() -> std::unique_ptr<CommandRun> { return std::make_unique<CommandRun>(text); };
  };
  const auto read_closure = [](CommandRun& run) { static_cast<ClosureRun&>(run).read_closure(); };
  static const std::vector<int> steps{2, 4, 6};
  const auto describe = [](CommandRun& run) { fqvdcf({"euler", steps}, run.status); };
  const struct {
    std::string_view own, last, line, refused;
    std::function<std::unique_ptr<CommandRun>()> make;
    std::function<void(CommandRun&)> refuse;
  } cases[] = {
      {"ZGEN  ", "ZGEN  ", "Cannot use LU file here", "E-Cannot use LU file", closure("use lu file old ;"),
       read_closure},
      {"FQESV", "ZGEN  ", "Cannot save an LU file when are not doing a simulation",
       "E-Cannot save LU file when no sim", closure(concat(kClosure, "save lu file new ;")), read_closure},
      {"FQVDCF", "FQVDCF", "Verbal description missing", "E-no verbal description", command("cpu = yes ;"),
       describe},
      {"FQVDCF", "FQVDCF", "Found at least two lots", "E-Repeated verbal description",
       command("verbal description = first ;\nverbal description = second ;"), describe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::int64_t room = -1;
    {
      const std::unique_ptr<CommandRun> sound = c.make();
      room = room_halfway_into(c.line, [&] { c.refuse(*sound); }, sound->status, c.refused);
    }
    ASSERT_GE(room, 0);
    const std::unique_ptr<CommandRun> run = c.make();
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
