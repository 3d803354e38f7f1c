// The 64-bit FNV-1a checksum, by which the program recognises a file that it wrote itself (or a part of one)
// when it reads it back, so that a damaged copy is refused instead of giving other results. A change of any
// one byte always changes it (each step maps the checksum one to one); any other damage goes unseen only by a
// chance of one in 2^64.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

inline constexpr std::uint64_t fnv1a_start = 14695981039346656037ULL;

// The checksum of the bytes, continued from an earlier one.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t checksum = fnv1a_start);

// The checksum in 16 lower-case hexadecimal digits.
std::string hexadecimal(std::uint64_t checksum);

// A whole file: its length and the checksum of all its bytes.
struct FileChecksum {
  std::int64_t bytes = 0;
  std::uint64_t checksum = fnv1a_start;
  bool operator==(const FileChecksum&) const = default;
};

// Every byte of the file open on the unit, from its start; the file is left at its start. Nothing when it
// cannot be read, with the failure reported into the status.
std::optional<FileChecksum> file_checksum(int unit, Status& status);

}  // namespace yarv
