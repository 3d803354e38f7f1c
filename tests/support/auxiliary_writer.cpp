/*
 * Builds binary files of length-framed records in memory and writes each with one call. Fields
 * appends integers, letters and fixed-width text to a byte string and hands that string over as a
 * record. The Header builders only gather values and sizes; write_headers turns each header into
 * three records, key, description and data, and passes them all to write_records.
 */
#include "tests/support/auxiliary_writer.h"

#include <cstdint>
#include <utility>

#include "tests/support/sandbox.h"

namespace yarv::test::aux {
namespace {

// The cast to unsigned keeps the shifts free of sign extension: 258 gives the bytes 2, 1, 0, 0 and
// -1 gives four bytes of 255.
std::string little_endian(int value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8)
    bytes += static_cast<char>(static_cast<std::uint32_t>(value) >> shift);
  return bytes;
}

// The record has a fixed length: 2 + 4 + 70 characters and three 4-byte integers make 88 bytes.
std::string description(std::string_view type, int rows, int columns) {
  return Fields().text(type, 2).text("FULL", 4).text("", 70).integers({2, rows, columns});
}

}  // namespace

Fields& Fields::integer(int value) {
  bytes_ += little_endian(value);
  return *this;
}

Fields& Fields::integers(const std::vector<int>& values) {
  for (const int value : values) integer(value);
  return *this;
}

Fields& Fields::letter(char value) {
  bytes_ += value;
  return *this;
}

Fields& Fields::text(std::string_view value, std::size_t width) {
  std::string field(value);
  // Pads a short value with blanks and cuts a long one, so later fields keep their offsets.
  field.resize(width, ' ');
  bytes_ += field;
  return *this;
}

void write_records(const std::string& name, const Records& records) {
  std::string bytes;
  for (const std::string& record : records) {
    const std::string length = little_endian(static_cast<int>(record.size()));
    bytes += length + record + length;
  }
  write_file(name, bytes);
}

std::string key_record(std::string_view code) { return Fields().text(code, 2); }

Header strings(std::vector<std::string> values, int width) {
  return {.strings = std::move(values), .width = width};
}

Header letters(std::string_view values) {
  Header header{.width = 1};
  for (const char letter : values) header.strings.emplace_back(1, letter);
  return header;
}

Header integers(std::vector<int> values) {
  // Taken before the move below, since a moved-from vector need not keep its size.
  const int rows = static_cast<int>(values.size());
  return matrix(rows, 1, std::move(values));
}

Header matrix(int rows, int columns, std::vector<int> values) {
  return {.integers = std::move(values), .rows = rows, .columns = columns};
}

void write_headers(const std::string& name, const Headers& headers) {
  Records records;
  for (const auto& [key, header] : headers) {
    // A key of one letter gets three blanks; a longer one is cut to four characters.
    records.push_back((key + "    ").substr(0, 4));
    Fields data;
    // The width alone selects the kind of header, so strings need a positive one.
    if (header.width > 0) {
      const int count = static_cast<int>(header.strings.size());
      records.push_back(description("1C", count, header.width));
      data.integers({1, count, count});
      for (const std::string& value : header.strings)
        data.text(value, static_cast<std::size_t>(header.width));
    } else {
      records.push_back(description("2I", header.rows, header.columns));
      data.integers({1, header.rows, header.columns, 1, header.rows, 1, header.columns})
          .integers(header.integers);
    }
    records.push_back(data);
  }
  write_records(name, records);
}

}  // namespace yarv::test::aux
