// Damages files of strings, matrices and special headers, and gives each to the readers of its kind. Real
// arrays have a target of their own.
#include <filesystem>

#include "tests/files/header_file_test.h"
#include "tests/fuzz/damaged_files.h"

namespace yarv::test::fuzz {
namespace {

using header_files::description;

// Every reader is true when it has accepted the file.
struct Sample {
  Records records;
  bool (*read)(const MemoryFile& file);
};

// The verdict comes from get_strings. A refusal by getcvn is ignored, though a crash or an
// internal error in it still ends the run.
bool read_strings(const MemoryFile& file) {
  std::vector<FixedText<4>> room(4);
  file.use("old", "header", [&](int unit, Status& status) { getcvn(unit, "ABCD", room, 2, status); });
  std::vector<std::string> found;
  const auto read = [&](int unit, Status& status) { found = get_strings(unit, "ABCD", status).trimmed_texts(); };
  if (!file.use("old", "header", read)) return false;
  // The lambda writes to found again when it reads the copy, so the first result has to be set
  // aside. A file that cannot be copied skips the comparison and still counts as accepted.
  const std::vector<std::string> original = found;
  if (const MemoryFile copy; copy_header(file, "ABCD", copy)) {
    require(copy.use("old", "header", read) && found == original, "a copy holds the same strings");
  }
  return true;
}

// The room is sized from what hahmd7 finds in the header, so a damaged size reaches the readers
// too. If hahmd7 refuses, the sound matrix's 2 by 3 is used and getimc still gets to judge the
// file.
bool read_integers(const MemoryFile& file) {
  HeaderSizes found;
  const bool sized = file.use("old", "header", [&](int unit, Status& status) {
    found = hahmd7(unit, "ABCD", {.expected_type = 'i'}, status);
  });
  const MatrixSize size = sized ? MatrixSize{found.sizes[0], found.sizes[1]} : MatrixSize{2, 3};
  Agreement<int> readers(static_cast<std::size_t>(size.rows) * size.columns);
  const auto into_vector = [](int unit, auto values, Status& status) { getivn(unit, "ABCD", values, 1, status); };
  if (!readers.add(file, [&](int unit, auto values, Status& status) { getimc(unit, "ABCD", values, size, size, status); })) {
    return false;
  }
  // Once getimc has accepted, a refusal by getivn is a finding. Its room starts filled with 2
  // where getimc's started with 1, so an element left unset by both differs.
  require(readers.add(file, into_vector), "both readers accept a matrix");
  if (const MemoryFile copy; copy_header(file, "ABCD", copy)) require(readers.add(copy, into_vector), "a copy can be read");
  return true;
}

// The calls share one open file, and each runs only while the status is clean, so the first
// refusal ends the sequence.
bool read_special_headers(const MemoryFile& file) {
  return file.use("old", "header", [](int unit, Status& status) {
    FixedText<2> write_type;
    int blanks = 0;
    qvflwt("rd", unit, write_type, status);
    if (!status.failed()) qvflnb("rd", unit, blanks, status);
    if (!status.failed()) rdtmdt(unit, "unformatted", "XXTD", status);
    if (!status.failed()) lsthd2(unit, status);
  });
}

bool show_creation(const MemoryFile& file) {
  return file.use("old", "unformatted", [](int unit, Status& status) { rcrepw(unit, "unformatted", true, status); });
}

// The file is opened twice, so the second pass starts afresh whatever rhmd1h did with its
// position. Both passes must succeed.
bool read_runs(const MemoryFile& file) {
  std::vector<int> integers(4);
  std::vector<float> reals(4);
  const bool sized = file.use("old", "unformatted", [](int unit, Status& status) { rhmd1h(unit, "PAIR", status); });
  const bool read = file.use("old", "unformatted", [&](int unit, Status& status) {
    posfil(unit, "PAIR", status);
    if (!status.failed()) rd1irb(unit, integers, reals, 2, status);
    if (!status.failed()) rd1i1(unit, integers, 1, status);
  });
  return sized && read;
}

bool read_text(const MemoryFile& file) {
  const MemoryFile text;
  bool accepted = false;
  // The outer status is unnamed because the verdict is that of the inner file; accepted stays
  // false if the text file cannot be opened.
  text.use("wro", "formatted", [&](int text_unit, Status&) {
    accepted = file.use("old", "unformatted", [&](int unit, Status& status) {
      qvdt4b({"4btot", text_unit, unit, "CMDF"}, status);
    });
  });
  return accepted;
}

// The data records are made by hand: the writers would need thousands of values to fill several.
std::vector<Sample> sound_files() {
  std::vector<Sample> samples;
  for (const char version : {'a', 'n'}) {
    qvbas1::writehav2char = version;
    const auto header = [](std::string_view type, MatrixSize size, const Records& data) {
      Records records = written_by([&](int unit, Status& status) { writer2ham(unit, "ABCD", type, "", size, status); });
      records.insert(records.end(), data.begin(), data.end());
      return records;
    };
    // Three strings of four characters: the first record counts 2 records to go, 3 strings in all
    // and 2 here; the second counts 1, 3 and 1.
    samples.push_back({header("1C", {3, 4}, {tagged_words({2, 3, 2}) + "one two ", tagged_words({1, 3, 1}) + "last"}),
                       read_strings});
    // Each record holds the count-down, the size 2 by 3, a row range, a column range and the
    // values column by column. The first covers rows 1 to 2 and columns 1 to 2, hence 11, 21, 12,
    // 22, where 21 stands in row 2, column 1.
    samples.push_back({header("2I", {2, 3},
                              {tagged_words({3, 2, 3, 1, 2, 1, 2, 11, 21, 12, 22}),
                               tagged_words({2, 2, 3, 1, 1, 3, 3, 13}), tagged_words({1, 2, 3, 2, 2, 3, 3, 23})}),
                       read_integers});
  }
  samples.push_back({{"XXWT", description("1C", {1, 2}), tagged_words({1, 1, 1}) + "ha", "XXNB",
                      description("2I", {1, 1}), tagged_words({1, 1, 1, 1, 1, 1, 1, 4}), "XXTD",
                      description("1C", {1, 40}), tagged_words({1, 1, 1}) + padded("at noon", 40)},
                     read_special_headers});
  for (const std::string_view type : {"header", "unformatted"}) {
    samples.push_back({written_by([&](int unit, Status& status) { wrcref(unit, "MAKER", type, status); }), show_creation});
  }
  samples.push_back({{"PAIR", tagged_words({3, 3, 1, 7, 8}), tagged_words({2, 3, 1, 7, 8}),
                      tagged_words({1, 3, 1, 7, 8}), words({2, 2, 1, 9}), words({1, 2, 1, 9})},
                     read_runs});
  samples.push_back({{"CMDF", tagged_words({2, 4}), "    one ", "    two "}, read_text});
  return samples;
}

// An empty header in the other compilers' record format, with length fields of one and of two bytes.
std::string foreign_file() {
  return concat("\xFD\x10", "ABCD", "\x14\x71\x01", description("1C", {0, 1}), "\x01\x79\x40",
                tagged_words({1, 0, 0}), "\x44");
}

// The converted copy needs a real directory, which can be removed only if the copy has gone.
bool read_converted(const Input& input) {
  // Static because TEMP is changed below: on a later call temp_directory_path could pick up the
  // directory already removed.
  static const std::string pattern = std::filesystem::temp_directory_path() / "yarv-XXXXXX";
  // mkdtemp overwrites the X's in place, so each call needs its own copy of the pattern.
  std::string directory = pattern;
  require(mkdtemp(directory.data()) != nullptr, "a temporary directory can be made");
  setenv("TEMP", directory.c_str(), 1);
  qvsclf(true, false);
  const MemoryFile file(input.damaged(foreign_file()));
  const bool accepted = file.use("old", "header", [](int unit, Status& status) { lsthd2(unit, status); });
  // rmdir refuses a directory that is not empty, so a leftover file makes this fail.
  require(rmdir(directory.c_str()) == 0, "no converted copy stays behind");
  return accepted;
}

// Most inputs keep the framing sound, because little lies behind a broken one.
bool read_damaged(const std::vector<Sample>& samples, const Input& input) {
  // 255 leaves 15 modulo 16, so it takes nothing from the treatments that break the framing: 1,
  // 17, 33 and so on.
  if (input.treatment == 255) return read_converted(input);
  // Adding a sample changes the remainder, so stored inputs may then select a different one.
  const Sample& sample = samples[input.sample % samples.size()];
  const bool break_framing = input.treatment % 16 == 1;
  // Framing after the damage gives the edited records matching lengths; framing before it exposes
  // the lengths to the edits.
  return sample.read(MemoryFile(break_framing ? input.damaged(framed(sample.records)) : framed(input.damaged(sample.records))));
}

}  // namespace
}  // namespace yarv::test::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarv::test::fuzz;
  // The state is reset before the sound files are written, and they are made only once.
  static const std::vector<Sample> samples = (start_afresh(), sound_files());
  // Needed on the first call too, since sound_files leaves writehav2char at 'n'.
  start_afresh();
  const Input input(data, size);
  // Inputs shorter than nine bytes, two to choose and seven for an edit, carry no edits and so
  // must be accepted.
  require(read_damaged(samples, input) || !input.edits.empty(), "a sound file is accepted");
  require_no_internal_error();
  return 0;
}
