// The records of every binary file: packed little-endian fields between two copies of the record's length.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Opens every record of a file searched by header, except the header records themselves.
inline constexpr std::string_view blank_tag = "    ";

// A record being put together:
//   if (!OutputRecord::tagged().integer(n).reals(values).write(unit, routine)) return;
class OutputRecord {
 public:
  static OutputRecord tagged();  // starts with the blank tag

  OutputRecord& integer(int value);
  OutputRecord& real(float value);
  OutputRecord& logical(bool value);
  OutputRecord& text(std::string_view text);                     // as it stands
  OutputRecord& text(std::string_view text, std::size_t width);  // cut or blank-padded
  OutputRecord& integers(std::span<const int> values);
  OutputRecord& reals(std::span<const float> values);

  std::string_view bytes() const { return bytes_; }
  // True when memory was refused for a field, so that bytes() is short of the record put together.
  bool refused() const { return refused_; }

  // Makes this the file's last record, at the current position. Returns a status value; a record that had no
  // memory to grow in is not written, and gives iostat::allocation_failed.
  [[nodiscard]] int write(int unit) const;

  // The same; a failure is reported through qvwerr with the routine's trace line, and gives false. A record
  // that had no memory to grow in, or a file whose buffer had none, is the routine's allocation failure
  // instead.
  [[nodiscard]] bool write(int unit, const Routine& routine) const;

 private:
  OutputRecord& append(const void* source, std::size_t count);

  std::string bytes_;
  // Set when memory was refused for a field: the fields after it are not added, and the record is not written,
  // so that a writer's lack of memory is its own failure, reported with its trace, and no short record is left.
  bool refused_ = false;
};

// The next record of a unit, taken apart field by field. After a failure (of the read, or of a field that
// the record is too short for) every field is zero or blank, so one test after the last field is enough:
//   InputRecord record(unit);
//   const FixedText<4> tag = record.text(4);
//   const int count = record.integer();
//   if (record.failed(routine)) return;
class InputRecord {
 public:
  static constexpr std::size_t whole = std::numeric_limits<std::size_t>::max();

  // Moves the file past the record, of which only the first at_most bytes are loaded.
  explicit InputRecord(int unit, std::size_t at_most = whole);

  // Takes apart bytes that were read from the unit in another way, with that read's status value.
  InputRecord(int unit, std::string bytes, int status_value)
      : unit_(unit), bytes_(std::move(bytes)), status_value_(status_value) {}

  int integer();
  float real();
  bool logical();
  char character();
  std::string text(std::int64_t width);  // the full width; empty after a failure
  void text(std::span<char> destination);
  void integers(std::span<int> destination);
  void reals(std::span<float> destination);
  void skip(std::int64_t bytes);

  // The loaded bytes not yet taken.
  std::int64_t remaining() const { return static_cast<std::int64_t>(bytes_.size() - taken_); }

  // iostat::ok, iostat::end_of_file when there was no record, or an error. A record that is cut short by
  // the end of the file is an error.
  int status_value() const { return status_value_; }
  bool ok() const { return status_value_ == iostat::ok; }
  bool at_end() const { return status_value_ == iostat::end_of_file; }

  // True after a failure, which it reports through qveofe or qvrerr with the routine's trace line.
  [[nodiscard]] bool failed(const Routine& routine) const;

 private:
  int load(std::size_t at_most);
  const char* take(std::int64_t count);
  void copy_to(void* destination, std::size_t count);

  int unit_;
  std::string bytes_;
  std::size_t taken_ = 0;
  int status_value_;
};

// Passes over one record; returns a status value.
int skip_record(int unit);

// The bytes of the file from its position on: no count read from it can honestly promise more.
std::int64_t bytes_left(int unit);

// Records of a file opened by opdpfn, numbered from 1; a shorter one is blank-padded to the record length.
// Both return a status value.
int write_direct(int unit, int record_number, std::string_view bytes);
int read_direct(int unit, int record_number, std::span<char> bytes);

}  // namespace yarv
