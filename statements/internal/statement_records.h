#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "statements/model_arrays.h"

// The records of a read, write or display statement.
namespace yarv {

enum class StatementKind { read, write, display };

constexpr int kTerminalFile = -1;

// The set mapping that a write shows; its values are those of the statement's integer coefficient.
struct MappingRecord {
  char form = ' ';  // 'c' written as element names, 'i' as element numbers
  bool as_names = false;
  FixedText<12> name;
  int domain = 0;
  int codomain = 0;
};

struct DataStatement {
  StatementKind kind = StatementKind::read;
  int ig = 0;
  std::optional<MappingRecord> mapping;

  char cstp = ' ';  // 'r' real values, 'i' integer values, 's' one set, 'S' all sets
  ArrayKind array_kind = ArrayKind::coefficient;
  int number = 0;  // of the coefficient or variable; for sets, minus the set's number
  FixedText<15> cvname;
  FixedText<80> text;  // heads a display or the values on a text file

  char actp = ' ';  // 's' the whole array, 'c' with fixed elements, 'S' through subsets too
  std::vector<int> sets;
  Dimensions7 range_sets{};  // per argument, its set or the subset over which it ranges
  Dimensions7 elements{};    // its fixed element, or 0
  Dimensions7 nssmap{};      // its share of `subsets`, negative for intertemporal ones
  std::vector<int> subsets;

  int flno = 0;
  char file_kind = ' ';  // 'h' Header Array, 'g' GAMS form, otherwise text
  FixedText<4> header;
  int second_flno = 0;  // where data first read from text stand once they have been updated
  FixedText<4> second_header;
  bool only_if_header_exists = false;
  std::optional<std::string> long_name;  // nothing asks for a default one
  std::string txoo;                      // layout on a text file
  char separator = ',';

  bool updmod = false;  // writes the updated data
  char inread = ' ';
  char csiufm = ' ';
  int readno = 0;

  int narg() const { return static_cast<int>(sets.size()); }
  bool has_values() const { return cstp == 'r' || cstp == 'i'; }
  std::string_view short_name() const { return cvname.view().substr(0, 12); }
};

// Reads the next statement's records and checks them against the model's tables, as far as that is possible
// before the sets exist.
DataStatement read_data_statement(int unit, const Routine& routine);

}  // namespace yarv
