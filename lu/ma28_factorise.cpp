// MA30 factorisation of the diagonal blocks (Markowitz pivoting under a threshold) and the MA28 solve.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lu/ma28.h"

namespace yarv {
namespace {

std::string right_aligned(long value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%*ld", width, value);
  return buffer;
}

void ma30_line(std::string line, Status& status) {
  line.resize(79, ' ');
  qvtog('t', 0, {"%t"}, {std::string_view(line)}, status);
}

void ma30_shortage(std::string_view what, int stage, int block, int first, int last, Status& status) {
  ma30_line(std::string(" ERROR RETURN FROM MA30A/AD BECAUSE ") + std::string(what) + " NOT BIG ENOUGH", status);
  if (status.failed()) return;
  ma30_line(" AT STAGE " + right_aligned(stage, 5) + " IN BLOCK " + right_aligned(block, 5) + " WITH FIRST ROW " +
                right_aligned(first, 5) + " AND LAST ROW " + right_aligned(last, 5),
            status);
}

// The items of the list grouped by their count (0..m): order[starts[c]..starts[c+1]-1] have count c.
template <class Count>
void by_count(const std::vector<int>& items, Count count, int m, std::vector<int>& order, std::vector<int>& starts) {
  starts.assign(static_cast<std::size_t>(m) + 2, 0);
  for (const int item : items) ++starts[static_cast<std::size_t>(std::min(count(item), m)) + 1];
  for (int c = 1; c <= m + 1; ++c) starts[c] += starts[c - 1];
  order.resize(items.size());
  std::vector<int> next(starts.begin(), starts.end() - 1);
  for (const int item : items) order[static_cast<std::size_t>(next[std::min(count(item), m)]++)] = item;
}

// The pivot search stops after this many rows and columns beyond the first with an acceptable entry. It is
// this search's own limit: NSRCH, which is handed on to MA30 with the other controls, is not read here.
constexpr int kSearchedLines = 4;

struct Entry {
  int column;  // local column of the block, from 0
  float value;
};

void factorise_blocks(const Routine& routine, int nn, std::span<int> icn, std::span<float> a, int licn,
                      std::span<int> lenr, std::span<int> lenrl, int* idisp, std::span<int> ip,
                      std::span<int> iq, int lirn, float u, int& iflag, Status& status) {
  // 1.
  ma30i.ndrop = 0;
  // Each block's rows and columns are held in vectors of their own while it is eliminated, so the row and
  // column files are never compressed (no `ma30d`): IRNCP and ICNCP stay 0.
  ma30f.irncp = ma30f.icncp = ma30f.minirn = 0;
  ma30f.irank = nn;
  iflag = 0;
  if (!(u >= 0.0f)) u = std::isnan(u) ? 0.9999f : 0.0f;
  u = std::min(u, 0.9999f);
  ma30f.minicn = licn - idisp[1] + idisp[0];
  // 2. Row pointers and the count of the blocks.
  // An order below 1 has no rows (it fails at the count of the blocks below), so no pointers.
  std::vector<int> iptr(static_cast<std::size_t>(std::max(nn, 0)) + 1);
  int blocks = 1;
  if (nn >= 1) iptr[0] = idisp[1];
  for (int i = 0; i < nn; ++i) iptr[i + 1] = iptr[i] + lenr[i];
  for (int i = 0; i + 1 < nn; ++i)
    if (ip[i] < 0) ++blocks;
  // 3. Statistics of the blocks.
  if (nn < 1) {
    zgma28a = Zgma28a{0, -1, 0, -1};
  } else if (nn >= 2) {
    Zgma28a stats{0, -1, 0, -1};
    int found = 0, rows = 0, entries = 0;
    for (int i = 0; i < nn; ++i) {
      ++rows;
      entries += lenr[i];
      stats.all_block_entries += lenr[i];
      if (ip[i] < 0 || i == nn - 1) {
        ++found;
        if (rows > stats.largest_block_rows) stats = {rows, entries, stats.all_block_entries, found};
        rows = entries = 0;
      }
    }
    stats.all_block_entries = 0;
    for (int i = 0; i < nn; ++i) stats.all_block_entries += lenr[i];
    zgma28a = stats;
    if (found != blocks) {
      qvtog('t', 0, {R"( \%\% NumDiagBlocks problem)"}, {}, status);
      if (routine.failed()) return;
      return routine.fail("E-NumDiagBlocks problem in MA30A");
    }
  }
  if (nn < 1) {
    qvtog('t', 0, {R"( \%\% NumDiagBlocks problem)"}, {}, status);
    if (routine.failed()) return;
    return routine.fail("E-NumDiagBlocks problem in MA30A");
  }
  // 4. Elimination block by block; the factors go to a list and are packed from IDISP(1) at the end.
  const int room = licn - idisp[0] + 1;
  std::vector<int> factor_columns;
  std::vector<float> factor_values;
  std::vector<int> new_lenr(nn), new_lenrl(nn), new_ip(nn), new_iq(nn);
  int block = 0;
  for (int first = 0; first < nn;) {
    ++block;
    int last = first;
    while (last < nn - 1 && ip[last] >= 0) ++last;
    const int m = last - first + 1;
    std::vector<std::vector<Entry>> rows(m), lower(m);
    std::vector<std::vector<int>> column_rows(m);
    std::vector<int> column_count(m, 0);
    int active = 0;
    for (int i = 0; i < m; ++i) {
      for (int k = iptr[first + i] - 1; k < iptr[first + i + 1] - 1; ++k) {
        const int j = icn[k] - 1 - first;
        rows[i].push_back({j, a[k]});
        column_rows[j].push_back(i);
        ++column_count[j];
        ++active;
      }
    }
    std::vector<char> row_done(m, 0), column_done(m, 0);
    std::vector<int> pivot_row(m), pivot_column(m), step_of_column(m);
    std::vector<std::vector<Entry>> upper(m);
    std::vector<int> scatter(m, -1);
    int stored = static_cast<int>(factor_columns.size());
    // The active rows and columns, with their places in these lists.
    std::vector<int> active_rows(m), active_columns(m), row_place(m), column_place(m);
    for (int i = 0; i < m; ++i) active_rows[i] = active_columns[i] = row_place[i] = column_place[i] = i;
    const auto leave = [](std::vector<int>& list, std::vector<int>& place, int item) {
      const int last = list.back();
      list[place[item]] = last;
      place[last] = place[item];
      list.pop_back();
    };
    std::vector<int> row_order, row_starts, column_order, column_starts;
    std::vector<float> row_max(m, 0.0f);
    std::vector<int> row_max_step(m, -1);
    for (int step = 0; step < m; ++step) {
      // Markowitz search: the smallest (r-1)(c-1) among the entries that pass the threshold, looking at the
      // columns and rows of count 1, 2, ... in turn; once the best cost is at most len*len no entry of the
      // rows and columns not yet looked at can do better.
      by_count(active_rows, [&](int i) { return static_cast<int>(rows[i].size()); }, m, row_order, row_starts);
      by_count(active_columns, [&](int j) { return column_count[j]; }, m, column_order, column_starts);
      long best_cost = -1;
      int best_row = -1, best_entry = -1;
      const auto largest_in_row = [&](int i) {
        if (row_max_step[i] != step) {
          float largest = 0.0f;
          for (const Entry& e : rows[i]) largest = std::max(largest, std::fabs(e.value));
          row_max[i] = largest;
          row_max_step[i] = step;
        }
        return row_max[i];
      };
      const auto consider = [&](int i, int t) {
        const Entry& e = rows[i][t];
        const float largest = largest_in_row(i);
        if (!(largest > 0.0f) || e.value == 0.0f || !(std::fabs(e.value) >= u * largest)) return;
        const long cost = (static_cast<long>(rows[i].size()) - 1) * (column_count[e.column] - 1);
        if (best_cost < 0 || cost < best_cost ||
            (cost == best_cost && std::fabs(e.value) > std::fabs(rows[best_row][best_entry].value))) {
          best_cost = cost;
          best_row = i;
          best_entry = t;
        }
      };
      int searched = 0;  // rows and columns looked at since the first acceptable entry
      const auto enough = [&](long bound) {
        return best_cost >= 0 && (best_cost <= bound || ++searched >= kSearchedLines);
      };
      for (int len = 1; len <= m; ++len) {
        bool done = false;
        for (int c = column_starts[len]; c < column_starts[len + 1] && !done; ++c) {
          const int j = column_order[c];
          for (const int i : column_rows[j]) {
            if (row_done[i]) continue;
            for (int t = 0; t < static_cast<int>(rows[i].size()); ++t) {
              if (rows[i][t].column == j) consider(i, t);
            }
          }
          done = enough(static_cast<long>(len - 1) * (len - 1));
        }
        for (int r = row_starts[len]; r < row_starts[len + 1] && !done; ++r) {
          const int i = row_order[r];
          for (int t = 0; t < static_cast<int>(rows[i].size()); ++t) consider(i, t);
          done = enough(static_cast<long>(len - 1) * len);
        }
        if (done || (best_cost >= 0 && best_cost <= static_cast<long>(len) * len)) break;
      }
      // The defaults, set again before every factorisation, keep ABORT1, ABORT2 and ABORT3 on and nothing turns
      // them off: a numerically singular block and a file that runs out of room end the factorisation at once,
      // so the published ways of going on without them (IFLAG 2, -5 and -6) are not needed.
      if (best_row < 0) {
        // An active row or column without entries (a row given with none, or one whose fill-ins were all
        // dropped) makes the block structurally singular; otherwise its remaining entries are all unusable.
        bool empty = false;
        for (const int i : active_rows) empty = empty || rows[i].empty();
        for (const int j : active_columns) empty = empty || column_count[j] == 0;
        iflag = empty ? -1 : -2;
        ma30f.irank = nn - (m - step);
        if (empty && ma30e.abort1)
          ma30_line(" ERROR RETURN FROM MA30A/AD BECAUSE MATRIX IS STRUCTURALLY SINGULAR", status);
        if (!empty && ma30e.abort2)
          ma30_line(" ERROR RETURN FROM MA30A/AD BECAUSE MATRIX IS NUMERICALLY SINGULAR", status);
        routine.trace();
        return;
      }
      const int pr = best_row, pc = rows[pr][best_entry].column;
      const float pivot = rows[pr][best_entry].value;
      row_done[pr] = 1;
      column_done[pc] = 1;
      leave(active_rows, row_place, pr);
      leave(active_columns, column_place, pc);
      pivot_row[step] = pr;
      pivot_column[step] = pc;
      step_of_column[pc] = step;
      // The pivot row leaves the active part: pivot first, then the rest of its row of U.
      upper[pr].push_back({pc, pivot});
      for (const Entry& e : rows[pr]) {
        --column_count[e.column];
        if (e.column != pc) upper[pr].push_back(e);
      }
      for (const Entry& e : upper[pr]) scatter[e.column] = 0;
      active -= static_cast<int>(rows[pr].size());
      // Eliminate column pc from the other active rows.
      for (const int i : column_rows[pc]) {
        if (row_done[i]) continue;
        int at = -1;
        for (int t = 0; t < static_cast<int>(rows[i].size()); ++t)
          if (rows[i][t].column == pc) at = t;
        if (at < 0) continue;  // an entry that left the row earlier
        const float multiplier = rows[i][at].value / pivot;
        lower[i].push_back({step, multiplier});
        ++stored;
        rows[i][at] = rows[i].back();
        rows[i].pop_back();
        --column_count[pc];
        --active;
        for (int t = 0; t < static_cast<int>(rows[i].size()); ++t)
          if (scatter[rows[i][t].column] == 0) scatter[rows[i][t].column] = t + 1;
        for (std::size_t t = 1; t < upper[pr].size(); ++t) {
          const Entry& e = upper[pr][t];
          const int position = scatter[e.column];
          if (position > 0) {
            rows[i][position - 1].value -= multiplier * e.value;
          } else {
            const float fill = -multiplier * e.value;
            if (!(std::fabs(fill) >= ma30i.tol)) {
              ++ma30i.ndrop;
              continue;
            }
            rows[i].push_back({e.column, fill});
            column_rows[e.column].push_back(i);
            ++column_count[e.column];
            ++active;
          }
        }
        for (const Entry& e : rows[i])
          if (scatter[e.column] > 0) scatter[e.column] = 0;
        if (ma30i.lbig)
          for (const Entry& e : rows[i]) ma30i.big = std::max(ma30i.big, std::fabs(e.value));
      }
      for (const Entry& e : upper[pr]) scatter[e.column] = -1;
      stored += static_cast<int>(upper[pr].size());
      ma30f.minirn = std::max(ma30f.minirn, active);
      ma30f.minicn = std::max(ma30f.minicn, idisp[0] - 1 + stored + active);
      if (active > lirn) {
        iflag = -3;
        ma30_shortage("LIRN", step + 1, block, first + 1, last + 1, status);
        if (!status.failed()) {
          ma30_line(" TO CONTINUE SET LIRN TO AT LEAST " + right_aligned(ma30f.minirn, 8), status);
        }
        routine.trace();
        return;
      }
      if (stored + active > room && ma30e.abort3) {
        iflag = -4;
        ma30_shortage("LICN", step + 1, block, first + 1, last + 1, status);
        routine.trace();
        return;
      }
    }
    // The factors of the block in pivot order.
    for (int step = 0; step < m; ++step) {
      const int pr = pivot_row[step], p = first + step;
      for (const Entry& e : lower[pr]) {
        factor_columns.push_back(first + e.column + 1);
        factor_values.push_back(e.value);
      }
      for (const Entry& e : upper[pr]) {
        factor_columns.push_back(first + step_of_column[e.column] + 1);
        factor_values.push_back(e.value);
      }
      new_lenrl[p] = static_cast<int>(lower[pr].size());
      new_lenr[p] = new_lenrl[p] + static_cast<int>(upper[pr].size());
      new_ip[p] = std::abs(ip[first + pr]);
      new_iq[p] = iq[first + pivot_column[step]];
    }
    if (last < nn - 1 || ip[last] < 0) new_ip[last] = -new_ip[last];
    first = last + 1;
  }
  const int total = static_cast<int>(factor_columns.size());
  // With ABORT3 off the steps above go on past a shortage of LICN; the factors are still never written past
  // the end of A and ICN.
  if (total > room) {
    iflag = -4;
    ma30_shortage("LICN", nn, block, 1, nn, status);
    routine.trace();
    return;
  }
  for (int k = 0; k < total; ++k) {
    icn[idisp[0] - 1 + k] = factor_columns[k];
    a[idisp[0] - 1 + k] = factor_values[k];
  }
  idisp[1] = idisp[0] + total - 1;
  ma30f.minicn = std::max(ma30f.minicn, idisp[0] - 1 + total);
  for (int p = 0; p < nn; ++p) {
    lenr[p] = new_lenr[p];
    lenrl[p] = new_lenrl[p];
    ip[p] = new_ip[p];
    iq[p] = new_iq[p];
  }
}

}  // namespace

void ma30ax(int nn, std::span<int> icn, std::span<float> a, int licn, std::span<int> lenr, std::span<int> lenrl,
            int* idisp, std::span<int> ip, std::span<int> iq, int lirn, float u, int& iflag, Status& status) {
  const Routine routine("MA30AX", status);
  // Each block is eliminated in rows and columns held in vectors of their own, and its factors gathered in a
  // list before they are packed: memory refused for any of them is this routine's allocation failure,
  // reported with its trace.
  with_work_arrays(routine, [&] {
    factorise_blocks(routine, nn, icn, a, licn, lenr, lenrl, idisp, ip, iq, lirn, u, iflag, status);
  });
}

void ma28c(int n, std::span<const float> a, int licn, std::span<const int> icn, std::span<const int> ikeep,
           std::span<float> rhs, std::span<float> w, int mtype) {
  (void)licn;
  (void)mtype;  // only A x = b
  std::span<const int> lenr = ikeep.subspan(0, n), ip = ikeep.subspan(n, n), iq = ikeep.subspan(2 * n, n);
  std::span<const int> lenrl = ikeep.subspan(3 * n, n), lenoff = ikeep.subspan(4 * n, n);
  for (int p = 0; p < n; ++p) w[p] = rhs[std::abs(ip[p]) - 1];
  const bool split = lenoff[0] >= 0;
  int off = 0, diag = ma28g.idisp[0] - 1;
  for (int first = 0; first < n;) {
    int last = first;
    while (last < n - 1 && ip[last] >= 0) ++last;
    std::vector<int> start(static_cast<std::size_t>(last - first) + 1);
    for (int p = first; p <= last; ++p) {
      if (split)
        for (int t = 0; t < lenoff[p]; ++t, ++off) w[p] -= a[off] * rhs[icn[off] - 1];
      start[p - first] = diag;
      for (int t = diag; t < diag + lenrl[p]; ++t) w[p] -= a[t] * w[icn[t] - 1];
      diag += lenr[p];
    }
    for (int p = last; p >= first; --p) {
      const int s = start[p - first] + lenrl[p];
      float value = w[p];
      for (int t = s + 1; t < start[p - first] + lenr[p]; ++t) value -= a[t] * w[icn[t] - 1];
      w[p] = value / a[s];
      rhs[iq[p] - 1] = w[p];
    }
    first = last + 1;
  }
}

}  // namespace yarv
