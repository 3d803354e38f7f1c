#include <optional>

#include "files/arrays/header_readers.h"
#include "files/arrays/header_writers.h"
#include "files/header_array/header_sizes.h"
#include "files/header_array/special_headers.h"
#include "files/records/checker.h"
#include "files/records/record.h"

namespace yarv {
namespace {

constexpr std::string_view creation_mark = "CREI";

struct Creation {
  FixedText<70> program;
  FixedText<70> release;
  FixedText<70> date;
  std::optional<FixedText<6>> compiler;
};

void write_headers(int unit, const Creation& creation, const Routine& routine) {
  Status& status = routine.status();
  putcv(unit, "XXCR", std::array{creation.program, creation.release}, 1, 2, 70, "CREATION INFORMATION",
        status);
  if (routine.failed()) return;
  put_string(unit, "XXCD", creation.date, 70, "CREATION INFORMATION", status);
  if (routine.failed()) return;
  put_string(unit, "XXCP", qvccmp(), 6, "Fortran compiler used to make EXE which created this file", status);
  routine.trace();
}

void write_records(int unit, const Creation& creation, const Routine& routine) {
  if (!OutputRecord().text(creation_mark).write(unit, routine)) return;
  (void)OutputRecord::tagged()
      .text(creation.program)
      .text(creation.release)
      .text(creation.date)
      .write(unit, routine);
}

void write_lines(int unit, const Creation& creation, const Routine& routine) {
  for (const std::string_view line : {creation_mark, creation.program.view(), creation.release.view()}) {
    if (!write_line(unit, line, routine)) return;
  }
}

// Reads a header of the file's own into the texts; false when it is absent, and after a failure.
bool read_if_present(int unit, std::string_view header, Texts texts, Status& status) {
  if (status.failed() || !fndarr(unit, header, status)) return false;
  // Back over the header record that fndarr leaves behind it: the reader searches from where the file stands,
  // and so reads the header found, not a later one of the same name.
  qvbsp(unit, 1, status);
  if (!status.failed())
    getcvc(unit, header, texts, 1, static_cast<int>(texts.size()), texts.length(), status);
  return !status.failed();
}

std::optional<Creation> read_headers(int unit, const Routine& routine) {
  Status& status = routine.status();
  std::array<FixedText<70>, 2> makers;
  Creation creation;
  FixedText<6> compiler;
  const bool present = read_if_present(unit, "XXCR", makers, status);
  if (present) {
    read_if_present(unit, "XXCD", Texts::one(creation.date), status);
    if (read_if_present(unit, "XXCP", Texts::one(compiler), status)) creation.compiler = compiler;
  }
  // Rewound after the creation headers, so that the file's reader finds it at its first record whether or not
  // the creation information was shown: a binary file that turns out to be a Header Array file is not rewound by
  // its opener.
  if (!status.failed()) qvrew(unit, status);
  if (routine.failed() || !present) return std::nullopt;
  creation.program = makers[0];
  creation.release = makers[1];
  return creation;
}

// A record or line that could not be had for want of memory is no damage of the file: that is the reader's
// lack of memory.
std::nullopt_t report_damage(std::string_view file_type, int status_value, const Routine& routine) {
  if (status_value == iostat::allocation_failed) {
    fail_allocation(routine);
    return std::nullopt;
  }
  routine.say(R"(\n **ERROR reading Creation Information from this file.)");
  routine.say("    (FILE TYPE IS '%t'.)", file_type);
  routine.say(" (IOSTAT value is %i.)", status_value);
  if (!routine.failed()) routine.fail("E--ERROR READING CREATION INFORMATION");
  return std::nullopt;
}

std::optional<Creation> read_records(int unit, std::string_view file_type, bool echo,
                                     const Routine& routine) {
  InputRecord first(unit, 4);
  const std::string mark = first.text(4);
  // A first record that had no memory to be read into does not tell that the information is absent.
  if (first.status_value() == iostat::allocation_failed)
    return report_damage(file_type, iostat::allocation_failed, routine);
  if (mark == "XXCR" && echo) {
    qvrew(unit, routine.status());
    return routine.failed() ? std::nullopt : read_headers(unit, routine);
  }
  if (mark != creation_mark) return std::nullopt;
  InputRecord record(unit);
  const std::string tag = record.text(4);
  Creation creation{record.text(70), record.text(70)};
  if (!record.ok()) return report_damage(file_type, record.status_value(), routine);
  if (!Checker::of_file(routine).blank(tag, "E 3 210")) return std::nullopt;
  // Older files end before the date, which is then blank. The record is read once and its texts taken from it,
  // so no second reading after a rewind is needed, nor a check that the first record is still "CREI".
  creation.date = record.text(70);
  return creation;
}

std::optional<Creation> read_lines(int unit, std::string_view file_type, const Routine& routine) {
  std::string mark;
  const int first = read_line(unit, mark);
  // As for a record: a first line that had no memory to be read into does not tell that the information is
  // absent.
  if (first == iostat::allocation_failed) return report_damage(file_type, first, routine);
  if (first != iostat::ok || !mark.starts_with(creation_mark)) return std::nullopt;
  std::array<std::string, 2> makers;
  for (std::string& line : makers) {
    if (const int problem = read_line(unit, line)) return report_damage(file_type, problem, routine);
  }
  return Creation{makers[0], makers[1]};
}

void show(const Creation& creation, const Routine& routine) {
  routine.say(R"(\n !  This file was created %t by the program\n !    %t\x)"
              R"(\n !  which accesses some of the routines in the \xMorvane software release\n !    %t)",
              creation.date, creation.program, creation.release);
  if (creation.compiler) {
    routine.say(R"( !  [The program which created this file was %t %t.]\n)", "compiled with",
                *creation.compiler);
  } else {
    routine.say(" ");
  }
}

}  // namespace

// The release and the date are texts made in memory, as are the records and the message made of them, and the
// notice of an unknown file type: no memory for any of them is this routine's own allocation failure.
void wrcref(int unit, std::string_view program, std::string_view file_type, Status& status) {
  const Routine routine("WRCREF", status);
  const bool header = iccheq(file_type, "header");
  const bool unformatted = iccheq(file_type, "unformatted");
  const bool formatted = iccheq(file_type, "formatted");
  with_work_arrays(routine, [&] {
    if (!header && !unformatted && !formatted && !iccheq(file_type, "print")) {
      return routine.internal_error("E-UNEXPECTED FILE TYPE");
    }
    const Creation creation{program, relinf(), qvtdc()};
    if (header) return write_headers(unit, creation, routine);
    if (unformatted) return write_records(unit, creation, routine);
    if (formatted) return write_lines(unit, creation, routine);
    routine.say_to(
        'f', unit,
        R"(\n ! This file was created %t by the program\x)"
        R"(\n !  %t\n ! which accesses some of the routines in\x the Morvane software release\n !  %t\n)",
        creation.date, creation.program, creation.release);
  });
  routine.trace();
}

namespace {

void read_creation(int unit, std::string_view file_type, bool echo, const Routine& routine) {
  Status& status = routine.status();
  if (iccheq(file_type, "print")) return routine.internal_error("E-Print file creation read error");
  const bool header = iccheq(file_type, "header");
  const bool unformatted = iccheq(file_type, "unformatted");
  if (!header && !unformatted && !iccheq(file_type, "formatted")) return routine.fail("E-UNEXPECTED FILE TYPE");
  qvrew(unit, status);
  if (routine.failed()) return;
  std::optional<Creation> creation;
  if (header) {
    if (echo) creation = read_headers(unit, routine);
  } else if (unformatted) {
    creation = read_records(unit, file_type, echo, routine);
  } else {
    creation = read_lines(unit, file_type, routine);
  }
  if (status.failed()) return;
  if (!creation) {
    // Rewound whether or not the absence is shown: the first record or line, read to look for the creation
    // information, is then the reader's.
    qvrew(unit, status);
    if (echo) routine.say(R"(\n !  (There is no CREATION information on this file.)\n)");
  } else if (echo) {
    show(*creation, routine);
  }
}

}  // namespace

// The texts of the creation information and the lines that show it are made on the heap: memory refused for
// one of them is this routine's allocation failure, with its trace line, and not an exception past it.
void rcrepw(int unit, std::string_view file_type, bool echo, Status& status) {
  const Routine routine("RCREPW", status);
  with_work_arrays(routine, [&] { read_creation(unit, file_type, echo, routine); });
  routine.trace();
}

}  // namespace yarv
