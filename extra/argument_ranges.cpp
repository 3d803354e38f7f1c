#include "extra/argument_ranges.h"

#include <algorithm>

#include "extra/internal/reader.h"
#include "extra/subset_chains.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

constexpr int kElementChainRoom = 200;  // the scratch list of the chain of a one-element set, not kept

// An entry of a table, or a zero value for a number outside it. The walk takes the array, set and index numbers
// from the statement's own tokens, which the parser checked against the tables, so each is in range; a faulty
// one reads as zero here rather than past the table: as an argument count it leaves nothing to work out, and
// as a set it is refused by the checks below whenever the argument's own set is a set of the table (the chain
// search never steps to set 0, and set 0 has no element kind or type).
template <class Table>
auto entry(const Table& table, std::int64_t number) -> std::remove_cvref_t<decltype(table(1))> {
  return number >= 1 && number <= table.size() ? table(number) : std::remove_cvref_t<decltype(table(1))>{};
}

// The entry of an active index, found by the same first-match search as iarfd over the first TPINSK entries of
// the index stack; the entry itself, not only its place, is what the callers need.
const WalkedArguments::Index* active_index(const WalkedArguments& walked, int index) {
  const auto found =
      std::find_if(walked.active.begin(), walked.active.end(),
                   [index](const WalkedArguments::Index& each) { return each.index == index; });
  return found == walked.active.end() ? nullptr : &*found;
}

void work_out_ranges(InstructionDescription& s, WalkedArguments& walked, const Routine& routine) {
  Status& status = routine.status();
  if (s.array < 1) return;
  const int arguments = s.variable ? entry(dqinc1::vcnind, s.array) : entry(dqinc1::csnind, s.array);
  if (arguments > kMostArguments) return routine.internal_error("E-Cannot handle more than 7 arguments");
  if (s.form != 'c' || arguments < 1) return;
  // Guards the fixed lists of the description against a walk that does not match the declaration. The parser
  // has checked the statement's arguments against the declaration, so only a fault of the program gets here:
  // fewer arguments would read past the walk's list, and more would write a description that the declaration
  // does not have, so either is refused rather than the first ones written. The walk refuses an eighth
  // index as it pushes it, so an index stack longer than its room of 7 is a fault of the program too; it is
  // refused with them, so that the new indexes below are numbered and counted only on a stack that the walk
  // can build.
  if (std::ssize(walked.arguments) != arguments || walked.active.size() > kMostArguments) {
    return routine.internal_error("E-Unexpected number of arguments");
  }
  const int first = s.variable ? entry(dqinc1::vcstnp, s.array) : entry(dqinc1::csstnp, s.array);
  std::vector<int> declared;
  for (int argument = 0; argument < arguments; ++argument) {
    declared.push_back(entry(s.variable ? dqinc1::vcstn : dqinc1::csstn, first + argument));
  }
  const int known_subsets = nssbfi;  // the relations that the caller counts for the search
  const bool skip_postsim = s.postsim == 'n';

  for (std::size_t argument = 0; argument < declared.size(); ++argument) {
    WalkedArguments::Argument& each = walked.arguments[argument];
    if (each.kind != 'e' || each.set == declared[argument]) continue;
    const int set = each.set;
    if (entry(dqinc5::stelst, set) != 'f' || entry(dqinc5::szub, set) != 1 || each.integer != 1) {
      return routine.internal_error("E - ZBSCEN check failed");
    }
    const std::optional<std::vector<int>> chain =
        zbsmis(set, declared[argument], skip_postsim, known_subsets);
    if (!chain) return routine.internal_error("E - ZBSCEN check - not a subset");
    check_chain_room(std::ssize(*chain), kElementChainRoom, "MSSDE2 decared locally in ZBCD3T", status);
    if (routine.failed()) return;
    int index = 1;
    for (const WalkedArguments::Index& active : walked.active) index = std::max(index, active.index + 1);
    if (walked.active.size() + 1 > kMostArguments) return routine.internal_error("E-TPINSK too large");
    walked.active.push_back({index, set});
    each = {'i', index, 0};
  }

  // Every argument is checked here, also those after the first index over a subset, from which on the form is
  // "S": the pass over form "S" below tells only elements from indexes, and would take an argument of another
  // kind for an index.
  s.form = 'c';
  for (std::size_t argument = 0; argument < declared.size(); ++argument) {
    const WalkedArguments::Argument& each = walked.arguments[argument];
    if (each.kind == 'e') continue;
    if (each.kind != 'i') return routine.internal_error("E-Unexpected value of INEL(I)");
    const WalkedArguments::Index* active = active_index(walked, each.integer);
    if (active == nullptr) return routine.internal_error("E-Index not active");
    if (active->set != declared[argument]) s.form = 'S';
  }

  s.arguments = arguments;
  s.subset_maps.clear();
  for (std::size_t argument = 0; argument < declared.size(); ++argument) {
    const WalkedArguments::Argument& each = walked.arguments[argument];
    s.argument_values[argument] = each.kind == 'e' ? each.integer : 0;
    s.range_sets[argument] = declared[argument];
    s.subset_map_counts[argument] = 0;
    if (s.form != 'S' || each.kind == 'e') continue;
    const WalkedArguments::Index* active = active_index(walked, each.integer);
    if (active == nullptr) return routine.internal_error("E-Index not active");
    const std::optional<std::vector<int>> chain =
        zbsmis(active->set, declared[argument], skip_postsim, known_subsets);
    if (!chain) return routine.internal_error("E-Expect subset");
    const int length = static_cast<int>(chain->size());
    check_chain_room(std::ssize(s.subset_maps) + length, kMostSubsetMaps, "MXSSDN", status);
    if (routine.failed()) return;
    const char type = entry(dqinc5::sttp, active->set);
    if (type != 'n' && type != 'i') return routine.internal_error("E-Unexpected STTP");
    s.range_sets[argument] = active->set;
    s.subset_map_counts[argument] = type == 'n' ? length : -length;
    s.subset_maps.insert(s.subset_maps.end(), chain->begin(), chain->end());
  }
}

}  // namespace

void set_argument_ranges(InstructionDescription& s, WalkedArguments& walked, Status& status) {
  const Routine routine("ZBCD3T", status);
  // The lists (the declared sets, the index stack, the chains and the statement's maps) grow as the arguments
  // are worked out: a lack of memory for them is this routine's allocation failure, reported under its name,
  // not an exception that leaves past the reports of the extra statements.
  with_work_arrays(routine, [&] { work_out_ranges(s, walked, routine); });
}

}  // namespace yarv
