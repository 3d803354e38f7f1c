#include "extra/element_arguments.h"

#include <string>

#include "extra/internal/reader.h"
#include "extra/subset_chains.h"
#include "files/files.h"
#include "frame/common/zgtpei.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

constexpr int kNameWidth = 12;
constexpr int kMostFallbacks = 99999;
constexpr int kChainCapacity = 200;  // relations on the path from a set to a bigger one

bool same_element(std::string_view stored, std::string_view elname) {
  return icceq2(trimmed(stored.substr(0, std::min<std::size_t>(stored.size(), kNameWidth))),
                trimmed(elname.substr(0, std::min<std::size_t>(elname.size(), kNameWidth))));
}

bool name_taken(std::string_view name, int sets) {
  for (int set = 1; set <= sets; ++set) {
    if (icceq2(stnm(set).trimmed(), name)) return true;
  }
  return false;
}

// "S@" and the element's name; else "S@xxxx1", "S@xxxx2", ..., "S@99999".
std::string one_element_set_name(const Routine& routine, std::string_view elname, int sets) {
  std::string name = concat("S@", elname.substr(0, std::min<std::size_t>(elname.size(), 10)));
  for (int number = 1; name_taken(name, sets); ++number) {
    if (number > kMostFallbacks) {
      say_both(routine, R"( Too many elements of run-time sets used in Zuvel Input file)");
      routine.fail("E - Element set names exhausted");
      return {};
    }
    const std::string digits = std::to_string(number);
    name = concat("S@", std::string(5 - digits.size(), 'x'), digits);
  }
  return name;
}

struct Finder {
  const Routine& routine;
  std::string_view elname;
  int expected;
  char postsim;  // of the statement

  Status& status() const { return routine.status(); }

  // The set's flag is read as it stands, not through zbsstp: every set reaches here flagged y or n (those of
  // the Auxiliary Table file are refused on reading otherwise, a set of an extra SET statement is flagged y
  // or n before the next statement is read, and a one-element set is flagged when it is made), so the bad
  // flag that zbsstp reports cannot arise here.
  bool considered(int set) const {
    return !(postsim == 'n' && stpostsim(set) == 'y') && stelst(set) == 'f' && szub(set) == 1;
  }

  bool holds_element(int set) const {
    const std::string element = set_element(set, 1, status());
    return !status().failed() && same_element(element, elname);
  }

  // A one-element set of the element, a subset of the expected set when `as_subset`; 0 when there is none.
  int existing(bool as_subset) const {
    for (int set = 1; set <= numst; ++set) {
      if (!considered(set)) continue;
      if (as_subset) {
        // Two descriptions disagree on which relations this search takes: those from before the statement, as
        // the statement's own subset tests take, or all declared so far. We take all, those that earlier
        // arguments of the same statement added among them, so that a second argument with the same element
        // and set reuses its one-element set rather than declaring it a subset of that set again.
        const auto chain = zbsmis(set, expected, postsim == 'n', numss);
        if (!chain) continue;
        check_chain_room(std::ssize(*chain), kChainCapacity, "MSSDEC declared locally in ZBSCEN", status());
        if (status().failed()) return 0;
      }
      if (holds_element(set)) return set;
      if (status().failed()) return 0;
    }
    return 0;
  }

  // Besides its action code the group gets the statement's post-simulation flag and an empty list of
  // coefficients at once, so that it is whole from the start: the statement's writer sets both again only for
  // a statement that it accepts, and a statement refused after this argument leaves the group as made here.
  int new_group(std::string_view type) const {
    const int ig = ++numig;
    igtp(ig) = type;
    igpostsim(ig) = postsim;
    ncsrig(ig) = 0;
    return ig;
  }

