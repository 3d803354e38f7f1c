#include <string_view>

#include "exprs/set_expressions.h"

namespace yarv::zgbas1 {
namespace {

constexpr std::string_view kOperators = "()ui+-\\";

}  // namespace

char zgsetopaschar(int code, Status& status) {
  if (code < 0 && code >= -std::ssize(kOperators)) return kOperators[static_cast<std::size_t>(-code - 1)];
  Routine("ZGSetOpAsChar", status).internal_error("E-Unexpected ThisOpInt");
  return ' ';
}

int zgsetopasint(char character, Status& status) {
  const std::size_t position = kOperators.find(character);
  if (position != std::string_view::npos) return -static_cast<int>(position) - 1;
  Routine("ZGSetOpAsInt", status).internal_error(std::string("E-Unexpected ThisOp:") + character);
  return 0;
}

std::optional<char> zgintissetop(int code, Status& status) {
  if (code >= 0 || code <= kSingletonBase) return std::nullopt;
  const char character = zgsetopaschar(code, status);
  Routine("ZGIntIsSetOp", status).trace();
  return character;
}

}  // namespace yarv::zgbas1
