// Damages real headers and gives them to every reader of real arrays.
#include "frame/common/zgdebg.h"
#include "tests/fuzz/damaged_files.h"

namespace yarv::test::fuzz {
namespace {

// This makes 3 x 2 x 3 = 18 values. Several sound files have this shape, and read_every_way falls
// back on it.
const Dimensions7 kShape = sizes({3, 2, 3});

// A sparse array may honestly be far larger than its file, so room is made only for small ones.
constexpr std::int64_t kMostValues = 2000;

std::vector<Records> sound_files() {
  std::vector<Records> files;
  // The labels are written during the call, so a change made to them between two calls reaches
  // only the later files; a null pointer writes none.
  const auto add = [&](const Dimensions7& shape, std::size_t step, const ArrayLabels* labels) {
    files.push_back(written_by([&](int unit, Status& status) {
      put7re(unit, "ABCD", counting(shape, step), ArrayBlock::whole(shape), labels, "", false, status);
    }));
  };
  ArrayLabels labels = trade_labels();
  labels.arguments.push_back({"COM", 'e', 2, 5});
  for (const char version : {'a', 'n'}) {
    qvbas1::writehav2char = version;
    for (const std::size_t step : {1, 4}) add(kShape, step, &labels);
  }
  // The first and third dimensions both have 3 elements, which lets one set label both.
  labels.arguments[0] = labels.arguments[2] = {"REG", 'u'};
  add(kShape, 1, &labels);
  add(sizes({2, 0}), 1, nullptr);
  // This has to be the last file added before the copy of files.back() below, whose final record
  // is then replaced.
  add(kShape, 9, nullptr);

  // The writers would need thousands of values to fill several records.
  Records two_runs = files.back();
  // One record becomes two, whose first words count down 2, 1. Each holds a single value: 1 at
  // position 1, then 10 at position 10.
  two_runs.back() = tagged_words({2, 2, 1, 1, bits(1)});
  two_runs.push_back(tagged_words({1, 2, 1, 10, bits(10)}));
  files.push_back(two_runs);
  Records two_columns = written_by([](int unit, Status& status) { writer2ham(unit, "ABCD", "2R", "", {2, 2}, status); });
  // After the countdown and the sizes 2 x 2 come the rows 1 to 2, the columns 1 to 1 and the two
  // values; the next record holds column 2 with 3 and 4.
  two_columns.push_back(tagged_words({2, 2, 2, 1, 2, 1, 1, bits(1), bits(2)}));
  two_columns.push_back(tagged_words({1, 2, 2, 1, 2, 2, 2, bits(3), bits(4)}));
  files.push_back(two_columns);
  // Switched on after the other files are made, so that it bears on the last one only.
  zgdebg::debg(216) = true;
  add(kShape, 1, nullptr);
  return files;
}

// True when every reader of whole arrays accepts the file.
bool read_every_way(const MemoryFile& file, bool labels_wanted) {
  Dimensions7 shape = kShape;
  file.use("old", "header", [&](int unit, Status& status) { shape = grvdet(unit, "ABCD", {}, status).sizes; });
  const bool modest = value_count(shape) <= kMostValues;
  // A header that claims 3 x 2 x 1000 = 6000 values, say, still goes to the readers, but with a
  // block of only 18.
  if (!modest) shape = kShape;

  const ArrayBlock block = ArrayBlock::whole(shape);
  const ReadOptions options{.labels_wanted = labels_wanted};
  Agreement<float> readers(static_cast<std::size_t>(value_count(shape)));
  bool accepted = readers.add(file, [&](int unit, auto values, Status& status) {
    fgr7ce(unit, "ABCD", values, block, options, status);
  });
  // With &= instead of && this reader runs even when the one before it refused the file.
  accepted &= readers.add(file, [&](int unit, auto values, Status& status) {
    fgr7cess(unit, "ABCD", values, block, {}, options, status);
  });
  accepted &= readers.add(file, [&](int unit, auto values, Status& status) {
    grvade(unit, "ABCD", values, 1, options, status);
  });
  if (!modest) return accepted;

  // Fixing one element of kShape leaves at most 3 x 3 = 9 values. The outcome of the slice is not
  // part of the verdict, since files written without labels have no element to look up.
  std::vector<float> slice(9);
  if (labels_wanted) {
    file.use("old", "header", [&](int unit, Status& status) { gtrslc(unit, "ABCD", "food", slice, 1, status); });
  } else if (const MemoryFile copy; accepted && copy_header(file, "ABCD", copy)) {
    // Only a file that the readers above accepted is copied, and the copy must then be readable
    // too.
    require(readers.add(copy, [](int unit, auto values, Status& status) { gtrvad(unit, "ABCD", values, 1, false, status); }),
            "a copy can be read");
  }
  return accepted;
}

}  // namespace
}  // namespace yarv::test::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarv::test::fuzz;
  static const std::vector<Records> files = (start_afresh(), sound_files());
  // Needed for the first input as well, because making the sound files has changed settings such
  // as writehav2char.
  start_afresh();
  const Input input(data, size);
  // The damage comes before the framing, so the record framing is built around the damaged
  // records.
  const MemoryFile file(framed(input.damaged(files[input.sample % files.size()])));
  const bool accepted = read_every_way(file, input.treatment % 2 == 0);
  require(accepted || !input.edits.empty(), "a sound file is accepted");
  require_no_internal_error();
  return 0;
}
