// Loading the lines of the Command file, with the command-line parameters put in.
#include <algorithm>

#include "cmdfile/command_file.h"
#include "cmdfile/statement_store.h"
#include "files/files.h"
#include "frame/common/zgbas1.h"
#include "manref/manref.h"

namespace yarv {

namespace {

constexpr std::size_t record_length = 512;
constexpr std::size_t max_statement_part = 500;  // of a line, before its comment

// The two flags that the loader keeps for the run: whether some line held a parameter marker, and whether some
// marker stood before the comment of its line.
struct MarkersFound {
  bool foundparamorigfile = false;
  bool foundparamnoncommentpart = false;
};

std::string before_comment(std::string_view line) {
  std::string part(trimmed(line));
  qvisex(part);
  return part;
}

// A mark put after the text survives the removal of the comment only when no comment has begun.
bool ends_in_comment(std::string_view text) { return !before_comment(concat(text, "\n")).ends_with('\n'); }

// Cuts a line to the length of a record; false when that, or the limit on its statement part, would lose
// anything but comment. Cutting alone would drop statement text past the record unseen and read the statement
// short, as another statement than the one written; such a line is refused as too long instead.
bool fit_to_record(std::string& line) {
  const std::string part = before_comment(line.substr(0, record_length));
  if (part.size() > max_statement_part || !same_text(part, before_comment(line))) return false;
  line = line.substr(0, record_length);
  return true;
}

void show_long_line(std::string_view line, const Routine& routine) {
  routine.say(R"(\n \%\% This line of the new Command file is too long.)"
              R"(\n  At most %i characters are allowed in each line.\n The line in question begins with:)",
              max_statement_part);
  routine.say("  %t", before_comment(line).substr(0, max_statement_part));
}

void refuse_long_line(std::string_view line, const Routine& routine) {
  show_long_line(line, routine);
  if (routine.failed()) return;
  qvmanref::manreftt("qvd3.2.7", "[See Section 2.7 of QVD-3.]", routine.status());
  if (routine.failed()) return;
  routine.fail("E-Line too long");
}

void refuse_long_translation(std::string_view line, std::string_view file_name, const Routine& routine) {
  show_long_line(line, routine);
  routine.say(
      R"(\n [This new Command file was produced by inserting %t    into the original Command file\b "%t".])",
      "command-line parameter values", file_name);
  routine.say(R"( \n It is your responsibilty to modify the original \n%t.)"
              R"(\n Remember that each statement (ending with ";") can \n%t)",
              "  Command file so that this does not happen", "  be split over several lines of the file.");
  if (routine.failed()) return;
  qvmanref::manreftt("cmfparm", " ", routine.status());
  if (routine.failed()) return;
  routine.fail("E-New Line too long after command-line parameter substitution");
}

// The text put in for a marker "<pN>": the value of -pN= taken to the length of its command-line word less that
// of "-pN=", so that blanks typed before the "=" stand after the value; nothing when -pN= was not given or
// nothing follows its "=".
std::string parameter_value(int digit) {
  const int length = zgbas1::lencmfparam[digit];
  if (!zgbas1::cmfparamset[digit] || length <= 0) return {};
  std::string value = zgbas1::cmfparam[digit];
  value.resize(std::min(static_cast<std::size_t>(length), record_length), ' ');
  return value;
}

// Replaces the markers "<p0>" to "<p9>" from right to left, up to the first "<p" that is not one; true when
// there was a marker. A value that has been put in is not searched again.
bool translate_parameters(std::string& line, MarkersFound& found) {
  constexpr std::size_t marker_length = 4;
  std::string_view rest = line;
  std::string translated;
  for (std::size_t at = rest.rfind("<p"); at != rest.npos; at = rest.rfind("<p")) {
    if (at + marker_length > rest.size() || !qvisdg(rest[at + 2]) || rest[at + 3] != '>') break;
    const int digit = rest[at + 2] - '0';
    translated = concat(parameter_value(digit), rest.substr(at + marker_length), translated);
    found.foundparamorigfile = true;
    if (!ends_in_comment(rest.substr(0, at))) found.foundparamnoncommentpart = true;
    rest = rest.substr(0, at);
  }
  if (rest.size() == line.size()) return false;
  line = concat(rest, translated);
  return true;
}

// Some editors begin a text file saved as UTF-8 with a byte-order mark; it is no part of the first statement,
// whose first word it would otherwise make unknown.
void drop_byte_order_mark(std::string& first_line) {
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (first_line.starts_with(byte_order_mark)) first_line.erase(0, byte_order_mark.size());
}

// The file is read once: the line store grows with each line, so no first reading counts the lines to size it,
// and a file that changes while it is read cannot outgrow a store sized by an earlier count ("E-DimCMFLines too
// small" has no case left).
MarkersFound load_lines(int unit, std::string_view file_name, const Routine& routine) {
  MarkersFound found;
  qvcm::cmflines.clear();
  std::string line;
  for (int result; (result = read_line(unit, line)) != iostat::end_of_file;) {
    if (result == iostat::ok && qvcm::cmflines.empty()) drop_byte_order_mark(line);
    if (result != iostat::ok) {
      qvrerr(unit, result, routine.status());
      routine.fail_as_reported();
    } else if (!fit_to_record(line)) {
      refuse_long_line(line, routine);
    } else if (translate_parameters(line, found)) {
      if (fit_to_record(line)) {
        routine.say(R"(ZGRWCMF. Translated line="%t")", line);
        routine.trace();
      } else {
        refuse_long_translation(line, file_name, routine);
      }
    }
    if (routine.status().failed()) break;
    qvcm::cmflines.push_back(line);
  }
  return found;
}

std::string new_file_name(const Routine& routine) {
  const std::string name(trimmed(zgbas1::newcmfnamecommandline));
  if (lower_case(name).ends_with(".cmf")) return name;
  if (name.size() + 4 <= max_file_name_length) return name + ".cmf";
  routine.say(R"(\n \%\% Command-line -newcmf=filename too long, cannot add ".cmf" file extension.)");
  if (!routine.status().failed()) qvmanref::manreftt("newcmf", " ", routine.status());
  if (!routine.failed()) routine.fail("E-newcmf=filename too long");
  return {};
}

void write_new_file(std::string_view name, const Routine& routine) {
  Status& status = routine.status();
  const int unit = new_unit("NWCMF", status);
  if (routine.failed()) return;
  const bool opened = opflpn(unit, name, "new", "formatted", status);
  if (routine.failed()) return;
  if (!opened) return routine.fail("E-Could not open new Command file");
  for (const std::string& line : qvcm::cmflines) {
    if (!write_line(unit, trimmed(line), routine)) return;
  }
  close_and_free(unit, "keep", status);
  routine.trace();
}

void report(MarkersFound found, std::string_view file_name, std::string_view new_name,
            const Routine& routine) {
  if (found.foundparamorigfile) {
    routine.say(R"(\n [Have translated parameters <px> occurring in the original Command file \b"%t".]\n)",
                file_name);
    if (!found.foundparamnoncommentpart) {
      routine.say(" [No such parameters were found in non-comment %t.]", "parts of the file");
    }
  }
  if (new_name.empty()) return;
  routine.say(R"(New Command file %t is: \b   %t)", "(contains translated parameters passed in)", new_name);
  routine.say(" [Will now proceed as if this were the original CMF file.]");
  if (!found.foundparamorigfile) {
    routine.say(
        R"( \%\%INFORMATION. Did not find any parameters <px> in\n     the original Command file \b"%t".)",
        file_name);
  }
}

}  // namespace

std::string zgrwcmf(std::string_view file_name, Status& status) {
  const Routine routine("ZGRWCMF", status);
  zgbas1::newcmffilewritten = false;
  const int unit = new_unit("CMFUN", status);
  if (routine.failed()) return {};
  const bool opened = opflpn(unit, file_name, "old", "formatted", status);
  if (routine.failed()) return {};
  if (!opened) {
    routine.fail("E-Could not open original Command file");
    return {};
  }

  // The line store grows as the lines are read: a lack of memory for it (or for a line) is the loader's own
  // allocation failure, reported and traced here, as a store allocated beforehand would fail.
  MarkersFound found;
  with_work_arrays(routine, [&] { found = load_lines(unit, file_name, routine); });
  std::string new_name;
  // Two routines disagree here: the loader's callers are told that markers alone also bring a new Command file,
  // under a name of its own, the loader writes one only when -newcmf= names it. We follow the loader: the run
  // reads the translated lines from memory and needs no file for them, and a file named by the program could
  // replace one of the user's. So without -newcmf= the run goes on under the Command file's own name.
  if (zgbas1::newcmfsetcommandline && !status.failed()) {
    // The new name is a text of its own, made from the -newcmf= name: a lack of memory for it is the loader's
    // own allocation failure, and no new file is written.
    with_work_arrays(routine, [&] {
      new_name = new_file_name(routine);
      if (!status.failed()) write_new_file(new_name, routine);
    });
  }
  if (status.failed()) return {};

  close_and_free(unit, "keep", status);
  if (routine.failed()) return {};
  zgbas1::newcmffilewritten = zgbas1::newcmfsetcommandline;
  // The lines of the closing report are made as they are written: a lack of memory for one is the loader's
  // own allocation failure too.
  with_work_arrays(routine, [&] { report(found, file_name, new_name, routine); });
  routine.trace();
  return status.failed() ? std::string() : new_name;
}

}  // namespace yarv
