#include "files/header_array/find_header.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "files/header_array/description.h"
#include "files/records/record.h"
#include "frame/frame.h"

namespace yarv {
namespace {

// Searches from the current position and then from the start. search_to_end is true when it has found what
// is wanted. Each pass that reaches the end rewinds once. After the second pass the file is not rewound a
// second time: a rewind that has just succeeded leaves the file at its start, and a second one would change
// nothing and could not fail.
template <class Search>
bool search_twice(int unit, const Search& search_to_end, const Routine& routine) {
  for (int pass = 1; pass <= 2; ++pass) {
    const bool found = search_to_end();
    if (routine.status().failed()) return false;
    if (found) return true;
    qvrew(unit, routine.status());
    if (routine.failed()) return false;
  }
  return false;
}

}  // namespace

namespace {

std::optional<FoundHeader> next_header(int unit, bool long_headers, const Routine& routine) {
  Status& status = routine.status();
  const bool described = qvbas1::getqvishafile(unit, status);
  if (routine.failed()) return std::nullopt;
  FoundHeader found;
  while (found.header.empty()) {
    InputRecord record(unit, 4);
    found.header = trimmed(record.text(4));
    if (record.at_end() || record.failed(routine)) return std::nullopt;
  }
  note_header_found(unit, found.header);
  if (!described) return found;
  Description description = rdr2hav2(unit, "", {.long_headers = long_headers}, status);
  if (routine.failed()) return std::nullopt;
  if (description.extra.version == 2) found.header = std::move(description.extra.full_header);
  found.description_records = description.records();
  return found;
}

}  // namespace

std::optional<FoundHeader> getnextheaderon4bfile(int unit, bool long_headers, Status& status) {
  const Routine routine("GetNextHeaderOn4BFile", status);
  // A description's full header and long name are texts made on the heap as they are read: memory refused for
  // one is this routine's allocation failure, with its trace, and no header is found. Once an error is set, a
  // refusal does not replace it: it ends the run as any lack of memory does.
  try {
    return next_header(unit, long_headers, routine);
  } catch (const std::bad_alloc&) {
    if (status.failed()) throw;
    fail_allocation(routine);
  }
  return std::nullopt;
}

bool ps4bfs(int unit, std::string_view header, Status& status) {
  const Routine routine("PS4BFS", status);
  if (is_blank(header)) {
    routine.internal_error("E-INVALID HEADER: ALL BLANKS");
    return false;
  }
  const auto search_to_end = [&] {
    std::optional<FoundHeader> next;
    do {
      next = getnextheaderon4bfile(unit, true, status);
    } while (next && !icceq2(next->header, header.substr(0, max_header_length)));
    if (next) qvbsp(unit, next->description_records, status);
    routine.trace();
    return next.has_value();
  };
  return search_twice(unit, search_to_end, routine);
}

bool ps4bfsbs(int unit, std::string_view header, Status& status) {
  const bool found = ps4bfs(unit, header, status);
  if (found) qvbsp(unit, 1, status);
  return !Routine("PS4BFSBS", status).failed() && found;
}

bool find_needed_header(int unit, std::string_view header, const Routine& routine) {
  if (ps4bfs(unit, header, routine.status())) return true;
  if (!routine.failed()) refuse_missing_header(header, routine);
  return false;
}

void refuse_missing_header(std::string_view header, const Routine& routine) {
  routine.say(R"(\n There is no header '%s' on the file.)", header);
  // A line that could not be written has left its write error, which the refusal does not replace.
  if (!routine.failed()) routine.fail("E-HEADER NOT FOUND");
}

bool psfils(int unit, std::string_view text, Status& status) {
  const Routine routine("PSFILS", status);
  const std::size_t length = std::max<std::size_t>(4, text.size());
  Connection* const file = connection(unit);
  // The work files are searched for their sections over and over, hundreds of megabytes of records at each
  // search in a large model; a search from where an earlier one started, over bytes unchanged since, goes
  // straight to what that one found (the record read and compared again) or ends as it did.
  const auto earlier_finding = [&](std::int64_t from) -> const Connection::Finding* {
    if (file == nullptr) return nullptr;
    for (const Connection::Finding& found : file->findings) {
      if (found.text == text && found.from <= from && (found.at < 0 || from <= found.at)) return &found;
    }
    return nullptr;
  };
  // The record found at `at` ends where the file now stands; with none found (`at` -1) the finding holds to the
  // file's end, wherever that comes to be.
  const auto remember = [&](std::int64_t from, std::int64_t at) {
    if (file == nullptr) return;
    constexpr std::size_t kMostFindings = 64;
    if (file->findings.size() >= kMostFindings) file->findings.erase(file->findings.begin());
    const std::int64_t end = at < 0 ? std::numeric_limits<std::int64_t>::max() : file->position();
    file->findings.push_back({std::string(text), from, at, end});
  };
  const auto search_to_end = [&] {
    const std::int64_t from = file != nullptr ? file->position() : 0;
    const Connection::Finding* const known = earlier_finding(from);
    if (known != nullptr) {
      if (known->at < 0) {
        file->seek(file->size());
        return false;
      }
      file->seek(known->at);
    }
    while (true) {
      const std::int64_t at = file != nullptr ? file->position() : 0;
      // Each record's start is read into the record's own buffer, as long as the text: there is no buffer
      // argument whose length could differ from the text's ("E 1 110"), nor one that holds it afterwards.
      InputRecord record(unit, length);
      if (record.at_end()) {
        remember(from, -1);
        return false;
      }
      const std::string start = record.text(static_cast<std::int64_t>(length));  // a shorter record fails
      if (!record.ok()) terminal_line(concat("Header is: ", text.substr(0, 80)));
      if (record.failed(routine)) return false;
      if (!same_text(start, text)) continue;
      if (known == nullptr) remember(from, at);
      note_header_found(unit, text);
      return true;
    }
  };
  // What a search found is kept on the heap for the searches to come, and the line shown before a read error is
  // reported is a text made there: memory refused for one, or for the report, is this routine's allocation
  // failure, with its trace. Once an error is set, a refusal does not replace it: it ends the run as any lack
  // of memory does.
  try {
    return search_twice(unit, search_to_end, routine);
  } catch (const std::bad_alloc&) {
    if (status.failed()) throw;
    fail_allocation(routine);
  }
  return false;
}

void posfil(int unit, std::string_view header, Status& status) {
  const Routine routine("POSFIL", status);
  if (psfils(unit, header, status) || routine.failed()) return;
  // The lines about the missing header, the unit's details and the status are texts made on the heap: memory
  // refused for one is this routine's allocation failure, with its trace. A refusal once its own error is set
  // (its trace lines ask for no memory) ends the run as any does.
  try {
    routine.say(R"( \%\% While searching unit number %i,\x\n  unable to find header '%s'.)", unit, header);
    qvtun(unit);
    // A line that cannot be written ends the search with the write error, which the refusal would hide.
    if (!routine.failed()) routine.fail({"E-Header \"", header, "\" not found"});
  } catch (const std::bad_alloc&) {
    if (status.failed()) throw;
    fail_allocation(routine);
  }
}

// The list grows as the headers are read: no memory for it, or for a name in it, is this routine's own
// allocation failure, and the list then holds the headers read before it, as after a failed read.
std::vector<std::string> lsthd2(int unit, Status& status) {
  const Routine routine("LSTHD2", status);
  std::vector<std::string> headers;
  qvrew(unit, status);
  if (routine.failed()) return {};
  with_work_arrays(routine, [&] {
    while (const std::optional<FoundHeader> next = getnextheaderon4bfile(unit, true, status)) {
      headers.push_back(next->header);
    }
  });
  if (status.failed()) {
    routine.trace();
    return headers;
  }
  qvrew(unit, status);
  routine.trace();
  return headers;
}

}  // namespace yarv
