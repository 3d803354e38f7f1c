#include "files/records/record.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace yarv {
namespace {

// Numbers go between memory and the file as they are.
static_assert(std::endian::native == std::endian::little && sizeof(int) == 4 && sizeof(float) == 4);

constexpr std::int64_t length_bytes = 4;

int form_problem(const Connection* file) {
  if (file == nullptr) return EBADF;
  return file->form() == Connection::Form::unformatted ? iostat::ok : iostat::wrong_form;
}

int seek_direct(Connection* file, int record_number, std::size_t bytes) {
  if (file == nullptr) return EBADF;
  if (file->record_length < 1 || record_number < 1) return EINVAL;
  if (bytes > static_cast<std::size_t>(file->record_length)) return iostat::short_record;
  file->seek(std::int64_t{record_number - 1} * file->record_length);
  return iostat::ok;
}

}  // namespace

OutputRecord OutputRecord::tagged() {
  OutputRecord record;
  record.text(blank_tag);
  return record;
}

OutputRecord& OutputRecord::append(const void* source, std::size_t count) {
  if (count == 0 || refused_) return *this;
  try {
    bytes_.append(static_cast<const char*>(source), count);
  } catch (const std::bad_alloc&) {
    refused_ = true;
  } catch (const std::length_error&) {
    refused_ = true;
  }
  return *this;
}

OutputRecord& OutputRecord::integer(int value) { return append(&value, sizeof value); }
OutputRecord& OutputRecord::real(float value) { return append(&value, sizeof value); }
OutputRecord& OutputRecord::logical(bool value) { return integer(value ? 1 : 0); }
OutputRecord& OutputRecord::text(std::string_view text) { return append(text.data(), text.size()); }

OutputRecord& OutputRecord::text(std::string_view text, std::size_t width) {
  if (text.size() >= width) return this->text(text.substr(0, width));
  this->text(text);
  static constexpr std::string_view blanks = "                                                                ";
  for (std::size_t left = width - text.size(); left > 0;) {
    const std::size_t piece = std::min(left, blanks.size());
    this->text(blanks.substr(0, piece));
    left -= piece;
  }
  return *this;
}

OutputRecord& OutputRecord::integers(std::span<const int> values) {
  return append(values.data(), values.size_bytes());
}

OutputRecord& OutputRecord::reals(std::span<const float> values) {
  return append(values.data(), values.size_bytes());
}

int OutputRecord::write(int unit) const {
  if (refused_) return iostat::allocation_failed;
  Connection* const file = connection(unit);
  if (const int problem = form_problem(file)) return problem;
  if (!file->writable()) return EBADF;
  // A length is an unsigned count of four bytes, but it is kept below 2^31 so that it reads the same as a
  // signed one: the data of a Header Array file is split into records of at most 30000 characters or 8000
  // numbers long before that.
  if (bytes_.size() > static_cast<std::size_t>(machine::max_int)) return EFBIG;
  const auto length = static_cast<std::int32_t>(bytes_.size());
  int result = file->truncate();
  if (result == iostat::ok) result = file->write(&length, length_bytes);
  if (result == iostat::ok) result = file->write(bytes_.data(), bytes_.size());
  if (result == iostat::ok) result = file->write(&length, length_bytes);
  return result;
}

bool OutputRecord::write(int unit, const Routine& routine) const {
  const int result = refused_ ? iostat::allocation_failed : write(unit);
  if (result == iostat::ok) return true;
  if (result == iostat::allocation_failed) {
    fail_allocation(routine);
    return false;
  }
  qvwerr(unit, result, routine.status());
  routine.fail_as_reported();
  return false;
}

InputRecord::InputRecord(int unit, std::size_t at_most) : unit_(unit) {
  note_record_read(unit);
  status_value_ = load(at_most);
}

