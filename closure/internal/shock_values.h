// The value part of a shock statement.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "closure/internal/condensed_variables.h"
#include "frame/frame.h"

namespace yarv::closure_internal {

// A Header Array file of shocks stays open for the statements that follow, as long as they name it.
struct ShockFile {
  int unit = 0;
  std::string name;
};

void close_shock_file(ShockFile& file, Status& status);

struct ValueRequest {
  std::string_view keyword;  // of the statement, in lower case
  int statement = 0;
  int position = 0;  // after "=" or "select from"
  int variable = 0;
  bool select_from = false;
  bool all = true;
  bool ordered = true;
  std::span<const int> components;  // the chosen components, in the order of the statement
  std::int64_t expected = 0;        // values to be given: all components with select-from, else the chosen
  bool by_arguments = false;        // the components were chosen by an argument list ...
  std::span<const Argument> arguments;  // ... this one
  int own_coefficients = 0;             // coefficients above this number are system-initiated
};

// Reads, checks and echoes the values of the chosen components, in the order of the component list. They come
// back in a vector of their own, which the caller converts and then copies once into the waiting room of
// dqinc5::shock: a statement's values are no more than its room check allowed, so the copy costs little beside
// reading them, and values that a check refuses never reach the shocks. These
// steps are part of the routine of the shock statements: on an error its trace line has been written, once,
// and there are no values.
std::optional<std::vector<float>> read_shock_values(const ValueRequest& request, ShockFile& file,
                                                    const Routine& routine);

// The sources of the values, each reading its words up to the statement's ";" from `position` on. `file`
// stays open after a Header Array source.
std::optional<std::vector<float>> read_file_values(const ValueRequest& request, int& position,
                                                   ShockFile& file, const Routine& routine);
std::optional<std::vector<float>> read_coefficient_values(const ValueRequest& request, int& position,
                                                          const Routine& routine);

// Sets the status to the reason unless it holds an error already, and writes the trace line; returns no
// values.
std::optional<std::vector<float>> refuse(const Routine& routine, std::string_view reason);

}  // namespace yarv::closure_internal
