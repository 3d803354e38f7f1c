#include <vector>

#include "files/arrays/header_writers.h"
#include "files/header_array/special_headers.h"

namespace yarv {
namespace {

constexpr int mmhist = 20;
constexpr std::size_t line_length = 60;
using History = std::vector<FixedText<line_length>>;

std::string_view kind_of_file(std::string_view file_type) {
  if (file_type == "header" || file_type == "text") return "updated data";
  if (file_type == "eq4") return "Equations";
  if (file_type == "slc") return "SLC";
  if (file_type == "sl4") return "Solution";
  return {};
}

// Empty for an unknown method.
std::string method_line(std::span<const int> steps, std::string_view method) {
  if (steps.size() == 1 && steps[0] == 1) return "Simulation used Johansen's method.";
  std::string list;
  for (const int count : steps) list += concat(list.empty() ? "" : ",", qvaitc(count));
  const std::string start = concat("A ", list, "-step simulation using ");
  if (method == "euler") return start + "Euler's method.";
  if (method == "midpt") return start + "the midpoint method.";
  if (method == "gragg") return start + "Gragg's method.";
  return {};
}

void add_command_file(History& lines) {
  const std::string_view name = trimmed(qvbas1::cmdfil);
  if (name.size() <= 41) {
    lines.emplace_back(concat("Command file was \"", name, "\""));
    return;
  }
  lines.emplace_back("Command file was:");
  for (std::size_t start = 0; start < name.size(); start += line_length) lines.emplace_back(name.substr(start));
}

}  // namespace

// The lines are 60 characters by their type, so their length needs no check
// ("E-UNEXPECTED LENGTH OF HISTORY RECORDS").
void wrhist(int unit, std::span<const FixedText<60>> lines, Status& status) {
  putcv(unit, "XXHS", lines, 1, static_cast<int>(lines.size()), line_length, "HISTORY OF THIS HEADER ARRAY FILE",
        status);
  Routine("WRHIST", status).trace();
}

void zgwhs(int unit, std::string_view file_type, std::string_view program, std::span<const int> steps,
           std::string_view method, Status& status) {
  const Routine routine("ZGWHS", status);
  // The lines are strings and a list made here: a lack of memory for them, or for their writing, is this
  // routine's own allocation failure, reported under its name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] {
    file_type = trimmed(file_type);
    const std::string_view kind = kind_of_file(file_type);
    if (kind.empty()) return routine.internal_error({"E-Unexpected FTYPE: ", file_type});
    History lines{concat("This ", kind, " file was created"),
                  concat(" ", trimmed(qvtdc()), " by the program"), concat("  ", trimmed(program), ".")};
    if (file_type != "eq4" && file_type != "slc") {
      lines.emplace_back(method_line(steps, trimmed(method)));
      if (lines.back().blank()) return routine.internal_error("E-Unexpected METHOD");
    }
    if (qvcmdf()) add_command_file(lines);
    // The count is checked once, when all the lines are built, rather than before each line of a long Command
    // file name: that name has at most 512 characters, so there are at most 14 lines and the check never
    // fails.
    incpar(std::ssize(lines), mmhist, "MMHIST in ZGWHS", status);
    if (routine.failed()) return;

    if (file_type == "text") {
      routine.say_to('f', unit, " ");
      for (const auto& line : lines) routine.say_to('f', unit, " ! %t", line);
      routine.say_to('f', unit, " ");
    } else {
      wrhist(unit, lines, status);
    }
  });
  routine.trace();
}

}  // namespace yarv
