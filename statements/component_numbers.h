// Component numbers from argument positions, and the variable component of a column of the equation system.
#pragma once

#include <span>
#include <string>

#include "frame/frame.h"

namespace yarv {

// The component number at the positions (from 1) of an array over sets of the given sizes: 'f' with the
// first argument varying fastest (up to 10 arguments), 'l' with the last (up to 7). 0 after an error.
std::int64_t qvparg(char ordering, std::span<const int> sizes, std::span<const int> positions, Status& status);

// Names the condensed variable component of a column of the left-hand side, whose columns are the
// endogenous components: `columns` per variable, the endogenous pointer list for the variables with some but
// not all of their components as columns. With `component_text`, the name and bracketed elements; else
// Variable "name", component number n.
std::string eqdvlh(int column, std::span<const int> columns, std::span<const int> column_list, bool component_text,
                   Status& status);

}  // namespace yarv
