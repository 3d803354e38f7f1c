#include "closure/pointer_list_headers.h"

#include <algorithm>
#include <array>
#include <vector>

#include "files/files.h"
#include "modeldesc/modeldesc.h"

namespace yarv {

std::string list_header_name(std::string_view header) {
  std::string name = padded(header.substr(0, std::min<std::size_t>(header.size(), 4)), 4);
  name[3] = 'L';
  return name;
}

void wrptr(int unit, std::string_view header, std::string_view write_type, std::string_view long_name,
           int variables, std::span<const int> counts, int entries, std::span<const int> list,
           Status& status) {
  const Routine routine("WRPTR", status);
  if (write_type != "4b" && write_type != "ha")
    return routine.internal_error({"E-Unexpected WriteType:", write_type});
  tstlei(entries, std::ssize(list), "E 1 110", status);
  if (!status.failed()) tstlei(1, variables, "E 1 120", status);
  if (!status.failed()) tstlei(variables, std::ssize(counts), "E 1 130", status);
  if (routine.failed()) return;
  if (write_type == "4b") {
    OutputRecord record;
    record.text(header, 4);
    if (!record.write(unit, routine)) return;
    // No record limit to fetch first: wr1i1b splits the data by the run's fixed limit of integers in one
    // record (machine::mmrli), which no lookup can fail to give.
    wr1i1b(unit, counts, 1, variables, status);
    if (!status.failed()) wr1i1b(unit, list, 1, entries, status);
    return routine.trace();
  }
  putiv(unit, header, counts, 1, {variables, 1}, long_name, status);
  if (routine.failed()) return;
  // A name with 'L' as its fourth character would give the list the header of the counts.
  if (header.size() >= 4 && header[3] == 'L') return routine.internal_error("E-Headers must not agree");
  // The list's long name is made in a text of its fixed length, which needs no memory: a refused copy of it
  // would end the run between the counts and the list, past this writer's trace.
  constexpr std::string_view prefix = "LIST for ";
  std::array<char, 70> list_name;
  list_name.fill(' ');
  std::ranges::copy(prefix, list_name.begin());
  std::ranges::copy(long_name.substr(0, list_name.size() - prefix.size()), list_name.begin() + prefix.size());
  putiv(unit, list_header_name(header), list, 1, {entries, 1},
        std::string_view(list_name.data(), list_name.size()), status);
  routine.trace();
}

namespace {

// Variable i (from 0) of a list over the condensed variables, or over the condensed and backsolved ones: the
// number of variables tells which table names it. A list over other variables names it by its number.
std::string variable_name(int variables, int i) {
  if (variables == dqinc1::numcvc) return std::string(dqinc1::cvcnam(i + 1).trimmed());
  if (variables == dqinc1::numbvc) return std::string(dqinc1::bvcnam(i + 1).trimmed());
  return concat("number ", qvaitc(i + 1));
}

}  // namespace

void rptrd(int unit, std::string_view header, std::string_view write_type, int variables,
           std::span<const int> sizes, std::span<int> counts, int& entries, std::span<int> list,
           std::string_view capacity_name, Status& status) {
  const Routine routine("RPTRD", status);
  // What the caller passes is checked as the program's fault; what the file holds (the sizes of the counts and
  // the list, each count and component within its variable, a list header of more than one column) is checked
  // as the file's: a damaged or foreign file is refused as such, not reported as an internal error.
  tstlei(1, variables, "E 1 110", status);
  if (routine.failed()) return;
  const bool four_byte = write_type == "4b";
  // The write type is the caller's, so a wrong one is the program's fault whatever the file holds: it is
  // refused before the file is positioned, and a missing header cannot hide it.
  if (!four_byte && write_type != "ha") return routine.internal_error({"E-Unexpected ReadType:", write_type});

  // ---- The counts and the list, as the write type stores them ----
  const std::string list_name = four_byte ? std::string(header) : list_header_name(header);
  std::int64_t counted = 0;
  std::int64_t found = 0;
  posfil(unit, header, status);
  if (routine.failed()) return;
  if (four_byte) {
    // The readers of the runs refuse a run whose records do not begin with the blank tag.
    counted = rd1i1b(unit, counts.first(variables), 1, status);
    if (!status.failed()) file_tsteqi(counted, variables, "E 2 150", status);
    if (!status.failed()) found = r1i1bd(unit, capacity_name, list, 1, status);
  } else {
    getimc(unit, header, counts.first(variables), {variables, 1}, {variables, 1}, status);
    MatrixRead read_list;
    if (!status.failed()) read_list = getivn(unit, list_name, list, 1, status);
    if (!status.failed() && read_list.size.columns != 1) {
      say_file_is_damaged(status);
      return routine.fail("E-Expect NCREAD=1");
    }
    found = static_cast<std::int64_t>(read_list.size.rows) * read_list.size.columns;
  }
  if (routine.failed()) return;
  file_tstlei(found, std::ssize(list), "E 3 160", status);
  if (routine.failed()) return;
  entries = static_cast<int>(found);

  // ---- Each count within its variable's size ----
  for (int i = 0; i < variables; ++i) {
    file_tstlei(0, counts[i], "E 2 210", status);
    if (!status.failed()) file_tstlei(counts[i], sizes[i], "E 2 220", status);
    if (routine.failed()) return;
  }

  // ---- The components of each partly listed variable ----
  std::int64_t q = 0;
  for (int i = 0; i < variables; ++i) {
    if (counts[i] == 0 || counts[i] == sizes[i]) continue;
    file_tstlei(q + counts[i], entries, "E 4 230", status);
    if (routine.failed()) return;
    const std::span<const int> components = list.subspan(static_cast<std::size_t>(q), counts[i]);
    for (const int component : components) {
      file_tstlei(1, component, "E 2 230", status);
      if (!status.failed()) file_tstlei(component, sizes[i], "E 2 240", status);
      if (routine.failed()) return;
    }
    for (int j = 1; j < counts[i]; ++j) {
      if (components[j - 1] < components[j]) continue;
      routine.say(R"(\n \%\%WARNING IN %t\x Components in list for variable number  %i)"
                  R"(\x are not in strictly increasing order.\x When J= %i\x N3= %i and N4= %i\n)",
                  "RPTRD", i + 1, j, components[j - 1], components[j]);
      if (routine.failed()) return;
      count_warning();
      status = "W-Components not in increasing order";
    }
    // Out of order is only untidy, but a component named twice would be counted twice in the closure. The
    // list would pass the checks above with only the warning; it is refused here, as a damaged file, so that
    // a closure with a doubled component never reaches the solution. The copy is as long as the file says: no
    // memory for it is this routine's allocation failure.
    std::vector<int> sorted;
    if (!make_work_vector(routine, sorted, counts[i])) return;
    std::ranges::copy(components, sorted.begin());
    std::ranges::sort(sorted);
    if (const auto twice = std::ranges::adjacent_find(sorted); twice != sorted.end()) {
      const std::string variable = variable_name(variables, i);
      routine.say(R"(\n Component %i of variable %t is named twice at header '%t' of file '%t'.)", *twice,
                  variable, list_name, file_name_of(unit));
      say_file_is_damaged(status);
      if (routine.failed()) return;
      return routine.fail("E-Component named twice in pointer list");
    }
    q += counts[i];
  }
  file_tsteqi(q, entries, "E 4 240", status);
  routine.trace();
}

}  // namespace yarv
