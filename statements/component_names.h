#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frame/frame.h"

// Components are numbered from 1, the first argument varying fastest.
namespace yarv {

// The positions of component `component` of an array over sets of the given sizes.
void qvcnta(int component, std::span<const int> sizes, std::span<int> positions, Status& status);

// The elements at `positions` of `sets`, by name where known: (a,b), bare for one, "1" for none.
std::string qvatc2(std::span<const int> positions, std::span<const int> sets, std::string_view separator,
                   bool quoted, Status& status);

// `name` followed by the bracketed elements of one component of an array over `sets`.
std::string qvcta2(std::string_view name, std::span<const int> sets, int component,
                   std::string_view separator, bool quoted, Status& status);

// The bracketed names of `sets`; empty when there are none.
std::string qvagst(std::span<const int> sets, std::string_view separator);

// Which table a number refers to.
enum class NameTable { coefficient, variable, backsolved_variable, condensed_variable };

// A component by the positions of its elements.
std::string zgcvac(NameTable table, int number, std::span<const int> positions, bool quoted, Status& status);

// A component by its number; 0 names the whole array by its sets.
std::string zgcvac(NameTable table, int number, int component, bool quoted, Status& status);

// A row of the equation system by its equation and elements; by its number alone when the model's
// tables are not available. With `condensed_only`, only equations of status 'c' own rows.
std::string qveqn0(int row, bool tables_available, bool condensed_only, Status& status);
std::string qveqn1(int row, Status& status);

}  // namespace yarv
