// ma48ag: the analyse of the LHS in the store of zgmnz: block triangular form, then the pivot sequence of each
// non-triangular diagonal block by ma50ag, which may pause for a larger store as often as it needs.
//
// Contract. On entry entries 1..NE of the store hold (eqrow, eqcol, eqcoef) = (row, column, value) of an M x N
// matrix. On a normal return (status not 'E') INFO(1) tells the outcome in the published sense; when it is not
// negative, eqrow(1 .. KEEP(IPTRO+N+1)-1) holds the rows of the permuted matrix, eqcol(1..NE) the map of every
// entry, eqcoef(1..NE) still the values, and KEEP the permutations, pointers and blocks (lu/keep_layout.h).
// Only a square matrix with JOB 1 is split into blocks; any other is one block of M rows and N columns.
// With ICNTL(8) not 0, IW(1..N) = 0 on entry marks the columns held back: they stand last in their block,
// KEEP(LBLOCK+JB) counts them, and the block analyse takes a pivot from them only when no other column is left.
//
// The phases follow one another in ma48ag at the end of this file; each says which arrays it reads and writes.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "frame/frame.h"
#include "lu/block_triangular.h"
#include "lu/keep_layout.h"
#include "lu/lu.h"
#include "lu/published_printing.h"
#include "lu/reports.h"
#include "lu/store.h"

namespace yarv {

using lu::From1;

namespace {

struct BlockTimes {
  float seconds = 0.0f;
  int block = 0;
  int size = 0;
  std::string kind;
};

void report_block_times(const BlockTimes& largest, const BlockTimes& second, Status& status) {
  if (largest.seconds > 0.0f) {
    qvtog('t', 0, {"Largest CPU is block %i, size %i (%t). CPU=%r seconds"},
          {largest.block, largest.size, largest.kind, largest.seconds}, status);
  }
  if (second.seconds > 0.0f) {
    qvtog('t', 0, {"2nd largest CPU is block %i, size %i (%t). CPU=%r seconds"},
          {second.block, second.size, second.kind, second.seconds}, status);
  }
}

void rank_block_time(const BlockTimes& time, BlockTimes& largest, BlockTimes& second) {
  if (time.seconds > largest.seconds) {
    second = largest;
    largest = time;
  } else if (time.seconds > second.seconds) {
    second = time;
  }
}

// What the phases of one call share: the sizes, KEEP and IW numbered from 1, and the store's three arrays,
// which a growth of the store replaces (refresh).
struct AnalyseCall {
  int m = 0;
  int n = 0;
  int ne = 0;
  int job = 0;
  lu::KeepLayout layout{0, 0};
  std::span<int> keep_span;  // KEEP: ma48_keep_size(M, N) entries
  std::span<int> iw_span;    // IW: ma48_iw_size(M, N) entries of work
  From1<int> keep;
  From1<int> iw;
  std::int64_t la = 0;  // usable length of the store
  From1<int> row;       // eqrow, LA entries
  From1<float> value;   // eqcoef, LA entries
  From1<int> col;       // eqcol, LA entries
  std::vector<int> column_flags;  // with ICNTL(8) not 0: IW(1..N) as given; IW(j) = 0 holds column j back