  int make_set() const {
    incpar(numst + 1, mmnst, "MMNST", status());
    if (!status().failed()) incpar(numig + 1, mmnig, "MMNIG", status());
    if (routine.failed()) return 0;
    // The name is found before the element is written and the set counted, so that a run whose names for
    // one-element sets have run out leaves no set behind that has an element but no name.
    const std::string name = one_element_set_name(routine, elname, numst);
    if (status().failed()) return 0;  // traced where the names ran out
    // So is the label, which takes memory: a lack of it leaves nothing made either.
    const std::string label =
        concat("Set with one element ", trimmed(elname), ", a subset of ", stnm(expected).trimmed())
            .substr(0, 80);
    std::string record(trimmed(elname.substr(0, std::min<std::size_t>(elname.size(), kNameWidth))));
    record.resize(kNameWidth, ' ');
    zbptrc(units1.eltun, zgtpei.tpstel + 1, record, status());
    if (routine.failed()) return 0;
    const int st = ++numst;
    stnm(st) = name;
    stlb(st) = label;
    stelst(st) = 'f';
    szub(st) = 1;
    sttp(st) = sttp(expected);
    elad(st) = ++zgtpei.tpstel;
    stelfn(st) = 0;
    stelhd(st) = "    ";
    stiscn(st) = stiecn(st) = -1;
    stisin(st) = stiein(st) = 0;
    stistm(st) = "";
    stpostsim(st) = postsim;
    new_group("st");
    return st;
  }

  void declare_subset(int small) const {
    incpar(numss + 1, mmnss, "MMNSS", status());
    if (!status().failed()) incpar(numig + 1, mmnig, "MMNIG", status());
    if (status().failed()) return;
    const int ss = ++numss;
    ssltsn(ss) = small;
    ssbgsn(ss) = expected;
    ssenfn(ss) = 0;
    ssenhd(ss) = "    ";
    sspostsim(ss) = postsim;
    new_group("ss");
  }
};

ElementArgument check_element(std::string_view elname, int expected, int position, const Routine& routine) {
  Status& status = routine.status();
  const auto refuse = [&](std::string_view format, auto... arguments) {
    zbsme2(position, status);
    if (!routine.failed()) say_both(routine, format, arguments...);
    return ElementArgument{};
  };
  const char code = stelst(expected);
  if (code == 'f') {
    for (int k = 1; k <= szub(expected); ++k) {
      const std::string element = set_element(expected, k, status);
      if (routine.failed()) return {};
      if (same_element(element, elname)) return {k, expected};
    }
    return refuse(R"( Expected an element of the set '%t'.)", stnm(expected));
  }
  if (code == 'i') {
    refuse(R"( Intertemporal elements of intertemporal sets are not\x\n  allowed as arguments.)");
    if (!routine.failed()) qvmanref::manreftt("qvd2.4.2.4", "[See Section 4.2.4 of QVD-2.]", status);
    routine.trace();
    return {};
  }
  if (code == 'u') return refuse(R"( No elements of the set '%t' have been declared.)", stnm(expected));
  if (std::string_view("r=EpRF").find(code) == std::string_view::npos) {
    if (!status.failed()) qvto1("EXSETN=%i, STNM(EXSETN)=%t", stnm(expected), expected, status);
    if (!status.failed()) qvto1("STELST(EXSETN)=%t", std::string(1, code), 0, status);
    internal_error_both(routine, "E-Unexpected STELST");
    return {};
  }
  const Finder finder{routine, elname, expected, zbsdec::currentpostsim};
  if (const int subset = finder.existing(true); subset > 0 || routine.failed())
    return {subset > 0 ? 1 : 0, subset};
  int set = finder.existing(false);
  if (set == 0 && !routine.failed()) set = finder.make_set();
  if (set == 0 || routine.failed()) return {};
  finder.declare_subset(set);
  if (routine.failed()) return {};
  return {1, set};
}

}  // namespace

ElementArgument zbscen(std::string_view elname, int expected, int position, Status& status) {
  const Routine routine("ZBSCEN", status);
  // The search through the subset relations and the name and label of a new one-element set take memory: a
  // lack of it is this routine's allocation failure.
  ElementArgument element;
  with_work_arrays(routine, [&] { element = check_element(elname, expected, position, routine); });
  routine.trace();
  return status.failed() ? ElementArgument{} : element;
}

}  // namespace yarv
