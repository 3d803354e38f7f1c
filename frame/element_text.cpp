#include "frame/element_text.h"

#include "frame/array.h"
#include "frame/text.h"

namespace yarv {
namespace {

// A set or element number outside its table is a fault of the caller: read past the table it would show
// whatever lies beyond, so the run stops as on any index outside its array.
template <class T>
const T& entry(std::span<const T> table, std::int64_t position) {
  if (position < 1 || position > std::ssize(table)) stop_on_bad_index(position, std::ssize(table));
  return table[position - 1];
}

// A name as far as its trimmed length goes: a name that is all blank keeps one blank.
std::string_view spelled(const FixedText<12>& name) {
  const std::string_view text = name.view();
  return text.substr(0, static_cast<std::size_t>(zbsll(text)));
}

}  // namespace

// The text grows with what is written, so no index can leave it without room for the character that follows
// ("E-SECH too small"). The indices are those of one array, one set and element number for each (at most
// seven); a caller that wants blanks between them passes a blank as the separator.
std::string qvses2(std::span<const int> sets, std::span<const int> elements, const SetTablesView& tables,
                   char separator) {
  std::string text = "(";
  int free_indices = 0;
  for (int i = 1; i <= std::ssize(sets); ++i) {
    const int set = entry(sets, i);
    const int element = entry(elements, i);
    if (element == 0) {
      text += spelled(entry(tables.stnm, set));
    } else if (element < 0) {
      text += concat("%", std::to_string(++free_indices));
    } else if (entry(tables.stelst, set) == 'k') {
      text += concat("\"", spelled(entry(tables.stel, std::int64_t{entry(tables.elad, set)} + element - 1)), "\"");
    } else {
      text += std::to_string(element);
    }
    text += i < std::ssize(sets) ? separator : ')';
  }
  return text;
}

}  // namespace yarv
