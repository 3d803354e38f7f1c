// Sets, set mappings and the list of variables as text. Unit 0 is the terminal.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

struct HeaderAndLongName {
  std::string_view header;
  std::string_view long_name;
};

// Writes the first `length` characters of `count` names, from position `first`, as a character array.
void txwcar(int unit, std::span<const FixedText<12>> names, int first, int count, int length,
            const std::optional<HeaderAndLongName>& title, Status& status);

// A mapping between sets: per element of the domain, the number of its image in the codomain.
struct SetMapping {
  std::string_view name;
  std::span<const int> values;
  int domain;
  int codomain;
};

// Such as "Mapping MAP from REG(10) to REGN(3)", cut to 70 characters.
std::string mapping_long_name(const SetMapping& mapping, const SetTablesView& tables);

// Writes a mapping as element numbers (form 'i') or element names ('c'), with comments that spell it out.
void wrmptx(char form, int unit, const SetMapping& mapping, const SetTablesView& tables, Status& status);

// A view of the run's variable tables. Entry 0 belongs to variable 1.
struct VariableTablesView {
  int numvc;
  std::span<const FixedText<15>> vcnam;
  std::span<const int> vcnind;
  std::span<const FixedText<80>> vclb;
  std::span<const int> ncp;
  std::span<const char> vcstat;
  std::span<const int> vcstn;
};

// Writes the block "#NCVARIABLES": the variables that are neither condensed nor backsolved. The action is
// "svi", or "min" to leave out their numbers of components.
void vncsvi(std::string_view action, int unit, const VariableTablesView& variables, Status& status);

}  // namespace yarv
