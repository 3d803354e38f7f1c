#include "textio/format/value_lines.h"
#include "textio/internal/set_lookup.h"

namespace yarv {
namespace {

// The array's position, counted from 0, of the matrix's rows (0) or columns (1).
std::size_t position_of(const Submatrix& matrix, std::size_t which) {
  return static_cast<std::size_t>(matrix.retained.map[which] - 1);
}

// The two running dimensions are marked in a copy of the indices, so the caller's stay as they were: no
// caller reads those two entries after the heading.
Dimensions7 indices_with(const Submatrix& matrix, int running) {
  Dimensions7 indices = matrix.indices;
  indices[position_of(matrix, 0)] = indices[position_of(matrix, 1)] = running;
  return indices;
}

std::string element_text(const Submatrix& matrix, int running) {
  const auto ndim = static_cast<std::size_t>(matrix.ndim);
  const Dimensions7 indices = indices_with(matrix, running);
  return concat(trimmed(matrix.name), qvses2(std::span(matrix.sets).first(ndim), std::span(indices).first(ndim),
                                             matrix.tables, matrix.separator));
}

void write_with_rule(int unit, std::string line, const Routine& routine) {
  line += ' ';
  if (line.size() < 78) line.resize(78, '+');
  routine.say_to('u', unit, "%t", line);
  routine.trace();
}

void write_numbered(int unit, const Submatrix& matrix, const Routine& routine) {
  const std::string subscripts = qvcpsz(matrix.ndim, indices_with(matrix, -1), kOnes7, routine.status());
  if (routine.failed()) return;
  const std::string line = concat(" ! The ", subscripts, " submatrix with %1=1-", qvaitc(matrix.retained.sizes[0]),
                                  ", %2=1-", qvaitc(matrix.retained.sizes[1]), ".");
  if (line.size() > 71) return routine.internal_error("E-Line too long");
  write_with_rule(unit, line, routine);
}

void write_named(int unit, const Submatrix& matrix, const Routine& routine) {
  const std::string start = " ! The matrix " + element_text(matrix, -1);
  const std::string rest = concat(" with %1 in ", name_of_set(matrix.tables, matrix.sets[position_of(matrix, 0)]),
                                  " and %2 in ", name_of_set(matrix.tables, matrix.sets[position_of(matrix, 1)]), ".");
  if (start.size() + rest.size() < 73) return write_with_rule(unit, start + rest, routine);
  routine.say_to('u', unit, "%t", start);
  write_with_rule(unit, " !  " + rest, routine);
}

}  // namespace

std::string txsmhd(bool write, int unit, const Submatrix& matrix, Status& status) {
  const Routine routine("TXSMHD", status);
  const Dimensions7& map = matrix.retained.map;
  // The map picks the two running dimensions among the seven; a map that does not is the caller's fault.
  if (map[0] < 1 || map[1] <= map[0] || matrix.ndim < map[1] || matrix.ndim > 7) {
    routine.internal_error("E-ACDIM is out of range");
    return {};
  }
  // The heading and the element text are strings made here: a lack of memory for one is the heading's own
  // allocation failure, reported under its name, and not an end of the run past its trace.
  std::string text;
  with_work_arrays(routine, [&] {
    if (!matrix.element_names) {
      if (write) write_numbered(unit, matrix, routine);
      return;
    }
    if (write) write_named(unit, matrix, routine);
    // The element text is returned as a string made to its length, so there is no caller's field that could
    // be too short for it ("E-CSEXP too short").
    text = element_text(matrix, 0);
  });
  return text;
}

}  // namespace yarv
