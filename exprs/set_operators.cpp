#include <algorithm>
#include <array>
#include <string_view>

#include "exprs/set_expressions.h"

namespace yarv::zgbas1 {
namespace {

constexpr std::string_view kOperators = "()ui+-\\";

}  // namespace

char zgsetopaschar(int code, Status& status) {
  if (code < 0 && code >= -std::ssize(kOperators)) return kOperators[static_cast<std::size_t>(-code - 1)];
  Routine("ZGSetOpAsChar", status).internal_error("E-Unexpected ThisOpInt");
  // A character must be returned even for an unknown code; the blank is no operator, and every caller stops on
  // the status without using it.
  return ' ';
}

int zgsetopasint(char character, Status& status) {
  const std::size_t position = kOperators.find(character);
  if (position != std::string_view::npos) return -static_cast<int>(position) - 1;
  // The text is made in place, so that a refusal needs no memory and always reaches its status and trace.
  constexpr std::string_view kRefusal = "E-Unexpected ThisOp:";
  std::array<char, kRefusal.size() + 1> text{};
  std::copy(kRefusal.begin(), kRefusal.end(), text.begin());
  text.back() = character;
  Routine("ZGSetOpAsInt", status).internal_error(std::string_view(text.data(), text.size()));
  return 0;
}

std::optional<char> zgintissetop(int code, Status& status) {
  if (code >= 0 || code <= kSingletonBase) return std::nullopt;
  const char character = zgsetopaschar(code, status);
  Routine("ZGIntIsSetOp", status).trace();
  return character;
}

}  // namespace yarv::zgbas1
