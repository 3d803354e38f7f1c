#include <algorithm>

#include "files/records/checker.h"
#include "files/records/labelling_records.h"
#include "files/records/record.h"
#include "files/records/vector_records.h"
#include "frame/frame.h"

namespace yarv {
namespace {

constexpr std::string_view kTraceName = "WriteSetEltInfo";

std::string_view kept_part(std::string_view name) { return trimmed(name.substr(0, kMaxLabelLength)); }

void widen(int& width, std::string_view name) {
  width = std::max(width, static_cast<int>(kept_part(name).size()));
}

bool opens_block(const ArrayLabels& labels, std::size_t i) {
  return labels.element_information && labels.arguments[i].stelst == 'k' && labels.first_use_of_set(i) == i;
}

class LabelCheck {
 public:
  LabelCheck(std::string_view header, const Dimensions7& sizes, const ArrayLabels& labels,
             const Routine& routine)
      : header_(header), sizes_(sizes), labels_(labels), routine_(routine) {}

  void run() const {
    const std::size_t acdim = labels_.arguments.size();
    if (acdim > 7) return routine_.internal_error("E-Unexpected ACDIM");
    const auto unlabelled = std::span(sizes_).subspan(acdim);
    // The trailing-ones flag promises sizes of 1 beyond the arguments, but only a larger size is refused, not a
    // size of 0: with a 0 the array holds no values, so no value goes without a label.
    if (labels_.trailing_ones && std::any_of(unlabelled.begin(), unlabelled.end(), [](int n) { return n > 1; })) {
      return routine_.internal_error("E-ACDIM,ARDIM problem");
    }
    if (!labels_.element_information) return;
    for (std::size_t i = 0; i < acdim && !routine_.status().failed(); ++i) check_argument(i);
  }

 private:
  void check_argument(std::size_t i) const {
    const char code = labels_.arguments[i].stelst;
    if (code == 'e') {
      check_address(i, 1);
      return;
    }
    if (code != 'k' && code != 'u')
      return routine_.internal_error({"E-Unexpected STELST ", std::string(1, code)});
    for (std::size_t j = 0; j < i && !routine_.status().failed(); ++j) {
      if (shares_names(j, i)) return;
    }
    // The names of a set that opens a block are measured: where they lie is checked once its sizes have been
    // compared with those of the earlier arguments over the same set, when they are first needed.
    if (code == 'k' && !routine_.status().failed()) check_address(i, sizes_[i]);
  }

  // Whether the names lie in the element store; the internal error when they don't.
  bool check_address(std::size_t i, int count) const {
    const ArgumentLabel& argument = labels_.arguments[i];
    if (std::ssize(labels_.names_of(argument, count)) == count) return true;
    routine_.say(R"(I=%i, ELAD(I)=%i, HEADER="%t", STNAME(I)="%t")", i + 1, argument.elad, header_,
                 argument.stname);
    routine_.say("MMEL=%i", labels_.stel.size());
    if (!routine_.failed()) routine_.internal_error("E-Unexpected ELAD");
    return false;
  }

  // Two arguments that name one set must agree about it. True when both have known elements and they are the
  // same: the later argument then shares the earlier one's names, and no argument after that is compared.
  bool shares_names(std::size_t j, std::size_t i) const {
    const ArgumentLabel& earlier = labels_.arguments[j];
    const ArgumentLabel& later = labels_.arguments[i];
    if (earlier.stelst == 'e' || !icceq2(earlier.stname, later.stname)) return false;
    if (sizes_[j] != sizes_[i]) {
      routine_.say(R"(\n \%\% Two arguments corresponding to set "%t" have\x)"
                   R"(\n    different sizes, namely %i and %i.\n%t)",
                   later.stname, sizes_[j], sizes_[i], "    That is not allowed.");
      if (!routine_.failed()) routine_.fail("E-Size mismatch for arguments over same set");
      return false;
    }
    if (earlier.stelst != 'k' || later.stelst != 'k') return false;
    // The earlier argument's names have been checked at its own turn; the later one's are checked before they
    // are compared, so that names outside the store are refused as such and never read.
    if (!check_address(i, sizes_[i])) return false;
    const auto first = labels_.names_of(earlier, sizes_[j]);
    const auto second = labels_.names_of(later, sizes_[i]);
    const auto same = [](std::string_view a, std::string_view b) { return icceq2(kept_part(a), kept_part(b)); };
    if (std::equal(first.begin(), first.end(), second.begin(), second.end(), same)) return true;
    routine_.say(R"(\n \%\% Sets corresponding to arguments number %i and %i\x)"
                 R"(\n   are both called "%t". But the sets over which these\n%t)",
                 j + 1, i + 1, later.stname, "   arguments range have different elements.");
    if (!routine_.failed()) routine_.fail("E-Set has different elements in 2 places");
    return false;
  }

