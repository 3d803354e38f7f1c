// The mapping of a subset, found from the element names or read from a data file.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "frame/common/zgdebg.h"
#include "manref/manref.h"
#include "modeldesc/internal/set_support.h"
#include "modeldesc/run_tables.h"
#include "modeldesc/subsets.h"

namespace yarv {
namespace {

using namespace dqinc5;

using SortedNames = std::vector<std::pair<std::string, std::size_t>>;

// The names of a set in upper case and sorted, each with its offset in the set. No memory for the list is the
// routine's allocation failure.
bool sort_names(const Routine& routine, int set, SortedNames& names) {
  if (!make_work_vector(routine, names, ssz(set))) return false;
  std::size_t offset = 0;
  for (const ElementName& name : names_of(set)) {
    names[offset] = {upper_case(name), offset};
    ++offset;
  }
  std::ranges::sort(names);
  return true;
}

void refuse_subset(const Routine& routine, int litsn, int bigsn, const ElementName& missing) {
  const std::string_view small = stnm(litsn).trimmed();
  routine.say(R"(\n Must stop because set '%t' is not)", small);
  routine.say("  a subset of the set '%t'. This is because", stnm(bigsn));
  routine.say("   element '%t' of set '%t' is not", missing, small);
  routine.say("    an element of set '%t'.", stnm(bigsn));
  if (ssz(litsn) == 1 && small.size() > 2 && iccheq(small.substr(0, 2), "S@")) {
    routine.say(
        R"( Please note that the set '%t' is probably a set\n  introduced by Zuvel to handle the quoted element)"
        R"(\n  "%t" in a statement in your Zuvel Input file.)",
        small, missing);
    if (!routine.status().failed())
      qvmanref::manreftt("qvd2.4.2.4", "[See section 4.2.4 of QVD-2.]", routine.status());
  }
  // A message that could not be written keeps its write error.
  if (!routine.failed()) routine.fail("E-Subset declaration not satisfied");
}

void cross_check(const Routine& routine, int litsn, int bigsn, std::span<const int> mapping) {
  const auto direct = [bigsn](const ElementName& name) { return position_among(names_of(bigsn), name); };
  if (!std::ranges::equal(names_of(litsn), mapping, {}, direct))
    return routine.internal_error("E-SSMAP debg(248) check has failed");
  routine.say("debg(248): SSMAP agrees with SSMAP_FAST");
  routine.trace();
}

void check_shape(const Routine& routine, std::string_view header, const HeaderSizes& found,
                 std::int64_t expected) {
  const int rows = found.sizes[0];
  const int columns = found.sizes[1];
  if ((rows == expected && columns == 1) || (rows == 1 && columns == expected)) return;
  if (rows != 1 && columns != 1) {
    routine.say(R"(\n  At header '%s' expected vector of %i integers but)", header, expected);
    routine.say("   found a matrix of size %i by %i.", rows, columns);
    if (routine.failed()) return;
    return routine.fail("E-Matrix found when vector expected");
  }
  routine.say(R"(\n  At header '%s' expected %i integers but found %i.)", header, expected,
              std::max(rows, columns));
  if (!routine.failed()) routine.fail("E-Size mismatch");
}

void check_positions(const Routine& routine, std::string_view header, std::span<const int> positions,
                     int big_size) {
  for (const int position : positions) {
    if (position >= 1 && position <= big_size) continue;
    routine.say(R"(\n  At header '%s' expected numbers between one and %i\n    but one is equal to %i.)",
                header, big_size, position);
    if (routine.failed()) return;
    return routine.fail("E-Value out of range");
  }
  if (std::ranges::adjacent_find(positions, std::ranges::greater_equal()) == positions.end()) return;
  // A sorted copy finds the first value that is repeated later, as comparing each value with all later ones
  // would, in n log n comparisons instead of n squared.
  std::vector<int> sorted;
  if (!make_work_vector(routine, sorted, std::ssize(positions))) return;
  std::ranges::copy(positions, sorted.begin());
  std::ranges::sort(sorted);
  for (const int position : positions) {
    const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), position);
    if (last - first == 1) continue;
    routine.say(R"(\n  At header '%s' expected numbers to be distinct,but\n   found two equal to %i.)",
                header, position);
    if (routine.failed()) return;
    return routine.fail("E-Values not distinct");
  }
}

}  // namespace

namespace {

void map_by_elements(const Routine& routine, int litsn, int bigsn, std::span<int> mapping) {
  Status& status = routine.status();
  // Both sets' names are read from dqinc3::stel at their element addresses: a set without a size, or with an
  // address outside that table, is refused before any name is read.
  if (!require_named_set(routine, litsn) || !require_named_set(routine, bigsn)) return;
  if (std::ssize(mapping) < ssz(litsn)) return routine.fail("E-DIMMAP is too small");

  SortedNames small;
  SortedNames big;
  std::vector<int> positions;
  if (!sort_names(routine, litsn, small) || !sort_names(routine, bigsn, big) ||
      !make_work_vector(routine, positions, ssz(litsn)))
    return;
  auto match = big.begin();
  for (const auto& element : small) {
    match = std::find_if(match, big.end(), [&](const auto& other) { return other.first == element.first; });
    if (match == big.end()) return refuse_subset(routine, litsn, bigsn, names_of(litsn)[element.second]);
    positions[element.second] = static_cast<int>(match++->second) + 1;
  }
  if (zgdebg::debg(248)) cross_check(routine, litsn, bigsn, positions);
  if (!status.failed()) std::ranges::copy(positions, mapping.begin());
}

}  // namespace

// The sorted names and positions are work vectors with guards of their own; the lines of a refusal and of the
// cross-check are made on the heap as well, and a lack of memory for them is this routine's allocation
// failure.
void zgssel(int litsn, int bigsn, std::span<int> mapping, Status& status) {
  const Routine routine("ZGSSEL", status);
  with_work_arrays(routine, [&] { map_by_elements(routine, litsn, bigsn, mapping); });
  routine.trace();
}

void zgssen(DataFileUnits& files, int fileno, std::string_view header, int big_size, std::span<int> mapping,
            Status& status) {
  const Routine routine("ZGSSEN", status);
  if (!open_for_reading(routine, files, fileno)) return;
  // The shape is checked before the positions are read: a header longer than the small set is then told as
  // a header of the wrong size, as a shorter one is, and not as a destination too small for the reader. A
  // header that is absent or not of integers is left to the reader, which tells it as it tells it elsewhere.
  const bool present = ps4bfs(files.rdun, header, status);
  if (routine.failed()) return;
  if (present) {
    const HeaderSizes found = hahmd7(files.rdun, header, {.find = false}, status);
    if (routine.failed()) return;
    if (found.type_letter == 'i') {
      check_shape(routine, header, found, std::ssize(mapping));
      if (status.failed()) return;
    }
  }
  getivn(files.rdun, header, mapping, 1, status);
  if (!routine.failed()) check_positions(routine, header, mapping, big_size);
}

}  // namespace yarv
