// Writing and reading the closure headers of Environment, LU and Solution files.
#include "closure/environment_file.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "closure/pointer_list_headers.h"
#include "closure/pointer_lists.h"
#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace {

std::string file_write_type(int unit, Status& status) {
  FixedText<2> type;
  qvflwt("rd", unit, type, status);
  return std::string(type.trimmed());
}

// Reads one pointer list over the variables of `sizes`, its list limited to `list_capacity` entries. Room for
// them that cannot be had is the routine's allocation failure.
FilePointerList read_pointer_list(int unit, std::string_view header, std::string_view write_type,
                                  std::span<const int> sizes, int list_capacity, const Routine& routine) {
  Status& status = routine.status();
  FilePointerList read;
  const int variables = static_cast<int>(sizes.size());
  if (!make_work_vector(routine, read.counts, std::max(variables, 1)) ||
      !make_work_vector(routine, read.list, std::max(list_capacity, 1))) {
    return read;
  }
  rptrd(unit, header, write_type, variables, sizes, read.counts, read.entries,
        std::span<int>(read.list).first(static_cast<std::size_t>(list_capacity)), "MMLIST", status);
  read.counts.resize(static_cast<std::size_t>(variables));
  read.list.resize(static_cast<std::size_t>(read.entries));
  return read;
}

void print_old_file_information(const ModelIdentity& identity, const Routine& routine) {
  routine.say(" INFORMATION FROM THE OLD FILE IS AS FOLLOWS:");
  if (!routine.status().failed()) tmodel(identity, routine.status());
}

FileClosure read_closure(int unit, int variables_capacity, int list_capacity, bool print,
                         const Routine& routine) {
  Status& status = routine.status();
  FileClosure closure;
  const std::string write_type = file_write_type(unit, status);
  if (routine.failed()) return closure;
  closure.identity = read_model_header(unit, write_type, status);
  if (routine.failed()) return closure;
  if (print) {
    print_old_file_information(closure.identity, routine);
    if (routine.failed()) return closure;
  }
  closure.variables = rdvars(unit, write_type, variables_capacity, "NUMCVC", status);
  if (routine.failed()) return closure;
  const std::span<const int> sizes = closure.variables.sizes;
  // A file without variables has no closure to give: refused as the file's fault, where the list reader would
  // take it for the program's own.
  if (sizes.empty()) {
    routine.say(R"(\n The closure on the file has no variables.)");
    if (!routine.failed()) routine.fail("E-No variables in closure on file");
    return closure;
  }
  closure.exogenous = read_pointer_list(unit, "OREX", write_type, sizes, list_capacity, routine);
  if (routine.failed()) return closure;
  closure.endogenous = read_pointer_list(unit, "ORND", write_type, sizes, list_capacity, routine);
  routine.trace();
  return closure;
}

// What differs between the file's variables and the model's (`state` 1 their number, 2 the name, 3 the number
// of components of the variable at index `i`).
void say_incompatible(int state, std::size_t i, std::span<const FixedText<15>> names,
                      std::span<const int> sizes, std::span<const FixedText<15>> file_names,
                      std::span<const int> file_sizes, std::string_view file_name, const Routine& routine) {
  routine.say(R"(\n  \%\% ERROR reading old economic environment.)");
  routine.say(" Some information on the old file '%t' is incompatible with", file_name);
  routine.say(" the corresponding information in the current model.");
  const int number = static_cast<int>(i) + 1;
  if (state == 1) {
    routine.say(R"( The environment read from the file indicates there are\n   %i vector variables\n)"
                R"( but the current model has\n   %i vector variables)",
                static_cast<std::int64_t>(file_names.size()), static_cast<std::int64_t>(names.size()));
  } else if (state == 2) {
    routine.say(R"( The environment read from the file indicates that\n   variable number %i has name '%t')"
                R"(\x\n but in the current model\n   variable number %i has name '%t'.)",
                number, file_names[i].trimmed(), number, names[i].trimmed());
  } else {
    routine.say(R"( The environment read from the file indicates that\n   variable '%t' has length %i)"
                R"(\x\n but in the current model\n   variable '%t' has length %i.)",
                names[i].trimmed(), file_sizes[i], names[i].trimmed(), sizes[i]);
  }
}

}  // namespace

