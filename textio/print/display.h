// The DISPLAY action, coefficients in the GAMS form and the writing of sets.
#pragma once

#include <span>
#include <string_view>

#include "files/files.h"

namespace yarv {

// A real or an integer array with its name and sets.
struct NamedValues {
  char type = 'r';  // 'r' or 'i': which of the two spans holds the values
  std::span<const float> reals = {};
  std::span<const int> integers = {};
  Dimensions7 dims = kOnes7;  // declared sizes of the values
  std::string_view name = {};
  int narg = 0;
  Dimensions7 sets{};  // of the coefficient's own arguments
};

// The part of a coefficient that a DISPLAY statement shows.
struct DisplayedPart {
  Dimensions7 starts = kOnes7;
  Dimensions7 counts = kOnes7;
  Dimensions7 full_sizes = kOnes7;
  Dimensions7 range_sets{};
  Dimensions7 elements{};
  bool whole_array = true;  // false when the values are only the gathered part
  std::string_view label = {};
};

// Prints labelled tables on the Display file, by the settings in `zgdspl` and `zgdspi`.
void zgdsp(int unit, const NamedValues& values, const DisplayedPart& part, const SetTablesView& tables,
           Status& status);

// Writes a coefficient as a GAMS statement, with the description (which may be blank) in its first line.
void zgwrig(int unit, const NamedValues& values, const SetTablesView& tables, bool echo,
            std::string_view description, Status& status);

// Writes a set as a GAMS SET statement.
void zgwseg(int unit, int set, const SetTablesView& tables, Status& status);

// Writes the elements of one set to a file of the form 'h', 't' or 'g'.
void zgwse(char form, int unit, int set, const SetTablesView& tables, std::string_view header,
           std::string_view long_name, Status& status);

// What the writer of all sets needs beyond the set tables.
struct SetDetailsView {
  int numst;
  std::span<const FixedText<80>> stlb;
  std::span<const FixedText<4>> stelhd;
  std::span<const char> stpostsim;
};

// Writes all sets of the pass whose elements are known to a Header Array file.
void zgwase(char form, int unit, bool first_pass, bool postsim_pass3, const SetTablesView& tables,
            const SetDetailsView& details, Status& status);

}  // namespace yarv