  void refresh() {
    la = lu::store_length(true);
    row = From1<int>(lu::store_rows());
    value = From1<float>(lu::store_values());
    col = From1<int>(lu::store_columns());
  }
  // The larger of M and N: the length of the sections of IW indexed by a row or a column position.
  int longer() const { return std::max(m, n); }
};

// The totals that the exit report gives.
struct CallTotals {
  bool report_compressions = false;  // debug 113 with processor times known
  bool report_enlargements = false;  // debug 178 with processor times known
  int enlargements = 0;
  float enlargement_seconds = 0.0f;
  float compression_seconds = 0.0f;
};

// The report of every normal return: the sizes found, the times of compressions and enlargements.
// Reads INFO(3), INFO(4).
void report_exit(const Routine& routine, std::span<const int> info, const CallTotals& totals) {
  Status& status = routine.status();
  // The published analyse, running on its caller's arrays, reports nothing.
  if (lu::arrays_in_use == nullptr) {
    qvto2(R"( [%t. Minimum value of MMNZ to analyse is %i.\n%t %i.])", R"(\x)", "MA48AG",
          "    Estimate of minimum value to factorise is", info[2], info[3], status);
  }
  if (routine.failed()) return;
  qvbas1::totalcpuforreallocatesma48 += totals.enlargement_seconds;
  if (totals.report_compressions && totals.compression_seconds > 0.0f) {
    routine.say(" CPU time for compressions in MA50A is %r seconds", totals.compression_seconds);
    if (routine.failed()) return;
  }
  qvbas1::totalcpuforcompressionsma48a += totals.compression_seconds;
  if (totals.report_enlargements && totals.enlargements > 0) {
    qvto2(" There were %i reallocations of MMNZ etc in %t via routine %t.", R"(\x)", "MA48AG", "ZGSVRAMNZ",
          totals.enlargements, 0, status);
    routine.say("  CPU time for these reallocations was %r seconds.", totals.enlargement_seconds);
  }
  routine.trace();
}

// ---- phase: checks of the arguments; false (status set) when one fails ----
bool arguments_sound(const Routine& routine, const AnalyseCall& a) {
  Status& status = routine.status();
  if (a.m < 1 || a.n < 1) {
    routine.internal_error("E-Expect M and N > 0");
    return false;
  }
  if (a.ne < 1) {
    routine.internal_error("E-Expect NE > 0");
    return false;
  }
  if (a.la < 2 * static_cast<std::int64_t>(a.ne)) {
    qvto2i("LA=%i, NE=%i", R"(\x)", a.la, a.ne, status);
    if (!routine.failed()) routine.internal_error("E-Expect LA >= 2*NE");
    return false;
  }
  if (a.job < 1 || a.job > 3) {
    qvto1("JOB=%i", "", a.job, status);
    if (!routine.failed()) routine.internal_error("E-Unexpected JOB");
    return false;
  }
  // KEEP and IW are indexed by M and N: shorter ones from the caller would be written past their ends.
  if (a.keep_span.size() < static_cast<std::size_t>(ma48_keep_size(a.m, a.n)) ||
      a.iw_span.size() < static_cast<std::size_t>(ma48_iw_size(a.m, a.n))) {
    routine.internal_error("E-KEEP or IW of MA48AG too short");
    return false;
  }
  return true;
}

// ---- phase: with JOB 2, KEEP(1..M) and KEEP(M+1..M+N) must be permutations ----
// KEEP(1..M+N) read; IW(1..M+N) work. The rows and the columns are marked in one pass, each in a slot of its
// own, so the marks start at IW(1) rather than after the N flags of the columns held back: those flags have
// been copied out of IW(1..N) before this check, and nothing else in IW is read after it.
bool permutations_given(const AnalyseCall& a) {
  std::fill(a.iw.at(1), a.iw.at(1) + static_cast<std::int64_t>(a.m) + a.n, 0);
  for (int i = 1; i <= a.m + a.n; ++i) {
    const int v = a.keep[i];
    const int limit = i <= a.m ? a.m : a.n;
    const int slot = i <= a.m ? v : a.m + v;
    if (v < 1 || v > limit || a.iw[slot] != 0) return false;
    a.iw[slot] = 1;
  }
  return true;
}

// ---- phase: every entry in range and finite ----
// eqrow, eqcol, eqcoef (1..NE) read; INFO(12) written on a fault.
bool entries_sound(const Routine& routine, const AnalyseCall& a, std::span<int> info) {
  for (int k = 1; k <= a.ne; ++k) {
    const int i = a.row[k];
    const int j = a.col[k];
    if (i < 1 || i > a.m || j < 1 || j > a.n) {
      info[11] = 1;
      qvtog('t', 0, {R"(\n Index out of range for entry in position %i.)",
                     R"(\n Row and column indices are %i and %r while N=%r.)", R"(\x)"},
            {k, i, static_cast<float>(j), static_cast<float>(a.n)}, routine.status());
      if (!routine.failed()) routine.internal_error("E-LHS entry out of range");
      return false;
    }
    // Mends a plainly wrong result: a value that is not a finite number would be taken into the pivot choice
    // and the factors without any sign of it, so it is refused here with the place of the entry.
    if (!std::isfinite(a.value[k])) {
      routine.say(R"(\n \%\% The LHS entry in row %i and column %i is not a finite number.)", i, j);
      if (!routine.failed()) routine.fail("E-LHS entry not a finite number");
      return false;
    }
  }
  return true;
}

// The entries 1..NE sorted by a key in 1..N, each key's in their order: start(1..N+1) written (where each key's
// entries begin in list), list(1..NE) written (entry numbers).
template <class Key>
void entries_by_key(int n, int ne, const Key& key, From1<int> start, From1<int> list) {
  std::fill(start.at(1), start.at(1) + n + 1, 0);
  for (int k = 1; k <= ne; ++k) ++start[key(k)];
  int next = 1;
  for (int j = 1; j <= n; ++j) {
    const int count = start[j];
    start[j] = next;
    next += count;
  }
  start[n + 1] = next;
  for (int k = 1; k <= ne; ++k) list[start[key(k)]++] = k;
  for (int j = n; j >= 1; --j) start[j + 1] = start[j];
  start[1] = 1;
}

// ---- phase: the entries by columns ----
// eqcol(1..NE) read; IW(1..N+1) written (column starts); eqcol(NE+1..2NE) written (entry numbers by column).
// Each column's entries keep the order in which they were given. Lists linked head first and walked from their
// heads would give them in the reverse order; which rows the transversal and the pivot search meet first in a
// column would then change, and with it the pivots and the last bits of every result the program has given so
// far, so this order is kept. The position that a duplicate entry's report gives is its place in this order.
void gather_columns(const AnalyseCall& a) {
  entries_by_key(a.n, a.ne, [&](int k) { return a.col[k]; }, a.iw, a.col.from(a.ne + 1));
}

// Orders of the diagonal blocks: runs of blocks of order 1 make one triangular block (order negative), and a
// block smaller than `least` joins the next. The last block has no next to join: it stays as it is, triangular
// or not, or, when it is what earlier small blocks joined, as their sum.
std::vector<int> block_orders(const lu::BlockTriangularForm& form, int least) {
  std::vector<int> orders;
  for (std::size_t b = 0; b + 1 < form.block_start.size(); ++b) {
    const int order = form.block_start[b + 1] - form.block_start[b];
    if (order == 1 && !orders.empty() && orders.back() < 0) {
      --orders.back();
    } else {
      orders.push_back(order == 1 ? -1 : order);
    }
  }
  std::vector<int> merged;
  int carry = 0;  // the signed order of a small block waiting for the next
  for (const int order : orders) {
    if (carry != 0) {
      merged.push_back(std::abs(carry) + std::abs(order));
      carry = 0;
    } else {
      merged.push_back(order);
    }
    if (std::abs(merged.back()) < least) {
      carry = merged.back();
      merged.pop_back();
    }
  }
  if (carry != 0) merged.push_back(carry);
  return merged;
}

// ---- phase: the block triangular form ----
// IW(1..N+1) read (column starts), IW(N+2..N+1+M) work; eqrow, eqcol(NE+1..2NE) read. KEEP(1..M+N) written
// (the identity, or kept with JOB 2, for one block), KEEP(NBLOCK+3JB), KEEP(MBLOCK+3JB), KEEP(KBLOCK+3JB)
// written; INFO(10), INFO(11) written. Returns the number of blocks, 0 after a fault (status set), or -1 when
// the analyse ends with INFO(1) = -4.
int block_triangular(const Routine& routine, const AnalyseCall& a, std::span<const int> icntl, std::span<int> info) {
  const int m = a.m;
  const int n = a.n;
  const int ne = a.ne;
  const From1<int> start = a.iw;
  const From1<int> keep = a.keep;
  const bool split = m == n && n > std::max(icntl[5], 1) && a.job == 1;
  int nb = 1;
  bool one_block = true;
  if (split) {
    // Rows of each column, refusing a row met twice.
    const From1<int> stamp = a.iw.from(n + 2);
    std::fill(stamp.at(1), stamp.at(1) + m, 0);
    std::vector<int> rows_by_column(static_cast<std::size_t>(ne));
    for (int j = 1; j <= n; ++j) {
      for (int s = start[j]; s < start[j + 1]; ++s) {
        const int k = a.col[ne + s];
        if (stamp[a.row[k]] == j) {
          info[10] = 1;
          qvtog('t', 0, {R"(\n Duplicate entry in position %i with indices %i and %r)", R"(\x)"},
                {s, a.row[k], static_cast<float>(j)}, routine.status());
          if (!routine.failed()) routine.internal_error("E-Duplicate entry");
          return 0;
        }
        stamp[a.row[k]] = j;
        rows_by_column[s - 1] = a.row[k];
      }
    }
    const lu::BlockTriangularForm form = lu::block_triangular_form(n, start.at(1), rows_by_column.data());
    info[9] = form.structural_rank;
    if (form.structural_rank < n) {
      if (icntl[6] != 0) return -1;
    } else {
      one_block = false;
      const std::vector<int> merged = block_orders(form, std::max(icntl[5], 1));
      nb = static_cast<int>(merged.size());
      for (int b = 1; b <= nb; ++b) {
        keep[a.layout.nblock() + 3 * b] = std::abs(merged[b - 1]);
        keep[a.layout.mblock() + 3 * b] = merged[b - 1] < 0 ? merged[b - 1] : 0;
        // The factorise fills KEEP(KBLOCK+3JB) in; it is cleared here so that KEEP after an analyse holds
        // nothing of an earlier step's factors.
        keep[a.layout.kblock() + 3 * b] = 0;
      }
      for (int p = 1; p <= n; ++p) {
        keep[form.rows[p - 1]] = p;
        keep[m + p] = form.columns[p - 1];
      }
    }
  }
  if (one_block) {
    nb = 1;
    keep[a.layout.nblock() + 3] = n;
    keep[a.layout.mblock() + 3] = 0;
    if (a.job != 2) {
      for (int i = 1; i <= m; ++i) keep[i] = i;
      for (int j = 1; j <= n; ++j) keep[m + j] = j;
    }
  }
  keep[a.layout.kblock() + 3] = nb;
  return nb;
}

// First position of each block (entry b, from 1), and one past the last in entry nb+1. Reads KEEP(NBLOCK+3JB).
std::vector<int> block_firsts(const AnalyseCall& a, int nb) {
  std::vector<int> first_of_block(static_cast<std::size_t>(nb) + 2);
  int first = 1;
  for (int b = 1; b <= nb; ++b) {
    first_of_block[b] = first;
    first += a.keep[a.layout.nblock() + 3 * b];
  }
  first_of_block[nb + 1] = first;
  return first_of_block;
}

// ---- phase: the columns held back (ICNTL(8) not 0) ----
// KEEP(M+1..M+N) read and written (the held-back columns of each non-triangular block moved to its end, in
// their order), KEEP(LBLOCK+JB) written; with JOB 2 KEEP(LBLOCK+1) counts the columns of the given order from
// the first held-back one on.
void hold_back_columns(const AnalyseCall& a, int nb, const std::vector<int>& first_of_block) {
  const From1<int> keep = a.keep;
  const std::int64_t lblock = a.layout.kblock() + 3 * static_cast<std::int64_t>(nb);
  const auto held = [&](int column) { return a.column_flags[static_cast<std::size_t>(column - 1)] == 0; };
  if (a.job == 2) {
    int count = 0;
    for (int p = 1; p <= a.n; ++p) {
      if (held(keep[a.m + p])) {
        count = a.n - p + 1;
        break;
      }
    }
    keep[lblock + 1] = count;
    return;
  }
  std::vector<int> others;
  std::vector<int> last;
  for (int b = 1; b <= nb; ++b) {
    keep[lblock + b] = 0;
    if (keep[a.layout.mblock() + 3 * b] < 0) continue;
    others.clear();
    last.clear();
    for (int p = first_of_block[b]; p < first_of_block[b + 1]; ++p) {
      const int column = keep[a.m + p];
      (held(column) ? last : others).push_back(column);
    }
    int p = first_of_block[b];
    for (const int column : others) keep[a.m + p++] = column;
    for (const int column : last) keep[a.m + p++] = column;
    keep[lblock + b] = static_cast<int>(last.size());
  }
}

// ---- phase: the copy of the diagonal blocks at NE+1.., by columns, rows relative to the block ----
// IW(1..N+1) read (column starts), IW(N+2..N+1+2M) work; eqrow, eqcoef, eqcol(NE+1..2NE) read; eqrow and
// eqcoef (NE+1..2NE) written. KEEP(IPTRD+p) written: the start of column p in the copy. Summed duplicates are
// counted in INFO(11) here, so that an analyse that ends for want of room (INFO(1) = -3) has counted them too;
// the first ten are reported through the published warnings. Returns the number of entries copied.
int copy_blocks(const AnalyseCall& a, int nb, const std::vector<int>& first_of_block,
                const lu::PublishedPrinting& print, std::span<int> info) {
  const int m = a.m;
  const int n = a.n;
  const int ne = a.ne;
  const From1<int> start = a.iw;
  const From1<int> keep = a.keep;
  const std::int64_t iptrd = a.layout.iptrd();
  const From1<int> mark = a.iw.from(n + 2);
  const From1<int> where = a.iw.from(n + 2 + m);
  std::fill(mark.at(1), mark.at(1) + m, 0);
  int copied = 0;
  int summed = 0;
  for (int b = 1; b <= nb; ++b) {
    const int first = first_of_block[b];
    const int last = first_of_block[b + 1] - 1;
    if (keep[a.layout.mblock() + 3 * b] < 0) {
      // A triangular block keeps its place in the copy, its diagonal position and the other entries of its
      // diagonal block in each column (a matrix that splits has no duplicates and a diagonal in every such
      // column), though nothing reads them there: the blocks after it begin behind them, so the least room of
      // the analyse (INFO(3)) and the length a pausing block asks for count them.
      for (int p = first; p <= last; ++p) {
        keep[iptrd + p] = copied + 1;
        const int j = keep[m + p];
        for (int s = start[j]; s < start[j + 1]; ++s) {
          const int position = keep[a.row[a.col[ne + s]]];
          if (position >= first && position <= last) ++copied;
        }
      }
      continue;
    }
    // The rows of a block of one block's matrix are all its rows.
    const int last_row = nb == 1 ? m : last;
    for (int p = first; p <= last; ++p) {
      keep[iptrd + p] = copied + 1;
      const int j = keep[m + p];
      for (int s = start[j]; s < start[j + 1]; ++s) {
        const int k = a.col[ne + s];
        const int position = keep[a.row[k]];
        if (position < first || position > last_row) continue;
        const int relative = position - first + 1;
        if (mark[relative] == p) {
          a.value[ne + where[relative]] += a.value[k];
          if (++summed <= 10) print.entry_message("duplicate in position", k, a.row[k], j);
          continue;
        }
        mark[relative] = p;
        ++copied;
        where[relative] = copied;
        a.row[ne + copied] = relative;
        a.value[ne + copied] = a.value[k];
      }
    }
  }
  info[10] += summed;
  return copied;
}

// ---- phase: the rank of the triangular blocks ----
// IW(1..N+1) read (column starts); eqrow, eqcoef, eqcol(NE+1..2NE) read; KEEP(1..M+N) read. INFO(5) gains one
// for each column of a triangular block whose diagonal value has a modulus above `small`. Counted before the
// blocks are analysed, as an analyse that ends for want of room (INFO(1) = -3) gives INFO(5) with them. The
// rows and columns of a triangular block keep their positions, and a matrix that splits has no duplicates, so
// each such column has one entry on the diagonal.
void triangular_rank(const AnalyseCall& a, int nb, const std::vector<int>& first_of_block, float small,
                     std::span<int> info) {
  const From1<int> start = a.iw;
  const From1<int> keep = a.keep;
  for (int b = 1; b <= nb; ++b) {
    if (keep[a.layout.mblock() + 3 * b] >= 0) continue;
    for (int p = first_of_block[b]; p < first_of_block[b + 1]; ++p) {
      const int j = keep[a.m + p];
      for (int s = start[j]; s < start[j + 1]; ++s) {
        const int k = a.col[a.ne + s];
        if (keep[a.row[k]] != p) continue;
        if (std::fabs(a.value[k]) > small) ++info[4];
        break;
      }
    }
  }
}

// Where the entries of each block lie in the copy: [first, end] by block. Reads KEEP(IPTRD+p).
struct CopyExtents {
  std::vector<int> first;
  std::vector<int> end;
};
CopyExtents copy_extents(const AnalyseCall& a, int nb, const std::vector<int>& first_of_block, int copied_end) {
  CopyExtents extents{std::vector<int>(static_cast<std::size_t>(nb) + 2, 0),
                      std::vector<int>(static_cast<std::size_t>(nb) + 2, 0)};
  int end = copied_end;
  for (int b = nb; b >= 1; --b) {
    extents.first[b] = a.keep[a.layout.iptrd() + first_of_block[b]];
    extents.end[b] = end;
    end = extents.first[b] - 1;
  }
  return extents;
}

// The factor room of each non-triangular block, for INFO(4).
struct FactorRoom {
  std::vector<int> room;  // INFO5(4) of the block, -1 for a triangular one
  std::vector<int> less;  // INFO5(4) - 2 NR
};

// Merges INFO5 of a block into INFO (published).
void merge_block_info(std::span<int> info, std::span<const int> info5) {
  switch (info5[0]) {
    case 1:
      if (info[0] == 0 || info[0] == 4) info[0] += 2;
      break;
    case 2:
      if (info[0] == 0 || info[0] == 2) info[0] += 4;
      break;
    case 3:
      if (info[0] >= 0) info[0] = 6;
      break;
    case -3:
      info[0] = -3;
      break;
    default:
      break;
  }
}

// ---- phase: the analysis of the non-triangular blocks, last first, by ma50ag ----
// eqrow, eqcoef (NE+1..) read and written (the copy, then the block analyses' files), eqcol (NE+1..) work;
// KEEP(IPTRD+p) made relative to the block's slice, KEEP(IPTRU+p) written (row positions within the block),
// KEEP(IPTRD+p) written (column order within the block), KEEP(MBLOCK+3JB) written (NP); IW(1..5NR+4NC) work.
// INFO(1..3), INFO(5..9), RINFO(1) updated. The store may grow (a refreshes its views). False after a fault.
bool analyse_blocks(const Routine& routine, AnalyseCall& a, int nb, const std::vector<int>& first_of_block,
                    const CopyExtents& extents, std::span<const float> cntl, std::span<const int> icntl,
                    std::span<int> info, std::span<float> rinfo, std::span<const bool> debg, Zgma48a1& stats1,
                    const StoreGrowth& grow, const ArithmeticCheck& check, CallTotals& totals, FactorRoom& rooms,
                    std::vector<int>& row_order) {
  Status& status = routine.status();
  const int ne = a.ne;
  const From1<int> keep = a.keep;
  const std::int64_t iptrd = a.layout.iptrd();
  const std::int64_t iptru = a.layout.iptru();
  const std::int64_t lblock = a.layout.kblock() + 3 * static_cast<std::int64_t>(nb);
  stats1 = {0, -1, -1};
  float cpu_start = 0.0f;
  BlockTimes largest, second;
  rooms.room.assign(static_cast<std::size_t>(nb) + 1, -1);
  rooms.less.assign(static_cast<std::size_t>(nb) + 1, 0);
  for (int b = nb; b >= 1; --b) {
    const int first = first_of_block[b];
    const int order = keep[a.layout.nblock() + 3 * b];
    if (keep[a.layout.mblock() + 3 * b] < 0) continue;  // a triangular block: its rank is in INFO(5) already
    const int nc = order;
    const int nr = nb == 1 ? a.m : order;
    const int used = extents.first[b] - 1;
    const int block_entries = extents.end[b] - used;
    for (int p = first; p < first + nc; ++p) keep[iptrd + p] -= used;  // starts relative to the slice
    if (block_entries > stats1.largest_block_entries) stats1 = {block_entries, b, nr};
    info[6] = std::max(info[6], nr);
    info[7] += nc;
    info[8] += block_entries;
    if (lu::flag(debg, 112)) {
      qvto2(" [MA48AX. Calling MA50AX, JB=%i, NR=%i.]", R"(\x)", "", "", b, nr, status);
      if (routine.failed()) return false;
    }
    const std::string block_text = std::string(8 - std::min<std::size_t>(8, std::to_string(b).size()), ' ') +
                                   std::to_string(b);
    // The published analyse, which runs here on its caller's arrays, checks no arithmetic problems: its caller
    // gives no check.
    if (check) check("before calling MA50AG for block number " + block_text, status);
    if (routine.failed()) return false;
    HoldInt50A hold{};
    HoldReal50A holdreal{};
    int compress_on = 0;
    std::array<int, 7> info5{};
    float rinfo5 = 0.0f;
    int np = 0;
    std::span<int> iq =
        a.keep_span.subspan(static_cast<std::size_t>(iptrd + first - 1), static_cast<std::size_t>(nc));
    // The row positions of a block with more rows than the matrix has columns do not fit KEEP(IPTRU+..).
    std::span<int> ip = nr <= a.n ? a.keep_span.subspan(static_cast<std::size_t>(iptru + first - 1),
                                                         static_cast<std::size_t>(nr))
                                  : std::span<int>(row_order.data(), static_cast<std::size_t>(nr));
    std::array<float, 4> cntl5{cntl[0], cntl[1], cntl[2], cntl[3]};
    const int held_back = icntl[7] != 0 ? keep[lblock + (a.job == 2 ? 1 : b)] : 0;
    std::array<int, 7> icntl5{icntl[0], icntl[1], 0,         icntl[3],
                              icntl[4], held_back, a.job == 2 ? 2 : a.job == 3 ? 1 : 0};
    if (a.job == 2) {
      icntl5[3] = 1;
      for (int r = 0; r < nr; ++r) ip[r] = r + 1;
    }
    std::span<int> work =
        a.iw_span.subspan(0, 5 * static_cast<std::size_t>(nr) + 4 * static_cast<std::size_t>(nc));
    if (a.job == 2) {
      // The columns are taken in the order in which they stand (IFIRST of ma50ag's work).
      for (int k = 1; k <= nc; ++k) work[5 * static_cast<std::size_t>(nr) + k - 1] = k;
    }
    for (;;) {
      if (lu::flag(debg, 136)) {
        qvto("About to call MA50AG. C/R to continue", status);
        if (routine.failed()) return false;
        qvincs(status);
        if (routine.failed()) return false;
      }
      if (lu::flag(debg, 127) || lu::flag(debg, 117)) cpu_start = qvcpu();
      const std::size_t offset = static_cast<std::size_t>(ne) + used;
      const int slice = static_cast<int>(a.la - ne - used);
      BlockAnalyseArrays arrays{slice, lu::store_values().subspan(offset, slice),
                                lu::store_rows().subspan(offset, slice), lu::store_columns().subspan(ne, a.la - ne),
                                work};
      ma50ag(nr, nc, block_entries, arrays, iq, cntl5, icntl5, ip, np, info5, rinfo5, debg, hold, holdreal,
             qvbas1::compressma48a, compress_on, totals.compression_seconds, status);
      if (routine.failed()) return false;
      if (check) check("after calling MA50AG for block number " + block_text, status);
      if (routine.failed()) return false;
      if (info5[0] != 11) break;
      const float grow_start = qvcpu();
      const std::int64_t needed = static_cast<std::int64_t>(hold[56]) + ne + used;
      // The published analyse, running on its caller's arrays (lu::arrays_in_use), finds the room it needs
      // without a word: it writes only through the units of its controls.
      if (lu::arrays_in_use == nullptr) {
        qvto2(R"(\n [Exit from MA50AG since must increase MMNZ, MMNZ1 and MMNZ2)", R"(\n   from %i to at least %i.])",
              "", "", a.la, needed, status);
        if (routine.failed()) return false;
      }
      // A length past what 32-bit indices address cannot be given to the store; it is refused with its reason
      // instead of wrapping to a small or negative length.
      if (needed > lu::max_index) {
        lu::report_needed_size_overflow(routine);
        if (!routine.failed()) routine.fail("E-MinMMNZ too large");
        return false;
      }
      grow("ma48ag", "3", lu::flag(debg, 128) ? 0 : 1, needed, compress_on, status);
      if (routine.failed()) return false;
      a.refresh();
      ++totals.enlargements;
      totals.enlargement_seconds += qvcpu() - grow_start;
    }
    if (lu::flag(debg, 127) || lu::flag(debg, 117)) {
      // The kind follows KEEP(MBLOCK+3JB) after the call, which becomes NP, the count of the block's columns
      // held packed: never negative, so an analysed block is never "triangular".
      const BlockTimes time{qvcpu() - cpu_start, b, nr, "non-triangular"};
      if (lu::flag(debg, 117)) {
        routine.say("MA48AG. Block %i, size %i (%t). CPU=%r seconds", b, nr, time.kind, time.seconds);
        if (routine.failed()) return false;
      }
      if (lu::flag(debg, 127)) rank_block_time(time, largest, second);
    }
    keep[a.layout.mblock() + 3 * b] = np;
    // A block analyse that fails in the published sense fails the analyse. Mends a failure reported as
    // success: merged like the other codes, such a failure would leave INFO(1) at 0 with no pivot sequence
    // for the block.
    if (info5[0] < 0 && info5[0] != -3) {
      routine.internal_error("E-Block analyse failed in MA50AG, INFO(1)=" + std::to_string(info5[0]));
      return false;
    }
    merge_block_info(info, info5);
    info[1] += info5[1];
    // Summed in 64 bits and held at the largest index: NE + USED + the block's own need can pass 2^31 - 1,
    // and a wrapped sum would report a small or negative length as the one the analyse needs.
    info[2] = static_cast<int>(std::min(
        std::max<std::int64_t>(info[2], static_cast<std::int64_t>(ne) + used + info5[2]), lu::max_index));
    info[4] += info5[4];
    info[5] += info5[5];
    rinfo[0] += rinfo5;
    rooms.room[b] = info5[3];
    rooms.less[b] = info5[3] - 2 * nr;
  }
  if (lu::flag(debg, 127)) {
    report_block_times(largest, second, status);
    if (routine.failed()) return false;
  }
  return true;
}

// ---- phase: INFO(4), the factor room of the refactorise ----
// Summed in 64 bits and held at the largest index, as INFO(3) is: a sum wrapped past 2^31 - 1 would hand the
// refactorise a length too small, or negative, for its factors.
void factor_room_needed(int ne, int nb, const FactorRoom& rooms, std::span<int> info) {
  std::int64_t before = 0;
  std::int64_t most = -1;
  for (int b = 1; b <= nb; ++b) {
    if (rooms.room[b] < 0) continue;
    most = std::max(most, before + rooms.room[b]);
    before += rooms.less[b];
  }
  info[3] = static_cast<int>(std::min(static_cast<std::int64_t>(ne) + std::max<std::int64_t>(most, 0), lu::max_index));
}

// ---- phase: the final permutations, the block orders composed with the block triangular form ----
// KEEP(1..M+N) read and written; KEEP(IPTRU+p) (or row_order) and KEEP(IPTRD+p) read; IW(1..max(M,N)) written
// (the block of each position), IW(max(M,N)+1 ..+N) work.
void final_permutations(const AnalyseCall& a, int nb, const std::vector<int>& first_of_block,
                        const std::vector<int>& row_order) {
  const int m = a.m;
  const int n = a.n;
  const From1<int> keep = a.keep;
  const std::int64_t iptrd = a.layout.iptrd();
  const std::int64_t iptru = a.layout.iptru();
  const From1<int> block_of = a.iw.from(1);  // by position
  for (int b = 1; b <= nb; ++b) {
    for (int p = first_of_block[b]; p < first_of_block[b + 1]; ++p) block_of[p] = b;
  }
  for (int p = first_of_block[nb + 1]; p <= a.longer(); ++p) block_of[p] = nb;  // the rows of one block
  const From1<int> old_columns = a.iw.from(a.longer() + 1);
  for (int p = 1; p <= n; ++p) old_columns[p] = keep[m + p];
  for (int i = 1; i <= m; ++i) {
    const int p = keep[i];
    const int b = block_of[p];
    if (keep[a.layout.mblock() + 3 * b] < 0) continue;
    const int position_in_block = row_order.empty() ? keep[iptru + p] : row_order[static_cast<std::size_t>(p - 1)];
    keep[i] = first_of_block[b] - 1 + position_in_block;
  }
  for (int b = 1; b <= nb; ++b) {
    if (keep[a.layout.mblock() + 3 * b] < 0) continue;
    const int first = first_of_block[b];
    for (int p = first; p < first_of_block[b + 1]; ++p) keep[m + p] = old_columns[first - 1 + keep[iptrd + p]];
  }
}

// ---- phase: the final layout: by columns, entries of the diagonal block first, then the others; the map ----
// eqrow, eqcoef, eqcol(1..NE) read; eqrow(1..) written (the permuted matrix), eqrow(NE+1..2NE) and
// eqcol(NE+1..2NE) work, eqcol(1..NE) written (the map). KEEP(1..M+N) read, KEEP(IPTRD+p), KEEP(IPTRO+p)
// written. IW(1..max(M,N)) read (blocks by position), IW(max(M,N)+1..) work.
void final_layout(const AnalyseCall& a) {
  const int m = a.m;
  const int n = a.n;
  const int ne = a.ne;
  const From1<int> keep = a.keep;
  const From1<int> row = a.row;
  const From1<int> col = a.col;
  const std::int64_t iptrd = a.layout.iptrd();
  const std::int64_t iptro = a.layout.iptro();
  const From1<int> block_of = a.iw.from(1);
  const int longer = a.longer();
  const From1<int> position_of_column = a.iw.from(longer + 1);  // final position of input column j
  for (int p = 1; p <= n; ++p) position_of_column[keep[m + p]] = p;
  // Entries by final column, in eqcol(NE+1..2NE), starts in IW(max(M,N)+N+2 ..).
  const From1<int> fstart = a.iw.from(longer + n + 2);
  entries_by_key(n, ne, [&](int k) { return position_of_column[col[k]]; }, fstart, col.from(ne + 1));
  for (int k = 1; k <= ne; ++k) row[ne + k] = keep[row[k]];  // final rows, kept aside
  // Distinct entries inside the diagonal blocks, which come before all others.
  const From1<int> seen = a.iw.from(longer + 2 * n + 3);
  const From1<int> at = a.iw.from(longer + 2 * n + 3 + m);
  std::fill(seen.at(1), seen.at(1) + m, 0);
  int diagonal_total = 0;
  for (int p = 1; p <= n; ++p) {
    for (int s = fstart[p]; s < fstart[p + 1]; ++s) {
      const int r = row[ne + col[ne + s]];
      if (seen[r] == p) continue;
      seen[r] = p;
      if (block_of[r] == block_of[p]) ++diagonal_total;
    }
  }
  std::fill(seen.at(1), seen.at(1) + m, 0);
  int dnext = 1;
  int onext = diagonal_total + 1;
  for (int p = 1; p <= n; ++p) {
    keep[iptrd + p] = dnext;
    keep[iptro + p] = onext;
    int placed = 0;
    if (keep[a.layout.mblock() + 3 * block_of[p]] < 0) {
      // A column of a triangular block has its diagonal first.
      for (int s = fstart[p]; s < fstart[p + 1] && placed == 0; ++s) {
        const int k = col[ne + s];
        if (row[ne + k] != p) continue;
        placed = k;
        seen[p] = p;
        at[p] = dnext;
        row[dnext++] = p;
        col[k] = at[p];
      }
    }
    for (int s = fstart[p]; s < fstart[p + 1]; ++s) {
      const int k = col[ne + s];
      if (k == placed) continue;
      const int r = row[ne + k];
      if (seen[r] != p) {  // a duplicate goes to the place of the first
        seen[r] = p;
        at[r] = block_of[r] == block_of[p] ? dnext++ : onext++;
        row[at[r]] = r;
      }
      col[k] = at[r];
    }
  }
  keep[iptrd + n + 1] = dnext;
  keep[iptro + n + 1] = onext;
}

// ---- phase: the statistics of the blocks ----
// KEEP(IPTRD+p), KEEP(IPTRO+p), KEEP(MBLOCK+3JB) and IW(1..N) (blocks by position) read.
Zgma48a2 block_statistics(const AnalyseCall& a) {
  Zgma48a2 stats{0, 0};
  const From1<int> keep = a.keep;
  const From1<int> block_of = a.iw.from(1);
  const std::int64_t iptrd = a.layout.iptrd();
  const std::int64_t iptro = a.layout.iptro();
  for (int p = 1; p <= a.n; ++p) {
    if (keep[a.layout.mblock() + 3 * block_of[p]] < 0) stats.triangular_entries += keep[iptrd + p + 1] - keep[iptrd + p];
  }
  if (keep[iptrd + a.n + 1] < keep[iptro + a.n + 1]) {
    for (int p = 1; p <= a.n; ++p) stats.off_diagonal_entries += std::max(keep[iptro + p + 1] - keep[iptro + p], 0);
  }
  return stats;
}

// Settings for tests alone (docs/command_file.md), each holding the run as the analyse begins, meeting no safe
// point, as a long library call does. YARV_TEST_HOLD_ANALYSE, a number of seconds, holds it that long.
// YARV_TEST_HOLD_ANALYSE_UNTIL, a file name, holds it until that file exists, so that a test can change the
// run's files at a known point and then let it go on; ten minutes at most, should the test never come.
void hold_for_tests() {
  const std::string given = qvgetenv("YARV_TEST_HOLD_ANALYSE");
  if (!given.empty() && given.size() <= 4 && given.find_first_not_of("0123456789") == std::string::npos) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(given));
    while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_until(end);
  }
  hold_for_tests_until_file("YARV_TEST_HOLD_ANALYSE_UNTIL");
}

}  // namespace

