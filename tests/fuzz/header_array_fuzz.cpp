// Gives every reader of Header Array files a damaged file. Random bytes alone seldom get past the record
// framing, so most inputs are taken as changes to a sound file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/files.h"
#include "tests/support/sandbox.h"

namespace {

using namespace yarv;

constexpr std::array<std::string_view, 6> kHeaders{"TEXT", "INTS", "REAL", "FULL", "THIN", "LongHeader"};

std::string sound_file() {
  Status status;
  const int unit = new_unit("SOUND", status);
  opflpn(unit, "sound.har", "new", "header", status);
  qvbas1::writehav2char = 'y';
  const ArrayBlock block = ArrayBlock::whole({3, 2, 1, 1, 1, 1, 1});
  const ArrayLabels labels{.coefficient = "FLOW",
                           .arguments = {{"REG", 'k', 0, 1}, {"COM", 'k', 0, 4}},
                           .stel = {"a", "b", "c", "d", "e"}};
  const std::array<float, 6> full{1, 2, 3, 4, 5, 6};
  const std::array<float, 6> thin{0, 0, 3, 0, 0, 0};
  put_strings(unit, "TEXT", labels.stel, 3, "", status);
  putiv(unit, "INTS", std::array{1, 2, 3, 4}, 1, {2, 2}, "", status);
  putrv(unit, "REAL", full, 1, {3, 2}, "", status);
  put7re(unit, "FULL", full, block, &labels, "", false, status);
  put7r(unit, "THIN", thin, block, "", false, status);
  put7re(unit, "LongHeader", thin, block, &labels, "", false, status);
  close_and_free(unit, "keep", status);
  return test::read_file("sound.har");
}

// Each three bytes of the changes put one byte at a place in the file.
std::string damaged(std::string file, std::string_view changes) {
  for (std::size_t at = 0; at + 3 <= changes.size(); at += 3) {
    std::uint16_t place = 0;
    std::memcpy(&place, changes.data() + at, 2);
    file[place % file.size()] = changes[at + 2];
  }
  return file;
}

void read_in_every_way(int unit, int copy_unit, std::string_view header) {
  std::vector<int> integers(24);
  std::vector<float> reals(24);
  std::vector<FixedText<12>> texts(6);
  const ArrayBlock block = ArrayBlock::whole({3, 2, 1, 1, 1, 1, 1});
  const auto attempt = [&](const auto& read) {
    Status status;
    qvrew(unit, status);
    read(status);
  };
  attempt([&](Status& s) { getcvn(unit, header, texts, 1, s); });
  attempt([&](Status& s) { get_strings(unit, header, s); });
  attempt([&](Status& s) { getivn(unit, header, integers, 2, s); });
  attempt([&](Status& s) { getrsc(unit, header, reals, {{6, 4}, 2, 2}, {3, 2}, s); });
  attempt([&](Status& s) { grvade(unit, header, reals, 2, {.labels_wanted = true}, s); });
  attempt([&](Status& s) { fgr7ce(unit, header, reals, block, {.labels_wanted = true}, s); });
  attempt([&](Status& s) { fgr7cess(unit, header, reals, block, {}, {.labels_wanted = true}, s); });

  // These two hold the whole array in memory, and a sparse one may honestly be far larger than its file.
  Status sizing;
  qvrew(unit, sizing);
  if (hahmd1(unit, header, sizing) > 100000) return;
  attempt([&](Status& s) { gtrslc(unit, header, "b", reals, 1, s); });
  attempt([&](Status& s) { qvtrhd(unit, header, copy_unit, s); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const test::Sandbox sandbox;
  static const std::string sound = sound_file();
  // The first byte chooses the header to read, and whether the rest is changes or the file itself.
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  test::write_file("input.har", data[0] >= 240 ? std::string(rest) : damaged(sound, rest));
  qvbas1::writehav2char = 'y';
  qvsclf(true, false);
  qvseci(false);
  Status status;
  const int unit = new_unit("INPUT", status);
  const int copy_unit = new_unit("COPY", status);
  if (opflpn(copy_unit, "copy.har", "new", "header", status) &&
      opflpn(unit, "input.har", "old", "header", status)) {
    read_in_every_way(unit, copy_unit, kHeaders[data[0] % kHeaders.size()]);
    rcrepw(unit, "header", true, status);
    clseq(unit, "keep", status);
  }
  return 0;
}
