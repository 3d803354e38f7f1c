// Damages valid real headers and gives them to every reader. Random bytes would hardly ever get past the
// record lengths, so the input is a list of edits: the first byte picks the header, and each further seven
// bytes name a record, a place in it and what happens there.
#include <cstdlib>

#include "frame/common/zgdebg.h"
#include "tests/files/real_array_fixture.h"

namespace yarv::test::real_arrays {
namespace {

const Dimensions7 kShape = sizes({3, 2, 3});

template <class Action>
void on_file(std::string_view status_word, const Action& action) {
  Status status;
  const int unit = new_unit("FUZZ", status);
  if (opflpn(unit, "a.har", status_word, "header", status)) action(unit, status);
  Status closing;
  close_and_free(unit, "keep", closing);
}

std::vector<Records> valid_headers() {
  std::vector<Records> headers;
  const auto add = [&](const auto& write) {
    on_file("new", write);
    headers.push_back(records_of("a.har"));
  };
  ArrayLabels labels = trade_labels();
  labels.arguments.push_back({"COM", 'e', 2, 5});
  for (const char version : {'n', 'a'}) {
    for (const std::size_t step : {1, 4}) {
      qvbas1::writehav2char = version;
      add([&](int unit, Status& status) {
        put7re(unit, "ABCD", counting(kShape, step), ArrayBlock::whole(kShape), &labels, "", false, status);
      });
    }
  }
  zgdebg::debg(216) = true;
  add([](int unit, Status& status) { put7r(unit, "ABCD", counting(kShape), ArrayBlock::whole(kShape), "", false, status); });
  add([](int unit, Status& status) { put7r(unit, "ABCD", {}, ArrayBlock::whole(sizes({2, 0})), "", false, status); });
  add([](int unit, Status& status) { putrv(unit, "ABCD", counting(kShape), 1, {6, 3}, "", status); });
  return headers;
}

void damage(Records& records, std::string_view edit) {
  const auto byte = [&](std::size_t i) { return std::size_t{static_cast<unsigned char>(edit[i])}; };
  const auto chosen = records.begin() + static_cast<std::ptrdiff_t>(byte(0) % records.size());
  const std::size_t place = byte(1) % (chosen->size() + 1);
  switch (byte(2) % 8) {
    case 0: chosen->resize(byte(1)); break;
    case 1: records.insert(chosen, std::string(*chosen)); break;
    case 2:
      if (records.size() > 1) records.erase(chosen);
      break;
    case 3:
    case 4: chosen->replace(place, 1, edit.substr(3, 1)); break;
    default: chosen->replace(place / 4 * 4, 4, edit.substr(3));
  }
}

void read_every_way() {
  constexpr std::int64_t kMostValues = 100000;
  Dimensions7 shape = kShape;
  on_file("old", [&](int unit, Status& status) { shape = grvdet(unit, "ABCD", false, status).sizes; });
  const bool modest = value_count(shape) <= kMostValues;
  if (!modest) shape = kShape;

  // Readers that accept the same file must find the same values.
  std::optional<std::string> accepted;
  const auto read = [&](const auto& reader) {
    std::vector<float> values(static_cast<std::size_t>(value_count(shape)));
    on_file("old", [&](int unit, Status& status) {
      reader(unit, std::span(values), status);
      if (status.failed() || values.empty()) return;
      const std::string bytes(reinterpret_cast<const char*>(values.data()), 4 * values.size());
      if (accepted.value_or(bytes) != bytes) std::abort();
      accepted = bytes;
    });
  };
  const ArrayBlock block = ArrayBlock::whole(shape);
  const ReadOptions labels{.labels_wanted = true};
  read([&](int unit, auto values, Status& status) { fgr7ce(unit, "ABCD", values, block, labels, status); });
  read([&](int unit, auto values, Status& status) { fgtr7c(unit, "ABCD", values, block, true, status); });
  read([&](int unit, auto values, Status& status) { fgr7cess(unit, "ABCD", values, block, {}, labels, status); });
  read([&](int unit, auto values, Status& status) { grvade(unit, "ABCD", values, 1, labels, status); });
  if (!modest) return;
  std::vector<float> slice(9);
  on_file("old", [&](int unit, Status& status) { gtrslc(unit, "ABCD", "food", slice, 1, status); });
}

}  // namespace
}  // namespace yarv::test::real_arrays

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace yarv::test;
  using namespace yarv::test::real_arrays;
  if (size == 0) return 0;
  const Sandbox sandbox;
  static const std::vector<Records> headers = valid_headers();
  Records records = headers[data[0] % headers.size()];
  const std::string_view edits(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (std::size_t at = 0; at + 7 <= edits.size(); at += 7) damage(records, edits.substr(at, 7));
  write_records("a.har", records);
  read_every_way();
  return 0;
}
