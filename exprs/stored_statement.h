#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "frame/frame.h"

// A statement of the model in its stored form, as the Arithmetic error report looks at it.
namespace yarv {

using TokenRecords = std::span<const FixedText<4>>;

// The statement from its operator ":=" on; nothing when it has none.
std::optional<TokenRecords> from_assignment(TokenRecords statement);

// Sets marks[n - 1] for each object n that a token of the kind "rv" (coefficient), "mp" (mapping) or "vv"
// (variable) names.
void zbtoix(TokenRecords tokens, std::string_view kind, std::vector<bool>& marks, Status& status);

// The operands of one operation; a function has only the right one.
struct Operands {
  std::vector<FixedText<4>> left;
  std::vector<FixedText<4>> right;
};

// Finds operation number `ordinal` of the kind "divz", "power", "sqrt", "loge", "log10", "logn" or "clogn".
// Not built yet.
std::optional<Operands> zbrwov2(TokenRecords statement, std::string_view statement_type,
                                std::string_view operation, int ordinal, Status& status);

// Writes tokens to the terminal in the model language. Not built yet.
void zbcndm2(TokenRecords tokens, Status& status);

}  // namespace yarv
