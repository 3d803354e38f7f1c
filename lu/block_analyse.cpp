// ma50ag: the pivot sequence of one diagonal block, by the Markowitz criterion with threshold pivoting, in a
// slice of the LHS store that may be enlarged between a pause and its resumption.
//
// The column file (A, IRN) holds the active part of each active column from IQ(J) on, LENC(J) long; the row
// file (JCN) the column indices of each active row from IP(I) on, LENR(I) long. An ordered column has
// LENC(J) = -(its position), an ordered row LENR(I) = -(its position). Before a pivot step changes anything,
// it works out how much room the step can need at most; when the slice cannot give that (after compressing,
// where the option allows), the block pauses with nothing changed and the step is done in full on resumption.
// Where columns and rows are placed does not depend on the length of the slice, so the pivot sequence does
// not depend on how often the block paused.
#include <algorithm>
#include <cblas.h>
#include <cmath>
#include <cstdio>

#include "frame/common/zgdebg.h"
#include "lu/keep_layout.h"
#include "lu/lu.h"
#include "lu/reports.h"

namespace yarv {

using lu::From1;

namespace {

// The work arrays inside the caller's work span (5*M + 4*N integers).
struct AnalyseWork {
  From1<int> jfirst, lenr, lastr, nextr, mark;  // M each
  From1<int> ifirst, lenc, lastc, nextc;        // N each
  AnalyseWork(std::span<int> w, int m, int n)
      : jfirst(w.data()), lenr(w.data() + m), lastr(w.data() + 2 * m), nextr(w.data() + 3 * m),
        mark(w.data() + 4 * m), ifirst(w.data() + 5 * m), lenc(w.data() + 5 * m + n),
        lastc(w.data() + 5 * m + 2 * n), nextc(w.data() + 5 * m + 3 * n) {}
};

// The scalars of the elimination, which a pause keeps in HoldInt50A.
struct Elimination {
  int nord = 0;      // columns ordered
  int mord = 0;      // rows ordered as pivot rows
  int bottom = 0;    // the last row position not yet given to an empty row
  int dispc = 0;     // next free position of the column file
  int dispr = 0;     // next free position of the row file
  int nea = 0;       // entries of the active submatrix
  int pivot_row = 0;
  int pivot_col = 0;
  int packed = 0;    // entries of the packed factors so far
  int resume_kind = 0;
  int given = 1;     // with the column order given: the next entry of it

  void save(HoldInt50A& h) const {
    h[1] = nord, h[2] = mord, h[3] = bottom, h[4] = dispc, h[5] = dispr, h[6] = nea;
    h[7] = pivot_row, h[8] = pivot_col, h[9] = packed, h[10] = given;
    h[27] = h[30] = h[31] = h[35] = h[48] = 0;
  }
  void restore(const HoldInt50A& h) {
    nord = h[1], mord = h[2], bottom = h[3], dispc = h[4], dispr = h[5], nea = h[6];
    pivot_row = h[7], pivot_col = h[8], packed = h[9], given = h[10];
  }
};

class BlockAnalyse {
 public:
  BlockAnalyse(int m, int n, int la, std::span<float> a, std::span<int> irn, std::span<int> jcn, std::span<int> iq,
               std::span<int> ip, std::span<int> work, const Routine& routine)
      : m_(m), n_(n), la_(la), a_(a), irn_(irn), jcn_(jcn), iq_(iq), ip_(ip), w_(work, m, n), routine_(routine) {}

  int m_, n_, la_;
  From1<float> a_;
  From1<int> irn_, jcn_, iq_, ip_;
  AnalyseWork w_;
  const Routine& routine_;
  Elimination e_;
  bool row_lists_ = false;
  bool column_lists_ = true;
  // Columns from this one on are held back (ICNTL(6)): none of them is a pivot, and none is ordered as empty,
  // while another column is left; n_ + 1 when none is.
  int reserved_from_ = 0;

  bool deferred(int j) const { return j >= reserved_from_ && e_.nord < reserved_from_ - 1; }

