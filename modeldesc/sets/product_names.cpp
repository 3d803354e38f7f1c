// The element names of a product set: the two names joined by "_", shortened where they must be.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "modeldesc/internal/set_support.h"
#include "modeldesc/sets.h"

namespace yarv {
namespace {

constexpr std::size_t kRoomForParts = ElementName::size() - 1;
constexpr std::size_t kShortPart = 5;  // names up to this length are never shortened

struct Factor {
  std::vector<ElementName> names;
  std::size_t longest = 0;
  std::vector<std::string> parts;  // what stands for each element in the joined names
};

// The set's names and their parts are lists of the routine's own: no memory for them is its allocation
// failure.
bool load(const Routine& routine, const ElementStore& store, const ProductFactor& set, Factor& factor) {
  if (!make_work_vector(routine, factor.names, set.size) || !store.read(routine, set.elad, factor.names) ||
      !make_work_vector(routine, factor.parts, set.size))
    return false;
  std::size_t at = 0;
  for (const ElementName& name : factor.names) {
    factor.longest = std::max(factor.longest, name.trimmed().size());
    factor.parts[at++] = name.str();
  }
  return true;
}

// Puts the set's initial and the element's number in front, so that cut names stay different. The text is cut
// to an element name's length and loses the blanks that end it before it is cut to the part's width: what
// stands past that length, even after a run of blanks, is no part of it.
bool shorten(const Routine& routine, Factor& factor, std::string_view set_name, std::size_t width) {
  std::string initial(set_name.substr(0, 1));
  zbtrcs(initial, "UPPER", routine.status());
  if (routine.failed()) return false;
  int number = 0;
  for (std::string& part : factor.parts) {
    const std::string prefix = concat(initial, qvpitc(++number, routine.status()));
    if (routine.failed()) return false;
    if (iccheq(part.substr(0, prefix.size()), prefix)) part.erase(0, prefix.size());
    const std::string text = concat(prefix, part).substr(0, ElementName::size());
    part = std::string(trimmed(text).substr(0, width));
  }
  return true;
}

// Forms and writes the names once both sets are known to be non-empty.
ProductOutcome form_names(const Routine& routine, int eltun, const ProductFactor& first,
                          const ProductFactor& second, int elad) {
  const ElementStore store{eltun};
  Factor a;
  Factor b;
  if (!load(routine, store, first, a) || !load(routine, store, second, b)) return {};
  if (a.longest + b.longest > kRoomForParts) {
    const std::size_t first_width =
        a.longest <= kShortPart ? a.longest : kRoomForParts - std::min(b.longest, kShortPart);
    if (a.longest > kShortPart && !shorten(routine, a, first.name, first_width)) return {};
    if (b.longest > kShortPart && !shorten(routine, b, second.name, kRoomForParts - first_width)) return {};
  }

  // Whole names can clash too: x_y with z, and x with y_z. They are tested as well, not only names with a
  // shortened part; this mends a fault: two equal names in one set would leave the later element unreachable
  // by name, so that data read by element name would go to the wrong element.
  // Each name is looked up among those formed before it, kept in memory in upper case, instead of being
  // compared with every earlier name read back from where it was stored: the same first repeat is found, in
  // time that grows with the product's size rather than with its square.
  ProductOutcome outcome;
  outcome.ok = true;
  std::unordered_set<std::string> seen;
  for (std::size_t j = 0; j < b.parts.size(); ++j) {
    for (std::size_t i = 0; i < a.parts.size(); ++i) {
      const ElementName name = concat(a.parts[i], "_", b.parts[j]);
      if (outcome.ok && !seen.insert(upper_case(name)).second) {
        outcome = {false, a.names[i], b.names[j], static_cast<int>(i) + 1, static_cast<int>(j) + 1};
      }
      if (!store.write(routine, elad++, {&name, 1})) return {};
    }
  }
  return outcome;
}

}  // namespace

ProductOutcome zgelpr(int eltun, const ProductFactor& first, const ProductFactor& second, int elad,
                      Status& status) {
  const Routine routine("ZGELPR", status);
  // A product with an empty set has no names to form: neither set's names are read then, not even from the
  // element file.
  if (first.size == 0 || second.size == 0) return {.ok = true};
  // The texts of the parts and the names seen take memory as the names are formed: a lack of memory for any
  // of them, as for the lists of names and parts, is the routine's allocation failure.
  ProductOutcome outcome;
  with_work_arrays(routine, [&] { outcome = form_names(routine, eltun, first, second, elad); });
  if (status.failed()) return {};
  return outcome;
}

}  // namespace yarv
