#include "files/header_array/header_sizes.h"

#include <algorithm>

#include "files/header_array/damaged_file.h"
#include "files/header_array/find_header.h"
#include "files/header_array/size_texts.h"
#include "files/header_array/special_headers.h"
#include "files/internal/read_failure.h"
#include "files/records/checker.h"
#include "files/records/record.h"
#include "files/records/vector_records.h"

namespace yarv {
namespace {

// A header name here carries no declared length to decide whether long headers are allowed: one asked for by
// name is asked for under its full name, which may be long, so only the header just found (asked for blank, as
// by hahmd0 on a file standing after a header record) must be one of four characters.
std::optional<Description> read_description(int unit, std::string_view header, const Routine& routine) {
  const Description description = rdr2hav2(unit, header, {.long_headers = !is_blank(header)}, routine.status());
  if (routine.failed() || !file_holds_data(unit, description, routine)) return std::nullopt;
  return description;
}

char type_letter(const Description& description) {
  if (description.type == "1C") return 'c';
  return description.type == "2I" ? 'i' : 'r';
}

std::string_view kind_name(char letter) {
  switch (letter) {
    case 'r': return "real";
    case 'i': return "integer";
    case 'c': return "character";
    default: return {};
  }
}

// The sizes of 2 or more in their order, followed by ones, and how many there are.
std::pair<Dimensions7, int> without_ones(const Dimensions7& sizes) {
  Dimensions7 kept{1, 1, 1, 1, 1, 1, 1};
  const auto end = std::copy_if(sizes.begin(), sizes.end(), kept.begin(), [](int size) { return size >= 2; });
  return {kept, static_cast<int>(end - kept.begin())};
}

bool is_empty(const Dimensions7& sizes) { return std::find(sizes.begin(), sizes.end(), 0) != sizes.end(); }

}  // namespace

bool file_holds_data(int unit, const Description& description, const Routine& routine) {
  const int element_bytes = description.type == "1C" ? description.sizes[1] : 4;
  if (description.storage != "FULL" || description.total() * element_bytes <= bytes_left(unit)) return true;
  qveofe(unit, routine.status());
  routine.fail_as_reported();
  return false;
}

namespace {

HeaderSizes header_sizes(int unit, std::string_view header, const SizeQuery& query, const Routine& routine) {
  Status& status = routine.status();
  if (query.find && !find_needed_header(unit, header, routine)) return {};
  // The description reader has made sure that a 1C header has two dimensions (its code E 3 230).
  const std::optional<Description> description = read_description(unit, header, routine);
  if (!description) return {};
  if (query.backspace) qvbsp(unit, description->records() + 1, status);
  if (routine.failed()) return {};
  const char letter = type_letter(*description);
  if (query.expected_type != ' ' && !qvcdt(query.expected_type, letter, status)) {
    if (!routine.failed()) routine.fail("E-Unexpected data type");
    return {};
  }
  return {letter, description->ndim, description->sizes, static_cast<int>(description->total())};
}

std::optional<Description> found_array(int unit, std::string_view header, const Routine& routine) {
  Status& status = routine.status();
  if (is_blank(header)) {
    routine.fail("E-HEADER CANNOT BE ALL BLANKS");
    return std::nullopt;
  }
  const bool found = ps4bfs(unit, header, status);
  if (routine.failed() || !found) return std::nullopt;
  std::optional<Description> description = read_description(unit, header, routine);
  if (!description) return std::nullopt;
  // The description reader has refused a storage method other than FULL and sizes of the wrong sign for a
  // header of type 2I, 2R or 1C, with its own codes: only the types that it accepts and this routine does not
  // remain to be refused here.
  if (description->type == "RE" || description->type == "RL") {
    routine.fail("E-UNEXPECTED DATA TYPE");
    return std::nullopt;
  }
  qvbsp(unit, description->records(), status);
  if (routine.failed()) return std::nullopt;
  return description;
}

}  // namespace

// The description with its long name and the messages on the way are held in memory: a lack of memory for any
// of them is this routine's own allocation failure, reported under its name, and not an end of the run past
// its trace. The entries write their own trace lines within a guard too.
HeaderSizes hahmd7(int unit, std::string_view header, const SizeQuery& query, Status& status) {
  const Routine routine("HAHMD7", status);
  HeaderSizes sizes;
  with_work_arrays(routine, [&] {
    sizes = header_sizes(unit, header, query, routine);
    routine.trace();
  });
  return sizes;
}

int hahmd1(int unit, std::string_view header, Status& status) {
  const int total = hahmd7(unit, header, {}, status).total;
  trace_entry("HAHMD1", status);
  return total;
}

int hahmd0(int unit, Status& status) {
  const int total = hahmd7(unit, "", {.find = false}, status).total;
  trace_entry("HAHMD0", status);
  return total;
}

// The description, as in hahmd7. It is handed back as it was found, not copied: a copy of its long name would
// be memory asked for past the guard.
std::optional<Description> fndarr(int unit, std::string_view header, Status& status) {
  const Routine routine("FNDARR", status);
  std::optional<Description> description;
  with_work_arrays(routine, [&] {
    description = found_array(unit, header, routine);
    routine.trace();
  });
  if (status.failed()) return std::nullopt;
  return description;
}

// The report of a count that the file cannot hold, which names the file, is made in memory: a lack of memory
// for it is this routine's own allocation failure, reported under its name, and not an end of the run past
// its trace.
int rhmd1v2(int unit, bool tagged, bool backspace, Status& status) {
  const Routine routine("RHMD1V2", status);
  int size = 0;
  with_work_arrays(routine, [&] {
    const std::int64_t bytes = bytes_left(unit);
    InputRecord record(unit, 12);
    // The tag is passed over, not kept in a buffer of the library's: nothing here or after the call reads it.
    record.skip(tagged ? 4 : 0);
    const int krec = record.integer();
    size = record.integer();
    // The count is the file's: more values than bytes left is its damage.
    const Checker check = Checker::of_file(routine);
    if (record.failed(routine) || !check.at_most(0, size, "E 1 210") ||
        !check.at_most(size, bytes, "E 1 220")) {
      return;
    }
    if (backspace) {
      qvbsp(unit, 1, status);
    } else if (krec >= 2) {
      (tagged ? skarb : skar)(unit, 1, status);
    }
    routine.trace();
  });
  return status.failed() ? 0 : size;
}

int rhmd1(int unit, bool tagged, Status& status) {
  const int size = rhmd1v2(unit, tagged, false, status);
  trace_entry("RHMD1", status);
  return size;
}

// The message of a missing header, which names the file, is made in memory: a lack of memory for it is this
// routine's own allocation failure, reported under its name, and not an end of the run past its trace.
int rhmdv2(int unit, std::string_view write_type, std::string_view header, bool must_exist, Status& status) {
  const Routine routine("RHMDV2", status);
  int total = -1;
  with_work_arrays(routine, [&] {
    const bool found = ps4bfs(unit, header, status);
    if (routine.failed()) return;
    if (!found) {
      // A header that the file must have and lacks is the file's fault, not the program's.
      if (must_exist) {
        refuse_damaged_file(routine, unit, "", {concat("Header \"", printable(header), "\" not found.")},
                            "E-Header not found");
      }
      return;
    }
    if (write_type != "ha" && write_type != "4b") {
      return routine.internal_error({"E-Unexpected ReadStyle:", write_type});
    }
    total = write_type == "ha" ? hahmd0(unit, status) : rhmd1(unit, true, status);
    routine.trace();
  });
  return status.failed() ? -1 : total;
}

// Its lines on an error are made in memory, as in rhmdv2.
int rhmd1h(int unit, std::string_view header, Status& status) {
  const Routine routine("RHMD1H", status);
  int total = -1;
  with_work_arrays(routine, [&] {
    FixedText<2> write_type;
    qvflwt("rd", unit, write_type, status);
    if (!status.failed()) total = rhmdv2(unit, write_type, header, true, status);
    // Through the line writer, like every other line, so that the LOG holds it as the terminal does.
    if (status.failed()) terminal_line(concat("Header is ", header));
    routine.trace();
  });
  return status.failed() ? -1 : total;
}

namespace {

SizeMatch size_match(const Dimensions7& expected, int ndim, const Dimensions7& found, std::string_view what,
                     const Routine& routine) {
  Status& status = routine.status();
  // The caller's sizes are compared as ones beyond ndim on a copy, and not set so in its array: every caller
  // holds ones there already or does not read them again. An ndim outside 0 to 7, which no caller passes, is
  // taken as the nearest of them rather than let the fill run outside the seven sizes.
  Dimensions7 on_file = found;
  std::fill(on_file.begin() + std::clamp(ndim, 0, 7), on_file.end(), 1);
  if (on_file == expected) return {.same_up_to_ones = true, .exact = true};

  // A size of 0 is not a size of 1: an array with no values cannot stand for one that has some.
  const auto [wanted, wanted_ndim] = without_ones(expected);
  if (without_ones(on_file).first == wanted && is_empty(on_file) == is_empty(expected)) {
    return {.same_up_to_ones = true};
  }
  // An expected array with no values is shown with all its sizes, the zeros included: without them its text
  // would not show why it differs from the one found.
  int all_ndim = -1;
  const std::string expected_text = is_empty(expected) ? qvcxsz2(all_ndim, expected) : qvcxsz(wanted_ndim, wanted, status);
  const std::string found_text = qvcxsz(ndim, on_file, status);
  routine.say(R"(\n Expecting %t of size %s but found\x)", what, expected_text);
  routine.say(R"(     %t of size %s on the file.\x)", what, found_text);
  return {};
}

}  // namespace

// The size texts and the message are made in memory: a lack of memory for them is this routine's own
// allocation failure, reported under its name, and not an end of the run past its trace.
SizeMatch qvchmd2(const Dimensions7& expected, int ndim, const Dimensions7& found, std::string_view what,
                  Status& status) {
  const Routine routine("QVCHMD2", status);
  SizeMatch match;
  with_work_arrays(routine, [&] {
    match = size_match(expected, ndim, found, what, routine);
    routine.trace();
  });
  return status.failed() ? SizeMatch{} : match;
}

SizeMatch qvchmd(const Dimensions7& expected, int ndim, const Dimensions7& found, Status& status) {
  const SizeMatch match = qvchmd2(expected, ndim, found, "data", status);
  trace_entry("QVCHMD", status);
  return match;
}

bool qvcdt(char expected, char found, Status& status) {
  const Routine routine("QVCDT", status);
  if (kind_name(expected).empty() || kind_name(found).empty()) {
    routine.internal_error(kind_name(expected).empty() ? "E-Unexpected EXTP" : "E-Unexpected NEWTP");
    return false;
  }
  if (expected == found) return true;
  // The message is made of strings: a lack of memory for one is this check's own allocation failure, reported
  // under its name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] {
    routine.say(R"( \nExpected %t data but found %t data on the file.)", kind_name(expected), kind_name(found));
  });
  routine.trace();
  return false;
}

}  // namespace yarv