  // ---- the count lists ----
  void column_in(int j) {
    if (!column_lists_) return void(w_.nextc[j] = 0);
    const int count = w_.lenc[j];
    w_.lastc[j] = 0;
    w_.nextc[j] = w_.jfirst[count];
    if (w_.jfirst[count] > 0) w_.lastc[w_.jfirst[count]] = j;
    w_.jfirst[count] = j;
  }
  void column_out(int j) {
    if (!column_lists_) return;
    const int count = w_.lenc[j];
    if (w_.lastc[j] > 0) {
      w_.nextc[w_.lastc[j]] = w_.nextc[j];
    } else {
      w_.jfirst[count] = w_.nextc[j];
    }
    if (w_.nextc[j] > 0) w_.lastc[w_.nextc[j]] = w_.lastc[j];
  }
  void row_in(int i) {
    if (!row_lists_) return;
    const int count = w_.lenr[i];
    w_.lastr[i] = 0;
    w_.nextr[i] = w_.ifirst[count];
    if (w_.ifirst[count] > 0) w_.lastr[w_.ifirst[count]] = i;
    w_.ifirst[count] = i;
  }
  void row_out(int i) {
    if (!row_lists_) return;
    const int count = w_.lenr[i];
    if (w_.lastr[i] > 0) {
      w_.nextr[w_.lastr[i]] = w_.nextr[i];
    } else {
      w_.ifirst[count] = w_.nextr[i];
    }
    if (w_.nextr[i] > 0) w_.lastr[w_.nextr[i]] = w_.lastr[i];
  }

  // Orders an active column or row that has become empty: columns at the front, rows at the back.
  void order_empty_column(int j) {
    if (deferred(j)) return;  // it follows the others at the end
    w_.lenc[j] = -(++e_.nord);
  }
  void order_empty_row(int i) { w_.lenr[i] = -(e_.bottom--); }

  // Removes column j from the row file entry of row i.
  void drop_from_row(int i, int j) {
    const int start = ip_[i];
    const int last = start + w_.lenr[i] - 1;
    for (int p = start; p <= last; ++p) {
      if (jcn_[p] == j) {
        jcn_[p] = jcn_[last];
        --w_.lenr[i];
        return;
      }
    }
  }

  // ---- compression (the MA50D of this system) ----
  void compress_columns() {
    for (int j = 1; j <= n_; ++j) {
      if (w_.lenc[j] <= 0) continue;
      const int start = iq_[j];
      iq_[j] = irn_[start];
      irn_[start] = -j;
    }
    int d = 1;
    for (int p = 1; p < e_.dispc; ++p) {
      if (irn_[p] >= 0) continue;
      const int j = -irn_[p];
      irn_[p] = iq_[j];
      iq_[j] = d;
      for (int q = 0; q < w_.lenc[j]; ++q) {
        a_[d + q] = a_[p + q];
        irn_[d + q] = irn_[p + q];
      }
      d += w_.lenc[j];
      p += w_.lenc[j] - 1;
    }
    e_.dispc = d;
  }
  void compress_rows() {
    for (int i = 1; i <= m_; ++i) {
      if (w_.lenr[i] <= 0) continue;
      const int start = ip_[i];
      ip_[i] = jcn_[start];
      jcn_[start] = -i;
    }
    int d = 1;
    for (int p = 1; p < e_.dispr; ++p) {
      if (jcn_[p] >= 0) continue;
      const int i = -jcn_[p];
      jcn_[p] = ip_[i];
      ip_[i] = d;
      for (int q = 0; q < w_.lenr[i]; ++q) jcn_[d + q] = jcn_[p + q];
      d += w_.lenr[i];
      p += w_.lenr[i] - 1;
    }
    e_.dispr = d;
  }

  // The most that the step with pivot (r, c) can need of each file: every column of the pivot row moved to the
  // end with all the fill it can take, and likewise every row of the pivot column.
  std::int64_t column_room(int r, int c) const {
    const int lc = w_.lenc[c];
    std::int64_t need = static_cast<std::int64_t>(e_.dispc) - 1;
    if (lc <= 2) return need;
    for (int p = ip_[r]; p < ip_[r] + w_.lenr[r]; ++p) {
      const int j = jcn_[p];
      if (j != c) need += static_cast<std::int64_t>(w_.lenc[j]) + lc - 2;
    }
    return need;
  }
  std::int64_t row_room(int r, int c) const {
    const int lr = w_.lenr[r];
    std::int64_t need = static_cast<std::int64_t>(e_.dispr) - 1;
    if (lr <= 2) return need;
    for (int p = iq_[c]; p < iq_[c] + w_.lenc[c]; ++p) {
      const int i = irn_[p];
      if (i != r) need += static_cast<std::int64_t>(w_.lenr[i]) + lr - 2;
    }
    return need;
  }

