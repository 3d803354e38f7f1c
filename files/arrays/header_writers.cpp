#include "files/arrays/header_writers.h"

#include <algorithm>
#include <vector>

#include "files/header_array/description.h"
#include "files/header_array/header_echo.h"
#include "files/records/checker.h"
#include "files/records/vector_records.h"

namespace yarv {
namespace {

// The echo line is made in memory: without that memory the writer fails with its own report and trace line,
// as it does when its records have none, and nothing leaves it.
template <class WriteData>
void write_matrix(int unit, std::string_view header, std::string_view type, MatrixSize size,
                  std::string_view long_name, const WriteData& write_data, const Routine& routine) {
  with_work_arrays(routine, [&] {
    writer2ham(unit, header, type, long_name, size, routine.status());
    if (routine.failed()) return;
    write_data();
    if (header_is_echoed(header) && !routine.status().failed()) {
      qvto2(type == "2R" ? "  (Real matrix with %i rows and %i columns"
                         : "  (Integer matrix with %i rows and %i columns",
            " written. Header '%s')", header, " ", size.rows, size.columns, routine.status());
    }
  });
  routine.trace();
}

}  // namespace

void putcv(int unit, std::string_view header, ConstTexts texts, int first, int count, int length,
           std::string_view long_name, Status& status) {
  const Routine routine("PUTCV", status);
  // The reports of the checks and the echo line are made in memory: without it the writer fails with its own
  // report and trace line, and nothing leaves it.
  with_work_arrays(routine, [&] {
    const Checker check(routine);
    if (!check.at_most(1, length, "E 1 110") || !check.at_most(length, texts.length(), "E 1 120")) return;
    writer2ham(unit, header, "1C", long_name, {count, length}, status);
    if (routine.failed()) return;
    xmpwcb(unit, texts, first, count, length, status);
    if (header_is_echoed(header) && !status.failed()) {
      qvto2("  (%i character strings, each of length %i", " written. Header '%s')", header, " ", count, length,
            status);
    }
  });
  routine.trace();
}

// The texts are written as putcv writes an array of them: the fixed-length copies they are first made into
// are memory of the writer's own, and without it the writer fails with its report and trace.
void put_strings(int unit, std::string_view header, std::span<const std::string> texts, int length,
                 std::string_view long_name, Status& status) {
  TextArray fixed;
  if (!fixed.try_assign(texts, std::max(length, 1))) return fail_allocation(Routine("PUTCV", status));
  putcv(unit, header, fixed, 1, static_cast<int>(texts.size()), length, long_name, status);
}

void put_string(int unit, std::string_view header, std::string_view text, int length,
                std::string_view long_name, Status& status) {
  TextArray fixed;
  if (!fixed.try_allocate(1, std::max(length, 1))) return fail_allocation(Routine("PUTCV", status));
  const Texts places = fixed;
  std::ranges::copy(text.substr(0, places[0].size()), places[0].begin());
  putcv(unit, header, fixed, 1, 1, length, long_name, status);
}

void putcsha(std::string_view text, int unit, std::string_view header, std::string_view long_name,
             int piece_length, Status& status) {
  const Routine routine("PUTCSHA", status);
  // The reports of its refusals and the echo line of the pieces are made in memory: without it the routine
  // fails with its own report and trace line, and nothing leaves it.
  with_work_arrays(routine, [&] {
    if (!Checker(routine).at_most(1, piece_length, "E 1 110")) return;
    // At most ten pieces of at most 1024 characters each. The texts of the run (its program path and folder,
    // each at most a file name's 512 characters, and its command line, at most 1024) fit in ten pieces of the
    // 128 characters that the set-up uses, so a longer text is a fault of the caller.
    constexpr int most_pieces = 10;
    constexpr int longest_piece = 1024;
    const int length = zbsll(text);
    const int count = (length - 1) / piece_length + 1;
    if (count > most_pieces) return routine.internal_error("E-LocalMaxNumStrings is too small");
    if (piece_length > longest_piece && length > longest_piece) {
      return routine.internal_error("E-LocalMaxLen is too small");
    }
    // The pieces are held in memory of their own; without it the routine fails with its report and trace. A
    // piece length above their room is refused by putcv, as longer than the strings it is given.
    TextArray pieces;
    if (!pieces.try_allocate(count, std::min(piece_length, longest_piece))) {
      fail_allocation(routine);
      return;
    }
    const Texts places = pieces;
    // Up to the last non-blank character: a piece never runs past it, nor past the room of a piece.
    const std::string_view kept = text.substr(0, static_cast<std::size_t>(length));
    for (int i = 0; i < count; ++i) {
      const std::string_view piece = kept.substr(static_cast<std::size_t>(i) * piece_length, piece_length);
      std::ranges::copy(piece, places[i].begin());
    }
    putcv(unit, header, pieces, 1, count, piece_length, long_name, status);
  });
  routine.trace();
}

void putrv(int unit, std::string_view header, std::span<const float> values, int first, MatrixSize size,
           std::string_view long_name, Status& status) {
  const auto write_data = [&] { xw1r2b(unit, values, first, size, status); };
  write_matrix(unit, header, "2R", size, long_name, write_data, Routine("PUTRV", status));
}

void putiv(int unit, std::string_view header, std::span<const int> values, int first, MatrixSize size,
           std::string_view long_name, Status& status) {
  const auto write_data = [&] { xw1i2b(unit, values, first, size, status); };
  write_matrix(unit, header, "2I", size, long_name, write_data, Routine("PUTIV", status));
}

void putrs(int unit, std::string_view header, std::span<const float> values, const MatrixPlace& place,
           MatrixSize size, std::string_view long_name, Status& status) {
  const auto write_data = [&] { xw2r2b(unit, values, place, size, status); };
  write_matrix(unit, header, "2R", size, long_name, write_data, Routine("PUTRS", status));
}

void putis(int unit, std::string_view header, std::span<const int> values, const MatrixPlace& place,
           MatrixSize size, std::string_view long_name, Status& status) {
  const auto write_data = [&] { xw2i2b(unit, values, place, size, status); };
  write_matrix(unit, header, "2I", size, long_name, write_data, Routine("PUTIS", status));
}

void putrm(int unit, std::string_view header, std::span<const float> values, MatrixSize declared,
           MatrixSize size, std::string_view long_name, Status& status) {
  putrs(unit, header, values, {declared}, size, long_name, status);
  Routine("PUTRM", status).trace();
}

void putim(int unit, std::string_view header, std::span<const int> values, MatrixSize declared,
           MatrixSize size, std::string_view long_name, Status& status) {
  putis(unit, header, values, {declared}, size, long_name, status);
  Routine("PUTIM", status).trace();
}

}  // namespace yarv
