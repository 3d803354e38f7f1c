// Checksums of the headers of the files that the program writes for its own later runs (Equations,
// Environment and LU files), so that a damaged copy is refused instead of giving other results.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv {

// The header, last on such a file, that holds the checksums of all the headers before it. Like the other
// headers that begin "XX" it describes the file itself.
inline constexpr std::string_view checksum_header = "XXCS";

// One header of a file with the 64-bit FNV-1a checksum of its records (its header record, description and
// data records: each record's length and bytes, in file order).
struct HeaderChecksum {
  std::string header;  // the header record's four characters
  std::uint64_t checksum = 0;
};

// The entry of a header on XXCS: its four characters and the checksum in 16 hexadecimal digits.
inline constexpr int checksum_entry_length = 20;
std::string checksum_entry(const HeaderChecksum& header);

// Appends XXCS to a file being written, with the checksums of every header on it so far.
void write_header_checksums(int unit, Status& status);

// Checks every header of a file opened for reading against its XXCS. A file without XXCS (written before
// files carried one) is accepted with a warning. A header that differs from what was written, or a file
// that cannot be read to its end, is the file's damage: a message naming the file (described as `kind`,
// such as "Equations") and the header, and the status "E-Damaged <kind> file". The file is left at its start.
void check_header_checksums(int unit, std::string_view kind, Status& status);

// The same for a file whose reader has a message of its own for its damage: `refuse` is given the lines that
// say where the damage is, and fails the routine.
using DamagedFileRefusal = std::function<void(const Routine&, std::span<const std::string> where)>;
void check_header_checksums_with(int unit, std::string_view kind, const DamagedFileRefusal& refuse, Status& status);

}  // namespace yarv
