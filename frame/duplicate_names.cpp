#include <algorithm>
#include <climits>
#include <cstdint>

#include "frame/allocation.h"
#include "frame/common/zgdebg.h"
#include "frame/names.h"
#include "frame/qvdup1.h"
#include "frame/routine.h"
#include "frame/text.h"

namespace yarv {
namespace qvdup1 {
namespace {

constexpr int empty_slot = -1;
constexpr std::size_t slots_per_name = 3;

// What a search leaves for the next call: its action, and after an "all" or "continue" search the position of
// the duplicate it reported and its probe count, both 0 when it found none. A "first" search leaves the two
// numbers as they were.
struct Search {
  FixedText<20> previousaction;
  int previousendpos = 0;
  int previousskips = 0;
};

Search search;
const StateReset state_reset{[] { search = {}; }};

// The hash of the name as the working text of the lookup holds it: upper-cased when case is ignored. The
// letters are turned as they are taken, so that a lookup makes no copy of the name and needs no memory beyond
// the table.
std::size_t qvelfhsh(std::string_view name, bool ignore_case, std::size_t table_size) {
  std::uint32_t hash = 0;
  for (auto character = name.rbegin(); character != name.rend(); ++character) {
    const char taken = ignore_case && *character >= 'a' && *character <= 'z' ? chcs1(*character) : *character;
    hash = hash * 16 + static_cast<unsigned char>(taken);
    const std::uint32_t top = hash & 0xF0000000u;
    hash = (hash ^ (top >> 24)) & ~top;
  }
  return hash % table_size;
}

// The slot that holds the name's earlier position, or the empty one where it belongs; none when the table
// holds a position it cannot have (a "continue" given a longer list than the search that kept the table).
int* qvhashpr(std::string_view name, std::span<const std::string_view> names, bool ignore_case, int& skips,
              Status& status) {
  const Routine routine("QVHASHPR", status);
  const std::span<int> table = hashtable;
  // The hash is taken over the trimmed length, which keeps one blank of an all-blank name; an empty text (a
  // caller may hand over trimmed names) is such a name too, so it lands where a blank one does.
  name = trimmed(name);
  if (name.empty()) name = " ";
  // The home slot is the hash modulo the table's size, so it always lies in the table.
  const std::size_t home = qvelfhsh(name, ignore_case, table.size());
  std::size_t slot = home;
  while (table[slot] != empty_slot) {
    const int entry = table[slot];
    if (entry < 1 || entry > std::ssize(table)) {
      routine.internal_error("E-Q out of range");
      return nullptr;
    }
    const std::string_view other = names[static_cast<std::size_t>(entry - 1)];
    if (ignore_case ? icceq2(name, other) : same_text(name, other)) break;
    slot = (slot + 1) % table.size();
    if (slot == home) {
      routine.internal_error("E-Hash table full");
      return nullptr;
    }
    ++skips;
  }
  return &table[slot];
}

// The names from position `start` on are looked up and entered. A "continue" after a search that released its
// table has no table to search, and finds nothing.
std::optional<Duplicate> next_duplicate(std::span<const std::string_view> names, int start, bool ignore_case,
                                        int& skips, Status& status) {
  for (int position = start; hashtable.allocated() && position <= std::ssize(names); ++position) {
    int* entry = qvhashpr(names[static_cast<std::size_t>(position - 1)], names, ignore_case, skips, status);
    if (entry == nullptr) return std::nullopt;
    if (*entry != empty_slot) return Duplicate{*entry, position};
    *entry = position;
  }
  return std::nullopt;
}

}  // namespace

void allhst(std::string_view action, int size, Status& status) {
  const Routine routine("ALLHST", status);
  // The list of the group's arrays takes memory: a lack of it is this allocator's own allocation failure.
  with_work_arrays(routine, [&] {
    if (steer_group(routine, action, {hashtable}, std::max(size, 1), lenhashtable))
      hashtable.fill(empty_slot);
  });
}

void dallhst() { hashtable.release(); }

// The list of names to test and its routines (alldup1, dalldup1, qvedp1) are not used by any search.
void alldup1(std::string_view action, int size, Status& status) {
  const Routine routine("ALLDUP1", status);
  const bool keep = same_text(action, "d") && dupteststrings.allocated();
  if (keep && !keep_values(routine, dupteststrings, std::clamp<std::int64_t>(size, 0, dupteststrings.size()),
                           dupteststrings2))
    return;
  // The list of the group's arrays takes memory: a lack of it is this allocator's own allocation failure.
  if (with_array_list(
          routine, [&] { return steer_group(routine, action, {dupteststrings}, size, dimdupteststrings); }) &&
      keep)
    std::ranges::copy(dupteststrings2, dupteststrings.begin());
  dupteststrings2.release();
}

void dalldup1() { dupteststrings.release(); }

void qvedp1(Status& status) {
  const Routine routine("QVEDP1", status);
  dallhst();
  dalldup1();
}

}  // namespace qvdup1

std::optional<Duplicate> qvcda(std::string_view action, std::span<const std::string_view> names,
                               bool ignore_case, Status& status) {
  using namespace qvdup1;
  const Routine routine("QVCDA", status);
  action = trimmed(action);
  const bool first = action == "first";
  const bool all = action == "all";
  if (action == "continue") {
    if (search.previousaction != "all" && search.previousaction != "continue") {
      routine.internal_error("E-PreviousAction problem");
      return std::nullopt;
    }
  } else if (!first && !all) {
    routine.internal_error({"E-Unexpected Action: ", action});
    return std::nullopt;
  }

  int start = 1;
  int skips = 0;
  if (first || all) {
    // A new search starts afresh and drops a table that an unfinished "all" kept for "continue": nothing of
    // the old search serves the new one, and refusing the new table would report an allocation that never
    // failed.
    dallhst();
  } else {
    start = search.previousendpos + 1;
    skips = search.previousskips;
  }
  std::optional<Duplicate> duplicate;
  if (!names.empty()) {
    if (first || all) {
      // The size is a default integer: a list too long for 3 slots a name gets the largest table, which
      // still has a slot for every name that a position (a default integer too) can number.
      allhst("p", static_cast<int>(std::min<std::size_t>(slots_per_name * names.size(), INT_MAX)), status);
      if (routine.failed()) {
        // The table of the old search is gone, so a "continue" after this failed start is refused.
        search = {};
        return std::nullopt;
      }
    }
    duplicate = next_duplicate(names, start, ignore_case, skips, status);
    if (routine.failed()) return std::nullopt;
    if (zgdebg::debg(185)) {
      qvto1(" [%t. SKIPS=%i]", "QVCDA", skips, status);
      if (routine.failed()) return std::nullopt;
    }
    if (!duplicate || duplicate->duplicate_position == std::ssize(names) || first) dallhst();
  }

  search.previousaction = action;
  if (!first) {
    search.previousendpos = duplicate ? duplicate->duplicate_position : 0;
    search.previousskips = duplicate ? skips : 0;
  }
  return duplicate;
}

}  // namespace yarv
