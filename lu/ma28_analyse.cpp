// MA28 analyse and factorise: argument and entry checks, duplicates, block triangular form, the reorder of
// the off-diagonal blocks and the growth estimate.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lu/block_triangular.h"
#include "lu/ma28.h"
#include "lu/scaling.h"

namespace yarv {
namespace {

std::string right_aligned(long value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%*ld", width, value);
  return buffer;
}

// " Error return from MA28A because" over the first 36 columns, then the reason and the number.
void ma28a_error(std::string_view reason, long value, bool with_value, Status& status) {
  std::string line = " Error return from MA28A because    ";
  line += reason;
  if (with_value) line += right_aligned(value, 10);
  qvtog('t', 0, {"%t"}, {std::string_view(line)}, status);
}

// "Error return from MC23A since " over the first 30 columns, the reason from column 32, then the number.
void mc23a_error(std::string_view reason, long value, Status& status) {
  std::string line = "Error return from MC23A since  ";
  line += reason;
  line += right_aligned(value, 6);
  qvtog('t', 0, {"%t"}, {std::string_view(line)}, status);
}

}  // namespace

// The defaults only: the results of the last factorisation (counts, sizes, the entries dropped, the largest
// values) stay, since the refactorise of a later step reads them.
void bdma28() {
  ma28e = Ma28e{};
  const Ma28f f{};
  ma28f.eps = f.eps;
  ma28f.abort1 = f.abort1;
  ma28f.abort2 = f.abort2;
  const Ma28h h{};
  ma28h.tol = h.tol;
  ma28h.cgce = h.cgce;
  ma28h.maxit = h.maxit;
  ma28h.istart = h.istart;
  ma28h.nsrch = h.nsrch;
  ma28h.lbig = h.lbig;
}
void bdma30() {
  ma30e = Ma30e{};
  ma30g.eps = Ma30g{}.eps;
  const Ma30i i{};
  ma30i.tol = i.tol;
  ma30i.big = i.big;
  ma30i.nsrch = i.nsrch;
  ma30i.lbig = i.lbig;
}
void bdmc19() { mc19b.lp = Mc19b{}.lp; }
void bdmc23() {
  const Mc23b b{};
  mc23b.lp = b.lp;
  mc23b.abort = b.abort;
}

namespace {

void block_triangularise(const Routine& routine, int n, std::span<int> icn, std::span<float> a, int licn,
                         std::span<int> lenr, int* idisp, std::span<int> ip, std::span<int> iq,
                         std::span<int> lenoff, Status& status) {
  // The pattern by columns for the transversal and the blocks.
  std::vector<int> column_start(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i)
    for (int k = ip[i] - 1; k < ip[i] - 1 + lenr[i]; ++k) ++column_start[icn[k]];
  column_start[0] = 1;
  for (int j = 1; j <= n; ++j) column_start[j] += column_start[j - 1];
  std::vector<int> fill(column_start.begin(), column_start.end() - 1);
  std::vector<int> row_index(static_cast<std::size_t>(column_start[n]) + 1);
  for (int i = 0; i < n; ++i)
    for (int k = ip[i] - 1; k < ip[i] - 1 + lenr[i]; ++k) row_index[fill[icn[k] - 1]++ - 1] = i + 1;
  const lu::BlockTriangularForm form = lu::block_triangular_form(n, column_start.data(), row_index.data());
  mc23b.numnz = form.structural_rank;
  if (form.structural_rank < n) {
    if (mc23b.abort) mc23a_error(" MATRIX IS STRUCTURALLY SINGULAR, RANK = ", form.structural_rank, status);
    routine.trace();
    // Without the whole transversal the blocks are not worked out, so the factorisation cannot go on.
    idisp[0] = -1;
    return;
  }
  // The form found is upper block triangular; reversing the positions makes it lower block triangular.
  const int blocks = static_cast<int>(form.block_start.size()) - 1;
  std::vector<int> row_at(n), column_at(n), position_of_column(n + 1), block_of_row(n + 1), block_of_column(n + 1);
  mc23b.num = blocks;
  mc23b.large = 0;
  for (int b = 0; b < blocks; ++b) {
    const int first = form.block_start[b], next = form.block_start[b + 1];
    mc23b.large = std::max(mc23b.large, next - first);
    for (int k = first; k < next; ++k) {
      const int p = n + 1 - k;
      row_at[p - 1] = form.rows[k - 1];
      column_at[p - 1] = form.columns[k - 1];
      position_of_column[form.columns[k - 1]] = p;
      block_of_row[form.rows[k - 1]] = blocks - b;
      block_of_column[form.columns[k - 1]] = blocks - b;
    }
  }
  std::vector<int> off_columns, diag_columns, old_start(ip.begin(), ip.begin() + n), old_length(lenr.begin(),
                                                                                                  lenr.begin() + n);
  std::vector<float> off_values, diag_values;
  for (int p = 1; p <= n; ++p) {
    const int row = row_at[p - 1];
    int off = 0, diag = 0;
    for (int k = old_start[row - 1] - 1; k < old_start[row - 1] - 1 + old_length[row - 1]; ++k) {
      const int column = icn[k];
      if (block_of_column[column] == block_of_row[row]) {
        diag_columns.push_back(position_of_column[column]);
        diag_values.push_back(a[k]);
        ++diag;
      } else {
        off_columns.push_back(column);
        off_values.push_back(a[k]);
        ++off;
      }
    }
    lenr[p - 1] = diag;
    lenoff[p - 1] = off;
  }
  const int noff = static_cast<int>(off_columns.size()), ndiag = static_cast<int>(diag_columns.size());
  if (noff + ndiag > licn) {
    mc23a_error(" LICN NOT BIG ENOUGH INCREASE BY ", n, status);
    routine.trace();
    idisp[0] = -2;
    return;
  }
  for (int k = 0; k < noff; ++k) {
    icn[k] = off_columns[k];
    a[k] = off_values[k];
  }
  idisp[0] = noff + 1;
  idisp[1] = licn - ndiag + 1;
  for (int k = 0; k < ndiag; ++k) {
    icn[idisp[1] - 1 + k] = diag_columns[k];
    a[idisp[1] - 1 + k] = diag_values[k];
  }
  for (int p = 1; p <= n; ++p) {
    ip[p - 1] = row_at[p - 1];
    iq[p - 1] = column_at[p - 1];
  }
  for (int b = 0; b < blocks; ++b) ip[n - form.block_start[b]] = -ip[n - form.block_start[b]];
  if (blocks == 1) lenoff[0] = -1;
}

}  // namespace

void mc23ax(int n, std::span<int> icn, std::span<float> a, int licn, std::span<int> lenr, int* idisp,
            std::span<int> ip, std::span<int> iq, std::span<int> lenoff, std::span<int> iw, std::span<int> iw1,
            Status& status) {
  const Routine routine("MC23AX", status);
  // The transversal and the blocks are found in vectors of their own, sized from N and the entries, so the
  // work arrays of the argument list are not used. Memory refused for any of them is this routine's
  // allocation failure, reported with its trace, as its other failures are.
  (void)iw;
  (void)iw1;
  with_work_arrays(
      routine, [&] { block_triangularise(routine, n, icn, a, licn, lenr, idisp, ip, iq, lenoff, status); });
}

void mc24a(int n, std::span<const float> a, std::span<const int> lenr, std::span<const int> lenrl, float& w1) {
  w1 = 0.0f;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (int t = k + lenrl[i]; t < k + lenr[i]; ++t) sum += std::fabs(a[t]);
    w1 = std::max(w1, sum);
    k += lenr[i];
  }
}

