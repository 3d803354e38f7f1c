/*
 * Keeps texts of one run-time length end to end in a single character array, so index and length
 * give a text's place; the constructors stop where the try_ methods return false.
 */
#include "files/records/texts.h"

#include <algorithm>

namespace yarv {

TextArray::TextArray(std::int64_t size, int length) {
  if (!try_allocate(size, length)) stop_on_failed_allocation();
}

TextArray::TextArray(std::span<const std::string> texts, int length) {
  if (!try_assign(texts, length)) stop_on_failed_allocation();
}

bool TextArray::try_allocate(std::int64_t size, int length) {
  *this = TextArray();
  // The object is already reset here, so a refusal leaves size 0 and length 1.
  if (size < 0 || length < 0 || !characters_.try_allocate({size * length})) return false;
  characters_.fill(' ');
  size_ = size;
  length_ = static_cast<std::size_t>(length);
  return true;
}

bool TextArray::try_assign(std::span<const std::string> texts, int length) {
  if (!try_allocate(std::ssize(texts), length)) return false;
  char* next = characters_.begin();
  for (const std::string& text : texts) {
    // A shorter text keeps the blanks filled in by try_allocate: at length 4, "AB" ends in two.
    std::copy_n(text.begin(), std::min(length_, text.size()), next);
    next += length_;
  }
  return true;
}

std::string_view TextArray::operator[](std::int64_t index) const {
  // Positions in slice count from 1: index 2 at length 8 starts at 17.
  const std::span<const char> text = characters_.slice(index * length() + 1, length());
  return {text.data(), text.size()};
}

std::vector<std::string> TextArray::trimmed_texts() const {
  std::vector<std::string> texts;
  for (std::int64_t index = 0; index < size_; ++index) texts.emplace_back(trimmed((*this)[index]));
  return texts;
}

}  // namespace yarv
