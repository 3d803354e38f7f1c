// Damages sound Stored-input files and reads their answers as lines, numbers and choices.
#include "tests/fuzz/damaged_files.h"
#include "tests/support/sandbox.h"

namespace yarv::test::fuzz {
namespace {

// Each file holds the answers in the order that read_answers asks for them.
constexpr std::array<std::string_view, 3> kSoundFiles{
    "! a comment\nsim.cmf\n7 7 -2\n12\n2.5\ny\n",
    "\n2*7 0*9\r\n-2,\n3\n-1e3\nN\n",
    "last line\n7\n\n7, -2 ! done\n1 ! between 1 and 20\n0.125\nc\n"};

// True when every answer was read.
bool read_answers(std::string_view text) {
  const Sandbox sandbox;
  write_file("run.sti", text);
  Status status;
  const int unit = new_unit("FUZZ", status);
  if (!opseq2(unit, "run.sti", "old", "formatted", 0, status)) return false;
  qvssti('u', unit, status);
  qvsrec(false);
  std::vector<int> values(6);
  if (!status.failed()) qvincs(status);
  if (!status.failed()) qvinia(values, 2, 3, 2, status);
  if (!status.failed()) qvbet(1, 20, status);
  if (!status.failed()) qvinrl(status);
  if (!status.failed()) ansck("yNc", status);
  require_no_internal_error();  // before the sandbox resets the state
  return !status.failed();
}

}  // namespace
}  // namespace yarv::test::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarv::test::fuzz;
  const Input input(data, size);
  const std::string_view sound = kSoundFiles[input.sample % kSoundFiles.size()];
  require(read_answers(input.damaged_text(std::string(sound))) || !input.edits.empty(),
          "a sound Stored-input file is accepted");
  return 0;
}
