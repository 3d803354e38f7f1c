// What the model-information headers of an Equations or Solution file tell of the model that wrote it: the
// variables, sets, element names and subsets, counted but not kept.
#include <algorithm>
#include <limits>
#include <string>

#include "closure/equations_file.h"
#include "closure/model_headers.h"
#include "files/files.h"
#include "frame/frame.h"

namespace yarv {
namespace {

std::string file_write_type(int unit, const Routine& routine) {
  FixedText<2> type;
  qvflwt("rd", unit, type, routine.status());
  const std::string write_type(type.trimmed());
  if (!routine.failed() && write_type != "ha" && write_type != "4b") {
    routine.internal_error({"E-Unexpected ThisReadType:", write_type});
  }
  return write_type;
}

// Room for `amount` items of a header, bounded by what is left of the file, so that a damaged count cannot
// ask for more.
std::int64_t room_for(int unit, int amount, int bytes_each) {
  const std::int64_t left = std::max<std::int64_t>(bytes_left(unit), 0) / std::max(bytes_each, 1) + 1;
  return std::clamp<std::int64_t>(amount, 1, left);
}

struct SetsRead {
  bool read = false;
  int sets = 0;
  std::vector<int> sizes;
};

// rdsts: the names, sizes and labels of the sets, read into scratch arrays of room for `amount` sets (the
// amount under STNM); `read` only when all three were. The number of sets starts as that amount and becomes the
// number of names (and on a "ha" file of labels) read, also when the reading fails after them.
SetsRead rdsts(int unit, std::string_view write_type, int amount, Status& status) {
  const Routine routine("RDSTS", status);
  SetsRead sets{.sets = amount};
  if (write_type == "4b") {
    // The status before the amount: a look for a header that fails also gives -1, and is traced here.
    const int names_amount = rhmdv2(unit, write_type, "STNM", false, status);
    if (routine.failed() || names_amount < 0) return sets;
    posfil(unit, "STNM", status);
    if (routine.failed()) return sets;
    TextArray names;
    if (!names.try_allocate(room_for(unit, amount, 12), 12)) {
      fail_allocation(routine);
      return sets;
    }
    sets.sets = r1c1bd(unit, "MMNST - local to this routine", names, 1, status);
    if (routine.failed()) return sets;
    const int sizes_amount = rhmdv2(unit, write_type, "STSZ", false, status);
    if (routine.failed() || sizes_amount < 0) return sets;
    posfil(unit, "STSZ", status);
    if (routine.failed()) return sets;
    // Room for one size per set name, as for the labels below: a header with more is refused by its reader.
    if (!make_work_vector(routine, sets.sizes, room_for(unit, amount, 4))) return sets;
    const int sizes = r1i1bd(unit, "MMNST - local to this routine", sets.sizes, 1, status);
    if (routine.failed()) return sets;
    sets.sizes.resize(static_cast<std::size_t>(std::max(sizes, 0)));
    // As many sizes as names: a file that holds other counts is damaged, which is not the program's fault.
    file_tsteqi(sizes, sets.sets, "E 1 110", status);
    if (routine.failed()) return sets;
    const int labels_amount = rhmdv2(unit, write_type, "STLB", false, status);
    if (routine.failed() || labels_amount < 0) return sets;
    posfil(unit, "STLB", status);
    if (routine.failed()) return sets;
    TextArray labels;
    if (!labels.try_allocate(room_for(unit, amount, 80), 80)) {
      fail_allocation(routine);
      return sets;
    }
    const int label_count = r1c1bd(unit, "MMNST - local to this routine", labels, 1, status);
    if (routine.failed()) return sets;
    file_tsteqi(label_count, sets.sets, "E 1 120", status);
    if (routine.failed()) return sets;
    sets.read = true;
    return sets;
  }
  const TextArray names = get_strings(unit, "STNM", status);
  if (routine.failed()) return sets;
  sets.sets = static_cast<int>(names.size());
  // Names or labels of another length are the file's fault, not the program's: the file is refused as
  // damaged rather than with the internal-error box, under the same status.
  if (names.length() != 12) {
    refuse_damaged_file(routine, unit, "", {at_header(unit, "STNM"), "Its set names are not 12 characters long."},
                        "E-NCRead/LLST problem");
    return sets;
  }
  if (!make_work_vector(routine, sets.sizes, std::max(sets.sets, 1))) return sets;
  getimc(unit, "SSZ", sets.sizes, {sets.sets, 1}, {sets.sets, 1}, status);
  if (routine.failed()) return sets;
  sets.sizes.resize(static_cast<std::size_t>(sets.sets));
  const TextArray labels = get_strings(unit, "STLB", status);
  if (routine.failed()) return sets;
  sets.sets = static_cast<int>(labels.size());
  if (labels.length() != 80) {
    refuse_damaged_file(routine, unit, "", {at_header(unit, "STLB"), "Its set labels are not 80 characters long."},
                        "E-NCRead/LLABEL problem");
    return sets;
  }
  sets.read = true;
  return sets;
}

struct ElementsRead {
  bool found = false;
  int names = 0;
};

// qvhmel: the number of element names, from STEL, or else from the sets with known elements. The statuses are
// read into room for `room` of them (the amount under STNM).
ElementsRead qvhmel(int unit, std::string_view write_type, int room, const SetsRead& sets, Status& status) {
  const Routine routine("QVHMEL", status);
  ElementsRead elements;
  // STEL is a Header Array header in both write types.
  const bool stel = ps4bfs(unit, "STEL", status);
  if (routine.failed()) return elements;
  if (stel) {
    elements.found = true;
    elements.names = hahmd1(unit, "STEL", status);
    routine.trace();
    return elements;
  }
  const int amount = rhmdv2(unit, write_type, "ELST", false, status);
  if (routine.failed() || amount < 0) return elements;
  elements.found = true;
  TextArray statuses;
  int count = 0;
  if (write_type == "4b") {
    posfil(unit, "ELST", status);
    if (routine.failed()) return elements;
    if (!statuses.try_allocate(room_for(unit, room, 1), 1)) {
      fail_allocation(routine);
      return elements;
    }
    count = r1c1bd(unit, "MMNST", statuses, 1, status);
  } else {
    // A "ha" header has a description record before its data: read in the "4b" layout the statuses would be
    // misread, so they are read as the strings of the header.
    statuses = get_strings(unit, "ELST", status);
    count = static_cast<int>(statuses.size());
  }
  if (routine.failed()) return elements;
  // Statuses that are not one per set are the file's fault too, as are set names and labels of another length:
  // the file is refused as damaged rather than with the internal-error box, under the same status.
  if (count != sets.sets) {
    refuse_damaged_file(routine, unit, "", {at_header(unit, "ELST"), "Its element statuses are not one per set."},
                        "E-NUMST problem");
    return elements;
  }
  // Without the sizes (a '4b' file without STSZ) no names are counted.
  for (std::size_t s = 0; s < sets.sizes.size() && s < static_cast<std::size_t>(count); ++s) {
    if (sets.sizes[s] >= 0 && statuses[static_cast<std::int64_t>(s)][0] == 'k') elements.names += sets.sizes[s];
  }
  return elements;
}

}  // namespace

ModelInformationCounts rdneqsl(int unit, Status& status) {
  const Routine routine("RDNEQSL", status);
  ModelInformationCounts counts;
  const std::string write_type = file_write_type(unit, routine);
  if (routine.failed()) return counts;
  const bool ha = write_type == "ha";
  const int amount = rhmdv2(unit, write_type, "VARS", true, status);
  if (routine.failed()) return counts;
  // The variables are read only to be counted; their number is bounded by what the file holds from their
  // header on. It is measured there, not where the count left the file: on a '4b' file that is past the
  // names.
  posfil(unit, "VARS", status);
  if (routine.failed()) return counts;
  const std::int64_t left = std::max<std::int64_t>(bytes_left(unit), 0);
  const int bound = static_cast<int>(std::min<std::int64_t>(left / 15 + 1, std::numeric_limits<int>::max()));
  const int room = std::clamp(amount, 1, bound);
  // The scratch room for the names and their numbers of components is made by the reader of the variables, as
  // for its every caller: a lack of memory for it is told with that reader's trace line before this routine's.
  const VariablesRead variables = rdvars(unit, write_type, room, "MMNVC - local to this routine", status);
  if (routine.failed()) return counts;
  counts.variables = static_cast<int>(variables.sizes.size());
  counts.largest_variable = variables.largest;

  const int sets = rhmdv2(unit, write_type, "STNM", true, status);
  if (routine.failed()) return counts;
  counts.sets_found = sets >= 0;
  counts.sets = sets;
  counts.element_list = rhmdv2(unit, write_type, "ELST", false, status) >= 0;
  if (routine.failed()) return counts;
  if (counts.sets_found && counts.element_list) {
    // What the reader of the sets found is kept when it fails after it, as everything read before a failure is.
    // The readers of the sets and of the element statuses make their own scratch room as they come to each header,
    // sized by what the file holds there: a lack of memory for it is told with their trace line before this
    // routine's.
    const SetsRead read = rdsts(unit, write_type, sets, status);
    counts.sets_found = read.read;
    counts.sets = read.sets;
    if (routine.failed()) return counts;
    const ElementsRead elements = qvhmel(unit, write_type, sets, read, status);
    if (routine.failed()) return counts;
    counts.element_list = elements.found;
    counts.element_names = elements.names;
  }

  counts.argument_sets = rhmdv2(unit, write_type, "VCAR", ha, status);
  if (routine.failed()) return counts;
  if (counts.argument_sets >= 0) counts.variable_labels = rhmdv2(unit, write_type, "VCLB", false, status) >= 0;
  if (routine.failed()) return counts;

  counts.subset_amount = rhmdv2(unit, write_type, ha ? "SSLS" : "SSI1", false, status);
  if (routine.failed()) return counts;
  counts.subsets_found = counts.subset_amount >= 0;
  if (counts.subsets_found) {
    counts.subset_mappings = rhmdv2(unit, write_type, "SSMP", false, status);
    counts.subsets_found = counts.subset_mappings >= 0;
  }
  routine.trace();
  return counts;
}

}  // namespace yarv
