// Checked look-ups in the run's set tables. A set number outside the tables stands for no set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

std::string_view name_of_set(const SetTablesView& tables, int set);  // without trailing blanks
int size_of_set(const SetTablesView& tables, int set);
bool elements_known(const SetTablesView& tables, int set);

// The name stored for an element, counted from 1, without trailing blanks; nothing when there is none.
std::optional<std::string_view> stored_element_name(const SetTablesView& tables, int set, int element);

// The same, but only for a set that is marked as having known elements.
std::optional<std::string_view> known_element_name(const SetTablesView& tables, int set, int element);

}  // namespace yarv
