// The header record of an array and the description that follows it, in version 1 or 2 of the format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/records/matrix_records.h"
#include "frame/frame.h"

namespace yarv {

inline constexpr int max_header_length = 40;
inline constexpr int max_long_name_length = 1024;

// What a version-2 description adds. The default values are those of every version-1 header.
struct HaExtraInfo {
  int header_length = 4;
  int long_name_length = 70;
  int set_name_length = 12;
  int coefficient_name_length = 12;
  int element_name_length = 12;
  int version = 1;
  std::string full_header;
  int bytes_per_element = -1;
  int further_records = 0;  // description records after the first
  bool counts_known = false;
  int number_of_sets = 0;
  int number_of_elements = 0;
};

namespace qvbas1 {
// Gives the record the values of every version-1 header. The full header is blank, which a text held without its
// trailing blanks holds as empty.
void inithaextrainfo(HaExtraInfo& record);
}  // namespace qvbas1

struct Description {
  FixedText<2> type;              // "1C", "2I", "2R", "RE" or "RL"
  FixedText<4> storage = "FULL";  // or "SPSE"
  std::string long_name;          // read without trailing blanks
  int ndim = 2;
  Dimensions7 sizes{1, 1, 1, 1, 1, 1, 1};  // 1 beyond ndim
  HaExtraInfo extra = {};

  int records() const { return 1 + extra.further_records; }

  // The number of strings or values; that of a description read from a file fits an int.
  std::int64_t total() const;
};

// Writes the header record and the description, and returns the version chosen. Of description.extra only the
// three name lengths and the two counts are used.
int writer2ha7(int unit, std::string_view header, const Description& description, Status& status);

// The same for a "1C", "2I" or "2R" header. Storage "FULL" is the only one these types have, which every
// reader checks, so it is not an argument.
int writer2ham(int unit, std::string_view header, std::string_view type, std::string_view long_name,
               MatrixSize size, Status& status);

struct DescriptionOptions {
  bool long_headers = true;  // the caller can handle a header of more than four characters
  bool backspace = false;    // go back to just after the header record
  int max_dimensions = 7;
};

// Reads and checks the description that follows a header record. The header may be blank when it is not
// known.
Description rdr2hav2(int unit, std::string_view header, const DescriptionOptions& options, Status& status);

// The same for an unknown header of at most four characters.
Description rdr2ha(int unit, Status& status);

bool ishav1dtype(std::string_view type);

// The version that a type field of two digits stands for.
std::optional<int> isdummyhav2dtype(std::string_view type);

}  // namespace yarv
