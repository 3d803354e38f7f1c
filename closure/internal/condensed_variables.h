// Looking up the variables of the condensed system and the components named in statements.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv::closure_internal {

// The variables that statements name are those of the condensed system, or, while a BacksolvedVariables
// object lives, the condensed and backsolved ones (dqinc1::bvcnam and its companions).
class BacksolvedVariables {
 public:
  BacksolvedVariables();
  ~BacksolvedVariables();
  BacksolvedVariables(const BacksolvedVariables&) = delete;
  BacksolvedVariables& operator=(const BacksolvedVariables&) = delete;

 private:
  bool before_;
};

// The number of variables, and the components of one.
int variable_count();
int variable_size(int variable);
std::span<const int> variable_sizes();

// The number of the condensed variable of that name (letter case ignored), or, with `levels_names`, of the
// one whose levels coefficient has that name; 0 when there is none.
int find_condensed_variable(std::string_view name, bool levels_names);

// The argument sets of a condensed variable.
std::span<const int> condensed_variable_sets(int variable);

// The variable's name without trailing blanks.
std::string condensed_variable_name(int variable);

// The position before the variable's first component in lists over all components.
std::int64_t components_before(int variable);

// The sum of the component counts of all condensed variables.
std::int64_t total_components();

// Where the word that a search from `position` finds begins: a refused word is marked under its first
// character, not under the blank before it.
int first_character_from(int statement, int position);

// Shows the statement with the place of a semantic error marked; `position` counts within the statement.
void mark_statement(int statement, int position, Status& status);

// One argument of a bracketed list: a set, or an element name (set 0).
struct Argument {
  int set = 0;
  std::string element;
};

// Reads the argument list that starts at the "(" of the first word and may run over later words of the
// statement; `next` moves past the word that holds ")". A list of sets alone refuses element names.
std::optional<std::vector<Argument>> read_arguments(int statement, std::string_view first_word, int& next,
                                                    const Routine& routine, bool elements_allowed = true);

// clcmpa: the components of the variable that the argument list selects, the first argument varying fastest
// (not sorted when a subset lists its elements in another order than its big set). A list that does not fit
// the variable is said, marked in the statement when there is one (not 0), failing the status when `fail`;
// nothing is then returned.
std::optional<std::vector<int>> argument_components(int variable, std::string_view name,
                                                    const std::vector<Argument>& arguments, int statement,
                                                    int position, bool fail, const Routine& routine);

// One item of a closure, swap or shock statement: a variable alone (all components), followed by component
// numbers, or with a bracketed argument list in the same word.
struct VariableItem {
  std::string name;  // as written, without arguments
  int variable = 0;  // in the condensed system
  bool all = true;
  bool by_arguments = false;
  std::vector<Argument> arguments;  // as written, when by arguments
  std::vector<int> components;      // when not all: the chosen ones, in the order given
  bool ordered = true;              // the components are strictly increasing
  int start = 0;                    // the position of the item's first character
  int next = 0;                     // the position after the item
};

// Reads an item from `position` of the statement. The name must be that of a condensed variable (or of a
// levels coefficient, with `levels_names`); component numbers must be named once. Whether they lie within the
// variable is checked where the list is applied (cai1v2), not here: here only a list that outgrows its room
// (MMCOMP) is refused, as naming more components than the variable has.
// A bracketed item reads its list (cmgas) and its components (clcmpa) for the caller; an item without one is
// read by cmgvcl.
VariableItem read_variable_item(int statement, int position, bool levels_names, const Routine& caller);

}  // namespace yarv::closure_internal