void ma48ag(int m, int n, int ne, int job, std::span<int> keep_span, std::span<const float> cntl,
            std::span<const int> icntl, std::span<int> iw_span, std::span<int> info, std::span<float> rinfo,
            std::span<const bool> debg, Zgma48a1& stats1, Zgma48a2& stats2, const StoreGrowth& grow,
            const ArithmeticCheck& check, Status& status) {
  const Routine routine("MA48AG", status);
  // Beside the store and IW, the analyse takes work arrays from the heap, each of a length of the order of NE,
  // N or the number of blocks: the pattern by columns, which the library that finds the transversal and the
  // blocks takes in its own numbering from 0 with work space of its own; the flags of the columns held back,
  // for IW(1..N) holds the column starts by the time they are read; the row order of a block with more rows
  // than KEEP(IPTRU+..) has room for; and the orders, firsts, extents and factor rooms of the blocks. Memory
  // refused for any of them ends the analyse as an allocation failure of this routine, reported with its
  // trace, as every other failure of it is.
  with_work_arrays(routine, [&] {
    hold_for_tests();
    AnalyseCall a;
    a.m = m, a.n = n, a.ne = ne, a.job = job;
    a.layout = lu::KeepLayout{m, n};
    a.keep_span = keep_span;
    a.iw_span = iw_span;
    a.keep = From1<int>(keep_span);
    a.iw = From1<int>(iw_span);
    a.refresh();
    CallTotals totals;
    totals.report_compressions = lu::flag(debg, 113) && qvbas1::pgknowscputimes;
    totals.report_enlargements = lu::flag(debg, 178) && qvbas1::pgknowscputimes;
    const lu::PublishedPrinting print(icntl);
    // The published analyse, running on its caller's arrays, lists what it was given and what it made itself.
    const bool own_listing = lu::arrays_in_use == nullptr;
    const auto finish = [&] { report_exit(routine, info, totals); };

    // ---- checks ----
    if (!arguments_sound(routine, a)) return;
    if (icntl[7] != 0) a.column_flags.assign(a.iw.at(1), a.iw.at(1) + n);
    if (job == 2 && !permutations_given(a)) {
      info[0] = -5;
      print.error_return("MA48A/AD", -5, {});
      return finish();
    }
    if (own_listing) {
      print.analyse_entering(m, n, ne, job, a.la, cntl, icntl, a.keep_span, a.column_flags, lu::store_values(),
                             lu::store_rows(), lu::store_columns());
    }
    for (int k = 0; k < 12; ++k) info[k] = 0;
    // 2 x NE is at most LA by the checks above; it is formed in 64 bits as the later sums into INFO(3) are.
    info[2] = static_cast<int>(std::min<std::int64_t>(2 * static_cast<std::int64_t>(ne), lu::max_index));
    info[3] = ne;
    info[9] = std::min(m, n);
    rinfo[0] = 0.0f;
    if (!entries_sound(routine, a, info)) return;

    // ---- the entries by columns; the block triangular form; the columns held back ----
    gather_columns(a);
    const int nb = block_triangular(routine, a, icntl, info);
    if (routine.failed()) return;
    if (nb < 0) {
      info[0] = -4;
      print.error_return("MA48A/AD", -4, {n, info[9]});
      return finish();
    }
    const std::vector<int> first_of_block = block_firsts(a, nb);
    if (!a.column_flags.empty()) hold_back_columns(a, nb, first_of_block);

    // ---- the copy of the blocks; their analysis; the factor room ----
    const int copied = copy_blocks(a, nb, first_of_block, print, info);
    triangular_rank(a, nb, first_of_block, std::max(cntl[3], 0.0f), info);
    const CopyExtents extents = copy_extents(a, nb, first_of_block, copied);
    FactorRoom rooms;
    std::vector<int> row_order(static_cast<std::size_t>(m > n ? m : 0));
    if (!analyse_blocks(routine, a, nb, first_of_block, extents, cntl, icntl, info, rinfo, debg, stats1, grow, check,
                        totals, rooms, row_order)) {
      return;
    }
    factor_room_needed(ne, nb, rooms, info);
    if (info[0] == -3) {
      // The published analyse says it once it knows the length that suffices.
      if (own_listing) {
        print.error_return("MA48A/AD", -3, {static_cast<int>(std::min<std::int64_t>(a.la, lu::max_index)), info[2]});
      }
      return finish();
    }

    // ---- the final permutations and layout, the map; the statistics ----
    final_permutations(a, nb, first_of_block, row_order);
    final_layout(a);
    if (info[10] > 0 || info[11] > 0) ++info[0];
    if (info[10] > 0) print.count_message(info[10], "duplicates found");
    if (info[11] > 0) print.count_message(info[11], "out-of-range indices found");
    if (info[10] > 0) a.col[1] = -a.col[1];
    if (info[9] < info[4]) {
      info[4] = info[9];
      if (info[0] != 2 && info[0] != 3 && info[0] < 6) info[0] += 2;
    }
    stats2 = block_statistics(a);
    if (own_listing) {
      print.analyse_leaving(m, n, ne, a.keep_span, info, rinfo, lu::store_rows(), lu::store_columns(), icntl[7] != 0);
    }
    finish();
  });
}

}  // namespace yarv
