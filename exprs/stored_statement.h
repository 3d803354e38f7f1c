#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "exprs/statement_parts.h"
#include "frame/frame.h"

// A statement of the model in its stored form, as the Arithmetic error report looks at it.
namespace yarv {

using TokenRecords = std::span<const FixedText<4>>;

// The statement from its operator ":=" on; nothing when it has none.
std::optional<TokenRecords> from_assignment(TokenRecords statement);

// Sets marks[n - 1] for each object n that a token of the kind "rv" (coefficient), "mp" (mapping) or "vv"
// (variable) names.
void zbtoix(TokenRecords tokens, std::string_view kind, std::vector<bool>& marks, Status& status);

// The operands of one operation as the expression stacks have rebuilt them; a function has only the right one.
struct Operands {
  std::vector<FixedText<4>> left;
  std::vector<FixedText<4>> right;
};

// Finds operation number `ordinal` of the kind "divz", "power", "sqrt", "loge", "log10", "logn" or "clogn" in a
// statement of the type "fm" (formula), "ud" (update) or "bs" (backsolve), in the order in which its routine
// applies them; nothing when the statement has no such operation.
std::optional<Operands> zbrwov2(TokenRecords statement, std::string_view statement_type,
                                std::string_view operation, int ordinal, const ExpressionTables& tables,
                                Status& status);

// Writes positions first to last of `records` in the model's language, to the terminal (mode "TER"), to the
// INF file of the extra statements (units1, "INF") or both ("BOT"), or to `unit` ("FIL"). The caller is "zgdq" (the arithmetic error report) or
// "zuvel" (the writer of extra statements). A coefficient number below 1 stands for the left-hand side of an
// assertion (statement type "as") or of a data-dependent set ("st").
void zbcndm2(std::string_view caller, std::span<const FixedText<4>> records, int first, int last,
             std::string_view mode, int unit, const ExpressionTables& tables, std::string_view statement_type,
             Status& status);

}  // namespace yarv
