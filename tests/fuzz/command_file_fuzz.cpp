// Damages sound Command files and reads each as a run does at start-up: loaded, then checked statement by
// statement into the store.
#include "cmdfile/cmdfile.h"
#include "tests/fuzz/damaged_files.h"
#include "tests/support/sandbox.h"

namespace yarv::test::fuzz {
namespace {

constexpr std::array<std::string_view, 4> kSoundFiles{
    "! Computes the coefficients only.\n"
    "file SETS = sets.har ;\nfile DATA = data.har ;\nfile PARAMETERS = parameters.har ;\n"
    "check-on-read all = yes ;\nsimulation = no ;\nNEQ = yes ;\nCVL file = yes ;\nlog file = yes ;\n",
    "file DATA = <p1>.har ;\nupdated file DATA = <cmf>-updated.har ;\nmethod = gragg ;\nsteps = 2 4 6 ;\n"
    "exogenous pop qo(ENDOWMENTS,REGIONS)  ! people\n  to tx ;\nrest endogenous ;\n"
    "shock t_import_src(\"good1\",\"region1\",\"region2\") = -1 ;\n"
    "verbal description = A tariff cut ;\n",
    "exo a ; automatic accuracy = yes ; exo b ;\nstart with mmnz3 = 5 ;\n",
    "method = euler ; steps = 3 ;\nextrapolation accuracy file = yes ;\nlog only = run.log ;\n"};

// True when the file was read without a fault.
bool read_command_file(std::string_view text) {
  const Sandbox sandbox;
  write_file("sim.cmf", text);
  qvbas1::cmdfil = "sim.cmf";
  qvscmf(true);
  qvsrec(false);
  Status status;
  zgrwcmf("sim.cmf", status);
  if (!status.failed()) qvcm::qvalcm("p", 1, 1, status);
  if (!status.failed()) read_command_statements(status);
  require_no_internal_error();  // before the sandbox resets the state
  return !status.failed();
}

}  // namespace
}  // namespace yarv::test::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarv::test::fuzz;
  const Input input(data, size);
  const std::string_view sound = kSoundFiles[input.sample % kSoundFiles.size()];
  require(read_command_file(input.damaged_text(std::string(sound))) || !input.edits.empty(),
          "a sound Command file is accepted");
  return 0;
}
