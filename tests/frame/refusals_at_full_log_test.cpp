// Refusals of the frame whose message cannot be written: the write error stands.
#include <functional>

#include "frame/frame.h"
#include "frame/input_files.h"
#include "tests/support/nearly_full_log.h"
#include "tests/support/run_test.h"

namespace yarv::test {
namespace {

class FrameRefusalsAtFullLog : public RunTest {};

// A refusal whose message cannot be written, at any of its lines, ends with the write error and not with the
// refusal's own status, and with the routine's trace line once: the status of the failed output is passed up.
// Each case starts from a reset process, for the run that measures the LOG and for the one that fills it.
TEST_F(FrameRefusalsAtFullLog, ARefusalThatCannotBeWrittenPassesUpTheWriteError) {
  const auto changed_input = [](Status& own) {
    write_file("changed.har", "data");
    input_data_files = {"changed.har"};
    const int unit = new_unit("", own);
    opseq2(unit, "changed.har", "old", "formatted", 0, own);
    clseq(unit, "keep", own);
    write_file("changed.har", "data, longer");
    opseq2(unit, "changed.har", "old", "formatted", 0, own);
  };
  const auto replaced_input = [](Status& own) {
    write_file("input.har", "data");
    input_data_files = {"input.har"};
    opseq2(new_unit("", own), "input.har", "new", "formatted", 0, own);
  };
  const struct {
    std::string_view routine, line, refused;
    std::function<void(Status&)> refuse;
  } cases[] = {
      {"QVFLPN", "Length 513 of output name", "E-Output name too long",
       [](Status& own) { qvflpn("/a", std::string(510, 'x'), own); }},
      {"OPSEQ2", "has been replaced or changed", "E-Input file changed during the run", changed_input},
      {"OPSEQ2", "(Another run may have written it.)", "E-Input file changed during the run", changed_input},
      {"OPSEQ2", "This run stops", "E-Input file changed during the run", changed_input},
      {"OPSEQ2", "Will not create the file", "E-Output file would replace an input file", replaced_input},
      {"QVINCS", "Problem reading input from terminal", "E-Terminal input too long",
       [this](Status& own) {
         type(std::string(501, 'a') + "\n");
         qvincs(own);
       }},
      {"QVINCS", "Found a Control Character", "E-Control character in Stored-input file/terminal input",
       [this](Status& own) {
         type("a\7b\n");
         qvincs(own);
       }},
      {"QVINCS", "The offending character", "E-Control character in Stored-input file/terminal input",
       [this](Status& own) {
         type("a\7b\n");
         qvincs(own);
       }},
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
