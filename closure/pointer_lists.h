// Sets of variable components in their two forms: the component status list (one character per component,
// the components of variable 1 first) and the pointer list (per variable the number of its components in the
// set; component numbers, increasing, only for the variables that are partly in the set).
//
// Spans hold the first entry of the form at index 0: counts[i - 1] is the count of variable i, list[k - 1]
// the k-th list entry and status_list[p - 1] the character of position p. `variables` says how many
// variables are used; the spans may be longer (capacities).
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Sets the status list from a pointer list: the range of all components gets the fill character, then
// every component in the pointer list the set character. The range starts at `start` (1 for every caller)
// and covers `total` positions, the sum of the sizes.
void ssltc(char set_character, char fill_character, std::span<const int> counts, std::span<const int> list,
           std::span<const int> sizes, std::int64_t total, int variables, std::span<char> status_list,
           int start, Status& status);

// The same; with fill_first false the range is left as it is and only the listed components are set.
void ssltc2(bool fill_first, char set_character, char fill_character, std::span<const int> counts,
            std::span<const int> list, std::span<const int> sizes, std::int64_t total, int variables,
            std::span<char> status_list, int start, Status& status);

// Builds the list part of a pointer list from the components that carry the character. The counts must
// already hold how many components of each variable carry it (they are checked, not written). The list
// entries are written from list position 1 on; `entries` receives their number, and `capacity_name` names
// the list's capacity when it is too short.
void ssctl(char wanted, std::span<const char> status_list, int start, int variables, std::span<const int> sizes,
           std::span<const int> counts, std::span<int> list, std::string_view capacity_name, int& entries,
           Status& status);

// Makes B the opposite of A: the components of every variable that are not in A. `work` holds at least as
// many entries as the largest variable has components.
void opptr(int variables, std::span<const int> sizes, std::span<const int> counts_a, std::span<const int> list_a,
           std::span<int> counts_b, int& entries_b, std::span<int> list_b, std::span<int> work, Status& status);

// Copies A into B.
void eqptr(int variables, std::span<const int> counts_a, int entries_a, std::span<const int> list_a,
           std::span<int> counts_b, int& entries_b, std::span<int> list_b);

// Empties a pointer list.
void zroptr(int variables, std::span<int> counts, int& entries);

// B: the single-component variables that are in A (no list entries). Returns their number.
int mcptr(int variables, std::span<const int> sizes, std::span<const int> counts_a, std::span<int> counts_b,
          int& entries_b);

// For the components of the variables that have components in A, in position order: flag 1 for each
// component in B, 0 for the others.
struct MembershipFlags {
  int written = 0;
  int ones = 0;
};
MembershipFlags sbset(int variables, std::span<const int> sizes, std::span<const int> counts_a,
                      std::span<const int> list_a, std::span<const int> counts_b, std::span<const int> list_b,
                      std::span<int> flags, std::span<int> work, Status& status);

// The list entries of variable `variable` start after this many entries: the sum of the counts of the
// variables before it that are partly in the set.
int pointer_list_offset(int variable, std::span<const int> sizes, std::span<const int> counts);

}  // namespace yarv
