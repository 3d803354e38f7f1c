/*
 * Copies element names into a store and finds an argument's names there as consecutive entries.
 */
#include "files/arrays/array_labels.h"

namespace yarv {

void ArrayLabels::set_element_store(std::span<const FixedText<12>> names) {
  stel.clear();
  stel.reserve(names.size());
  for (const auto& name : names) stel.push_back(name.str());
}

std::span<const std::string> ArrayLabels::names_of(const ArgumentLabel& argument, int count) const {
  // An elad of 5 with a count of 3 gives entries 4 to 6, so at least 7 names must be stored.
  if (argument.elad < 1 || count < 1 || std::int64_t{argument.elad} - 1 + count > std::ssize(stel)) return {};
  return std::span(stel).subspan(static_cast<std::size_t>(argument.elad - 1), static_cast<std::size_t>(count));
}

std::size_t ArrayLabels::first_use_of_set(std::size_t argument) const {
  for (std::size_t earlier = 0; earlier < argument; ++earlier) {
    // An earlier 'e' or 'u' argument is passed over even when its set is the same.
    if (arguments[earlier].stelst == 'k' && icceq2(arguments[earlier].stname, arguments[argument].stname)) {
      return earlier;
    }
  }
  return argument;
}

}  // namespace yarv
