// The fixture of the tests of records and whole headers: files are made and inspected byte by byte.
#pragma once

#include "tests/files/real_array_fixture.h"

namespace yarv::test::header_files {

using namespace real_arrays;

inline std::string description(std::string_view type, std::initializer_list<int> sizes,
                               std::string_view storage = "FULL", std::string_view long_name = "") {
  return concat("    ", type, storage, padded(long_name, 70), words({static_cast<int>(sizes.size())}), words(sizes));
}

// A 1 x 1 integer matrix with the value 7 under a version-2 header.
inline Records version_2_header(const std::string& name) {
  return {padded(name, 4),
          description("02", {2}, "FULL", "title"),
          tagged_words({5, static_cast<int>(name.size()), 5, 12, 12, 12}),
          tagged_words({1, 2, 0, 0}),
          tagged_words({0, 1}),
          "    " + name,
          "    2IFULL" + words({2, 1, 1}),
          "    title",
          tagged_words({4}),
          tagged_words({1, 1, 1, 1, 1, 1, 1, 7})};
}

class HeaderFileTest : public RealArrayTest {
 protected:
  HeaderFileTest() { qvseha("off", status); }

  template <class Action>
  Records written_by(const Action& action) {
    with_file("new", action);
    return records_of("a.har");
  }

  // Runs the action on a file of these records, with a clean terminal, and returns the status it leaves.
  template <class Action>
  std::string outcome(const Records& records, const Action& action) {
    write_records("a.har", records);
    take_terminal();
    qvbas1::qvinternalerroroccurred = false;
    with_file("old", action);
    return std::string(status.text());
  }

  void put_number(int unit, std::string_view name, int value) {
    putiv(unit, name, std::array{value}, 1, {1, 1}, "title", status);
  }
  int get_number(int unit, std::string_view name) {
    int value = -1;
    getimc(unit, name, {&value, 1}, {1, 1}, {1, 1}, status);
    return value;
  }
};

}  // namespace yarv::test::header_files
