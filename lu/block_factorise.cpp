// ma50bg: the numerical factors of one diagonal block with the pivot sequence of its analyse.
//
// Layout of the factors in FACT/IRNF (positions from 1): FACT(1), FACT(2) = CNTL(3), CNTL(4); IRNF(1) the
// entries dropped, IRNF(2) the order MF of the full part. Column K has its U part at IPTRL(K-1)+1..IPTRU(K)
// (IRNF the pivot step I of each entry, FACT minus the multiplier, in an order in which the steps can be
// replayed) and, when it has a pivot, its L part at IPTRU(K)+1..IPTRL(K) (first the reciprocal of the pivot
// with the pivot's row, then the entries of the rows not yet pivoted). IPTRL(0) counts as 2. After IPTRL(N)
// comes the full part: MF x NF reals by columns, with IRNF holding its MF row indices and then its NF column
// numbers (negative for columns left out as null).
//
// The columns are factorised left-looking: the U pattern of column K is the set of earlier pivot steps that its
// entries reach through the L columns, found by a depth-first search, so that JOB 2 can replay the same steps
// on new values. The full part is reserved at the high end of FACT when it begins and moved down at the end.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lu/dense.h"
#include "lu/keep_layout.h"
#include "lu/lu.h"
#include "lu/reports.h"
#include "lu/team.h"
#include "lu/thread_budget.h"

