#include "files/header_array/special_headers.h"

#include "files/arrays/header_readers.h"
#include "files/arrays/header_writers.h"
#include "files/header_array/damaged_file.h"
#include "files/header_array/find_header.h"
#include "files/records/record.h"

namespace yarv {
namespace {

// An action word is known by its first two characters.
bool is_action(std::string_view action, std::string_view word) { return action.substr(0, 2) == word; }

bool is_known_action(std::string_view action, const Routine& routine) {
  if (is_action(action, "wr") || is_action(action, "rd")) return true;
  routine.internal_error({"E-Unexpected ACTION: ", action});
  return false;
}

// The type of a stamped file is known by its first 11 or 9 characters.
bool is_unformatted(std::string_view file_type) { return file_type.substr(0, 11) == "unformatted"; }
bool is_formatted(std::string_view file_type) { return file_type.substr(0, 9) == "formatted"; }

bool is_stamped_type(std::string_view file_type, const Routine& routine) {
  if (is_unformatted(file_type) || is_formatted(file_type)) return true;
  routine.internal_error("E-Unexpected FILTYP");
  return false;
}

// Only the first six headers are looked at, and without their descriptions: a "4b" file has none.
FixedText<2> read_write_type(int unit, const Routine& routine) {
  FixedText<2> write_type = "4b";
  qvrew(unit, routine.status());
  for (int headers = 0; headers < 6 && !routine.status().failed();) {
    InputRecord record(unit, 4);
    // The record's first four characters are held here only: nothing looks at them after the search.
    const std::string tag = record.text(4);
    if (record.at_end() || record.failed(routine)) return write_type;
    if (tag == "XXWT") {
      qvbsp(unit, 1, routine.status());
      if (!routine.status().failed()) getcvc(unit, tag, Texts::one(write_type), 1, 1, 2, routine.status());
      break;
    }
    if (!is_blank(tag)) ++headers;
  }
  routine.trace();
  return write_type;
}

TimeStamp read_stamp_lines(int unit, std::string_view header, const Routine& routine) {
  qvrew(unit, routine.status());
  if (routine.failed()) return {};
  std::string line;
  int result = iostat::ok;
  do {
    result = read_line(unit, line);
  } while (result == iostat::ok && !same_text(std::string_view(line).substr(0, 80), header));
  if (result == iostat::end_of_file) return {};
  if (result == iostat::ok) result = read_line(unit, line);
  if (result == iostat::ok) return {.found = true, .stamp = line};
  report_failed_read(unit, result, routine.status());
  routine.fail_as_reported();
  return {};
}

}  // namespace

// The status of a refusal, the report of a damaged file and the message of an unknown action are made in
// memory: a lack of memory for any of them is this routine's own allocation failure, reported under its name,
// and not an end of the run past its trace.
void qvflwt(std::string_view action, int unit, FixedText<2>& write_type, Status& status) {
  const Routine routine("QVFLWT", status);
  with_work_arrays(routine, [&] {
    if (!is_known_action(action, routine)) return;
    if (is_action(action, "rd")) write_type = read_write_type(unit, routine);
    if (status.failed()) return;
    if (write_type != "4b" && write_type != "ha") {
      // Refused before it is written, so that no file says it is written in a way that no reader knows.
      if (is_action(action, "wr")) return routine.internal_error({"E-Unexpected WriteType:", write_type});
      // A write type read from a file is the file's.
      const std::string shown = printable(write_type.view());
      return refuse_damaged_file(
          routine, unit, "",
          {at_header(unit, "XXWT"), concat("Its write type is '", shown, "', not 'ha' or '4b'.")},
          concat("E-Unexpected WriteType:", shown));
    }
    if (is_action(action, "rd")) {
      qvrew(unit, status);
    } else {
      put_string(unit, "XXWT", write_type, 2, "How this file is written - ha or 4b", status);
    }
  });
  routine.trace();
}

// As in qvflwt: the status and the message of an unknown action are made in memory, and a lack of memory for
// them is this routine's own allocation failure, not an end of the run past its trace.
void qvflnb(std::string_view action, int unit, int& blanks, Status& status) {
  const Routine routine("QVFLNB", status);
  with_work_arrays(routine, [&] {
    if (!is_known_action(action, routine)) return;
    if (is_action(action, "wr")) {
      putiv(unit, "XXNB", {&blanks, 1}, 1, {1, 1},
            "How many blanks before each non-header record on this file", status);
    } else {
      blanks = 4;
      if (psfils(unit, "XXNB", status)) getimc(unit, "XXNB", {&blanks, 1}, {1, 1}, {1, 1}, status);
    }
  });
  routine.trace();
}

void qvwpri(int unit, Status& status) {
  putiv(unit, "XXPR", std::array{qvpvi(), library_release}, 1, {2, 1},
        "Program and Morvane Release version integers", status);
  Routine("QVWPRI", status).trace();
}

// The stamp padded to its 40 characters, the lines written and the messages of a failure are made in memory:
// a lack of memory for any of them is this routine's own allocation failure, reported under its name, and not
// an end of the run past its trace.
void wrtmdt(int unit, std::string_view file_type, std::string_view stamp, std::string_view header,
            std::string_view long_name, Status& status) {
  const Routine routine("WRTMDT", status);
  with_work_arrays(routine, [&] {
    // The stamp has 40 characters on the file; a shorter one is padded, and a longer one, which would lose
    // its end there and so no longer match its companion's, is the caller's fault.
    if (stamp.size() > 40) return routine.internal_error("E-Unexpected TMDATE length");
    if (!is_stamped_type(file_type, routine)) return;
    if (is_unformatted(file_type)) return put_string(unit, header, stamp, 40, long_name, status);
    if (write_line(unit, header, routine)) (void)write_line(unit, padded(stamp, 40), routine);
  });
  routine.trace();
}

// The stamp read is held in 40 characters by its type, so it needs no check of its length. The lines read,
// the long name and the messages of a failure are made in memory: a lack of memory for any of them is this
// routine's own allocation failure, reported under its name, and not an end of the run past its trace.
TimeStamp rdtmdt(int unit, std::string_view file_type, std::string_view header, Status& status) {
  const Routine routine("RDTMDT", status);
  TimeStamp result;
  with_work_arrays(routine, [&] {
    if (!is_stamped_type(file_type, routine)) return;
    if (is_formatted(file_type)) {
      // The header is compared with lines of 80 characters.
      if (header.size() >= 80) return routine.internal_error("E-TEMPLN too short");
      result = read_stamp_lines(unit, header, routine);
      return;
    }
    // The stamp's header is found as the first four characters of a record.
    if (header.size() != 4) return routine.internal_error("E-Unexpected header length");
    result.found = psfils(unit, header, status);
    if (result.found) result.long_name = getcvc(unit, header, Texts::one(result.stamp), 1, 1, 40, status);
  });
  routine.trace();
  return result;
}

}  // namespace yarv