  // ---- one pivot step (room assured) ----
  void eliminate(int r, int c, std::span<int> info, float& rinfo) {
    const int lc = w_.lenc[c];
    const int lr = w_.lenr[r];
    rinfo += 2.0f * static_cast<float>(lc - 1) * static_cast<float>(lr - 1) + static_cast<float>(lr);
    e_.packed += lc + lr - 1;
    // Out of the count lists: the pivot column, the rows of the pivot column, the columns of the pivot row.
    column_out(c);
    for (int p = iq_[c]; p < iq_[c] + lc; ++p) row_out(irn_[p]);
    for (int p = ip_[r]; p < ip_[r] + lr; ++p) {
      if (jcn_[p] != c) column_out(jcn_[p]);
    }
    // The pivot, and the rows of the pivot column marked with their place in it.
    float pivot = 0.0f;
    for (int p = iq_[c]; p < iq_[c] + lc; ++p) {
      if (irn_[p] == r) {
        pivot = a_[p];
      } else {
        w_.mark[irn_[p]] = p;
      }
    }
    int fills = 0;
    // ---- the columns of the pivot row ----
    for (int pr = ip_[r]; pr < ip_[r] + lr; ++pr) {
      const int j = jcn_[pr];
      if (j == c) continue;
      int start = iq_[j];
      int len = w_.lenc[j];
      float arj = 0.0f;
      for (int p = start; p < start + len; ++p) {
        if (irn_[p] == r) {
          arj = a_[p];
          a_[p] = a_[start + len - 1];
          irn_[p] = irn_[start + len - 1];
          --len;
          break;
        }
      }
      const float multiplier = arj / pivot;
      int found = 0;
      for (int p = start; p < start + len; ++p) {
        const int i = irn_[p];
        if (w_.mark[i] > 0) {
          a_[p] -= multiplier * a_[w_.mark[i]];
          w_.mark[i] = -w_.mark[i];
          ++found;
        }
      }
      const int column_fills = lc - 1 - found;
      if (column_fills > 0) {
        const int capacity = w_.lenc[j];
        if (len + column_fills > capacity) {
          if (start + capacity == e_.dispc) {
            e_.dispc = start + len + column_fills;
          } else {
            for (int q = 0; q < len; ++q) {
              a_[e_.dispc + q] = a_[start + q];
              irn_[e_.dispc + q] = irn_[start + q];
            }
            start = e_.dispc;
            iq_[j] = start;
            e_.dispc += len + column_fills;
          }
        }
        for (int p = iq_[c]; p < iq_[c] + lc; ++p) {
          const int i = irn_[p];
          if (i == r || w_.mark[i] < 0) continue;
          a_[start + len] = -multiplier * a_[p];
          irn_[start + len] = i;
          ++len;
        }
        fills += column_fills;
      }
      for (int p = iq_[c]; p < iq_[c] + lc; ++p) {
        const int i = irn_[p];
        if (w_.mark[i] < 0) w_.mark[i] = -w_.mark[i];
      }
      w_.lenc[j] = len;
    }
    // ---- the rows of the pivot column ----
    for (int pr = ip_[r]; pr < ip_[r] + lr; ++pr) {
      if (jcn_[pr] != c) w_.nextc[jcn_[pr]] = -1;  // out of the lists, so free to mark with
    }
    for (int pc = iq_[c]; pc < iq_[c] + lc; ++pc) {
      const int i = irn_[pc];
      if (i == r) continue;
      w_.mark[i] = 0;
      int start = ip_[i];
      int len = w_.lenr[i];
      int found = 0;
      for (int p = start; p < start + len; ++p) {
        const int j = jcn_[p];
        if (j == c) {
          jcn_[p] = jcn_[start + len - 1];
          --len;
          --p;
        } else if (w_.nextc[j] == -1) {
          w_.nextc[j] = -2;
          ++found;
        }
      }
      const int row_fills = lr - 1 - found;
      if (row_fills > 0) {
        const int capacity = w_.lenr[i];
        if (len + row_fills > capacity) {
          if (start + capacity == e_.dispr) {
            e_.dispr = start + len + row_fills;
          } else {
            for (int q = 0; q < len; ++q) jcn_[e_.dispr + q] = jcn_[start + q];
            start = e_.dispr;
            ip_[i] = start;
            e_.dispr += len + row_fills;
          }
        }
        for (int p = ip_[r]; p < ip_[r] + lr; ++p) {
          const int j = jcn_[p];
          if (j == c || w_.nextc[j] == -2) continue;
          jcn_[start + len++] = j;
        }
      }
      for (int p = ip_[r]; p < ip_[r] + lr; ++p) {
        if (jcn_[p] != c) w_.nextc[jcn_[p]] = -1;
      }
      w_.lenr[i] = len;
    }
    e_.nea += fills - (lc + lr - 1);
    // ---- the pivot's positions; the changed columns and rows back into the lists ----
    w_.lenc[c] = -(++e_.nord);
    w_.lenr[r] = -(++e_.mord);
    for (int pr = ip_[r]; pr < ip_[r] + lr; ++pr) {
      const int j = jcn_[pr];
      if (j == c) continue;
      w_.nextc[j] = 0;
      if (w_.lenc[j] == 0) {
        order_empty_column(j);
      } else {
        column_in(j);
      }
    }
    for (int pc = iq_[c]; pc < iq_[c] + lc; ++pc) {
      const int i = irn_[pc];
      if (i == r) continue;
      if (w_.lenr[i] == 0) {
        order_empty_row(i);
      } else {
        row_in(i);
      }
    }
    (void)info;
  }

