// The size of a set, by the way in which its statement defines it.
#include <algorithm>
#include <optional>

#include "exprs/exprs.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgtpsi.h"
#include "modeldesc/internal/set_statement.h"
#include "modeldesc/internal/set_support.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

using namespace dqinc5;

// Nothing after a failure.
using Size = std::optional<std::int64_t>;

// What the Statement file says of the set does not fit together.
Size internal_error(const SetBuild& set, std::string_view reason) {
  refuse_damaged_files(set.routine, reason);
  return std::nullopt;
}

// Where the value of a coefficient came from, for a message: the header and logical file of a read of it, or
// nothing when a formula or the terminal gave it.
std::string origin_of_coefficient(int csno) {
  for (int k = 1; k <= dqinc1::numrd; ++k) {
    if (dqinc1::rdcsn(k) != csno) continue;
    const int file = dqinc1::rdfln(k);
    if (file < 1 || file > numfl) return "";
    return concat(", read from header \"", dqinc1::rdhd(k).trimmed(), "\" of file '", fllnam(file).trimmed(),
                  "',");
  }
  return "";
}

// A size from the data that no set can have: the values of integer coefficients (the user's data, not the
// Auxiliary files) give it, so the message names the set and each coefficient that sizes it, with its value
// and where that came from.
template <class... Arguments>
Size refuse_size_from_data(const SetBuild& set, std::string_view format, const Arguments&... arguments) {
  const Routine& routine = set.routine;
  routine.say(format, set.record.name, arguments...);
  const std::pair<int, int> coefficients[] = {
      {set.record.szcn, kSizeWord}, {set.record.iscn, kStartWord}, {set.record.iecn, kEndWord}};
  for (const auto& [csno, word] : coefficients) {
    if (csno < 1 || csno > dqinc1::numcs) continue;
    routine.say(R"(   Coefficient '%t'%t has the value %i.)", dqinc1::csnam(csno), origin_of_coefficient(csno),
                dqinc4::icmem(word));
  }
  if (!routine.failed()) routine.fail("E-SSZ(SETNO) problem");
  return std::nullopt;
}

Size unexpected_codes(const SetBuild& set) {
  set.routine.say(R"(TYPE="%t", SZST="%t")", set.record.type, set.record.szst);
  set.routine.say(R"(ELST="%t")", set.record.elst);
  return internal_error(set, "E-Unexpected TYPE, SZST and/or ELST");
}

Size size_of_other(const SetBuild& set, int other) {
  return require_built_set(set.routine, other) ? Size(ssz(other)) : std::nullopt;
}

Size product_size(const SetBuild& set) {
  const Size first = size_of_other(set, set.record.setno1);
  const Size second = first ? size_of_other(set, set.record.setno2) : first;
  return second ? Size(*first * *second) : std::nullopt;
}

// The set's formula has left a 1 or 0 for each tested element in the space of a subset's mapping.
// They are turned, in place, into that mapping.
Size condition_size(const SetBuild& set) {
  const Routine& routine = set.routine;
  const int subset = set.record.setno2;
  const Size tested = size_of_other(set, set.record.setno1);
  if (!tested || !auxiliary_value_ok(routine, "a subset number", subset, 1, numss) ||
      !auxiliary_value_ok(routine, "the start of a condition's results", ssmpst(subset), 1,
                          dqinc6::dssmp - *tested + 1)) {
    return std::nullopt;
  }
  const std::span<int> words = dqinc6::ssmp.slice(ssmpst(subset), *tested);
  // The members are counted as their positions are stored, so the count and the mapping cannot disagree.
  std::size_t members = 0;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (words[k] == 1) words[members++] = static_cast<int>(k) + 1;
  }
  std::ranges::fill(words.subspan(members), 0);
  // Two descriptions of this routine disagree on the count by the members: one also asks for the switch that
  // the mapping positions are given out at run time (word 2 of zgtpsi). That switch is set at start-up
  // throughout this program, so it is not tested here.
  const bool sets_pass = zgprei.prelim || zgpostsim1.postsimpass2;
  // Off those passes the count taken is the largest size the set may have, but never more than the slot's
  // words, one per element of the tested set: more would count words of SSMP that belong to no mapping and
  // that SSMP need not hold.
  zgtpsi.nssmp +=
      sets_pass ? static_cast<int>(members) : std::min(set.record.szub0, static_cast<int>(*tested));
  return static_cast<std::int64_t>(members);
}

Size declared_size(const SetBuild& set) {
  switch (set.record.szst) {
    case 'f': return set.record.szub0;
    case 'c':
      return set.record.szcn >= 1 ? dqinc4::icmem(kSizeWord) : internal_error(set, "E-Unexpected SZCN");
    case 'e':
      // The names on the file, or the expression, give the size afterwards. Neither would leave the set
      // without a size.
      return set.is_read() || set.record.setcnd == 'e' ? 0 : unexpected_codes(set);
    default: return unexpected_codes(set);
  }
}

