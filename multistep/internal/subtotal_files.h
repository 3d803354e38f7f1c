// The entries of the subtotal work files ENSUN and PNSUN: per results column a key record and its values.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv::multistep {

// The number of an entry: j for subtotal j (results column j + 1), 0 for the total.
inline int entry_number(int column) { return column >= 2 ? column - 1 : 0; }

// These are steps of the routine that reads or writes the files, which its trace line names.

// Writes one entry; PNSUN also records the last subinterval that its values include.
void write_entry(int unit, int number, std::optional<int> subinterval, std::span<const float> values,
                 const Routine& routine);

struct EntryKey {
  int number = 0;
  int subinterval = 0;
};

// Reads the key of the next entry; then read_entry_values its values, of which there must be tbcol, else the
// internal error `count_failure` (each reader names its own file in it).
EntryKey read_entry_key(int unit, bool with_subinterval, const Routine& routine);
void read_entry_values(int unit, std::span<float> values, std::string_view count_failure, const Routine& routine);

inline constexpr std::string_view kEnsunCountFailure = "E-Expect TBCOL values on ENSUN";
inline constexpr std::string_view kPnsunCountFailure = "E-N1/TBCOL problem";

}  // namespace yarv::multistep
