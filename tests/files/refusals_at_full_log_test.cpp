// Refusals of the file services whose message cannot be written: the write error stands.
#include <functional>

#include "files/files.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class FileRefusalsAtFullLog : public RunTest {};

// A refusal whose message cannot be written ends with the write error and not with the refusal's own status,
// and with the routine's trace line once: the status of the failed output is passed up. Each case starts from
// a reset process, for the run that measures the LOG and for the one that fills it.
TEST_F(FileRefusalsAtFullLog, ARefusalThatCannotBeWrittenPassesUpTheWriteError) {
  const struct {
    std::string_view routine, line, refused;
    std::function<void(Status&)> refuse;
  } cases[] = {
      {"QVCPFL", "Unable to copy file", "E-Unable to copy file",
       [](Status& own) { qvcpfl("missing", "copy", own); }},
      {"QVCWFL", "Will not create the file", "E-Output file would replace a file of this run",
       [](Status& own) {
         write_file("open.txt", "text");
         const int open = new_unit("", own);
         opseq2(open, "open.txt", "old", "formatted", 0, own);
         can_write_file(new_unit("", own), "open.txt", "formatted", own);
       }},
      {"OPSFPN", "A file name may have at most", "E-NAME too long",
       [](Status& own) { opsfpn(new_unit("", own), std::string(600, 'n'), "new", "formatted", 0, own); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    reset_all_state();
    status.clear();
    const std::int64_t room = room_halfway_into(c.line, [&] { c.refuse(status); }, status, c.refused);
    ASSERT_GE(room, 0);
    reset_all_state();
    status.clear();
    take_terminal();
    {
      const NearlyFullLog log(room, status);
      c.refuse(status);
    }
    const std::string shown = take_terminal();
    expect_traced_last_and_once(routines_traced_at_full_log(shown, status, c.line), c.routine, shown);
  }
}

}  // namespace
}  // namespace yarv::test