Size intertemporal_size(SetBuild& set) {
  const SetRecord& record = set.record;
  if (record.elst == element_code::kFixed) return record.szub0;
  if (record.elst != element_code::kNumbered) return unexpected_codes(set);
  const std::int64_t start = std::int64_t{record.isin} + (record.iscn > 0 ? dqinc4::icmem(kStartWord) : 0);
  const std::int64_t end = std::int64_t{record.iein} + (record.iecn > 0 ? dqinc4::icmem(kEndWord) : 0);
  // The numbers of the elements are 32-bit integers, as STIST, which keeps the first, is: a sum of the
  // record's number and a coefficient's value beyond them is the data's fault.
  if (std::max(std::abs(start), std::abs(end)) > machine::max_int) {
    return refuse_size_from_data(
        set,
        R"(\n \%\% The elements of set '%t' would be numbered from %i to %i,\x\n   beyond the numbers from -%i to %i.)",
        start, end, machine::max_int, machine::max_int);
  }
  const std::int64_t size = std::max<std::int64_t>(end - start + 1, 0);
  // No data can make this differ: a fixed size goes only with fixed numbers, or with both ends offset by the
  // same coefficient, as the set statement's check requires.
  if (record.szst == 'f' && size != record.szub0)
    return internal_error(set, "E-Size and Max size expected equal");
  set.first_number = static_cast<int>(start);
  return size;
}

// A - B where the elements of B have no names: only the sizes can be subtracted.
Size unnamed_complement_size(const SetBuild& set, int big, int small) {
  const int setno = set.record.setno;
  if (stelst(setno) != element_code::kNone) {
    set.routine.say(R"(BIGSETNO=%i, LITSETNO=%i,\n STELST(BIGSETNO)=%t, STELST(LITSETNO)=%t)", big, small,
                    stelst(big), stelst(small));
    set.routine.say("STELST(SETNO)=%t, SETNO=%i", stelst(setno), setno);
    return internal_error(set, "E-Expect stelstUnknown");
  }
  if (sttp(big) != 'n' || sttp(small) != 'n') return internal_error(set, "E-Expect Non-Intertemporal sets");
  if (!require_built_set(set.routine, big) || !require_built_set(set.routine, small)) return std::nullopt;
  return ssz(big) - ssz(small);
}

Size expression_size(const SetBuild& set) {
  const int setno = set.record.setno;
  Status& status = set.routine.status();
  const auto terms = zgbas1::setexparray.slice(inttot(setno - 1, zgbas1::ntermssetexp, status) + 1,
                                               zgbas1::ntermssetexp(setno));
  if (terms.size() == 3 && terms[0] > 0 && terms[1] == zgbas1::zgsetopasint('-', status) && terms[2] > 0 &&
      stelst(terms[0]) == element_code::kKnown && stelst(terms[2]) == element_code::kNone) {
    return unnamed_complement_size(set, terms[0], terms[2]);
  }
  const SetExpressionResult result = zgstexp({.setno = setno}, status);
  if (set.routine.failed()) return std::nullopt;
  return result.done_ok ? result.size : internal_error(set, "E-Expect DoneOK true [1]");
}

Size equal_set_size(const SetBuild& set) {
  const Size size = size_of_other(set, set.record.setno1);
  if (!size) return size;
  const std::string types{sttp(set.record.setno), sttp(set.record.setno1)};
  if (types == "in") {
    set.routine.say("  [Converting non-intertemporal set to intertemporal]");
  } else if (types == "ni") {
    set.routine.say("  [Converting intertemporal set to non-intertemporal]");
  } else if (types[0] != types[1]) {
    return internal_error(set, "E-Unexpected STTP combination in Set Equality case");
  }
  return set.routine.failed() ? std::nullopt : size;
}

// The size by the first rule that applies. An equal set has none yet: the other set gives it at the end.
Size first_size(SetBuild& set) {
  const SetRecord& record = set.record;
  if (record.setcnd == '=') return 0;
  if (record.setcnd == 'r') return size_of_other(set, record.isin);
  if (record.setcnd == 'p') return product_size(set);
  if (record.iscomp) return condition_size(set);
  if (record.type == 'i') return intertemporal_size(set);
  // Only sets of the two types have sizes; another type would leave the set without one.
  return record.type == 'n' ? declared_size(set) : unexpected_codes(set);
}

bool count_names_on_file(SetBuild& set) {
  DataFileUnits& files = set.context.files;
  if (!open_for_reading(set.routine, files, set.record.elfn)) return false;
  set.names_on_file = hahmd1(files.rdun, set.record.elhd, set.routine.status());
  return !set.routine.failed();
}

// The codes of the statement are checked by the first rule before the file of the names is opened.
Size size_by_definition(SetBuild& set) {
  const SetRecord& record = set.record;
  Size size = first_size(set);
  if (size && set.is_read()) {
    if (!count_names_on_file(set)) return std::nullopt;
    if (record.szst == 'e') size = set.names_on_file;
  }
  // Only a non-intertemporal set has an expression: the check of the statement's codes refuses any other. A
  // set defined by a condition keeps the size of the condition's results, from which its names are then
  // taken; an expression's size would not match them.
  if (size && record.setcnd == 'e' && record.type == 'n' && !record.iscomp) size = expression_size(set);
  if (size && record.setcnd == '=') size = equal_set_size(set);
  return size;
}

}  // namespace

bool work_out_size(SetBuild& set) {
  const Size size = size_by_definition(set);
  if (!size) return false;
  // Every set, with names or without, and not only on the pass that places names: a negative size
  // (from a coefficient, say) would otherwise reach the arrays indexed over the set.
  if (*size < 0 || *size > machine::max_int) {
    refuse_size_from_data(set, R"(\n \%\% Set '%t' cannot have size %i\x (from 0 to %i).)", *size,
                          machine::max_int);
    return false;
  }
  ssz(set.record.setno) = static_cast<int>(*size);
  return true;
}

}  // namespace yarv
