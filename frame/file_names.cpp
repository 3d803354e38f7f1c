#include "frame/file_names.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "frame/allocation.h"
#include "frame/machine.h"
#include "frame/operating_system.h"
#include "frame/qvbas1.h"
#include "frame/random.h"
#include "frame/routine.h"
#include "frame/text.h"

namespace yarv {
namespace {

// The kinds of file and their suffixes, in the order in which they are tried.
constexpr std::pair<std::string_view, std::string_view> default_suffixes[] = {
    {"sln", ".sl4"}, {"eq", ".eq4"},  {"env", ".en4"}, {"lu", ".lu4"},  {"rhs", ".rh4"},
    {"lhs", ".lh4"}, {"sbt", ".sbt"}, {"stp", ".st4"}, {"smd", ".d4t"}, {"tolvane_print", ".pi5"},
    {"for", ".for"}, {"cdc", ".zbc"}, {"cds", ".zb7"}, {"csw", ".zb8"}, {"cmw", ".zbm"},
    {"axs", ".axs"}, {"axt", ".axt"}, {"dxs", ".dxs"}, {"dxt", ".dxt"}, {"exs", ".exs"},
    {"log", ".log"}, {"zuv", ".zuv"}, {"inf", ".inf"}, {"rec", ".zbr"}, {"inr", ".zb0"},
    {"tbl", ".zbt"}, {"elt", ".zbe"}, {"cve", ".zb5"}, {"cnw", ".zb3"}, {"bcv", ".bcv"},
    {"cwk", ".cwk"}, {"swk", ".swk"}, {"pwk", ".pwk"}, {"ewk", ".ewk"}, {"uwk", ".uwk"},
    {"dwk", ".dwk"}, {"iwk", ".iwk"}, {"xac", ".xac"}, {"ud3", ".ud3"}, {"ud4", ".ud4"},
    {"ud5", ".ud5"}, {"ud6", ".ud6"}, {"ud7", ".ud7"}, {"ud8", ".ud8"}, {"ud9", ".ud9"},
    {"inx", ".inx"}};

// Nothing when the file system cannot say (a name too long for it, a directory that cannot be searched).
std::optional<bool> name_is_taken(const std::string& name) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(name, error);
  if (status.type() == std::filesystem::file_type::not_found) return false;
  if (error) return std::nullopt;
  return true;
}

// The absolute name with all links followed, even a last one that leads to no file yet.
std::filesystem::path resolved(std::string_view name) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path path = fs::absolute(name, error);
  for (int links = 0; links < 40 && fs::is_symlink(path, error); ++links) {
    path = path.parent_path() / fs::read_symlink(path, error);
  }
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

std::string_view without_final_separators(std::string_view directory) {
  return directory.substr(0, directory.find_last_not_of(machine::dirsep) + 1);
}

}  // namespace

std::string qvsuf(std::string_view codeword, Status& status) {
  for (const auto& [kind, suffix] : default_suffixes) {
    if (same_text(codeword, kind)) return std::string(suffix);
  }
  // The suffix is returned, not written into a text of the caller's, so an unknown codeword gives an empty
  // suffix: there is no earlier value to leave unchanged, and the suffix carries its own length.
  Routine("QVSUF", status).fail("E-Unknown codeword");
  return {};
}

bool same_file(std::string_view a, std::string_view b) {
  a = trimmed(a);
  b = trimmed(b);
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  return a == b || std::filesystem::equivalent(a, b, error) || resolved(a) == resolved(b);
}