void wren4(int unit, const ModelIdentity& identity, std::span<const FixedText<15>> names,
           std::span<const int> sizes, std::span<const int> exogenous_counts, int exogenous_entries,
           std::span<const int> exogenous_list, std::span<const int> endogenous_counts,
           int endogenous_entries, std::span<const int> endogenous_list, Status& status) {
  const Routine routine("WREN4", status);
  const std::string_view write_type = qvbas1::programenvfilewritetype;
  const int variables = static_cast<int>(names.size());
  wmodel(unit, write_type, identity, status);
  if (routine.failed()) return;
  wrvars(unit, write_type, '?', names, sizes.first(names.size()), status);
  if (routine.failed()) return;
  wrptr(unit, "OREX", write_type, "Exogenous components", variables, exogenous_counts, exogenous_entries,
        exogenous_list, status);
  if (routine.failed()) return;
  wrptr(unit, "ORND", write_type, "Endogenous components", variables, endogenous_counts, endogenous_entries,
        endogenous_list, status);
  routine.trace();
}

FileClosure rden4(int unit, int variables_capacity, int list_capacity, bool print, Status& status) {
  const Routine routine("RDEN4", status);
  // The information from the old file and the refusal of a file without variables are lines made on the heap:
  // memory refused for one is this routine's allocation failure, traced once, not an exception out of it.
  FileClosure closure;
  with_work_arrays(routine,
                   [&] { closure = read_closure(unit, variables_capacity, list_capacity, print, routine); });
  return closure;
}

