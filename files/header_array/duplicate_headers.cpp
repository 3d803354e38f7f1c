#include "files/header_array/duplicate_headers.h"

#include <map>
#include <new>
#include <vector>

#include "files/header_array/description.h"
#include "files/header_array/find_header.h"
#include "frame/frame.h"

namespace yarv {
namespace {

void warn_about_duplicates(const Routine& routine) {
  Status& status = routine.status();
  const auto message = [&](std::string_view piece1, std::string_view piece2) {
    if (!status.failed()) qvto2(piece1, piece2, " ", " ", 0, 0, status);
  };
  message(R"(\n \%\%WARNING.   This Header Array file contains two or more)",
          R"(\n  different arrays with headers which are identical (apart)");
  message("   from possible differences between upper and lower case", R"(\n    letters).)");
  message(R"(\n NOTE that a Header Array file should not contain two such)",
          R"(\n  headers because results of reading data from such a file)");
  message("   are unpredictable.", R"(\n\n Details of such duplicate headers are displayed below.)");
  if (!status.failed()) count_warning();
}

// The positions (from 0) of each set of equal headers, by the first of them.
std::vector<std::vector<std::size_t>> duplicate_groups(std::span<const std::string> headers) {
  std::vector<std::vector<std::size_t>> groups;
  std::map<std::string, std::size_t> group_of;
  for (std::size_t position = 0; position < headers.size(); ++position) {
    const auto [entry, added] = group_of.try_emplace(upper_case(trimmed(headers[position])), groups.size());
    if (added) groups.emplace_back();
    groups[entry->second].push_back(position);
  }
  std::erase_if(groups, [](const auto& group) { return group.size() < 2; });
  return groups;
}

// Applies the run's policy to a file with duplicates; when that is fatal the file is closed here.
void apply_duplicate_policy(int unit, Status& status) {
  qviefn(0, unit, "Headers above are on file", status);
  if (status.failed()) return;
  char policy = ' ';
  char occurred = 'y';
  Status verdict;
  qvdphs("o", policy, occurred, unit, verdict);
  if (!verdict.failed()) return;
  // The name of a file that the policy keeps is taken while a lack of memory for it can still be reported as
  // the closing's own failure; once the status holds the verdict, the file is closed as the policy says.
  const std::string name = policy == 'k' ? file_name_of(unit) : std::string();
  status = verdict.text();
  // Recording an occurrence, with a status of its own, fails with no other error than "E-Duplicate headers", so
  // the next line never returns. Were another error to come, it would stand in the status and the file would be
  // left open, as after a failed listing, rather than closed with the caller's action.
  if (!verdict.text().starts_with("E-Duplicate headers")) return;
  const bool keep = policy == 'k';
  write_as_memory_allows([&] {
    terminal_line(keep ? "This new Header Array file kept despite the above errors."
                       : "This new Header Array file deleted because of the above errors.");
  });
  clseq(unit, keep ? "keep" : "delete", status);
  // A result of the run takes its name only at a good end, and this run ends with the error: the file that the
  // policy keeps takes its name now, complete as it was closed.
  if (!keep) return;
  Status committing;
  commit_result_file(name, committing);
}

}  // namespace

bool duphd(std::span<const std::string> headers, Status& status) {
  const Routine routine("DUPHD", status);
  // The headers are compared pairwise in place: finding the duplicates takes no memory, however many headers
  // the file has. Only the lines of the report take some, as every message does while it is written; a lack
  // of memory for one of them is this routine's own allocation failure, reported under its name, and not an
  // end of the run past its trace and that of the closing.
  const auto same = [&](std::size_t a, std::size_t b) { return icceq2(headers[a], headers[b]); };
  const auto say_header = [&](std::size_t position) {
    routine.say("       %i                  %s", position + 1, padded(headers[position], max_header_length));
  };
  bool duplicates = false;
  with_work_arrays(routine, [&] {
    for (std::size_t i = 0; i + 1 < headers.size(); ++i) {
      bool reported_already = false;
      for (std::size_t earlier = 0; earlier < i && !reported_already; ++earlier)
        reported_already = same(earlier, i);
      if (reported_already) continue;
      bool first_of_header = true;
      for (std::size_t j = i + 1; j < headers.size(); ++j) {
        if (!same(i, j)) continue;
        if (!duplicates) {
          duplicates = true;
          warn_about_duplicates(routine);
          if (!routine.failed()) status = "W-Duplicate headers";
        }
        if (first_of_header) {
          first_of_header = false;
          routine.say(R"(\n\n **** Below are details %s)", "of two (or more) identical headers. ***");
          routine.say(R"(\n   POSITION ON FILE        HEADER\n)");
          say_header(i);
        }
        say_header(j);
      }
    }
    if (duplicates) routine.say(R"(**** END OF WARNING about duplicate headers.  ********\n)");
  });
  routine.trace();
  return !duplicates;
}

bool check_input_headers(int unit, Status& status) {
  const Routine routine("CHKIHD", status);
  // The lister reports a lack of memory for its list as its own failure.
  const std::vector<std::string> headers = lsthd2(unit, status);
  if (routine.failed()) return false;
  // The grouping keeps the headers in a map and lists of its own: no memory for them is the check's own
  // allocation failure too.
  std::vector<std::vector<std::size_t>> groups;
  with_work_arrays(routine, [&] { groups = duplicate_groups(headers); });
  if (routine.failed()) return false;
  if (groups.empty()) return true;
  const std::vector<std::size_t>& first = groups.front();
  routine.say(R"(\n \%\% The header '%t' occurs %i times (at positions %i and %i)\x\n   on the file '%t'.)",
              headers[first[0]], first.size(), first[0] + 1, first[1] + 1, file_name_of(unit));
  routine.say(R"(  Which of them is meant cannot be known, so this file cannot be read.)");
  clseq(unit, "keep", status);
  if (!routine.failed()) routine.fail("E-Header repeated on input file");
  return false;
}

void clnwhf(int unit, std::string_view disposition, Status& status) {
  const Routine routine("CLNWHF", status);
  if (iccheq(disposition, "delete")) {
    clseq(unit, "delete", status);
    return routine.trace();
  }
  // As in check_input_headers, the lister reports a lack of memory for its list itself.
  const std::vector<std::string> headers = lsthd2(unit, status);
  // The name line and the policy's verdict are made in memory too: a lack of memory for them is this
  // routine's own allocation failure, and the file then stays open, as after a failed listing. A fatal
  // verdict once given still closes the file as the policy says.
  if (!status.failed() && !duphd(headers, status) && !status.failed()) {
    with_work_arrays(routine, [&] { apply_duplicate_policy(unit, status); });
  }
  // Closing also clears the unit's Header-Array mark, here, when the policy closes the file above and when the
  // file is deleted unlisted at the start; a closed file holds no headers, and every opening by file type sets
  // the mark afresh.
  if (!status.failed()) clseq(unit, disposition, status);
  routine.trace();
}

}  // namespace yarv
