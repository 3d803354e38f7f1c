#include "files/records/texts.h"

#include <algorithm>

namespace yarv {

TextArray::TextArray(std::int64_t size, int length)
    : characters_(size * length), size_(size), length_(static_cast<std::size_t>(length)) {
  characters_.fill(' ');
}

TextArray::TextArray(std::span<const std::string> texts, int length) : TextArray(std::ssize(texts), length) {
  char* next = characters_.begin();
  for (const std::string& text : texts) {
    std::copy_n(text.begin(), std::min(length_, text.size()), next);
    next += length_;
  }
}

std::string_view TextArray::operator[](std::int64_t index) const {
  const std::span<const char> text = characters_.slice(index * length() + 1, length());
  return {text.data(), text.size()};
}

std::vector<std::string> TextArray::trimmed_texts() const {
  std::vector<std::string> texts;
  for (std::int64_t index = 0; index < size_; ++index) texts.emplace_back(trimmed((*this)[index]));
  return texts;
}

}  // namespace yarv
