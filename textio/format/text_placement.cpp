#include "textio/format/text_placement.h"

namespace yarv {
namespace {

// Every caller passes the cut 'r' or 'd' as a constant, so no other cut arrives; one would be taken as 'r'.
std::string shortened(std::string_view text, std::size_t width, char cut) {
  if (cut != 'd') return concat(text.substr(0, width - 2), "..");
  const std::size_t point = text.find('.');
  // Such a text is not cut at all: the field is left unwritten, and as the field is made anew by each call, an
  // unwritten one is blank.
  if (point == std::string_view::npos || text.size() - point < 4) return padded("", width);
  // An ending longer than the field less its two points cannot be kept whole: its first characters are kept.
  const std::string_view ending = text.substr(point, width - 2);
  return concat(text.substr(0, width - 2 - ending.size()), "..", ending);
}

// A text without trailing blanks, placed in a field of `columns`.
std::string placed(char position, std::string_view text, std::size_t columns, char cut,
                   const Routine& routine) {
  if (text.size() > columns) return shortened(text, columns, cut);
  switch (position) {
    case 'l': return padded(text, columns);
    case 'c': return padded(right_aligned(text, text.size() + (columns - text.size()) / 2), columns);
    case 'r': return right_aligned(text, columns);
    default: routine.internal_error("E-Unexpected POSCH"); return {};
  }
}

}  // namespace

std::string qvptcs2(char position, std::string_view text, int width, char cut, Status& status) {
  const Routine routine("QVPTCS2", status);
  if (width < 3) {
    routine.internal_error("E-WIDTH too small");
    return {};
  }
  // The field is a string made here: a lack of memory for it is the placement's own allocation failure,
  // reported under its name, and not an end of the run past its trace.
  std::string field;
  const auto columns = static_cast<std::size_t>(width);
  with_work_arrays(routine, [&] { field = placed(position, trimmed(text), columns, cut, routine); });
  return field;
}

std::string qvptcs(char position, std::string_view text, int width, Status& status) {
  std::string field = qvptcs2(position, text, width, 'r', status);
  Routine("QVPTCS", status).trace();
  return field;
}

}  // namespace yarv
