/*
 * Converts sets of variable components between status lists and pointer lists, and derives
 * opposites, copies, counts and membership flags from pointer lists. The routines that read or
 * build a list walk the variables in order, with a running status position or a running list
 * index. No start is stored for a variable's list entries: one wholly in or wholly out of the set
 * uses none, so counts, sizes and list must agree or every later variable reads the wrong entries.
 * Nothing is kept between calls, and what was written before a failure stays in the output spans.
 */
#include "closure/pointer_lists.h"

#include <algorithm>

namespace yarv {

void ssltc(char set_character, char fill_character, std::span<const int> counts, std::span<const int> list,
           std::span<const int> sizes, std::int64_t total, int variables, std::span<char> status_list,
           int start, Status& status) {
  const Routine routine("SSLTC ", status);
  ssltc2(true, set_character, fill_character, counts, list, sizes, total, variables, status_list, start,
         status);
  routine.trace();
}

void ssltc2(bool fill_first, char set_character, char fill_character, std::span<const int> counts,
            std::span<const int> list, std::span<const int> sizes, std::int64_t total, int variables,
            std::span<char> status_list, int start, Status& status) {
  const Routine routine("SSLTC2", status);
  // The last position used is start + total - 1: with start 1 and total 6 the list needs 6
  // characters. It is tested before the fill, which writes the whole range unchecked.
  tstlei(start + total - 1, static_cast<std::int64_t>(status_list.size()), "E 1 110", status);
  if (routine.failed()) return;
  if (fill_first) std::fill_n(status_list.begin() + (start - 1), total, fill_character);
  std::int64_t position = start;  // of the current variable's first component
  std::size_t next = 0;           // list entries used
  for (int i = 0; i < variables; ++i) {
    const int size = sizes[i];
    // A variable wholly in the set takes nothing from the list, so `next` stays put. A variable of
    // size 0 with count 0 also comes here and fills nothing.
    if (counts[i] == size) {
      std::fill_n(status_list.begin() + (position - 1), size, set_character);
    } else {
      for (int k = 0; k < counts[i]; ++k) {
        const int component = list[next++];
        // A component number outside its variable would be written outside the variable's positions.
        if (component < 1 || component > size) return routine.internal_error("E-Component out of range");
        // Position and component both count from 1, hence the 2: a variable starting at position 4
        // has its component 2 at index 4, the fifth character.
        status_list[position + component - 2] = set_character;
      }
    }
    position += size;
  }
}

void ssctl(char wanted, std::span<const char> status_list, int start, int variables,
           std::span<const int> sizes, std::span<const int> counts, std::span<int> list,
           std::string_view capacity_name, int& entries, Status& status) {
  const Routine routine("SSCTL ", status);
  entries = 0;
  std::int64_t position = start;
  for (int i = 0; i < variables; ++i) {
    const int size = sizes[i];
    // Without components there is no first character to compare with, so the variable is passed
    // over and its count is not checked.
    if (size == 0) continue;
    const auto first = status_list.begin() + (position - 1);
    // A uniform variable is told by its count alone, its size or 0. Only a mixed one can give list
    // entries: for "xox" and wanted 'x' the list gets 1 and 3, and the count must be 2.
    const bool all_equal = std::all_of(first, first + size, [&](char c) { return c == first[0]; });
    int count = 0;
    if (all_equal) {
      count = first[0] == wanted ? size : 0;
    } else {
      for (int c = 1; c <= size; ++c) {
        if (first[c - 1] != wanted) continue;
        ++entries;
        // The capacity is tested between counting the entry and storing it, so a list that is too
        // short is not written past its end.
        incpar(entries, static_cast<std::int64_t>(list.size()), capacity_name, status);
        if (routine.failed()) return;
        list[entries - 1] = c;
        ++count;
      }
    }
    if (count != counts[i]) return routine.internal_error("E-Count mismatch");
    position += size;
  }
}

void opptr(int variables, std::span<const int> sizes, std::span<const int> counts_a,
           std::span<const int> list_a, std::span<int> counts_b, int& entries_b, std::span<int> list_b,
           std::span<int> work, Status& status) {
  const Routine routine("OPPTR ", status);
  entries_b = 0;
  std::size_t next_a = 0;
  for (int i = 0; i < variables; ++i) {
    const int size = sizes[i];
    const int in_a = counts_a[i];
    // For sizes 3, 2, 2, counts A 2, 2, 0 and list A 1, 3, the counts of B become 1, 0, 2 and list
    // B holds the single entry 2.
    counts_b[i] = size - in_a;
    // Only a variable partly in A has entries in list A; every other count gives B the rest of its size.
    if (in_a <= 0 || in_a >= size) continue;
    // A work array too short for the variable would be written beyond its end.
    if (static_cast<std::size_t>(size) > work.size())
      return routine.internal_error("E-addition check failed");
    // The work array serves every variable in turn, so marks left by the previous one must be
    // cleared first.
    std::fill_n(work.begin(), size, 0);
    for (int k = 0; k < in_a; ++k) work[list_a[next_a++] - 1] = 1;
    int added = 0;
    for (int c = 1; c <= size; ++c) {
      if (work[c - 1] != 0) continue;
      ++entries_b;
      incpar(entries_b, static_cast<std::int64_t>(list_b.size()), "MMLIST", status);
      if (routine.failed()) return;
      list_b[entries_b - 1] = c;
      ++added;
    }
    // A component number named twice in A leaves one more component out of A than its count says.
    if (added != counts_b[i]) return routine.fail("E-addition check failed");
  }
}

// The receiving spans need room for `variables` counts and `entries_a` list entries; anything
// beyond those is left as it was.
void eqptr(int variables, std::span<const int> counts_a, int entries_a, std::span<const int> list_a,
           std::span<int> counts_b, int& entries_b, std::span<int> list_b) {
  std::copy_n(counts_a.begin(), variables, counts_b.begin());
  std::copy_n(list_a.begin(), entries_a, list_b.begin());
  entries_b = entries_a;
}

// The list itself needs no clearing: with all counts 0 no reader takes an entry from it.
void zroptr(int variables, std::span<int> counts, int& entries) {
  std::fill_n(counts.begin(), variables, 0);
  entries = 0;
}

int mcptr(int variables, std::span<const int> sizes, std::span<const int> counts_a, std::span<int> counts_b,
          int& entries_b) {
  int found = 0;
  for (int i = 0; i < variables; ++i) {
    // A single component in A makes its variable wholly included, so the count says everything and
    // B needs no list. Sizes 1, 3, 1 with counts 1, 3, 0 give B 1, 0, 0 and return 1.
    counts_b[i] = sizes[i] == 1 && counts_a[i] == 1 ? 1 : 0;
    found += counts_b[i];
  }
  entries_b = 0;
  return found;
}

MembershipFlags sbset(int variables, std::span<const int> sizes, std::span<const int> counts_a,
                      std::span<const int> list_a, std::span<const int> counts_b, std::span<const int> list_b,
                      std::span<int> flags, std::span<int> work, Status& status) {
  const Routine routine("SBSET ", status);
  MembershipFlags result;
  std::size_t next_a = 0;
  std::size_t next_b = 0;
  for (int i = 0; i < variables; ++i) {
    // A variable with no components in A is passed over, its entries in B included: the callers' B lies
    // within A.
    if (counts_a[i] == 0) continue;
    const int size = sizes[i];
    tstlei(size, static_cast<std::int64_t>(work.size()), "E 3 110", status);
    if (routine.failed()) return result;
    // work[c - 1]: -1 in A, 1 in B, 0 in neither.
    int unused_position = 0;
    vlset(size, size, 0, {}, unused_position, work);
    if (counts_a[i] == size) {
      std::fill_n(work.begin(), size, -1);
    } else {
      for (int k = 0; k < counts_a[i]; ++k) work[list_a[next_a++] - 1] = -1;
    }
    // B is marked after A so that a component in both ends as 1. With size 4, A = 1, 2, 4 and B =
    // 2, work becomes -1, 1, 0, -1 and the flags written are 0, 1, 0.
    if (counts_b[i] == size) {
      std::fill_n(work.begin(), size, 1);
    } else {
      for (int k = 0; k < counts_b[i]; ++k) work[list_b[next_b++] - 1] = 1;
    }
    for (int c = 0; c < size; ++c) {
      if (work[c] == 0) continue;
      ++result.written;
      tstlei(result.written, static_cast<std::int64_t>(flags.size()), "E 3 120", status);
      if (routine.failed()) return result;
      const int flag = work[c] == 1 ? 1 : 0;
      flags[result.written - 1] = flag;
      result.ones += flag;
    }
  }
  return result;
}

// `variable` counts from 1, and only those before it are summed. Sizes 3, 2, 4 with counts 2, 2, 1
// give 2 for variable 3, since variable 2 is wholly included; its entries begin at list[2].
int pointer_list_offset(int variable, std::span<const int> sizes, std::span<const int> counts) {
  int offset = 0;
  for (int i = 0; i < variable - 1; ++i) {
    if (counts[i] > 0 && counts[i] < sizes[i]) offset += counts[i];
  }
  return offset;
}

}  // namespace yarv
