#include "frame/allocation.h"
#include "frame/checks.h"
#include "frame/messages.h"
#include "frame/number_edits.h"
#include "frame/routine.h"

namespace yarv {
namespace {

using Pieces = std::initializer_list<std::string_view>;

// The piece that adds nothing, in the places of a shape that has no piece of its own.
constexpr std::string_view nothing = R"(\x)";

// A directive for which a shape has no argument shows a blank or a zero.
void write_shape(std::string_view name, Pieces pieces, std::string_view text1, std::string_view text2,
                 std::int64_t integer1, std::int64_t integer2, float real1, float real2, Status& status) {
  qvtog('t', 0, pieces, {text1, text2, " ", integer1, integer2, real1, real2}, status);
  Routine(name, status).trace();
}

// The plain form of the printer of real vectors of the text data files, which lies above this layer: the same
// lines, five values to a line, and the same trace line. A vector without values is one blank line; on a unit
// every line begins with a blank; any other choice writes nothing.
void write_values(char choice, int unit, std::span<const float> values, int first, int count, int step,
                  Status& status) {
  constexpr int values_per_line = 5;
  const Routine routine("QVOARE", status);
  const auto place = [&](std::int64_t n) { return std::int64_t{first} - 1 + n * step; };
  const auto inside = [&](std::int64_t n) { return place(n) >= 0 && place(n) < std::ssize(values); };
  // The caller's count and stride must stay within the values it passed: the array's size is known here, a
  // value beyond it would be read from memory that is not the caller's array, and a negative count names no
  // values to write.
  if (count < 0 || (count > 0 && !(inside(0) && inside(count - 1)))) {
    return routine.internal_error("E-Index outside the array");
  }
  if (choice == 'u') choice = unit == 0 ? 't' : 'f';
  // The lines are texts made here: a lack of memory for them, or for their messages, is the printer's own
  // allocation failure. A value is edited into a string, which cannot fail as an internal write into a line
  // of fixed length can: every value, the largest included, fits its 15 characters, so there is no write
  // error of the edit to report.
  with_work_arrays(routine, [&] {
    int done = 0;
    do {
      std::string line;
      for (int k = 0; k < values_per_line && done < count; ++k, ++done) {
        line += concat(k == 0 ? "" : " ", edit_array_real(values[static_cast<std::size_t>(place(done))]));
      }
      // Each line is handed over as "%t" and two pieces that add nothing, as a line of a printed array is.
      if (!routine.status().failed() && (choice == 't' || choice == 'b'))
        qvtog('t', 0, {"%t", nothing, nothing}, {line}, routine.status());
      if (!routine.status().failed() && (choice == 'f' || choice == 'b'))
        qvtog('f', unit, {"%t", nothing, nothing}, {(" " + line).substr(0, 80)}, routine.status());
      if (routine.failed()) return;
    } while (done < count);
  });
}

}  // namespace

void qvto(std::string_view piece, Status& status) {
  write_shape("QVTO", {piece, nothing, nothing}, " ", " ", 0, 0, 0, 0, status);
}

void qvto1(std::string_view piece, std::string_view text, std::int64_t integer, Status& status) {
  write_shape("QVTO1", {piece, nothing, nothing}, text, " ", integer, 0, 0, 0, status);
}

void qvto2(std::string_view piece1, std::string_view piece2, std::string_view text1, std::string_view text2,
           std::int64_t integer1, std::int64_t integer2, Status& status) {
  write_shape("QVTO2", {piece1, piece2, nothing}, text1, text2, integer1, integer2, 0, 0, status);
}

// These two are qvto2 with some arguments left blank or 0, so a failure is traced through both.
void qvto2i(std::string_view piece1, std::string_view piece2, std::int64_t integer1, std::int64_t integer2,
            Status& status) {
  qvto2(piece1, piece2, " ", " ", integer1, integer2, status);
  Routine("QVTO2I", status).trace();
}

void qvto2c(std::string_view piece1, std::string_view piece2, std::string_view text1, std::string_view text2,
            Status& status) {
  qvto2(piece1, piece2, text1, text2, 0, 0, status);
  Routine("QVTO2C", status).trace();
}

void qvto2r(std::string_view piece1, std::string_view piece2, std::string_view text1, std::string_view text2,
            float real1, float real2, Status& status) {
  write_shape("QVTO2R", {piece1, piece2, nothing}, text1, text2, 0, 0, real1, real2, status);
}

void qvto2rb(std::string_view piece1, std::string_view piece2, float real1, float real2, Status& status) {
  write_shape("QVTO2RB", {piece1, piece2, " "}, " ", " ", 0, 0, real1, real2, status);
}

void qvtol(std::string_view name, bool value, Status& status) {
  qvto1(value ? " %t is true" : " %t is false", name, 0, status);
  Routine("QVTOL", status).trace();
}

void qvtoac(char choice, int unit, std::span<const std::string> texts, int first, int count, Status& status) {
  const Routine routine("QVTOAC", status);
  // The checks and the formatter leave a lack of memory for their messages to their caller: here it is the
  // printer's own allocation failure, traced once.
  with_work_arrays(routine, [&] {
    tstlei(0, count, "E 1 110", status);
    if (!status.failed()) tstlei(1, first, "E 1 120", status);
    if (!status.failed()) tstlei(std::int64_t{first} + count - 1, std::ssize(texts), "E 1 130", status);
    if (routine.failed()) return;
    for (const std::string& text : texts.subspan(first - 1, count)) {
      qvtog(choice, unit, {"%t", nothing, nothing}, {text}, status);
      if (routine.failed()) return;
    }
  });
}

void qvtoar(char choice, int unit, std::span<const float> values, int first, int count, int step,
            Status& status) {
  write_values(choice, unit, values, first, count, step, status);
  Routine("QVTOAR", status).trace();
}

}  // namespace yarv
