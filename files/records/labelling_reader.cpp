#include <optional>

#include "files/internal/read_failure.h"
#include "files/records/checker.h"
#include "files/records/labelling_records.h"
#include "files/records/record.h"
#include "files/records/vector_records.h"

namespace yarv {
namespace {

constexpr std::string_view kTraceName = "RDHSE";
// Labelling that does not fit together, or not with the sizes of the array, comes from a damaged file: it is
// refused as such, not reported as an internal error of the program.
constexpr std::string_view kKnownSizeProblem = "E-Size problem (known elements case)";

std::string read_name(InputRecord& record, int width) { return std::string(trimmed(record.text(width))); }

bool usable_width(int width) { return width >= 0 && width <= kMaxLabelLength; }

void check_codes(const ArrayLabels& labels, const Dimensions7& sizes, const Routine& routine) {
  for (std::size_t k = 0; k < labels.arguments.size(); ++k) {
    const char code = labels.arguments[k].stelst;
    if (code != 'k' && code != 'u' && code != 'e') {
      return refuse_damaged_file(concat("E-Unexpected RDELST ", std::string(1, code)), routine);
    }
    if (code == 'k' && sizes[labels.first_use_of_set(k)] != sizes[k]) {
      return refuse_damaged_file(kKnownSizeProblem, routine);
    }
  }
}

void read_labelling_record(int unit, const Description& description, ArrayLabels& labels,
                           PendingLabels& pending, const Routine& routine) {
  const HaExtraInfo& widths = description.extra;
  // The widths come from the file and say where the names in the record are cut: a negative one, or one
  // wider than a name can be, is no width that a sound file has, and would cut outside the record's names.
  if (!usable_width(widths.coefficient_name_length) || !usable_width(widths.set_name_length) ||
      !usable_width(widths.element_name_length)) {
    return routine.fail("E-Unexpected length of set or element names");
  }
  labels = {};
  InputRecord record(unit);
  record.skip(4);
  pending.nsets = record.integer();
  labels.trailing_ones = record.logical();
  const int acdim = record.integer();
  // A negative count, of arguments here or of single elements below, is no count a sound file has: it is
  // refused with the limit's own status rather than read as none.
  if (acdim < 0 || acdim > 7) return refuse_damaged_file("E-ACDIM problem", routine);
  labels.coefficient = read_name(record, widths.coefficient_name_length);
  labels.element_information = record.logical();
  labels.arguments.resize(static_cast<std::size_t>(acdim));
  for (auto& argument : labels.arguments) argument.stname = read_name(record, widths.set_name_length);
  for (auto& argument : labels.arguments) argument.stelst = record.character();
  for (auto& argument : labels.arguments) argument.element = record.integer();
  const int neltrd = record.integer();
  if (neltrd < 0 || neltrd > 7) return refuse_damaged_file("E-NELTRD problem", routine);
  for (int k = 0; k < neltrd; ++k) {
    pending.single_elements.push_back(read_name(record, widths.element_name_length));
  }
  if (record.failed(routine)) return;
  if (labels.element_information) check_codes(labels, description.sizes, routine);
}

// The number of names that a block gives in its first record, read without taking the block; nothing when
// that record cannot be read, which the reading of the block then reports.
std::optional<int> names_in_block(int unit) {
  Connection* const file = connection(unit);
  if (file == nullptr) return std::nullopt;
  const std::int64_t start = file->position();
  InputRecord first(unit, 12);
  first.skip(8);
  const int count = first.integer();
  const bool read = first.ok();
  file->seek(start);
  return read ? std::optional<int>(count) : std::nullopt;
}

// Appends one block, which must hold `size` names, to the element store.
void read_block(int unit, int size, int width, ArrayLabels& labels, const Routine& routine) {
  // Room is made for the names before they are read: a size or width that no sound file gives, or more names
  // than the rest of the file can hold, is refused first, as a block of another size.
  if (size < 0 || width < 1 || std::int64_t{size} * width > bytes_left(unit)) {
    return refuse_damaged_file(kKnownSizeProblem, routine);
  }
  // The store takes any number of names, so a block with more names than its set has elements is refused as of
  // another size, like one with fewer, not as too large for room made for the set alone.
  if (const std::optional<int> count = names_in_block(unit); count && *count != size) {
    return refuse_damaged_file(kKnownSizeProblem, routine);
  }
  // The names are held as read, then in the element store: a lack of memory for either is this reader's own
  // allocation failure, reported with its trace lines, not an end of the run past them.
  with_work_arrays(routine, [&] {
    TextArray names;
    if (!names.try_allocate(size, width)) return fail_allocation(routine);
    const int count = xmrcbd(unit, "MMEL", names, 1, width, routine.status());
    if (routine.failed()) return;
    if (count != size) return refuse_damaged_file(kKnownSizeProblem, routine);
    labels.stel.reserve(labels.stel.size() + static_cast<std::size_t>(size));
    for (std::int64_t i = 0; i < names.size(); ++i) labels.stel.emplace_back(trimmed(names[i]));
  });
}

void check_unknown_set(const ArrayLabels& labels, const Dimensions7& sizes, std::size_t k,
                       const Routine& routine) {
  for (std::size_t j = 0; j < labels.arguments.size(); ++j) {
    const ArgumentLabel& other = labels.arguments[j];
    if (other.stelst != 'e' && icceq2(other.stname, labels.arguments[k].stname) && sizes[j] != sizes[k]) {
      return refuse_damaged_file("E-Size problem (Unknown elements case)", routine);
    }
  }
}

void read_element_names(int unit, const Description& description, const PendingLabels& pending,
                        ArrayLabels& labels, const Routine& routine) {
  int blocks = 0;
  std::size_t singles = 0;
  for (std::size_t k = 0; labels.element_information && k < labels.arguments.size(); ++k) {
    ArgumentLabel& argument = labels.arguments[k];
    const int next_address = static_cast<int>(labels.stel.size()) + 1;
    if (argument.stelst == 'u') {
      check_unknown_set(labels, description.sizes, k, routine);
    } else if (argument.stelst == 'e') {
      // The store grows by the name, so there is no capacity of it to check.
      argument.elad = next_address;
      labels.stel.push_back(singles < pending.single_elements.size() ? pending.single_elements[singles] : "");
      ++singles;
    } else if (const std::size_t first = labels.first_use_of_set(k); first != k) {
      // Its size was checked against that argument's when the labelling record was read.
      argument.elad = labels.arguments[first].elad;
    } else {
      argument.elad = next_address;
      read_block(unit, description.sizes[k], description.extra.element_name_length, labels, routine);
      ++blocks;
    }
    if (routine.status().failed()) return;
  }
  const Checker check = Checker::of_file(routine);
  if (!check.equal(blocks, pending.nsets, "E 1 160")) return;
  (void)check.equal(static_cast<std::int64_t>(singles), std::ssize(pending.single_elements), "E 1 170");
}

}  // namespace

// The per-argument results are vectors of the record's own argument count, so there is no caller's length of
// them to check; what is read is chosen by the entry and by whether labels are wanted, so there is no action
// letter that could be wrong; and the element store grows by each block, whose count must equal its set's
// size, and by one per single element, so its total cannot differ from what the labelling record implies.
PendingLabels rdhset(int unit, const Description& description, ArrayLabels* labels, Status& status) {
  const Routine routine(kTraceName, status);
  PendingLabels pending;
  // The arguments and the single-element names are held in memory as they are read, and the report of a failed
  // read is made in memory as it is written, also when the labels are only passed over: a lack of memory for
  // any of them is this reader's own allocation failure, like one for a block of names, not an end past its
  // trace.
  with_work_arrays(routine, [&] {
    if (labels) return read_labelling_record(unit, description, *labels, pending, routine);
    InputRecord record(unit, 8);
    record.skip(4);
    pending.nsets = record.integer();
    (void)record.failed(routine);
  });
  trace_entry("RDHSET", status);
  return pending;
}

void rdhseb(int unit, const Description& description, const PendingLabels& pending, ArrayLabels* labels,
            Status& status) {
  const Routine routine(kTraceName, status);
  // The element store grows by each name, a single element's as much as a block's, and the blocks passed over
  // report a failed read in memory too: a lack of memory for either is this reader's own allocation failure.
  with_work_arrays(routine, [&] {
    if (labels) return read_element_names(unit, description, pending, *labels, routine);
    if (pending.nsets < 1) return;
    skarb(unit, pending.nsets, status);
    routine.trace();
  });
  trace_entry("RDHSEB", status);
}

void rdhase(int unit, const Description& description, ArrayLabels* labels, Status& status) {
  const PendingLabels pending = rdhset(unit, description, labels, status);
  if (!status.failed()) rdhseb(unit, description, pending, labels, status);
  trace_entry("RDHASE", status);
}

}  // namespace yarv
