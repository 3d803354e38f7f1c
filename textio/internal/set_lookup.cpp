/*
 * Turns set and element numbers, counted from 1, into table entries; each read passes one range
 * check, so a bad number yields an empty name, zero, false or nothing.
 */
#include "textio/internal/set_lookup.h"

namespace yarv {
namespace {

template <class T>
const T* entry(std::span<const T> table, std::int64_t number) {
  // Tested before the cast, as 0 would otherwise wrap to a huge index.
  return number >= 1 && number <= std::ssize(table) ? &table[static_cast<std::size_t>(number - 1)] : nullptr;
}

}  // namespace

std::string_view name_of_set(const SetTablesView& tables, int set) {
  const auto* name = entry(tables.stnm, set);
  return name ? name->trimmed() : std::string_view();
}

int size_of_set(const SetTablesView& tables, int set) {
  const int* size = entry(tables.ssz, set);
  return size ? *size : 0;
}

bool elements_known(const SetTablesView& tables, int set) {
  const char* code = entry(tables.stelst, set);
  return code && *code == 'k';
}

std::optional<std::string_view> stored_element_name(const SetTablesView& tables, int set, int element) {
  const int* address = entry(tables.elad, set);
  // An address of 0 must stop here: element 2 would otherwise reach entry 1.
  if (!address || *address < 1 || element < 1 || element > size_of_set(tables, set)) return std::nullopt;
  // Address 5 and element 3 give entry 7; the sum is 64-bit so it cannot overflow.
  const auto* name = entry(tables.stel, std::int64_t{*address} - 1 + element);
  if (!name) return std::nullopt;
  return name->trimmed();
}

std::optional<std::string_view> known_element_name(const SetTablesView& tables, int set, int element) {
  return elements_known(tables, set) ? stored_element_name(tables, set, element) : std::nullopt;
}

}  // namespace yarv
