// Helpers for the tests of real arrays, which look at the bytes of a file without the program's own readers.
#pragma once

#include <bit>
#include <cstring>
#include <numeric>

#include "files/files.h"
#include "tests/support/run_test.h"

namespace yarv::test::real_arrays {

using Records = std::vector<std::string>;

inline Dimensions7 sizes(std::initializer_list<int> leading) {
  Dimensions7 all = kOnes7;
  std::copy(leading.begin(), leading.end(), all.begin());
  return all;
}

// 1, 2, 3, ...; with a step above 1 only every step-th value is kept and the others are zero.
inline std::vector<float> counting(const Dimensions7& shape, std::size_t step = 1) {
  std::vector<float> values(static_cast<std::size_t>(value_count(shape)));
  for (std::size_t i = 0; i < values.size(); i += step) values[i] = static_cast<float>(i + 1);
  return values;
}

inline std::string words(std::initializer_list<int> numbers) {
  return {reinterpret_cast<const char*>(std::data(numbers)), 4 * numbers.size()};
}
inline std::string tagged_words(std::initializer_list<int> numbers) { return "    " + words(numbers); }
inline int bits(float value) { return std::bit_cast<int>(value); }

inline Records split_into_records(const std::string& bytes) {
  Records records;
  for (std::size_t at = 0; at < bytes.size(); at += records.back().size() + 8) {
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data() + at, 4);
    records.push_back(bytes.substr(at + 4, length));
  }
  return records;
}

inline std::string framed(const Records& records) {
  std::string bytes;
  for (const std::string& record : records) {
    const std::string length = words({static_cast<int>(record.size())});
    bytes += length + record + length;
  }
  return bytes;
}

inline Records records_of(const std::string& name) { return split_into_records(read_file(name)); }
inline void write_records(const std::string& name, const Records& records) { write_file(name, framed(records)); }

// REG x COM x REG, of sizes 3, 2 and 3.
inline ArrayLabels trade_labels() {
  return {.coefficient = "TRADE",
          .arguments = {{"REG", 'k', 0, 1}, {"COM", 'k', 0, 4}, {"reg", 'k', 0, 1}},
          .stel = {"USA", "EU", "ROW", "food", "mnfc"}};
}

class RealArrayTest : public RunTest {
 protected:
  int open_binary(std::string_view name, std::string_view status_word, std::string_view type = "header") {
    const QuietOpenings quiet;
    const int unit = new_unit("TEST", status);
    EXPECT_TRUE(opflpn(unit, name, status_word, type, status)) << terminal();
    return unit;
  }

  // Runs `action` on the unit of the file a.har, from a clean status.
  template <class Action>
  void with_file(std::string_view status_word, const Action& action) {
    status.clear();
    const int unit = open_binary("a.har", status_word);
    action(unit);
    Status closing;
    close_and_free(unit, "keep", closing);
  }

  // Makes a.har hold just the header ABCD, and returns its records.
  Records write(const Dimensions7& shape, const std::vector<float>& values, const ArrayLabels* labels = nullptr) {
    with_file("new", [&](int unit) {
      put7re(unit, "ABCD", values, ArrayBlock::whole(shape), labels, "long name", false, status);
    });
    return records_of("a.har");
  }

  enum class Reader { block, mapped, vector };
  static constexpr std::array kReaders{Reader::block, Reader::mapped, Reader::vector};

  // Reads the header ABCD; `header` receives its details.
  std::vector<float> read(Reader reader, const Dimensions7& shape) {
    std::vector<float> values(static_cast<std::size_t>(value_count(shape)), -1.0f);
    const ArrayBlock block = ArrayBlock::whole(shape);
    const ReadOptions options{.labels_wanted = true};
    with_file("old", [&](int unit) {
      header = reader == Reader::block    ? fgr7ce(unit, "ABCD", values, block, options, status)
               : reader == Reader::mapped ? fgr7cess(unit, "ABCD", values, block, {}, options, status)
                                          : grvade(unit, "ABCD", values, 1, options, status);
    });
    return values;
  }

  RealHeader header;
};

}  // namespace yarv::test::real_arrays
