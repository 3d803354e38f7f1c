#include "statements/internal/failure_values.h"

#include <algorithm>
#include <initializer_list>

#include "exprs/exprs.h"
#include "frame/common/zgbas1.h"
#include "modeldesc/modeldesc.h"
#include "statements/internal/array_lookup.h"
#include "statements/value_writer.h"

namespace yarv {
namespace {

constexpr int kMostHeaders = 9999;
constexpr std::size_t kLongNameLength = 70;

// The long name is made in a text of the width that the header holds, cut there, not on the heap: forming it
// asks for no memory, so no refusal of memory can leave the saving past its report and trace line, with a
// header counted that is not on the file.
FixedText<kLongNameLength> long_name_of(std::initializer_list<std::string_view> pieces) {
  FixedText<kLongNameLength> text;
  std::size_t used = 0;
  for (const std::string_view piece : pieces) {
    const std::size_t count = std::min(piece.size(), text.size() - used);
    std::copy_n(piece.begin(), count, text.data() + used);
    used += count;
  }
  return text;
}

std::string header_range(int first, int last) {
  if (last < first) return {};
  if (last == first) return concat("header \"", numbered_header(first), "\"");
  return concat("headers \"", numbered_header(first), "\" to \"", numbered_header(last), "\"");
}

}  // namespace

SavedValues save_failure_values(std::span<const int> objects, std::string_view words, std::string_view label,
                                const Routine& routine) {
  SavedValues saved;
  int& written = zgbas1::numheadassertfailwritten;
  const int first = written + 1;
  bool out_of_headers_told = false;
  for (const int object : objects) {
    const ArrayKind kind = object > 0 ? ArrayKind::coefficient : ArrayKind::variable;
    const int number = object > 0 ? object : -std::max(object, machine::min_int);
    // The lists of updates and assertions are the Auxiliary Table file's.
    if (object == 0 || number > (object > 0 ? dqinc1::numcs : dqinc1::numvc)) {
      refuse_damaged_files(routine, object == 0  ? "E-Unexpected ThisCVNO=0"
                                    : object > 0 ? "E - csno out of range"
                                                 : "E - vcno out of range");
      return {};
    }
    const std::string_view name = trimmed(describe_array(kind, number).name);
    // Each later object is still looked at, so that one that is no coefficient or variable refuses the files
    // however many headers are left; it is skipped, and the line is written for the first only.
    if (written >= kMostHeaders) {
      if (!out_of_headers_told) {
        routine.say(R"( [Sorry unable to write values of "%t" - have run out of headers])", name);
        if (routine.failed()) return {};
        out_of_headers_told = true;
      }
      continue;
    }
    // The program is always a generated one, never the interpreter (zgbas1::iszgprog is never cleared), so
    // the values are those of the model's own arrays, not of the memory pools, and no flag is asked.
    const FixedText<kLongNameLength> long_name = long_name_of({"Values of ", name, words, label});
    zgwcvv({.kind = kind,
            .number = number,
            .unit = zgbas1::assertfailunit,
            .header = numbered_header(++written),
            .long_name = long_name,
            .integers_as_reals = true},
           routine.status());
    if (routine.failed()) return {};
    (object > 0 ? saved.coefficients : saved.variables) = true;
  }
  saved.headers = header_range(first, written);
  return saved;
}

}  // namespace yarv
