// The structure checks of factors read from an LU file: every count, permutation, pointer and index that the
// solve would follow is checked before it is used.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lu/keep_layout.h"
#include "lu/lu_file_checks.h"

namespace yarv {
namespace {

using lu::From1;

// n values that all lie in 1..n with none repeated must cover the whole range, so no second pass
// is needed. The range test comes first because v then indexes seen: 2, 2, 1 fails at the second
// value, 0 before seen is touched.
bool is_permutation(From1<const int> p, int n) {
  std::vector<char> seen(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    const int v = p[i];
    if (v < 1 || v > n || seen[static_cast<std::size_t>(v)]) return false;
    seen[static_cast<std::size_t>(v)] = 1;
  }
  return true;
}

// Pointers 1..count+1 of a column structure: nondecreasing within [1, end + 1].
bool are_pointers(From1<const int> p, int count, std::int64_t end) {
  for (int j = 1; j <= count + 1; ++j) {
    // end + 1 is allowed because a pointer may stand one past the last entry, as the closing
    // pointer of the last column does.
    if (p[j] < 1 || p[j] > end + 1 || (j > 1 && p[j] < p[j - 1])) return false;
  }
  return true;
}

// Positions lo..hi (of a block's factor space of length lfact, from 1) hold indices in 1..limit.
bool indices_in(From1<const int> r, std::int64_t lo, std::int64_t hi, std::int64_t lfact, int limit,
                bool absolute) {
  // An empty range passes before its bounds are looked at: a column without entries gives lo = hi
  // + 1, which need not lie inside the factor space.
  if (lo > hi) return true;
  if (lo < 1 || hi > lfact) return false;
  for (std::int64_t k = lo; k <= hi; ++k) {
    const int v = absolute ? std::abs(r[k]) : r[k];
    if (v < 1 || v > limit) return false;
  }
  return true;
}

// The factors of one non-triangular block of the given order, np packed columns, factor space r(1..lfact),
// with the block's column pointers lend and uend (as the block solve reads them).
std::string block_fault(From1<const int> r, std::int64_t lfact, int order, int np, From1<const int> lend,
                        From1<const int> uend) {
  if (np < 0 || np > order) return "its number of packed columns is out of range";
  // r[2] is read next, so at least two positions must exist.
  if (lfact < 2) return "its factors lie beyond the end of the file's factors";
  const int mf = r[2];
  if (mf < 0 || mf > order) return "the order of its full part is out of range";
  // Positions 1 and 2 come before the indices, so the first column's U entries start at 3. From
  // here on previous_end is the last position taken by the columns already checked.
  std::int64_t previous_end = 2;
  for (int i = 1; i <= order; ++i) {
    const std::int64_t u = uend[i];
    const std::int64_t l = lend[i];
    // Both ends are bounded before any index is read. With previous_end = 2, u = 5 and l = 7,
    // positions 3..5 are the U indices and 6..7 the L indices.
    if (u < previous_end || u > lfact || l > lfact || l < 0) return "its column pointers are out of range";
    if (!indices_in(r, previous_end + 1, u, lfact, order, false))
      return "a row index of its U factor is out of range";
    // Only the first np columns are packed and have L indices to check; the later ones contribute
    // U indices alone.
    if (i <= np) {
      if (!indices_in(r, u + 1, l, lfact, order, false)) return "a row index of its L factor is out of range";
    }
    // l becomes the start for the next column, so it may not fall behind the end of the previous
    // one.
    if (l < previous_end) return "its column pointers are out of order";
    previous_end = l;
  }
  const int nf = order - np;
  // The full part follows the last column: row indices from base, then nf column indices from base
  // + mf, which may be negative and are therefore checked by modulus.
  const std::int64_t base = static_cast<std::int64_t>(lend[order]) + 1;
  if (mf > 0 && nf > 0) {
    if (!indices_in(r, base, base + std::min(mf, nf) - 1, lfact, order, false)) {
      return "a row index of its full part is out of range";
    }
    if (!indices_in(r, base + mf, base + mf + nf - 1, lfact, nf, true)) {
      return "a column index of its full part is out of range";
    }
    // The rank is the number of leading positive column indices, at most min(mf, nf).
    int rank = 0;
    while (rank < std::min(mf, nf) && r[base + mf + rank] > 0) ++rank;
    // The last pivot of the full part, stored by columns of length mf from base, must still lie in
    // the factor space. With mf = 3 and rank = 2 it is at base + 3 + 1. The product is formed in
    // 64 bits so that it cannot wrap.
    if (rank > 0 && base + static_cast<std::int64_t>(rank - 1) * mf + rank - 1 > lfact) {
      return "its full part lies beyond the end of the file's factors";
    }
  }
  return {};
}

}  // namespace

// The checks build on one another: the length of KEEP and the block count come before the reads
// that depend on them, and f is bounded before it limits the scan of irn.
std::string lu_factor_fault(int n, int nz, int lunz, std::span<const int> irn_span,
                            std::span<const int> keep_span, int nk) {
  if (n < 1) return "the system has no rows";
  if (lunz < 1 || irn_span.size() < static_cast<std::size_t>(lunz))
    return "the number of factor entries is wrong";
  const lu::KeepLayout layout{n, n};
  const std::int64_t nb_at = layout.kblock() + 3;
  if (nk < nb_at || keep_span.size() < static_cast<std::size_t>(nk)) return "the KEEP array is too short";
  const From1<const int> keep(keep_span);
  const From1<const int> irn(irn_span);
  const int nb = keep[nb_at];
  if (nb < 1 || nb > n) return "the number of diagonal blocks is out of range";
  if (static_cast<std::int64_t>(nk) != layout.kblock() + 3LL * nb)
    return "the length of the KEEP array does not fit its blocks";
  if (!is_permutation(keep, n)) return "the row permutation is not a permutation";
  if (!is_permutation(keep.from(n + 1), n)) return "the column permutation is not a permutation";
  const std::int64_t f = static_cast<std::int64_t>(keep[layout.iptro() + n + 1]) - 1;
  // The pointers and blocks are still unchecked here, so an empty result vouches for them only
  // when f equals nz.
  if (f != nz) return {};  // the caller reports the mismatch of the LHS entries
  if (f < 1 || f > lunz) return "the permuted matrix does not fit the factor entries";
  if (!are_pointers(keep.from(layout.iptrd() + 1), n, f))
    return "the pointers of the diagonal blocks are out of range";
  if (!are_pointers(keep.from(layout.iptro() + 1), n, f))
    return "the pointers of the off-diagonal blocks are out of range";
  // The entries of the diagonal blocks come first, then the others: together the columns take every entry once.
  if (keep[layout.iptrd() + 1] != 1 || keep[layout.iptrd() + n + 1] != keep[layout.iptro() + 1])
    return "the pointers do not take each entry of the permuted matrix once";
  for (std::int64_t k = 1; k <= f; ++k) {
    if (irn[k] < 1 || irn[k] > n) return "a row index of the permuted matrix is out of range";
  }
  const From1<const int> iptrd = keep.from(layout.iptrd() + 1);
  const From1<const int> iptrl = keep.from(layout.iptrl() + 1);
  const From1<const int> iptru = keep.from(layout.iptru() + 1);
  int first = 1;
  for (int jb = 1; jb <= nb; ++jb) {
    const int order = keep[layout.nblock() + 3 * jb];
    // first is the block's first column, so n - first + 1 columns remain. With n = 5 and first = 4
    // an order of 3 is refused, which keeps the column pointers taken from first within the
    // system.
    if (order < 1 || order > n - first + 1)
      return "the orders of the diagonal blocks do not add up to the system";
    const int np = keep[layout.mblock() + 3 * jb];
    // A negative count marks a triangular block, which has no separate factors to check; each of
    // its columns must hold at least one entry.
    if (np < 0) {
      for (int j = first; j < first + order; ++j) {
        if (iptrd[j] >= iptrd[j + 1]) return "a column of a triangular block has no diagonal entry";
      }
    } else {
      // Starts are counted from the end of the permuted matrix. Block 1 always starts right after
      // it, since its slot in KEEP holds the number of blocks instead. With f = 100, a stored 41
      // gives start 141.
      const std::int64_t start =
          f + (jb == 1 ? 1 : static_cast<std::int64_t>(keep[layout.kblock() + 3 * jb]));
      if (start <= f || start > lunz) return "a block's factors lie outside the file's factors";
      // The views are shifted so that the block's own numbering begins at 1, in the factor space
      // as well as in the column pointers.
      const std::string fault =
          block_fault(irn.from(start), lunz - start + 1, order, np, iptrl.from(first), iptru.from(first));
      if (!fault.empty()) return "in diagonal block " + std::to_string(jb) + ", " + fault;
    }
    first += order;
  }
  // The loop refuses orders that run past n; this catches blocks that end short of it.
  if (first != n + 1) return "the orders of the diagonal blocks do not add up to the system";
  return {};
}

}  // namespace yarv

