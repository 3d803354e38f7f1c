// MA28 refactorise: the new values placed into the structure of the factors and eliminated again with the
// pivot sequence of the analyse.
#include <algorithm>
#include <cmath>
#include <vector>

#include "lu/ma28.h"

namespace yarv {

namespace {

void place_values(const Routine& routine, int n, std::span<float> a, int licn, std::span<const int> ivect,
                  std::span<const int> jvect, int nz, std::span<const int> icn, std::span<const int> lenr,
                  std::span<const int> lenrl, std::span<const int> lenoff, std::span<const int> ip,
                  std::span<const int> iq, float& w1, int& iflag) {
  Status& status = routine.status();
  const int* idisp = ma28g.idisp;
  // The new values are copied and the places of the rows, columns and blocks kept in work vectors of the
  // routine's own, instead of the work arrays IW1 and IW and the marks in ICN with which the values could be
  // moved into place in A itself: a lack of memory for them is the routine's failure, with its report.
  std::vector<float> values;
  std::vector<int> position_of_row, position_of_column, block, off_start, diag_start;
  if (!make_work_copy(routine, values, std::span<const float>(a.data(), static_cast<std::size_t>(nz))) ||
      !make_work_vector(routine, position_of_row, std::int64_t{n} + 1) ||
      !make_work_vector(routine, position_of_column, std::int64_t{n} + 1) ||
      !make_work_vector(routine, block, n) || !make_work_vector(routine, off_start, n) ||
      !make_work_vector(routine, diag_start, n)) {
    return;
  }
  int b = 1, off = 0, diag = idisp[0] - 1;
  const bool split = lenoff[0] >= 0;
  for (int p = 0; p < n; ++p) {
    position_of_row[std::abs(ip[p])] = p;
    position_of_column[iq[p]] = p;
    block[p] = b;
    if (ip[p] < 0) ++b;
    off_start[p] = off;
    if (split) off += lenoff[p];
    diag_start[p] = diag;
    diag += lenr[p];
  }
  const int used = diag;  // positions 1..used hold the structure
  std::vector<char> filled;
  if (!make_work_vector<char>(routine, filled, std::max(used, 1), 0)) return;
  std::fill(a.begin(), a.begin() + std::min(used, licn), 0.0f);
  w1 = 0.0f;
  iflag = 0;
  for (int k = 0; k < nz; ++k) {
    const int i = ivect[k], j = jvect[k];
    if (i < 1 || i > n || j < 1 || j > n) {
      qvtog('t', 0, {R"(\n Element %i with value %r has)"}, {k + 1, values[k]}, status);
      if (!status.failed()) qvtog('t', 0, {"  indices %i, %i which are out of range."}, {i, j}, status);
      iflag = -12;
      break;
    }
    const int pr = position_of_row[i], pc = position_of_column[j];
    int at = -1;
    if (block[pc] > block[pr]) {
      qvtog('t', 0, {R"(\n (Is nonzero %i, %i in zero off-diagonal block.))"}, {i, j}, status);
      iflag = -13;
      break;
    }
    if (block[pc] < block[pr]) {
      for (int t = off_start[pr]; t < off_start[pr] + lenoff[pr]; ++t)
        if (icn[t] == j) at = t;
    } else if (pc < pr) {
      // The L part is in ascending pivot order.
      const auto first = icn.begin() + diag_start[pr], last = first + lenrl[pr];
      const auto found = std::lower_bound(first, last, pc + 1);
      if (found != last && *found == pc + 1) at = static_cast<int>(found - icn.begin());
    } else {
      for (int t = diag_start[pr] + lenrl[pr]; t < diag_start[pr] + lenr[pr]; ++t)
        if (icn[t] == pc + 1) at = t;
    }
    if (at < 0) {
      qvtog('t', 0, {R"(\n (Element %i, %i was not in L/U pattern.))"}, {i, j}, status);
      iflag = -13;
      break;
    }
    if (filled[at]) {
      a[at] += values[k];
      iflag = n + 1;
    } else {
      a[at] = values[k];
      filled[at] = 1;
    }
  }
  // The largest entry as placed, duplicates counted by their sum only, not one by one as the analyse counts
  // them: the two routines' descriptions differ on it, and each follows its own.
  for (int t = 0; t < used; ++t) {
    if (filled[t]) w1 = std::max(w1, std::fabs(a[t]));
  }
  routine.trace();
}

}  // namespace

void ma28dx(int n, std::span<float> a, int licn, std::span<const int> ivect, std::span<const int> jvect, int nz,
            std::span<const int> icn, std::span<const int> lenr, std::span<const int> lenrl,
            std::span<const int> lenoff, std::span<const int> ip, std::span<const int> iq, float& w1, int& iflag,
            Status& status) {
  const Routine routine("MA28DX", status);
  // The messages of a value that has no place are made on the heap: memory refused for one of them is this
  // routine's allocation failure, with its trace, as is memory refused for its work vectors.
  with_work_arrays(routine, [&] {
    place_values(routine, n, a, licn, ivect, jvect, nz, icn, lenr, lenrl, lenoff, ip, iq, w1, iflag);
  });
}

namespace {

void eliminate_again(const Routine& routine, int n, std::span<const int> icn, std::span<float> a,
                     std::span<const int> lenr, std::span<const int> lenrl, const int* idisp,
                     std::span<float> w, int& iflag) {
  Status& status = routine.status();
  iflag = 0;
  ma30g.rmin = ma30g.eps;
  // The start of each row and the mark of the columns in the row's pattern are kept in work vectors of the
  // routine's own, not in IQ and IW: a lack of memory for them is the routine's failure, with its report.
  std::vector<int> start, mark;
  if (!make_work_vector(routine, start, std::int64_t{n} + 1) || !make_work_vector(routine, mark, n, -1))
    return;
  start[0] = idisp[0] - 1;
  for (int p = 0; p < n; ++p) start[p + 1] = start[p] + lenr[p];
  for (int p = 0; p < n; ++p) {
    for (int t = start[p]; t < start[p + 1]; ++t) {
      w[icn[t] - 1] = a[t];
      mark[icn[t] - 1] = p;
    }
    bool fits = true;
    for (int t = start[p]; t < start[p] + lenrl[p]; ++t) {
      const int q = icn[t] - 1;
      const int pivot_at = start[q] + lenrl[q];
      const float multiplier = w[q] / a[pivot_at];
      a[t] = multiplier;
      for (int s = pivot_at + 1; s < start[q + 1]; ++s) {
        const int c = icn[s] - 1;
        if (mark[c] != p) {
          if (multiplier * a[s] != 0.0f) fits = false;
          continue;
        }
        w[c] -= multiplier * a[s];
        // The largest modulus met takes every value a row's entries pass through as they are eliminated, as
        // the analyse takes them, not only the values left in the factors.
        if (ma30i.lbig) ma30i.big = std::max(ma30i.big, std::fabs(w[c]));
      }
    }
    const int pivot_at = start[p] + lenrl[p];
    float row_max = 0.0f;
    for (int t = pivot_at; t < start[p + 1]; ++t) {
      a[t] = w[icn[t] - 1];
      row_max = std::max(row_max, std::fabs(a[t]));
      if (ma30i.lbig) ma30i.big = std::max(ma30i.big, std::fabs(a[t]));
    }
    // Mends a plainly wrong result: a pivot that is not a finite number is refused like a zero one, since the
    // factors would carry it into every solve.
    if (!fits || a[pivot_at] == 0.0f || !std::isfinite(a[pivot_at])) {
      qvtog('t', 0, {R"(\n (Cannot reuse pivots - singularity %s in row %i.))"}, {"detected by MA30B", p + 1},
            status);
      iflag = -(p + 1);
      routine.trace();
      return;
    }
    if (ma30g.eps <= 1.0f) {
      const float ratio = std::fabs(a[pivot_at]) / row_max;
      if (ratio < ma30g.rmin) {
        ma30g.rmin = ratio;
        iflag = p + 1;
      }
    }
  }
}

}  // namespace

void ma30bx(int n, std::span<const int> icn, std::span<float> a, int licn, std::span<const int> lenr,
            std::span<const int> lenrl, const int* idisp, std::span<const int> ip, std::span<float> w, int& iflag,
            Status& status) {
  const Routine routine("MA30BX", status);
  (void)licn;
  // The rows are eliminated in pivot order straight through, without the ends of the blocks from IP: the L part
  // of a row refers only to earlier rows of its own block, so block by block gives the same elimination.
  (void)ip;
  // The message of a pivot that cannot be reused is made on the heap: memory refused for it is this routine's
  // allocation failure, with its trace, as is memory refused for its work vectors.
  with_work_arrays(routine, [&] { eliminate_again(routine, n, icn, a, lenr, lenrl, idisp, w, iflag); });
}

void ma28bx(int n, int nz, std::span<float> a, int licn, std::span<const int> ivect, std::span<const int> jvect,
            std::span<int> icn, std::span<int> ikeep, std::span<int> iw, std::span<float> w, int& iflag,
            Status& status) {
  const Routine routine("MA28BX", status);
  // The work of ma28dx and ma30bx is in vectors of their own, so IW is not used.
  (void)iw;
  if (ma28h.ndrop != 0) {
    iflag = -15;
    // The two lines are made on the heap: memory refused for them is this routine's allocation failure, with
    // its trace.
    with_work_arrays(routine, [&] {
      qvtog('t', 0, {R"(\n Error return from MA28B with IFLAG %i.)"}, {-15}, status);
      if (!status.failed()) {
        qvtog('t', 0, {R"(\n %i entries dropped from structure by MA28A.)"}, {ma28h.ndrop}, status);
      }
    });
    routine.trace();
    return;
  }
  iflag = 0;
  ma30g.eps = ma28f.eps;
  ma30e.lp = ma28e.mp;
  if (n < 1) return void(iflag = -11);
  if (nz < 1) return void(iflag = -10);
  if (licn < nz) return void(iflag = -9);
  if (a.size() < static_cast<std::size_t>(licn) || icn.size() < static_cast<std::size_t>(licn) ||
      ivect.size() < static_cast<std::size_t>(nz) || jvect.size() < static_cast<std::size_t>(nz) ||
      ikeep.size() < 5 * static_cast<std::size_t>(n) || w.size() < static_cast<std::size_t>(n) ||
      ma28g.idisp[0] < 1 || ma28g.idisp[1] > licn) {
    // The arrays are checked here, where the routine would otherwise trust its caller: the pivot record is
    // checked when it is read, so only a fault of the program gets this far.
    return routine.internal_error("E-ma28bx: arrays or factors that do not fit");
  }
  std::span<const int> lenr = ikeep.subspan(0, n), ip = ikeep.subspan(n, n), iq = ikeep.subspan(2 * n, n);
  std::span<const int> lenrl = ikeep.subspan(3 * n, n), lenoff = ikeep.subspan(4 * n, n);
  float w1 = 0.0f;
  ma28dx(n, a, licn, ivect, jvect, nz, icn, lenr, lenrl, lenoff, ip, iq, w1, iflag, status);
  if (routine.failed()) return;
  ma28h.themax = w1;
  if (ma28h.lbig) ma30i.big = ma28h.themax;
  if (iflag < 0) return;
  const bool duplicates = iflag == n + 1;
  ma30bx(n, icn, a, licn, lenr, lenrl, ma28g.idisp, ip, w, iflag, status);
  if (routine.failed()) return;
  ma28f.rmin = ma30g.rmin;
  // MA28's BIG takes MA30's as after the analyse, so that it holds the largest modulus met in the latest
  // factorisation, the one whose factors are in use.
  if (ma28h.lbig) ma28h.big = ma30i.big;
  if (iflag < 0) return void(iflag = -2);
  if (ma28e.grow) {
    mc24a(n, a.subspan(ma28g.idisp[0] - 1), lenr, lenrl, w[0]);
    w[0] += ma28h.themax;
    if (n > 1) w[1] = ma28h.themax;
  }
  if (duplicates && iflag >= 0) iflag = -14;
}

}  // namespace yarv
