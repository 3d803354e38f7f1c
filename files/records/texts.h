// Views of arrays of fixed-length texts, whatever their length.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "frame/frame.h"

namespace yarv {

template <class T>
inline constexpr bool is_fixed_text = std::is_same_v<T, char>;
template <std::size_t N>
inline constexpr bool is_fixed_text<FixedText<N>> = true;

// Any Array, vector or span of FixedText<N> (or of char, for texts of length 1) converts to such a view.
template <class Char>
class BasicTexts {
 public:
  BasicTexts(Char* characters, std::int64_t size, std::size_t length)
      : characters_(characters), size_(size), length_(length) {}

  template <class Range, class Element = std::remove_pointer_t<decltype(std::declval<Range&>().data())>>
  requires(is_fixed_text<std::remove_const_t<Element>> &&
           (std::is_const_v<Char> || !std::is_const_v<Element>)) BasicTexts(Range&& texts)
      : BasicTexts(reinterpret_cast<Char*>(texts.data()), static_cast<std::int64_t>(texts.size()),
                   sizeof(Element)) {}

  // A single text as an array of one.
  template <std::size_t N>
  static BasicTexts one(FixedText<N>& text) {
    return {text.data(), 1, N};
  }

  std::int64_t size() const { return size_; }
  int length() const { return static_cast<int>(length_); }

  // The characters of a text, counted from 0.
  std::span<Char> operator[](std::int64_t index) const {
    if (index < 0 || index >= size_) stop_on_bad_index(index + 1, size_);
    return {characters_ + static_cast<std::size_t>(index) * length_, length_};
  }

 private:
  Char* characters_;
  std::int64_t size_;
  std::size_t length_;
};

using Texts = BasicTexts<char>;
using ConstTexts = BasicTexts<const char>;

// An array of texts whose length is known only at run time.
class TextArray {
 public:
  TextArray() = default;
  TextArray(std::int64_t size, int length);                   // all blank
  TextArray(std::span<const std::string> texts, int length);  // each cut or blank-padded

  // The same for sizes from outside: false, and nothing held, when there is no memory for them.
  [[nodiscard]] bool try_allocate(std::int64_t size, int length);
  [[nodiscard]] bool try_assign(std::span<const std::string> texts, int length);

  operator Texts() { return {characters_.begin(), size_, length_}; }
  operator ConstTexts() const { return {characters_.begin(), size_, length_}; }

  std::int64_t size() const { return size_; }
  int length() const { return static_cast<int>(length_); }
  std::string_view operator[](std::int64_t index) const;  // counted from 0, at its full length
  std::vector<std::string> trimmed_texts() const;

 private:
  Array<char> characters_;
  std::int64_t size_ = 0;
  std::size_t length_ = 1;
};

}  // namespace yarv
