// Finding and listing the headers of a binary file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv {

struct FoundHeader {
  std::string header;           // without trailing blanks
  int description_records = 0;  // read after it; 0 unless the unit was opened as type "header"
};

// Reads on to the next header; nothing at the end of the file.
std::optional<FoundHeader> getnextheaderon4bfile(int unit, bool long_headers, Status& status);

// Find a header, case ignored, from the current position and then from the start. The file is left just after
// the header record (ps4bfs) or just before it (ps4bfsbs), and at its start when there is no such header.
bool ps4bfs(int unit, std::string_view header, Status& status);
bool ps4bfsbs(int unit, std::string_view header, Status& status);

// ps4bfs for a routine that needs the header: its absence is that routine's error "E-HEADER NOT FOUND".
// False after any failure, with the routine's trace line written.
[[nodiscard]] bool find_needed_header(int unit, std::string_view header, const Routine& routine);
void refuse_missing_header(std::string_view header, const Routine& routine);

// The same search for a record that begins with exactly the text (padded to four characters); descriptions
// are not read. For posfil a missing record is an error. A text here carries no declared length of its own:
// one shorter than four characters is a header name written without its trailing blanks, and is compared as
// that name, over the four characters of a header record.
bool psfils(int unit, std::string_view text, Status& status);
void posfil(int unit, std::string_view header, Status& status);

// All headers in file order, duplicates included. The file is left at its start. The list grows as the
// headers are read, so there is no separate call that only counts them and no capacity for them to exceed;
// each header is taken in full (long headers allowed), as into names of 40 characters. No memory for the
// list, or for a name in it, is this routine's own allocation failure, with its trace line, and the list then
// holds the headers read before it: no std::bad_alloc comes out for the caller to report.
std::vector<std::string> lsthd2(int unit, Status& status);

}  // namespace yarv
