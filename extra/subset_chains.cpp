#include "extra/subset_chains.h"

#include <algorithm>
#include <set>

#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

// The depth-first enumeration of the chains that start at the small set, relations in increasing number at
// each level, never into a set that is the small set of a relation on the path, nor into the small set
// itself. It is one search, not a step that the caller repeats on a path that it keeps: taken a path at a
// time, the enumeration tries every path, and their number doubles with each further pair of sets that lead
// from one set to the same next one (a ladder that the subset statements of a Command file can build), so a
// question whose answer is no could take longer than any run can wait. Here a set from which every chain led
// nowhere is not tried again: no later path can reach the big set through it, so the first chain found is the
// enumeration's first, and the relations of each set are searched once. A relation of a set with itself (a
// set declared a subset of itself) is the one step that may stay at a set: the enumeration takes the first
// such relation of a set other than the small set when it meets it, and the chains through the relations
// after it then carry it. The chain comes back whole in a vector that grows: a caller that copies it into a
// list of fixed room checks its length there under the list's name. A path that grows past such a room on its
// way to a dead end is no error: nothing of it is kept, and to find one the search would have to walk the
// paths that it leaves out. The depth of the path is that of the recursion, not a level a caller hands in, so
// it cannot be negative. The search's memory is one entry for each set it reaches and one for each relation
// on the path, where a set may stand twice (its relation with itself, then the step on from it), so at most
// three entries for each set of the set table. The search has no status, so were even that refused, the
// std::bad_alloc would go up to the nearest caller with a guard of its memory and be that routine's
// allocation failure, reported and traced under its name. Every search is made under such a guard: of the
// parsers of the extra SET, SUBSET, WRITE and DISPLAY statements (ZBSST, ZBSSS, ZBSITCH, ZBSGA), of the check
// of an element argument (ZBSCEN), of the argument ranges and the complement's subset record of an
// instruction (ZBCD3T, ZBCDSS), of the turning of a variable's arguments into components in the closure,
// shock and component statements (CLCMPA), of the shock values taken from a coefficient (CMCHSH), of the
// value writer (ZGWCVVA) and of the complementarity states (ZGCPSC). The clcmpa that the complementarity
// states call has no guard of its own, so there it writes no trace line.
struct ChainSearch {
  int small;
  int big;
  bool skip_postsim;
  int known;
  std::set<int> visited = {};
  std::vector<int> chain = {};

  bool reaches_big_from(int set) {
    if (set == big) return true;
    if (!visited.insert(set).second) return false;
    bool looped = false;
    for (int relation = 1; relation <= known; ++relation) {
      // A relation is counted only once its statement is complete, with its big set, so a big set of 0
      // does not arise among those searched; the test only keeps a search from ever stepping to set 0.
      if (dqinc5::ssltsn(relation) != set || dqinc5::ssbgsn(relation) == 0) continue;
      // The flag is read as it stands, not through zbsssp: no relation reaches here with a flag other than y
      // or n. The Auxiliary Table file's flags are refused on reading unless y or n, every relation that an
      // extra statement adds is given y or n before a search counts it, and the driver of the extra statements
      // checks them all again when it has read the statements and stops the run on a bad one, so the fault that
      // zbsssp reports cannot arise in a search, and the search needs no status to report it.
      if (skip_postsim && dqinc5::sspostsim(relation) == 'y') continue;
      if (dqinc5::ssbgsn(relation) == set) {
        if (set != small && !looped) {
          chain.push_back(relation);
          looped = true;
        }
        continue;
      }
      chain.push_back(relation);
      if (reaches_big_from(dqinc5::ssbgsn(relation))) return true;
      chain.pop_back();
    }
    if (looped) chain.pop_back();
    return false;
  }
};

}  // namespace

std::optional<std::vector<int>> zbsmis(int small, int big, bool skip_postsim, int known) {
  ChainSearch search{small, big, skip_postsim, known};
  if (!search.reaches_big_from(small)) return std::nullopt;
  return search.chain;
}

void check_chain_room(std::int64_t needed, int room, std::string_view name, Status& status) {
  const Routine search("ZBSMIS", status);
  {
    const Routine step("ZBSMNS", status);
    incpar(std::min<std::int64_t>(needed, std::int64_t{room} + 1), room, name, status);
    step.trace();
  }
  search.trace();
}

}  // namespace yarv