namespace yarv {

std::string ma28_factor_fault(int n, const int* idisp, std::span<const int> icn, std::span<const int> ikeep) {
  if (n < 1) return "the system has no rows";
  if (ikeep.size() < 5 * static_cast<std::size_t>(n)) return "the IKEEP array is too short";
  const std::int64_t lunz = idisp[1];
  if (lunz < 1 || icn.size() < static_cast<std::size_t>(lunz)) return "the number of factor entries is wrong";
  if (idisp[0] < 1 || idisp[0] > lunz) return "the start of the factors is out of range";
  // Reads IKEEP(i, column), stored by columns, with both numbers from 1.
  const auto at = [&](int column, int i) { return ikeep[static_cast<std::size_t>((column - 1) * n + i - 1)]; };
  std::vector<char> rows(static_cast<std::size_t>(n) + 1, 0), columns(static_cast<std::size_t>(n) + 1, 0);
  std::int64_t factors = 0, off = 0;
  for (int p = 1; p <= n; ++p) {
    // The sign of a row number only marks the last row of a block, so the modulus is tested.
    const std::int64_t row = std::llabs(at(2, p)), column = at(3, p);
    if (row < 1 || row > n || rows[static_cast<std::size_t>(row)]) return "the row permutation is not a permutation";
    if (column < 1 || column > n || columns[static_cast<std::size_t>(column)])
      return "the column permutation is not a permutation";
    rows[static_cast<std::size_t>(row)] = columns[static_cast<std::size_t>(column)] = 1;
    // The L entries must be fewer than the whole row, leaving room for the pivot: a row of 3 may
    // have at most 2.
    if (at(1, p) < 1 || at(4, p) < 0 || at(4, p) >= at(1, p)) return "the lengths of the factor rows are wrong";
    factors += at(1, p);
    // A first length of -1 means a single block without off-diagonal entries, and the rest of that
    // column is then ignored.
    if (at(5, 1) >= 0) {
      if (at(5, p) < 0) return "the lengths of the off-diagonal rows are wrong";
      off += at(5, p);
    }
  }
  if (at(5, 1) < -1) return "the lengths of the off-diagonal rows are wrong";
  // With IDISP = 4, 20 the off-diagonal lengths must sum to 3 and the factor rows to 17. This
  // keeps position within 1..lunz in the last loop.
  if (off != idisp[0] - 1 || factors != lunz - idisp[0] + 1) {
    return "the factors and their row lengths differ in number";
  }
  for (std::int64_t k = 1; k <= lunz; ++k) {
    const int column = icn[static_cast<std::size_t>(k - 1)];
    if (column < 1 || column > n) return "a column index of the factors is out of range";
  }
  // Within a block the entries of L lie before the pivot in pivot order, those of U after it; the
  // off-diagonal entries belong to earlier blocks.
  std::int64_t position = idisp[0];
  int block_start = 1;
  for (int p = 1; p <= n; ++p) {
    for (int t = 0; t < at(1, p); ++t, ++position) {
      const int column = icn[static_cast<std::size_t>(position - 1)];
      const bool lower = t < at(4, p);
      // For p = 6 in a block starting at 4 with two L entries, the first two columns must be 4 or
      // 5, the third exactly 6, and later ones at least 6.
      if (column < block_start || (lower && column >= p) || (!lower && column < p) || (t == at(4, p) && column != p))
        return "the factors do not lie in their diagonal blocks";
    }
    if (at(2, p) < 0) block_start = p + 1;
  }
  return {};
}

}  // namespace yarv
