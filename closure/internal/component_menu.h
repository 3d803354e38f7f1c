// Choosing components at the terminal, variable by variable.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace yarv::closure_internal {

// Asks, for each condensed variable, whether all, some or none of its components get the status `to`
// (the answer w shows which may be chosen). The chosen components get the character `chosen` in the
// status list over all components, the others `other`. Only components marked 'y' in `allowed` (when it is
// not empty) may be chosen. A refused component is named by its text when the variables' arguments are
// known, else by its number. False when the user's answers fail the choice.
bool chsome(std::string_view from, std::string_view to, char chosen, char other, std::span<char> status_list,
            Status& status, std::span<const char> allowed = {}, bool arguments_known = true);

// chgcn: asks how many of the `choosable` components of the variable get the status `to`, and which, by
// their numbers among all its components, on as many lines as needed (numbers and ranges "M - N"); the
// numbers as typed, or nothing when they were typed wrongly (said on the terminal).
std::optional<std::vector<int>> ask_components(std::string_view name, int choosable, std::string_view to,
                                               const Routine& routine);

// How components are chosen at the terminal: among those marked 'y' in `allowed` (over all components of
// the condensed variables), the status `to`, by one of the ways given by the letters (a all, m macros,
// n none, 1 one variable, f a few, s some components of some variables, L lists, w which may be chosen).
struct MenuChoice {
  std::string_view from, to, letters;
  std::span<const char> allowed;
  bool arguments_known = true;  // the variables' argument sets, and the sets and subsets, may be used
};

// whichc: lists, variable by variable, the components that may be chosen.
void whichc(std::string_view from, std::span<const char> allowed, Status& status);

// What the "a" and "s" commands of the command mode work on: the components given the character in the status
// list over all components of the condensed variables, among those that may be chosen.
struct ListChoice {
  std::string_view from, to;
  std::span<const char> allowed;        // 'y' for the components that may be chosen; empty: every one may be
  std::span<const int> allowed_counts;  // per variable: the components that may be chosen
  bool arguments_known = true;
  std::span<char> status_list;
  char character = 'y';
  std::span<int> counts;  // per variable: the components with the character, raised as they get it
};

// chsvs: all components that may be chosen of every variable whose arguments range over exactly these sets,
// in this order (no sets: the variables without arguments) get the character. The number of variables chosen;
// none is said.
int chsvs(const std::vector<int>& sets, const ListChoice& lists, const Routine& routine);

// chasl: one "a" (all components) or "s" (some, asked for) command on the variables listed in the line from
// the position (from 1) on.
void chasl(char letter, std::string_view line, int position, const ListChoice& lists, Status& status);

// The command mode: components chosen by typed commands, marked 'y' in `chosen`. False when the user quit
// or the status failed.
bool chssl(const MenuChoice& choice, std::span<char> chosen, Status& status);

// Shows the menu and marks the chosen components 'y' in `chosen`, the others 'n'. False on a failure.
bool chss(const MenuChoice& choice, std::span<char> chosen, Status& status);

}  // namespace yarv::closure_internal
