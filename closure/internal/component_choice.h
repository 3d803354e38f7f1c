// Giving all or some components of one variable a new status character (cai1v2).
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv::closure_internal {

struct ComponentChoice {
  int variable = 0;  // condensed variable
  bool all = true;
  std::span<const int> components;  // when not all
  char new_character = 'y';
  // The temporary mark; '?' with "shocked" and 'a'/'t' is the additional/target mode. The choices made at the
  // terminal pass '*' instead: they give no additional or target shocks, and a mark other than '?' keeps them
  // in the ordinary mode whatever character they give. Their lists hold only 'y', 'n', 'x' and 'u', so the
  // result is the same as with '?'.
  char mark = '?';
  std::string_view required_text;  // the status that a component must have, such as "exogenous"
  std::string_view new_text;       // the status given, such as "shocked"
  // Empty: no check; else the allowed-status list over all components. A list over no components at all is
  // taken as no check: no variable then has a component to check, and every component nominated is refused
  // as out of range.
  std::span<const char> allowed;
  char allowed_character = 'y';
  std::span<const int> allowed_counts;  // per variable: components with the allowed status
  std::span<char> status_list;          // over all components
  std::span<int> new_counts;            // per variable: components with the new status (raised here)
  int statement = 0;                    // for the marker of a refusal; 0 for none
  int position = 0;
  bool may_ask_again = false;  // in recovery mode a refusal leaves the status as it was (done is false)
  // A component is named in messages by its text (the variable's element names), or else, where the
  // variable's arguments are not known, by its number.
  bool component_text = true;
};

struct ChoiceResult {
  bool done = false;
  // All the components chosen, those that already had the new status among them, rather than only the newly
  // chosen ones (chosen - already): the choice at the terminal tells a variable with nothing left to choose
  // from a repeated choice by the two counts.
  int chosen = 0;
  int already = 0;  // chosen components that already had the new status
};

// Applies the choice to the status list and reports it. A refusal is reported and fails the status, but for a
// choice that may be asked again in recovery mode.
ChoiceResult cai1v2(const ComponentChoice& choice, Status& status);

// chai1v: the same, for the choices made at the terminal (the menu and the command mode).
ChoiceResult chai1v(const ComponentChoice& choice, Status& status);

}  // namespace yarv::closure_internal