  std::string_view header_;
  const Dimensions7& sizes_;
  const ArrayLabels& labels_;
  const Routine& routine_;
};

// The name of each argument fixed to one element, in argument order, as it stands in the element store: the
// names are measured and written from there, not copied, so they take no memory that could be refused.
template <class Visit>
void for_single_elements(const ArrayLabels& labels, const Visit& visit) {
  if (!labels.element_information) return;
  for (const ArgumentLabel& argument : labels.arguments) {
    if (argument.stelst == 'e') visit(labels.names_of(argument, 1)[0]);
  }
}

OutputRecord labelling_record(const ArrayLabels& labels, int nsets, const HaExtraInfo& widths) {
  OutputRecord record = OutputRecord::tagged();
  record.integer(nsets).logical(labels.trailing_ones).integer(static_cast<int>(labels.arguments.size()));
  record.text(labels.coefficient, widths.coefficient_name_length).logical(labels.element_information);
  for (const auto& argument : labels.arguments) record.text(argument.stname, widths.set_name_length);
  for (const auto& argument : labels.arguments) record.text({&argument.stelst, 1});
  for (const auto& argument : labels.arguments) record.integer(argument.element);
  int neltrd = 0;
  for_single_elements(labels, [&](std::string_view) { ++neltrd; });
  record.integer(neltrd);
  for_single_elements(labels, [&](std::string_view name) { record.text(name, widths.element_name_length); });
  return record;
}

}  // namespace

HaExtraInfo measure_labels(std::string_view header, const Dimensions7& sizes, const ArrayLabels& labels,
                           Status& status) {
  const Routine routine(kTraceName, status);
  HaExtraInfo measures;
  measures.set_name_length = measures.element_name_length = 1;
  // The reports of labels that do not fit are made in memory: a lack of memory for one is this routine's own
  // allocation failure, reported under its name, and not an end of the run past its trace.
  with_work_arrays(routine, [&] { LabelCheck(header, sizes, labels, routine).run(); });
  if (status.failed()) return measures;

  // The coefficient name's own length, 0 for a blank one (as for every array without labels), and at most the
  // 40 characters of it that the labelling record keeps and a reader takes: a longer name is cut to them.
  measures.coefficient_name_length = 0;
  widen(measures.coefficient_name_length, labels.coefficient);
  for_single_elements(labels, [&](std::string_view name) {
    widen(measures.element_name_length, name);
    ++measures.number_of_elements;
  });
  for (std::size_t i = 0; i < labels.arguments.size(); ++i) {
    // Every set name widens the set-name length, also that of an argument whose elements are unknown or fixed
    // to one element and those of an array without element information: measured by the block-opening sets
    // alone, version 2 would cut the others, down to one character without element information, and the
    // reader would get back other set names than were written. So such a name longer than 12 characters also
    // asks for version 2, where a version 1 would keep only its first 12 characters.
    widen(measures.set_name_length, labels.arguments[i].stname);
    if (!opens_block(labels, i)) continue;
    ++measures.number_of_sets;
    measures.number_of_elements += sizes[i];
    for (const auto& name : labels.names_of(labels.arguments[i], sizes[i])) {
      widen(measures.element_name_length, name);
    }
  }
  return measures;
}

void writeseteltinfo(int unit, std::string_view header, int version, const Dimensions7& sizes,
                     const ArrayLabels& labels, Status& status) {
  const Routine routine(kTraceName, status);
  const HaExtraInfo measures = measure_labels(header, sizes, labels, status);
  if (status.failed()) return;
  const HaExtraInfo widths = version == 1 ? HaExtraInfo{} : measures;
  if (!labelling_record(labels, measures.number_of_sets, widths).write(unit, routine)) return;

  // The length at which the names are held, not the one written, decides how many go into a record.
  const int held_length = version == 1 ? widths.element_name_length : kMaxLabelLength;
  int blocks = 0;
  for (std::size_t i = 0; i < labels.arguments.size(); ++i) {
    if (!opens_block(labels, i)) continue;
    // Each block is written from a copy of its own names at the held length rather than from one copy of the
    // whole element store: a set without elements has no place in the store (its address may lie just past
    // its end, where the reader of labels puts it), so its block, of no names, is written from a copy of one
    // blank name, and a block's address is looked at only for the names that it has. No memory for a copy is
    // this routine's allocation failure, as for a copy of the store.
    TextArray names;
    if (sizes[i] == 0 ? !names.try_allocate(1, held_length)
                      : !names.try_assign(labels.names_of(labels.arguments[i], sizes[i]), held_length)) {
      return fail_allocation(routine);
    }
    xmpwcb(unit, names, 1, sizes[i], widths.element_name_length, status);
    if (routine.failed()) return;
    ++blocks;
  }
  // The labelling record has announced this many blocks to the reader.
  if (!Checker(routine).equal(blocks, measures.number_of_sets, "E 1 160")) return;
}

}  // namespace yarv
