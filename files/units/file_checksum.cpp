/*
 * Folds bytes into a running FNV-1a checksum, formats it as hexadecimal text, and checks a whole
 * open file in fixed-size chunks between two rewinds, each chunk continuing the checksum of the
 * one before.
 */
#include "files/units/file_checksum.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace yarv {

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t checksum) {
  constexpr std::uint64_t prime = 1099511628211ULL;
  for (const char byte : bytes) {
    // Where char is signed, a byte of 0x80 or above would sign-extend without the cast and change
    // the upper 56 bits too.
    checksum ^= static_cast<unsigned char>(byte);
    checksum *= prime;
  }
  return checksum;
}

std::string hexadecimal(std::uint64_t checksum) {
  // Sixteen digits and the terminating null.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(checksum));
  return digits;
}

std::optional<FileChecksum> file_checksum(int unit, Status& status) {
  const Routine routine("FLCSUM", status);
  Connection* const file = connection(unit);
  // The caller opens the file on the unit before it asks: a unit with no file is a fault of the caller.
  if (file == nullptr) {
    routine.internal_error("E-No file on the unit to check");
    return std::nullopt;
  }
  constexpr std::int64_t chunk = 1 << 16;
  std::vector<char> bytes;
  if (!make_work_vector(routine, bytes, chunk)) return std::nullopt;
  FileChecksum found;
  found.bytes = file->size();
  qvrew(unit, status);
  if (routine.failed()) return std::nullopt;
  for (std::int64_t at = 0; at < found.bytes; at += chunk) {
    // The last chunk may be shorter: 70000 bytes are read as 65536, then 4464. An empty file skips
    // the loop and keeps the start value.
    const auto count = static_cast<std::size_t>(std::min(chunk, found.bytes - at));
    if (const int result = file->read(bytes.data(), count); result != iostat::ok) {
      report_failed_read(unit, result, status);
      routine.fail_as_reported();
      return std::nullopt;
    }
    found.checksum = fnv1a(std::string_view(bytes.data(), count), found.checksum);
  }
  qvrew(unit, status);
  if (routine.failed()) return std::nullopt;
  routine.trace();
  return found;
}

}  // namespace yarv
