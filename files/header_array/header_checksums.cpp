#include "files/header_array/header_checksums.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "files/arrays/header_readers.h"
#include "files/arrays/header_writers.h"
#include "files/header_array/damaged_file.h"
#include "files/header_array/header_sizes.h"
#include "files/records/record.h"
#include "files/units/file_checksum.h"

namespace yarv {
namespace {

// By the blank tag rule every record but a header record begins with four blanks.
bool is_header_record(std::string_view record) {
  return !record.empty() && !is_blank(record.substr(0, std::min<std::size_t>(record.size(), 4)));
}

// What reading a file from its start to its end found.
struct FileHeaders {
  std::vector<HeaderChecksum> headers;  // in file order, up to XXCS
  bool with_checksums = false;          // XXCS was found
  int after_checksums = 0;              // headers after XXCS
  int failure = iostat::ok;             // a record that could not be read
  std::int64_t failure_at = 0;          // its first byte, counted from 0
};

// The list of the headers and the bytes of each record are held in memory: no memory for them is this
// routine's own allocation failure, as no memory for a record to be read into is.
FileHeaders read_headers(int unit, Status& status) {
  const Routine routine("HEADERS", status);
  FileHeaders found;
  qvrew(unit, status);
  if (routine.failed()) return found;
  HeaderChecksum* current = nullptr;
  with_work_arrays(routine, [&] {
    while (true) {
      const Connection* file = connection(unit);
      const std::int64_t at = file == nullptr ? 0 : file->position();
      InputRecord record(unit);
      if (record.at_end()) break;
      // A record that had no memory to be read into is a lack of memory, not a file that cannot be read
      // through (for the writer of the checksums a fault of the program) nor a damaged one (for their check).
      if (record.status_value() == iostat::allocation_failed) return fail_allocation(routine);
      if (!record.ok()) {
        found.failure = record.status_value();
        found.failure_at = at;
        break;
      }
      const std::string bytes = record.text(record.remaining());
      if (is_header_record(bytes)) {
        const std::string name = bytes.substr(0, std::min<std::size_t>(bytes.size(), 4));
        if (found.with_checksums) {
          ++found.after_checksums;
        } else if (name == checksum_header && bytes.size() == 4) {
          found.with_checksums = true;
        } else {
          current = &found.headers.emplace_back(HeaderChecksum{name, fnv1a_start});
        }
      }
      if (found.with_checksums) continue;
      // Records before the first header count with it: there are none on a sound file.
      if (current == nullptr) current = &found.headers.emplace_back(HeaderChecksum{"", fnv1a_start});
      const auto length = static_cast<std::uint32_t>(bytes.size());
      const char length_bytes[4] = {static_cast<char>(length & 0xff), static_cast<char>((length >> 8) & 0xff),
                                    static_cast<char>((length >> 16) & 0xff),
                                    static_cast<char>(length >> 24)};
      current->checksum = fnv1a(bytes, fnv1a(std::string_view(length_bytes, 4), current->checksum));
    }
  });
  return found;
}

// How the file's damage is told: by the reader's own refusal, or as that of a file of its kind.
struct Refusal {
  std::string_view kind;
  int unit = 0;
  const DamagedFileRefusal* own = nullptr;
};

void refuse(const Refusal& refusal, const Routine& routine, std::initializer_list<std::string> where) {
  if (refusal.own != nullptr) {
    const std::vector<std::string> lines(where);
    (*refusal.own)(routine, lines);
    // Every caller's refusal fails the routine; one that did not would let the damaged file be read on.
    if (!routine.status().failed()) routine.internal_error("E-Damaged file not refused");
    return;
  }
  refuse_damaged_file(routine, refusal.unit, refusal.kind, where, concat("E-Damaged ", refusal.kind, " file"));
}

// "'NONZ' (header 34 of the file)".
std::string named(const std::vector<HeaderChecksum>& headers, std::size_t index) {
  return concat("'", printable(headers[index].header), "' (header ", std::to_string(index + 1), " of the file)");
}

}  // namespace

std::string checksum_entry(const HeaderChecksum& header) {
  return padded(header.header, 4) + hexadecimal(header.checksum);
}

void write_header_checksums(int unit, Status& status) {
  const Routine routine("WRHDCS", status);
  const FileHeaders found = read_headers(unit, status);
  if (routine.failed()) return;
  // The checksums are appended once, to a file that this run is writing: one that it cannot read through,
  // or that holds them already, is a fault of the program.
  if (found.failure != iostat::ok || found.with_checksums) {
    return routine.internal_error("E-Checksums of a file that cannot be read or has them");
  }
  // The entries are texts made in memory: no memory for them is this routine's own allocation failure.
  with_work_arrays(routine, [&] {
    std::vector<std::string> entries;
    for (const HeaderChecksum& header : found.headers) entries.push_back(checksum_entry(header));
    put_strings(unit, checksum_header, entries, checksum_entry_length,
                "Checksums of the headers above (header, FNV-1a of its records)", status);
  });
  routine.trace();
}

namespace {

void check_checksums(const Refusal& refusal, Status& status) {
  const Routine routine("CHHDCS", status);
  const int unit = refusal.unit;
  const std::string_view kind = refusal.kind;
  const FileHeaders found = read_headers(unit, status);
  if (routine.failed()) return;
  // The entries read back and compared, the description of their header and the lines of a refusal are made
  // in memory: no memory for any of them is this routine's own allocation failure, not damage to the file.
  with_work_arrays(routine, [&] {
    const std::size_t count = found.headers.size();
    if (found.failure != iostat::ok) {
      return refuse(refusal, routine,
                    {concat("Its record at byte ", std::to_string(found.failure_at), " cannot be read,"),
                     count == 0 ? std::string("before its first header.")
                                : concat("in header ", named(found.headers, count - 1), ".")});
    }
    if (!found.with_checksums) {
      routine.say(R"(\n \%\%WARNING. The %t file '%t')", kind, file_name_of(unit));
      routine.say("   carries no checksums of its headers (an older program wrote it),");
      routine.say("   so damage to it cannot be detected.");
      if (routine.failed()) return;
      count_warning();
      return qvrew(unit, status);
    }
    if (found.after_checksums > 0) {
      return refuse(refusal, routine,
                    {concat("It has headers after its checksums (header '", checksum_header, "').")});
    }
    // Only a damaged description or data record of XXCS fails here, after the whole file was read: the
    // reader's own report is followed by where the damage is.
    const std::string checksums = concat("Its checksums (header '", checksum_header, "', the last)");
    const std::optional<Description> description = fndarr(unit, checksum_header, status);
    // A read that found no memory has said so, and that is the check's failure; any other is the damage.
    if (lacks_memory(status)) return routine.fail_as_reported();
    if (status.failed()) {
      status.clear();
      return refuse(refusal, routine, {concat(checksums, " cannot be read.")});
    }
    if (!description || description->type != "1C" || description->sizes[0] != std::ssize(found.headers) ||
        description->sizes[1] != checksum_entry_length) {
      return refuse(refusal, routine,
                    {concat(checksums, " do not describe its ", std::to_string(count), " other headers.")});
    }
    TextArray entries(std::max<std::int64_t>(std::ssize(found.headers), 1), checksum_entry_length);
    getcvc(unit, checksum_header, entries, 1, static_cast<int>(count), checksum_entry_length, status);
    if (lacks_memory(status)) return routine.fail_as_reported();
    if (status.failed()) {
      status.clear();
      return refuse(refusal, routine, {concat(checksums, " cannot be read.")});
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view entry = entries[static_cast<std::int64_t>(i)];
      if (entry == checksum_entry(found.headers[i])) continue;
      const std::string_view written = entry.substr(0, 4);
      if (written != padded(found.headers[i].header, 4)) {
        return refuse(refusal, routine,
                      {concat("Header ", named(found.headers, i)),
                       concat("stands where header '", printable(written), "' was written.")});
      }
      return refuse(refusal, routine,
                    {concat("Header ", named(found.headers, i)), "is not as it was written."});
    }
    qvrew(unit, status);
  });
  routine.trace();
}

}  // namespace

void check_header_checksums(int unit, std::string_view kind, Status& status) {
  check_checksums(Refusal{kind, unit}, status);
}

void check_header_checksums_with(int unit, std::string_view kind, const DamagedFileRefusal& refuse, Status& status) {
  check_checksums(Refusal{kind, unit, &refuse}, status);
}

}  // namespace yarv
