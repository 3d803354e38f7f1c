// Damages sound text data files, written by the program itself in every layout, and reads them back.
#include "tests/fuzz/damaged_files.h"
#include "tests/support/sandbox.h"
#include "textio/textio.h"

namespace yarv::test::fuzz {
namespace {

// Two sets with named elements, for the files whose labels name them.
const std::vector<FixedText<12>> kSetNames{"REG", "COM"};
const std::vector<int> kSetSizes{3, 2};
const std::vector<char> kNamesKnown{'k', 'k'};
// Counted from 1 into kElements, where the sets lie end to end: REG takes elements 1 to 3, so COM
// starts at 1 + 3 = 4, which is "food".
const std::vector<int> kFirstElements{1, 4};
const std::vector<FixedText<12>> kElements{"USA", "EU", "ROW", "food", "manufactures"};

// The order of the members matters, because sound_files fills them by position: {"row", false,
// true} is a row file of integers without names.
struct Sample {
  std::string layout;
  bool named = false;
  bool integers = false;
  std::string text;  // as written
};

TextArrayRequest request_for(const Sample& sample, char action, int unit) {
  Dimensions7 shape = kOnes7;
  // The 3 x 2 block has to agree with kSetSizes and with the six values in transfer.
  shape[0] = 3;
  shape[1] = 2;
  TextArrayRequest request{.action = action, .unit = unit, .ndim = 2, .block = ArrayBlock::whole(shape),
                           .dftopt = sample.layout};
  if (sample.named) {
    request.element_names = true;
    request.name = "X";
    // Set numbers count from 1 in the tables below, so the rows are labelled by REG and the
    // columns by COM.
    request.sets[0] = 1;
    request.sets[1] = 2;
    request.tables = {kSetNames, kSetSizes, kNamesKnown, kFirstElements, kElements};
  }
  return request;
}

// True when the whole array was transferred.
bool transfer(const Sample& sample, char action, std::string_view status_word) {
  Status status;
  const int unit = new_unit("FUZZ", status);
  if (!opseq2(unit, "data.txt", status_word, "formatted", 0, status)) return false;
  TextArrayRequest request = request_for(sample, action, unit);
  // When writing, these are the data; when reading, they only provide room for six values, and
  // what is read is not compared with them.
  std::vector<float> reals{1.5f, -2.0f, 3.25f, 0.0f, 1e30f, -7.0f};
  std::vector<int> integers{1, -2, 3, 0, 2147483647, -7};
  const bool transferred =
      sample.integers ? rwi2tx(request, integers, status) : rwr7tx(request, std::span(reals), status);
  // Closing has a status of its own, so the result tells only how the transfer went. The unit is
  // released even after a failed transfer.
  Status closing;
  close_and_free(unit, "keep", closing);
  return transferred && !status.failed();
}

std::vector<Sample> sound_files() {
  std::vector<Sample> samples{{"row"}, {"col"}, {"sso"}, {"row", true}, {"sso", true}, {"row", false, true}};
  for (Sample& sample : samples) {
    // Each sample is written in its own Sandbox, under the same file name, and its text must be
    // fetched before that Sandbox ends.
    const Sandbox sandbox;
    require(transfer(sample, 'w', "new"), "a sound text file can be written");
    sample.text = read_file("data.txt");
  }
  return samples;
}

}  // namespace
}  // namespace yarv::test::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarv::test;
  using namespace yarv::test::fuzz;
  // Made once, on the first input, and before this input's own Sandbox exists, so that the two do
  // not overlap.
  static const std::vector<Sample> samples = sound_files();
  const Input input(data, size);
  const Sample& sample = samples[input.sample % samples.size()];
  const Sandbox sandbox;
  write_file("data.txt", input.damaged_text(sample.text));
  // The same sample shapes the request for reading as for writing, so undamaged text has to be
  // accepted; a refusal is allowed only when there were edits.
  require(transfer(sample, 'r', "old") || !input.edits.empty(), "a sound text file is accepted");
  require_no_internal_error();
  return 0;
}