int rdensl(int unit, bool count_only, int list_capacity, bool print, FileClosure& closure, Status& status) {
  const Routine routine("RDENSL", status);
  const std::string write_type = file_write_type(unit, status);
  if (routine.failed()) return 0;
  if (write_type != "ha") {
    routine.internal_error("E-Can only read HA Solution file");
    return 0;
  }
  // Every count on the file is bounded by the bytes the file has left before anything is sized from it.
  const std::int64_t left = std::max<std::int64_t>(bytes_left(unit), 0);
  const int bound = static_cast<int>(std::min<std::int64_t>(left, std::numeric_limits<int>::max()));
  const VariablesRead on_file = rdvars(unit, write_type, bound / 15 + 1, "file size", status);
  if (routine.failed()) return 0;
  // Room is made for no more names of 15 characters than the file has bytes left for: a header that holds more
  // has shorter names, which the reader of the names refuses, as it does a header of another number of kinds.
  const int all_count = rhmdv2(unit, "ha", "VCNM", true, status);
  if (routine.failed()) return 0;
  const std::int64_t room = std::clamp<std::int64_t>(all_count, 0, left / 15 + 1);
  // The work arrays are sized from the file: room for them that cannot be had is this routine's allocation
  // failure, and they are released on every way out.
  std::vector<FixedText<15>> all_names;
  std::vector<char> kinds;
  if (!make_work_vector(routine, all_names, room) || !make_work_vector(routine, kinds, room, ' ')) return 0;
  getcvc(unit, "VCNM", all_names, 1, all_count, 15, status);
  if (!status.failed()) getcvc(unit, "VCS0", kinds, 1, all_count, 1, status);
  if (routine.failed()) return 0;
  const int condensed = static_cast<int>(std::count(kinds.begin(), kinds.end(), 'c'));
  if (count_only) return condensed;
  closure.identity = read_model_header(unit, write_type, status);
  if (routine.failed()) return condensed;
  if (print) {
    print_old_file_information(closure.identity, routine);
    if (routine.failed()) return condensed;
  }
  FilePointerList exogenous =
      read_pointer_list(unit, "OREX", write_type, on_file.sizes, list_capacity, routine);
  if (routine.failed()) return condensed;
  VariablesRead& result = closure.variables;
  result = {};
  closure.exogenous = {};
  if (!make_work_vector(routine, result.names, condensed) ||
      !make_work_vector(routine, result.sizes, condensed) ||
      !make_work_vector(routine, closure.exogenous.counts, condensed)) {
    return condensed;
  }
  // The room is kept for the condensed variables, which are added below.
  result.names.clear();
  result.sizes.clear();
  closure.exogenous.counts.clear();
  std::size_t k = 0;
  for (int v = 0; v < all_count; ++v) {
    const char kind = kinds[static_cast<std::size_t>(v)];
    if (kind != 'c' && kind != 'b') continue;
    // The walk takes the size and count of the next variable at VARS, so statuses for more variables than
    // VARS holds are refused as they are met, before the count of condensed variables is compared: the walk
    // must not read past the variables that were read.
    if (k >= on_file.sizes.size()) {
      refuse_damaged_file(routine, unit, "", {at_header(unit, "VCS0"), "It has more variables than at 'VARS'."},
                          "E-KCONDPLUSBS,NUMBVCFILE problem");
      return condensed;
    }
    if (kind == 'c') {
      result.names.push_back(all_names[static_cast<std::size_t>(v)]);
      result.sizes.push_back(on_file.sizes[k]);
      result.largest = std::max(result.largest, on_file.sizes[k]);
      closure.exogenous.counts.push_back(exogenous.counts[k]);
    } else if (exogenous.counts[k] != 0) {
      refuse_damaged_file(routine, unit, "",
                          {at_header(unit, "OREX"), "One of its backsolved variables has exogenous components."},
                          "E-Expect EXCMPFile=0");
      return condensed;
    }
    ++k;
  }
  if (static_cast<int>(result.names.size()) != condensed) {
    routine.internal_error("E-KCOND,NUMCVCFILE problem");
    return condensed;
  }
  if (k != on_file.sizes.size()) {
    refuse_damaged_file(routine, unit, "", {at_header(unit, "VCS0"), "It has fewer variables than at 'VARS'."},
                        "E-KCONDPLUSBS,NUMBVCFILE problem");
    return condensed;
  }
  // The sizes come from the file: one that no variable of the model may have is the file's fault, not the
  // program's.
  if (result.largest > dqinc5::mmcomp) {
    refuse_damaged_file(routine, unit, "",
                        {at_header(unit, "VNCP"), "One of its variables has more components than any may have."},
                        "E-MMCOMP too small");
    return condensed;
  }
  // The list entries of backsolved variables: none, since their counts are 0.
  closure.exogenous.entries = exogenous.entries;
  closure.exogenous.list = std::move(exogenous.list);
  const int variables = static_cast<int>(result.sizes.size());
  FilePointerList& endogenous = closure.endogenous;
  std::vector<int> exogenous_list;
  if (!make_work_vector(routine, endogenous.counts, std::max(variables, 1)) ||
      !make_work_vector(routine, endogenous.list, std::max(list_capacity, 1)) ||
      !make_work_vector(routine, exogenous_list,
                        std::max<std::int64_t>(std::ssize(closure.exogenous.list), 1))) {
    return condensed;
  }
  std::ranges::copy(closure.exogenous.list, exogenous_list.begin());
  // The endogenous list is what the exogenous one leaves of the partly exogenous variables; on a sound file it
  // fits the model's room for lists. Only those variables need the work array, so a size that a damaged file
  // gives a variable of another kind allocates nothing.
  std::int64_t endogenous_entries = 0;
  int largest_partly_exogenous = 1;
  for (int i = 0; i < variables; ++i) {
    const int size = result.sizes[i];
    const int count = closure.exogenous.counts[i];
    if (count <= 0 || count >= size) continue;
    endogenous_entries += size - count;
    largest_partly_exogenous = std::max(largest_partly_exogenous, size);
  }
  if (endogenous_entries > std::ssize(endogenous.list)) {
    refuse_damaged_file(routine, unit, "",
                        {at_header(unit, "ORND"), "Its variables have more components than the model has room for."},
                        "E-Parameter value problem");
    return condensed;
  }
  std::vector<int> work;
  if (!make_work_vector(routine, work, largest_partly_exogenous)) return condensed;
  opptr(variables, result.sizes, closure.exogenous.counts, exogenous_list, endogenous.counts,
        endogenous.entries, endogenous.list, work, status);
  if (routine.failed()) return condensed;
  endogenous.counts.resize(static_cast<std::size_t>(variables));
  endogenous.list.resize(static_cast<std::size_t>(endogenous.entries));
  return condensed;
}

bool compat(std::span<const FixedText<15>> names, std::span<const int> sizes,
            std::span<const FixedText<15>> file_names, std::span<const int> file_sizes,
            std::string_view file_name, Status& status) {
  const Routine routine("COMPAT", status);
  // The file is only ever compared with the current model, whose names and sizes the caller hands over, so
  // there is no kind of comparison to refuse ("E-unexpected EQSSUF: "). The names and versions of the models
  // and the kind of file are not compared, so they are not handed over.
  int state = 0;
  std::size_t i = 0;
  if (names.size() != file_names.size()) {
    state = 1;
  } else {
    for (; i < names.size() && state == 0; ++i) {
      if (!icceq2(names[i].trimmed(), file_names[i].trimmed()))
        state = 2;
      else if (sizes[i] != file_sizes[i])
        state = 3;
    }
    --i;
  }
  if (state == 0) return true;
  // The lines are made on the heap: a lack of memory for them is this routine's allocation failure.
  with_work_arrays(
      routine, [&] { say_incompatible(state, i, names, sizes, file_names, file_sizes, file_name, routine); });
  routine.trace();
  return false;
}

}  // namespace yarv
