// How much data a header holds, and the comparison of that with what a caller expects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/header_array/description.h"
#include "frame/frame.h"

namespace yarv {

// For those who allocate by a description just read: false, with an end-of-file report and the routine's trace
// line, when the rest of the file is too short for its data.
[[nodiscard]] bool file_holds_data(int unit, const Description& description, const Routine& routine);

// The total is never negative, and for storage "FULL" never more than the file could hold.
struct HeaderSizes {
  char type_letter = ' ';  // 'r', 'i' or 'c'
  int ndim = 0;
  Dimensions7 sizes{1, 1, 1, 1, 1, 1, 1};
  int total = 0;  // strings or values
};

struct SizeQuery {
  bool find = true;          // otherwise the file stands just after the header record
  bool backspace = true;     // go back to just before the header record
  char expected_type = ' ';  // 'r', 'i' or 'c' to refuse the other types
};

HeaderSizes hahmd7(int unit, std::string_view header, const SizeQuery& query, Status& status);

// The total of a header by name (hahmd1), or of the one just found (hahmd0). Both go back to its start.
int hahmd1(int unit, std::string_view header, Status& status);
int hahmd0(int unit, Status& status);

// The description of a "1C", "2I" or "2R" header, with the file just after the header record; nothing when
// the header is absent.
std::optional<Description> fndarr(int unit, std::string_view header, Status& status);

// The total of a header on a file of write type "ha" or "4b"; -1 when it is absent. rhmd1h asks the file for
// its write type and needs the header.
int rhmdv2(int unit, std::string_view write_type, std::string_view header, bool must_exist, Status& status);
int rhmd1h(int unit, std::string_view header, Status& status);

// The count of the next vector run, which is passed over unless backspace is asked for.
int rhmd1v2(int unit, bool tagged, bool backspace, Status& status);
int rhmd1(int unit, bool tagged, Status& status);

struct SizeMatch {
  bool same_up_to_ones = false;  // equal once the sizes below 2 are left out
  bool exact = false;
};

// Compare sizes. A mismatch is explained to the user (`what` names the thing measured) but is no error.
SizeMatch qvchmd2(const Dimensions7& expected, int ndim, const Dimensions7& found, std::string_view what,
                  Status& status);
SizeMatch qvchmd(const Dimensions7& expected, int ndim, const Dimensions7& found, Status& status);

// True when two kinds of data ('r', 'i' or 'c') agree; otherwise it says which was expected and found.
// Two descriptions of this check disagree on the order of its two kinds: one puts the kind found first, the
// other the kind expected. We take the expected kind first, in the order in which the message names them.
bool qvcdt(char expected, char found, Status& status);

}  // namespace yarv
