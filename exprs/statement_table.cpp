#include "exprs/statement_table.h"

#include <algorithm>

#include "exprs/internal/table_allocation.h"
#include "exprs/set_expressions.h"

namespace yarv::table {
namespace {

using internal::allocate;
using internal::GroupKind;

struct Allocated {
  bool sets = false, subsets = false;
};
Allocated allocated;

void reset() {
  numst = mmnst = numss = mmnss = 0;
  allocated = {};
  stnam = {}, stszub = {}, stnamedby = {}, stszst = {}, stadd = {}, stelst = {}, stszcn = {}, stelfn = {},
  stelhd = {}, sttp = {}, stpostsim = {}, stiscn = {}, stiecn = {}, stisin = {}, stiein = {}, stistm = {},
  stlb = {};
  ssltsn = {}, ssbgsn = {}, ssenfn = {}, sstp = {}, ssenhd = {}, sspostsim = {};
}
const StateReset state_reset{reset};

int set_expression_start(int set, Status& status) {
  return static_cast<int>(inttot(set - 1, zgbas1::ntermssetexp, status));
}

}  // namespace

void zbalst(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBALST", status);
  int kept = 0;
  if (!allocate(GroupKind::sets, action, new_size, fallback, mmnst, allocated.sets, kept, routine, stnam, stszub, stnamedby,
                stszst, stadd, stelst, stszcn, stelfn, stelhd, sttp, stpostsim, stiscn, stiecn, stisin, stiein,
                stistm, stlb)) {
    return;
  }
  for (int set = kept + 1; set <= mmnst; ++set) stnamedby.at(set) = 'u';
}

void zbalss(std::string_view action, int new_size, int fallback, Status& status) {
  const Routine routine("ZBALSS", status);
  int kept = 0;
  allocate(GroupKind::subsets, action, new_size, fallback, mmnss, allocated.subsets, kept, routine, ssltsn, ssbgsn, ssenfn,
           sstp, ssenhd, sspostsim);
}

FixedText<12> zbfindsyssetname(std::span<const FixedText<12>> names, int count, Status& status) {
  const Routine routine("ZBFindSYSSetName", status);
  for (int number = 1; number <= 999999999; ++number) {
    const FixedText<12> candidate = concat("SYS", qvpitc(number, status));
    if (routine.failed()) return {};
    const int found = gicfd(candidate.trimmed(), names, 1, count, status);
    if (routine.failed()) return {};
    if (found == 0) return candidate;
  }
  routine.internal_error("E-Did not find new set name");
  return {};
}

int zbfindsetint(int set1, int set2, Status& status) {
  const Routine routine("ZBFindSetINT", status);
  const int intersection = zgbas1::zgsetopasint('i', status);
  if (routine.failed()) return 0;
  for (int set = 1; set <= numst; ++set) {
    // Sets without room in the set-expression arrays cannot be the intersection sought: passed over, where
    // looking at them would stop the run at the arrays' index check.
    if (stelst.at(set) != 'E' || set > zgbas1::ntermssetexp.size() || zgbas1::ntermssetexp(set) != 3) continue;
    const int start = set_expression_start(set, status);
    if (routine.failed()) return 0;
    if (start + 3 > zgbas1::setexparray.size()) continue;
    if (zgbas1::setexparray(start + 1) == set1 && zgbas1::setexparray(start + 2) == intersection &&
        zgbas1::setexparray(start + 3) == set2) {
      return set;
    }
  }
  return 0;
}

namespace {

// The work of zbaddsetint, under its routine.
void add_intersection(int set1, int set2, const Routine& routine) {
  Status& status = routine.status();
  if (numst >= mmnst) {
    zbalst("d", 2 * mmnst + 1, mmnst + 1, status);
    if (routine.failed()) return;
  }
  // Set numbers outside the table are refused as an internal error of their own: one beyond the group's
  // capacity would stop the run at the index check of the set names, and one past the table's count names no
  // set, so that the new set would be labelled with, and made a subset of, an entry that holds nothing. They
  // are looked at after the regrowth, so that a group never allocated still fails there, as for any sets.
  if (set1 < 1 || set1 > numst || set2 < 1 || set2 > numst) {
    return routine.internal_error("E-Unexpected set number");
  }
  const int set = ++numst;
  sttp.at(set) = 'n';
  const std::string first = qvpitc(set1, status);
  if (routine.failed()) return;
  const std::string second = qvpitc(set2, status);
  if (routine.failed()) return;
  FixedText<12> name = concat("S", first, "INTS", second);
  if (gicfd(name.trimmed(), stnam.elements(), 1, set - 1, status) != 0) {
    name = zbfindsyssetname(stnam.elements(), set - 1, status);
  }
  if (routine.failed()) return;
  stnam.at(set) = name;
  stnamedby.at(set) = 's';
  // A blank set name still shows its one blank between the quotes.
  const std::string_view name1 = stnam.at(set1).view(), name2 = stnam.at(set2).view();
  stlb.at(set) = concat("Intersection of set ", first, " \"", name1.substr(0, zbsll(name1)), "\" and set ", second,
                        " \"", name2.substr(0, zbsll(name2)), "\"");
  if (zgbas1::dimntermssetexp < set) {
    qvto2i("NUMST=%i, DimNTermsSetExp=%i", R"(\x)", set, zgbas1::dimntermssetexp, routine.status());
    if (routine.failed()) return;
    return routine.internal_error("E-DimNTermsSetExp is too small");
  }
  zgbas1::ntermssetexp(set) = 3;
  const int start = set_expression_start(set, status);
  if (routine.failed()) return;
  if (start + 3 > zgbas1::dimsetexparray) {
    zgbas1::zgrasetexparray(2 * (start + 3), status);
    if (routine.failed()) return;
  }
  zgbas1::setexparray(start + 1) = set1;
  const int intersection = zgbas1::zgsetopasint('i', status);
  if (routine.failed()) return;
  zgbas1::setexparray(start + 2) = intersection;
  zgbas1::setexparray(start + 3) = set2;
  zgbas1::numsetsingleton(set) = 0;
  stszst.at(set) = 'e';
  stelst.at(set) = 'E';
  stiscn.at(set) = stiecn.at(set) = -150;
  stszcn.at(set) = 0;
  if (numss + 1 >= mmnss) {
    // Twice the capacity and one more holds the two new relations, except in a group allocated empty, which
    // needs room for two.
    zbalss("d", std::max(2 * mmnss + 1, numss + 2), mmnss + 1, status);
    if (routine.failed()) return;
  }
  for (const int big : {set1, set2}) {
    ++numss;
    sstp.at(numss) = 'e';
    ssltsn.at(numss) = set;
    ssbgsn.at(numss) = big;
    ssenhd.at(numss) = "    ";
    ssenfn.at(numss) = 0;
  }
}

}  // namespace

void zbaddsetint(int set1, int set2, Status& status) {
  const Routine routine("ZBADDSetINT", status);
  // The name (for sets of long numbers) and the label are made as strings, and so are the lines of the report
  // of a set expression without room: a lack of memory for any of them is this routine's own allocation
  // failure, reported under its name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] { add_intersection(set1, set2, routine); });
}

}  // namespace yarv::table