  // Orders column j as null (no pivot row): it leaves its rows.
  void order_null_column(int j) {
    column_out(j);
    for (int p = iq_[j]; p < iq_[j] + w_.lenc[j]; ++p) {
      const int i = irn_[p];
      row_out(i);
      drop_from_row(i, j);
      if (w_.lenr[i] == 0) {
        order_empty_row(i);
      } else {
        row_in(i);
      }
    }
    e_.nea -= w_.lenc[j];
    order_empty_column(j);
  }
};

}  // namespace

void ma50ag(int m, int n, int ne, int la, std::span<float> a, std::span<int> irn, std::span<int> jcn,
            std::span<int> iq, std::span<const float> cntl, std::span<const int> icntl, std::span<int> ip, int& np,
            std::span<int> work, std::span<int> info, float& rinfo, std::span<const bool> debg, HoldInt50A& hold,
            HoldReal50A& holdreal, std::string_view compress_option, int compress_turned_on,
            float& cpu_for_compressions, Status& status) {
  const Routine routine("MA50AG", status);
  if (lu::flag(debg, 136)) {
    qvto("Called MA50AG. C/R to continue", status);
    if (routine.failed()) return;
    qvincs(status);
    if (routine.failed()) return;
  }
  const int state = hold[0];
  if (state < 0 || state > 2) return routine.internal_error("E-Unexpected value of HoldInt50A(1)");
  if (work.size() < 5 * static_cast<std::size_t>(m) + 4 * static_cast<std::size_t>(n) ||
      a.size() < static_cast<std::size_t>(std::max(la, 0)) || irn.size() < a.size() || jcn.size() < a.size()) {
    return routine.internal_error("E-Work arrays of MA50AG too short");
  }
  BlockAnalyse b(m, n, la, a, irn, jcn, iq, ip, work, routine);
  AnalyseWork& w = b.w_;
  Elimination& e = b.e_;
  const float u = std::clamp(cntl[1], 0.0f, 1.0f);
  const float small = cntl[3];
  const int pivoting = icntl[6];
  b.row_lists_ = icntl[3] <= 0 && pivoting != 2;
  b.column_lists_ = pivoting != 2;
  const int search_limit = icntl[3] > 0 ? icntl[3] : n;
  // With the column order given, the columns held back are the last of it already.
  b.reserved_from_ = icntl[5] > 0 && icntl[5] < n && pivoting != 2 ? n - icntl[5] + 1 : n + 1;
  const std::string_view option = trimmed(compress_option);

  if (state == 0) {
    // ---- start of the block ----
    for (int k = 0; k < 7; ++k) info[k] = 0;
    info[2] = info[3] = ne;
    rinfo = 0.0f;
    if (m < 1 || n < 1) return void(info[0] = -1);
    if (ne < 1) return void(info[0] = -2);
    if (la < ne) return void(info[0] = -3);
    if (pivoting == 2 && icntl[3] != 1) return void(info[0] = -6);
    // With the column order given, it stands in IFIRST and is kept.
    std::fill(work.begin(), work.begin() + 5 * static_cast<std::size_t>(m), 0);
    if (pivoting != 2) std::fill(work.begin() + 5 * static_cast<std::size_t>(m), work.begin() + 5 * static_cast<std::size_t>(m) + n, 0);
    std::fill(work.begin() + 5 * static_cast<std::size_t>(m) + n,
              work.begin() + 5 * static_cast<std::size_t>(m) + 4 * static_cast<std::size_t>(n), 0);
    if (pivoting == 2) {
      for (int i = 1; i <= m; ++i) w.nextr[i] = ip[i - 1];  // the row preference
    }
    // Column lengths from the starts; entries below the drop tolerance go at once.
    const From1<int> iqv(iq);
    for (int j = 1; j <= n; ++j) w.lenc[j] = (j < n ? iqv[j + 1] : ne + 1) - iqv[j];
    if (cntl[2] > 0.0f) {
      for (int j = 1; j <= n; ++j) {
        int kept = 0;
        for (int p = iqv[j]; p < iqv[j] + w.lenc[j]; ++p) {
          if (std::fabs(a[p - 1]) < cntl[2]) {
            ++info[5];
            continue;
          }
          a[iqv[j] + kept - 1] = a[p - 1];
          irn[iqv[j] + kept - 1] = irn[p - 1];
          ++kept;
        }
        w.lenc[j] = kept;
      }
    }
    // The row file, with duplicates refused.
    const From1<int> ipv(ip);
    for (int j = 1; j <= n; ++j) {
      for (int p = iqv[j]; p < iqv[j] + w.lenc[j]; ++p) {
        const int i = irn[p - 1];
        if (w.mark[i] == j) return void(info[0] = -4);
        w.mark[i] = j;
        ++w.lenr[i];
      }
    }
    int next = 1;
    for (int i = 1; i <= m; ++i) {
      ipv[i] = next;
      next += w.lenr[i];
      w.lenr[i] = 0;
      w.mark[i] = 0;
    }
    for (int j = 1; j <= n; ++j) {
      for (int p = iqv[j]; p < iqv[j] + w.lenc[j]; ++p) {
        const int i = irn[p - 1];
        jcn[ipv[i] + w.lenr[i] - 1] = j;
        ++w.lenr[i];
      }
    }
    e.dispc = ne + 1;
    e.dispr = next;
    e.bottom = m;
    e.nea = 0;
    for (int j = 1; j <= n; ++j) e.nea += w.lenc[j];
    for (int i = 1; i <= m; ++i) {
      if (w.lenr[i] == 0) {
        b.order_empty_row(i);
      } else {
        b.row_in(i);
      }
    }
    for (int j = 1; j <= n; ++j) {
      if (w.lenc[j] == 0) {
        b.order_empty_column(j);
      } else {
        b.column_in(j);
      }
    }
  } else {
    // ---- resumption: the step that paused is done in full ----
    info[0] = 0;
    e.restore(hold);
    hold[0] = 0;
    const std::int64_t wanted = hold[56];
    if (la < wanted && compress_turned_on == 0) {
      return routine.internal_error(state == 1 ? "E-Reallocation does not solve col problem"
                                               : "E-Reallocation does not solve row problem");
    }
    e.resume_kind = state;
  }

  const std::string_view compiler = qvccmp();
  const int row_limit = compiler == "IF64" || compiler == "GF64" ? 45000 : 10000;
  const float density = std::min(cntl[0], 1.0f);

  // ---- the pivot steps ----
  while (e.nord < n && e.mord < m) {
    // A stop signal ends a long analysis here; the run leaves through its fatal exit.
    if (stop_signal_pending()) return stop_for_signal(routine);
    int r = 0;
    int c = 0;
    if (e.resume_kind != 0) {
      r = e.pivot_row;
      c = e.pivot_col;
      e.resume_kind = 0;
    } else {
      const int k = e.nord + 1;
      if (lu::flag(debg, 122)) {
        std::printf("%s [MA50AG. Finding pivot number %9d in block of size %9d.]\n", k == 1 ? " " : "+", k, n);
        std::fflush(stdout);
      }
      const float remaining = static_cast<float>(n - e.nord) * static_cast<float>(m - e.mord);
      if (static_cast<float>(e.nea) >= density * remaining && m - e.mord <= row_limit) break;
      if (pivoting == 2) {
        // The next column of the given order; the acceptable row that is preferred.
        // Columns that became empty were ordered already.
        while (e.given <= n && w.ifirst[e.given] >= 1 && w.ifirst[e.given] <= n && w.lenc[w.ifirst[e.given]] < 0) {
          ++e.given;
        }
        c = e.given <= n ? w.ifirst[e.given] : 0;
        if (c < 1 || c > n) return void(info[0] = -5);
        ++e.given;
        const int start = b.iq_[c];
        const int len = w.lenc[c];
        const float largest = std::fabs(a[start - 1 + cblas_isamax(len, a.data() + start - 1, 1)]);
        if (!(largest > small)) {
          b.order_null_column(c);
          continue;
        }
        const float threshold = std::max(u * largest, small);
        for (int p = start; p < start + len; ++p) {
          const int i = b.irn_[p];
          if (std::fabs(b.a_[p]) >= threshold && (r == 0 || w.nextr[i] < w.nextr[r])) r = i;
        }
      } else {
        // Markowitz search by increasing count.
        std::int64_t best_cost = -1;
        float best_ratio = 0.0f;
        int examined = 0;
        bool restart = false;
        for (int count = 1; count <= std::max(m, n) && !restart; ++count) {
          if (count <= m) {
            for (int j = w.jfirst[count]; j > 0; j = w.nextc[j]) {
              if (b.deferred(j)) continue;
              const int start = b.iq_[j];
              if (start <= 0) return routine.internal_error("E-Expect IQ(J) positive here");
              const int len = w.lenc[j];
              const float largest = std::fabs(a[start - 1 + cblas_isamax(len, a.data() + start - 1, 1)]);
              if (!(largest > small)) {
                b.order_null_column(j);
                restart = true;
                break;
              }
              const float threshold = std::max(u * largest, small);
              bool candidate = false;
              for (int p = start; p < start + len; ++p) {
                const int i = b.irn_[p];
                const float value = std::fabs(b.a_[p]);
                if (value < threshold || (pivoting == 1 && i != j)) continue;
                candidate = true;
                const std::int64_t cost = static_cast<std::int64_t>(w.lenr[i] - 1) * (count - 1);
                const float ratio = value / largest;
                if (best_cost < 0 || cost < best_cost || (cost == best_cost && ratio > best_ratio)) {
                  best_cost = cost, best_ratio = ratio, r = i, c = j;
                }
              }
              if (candidate) ++examined;
              if (best_cost >= 0 && best_cost <= static_cast<std::int64_t>(count - 1) * (count - 1)) break;
              if (!b.row_lists_ && best_cost >= 0 && examined >= search_limit) break;
            }
            if (restart) break;
            if (best_cost >= 0 && best_cost <= static_cast<std::int64_t>(count - 1) * (count - 1)) break;
            if (!b.row_lists_ && best_cost >= 0 && examined >= search_limit) break;
          }
          if (b.row_lists_ && count <= n) {
            bool done = false;
            for (int i = w.ifirst[count]; i > 0 && !done; i = w.nextr[i]) {
              for (int q = b.ip_[i]; q < b.ip_[i] + w.lenr[i]; ++q) {
                const int j = b.jcn_[q];
                if (b.deferred(j)) continue;
                const int start = b.iq_[j];
                const int len = w.lenc[j];
                float largest = 0.0f;
                float value = 0.0f;
                for (int p = start; p < start + len; ++p) {
                  largest = std::max(largest, std::fabs(b.a_[p]));
                  if (b.irn_[p] == i) value = std::fabs(b.a_[p]);
                }
                if (!(largest > small) || value < std::max(u * largest, small)) continue;
                if (pivoting == 1 && i != j) continue;
                const std::int64_t cost = static_cast<std::int64_t>(count - 1) * (len - 1);
                const float ratio = value / largest;
                if (best_cost < 0 || cost < best_cost || (cost == best_cost && ratio > best_ratio)) {
                  best_cost = cost, best_ratio = ratio, r = i, c = j;
                }
              }
              if (best_cost >= 0 && best_cost <= static_cast<std::int64_t>(count) * (count - 1)) done = true;
            }
            if (done) break;
          }
        }
        if (restart) continue;
        if (best_cost < 0) {
          if (pivoting == 1) {
            info[0] += 2;
            qvto2(" [Information from %t: no suitable diagonal pivot found,",
                  R"(\n   so switched to full matrix processing. INFO(1)=%i.)", "MA50AG", "", info[0], 0, status);
            qvto2("  Full submatrix has %i rows in a %t block with %i rows.]", R"(\x)", "diagonal", "",
                  m - e.mord, m, status);
            if (routine.failed()) return;
          }
          break;
        }
      }
      e.pivot_row = r;
      e.pivot_col = c;
    }

    // ---- room for the step: compress where allowed, else pause ----
    for (int file = 1; file <= 2; ++file) {
      std::int64_t need = file == 1 ? b.column_room(r, c) : b.row_room(r, c);
      if (need <= la) {
        info[2] = static_cast<int>(std::max<std::int64_t>(info[2], need));
        continue;
      }
      ++info[1];
      const bool compress = option == "yes" || (option == "few" && info[1] < 6);
      if (compress) {
        if (lu::flag(debg, 121) && compress_turned_on != 0) {
          qvto("  [Suppressing next compression - DEBG(121) is set.]", status);
          if (routine.failed()) return;
        } else {
          const float before = qvcpu();
          if (file == 1) {
            b.compress_columns();
          } else {
            b.compress_rows();
          }
          cpu_for_compressions += qvcpu() - before;
          need = file == 1 ? b.column_room(r, c) : b.row_room(r, c);
        }
      }
      info[2] = static_cast<int>(std::min(std::max<std::int64_t>(info[2], need), lu::max_index));
      if (need <= la) continue;
      if (lu::flag(debg, 109)) return void(info[0] = -3);
      if (need > lu::max_index) {
        lu::report_needed_size_overflow(routine);
        if (file == 1) {
          routine.say(" [The three integers summed were DISPC=%i, LENC(J)=%i and", " IFILL=%r.]", e.dispc, w.lenc[c],
                      static_cast<float>(need - e.dispc));
        } else {
          qvto2(" [The two integers added were DISPR=%i and LENR(I)=%i.]", R"(\x)", "", "", e.dispr, w.lenr[r],
                status);
        }
        if (routine.failed()) return;
        return routine.fail("E-MinMMNZ too large");
      }
      hold = {};
      hold[0] = file;
      e.save(hold);
      hold[56] = static_cast<int>(need);
      holdreal = {};
      holdreal[0] = u;
      info[0] = 11;
      return;
    }
    b.eliminate(r, c, info, rinfo);
  }

  // ---- the full part and the orders ----
  int active_rows = 0;
  int active_cols = 0;
  for (int i = 1; i <= m; ++i) active_rows += w.lenr[i] > 0 ? 1 : 0;
  for (int j = 1; j <= n; ++j) active_cols += w.lenc[j] > 0 ? 1 : 0;
  const std::int64_t mf = m - e.mord;
  const std::int64_t nf = n - e.nord;
  info[4] = e.mord + std::min(active_rows, active_cols);
  for (std::int64_t t = 1; t <= std::min(mf, nf); ++t) {
    rinfo += static_cast<float>((mf - t + 1) + 2 * (mf - t) * (nf - t));
  }
  np = e.nord;
  std::int64_t info4 = static_cast<std::int64_t>(e.packed) + std::max(mf * nf, mf + nf) + 2 * static_cast<std::int64_t>(m) + 2;
  if (mf > 46339) {
    qvto2(R"(\n \%\%WARNING. May have integer overflow calculating INFO(4))", R"(\n     since M-MORD=%i in routine %t.)",
          "MA50AG", "", mf, 0, status);
    if (routine.failed()) return;
    count_warning();
    status = "W-May have integer overflow calculating INFO(4) in MA50AG";
  }
  info[3] = static_cast<int>(std::min(info4, lu::max_index));
  info[6] = static_cast<int>(mf);
  // Columns not ordered follow the ordered ones in their own order, rows likewise before the empty rows.
  int next_col = e.nord;
  for (int j = 1; j <= n; ++j) {
    if (w.lenc[j] >= 0) w.lenc[j] = -(++next_col);
  }
  int next_row = e.mord;
  for (int i = 1; i <= m; ++i) {
    if (w.lenr[i] >= 0) w.lenr[i] = -(++next_row);
  }
  for (int j = 1; j <= n; ++j) iq[-w.lenc[j] - 1] = j;
  for (int i = 1; i <= m; ++i) ip[i - 1] = -w.lenr[i];
  if (info[4] < std::min(m, n)) info[0] += 1;
}

}  // namespace yarv
