// The Environment file: a closure kept with the identity of its model and the names and sizes of the
// variables, so that a later run of the same model can use, take or modify it. LU files carry the same
// headers, and a Solution file carries the exogenous list of its closure.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "closure/model_headers.h"
#include "frame/frame.h"

namespace yarv {

// One pointer list as read from a file.
struct FilePointerList {
  std::vector<int> counts;
  int entries = 0;
  std::vector<int> list;
};

// A closure as read from an Environment, LU or Solution file.
struct FileClosure {
  ModelIdentity identity;
  VariablesRead variables;
  FilePointerList exogenous;
  FilePointerList endogenous;
};

// Appends MODL, VARS, OREX and ORND (with their "ha" companions VNCP, OREL and ORNL) in the run's
// Environment-file write type to an open file whose file-level headers are written.
void wren4(int unit, const ModelIdentity& identity, std::span<const FixedText<15>> names,
           std::span<const int> sizes, std::span<const int> exogenous_counts, int exogenous_entries,
           std::span<const int> exogenous_list, std::span<const int> endogenous_counts,
           int endogenous_entries, std::span<const int> endogenous_list, Status& status);

// Reads the closure of an Environment (or LU) file. At most `variables_capacity` variables and
// `list_capacity` list entries are taken; the lists are checked against the sizes on the file.
FileClosure rden4(int unit, int variables_capacity, int list_capacity, bool print, Status& status);

// Reads the closure of the condensed variables from a Header Array Solution file; with `count_only` only
// the number of condensed variables (returned) is learnt. Solution files name more variables than the
// condensed system: the backsolved ones, which must be endogenous.
int rdensl(int unit, bool count_only, int list_capacity, bool print, FileClosure& closure, Status& status);

// Whether a closure on a file belongs to the current model: the same number of variables, with the same
// names (letter case ignored) and sizes. Otherwise says what differs and returns false.
bool compat(std::span<const FixedText<15>> names, std::span<const int> sizes,
            std::span<const FixedText<15>> file_names, std::span<const int> file_sizes,
            std::string_view file_name, Status& status);

}  // namespace yarv
