// Comparing two sparse matrices held by columns.
#include "lu/matrix_comparison.h"

namespace yarv {
namespace {

constexpr int kMostReports = 20;

// The entries of column c: colptr(c) .. colptr(c+1)-1, the last column up to nz; empty where the pointers do
// not make sense for the arrays, so that no entry is read from outside them (the nonzeros of matrix 1 in such a
// column of matrix 2 are then reported as missing). Such a column of matrix 1 is not compared at all: the step
// solver passes as matrix 1 the store that the column sort has just ordered, with the starts that the sort
// built itself, so only the starts of matrix 2, read back from the work file, can leave their arrays.
struct ColumnRange {
  int first = 1;
  int last = 0;
};
ColumnRange column_range(std::span<const int> colptr, int n, int nz, std::size_t stored, int c) {
  const int first = colptr[static_cast<std::size_t>(c - 1)];
  const int end = c < n ? colptr[static_cast<std::size_t>(c)] - 1 : nz;
  if (first < 1 || end > nz || static_cast<std::size_t>(std::max(end, 0)) > stored) return {};
  return {first, end};
}

void compare(const Routine& routine, int n, int nz1, std::span<const float> val1, std::span<const int> row1,
             std::span<const int> colptr1, int nz2, std::span<const float> val2, std::span<const int> row2,
             std::span<const int> colptr2) {
  Status& status = routine.status();
  if (nz1 < nz2) return routine.internal_error("E-NZ problem");
  if (n < 1) return;
  // The column pointers are read for N columns: shorter ones from the caller would be read past.
  if (colptr1.size() < static_cast<std::size_t>(n) || colptr2.size() < static_cast<std::size_t>(n)) {
    return routine.internal_error("E-Column pointers too short");
  }
  const std::size_t stored1 = std::min(val1.size(), row1.size());
  const std::size_t stored2 = std::min(val2.size(), row2.size());
  int reports = 0;
  for (int c = 1; c <= n && reports < kMostReports; ++c) {
    const ColumnRange one = column_range(colptr1, n, nz1, stored1, c);
    const ColumnRange two = column_range(colptr2, n, nz2, stored2, c);
    for (int b = one.first; b <= one.last && reports < kMostReports; ++b) {
      const float value = val1[static_cast<std::size_t>(b - 1)];
      if (value == 0.0f) continue;
      const int r = row1[static_cast<std::size_t>(b - 1)];
      bool matched = false;
      for (int i = two.first; i <= two.last && reports < kMostReports; ++i) {
        if (row2[static_cast<std::size_t>(i - 1)] != r) continue;
        const float other = val2[static_cast<std::size_t>(i - 1)];
        if (other == value) {
          matched = true;
          break;
        }
        qvtog('t', 0,
              {R"(\n Entry number %i in matrix 1 has a different value %t.)",
               R"(\n This entry is equal to %r in matrix 1 but to %r in matrix 2.)", R"(\x)"},
              {b, " in matrix 2", value, other}, status);
        if (routine.failed()) return;
        qvto2(" This entry is in row %i and column %i of both matrices.", R"(\x)", " ", " ", r, c, status);
        if (routine.failed()) return;
        ++reports;
      }
      if (matched || reports >= kMostReports) continue;
      qvtog('t', 0,
            {R"(\n Entry number %i in matrix 1 is not in matrix 2.)", R"(\n This entry is equal to %r.)",
             R"(\x)"},
            {b, value}, status);
      if (routine.failed()) return;
      qvto2(" This entry is in row %i and column %i of matrix 1.", R"(\x)", " ", " ", r, c, status);
      if (routine.failed()) return;
      ++reports;
    }
  }
  if (reports > 0) routine.internal_error("E-Matrices not equal");
}

}  // namespace

void zgcsp(int n, int nz1, std::span<const float> val1, std::span<const int> row1,
           std::span<const int> colptr1, int nz2, std::span<const float> val2, std::span<const int> row2,
           std::span<const int> colptr2, Status& status) {
  const Routine routine("ZGCSP", status);
  // The lines of the reports are made on the heap: memory refused for one of them is a failing formatter call
  // of this routine, which ends it as its own allocation failure with its trace line, not by an exception
  // past that line.
  with_work_arrays(routine, [&] { compare(routine, n, nz1, val1, row1, colptr1, nz2, val2, row2, colptr2); });
}

}  // namespace yarv
