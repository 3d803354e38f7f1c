// A part of a stored statement: a grouped operator with its index, set and condition, or an object with its
// whole argument list, checked against the model's tables.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "exprs/tokens.h"

namespace yarv {

// The tables of the model that the expression machinery reads. Entry 0 of each belongs to object 1.
struct ExpressionTables {
  std::span<const FixedText<12>> csnam;  // coefficient names
  std::span<const int> csnind;           // their argument counts
  std::span<const FixedText<15>> vcnam;  // variable names
  std::span<const int> vcnind;           // their argument counts
  int mmnvc = 0;                         // variable capacity: variable mmnvc + 1 is shown as "Zero"
  std::span<const FixedText<12>> stnm;   // set names
  std::span<const char> stelst;          // how a set's elements arise: 'k' known, 'f' fixed
  std::span<const int> ssz;              // set sizes
  std::span<const int> elad;             // position in stel of a set's first element name
  std::span<const FixedText<12>> stel;   // element names
  std::span<const FixedText<12>> innam;  // index names
  // The number of sets in use, the bound of a set number; below 0 every entry of stnm is in use. The set table
  // is allocated larger than its count, so its size alone does not bound a set number.
  int numst = -1;
};

struct PartArgument {
  char type = ' ';   // 'i' index, 'e' element, '*' index pointer
  int integer = 0;   // index, element or pointer number
  int offset = 0;
  int set = 0;       // the element's set
  int mappings = 0;  // set mappings applied to it
};

struct PartMapping {
  int coefficient = 0;
  int offset = 0;
};

struct StatementPart {
  StoredToken token;             // its first token; kind "ie" for a bare index expression
  int index = 0;           // of a grouped operator, negative for an index pointer
  int set = 0;             // of a grouped operator, or the set after $POS
  bool condition = false;  // a BCOND follows the grouped operator or BCE
  std::vector<PartArgument> arguments;
  std::vector<PartMapping> mappings;  // in the order read
  int next = 0;                       // position behind the part
};

// Caller "zuvel" (the writer of extra statements) or "zgdq" (the report of an arithmetic error). Sets of
// element arguments must have fixed ('f') or known ('k') elements, by caller. At most `mapping_room` mappings;
// character tokens of at most `buffer` characters. A failed scan returns no part at all, so no caller can
// take the results of the arguments read before the failure.
std::optional<StatementPart> zbnxt4(std::string_view caller, std::span<const TokenWord> records, int start,
                                    int last, int mapping_room, std::string_view mapping_room_name,
                                    const ExpressionTables& tables, int buffer, Status& status);

// zbnxt4 with the integer forms of the grouped operators given as their real forms.
std::optional<StatementPart> zbnxt3(std::string_view caller, std::span<const TokenWord> records, int start,
                                    int last, int mapping_room, std::string_view mapping_room_name,
                                    const ExpressionTables& tables, int buffer, Status& status);

}  // namespace yarv