namespace {

void analyse_and_factorise(const Routine& routine, int n, int nz, std::span<float> a, int licn,
                           std::span<int> irn, int lirn, std::span<int> icn, float u, std::span<int> ikeep,
                           std::span<int> iw, std::span<float> w, int& iflag, Status& status) {
  const auto error_return = [&](int code, std::string_view reason, long value, bool with_value) {
    iflag = code;
    ma28a_error(reason, value, with_value, status);
    routine.trace();
  };
  // 1. Controls handed on; a private copy of U.
  ma30e.lp = ma28e.lp;
  ma30e.abort1 = ma28f.abort1;
  ma30e.abort2 = ma28f.abort2;
  ma30i.tol = ma28h.tol;
  ma30i.lbig = ma28h.lbig;
  ma30i.nsrch = ma28h.nsrch;
  mc23b.lp = ma28e.lp;
  mc23b.abort = ma28f.abort1;
  iflag = 0;
  const float upriv = u;
  // 2. Arguments.
  if (n < 1) return error_return(-8, "N OUT OF RANGE = ", n, true);
  if (nz < 1) return error_return(-9, "NZ NON POSITIVE = ", nz, true);
  if (licn < nz) return error_return(-10, "LICN TOO SMALL = ", licn, true);
  if (lirn < nz) return error_return(-11, "LIRN TOO SMALL = ", lirn, true);
  // The arrays come as spans: one shorter than the length its caller gives would be overrun, which only a
  // fault of the program can cause; it is refused as such before anything is touched.
  if (a.size() < static_cast<std::size_t>(licn) || icn.size() < static_cast<std::size_t>(licn) ||
      irn.size() < static_cast<std::size_t>(lirn) || ikeep.size() < 5 * static_cast<std::size_t>(n) ||
      iw.size() < 8 * static_cast<std::size_t>(n) || w.size() < static_cast<std::size_t>(n)) {
    return routine.internal_error("E-ma28ax: array shorter than its length argument");
  }
  // 3. Entries out of range.
  for (int k = 0; k < nz; ++k) {
    if (irn[k] >= 1 && irn[k] <= n && icn[k] >= 1 && icn[k] <= n) continue;
    if (iflag != -12) {
      iflag = -12;
      qvtog('t', 0, {R"(\n Error return from MA28A because indices %s)"}, {"found out of range."}, status);
      if (routine.failed()) return;
    }
    // Two messages: the entry with its value, then a line of its own with its row and column.
    qvtog('t', 0, {" Element number %i with value %r is out of range with"}, {k + 1, a[k]}, status);
    if (routine.failed()) return;
    qvtog('t', 0, {"  indices %i and %i."}, {irn[k], icn[k]}, status);
    if (routine.failed()) return;
  }
  if (iflag == -12) return;
  // 4. Sort by rows, keeping the order of the entries within a row, and sum duplicates.
  std::vector<int> row_start(static_cast<std::size_t>(n) + 1, 0), order(nz);
  for (int k = 0; k < nz; ++k) ++row_start[irn[k]];
  for (int i = 1; i <= n; ++i) row_start[i] += row_start[i - 1];
  {
    std::vector<int> next(row_start.begin(), row_start.end() - 1);
    for (int k = 0; k < nz; ++k) order[next[irn[k] - 1]++] = k;
  }
  std::vector<int> sorted_columns;
  std::vector<float> sorted_values;
  sorted_columns.reserve(nz);
  sorted_values.reserve(nz);
  std::vector<int> where(static_cast<std::size_t>(n) + 1, -1);
  bool duplicates = false;
  // THEMAX, the largest modulus of an entry, runs over every entry as given as well as over each sum of
  // duplicates, so a sum that cancels does not lower it. The refactorise takes it over the values as placed,
  // duplicates counted by their sum only: the two routines' descriptions differ on it, and each follows its
  // own; THEMAX only enters the growth estimate and MA30's BIG, which a larger value leaves on the safe side.
  ma28h.themax = 0.0f;
  std::span<int> lenr = ikeep.subspan(0, n), ip = ikeep.subspan(n, n), iq = ikeep.subspan(2 * n, n);
  std::span<int> lenrl = ikeep.subspan(3 * n, n), lenoff = ikeep.subspan(4 * n, n);
  for (int i = 1; i <= n; ++i) {
    const int first = static_cast<int>(sorted_columns.size());
    for (int t = row_start[i - 1]; t < row_start[i]; ++t) {
      const int k = order[t];
      const int j = icn[k];
      if (where[j] >= first) {
        qvtog('t', 0, {R"(\n Duplicate element in position %i, %i )", "with value %r."}, {i, j, a[k]}, status);
        if (routine.failed()) return;
        sorted_values[where[j]] += a[k];
        ma28h.themax = std::max(ma28h.themax, std::fabs(sorted_values[where[j]]));
        duplicates = true;
      } else {
        where[j] = static_cast<int>(sorted_columns.size());
        sorted_columns.push_back(j);
        sorted_values.push_back(a[k]);
      }
      ma28h.themax = std::max(ma28h.themax, std::fabs(a[k]));
    }
    lenr[i - 1] = static_cast<int>(sorted_columns.size()) - first;
    ip[i - 1] = first + 1;
  }
  for (std::size_t k = 0; k < sorted_columns.size(); ++k) {
    icn[k] = sorted_columns[k];
    a[k] = sorted_values[k];
  }
  // 5. Block triangular form.
  int* idisp = ma28g.idisp;
  mc23ax(n, icn, a, licn, lenr, idisp, ip, iq, lenoff, iw.subspan(0, 5 * n), iw.subspan(5 * n, 3 * n), status);
  if (routine.failed()) return;
  if (idisp[0] < 1) return error_return(idisp[0] == -1 ? -1 : -7, "ERROR RETURN FROM MC23A/AD", 0, false);
  // 6. Factorise the diagonal blocks, remembering where each row's off-diagonal entries were.
  if (ma30i.lbig) ma30i.big = ma28h.themax;
  std::vector<int> old_position(static_cast<std::size_t>(n) + 1), old_off_start(n);
  int off_total = 0;
  for (int p = 1; p <= n; ++p) {
    old_position[std::abs(ip[p - 1])] = p;
    old_off_start[p - 1] = off_total;
    off_total += std::max(lenoff[p - 1], 0);
  }
  std::vector<int> old_lenoff(lenoff.begin(), lenoff.end());
  ma30ax(n, icn, a, licn, lenr, lenrl, idisp, ip, iq, lirn, upriv, iflag, status);
  if (routine.failed()) return;
  // 7. Results.
  ma28f.minirn = std::max(ma30f.minirn, nz);
  ma28f.minicn = std::max(ma30f.minicn, nz);
  ma28f.irncp = ma30f.irncp;
  ma28f.icncp = ma30f.icncp;
  ma28f.irank = ma30f.irank;
  ma28h.ndrop = ma30i.ndrop;
  if (ma28h.lbig) ma28h.big = ma30i.big;
  if (iflag < 0) return error_return(iflag, "ERROR RETURN FROM MA30A/AD", 0, false);
  // 8. The off-diagonal rows into the new row order.
  if (idisp[0] != 1) {
    std::vector<int> columns(icn.begin(), icn.begin() + off_total);
    std::vector<float> values(a.begin(), a.begin() + off_total);
    int k = 0;
    for (int p = 1; p <= n; ++p) {
      const int old = old_position[std::abs(ip[p - 1])];
      lenoff[p - 1] = old_lenoff[old - 1];
      for (int t = 0; t < old_lenoff[old - 1]; ++t, ++k) {
        icn[k] = columns[old_off_start[old - 1] + t];
        a[k] = values[old_off_start[old - 1] + t];
      }
    }
  }
  // 9. Growth estimate.
  if (ma28e.grow) {
    mc24a(n, a.subspan(idisp[0] - 1), lenr, lenrl, w[0]);
    w[0] += ma28h.themax;
    if (n > 1) w[1] = ma28h.themax;
  }
  // 10.
  if (iflag >= 0 && duplicates) iflag = -14;
}

}  // namespace

void ma28ax(int n, int nz, std::span<float> a, int licn, std::span<int> irn, int lirn, std::span<int> icn,
            float u, std::span<int> ikeep, std::span<int> iw, std::span<float> w, int& iflag, Status& status) {
  const Routine routine("MA28AX", status);
  // The sort by rows and the reorder of the off-diagonal blocks work in vectors of their own, sized from N
  // and NZ: memory refused for any of them is this routine's allocation failure, reported with its trace.
  with_work_arrays(routine, [&] {
    analyse_and_factorise(routine, n, nz, a, licn, irn, lirn, icn, u, ikeep, iw, w, iflag, status);
  });
}

}  // namespace yarv
