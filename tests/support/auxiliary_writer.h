// Writes small Auxiliary files and data files for tests, without the program's own file code.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace yarv::test::aux {

// The fields of one record, after the blank tag.
class Fields {
 public:
  Fields& integer(int value);  // also a logical
  Fields& integers(const std::vector<int>& values);
  Fields& letter(char value);
  Fields& text(std::string_view value, std::size_t width);
  operator std::string() const { return bytes_; }

 private:
  std::string bytes_ = "    ";
};

using Records = std::vector<std::string>;

void write_records(const std::string& name, const Records& records);
std::string key_record(std::string_view code);

// A header of strings (width above 0) or of integers.
struct Header {
  std::vector<std::string> strings{};
  int width = 0;
  std::vector<int> integers{};  // column by column
  int rows = 0;
  int columns = 1;
};

Header strings(std::vector<std::string> values, int width = 12);
Header letters(std::string_view values);
Header integers(std::vector<int> values);
Header matrix(int rows, int columns, std::vector<int> values);

using Headers = std::map<std::string, Header>;

// Each header must fit one record.
void write_headers(const std::string& name, const Headers& headers);

}  // namespace yarv::test::aux
