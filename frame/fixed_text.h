// The fixed-length, blank-padded text of file records and name tables.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

#include "frame/text.h"

namespace yarv {

// Exactly N bytes. Assignment cuts or blank-pads; == ignores trailing blanks (icceq2 also ignores case).
// It converts to a string view of its full width.
template <std::size_t N>
class FixedText {
 public:
  constexpr FixedText() { characters_.fill(' '); }

  template <std::convertible_to<std::string_view> Text>
  constexpr FixedText(const Text& text) : FixedText() {
    const std::string_view source = text;
    std::copy_n(source.begin(), std::min(N, source.size()), characters_.begin());
  }

  constexpr operator std::string_view() const { return view(); }
  constexpr std::string_view view() const { return {characters_.data(), N}; }
  constexpr std::string_view trimmed() const { return yarv::trimmed(view()); }
  std::string str() const { return std::string(trimmed()); }
  constexpr bool blank() const { return trimmed().empty(); }

  static constexpr std::size_t size() { return N; }
  constexpr char* data() { return characters_.data(); }
  constexpr const char* data() const { return characters_.data(); }
  constexpr char& operator[](std::size_t offset) { return characters_[offset]; }
  constexpr char operator[](std::size_t offset) const { return characters_[offset]; }

  constexpr bool operator==(std::string_view other) const { return same_text(view(), other); }
  template <std::size_t M>
  constexpr bool operator==(const FixedText<M>& other) const {
    return same_text(view(), other.view());
  }

 private:
  std::array<char, N> characters_;
};

// The pieces one after the other in N characters, cut at the end and blank-padded. Made without the heap, so
// that a status or a name built of pieces asks for no memory.
template <std::size_t N>
constexpr FixedText<N> joined(std::initializer_list<std::string_view> pieces) {
  FixedText<N> text;
  std::size_t length = 0;
  for (const std::string_view piece : pieces) {
    const std::size_t taken = std::min(piece.size(), N - length);
    std::copy_n(piece.begin(), taken, text.data() + length);
    length += taken;
  }
  return text;
}

}  // namespace yarv
