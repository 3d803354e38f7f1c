#include "closure/pointer_list_headers.h"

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
  const Routine routine("WRPTR ", status);
  if (write_type == "4b") {
    OutputRecord record;
    record.text(header, 4);
    if (!record.write(unit, routine)) return;
    wr1i1b(unit, counts, 1, variables, status);
    if (!status.failed()) wr1i1b(unit, list, 1, entries, status);
    return routine.trace();
  }
  if (write_type != "ha") return routine.internal_error(concat("E-Unexpected WriteType:", write_type));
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
  const bool four_byte = write_type == "4b";
  if (!four_byte && write_type != "ha")
    return routine.internal_error(concat("E-Unexpected WriteType:", write_type));
  std::int64_t counted = 0;
  if (four_byte) {
    posfil(unit, header, status);
    if (!status.failed()) counted = r1i1bd(unit, capacity_name, counts.first(variables), 1, status);
  } else {
    const MatrixRead read_counts = getivn(unit, header, counts.first(variables), 1, status);
    counted = static_cast<std::int64_t>(read_counts.size.rows) * read_counts.size.columns;
  }
  if (routine.failed()) return;
  if (counted != variables) {
    routine.say(R"(\n Expected %i values at header '%t' but found %i.)", variables, header, counted);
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
  const std::string list_name = four_byte ? std::string(header) : list_header_name(header);
  std::int64_t found = 0;
  if (four_byte) {
    found = r1i1bd(unit, capacity_name, list, 1, status);
  } else {
    const MatrixRead read_list = getivn(unit, list_name, list, 1, status);
    found = static_cast<std::int64_t>(read_list.size.rows) * read_list.size.columns;
  }
  if (routine.failed()) return;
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
      const bool in_range = component >= 1 && component <= sizes[i];
      if (in_range && (k == 0 || component > list[next - 1])) continue;
      const std::string variable = i < dqinc1::numcvc ? std::string(dqinc1::cvcnam(i + 1).trimmed())
                                                      : concat("number ", qvaitc(i + 1));
      const std::string file = file_name_of(unit);
      if (!in_range) {
        routine.say(R"(\n Component %i of variable %t at header '%t' of file '%t' is out of range.)",
                    component, variable, list_name, file);
      } else if (component == list[next - 1]) {
        routine.say(R"(\n Component %i of variable %t is named twice at header '%t' of file '%t'.)",
                    component, variable, list_name, file);
      } else {
        routine.say(
            R"(\n Component %i of variable %t at header '%t' of file '%t' is not in increasing order.)",
            component, variable, list_name, file);
      }
      return routine.fail("E-Pointer list out of range");
    }
  }
}

}  // namespace yarv
