// The tokens of a stored statement and the 4-character token records that hold them. A token's first record
// has its tag letter and three characters; an integer of 4 to 6 characters goes on in one untagged record,
// and a character token in records that begin "*". All tokens of this program lie in record arrays in
// memory, never on a work file, so the writers take no unit. Every record array (the stacks and the records
// of an extra statement) has elements of exactly the 4 characters of a token record, so no record is padded
// or cut to fit its element. Positions count from 1.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "exprs/expression_stacks.h"

namespace yarv {

// Writes one token of kind `kind` ("rv", "st", "op", "rc", ...) at position `start` of `records`, whose
// dimension is named `dimension` in messages, and returns the records it takes (the records it would take with
// `count_only`). Integer kinds take `integer`, character kinds `characters` at their full length.
int zbttk0(std::span<TokenWord> records, std::string_view dimension, int start, std::string_view kind,
           int integer, std::string_view characters, bool count_only, Status& status);

// zbttk0 for the parsers of extra statements.
int zbttk1(std::span<TokenWord> records, std::string_view dimension, int start, std::string_view kind,
           int integer, std::string_view characters, Status& status);

// The writer of the rewriters: with `dimension` "MMVESK" or "MMOESK" it writes onto zbstack::vesk or
// zbstack::oesk (and `records` is not used), growing the stack to twice the size needed when the token does
// not fit; with "MMREC" into `records`, which must have room.
int zbttk(std::string_view dimension, std::span<TokenWord> records, int start, std::string_view kind, int integer,
          std::string_view characters, Status& status);

// An index argument: "in" or "i*" (index pointer) alone, or "jn" or "j*" followed by an "os" token with the
// offset when there is one.
int zbtio(std::string_view dimension, std::span<TokenWord> records, int start, bool pointer, int index,
          int offset, Status& status);

// One token read back.
struct StoredToken {
  std::string kind;       // "rv", "in", "op", ... (J, j and n fold into in, i* and mp with their offset)
  int integer = 0;        // for integer kinds
  OperatorCode op;        // the operator word of an op token, restored for tag X
  int offset = 0;         // of J, j and n tokens
  std::string characters; // of character kinds, in groups of three as stored
  int count = 1;          // characters of a character kind; 1 for integer kinds
  int next = 0;           // position of the next token
};

// Reads the token that starts at `start`, reading no record beyond `last`; a character token may have at most
// `buffer` characters.
std::optional<StoredToken> zbnxpt2(std::span<const TokenWord> records, int start, int last, int buffer,
                             Status& status);

// zbnxpt2 with the integer forms of the grouped operators given as their real forms (ISUM as RSUM ...).
std::optional<StoredToken> zbnxpt(std::span<const TokenWord> records, int start, int last, int buffer, Status& status);

// The real form of an integer-typed grouped operator; any other word unchanged.
OperatorCode real_form(const OperatorCode& word);

}  // namespace yarv
