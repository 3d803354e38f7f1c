#include "closure/pointer_list_headers.h"

#include "files/files.h"

namespace yarv {

std::string list_header_name(std::string_view header) {
  std::string name = padded(header.substr(0, std::min<std::size_t>(header.size(), 4)), 4);
  name[3] = 'L';
  return name;
}

void wrptr(int unit, std::string_view header, std::string_view write_type, std::string_view long_name,
           int variables, std::span<const int> counts, int entries, std::span<const int> list, Status& status) {
  const Routine routine("WRPTR ", status);
  if (write_type != "ha") return not_built("wrptr (write type 4b)", status);
  putiv(unit, header, counts, 1, {variables, 1}, long_name, status);
  if (routine.failed()) return;
  const std::string list_name = padded(concat("LIST for ", long_name).substr(0, 70), 70);
  putiv(unit, list_header_name(header), list, 1, {entries, 1}, list_name, status);
  routine.trace();
}

void rptrd(int unit, std::string_view header, std::string_view write_type, int variables,
           std::span<const int> sizes, std::span<int> counts, int& entries, std::span<int> list,
           std::string_view capacity_name, Status& status) {
  const Routine routine("RPTRD ", status);
  if (write_type != "ha") return not_built("rptrd (write type 4b)", status);
  const MatrixRead read_counts = getivn(unit, header, counts.first(variables), 1, status);
  if (routine.failed()) return;
  if (read_counts.size != MatrixSize{variables, 1}) {
    routine.say(R"(\n Expected %i values at header '%t' but found %i.)", variables, header,
                static_cast<std::int64_t>(read_counts.size.rows) * read_counts.size.columns);
    return routine.fail("E-Unexpected size of pointer list");
  }
  std::int64_t needed = 0;
  for (int i = 0; i < variables; ++i) {
    if (counts[i] < 0 || counts[i] > sizes[i]) {
      routine.say(R"(\n Count %i of variable number %i at header '%t' is out of range.)", counts[i], i + 1,
                  header);
      return routine.fail("E-Pointer list out of range");
    }
    if (counts[i] < sizes[i]) needed += counts[i];
  }
  incpar(needed, static_cast<std::int64_t>(list.size()), capacity_name, status);
  if (routine.failed()) return;
  const std::string list_name = list_header_name(header);
  const MatrixRead read_list = getivn(unit, list_name, list, 1, status);
  if (routine.failed()) return;
  const std::int64_t found = static_cast<std::int64_t>(read_list.size.rows) * read_list.size.columns;
  if (found != needed) {
    routine.say(R"(\n Expected %i values at header '%t' but found %i.)", needed, list_name, found);
    return routine.fail("E-Unexpected size of pointer list");
  }
  entries = static_cast<int>(needed);
  std::size_t next = 0;
  for (int i = 0; i < variables; ++i) {
    if (counts[i] == sizes[i]) continue;
    for (int k = 0; k < counts[i]; ++k, ++next) {
      const int component = list[next];
      if (component < 1 || component > sizes[i] || (k > 0 && component <= list[next - 1])) {
        routine.say(R"(\n Entry %i at header '%t' is not a component of variable number %i in order.)",
                    static_cast<std::int64_t>(next + 1), list_name, i + 1);
        return routine.fail("E-Pointer list out of range");
      }
    }
  }
}

}  // namespace yarv
