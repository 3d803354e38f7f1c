#include <algorithm>
#include <cstdint>

#include "frame/allocation.h"
#include "frame/common/zgdebg.h"
#include "frame/names.h"
#include "frame/routine.h"

namespace yarv {
namespace qvdup1 {
namespace {

constexpr int empty_slot = -1;
constexpr std::size_t slots_per_name = 3;

// An open-addressing table of positions in the list of names, and how far the search has come.
// The table lives only within qvcda's searches, which make it afresh (allhst) and release it
// themselves, so the module has no entry points for others: no action "d" of allhst, no dallhst, and its
// size is the vector's own (no lenhashtable). Nor does it keep the growable list of names to test
// (dupteststrings, with alldup1, dalldup1 and qvedp1): no search of the system fills or reads one, and a list
// with no caller would be code that nothing runs.
struct Search {
  std::vector<int> hashtable;
  int names_entered = 0;
  int skips = 0;
  bool may_continue = false;
};

Search search;
const StateReset state_reset{[] { search = {}; }};

std::size_t qvelfhsh(std::string_view name, std::size_t table_size) {
  std::uint32_t hash = 0;
  for (auto character = name.rbegin(); character != name.rend(); ++character) {
    hash = hash * 16 + static_cast<unsigned char>(*character);
    const std::uint32_t top = hash & 0xF0000000u;
    hash = (hash ^ (top >> 24)) & ~top;
  }
  return hash % table_size;
}

// The slot that holds the name's earlier position, or the empty one where it belongs; none when the table
// holds a position it cannot have (a "continue" given a longer list than the search that kept the table).
int* qvhashpr(std::string_view name, std::span<const std::string_view> names, bool ignore_case,
              Status& status) {
  const Routine routine("QVHASHPR", status);
  std::vector<int>& table = search.hashtable;
  // The hash is taken over the trimmed length, which keeps one blank of an all-blank name; an empty text (a
  // caller may hand over trimmed names) is such a name too, so it lands where a blank one does.
  name = trimmed(name);
  if (name.empty()) name = " ";
  // The home slot is the hash modulo the table's size, so it always lies in the table.
  const std::size_t home =
      ignore_case ? qvelfhsh(upper_case(name), table.size()) : qvelfhsh(name, table.size());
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
    ++search.skips;
  }
  return &table[slot];
}

// A fresh table of max(size, 1) empty slots.
void allhst(std::int64_t size, Status& status) {
  const Routine routine("ALLHST", status);
  make_work_vector(routine, search.hashtable, std::max<std::int64_t>(size, 1), empty_slot);
}

std::optional<Duplicate> next_duplicate(std::span<const std::string_view> names, bool ignore_case,
                                        Status& status) {
  while (!search.hashtable.empty() && search.names_entered < std::ssize(names)) {
    const int position = ++search.names_entered;
    int* entry = qvhashpr(names[static_cast<std::size_t>(position - 1)], names, ignore_case, status);
    if (entry == nullptr) return std::nullopt;
    if (*entry != empty_slot) return Duplicate{*entry, position};
    *entry = position;
  }
  return std::nullopt;
}

}  // namespace
}  // namespace qvdup1

std::optional<Duplicate> qvcda(std::string_view action, std::span<const std::string_view> names,
                               bool ignore_case, Status& status) {
  using namespace qvdup1;
  const Routine routine("QVCDA", status);
  action = trimmed(action);
  if (action == "first" || action == "all") {
    // A new search starts afresh and drops a table that an unfinished "all" kept for "continue": nothing of
    // the old search serves the new one, and refusing the new table would report an allocation that never
    // failed.
    search = {.may_continue = action == "all"};
    if (!names.empty()) {
      allhst(static_cast<std::int64_t>(slots_per_name * names.size()), status);
      if (routine.failed()) {
        search = {};
        return std::nullopt;
      }
    }
  } else if (action != "continue" || !search.may_continue) {
    routine.internal_error(action == "continue" ? "E-PreviousAction problem"
                                                : concat("E-Unexpected Action: ", action));
    return std::nullopt;
  }

  const std::optional<Duplicate> duplicate = next_duplicate(names, ignore_case, status);
  if (routine.failed()) return std::nullopt;
  if (!names.empty() && zgdebg::debg(185)) tell(" [%t. SKIPS=%i]", "QVCDA", search.skips);
  if (!search.may_continue || search.names_entered == std::ssize(names)) reset_values(search.hashtable);
  return duplicate;
}

}  // namespace yarv