// A relative name is taken as given: a name that begins with a point (".x", "..x", "." alone) and a ".."
// after a ".." of the directory, or above its root, are joined as they stand rather than refused as program
// errors, and a ".." step drops one directory level. The names come from the user (the Command file's name on
// the command line), and on this system such names are sound: ".x" is a file, ".." of "/" is "/", and cutting
// a directory that ends in ".." or "." would lead to another directory. A ".." of a directory without any
// separator (a relative one, "work") is kept as a step, "work/../x", rather than refused: the name still
// leads where the two meant together, and there is no part to cut. An empty step ("a//b") is passed over,
// where taking the rest as a name from the root would leave the directory.
namespace {

std::string join_path(std::string_view directory, std::string_view relative_name, const Routine& routine) {
  std::string_view rest = trimmed(relative_name);
  std::string full(rest);
  if (!rest.starts_with(machine::dirsep)) {
    // The root directory "/" is left empty once its separator is dropped, and the name follows it as "/x".
    // Counted as one blank, as a blank text is, the emptied directory would give " /x": a name in a folder
    // called by one blank in the current directory, not in the root, where a run started in "/" keeps them.
    full = without_final_separators(trimmed(directory));
    for (std::size_t end; (end = rest.find(machine::dirsep)) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
      const std::string_view step = rest.substr(0, end);
      const std::size_t last = full.rfind(machine::dirsep);
      if (step == ".." && last != std::string::npos && !full.ends_with("/..") && !full.ends_with("/.")) {
        full.erase(last);
      } else if (step != "." && !step.empty()) {
        full += concat("/", step);
        // A directory longer than a name may be is too long, whatever ".." steps would take it back.
        if (full.size() > max_file_name_length) break;
      }
    }
    if (full.size() <= max_file_name_length) full += concat("/", rest);
  }
  if (full.size() <= max_file_name_length) return full;
  routine.say("Length %i of output name is %t %i.", full.size(), "larger than the allowed maximum of",
              max_file_name_length);
  if (!routine.failed()) routine.fail("E-Output name too long");
  return {};
}

}  // namespace

std::string qvflpn(std::string_view directory, std::string_view relative_name, Status& status) {
  const Routine routine("QVFLPN", status);
  // The full name, its steps and the line about a name too long are texts made on the heap: memory refused
  // for one is this routine's allocation failure, with its trace, and the full name is then blank. A refusal
  // once the routine has set its own error (its trace lines ask for no memory) ends the run as any does.
  const bool failed_on_entry = status.failed();
  try {
    return join_path(directory, relative_name, routine);
  } catch (const std::bad_alloc&) {
    if (status.failed() && !failed_on_entry) throw;
    if (!status.failed()) fail_allocation(routine);
  }
  return {};
}

std::string qvflfn(std::string_view directory, std::string_view relative_name, Status& status) {
  std::string full = qvflpn(directory, relative_name, status);
  Routine("QVFLFN", status).trace();
  return full;
}

// Trailing blanks of a name without a point are dropped rather than kept in front of the extension, which
// would put blanks into the new file name. The new name is made as long as the stem and the extension need,
// so it cannot be too short for them ("E-NEWFN not long enough").
std::string qvcfe(std::string_view file_name, std::string_view new_extension) {
  const int point = qvfplc(file_name, ".");
  return concat(trimmed(file_name).substr(0, point > 0 ? point - 1 : std::string_view::npos), new_extension);
}

std::string qvtmn2(std::string_view suffix, std::string_view name_to_avoid) {
  std::string stem_name = concat("qvxxx", trimmed(suffix));
  for (int number = 1; number <= 99; ++number) {
    std::string name = concat(number < 10 ? "qvxx" : "qvx", std::to_string(number), trimmed(suffix));
    if (icceq2(name, name_to_avoid)) continue;
    const std::optional<bool> taken = name_is_taken(name);
    if (!taken) return stem_name;
    if (!*taken) return name;
  }
  // A name that is taken is never returned: a caller that creates the file would replace another's file.
  if (name_is_taken(stem_name) != true) return stem_name;
  return concat("qv", nd_random_number::random_str_ch19(), trimmed(suffix));
}

std::string qvtmpn(std::string_view suffix) { return qvtmn2(suffix, ""); }

// The value is returned whole as a string, so there is no caller's text too short to hold it ("E-ENV too
// short"). On Unix, the only system built for, a blank QVDIR stays blank: the default "C:\QV" is Windows's.
std::string getqvdir() {
  if (!qvbas1::envvalueqvdirknown) qvbas1::envvalueqvdirasstring = qvgetenv("QVDIR");
  qvbas1::envvalueqvdirknown = true;
  return qvbas1::envvalueqvdirasstring;
}

}  // namespace yarv