int InputRecord::load(std::size_t at_most) {
  Connection* const file = connection(unit_);
  if (const int problem = form_problem(file)) return problem;
  const std::int64_t start = file->position();
  const std::int64_t left = file->size() - start;
  if (left <= 0) return iostat::end_of_file;
  if (left < 2 * length_bytes) return iostat::corrupt_record;

  // The length is an unsigned count, but no record of 2^31 bytes or more is ever written (see write), so a
  // length that reads as negative is taken for a damaged record.
  std::int32_t leading = 0;
  if (const int problem = file->read(&leading, length_bytes)) return problem;
  if (leading < 0 || leading > left - 2 * length_bytes) {
    file->seek(start);
    return iostat::corrupt_record;
  }
  // The file holds the record's bytes; should the memory for them be refused, the read fails with the lack of
  // memory as its status, for the reader to report with its own trace line.
  try {
    bytes_.resize(std::min(at_most, static_cast<std::size_t>(leading)));
  } catch (const std::bad_alloc&) {
    file->seek(start);
    return iostat::allocation_failed;
  }
  if (const int problem = file->read(bytes_.data(), bytes_.size())) return problem;

  std::int32_t trailing = 0;
  file->seek(start + length_bytes + leading);
  if (const int problem = file->read(&trailing, length_bytes)) return problem;
  return trailing == leading ? iostat::ok : iostat::corrupt_record;
}

// The next count bytes; null when the record cannot give them.
const char* InputRecord::take(std::int64_t count) {
  if (ok() && (count < 0 || count > remaining())) status_value_ = iostat::short_record;
  if (!ok()) return nullptr;
  const char* const field = bytes_.data() + taken_;
  taken_ += static_cast<std::size_t>(count);
  return field;
}

void InputRecord::copy_to(void* destination, std::size_t count) {
  const char* const field = take(static_cast<std::int64_t>(count));
  if (field != nullptr && count > 0) std::memcpy(destination, field, count);
}

int InputRecord::integer() {
  int value = 0;
  copy_to(&value, sizeof value);
  return value;
}

float InputRecord::real() { return std::bit_cast<float>(integer()); }
bool InputRecord::logical() { return integer() != 0; }

char InputRecord::character() {
  const char* const field = take(1);
  return field != nullptr ? *field : ' ';
}

std::string InputRecord::text(std::int64_t width) {
  const char* const field = take(width);
  return field != nullptr ? std::string(field, static_cast<std::size_t>(width)) : std::string();
}

void InputRecord::text(std::span<char> destination) { copy_to(destination.data(), destination.size()); }
void InputRecord::integers(std::span<int> destination) { copy_to(destination.data(), destination.size_bytes()); }
void InputRecord::reals(std::span<float> destination) { copy_to(destination.data(), destination.size_bytes()); }
void InputRecord::skip(std::int64_t bytes) { take(bytes); }

bool InputRecord::failed(const Routine& routine) const {
  if (ok()) return false;
  report_failed_read(unit_, status_value_, routine.status());
  routine.fail_as_reported();
  return true;
}

int skip_record(int unit) { return InputRecord(unit, 0).status_value(); }

std::int64_t bytes_left(int unit) {
  const Connection* const file = connection(unit);
  return file != nullptr ? std::max<std::int64_t>(0, file->size() - file->position()) : 0;
}

int write_direct(int unit, int record_number, std::string_view bytes) {
  Connection* const file = connection(unit);
  if (const int problem = seek_direct(file, record_number, bytes.size())) return problem;
  // The record is padded to the file's record length in memory; without memory for that, the record is not
  // written, and the lack of memory is the write's status, for the caller to report with its own trace.
  std::string record;
  try {
    record = padded(bytes, static_cast<std::size_t>(file->record_length));
  } catch (const std::bad_alloc&) {
    return iostat::allocation_failed;
  }
  return file->write(record.data(), record.size());
}

int read_direct(int unit, int record_number, std::span<char> bytes) {
  Connection* const file = connection(unit);
  if (const int problem = seek_direct(file, record_number, bytes.size())) return problem;
  return file->read(bytes.data(), bytes.size());
}

}  // namespace yarv