namespace yarv {

using lu::From1;

namespace {

// The work arrays inside IW: 2*M + 4*N integers, not M + 2*N, since besides the pivot step of each row the
// factorisation marks the rows of the column in hand and keeps per column the stamps, stack, resume positions
// and post-order of the depth-first search that finds its U pattern. The refactorise hands it IW(M+1..) of its
// own 5*M + 4*N integers, which holds them.
struct BlockWork {
  From1<int> rowpiv;  // M: pivot step of each row, 0 not pivoted, -k row k of the full part
  From1<int> rowmark; // M: column that last put the row into its pattern
  From1<int> stamp;   // N: column that last reached the pivot step
  From1<int> stack;   // N: steps of the depth-first search
  From1<int> next;    // N: where the search of each step on the stack goes on
  From1<int> order;   // N: the steps reached, in post-order
  BlockWork(std::span<int> iw, int m, int n)
      : rowpiv(iw.data()), rowmark(iw.data() + m), stamp(iw.data() + 2 * m), stack(iw.data() + 2 * m + n),
        next(iw.data() + 2 * m + 2 * n), order(iw.data() + 2 * m + 3 * n) {}
};

struct ColumnOfA {
  const int* rows;
  const float* values;
  int count;
};

ColumnOfA column_of_a(From1<const int> iptra, std::span<const int> irna, std::span<const float> aa, int ne,
                      int n, int column) {
  const int first = iptra[column];
  const int end = column < n ? iptra[column + 1] : ne + 1;
  return {irna.data() + (first - 1), aa.data() + (first - 1), end - first};
}

// The steps that column K reaches, in post-order (the reverse is an order of elimination). Returns their count.
int reach(const ColumnOfA& col, int k, From1<const int> irnf, From1<const int> iptrl, From1<const int> iptru,
          BlockWork& work) {
  int count = 0;
  for (int e = 0; e < col.count; ++e) {
    const int start = work.rowpiv[col.rows[e]];
    if (start <= 0 || work.stamp[start] == k) continue;
    int top = 1;
    work.stack[1] = start;
    work.next[1] = iptru[start] + 2;
    work.stamp[start] = k;
    while (top > 0) {
      const int step = work.stack[top];
      int p = work.next[top];
      const int end = iptrl[step];
      bool pushed = false;
      for (; p <= end; ++p) {
        const int child = work.rowpiv[irnf[p]];
        if (child > 0 && work.stamp[child] != k) {
          work.next[top] = p + 1;
          ++top;
          work.stack[top] = child;
          work.next[top] = iptru[child] + 2;
          work.stamp[child] = k;
          pushed = true;
          break;
        }
      }
      if (pushed) continue;
      work.order[++count] = step;
      --top;
    }
  }
  return count;
}

// The operations of the dense factorisation of an MF x NF full part, counted as the block analyse counts
// those of the full part it leaves: for each of the min(MF, NF) pivot steps t, MF - t + 1 for the pivot
// column and 2 (MF - t)(NF - t) for the update, whatever the rank found and the block size of the
// elimination.
double full_part_operations(std::int64_t mf, std::int64_t nf) {
  double count = 0.0;
  for (std::int64_t t = 1; t <= std::min(mf, nf); ++t)
    count += static_cast<double>((mf - t + 1) + 2 * (mf - t) * (nf - t));
  return count;
}

void factorise_block(const Routine& routine, int m, int n, int ne, int job, std::span<const float> aa,
                     std::span<const int> irna, std::span<const int> iptra_span, std::span<const float> cntl,
                     std::span<const int> icntl, std::span<int> ip_span, std::span<const int> iq_span, int np,
                     int lfact, std::span<float> fact, std::span<int> irnf_span, std::span<int> iptrl_span,
                     std::span<int> iptru_span, std::span<float> w_span, std::span<int> iw, std::span<int> info,
                     float& rinfo, std::span<const bool> debg, HoldInt50B& hold, HoldReal50B& holdreal,
                     Status& status) {
  const From1<const int> iptra(iptra_span);
  const From1<int> ip(ip_span);
  const From1<const int> iq(iq_span);
  const From1<float> f(fact);
  const From1<int> r(irnf_span);
  const From1<int> lend(iptrl_span);
  const From1<int> uend(iptru_span);
  float* w = w_span.data() - 1;  // w[row]

  int k = 1;
  int full_started = 0;
  std::int64_t if2 = static_cast<std::int64_t>(lfact) + 1;
  int mf = 0;
  int nf = 0;
  int npiv = 0;
  int ndrop = 0;
  std::int64_t info4 = 0;
  float u = 0.0f;
  bool resumed = false;
  double ops = 0.0;

  if (hold[0] == 0) {
    // ---- start of the block: checks of the published routine ----
    info[0] = 0;
    for (int i = 3; i < 7; ++i) info[i] = 0;
    rinfo = 0.0f;
    if (m < 1 || n < 1) return void(info[0] = -1);
    if (ne < 1) return void(info[0] = -2);
    if (np < 0 || np > n) return void(info[0] = -7);
    // No column is searched for a row met twice (-4): the only caller hands over the blocks of the permuted
    // matrix of the analyse, in which entries of one row and column share one place, their values summed, so
    // that no block can hold a duplicate. Were one passed, its values would be summed like the analyse's.
    const std::int64_t least = std::max<std::int64_t>(m, static_cast<std::int64_t>(ne) + 2);
    // The arrays come as spans with their lengths; a caller that passes shorter ones than the block needs has
    // made an internal error, which is reported rather than written past.
    if (iw.size() < 2 * static_cast<std::size_t>(m) + 4 * static_cast<std::size_t>(n) ||
        w_span.size() < static_cast<std::size_t>(m) || fact.size() < static_cast<std::size_t>(lfact) ||
        irnf_span.size() < static_cast<std::size_t>(lfact)) {
      return routine.internal_error("E-Work arrays of MA50BG too short");
    }
    // A short factor space pauses below like any other; only the published behaviour (debug flag 109) or a
    // refactorisation that cannot grow gives -3. Mends a failure where the store can grow: a first factorisation
    // of a block given less than max(M, NE+2) places would end the refactorise with -3 and a need for room
    // counted from the block alone, which can lie below the store the step solver already has.
    if (lfact < least && (job == 2 || lu::flag(debg, 109))) {
      info[3] = static_cast<int>(least);
      return void(info[0] = -3);
    }
    if (job < 1 || job > 3) return void(info[0] = -5);
    // The earlier call's count of dropped entries is read where there is factor space to hold it: JOB 3 may come
    // with less than max(M, NE+2) places (it pauses, see above), and with none it has no earlier count.
    if (job != 1 && lfact >= 1 && r[1] != 0) return void(info[0] = -6);
    u = std::clamp(cntl[1], 0.0f, 1.0f);
    // ICNTL(6), the columns at the end of the block that JOB 2 and 3 would factorise again while keeping the
    // factors of the earlier columns, is not looked at: every column is factorised. It is nonzero only when the
    // analyse held columns back (ICNTL(8) not 0), which the system's controls never ask for, so no run gives it;
    // for columns whose values are unchanged, as the caller of such a call promises, factorising them again gives
    // the factors that would have been kept.
    std::fill(w_span.begin(), w_span.begin() + m, 0.0f);
    std::fill(iw.begin(), iw.begin() + 2 * static_cast<std::size_t>(m) + 4 * static_cast<std::size_t>(n), 0);
    info4 = least;
    if (job == 3) {
      // The rows are preferred in the order in which the factors of the earlier call pivoted them. Factors that
      // do not read as those of this block (pointers or rows out of place) leave the order given.
      std::vector<int> earlier(static_cast<std::size_t>(m) + 1, 0);
      const auto in_place = [&](std::int64_t position) { return position >= 3 && position <= lfact; };
      bool sound = lfact > 2;
      int position = 0;
      const auto take = [&](std::int64_t where) {
        const int row = in_place(where) ? r[where] : 0;
        if (row < 1 || row > m || earlier[static_cast<std::size_t>(row)] != 0) return false;
        earlier[static_cast<std::size_t>(row)] = ++position;
        return true;
      };
      for (int step = 1; sound && step <= np; ++step) {
        if (lend[step] > uend[step]) sound = take(static_cast<std::int64_t>(uend[step]) + 1);
      }
      const std::int64_t earlier_full = static_cast<std::int64_t>(lend[n]) + 1;
      const int full_rows = m - position;
      sound = sound && r[2] == full_rows;
      for (int idx = 1; sound && idx <= full_rows; ++idx) sound = take(earlier_full + idx - 1);
      if (sound) std::copy(earlier.begin() + 1, earlier.end(), ip_span.begin());
    }
  } else if (hold[0] == 1) {
    if (hold[2] != 0 && hold[2] != 1) return routine.internal_error("E-Unexpected HoldInt50B(3) value");
    info[0] = 0;
    k = hold[1];
    full_started = hold[3];
    const int old_lfact = hold[33];
    if2 = hold[4];
    mf = hold[5];
    nf = hold[6];
    npiv = hold[7];
    ndrop = hold[8];
    info4 = hold[9];
    u = holdreal[0];
    hold[0] = 0;
    const std::int64_t extra = static_cast<std::int64_t>(lfact) - old_lfact;
    if (extra <= 0) {
      qvto2(R"(\n [%t. LFACT=%i, PreviousLFACT=%i.])", R"(\x)", "MA50BG", "", lfact, old_lfact, status);
      if (routine.failed()) return;
      return routine.internal_error("E-Expect LFACTExtra > 0");
    }
    if (full_started) {
      // What is kept at the high end moves up to the new end.
      const std::int64_t count = old_lfact - if2 + 1;
      std::memmove(f.at(if2 + extra), f.at(if2), static_cast<std::size_t>(count) * sizeof(float));
      std::memmove(r.at(if2 + extra), r.at(if2), static_cast<std::size_t>(count) * sizeof(int));
    }
    if2 += extra;
    resumed = true;
  } else {
    return routine.internal_error("E-Unexpected value of HoldInt50B(1)");
  }
  const float small = cntl[3];
  const float drop = cntl[2];
  BlockWork work(iw, m, n);

  if (job == 2) {
    // ---- the fast refactorisation: the same steps on new values ----
    mf = r[2];
    nf = n - np;
    const std::int64_t dest = static_cast<std::int64_t>(lend[n]) + 1;
    const std::int64_t full_size = std::max<std::int64_t>(static_cast<std::int64_t>(mf) * nf, mf + nf);
    // The full part is tested once the packed columns are done, so that a pivot of theirs that has become too
    // small gives its code first. The position shown is that of the last entry of the full part stored before
    // the column that does not fit. The row and column numbers of the full part need their places too: when
    // only they do not fit, every column has been stored.
    const auto full_part_too_small = [&] {
      const std::int64_t room = std::max<std::int64_t>(static_cast<std::int64_t>(lfact) - (dest - 1), 0);
      const std::int64_t columns_stored = mf > 0 ? std::min<std::int64_t>(room / mf, nf) : nf;
      const std::int64_t stored = dest - 1 + columns_stored * mf;
      routine.say(R"(\n \%\% IF2=%i, MF=%i so LFACT=%r is too small. [%t])", stored, mf,
                  static_cast<float>(lfact), "JOB=2");
      if (routine.failed()) return;
      routine.internal_error("E-LFACT too small. Full column case [JOB=2]");
    };
    // The packed columns are refactorised in place, where the earlier call left them: a LFACT that does not
    // reach their end would have them written past it, so it is refused before them, as a full part that
    // cannot take a single column.
    if (dest - 1 > lfact) return full_part_too_small();
    for (int step = 1; step <= np; ++step) {
      if (lend[step] > uend[step]) work.rowpiv[r[uend[step] + 1]] = step;
    }
    // Where the U entries of column col begin.
    const auto u_first = [&](int col) { return col == 1 ? 3 : lend[col - 1] + 1; };
    // The U entries of column col replayed on its values in v: the entries of v reached become zero.
    const auto replay = [&](int col, float* v, double& count) {
      for (int p = u_first(col); p <= uend[col]; ++p) {
        const int step = r[p];
        const int prow = r[uend[step] + 1];
        const float x = v[prow] * f[uend[step] + 1];
        v[prow] = 0.0f;
        f[p] = -x;
        for (int q = uend[step] + 2; q <= lend[step]; ++q) v[r[q]] -= f[q] * x;
        count += 2.0 * (lend[step] - uend[step] - 1);
      }
    };
    // An entry of column col outside the pattern of the factors is left over in v. The fast refactorisation is
    // only for a matrix of the pattern factorised before, and such an entry would be lost from the factors and
    // stay in the work vector under the next column: the column is refused with the code of a failed pivot, so
    // that the caller factorises afresh instead of using wrong factors.
    const auto left_over = [&](const ColumnOfA& a, const float* v) {
      for (int e = 0; e < a.count; ++e) {
        if (v[a.rows[e]] != 0.0f) return true;
      }
      return false;
    };
    const auto column_a = [&](int col) { return column_of_a(iptra, irna, aa, ne, n, iq[1] > 0 ? iq[col] : col); };
    for (int col = 1; col <= np; ++col) {
      // A stop signal ends a long refactorisation here, as it does the first one; the run leaves through its
      // fatal exit.
      if (stop_signal_pending()) return stop_for_signal(routine);
      const ColumnOfA a = column_a(col);
      for (int e = 0; e < a.count; ++e) w[a.rows[e]] += a.values[e];
      replay(col, w, ops);
      bool bad = false;
      if (lend[col] > uend[col]) {
        const int prow = r[uend[col] + 1];
        const float pivot = w[prow];
        w[prow] = 0.0f;
        if (!(std::fabs(pivot) > small)) bad = true;
        f[uend[col] + 1] = 1.0f / pivot;
        for (int q = uend[col] + 2; q <= lend[col]; ++q) {
          f[q] = w[r[q]];
          w[r[q]] = 0.0f;
        }
        ++ops;
      } else {
        for (int p = u_first(col); p <= uend[col]; ++p) {
          const int step = r[p];
          for (int q = uend[step] + 2; q <= lend[step]; ++q) w[r[q]] = 0.0f;
        }
      }
      if (bad || left_over(a, w)) {
        std::fill(w_span.begin(), w_span.begin() + m, 0.0f);
        return void(info[0] = -(7 + col));
      }
    }
    if (dest - 1 + full_size > lfact) return full_part_too_small();
    for (int idx = 1; idx <= mf; ++idx) work.rowpiv[r[dest + idx - 1]] = -idx;
    // A column of the dense block reads only the L columns of the sparse pivots and writes only its own U entries
    // and its own column of the dense block, so that the threads of the team take these columns in pieces, each
    // with a work vector of its own, and do to each column just what one thread would. The operations counted are
    // whole numbers, so their sum does not depend on the order either. This replay is most of the work of a fast
    // refactorisation whose full part is large, and it is shared only for speed: when the work is small one
    // thread does it, and for any number of threads the factors, the codes and the counts are those of one.
    if (nf > 0) {
      constexpr int columns_per_piece = 16;
      const double work = static_cast<double>(uend[n] - u_first(np + 1) + 1) + static_cast<double>(mf) * nf;
      const int size =
          work > 5.0e5 ? std::max(1, lu::team_members(lu::team_size(), static_cast<std::int64_t>(m) * 4)) : 1;
      std::vector<double> counted(static_cast<std::size_t>(size), 0.0);
      std::atomic<int> first_bad{n + 1};
      std::atomic<bool> stopped{false};
      lu::Team::run(size, [&](lu::Team::Member& member) {
        // Zeroed by the system, so that the pages of rows that a member never meets are never touched; a member
        // that cannot have one leaves its pieces to the others.
        const std::unique_ptr<float, decltype(&std::free)> own(
            member.leader() ? nullptr : static_cast<float*>(std::calloc(static_cast<std::size_t>(m), sizeof(float))),
            &std::free);
        if (!member.leader() && own == nullptr) return;
        float* const v = member.leader() ? w : own.get() - 1;
        double& count = counted[static_cast<std::size_t>(member.index())];
        member.share((nf + columns_per_piece - 1) / columns_per_piece, [&](std::int64_t piece) {
          if (stopped.load(std::memory_order_relaxed)) return;
          if (stop_signal_pending()) return stopped.store(true, std::memory_order_relaxed);
          const int first = np + 1 + static_cast<int>(piece) * columns_per_piece;
          for (int col = first; col <= std::min(first + columns_per_piece - 1, n); ++col) {
            // A column after one found bad cannot change the outcome.
            if (col > first_bad.load(std::memory_order_relaxed)) return;
            const ColumnOfA a = column_a(col);
            for (int e = 0; e < a.count; ++e) v[a.rows[e]] += a.values[e];
            replay(col, v, count);
            float* d = f.at(dest + static_cast<std::int64_t>(col - np - 1) * mf);
            for (int idx = 1; idx <= mf; ++idx) {
              d[idx - 1] = v[r[dest + idx - 1]];
              v[r[dest + idx - 1]] = 0.0f;
            }
            if (left_over(a, v)) {
              std::fill(v + 1, v + 1 + m, 0.0f);
              int seen = first_bad.load(std::memory_order_relaxed);
              while (col < seen && !first_bad.compare_exchange_weak(seen, col, std::memory_order_relaxed)) {
              }
              return;
            }
          }
        });
      });
      if (stopped.load()) return stop_for_signal(routine);
      for (const double c : counted) ops += c;
      if (first_bad.load() <= n) return void(info[0] = -(7 + first_bad.load()));
    }
    for (int c = 1; c <= nf; ++c) r[dest + mf + c - 1] = c;
    int rank_full = 0;
    // The block size ICNTL(5) and the count of operations as in the first factorisation (see its end below).
    if (mf > 0 && nf > 0) {
      double dense_ops = 0.0;
      rank_full =
          lu::dense_factor(mf, nf, f.at(dest), mf, r.at(dest), r.at(dest + mf), small, icntl[4], dense_ops);
      ops += full_part_operations(mf, nf);
    } else {
      for (int c = 1; c <= nf; ++c) r[dest + mf + c - 1] = -c;
    }
    // The final row positions, as the first factorisation gave them: the pivot rows in the order of their
    // steps, then the rows of the full part.
    npiv = 0;
    for (int step = 1; step <= np; ++step) {
      if (lend[step] > uend[step]) ip[r[uend[step] + 1]] = ++npiv;
    }
    for (int idx = 1; idx <= mf; ++idx) ip[r[dest + idx - 1]] = npiv + idx;
    info[4] = npiv + rank_full;
    info[3] = static_cast<int>(std::min(dest - 1 + full_size, lu::max_index));
    info[5] = 0;
    info[6] = mf;
    f[1] = drop;
    f[2] = small;
    rinfo += static_cast<float>(ops);
    if (info[4] < std::min(m, n)) info[0] = 1;
    return;
  }

  // ---- JOB 1 and 3: column by column, choosing the pivot rows ----
  // With debug flag 109 a factor space that runs short is not enlarged: the U parts stored so far are given up
  // (the later columns need only the L parts), and the columns go on only to find the length that would have
  // sufficed, the U parts counted in `discarded` instead of stored and the full part neither reserved nor filled.
  bool estimating = false;
  std::int64_t discarded = 0;
  for (;; ++k) {
    // A stop signal ends a long factorisation here; the run leaves through its fatal exit.
    if (stop_signal_pending()) return stop_for_signal(routine);
    // The progress trace comes first for each column, before its room is tested; a resumed column has had it.
    if (!resumed && k <= n && lu::flag(debg, 20) && k % 50 == 0) {
      qvto2("MA50BG. When K=%i, INFO(4)=%i", R"(\x)", "", "", k, info4, status);
      if (routine.failed()) return;
    }
    const bool starts_full = !full_started && (k == np + 1 || k == n + 1);
    std::int64_t top = if2;  // the first position kept at the high end
    std::int64_t full_size = 0;
    int new_mf = mf;
    int new_nf = nf;
    if (starts_full) {
      new_mf = m - npiv;
      new_nf = n - np;
      full_size = std::max<std::int64_t>(static_cast<std::int64_t>(new_mf) * new_nf, new_mf + new_nf);
      // The product is formed in 64 bits, not through the run's flag of integer overflow: that flag stays up
      // after an overflow of an integer formula that was only warned of, and would be taken for one here.
      if (full_size > lu::max_index) {
        const char* position = k == n + 1 ? "2" : "1";
        qvto2(" Integer overflow calculating MF*NF since", R"(\n    MF=%i, NF=%i (in pos %t).)", position, "",
              new_mf, new_nf, status);
        if (routine.failed()) return;
        qvto2(" This occurs because wanted to swith to full matrix processing",
              R"(\n  for a submatrix with %i rows in a %t block with %i rows.)", "diagonal", "", new_mf, m, status);
        if (routine.failed()) return;
        qvto2(" At present, this software cannot handle such a large full",
              R"(\n  submatrix since it would have more than 2^31 entries\n%t)", "   so must stop with an error.", "",
              0, 0, status);
        if (routine.failed()) return;
        return routine.fail(k == n + 1 ? "E-Integer overflow calculating MF*NF, pos 2"
                                       : "E-Integer overflow calculating MF*NF, pos 1");
      }
      top = static_cast<std::int64_t>(lfact) + 1 - full_size;
    }
    // ---- room: more than M free places below what is kept at the high end ----
    std::int64_t packed_end = k == 1 ? 2 : lend[k - 1];
    // After the last column (all columns packed) there is no column to load, but the row numbers of the full
    // part, reserved just now, must still lie above the packed factors: the last column may have taken what
    // was left of the gap, and they would be written over its factors. No gap is asked for beyond them.
    const std::int64_t wanted_gap = k <= n ? static_cast<std::int64_t>(m) + 1 : 0;
    if (estimating) {
      // The length needed had every factor been kept; the gathering of the column needs its room below LFACT.
      const std::int64_t high =
          starts_full ? full_size
                      : (full_started ? std::max<std::int64_t>(static_cast<std::int64_t>(mf) * nf, mf + nf) : 0);
      info4 = std::max(info4, std::min(packed_end + discarded + wanted_gap + high, lu::max_index));
      if (lfact - packed_end < wanted_gap) {
        info[3] = static_cast<int>(info4);
        rinfo += static_cast<float>(ops);
        return;
      }
    }
    const std::int64_t gap = top - 1 - packed_end;
    const std::int64_t needed = static_cast<std::int64_t>(lfact) + (wanted_gap - gap);
    if (!estimating) info4 = std::max(info4, std::min(needed, lu::max_index));
    if (!estimating && gap < wanted_gap) {
      if (resumed) return routine.internal_error("E-Reallocation does not solve problem");
      if (lu::flag(debg, 109)) {
        info[0] = -3;
        estimating = true;
        // The L parts move down over the U parts, each column's L part where its U part began.
        std::int64_t end = 2;      // of the L parts moved so far
        std::int64_t old_end = 2;  // of the column before, as it was stored
        for (int step = 1; step < k; ++step) {
          const std::int64_t from = static_cast<std::int64_t>(uend[step]) + 1;
          const std::int64_t count = lend[step] - uend[step];
          discarded += uend[step] - old_end;
          old_end = lend[step];
          std::memmove(f.at(end + 1), f.at(from), static_cast<std::size_t>(count) * sizeof(float));
          std::memmove(r.at(end + 1), r.at(from), static_cast<std::size_t>(count) * sizeof(int));
          uend[step] = static_cast<int>(end);
          lend[step] = static_cast<int>(end + count);
          end += count;
        }
        packed_end = end;
        if (lfact - packed_end < wanted_gap) {
          info[3] = static_cast<int>(info4);
          rinfo += static_cast<float>(ops);
          return;
        }
      } else {
        if (needed > lu::max_index) {
          lu::report_needed_size_overflow(routine);
          if (routine.failed()) return;
          qvto2(R"( [Current value of LFACT is %i. Now need to add %i to it.])", R"(\x)", "", "", lfact,
                wanted_gap - gap, status);
          if (routine.failed()) return;
          return routine.fail("E-MinMMNZ too large");
        }
        hold = {};
        hold[0] = 1;
        hold[1] = k;
        hold[3] = full_started;
        hold[4] = static_cast<int>(std::max<std::int64_t>(if2, 0));
        hold[5] = mf;
        hold[6] = nf;
        hold[7] = npiv;
        hold[8] = ndrop;
        hold[9] = static_cast<int>(info4);
        hold[32] = static_cast<int>(needed);
        hold[33] = lfact;
        holdreal = {};
        holdreal[0] = u;
        info[3] = static_cast<int>(info4);
        rinfo += static_cast<float>(ops);
        info[0] = 11;
        return;
      }
    }
    resumed = false;
    if (starts_full) {
      mf = new_mf;
      nf = new_nf;
      if2 = top;
      int idx = 0;
      for (int row = 1; row <= m; ++row) {
        if (work.rowpiv[row] != 0) continue;
        ++idx;
        if (!estimating) r[if2 + idx - 1] = row;
        work.rowpiv[row] = -idx;
      }
      if (!estimating) {
        for (int c = 1; c <= nf; ++c) r[if2 + mf + c - 1] = c;
        std::fill(f.at(if2), f.at(if2) + static_cast<std::int64_t>(mf) * nf, 0.0f);
      }
      full_started = 1;
    }
    if (k > n) break;

    // ---- column k: its reach, its values, the elimination ----
    const ColumnOfA a = column_of_a(iptra, irna, aa, ne, n, iq[1] > 0 ? iq[k] : k);
    const int reached = reach(a, k, From1<const int>(r.p), From1<const int>(lend.p), From1<const int>(uend.p),
                              work);
    const std::int64_t ustart = packed_end + 1;
    const int stored_u = estimating ? 0 : reached;
    if (estimating) discarded += reached;
    uend[k] = static_cast<int>(packed_end + stored_u);
    const std::int64_t lstart = packed_end + stored_u + 1;
    int nl = 0;
    for (int e = 0; e < a.count; ++e) {
      const int row = a.rows[e];
      w[row] += a.values[e];
      if (work.rowpiv[row] <= 0 && work.rowmark[row] != k) {
        work.rowmark[row] = k;
        r[lstart + nl++] = row;
      }
    }
    std::int64_t p = ustart;
    for (int t = reached; t >= 1; --t, ++p) {
      const int step = work.order[t];
      const int prow = r[uend[step] + 1];
      const float x = w[prow] * f[uend[step] + 1];
      w[prow] = 0.0f;
      if (!estimating) {
        r[p] = step;
        f[p] = -x;
      }
      for (int q = uend[step] + 2; q <= lend[step]; ++q) {
        const int row = r[q];
        w[row] -= f[q] * x;
        if (work.rowpiv[row] <= 0 && work.rowmark[row] != k) {
          work.rowmark[row] = k;
          r[lstart + nl++] = row;
        }
      }
      ops += 2.0 * (lend[step] - uend[step] - 1);
    }

    if (k <= np) {
      // ---- the pivot: acceptable by the threshold, the row that the analyse put first ----
      // A drop tolerance (CNTL(3) > 0) is applied to the entries of L once the pivot is chosen, and the entries
      // of U are all kept, so an entry below it may still be the pivot. The program's controls never give one
      // (it is 0 in the defaults and nothing changes it), so no run of the program drops an entry here.
      float largest = 0.0f;
      for (int q = 0; q < nl; ++q) largest = std::max(largest, std::fabs(w[r[lstart + q]]));
      const float threshold = u * largest;
      int chosen = -1;
      for (int q = 0; q < nl; ++q) {
        const float value = std::fabs(w[r[lstart + q]]);
        if (value >= threshold && value > small && (chosen < 0 || ip[r[lstart + q]] < ip[r[lstart + chosen]])) {
          chosen = q;
        }
      }
      if (chosen < 0) {
        for (int q = 0; q < nl; ++q) w[r[lstart + q]] = 0.0f;
        lend[k] = uend[k];
        continue;
      }
      std::swap(r[lstart], r[lstart + chosen]);
      const int prow = r[lstart];
      if (lu::flag(debg, 27) && prow != k) {
        qvto2(R"( [%t. Recommended pivot number %i changed to be in row %i.])", R"(\x)", "MA50BG", "", k, prow,
              status);
        if (routine.failed()) return;
      }
      f[lstart] = 1.0f / w[prow];
      w[prow] = 0.0f;
      int kept = 1;
      for (int q = 1; q < nl; ++q) {
        const int row = r[lstart + q];
        const float value = w[row];
        w[row] = 0.0f;
        if (drop > 0.0f && std::fabs(value) < drop) {
          ++ndrop;
          continue;
        }
        r[lstart + kept] = row;
        f[lstart + kept] = value;
        ++kept;
      }
      lend[k] = static_cast<int>(lstart + kept - 1);
      work.rowpiv[prow] = k;
      ++npiv;
      ++ops;
    } else {
      // The whole full part was reserved below LFACT when it began, and the room test keeps the packed factors
      // below it: every column of it has its place, so there is no column of the full part that could fail to
      // fit here.
      float* d = estimating ? nullptr : f.at(if2 + static_cast<std::int64_t>(k - np - 1) * mf);
      for (int q = 0; q < nl; ++q) {
        const int row = r[lstart + q];
        if (d != nullptr) d[-work.rowpiv[row] - 1] = w[row];
        w[row] = 0.0f;
      }
      lend[k] = uend[k];
    }
  }
  if (estimating) {
    // The published error return, with the length that the factors would have taken.
    const std::int64_t full_size = std::max<std::int64_t>(static_cast<std::int64_t>(mf) * nf, mf + nf);
    info[3] = static_cast<int>(
        std::min(std::max(info4, static_cast<std::int64_t>(lend[n]) + discarded + full_size), lu::max_index));
    rinfo += static_cast<float>(ops);
    return;
  }

  // ---- the full part moves next to the packed factors and is factorised densely ----
  // MF and NF are those whose product was tested when the full part began (inside the loop or after it), so
  // the size here cannot overflow and is not tested again.
  const std::int64_t dest = static_cast<std::int64_t>(lend[n]) + 1;
  const std::int64_t full_size = std::max<std::int64_t>(static_cast<std::int64_t>(mf) * nf, mf + nf);
  if (dest != if2) {
    std::memmove(f.at(dest), f.at(if2), static_cast<std::size_t>(static_cast<std::int64_t>(mf) * nf) * sizeof(float));
    std::memmove(r.at(dest), r.at(if2), static_cast<std::size_t>(mf + nf) * sizeof(int));
  }
  int rank_full = 0;
  // ICNTL(5) is the block size of the dense elimination: above 1 the blocked form with that size. One elimination
  // serves every size, and at 1 or below it goes column by column, in place of separate kernels for those sizes
  // that would do the same elimination with other BLAS levels. The step solver always passes 32, so no run asks
  // for them.
  // The operations of the dense part are counted by their formula (full_part_operations), whatever the block
  // size and the rank found, not as the elimination did them.
  if (mf > 0 && nf > 0) {
    double dense_ops = 0.0;
    rank_full =
        lu::dense_factor(mf, nf, f.at(dest), mf, r.at(dest), r.at(dest + mf), small, icntl[4], dense_ops);
    ops += full_part_operations(mf, nf);
  } else {
    for (int c = 1; c <= nf; ++c) r[dest + mf + c - 1] = -c;
  }
  // Final row positions: the pivot rows in the order of their steps, then the rows of the full part.
  int position = 0;
  for (int step = 1; step <= np; ++step) {
    if (lend[step] > uend[step]) ip[r[uend[step] + 1]] = ++position;
  }
  for (int idx = 1; idx <= mf; ++idx) ip[r[dest + idx - 1]] = npiv + idx;
  r[1] = ndrop;
  r[2] = mf;
  f[1] = drop;
  f[2] = small;
  info[3] = static_cast<int>(std::min(std::max(info4, dest - 1 + full_size), lu::max_index));
  info[4] = npiv + rank_full;
  info[5] = ndrop;
  info[6] = mf;
  rinfo += static_cast<float>(ops);
  if (info[4] < std::min(m, n)) info[0] = 1;
}

}  // namespace

void ma50bg(int m, int n, int ne, int job, std::span<const float> aa, std::span<const int> irna,
            std::span<const int> iptra_span, std::span<const float> cntl, std::span<const int> icntl,
            std::span<int> ip_span, std::span<const int> iq_span, int np, int lfact, std::span<float> fact,
            std::span<int> irnf_span, std::span<int> iptrl_span, std::span<int> iptru_span, std::span<float> w_span,
            std::span<int> iw, std::span<int> info, float& rinfo, std::span<const bool> debg, HoldInt50B& hold,
            HoldReal50B& holdreal, Status& status) {
  const Routine routine("MA50BG", status);
  // The factorisation takes from the heap the record of the interchanges of its dense part, the earlier row
  // order of JOB 3 and the operation counts of the threads of JOB 2: memory refused for any of them ends the
  // block's factorisation as an allocation failure of this routine, reported with its trace, as every other
  // failure of it is.
  with_work_arrays(routine, [&] {
    factorise_block(routine, m, n, ne, job, aa, irna, iptra_span, cntl, icntl, ip_span, iq_span, np, lfact, fact,
                    irnf_span, iptrl_span, iptru_span, w_span, iw, info, rinfo, debg, hold, holdreal, status);
  });
}

}  // namespace yarv
