// The full part of a block: blocked LU with row interchanges and rejection of null columns, and its solve.
//
// The elimination is a right-looking LU in panels of nb columns: each column of a panel is eliminated in turn
// (pivot search, row interchange, scaling, rank-one update of the panel), then the panel's rows of U are solved
// for and its product subtracted from the submatrix to its right, in pieces of 64 columns. BLAS rounds an entry
// of a product differently according to where the entry falls in the call (its tail handling), so every piece is
// always one call of the same shape: the pieces of a panel's update are cut from the first column right of the
// panel, whatever the number of threads, and the factors are the same, bit for bit, for any number of them.
//
// The threads of the team (lu/team.h) are kept for the whole factorisation, with no barrier between the panels:
// a piece of an update starts once the pieces of the update before it over the same columns are done. The
// leader does first the pieces that hold the next panel and eliminates that panel while the others go on with
// the updates, so that the elimination, which is serial, is hidden behind them. The rows of a column are
// interchanged when the column is next used: at the start of its piece of an update, in a panel as it is
// eliminated, and for the columns left of the panels or left out, at the end.
#include "lu/dense.h"

#include <cblas.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "lu/team.h"
#include "lu/thread_budget.h"

namespace yarv::lu {

namespace {

using Index = std::int64_t;

// Columns of the trailing update handed to one call of sgemm. Fixed, so that no result depends on how many
// threads share the columns.
constexpr int update_piece = 64;
// Below about this many multiply-adds the factorisation runs on one thread.
constexpr double threaded_work = 3.0e7;

// OpenBLAS runs single-threaded inside the kernels: the threads are the team's. Set on every call, since a
// caller (a benchmark) may have given OpenBLAS threads of its own in between.
void single_blas_thread() {
  if (openblas_get_num_threads() != 1) openblas_set_num_threads(1);
}

struct Panel {
  int first = 0, last = 0;  // its pivots, in rows and columns first .. last
  int size() const { return last - first + 1; }
};

struct Swap {
  int row, with;  // rows interchanged at one pivot, in the order made
};

// The update after one panel: the columns first_column .. last_column get the interchanges up to swap_end, then
// the panel's rows of U and its product.
struct Update {
  Panel panel;
  int first_column = 1, last_column = 0;
  int swap_end = 0;
  bool final = false;  // no panel follows
  Index pieces() const {
    return panel.size() > 0 && first_column <= last_column
               ? (last_column - first_column + update_piece) / update_piece
               : 0;
  }
};

class DenseLu {
 public:
  DenseLu(int mf, int nf, float* a, int lda, int* rows, int* cols, float tol, int nb, double& ops)
      : mf_(mf), nf_(nf), a_(a), lda_(lda), rows_(rows), cols_(cols), tol_(tol), nb_(std::max(nb, 1)), ops_(ops),
        last_(nf), swaps_(static_cast<std::size_t>(std::min(mf, nf))), applied_(nf + 1, 0) {}

  int factorise(int threads) {
    const Index most = (nf_ + update_piece - 1) / update_piece + 1;
    for (Slot& s : slots_) s.done = std::make_unique<std::atomic<unsigned char>[]>(most);
    Team::run(threads, [this](Team::Member& member) { work(member); });
    const int rank = k_ - 1;
    for (int c = rank + 1; c <= nf_; ++c) cols_[c - 1] = -std::abs(cols_[c - 1]);
    return rank;
  }

 private:
  float* column(int j) const { return a_ + static_cast<Index>(j - 1) * lda_; }
  float* at(int i, int j) const { return column(j) + (i - 1); }

  // ---- the schedule ----
  //
  // The updates are numbered from 0 (the one after the first panel) and kept in a ring of slots. A piece of update
  // q may start once the pieces of update q - 1 over the same columns are done; there is no barrier between the
  // updates, so that a member that is held up (the machine is shared) holds up only the pieces that need its
  // own, and the others go on with the pieces of the next updates. The leader does the pieces that hold the next
  // panel itself, then eliminates that panel and publishes its update, as soon as it can.

  struct Slot {
    Update update;
    std::atomic<std::uint64_t> state{~std::uint64_t{0}};  // the update's number (high half), tickets taken (low)
    std::atomic<Index> own{0}, tickets{0};  // the leader's pieces 0 .. own - 1, then the tickets
    std::atomic<Index> finished{0};          // pieces done
    std::unique_ptr<std::atomic<unsigned char>[]> done;  // by piece
  };
  static constexpr int ring = 6;

  Slot& slot(int q) { return slots_[q % ring]; }

  void work(Team::Member& member) {
    if (member.leader()) lead();
    serve(member.leader());
    member.barrier();
    member.share((nf_ + update_piece - 1) / update_piece, [this](Index piece) {
      const int first = static_cast<int>(piece) * update_piece + 1;
      for (int c = first; c <= std::min(first + update_piece - 1, nf_); ++c) interchange(c, swap_count_);
    });
  }

  // The leader: panel by panel, its own pieces and the next panel.
  void lead() {
    eliminate_panel(slot(0).update);
    publish(0);
    for (int q = 0;; ++q) {
      Slot& s = slot(q);
      for (Index piece = 0; piece < s.own.load(std::memory_order_relaxed); ++piece) run_piece(q, piece, true);
      if (s.update.final) return;
      // The next update's slot is free once the update that had it is done, and the one after it (whose pieces
      // read it to find their inputs).
      if (q + 1 >= ring) wait_until([&] { return complete(q + 1 - ring) && complete(q + 2 - ring); }, true);
      current_ = q;
      eliminate_panel(slot(q + 1).update);
      current_ = -1;
      publish(q + 1);
    }
  }

  void publish(int q) {
    Slot& s = slot(q);
    const Index count = s.update.pieces();
    const Index own = std::min<Index>(count, (nb_ + update_piece - 1) / update_piece);
    for (Index piece = 0; piece < count; ++piece) s.done[piece].store(0, std::memory_order_relaxed);
    s.finished.store(0, std::memory_order_relaxed);
    s.own.store(own, std::memory_order_relaxed);
    s.tickets.store(count - own, std::memory_order_relaxed);
    s.state.store(static_cast<std::uint64_t>(q) << 32, std::memory_order_release);
    if (s.update.final) final_.store(q, std::memory_order_relaxed);
    published_.store(q + 1, std::memory_order_release);
    progress();
  }

  // Takes the pieces of the updates in order, until the last update has none left.
  void serve(bool leader) {
    for (int q = 0;;) {
      const std::uint32_t seen = progress_.load(std::memory_order_acquire);
      if (q < published_.load(std::memory_order_acquire)) {
        Index piece = 0;
        if (claim(q, piece)) {
          run_piece(q, piece, leader);
        } else {
          ++q;
        }
        continue;
      }
      const int last = final_.load(std::memory_order_relaxed);
      if (last >= 0 && q > last) return;
      pause(seen);
    }
  }

  // The next ticket of update q, if it has one left (and still holds the slot).
  bool claim(int q, Index& piece) {
    Slot& s = slot(q);
    std::uint64_t state = s.state.load(std::memory_order_acquire);
    for (;;) {
      if (static_cast<int>(state >> 32) != q) return false;
      const Index ticket = static_cast<Index>(state & 0xffffffffu);
      if (ticket >= s.tickets.load(std::memory_order_relaxed)) return false;
      if (s.state.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
        piece = s.own.load(std::memory_order_relaxed) + ticket;
        return true;
      }
    }
  }

  bool complete(int q) {
    Slot& s = slot(q);
    return static_cast<int>(s.state.load(std::memory_order_acquire) >> 32) != q ||
           s.finished.load(std::memory_order_acquire) == s.update.pieces();
  }

  // A piece of update q, once the pieces of update q - 1 over its columns are done.
  void run_piece(int q, Index piece, bool leader) {
    Slot& s = slot(q);
    if (q > 0) {
      Slot& before = slot(q - 1);
      const Update& u = s.update;
      const Update& b = before.update;
      const int first = u.first_column + static_cast<int>(piece) * update_piece;
      const int last = std::min(first + update_piece - 1, u.last_column);
      const Index from = (first - b.first_column) / update_piece;
      const Index to = std::min<Index>((last - b.first_column) / update_piece, b.pieces() - 1);
      // The leader helps here only with the pieces of updates up to q: a piece of a later update can need
      // this one, directly or through the pieces of the updates between, and it would wait for ever on its
      // own frame.
      for (Index p = from; p <= to; ++p) {
        wait_until(
            [&] {
              return static_cast<int>(before.state.load(std::memory_order_acquire) >> 32) != q - 1 ||
                     before.done[p].load(std::memory_order_acquire) != 0;
            },
            leader, q + 1);
      }
    }
    update_piece_of(s.update, piece);
    s.done[piece].store(1, std::memory_order_release);
    s.finished.fetch_add(1, std::memory_order_acq_rel);
    progress();
  }

  // Waits until ready() holds. The leader meanwhile takes pieces of the oldest update before `help_below`
  // that has some left (with one thread it is the only one to do them); the others sleep until a piece is
  // done. A piece of update q waits only for pieces of updates before q, so that a leader that holds a piece
  // of update q and helps with updates up to q never waits for itself.
  template <class Ready>
  void wait_until(Ready ready, bool leader, int help_below = std::numeric_limits<int>::max()) {
    for (;;) {
      const std::uint32_t seen = progress_.load(std::memory_order_acquire);
      if (ready()) return;
      if (leader && help(help_below)) continue;
      pause(seen);
    }
  }

  bool help(int below) {
    const int published = std::min(published_.load(std::memory_order_acquire), below);
    for (; helped_ < published; ++helped_) {
      Index piece = 0;
      if (claim(helped_, piece)) {
        run_piece(helped_, piece, false);
        return true;
      }
    }
    return false;
  }

  void progress() {
    progress_.fetch_add(1, std::memory_order_acq_rel);
    progress_.notify_all();
  }

  // A few looks, then sleep until something is done or published.
  void pause(std::uint32_t seen) {
    for (int look = 0; look < 100; ++look) {
      if (progress_.load(std::memory_order_acquire) != seen) return;
    }
    progress_.wait(seen, std::memory_order_acquire);
  }

  // The leader, eliminating a panel, needs the whole of the update before it when a column left out changes
  // place with the last column.
  void finish_current_update() {
    if (current_ >= 0) wait_until([&] { return complete(current_); }, true);
  }

  // One piece of an update: the interchanges that its columns have not had, the panel's rows of U, the product.
  void update_piece_of(const Update& update, Index piece) {
    const int first = update.first_column + static_cast<int>(piece) * update_piece;
    const int width = std::min(update_piece, update.last_column - first + 1);
    for (int c = first; c < first + width; ++c) interchange(c, update.swap_end);
    const Panel& p = update.panel;
    cblas_strsm(CblasColMajor, CblasLeft, CblasLower, CblasNoTrans, CblasUnit, p.size(), width, 1.0f,
                at(p.first, p.first), lda_, at(p.first, first), lda_);
    if (p.last < mf_) {
      cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, mf_ - p.last, width, p.size(), -1.0f,
                  at(p.last + 1, p.first), lda_, at(p.first, first), lda_, 1.0f, at(p.last + 1, first), lda_);
    }
  }

  // Column c gets the interchanges that it has not had, up to the end-th.
  void interchange(int c, int end) {
    float* v = column(c);
    for (int s = applied_[c]; s < end; ++s) std::swap(v[swaps_[s].row - 1], v[swaps_[s].with - 1]);
    applied_[c] = std::max(applied_[c], end);
  }

  // ---- the leader ----

  // The next panel, columns k_ .. panel_end, eliminated column by column; fills the update that follows it.
  void eliminate_panel(Update& update) {
    const int k = k_;
    int panel_end = std::min(k + nb_ - 1, last_);
    int j = k;
    for (int c = k; c <= panel_end; ++c) interchange(c, swap_count_);
    while (j <= panel_end && j <= mf_) {
      float* cj = column(j);
      const int p = j + static_cast<int>(cblas_isamax(mf_ - j + 1, cj + j - 1, 1));
      const float pivot = cj[p - 1];
      if (!(std::fabs(pivot) > tol_)) {
        // A null column goes to the end. The one it changes place with is brought up to the state of the
        // panel's columns first.
        if (last_ > panel_end) {
          finish_current_update();
          interchange(last_, swap_count_);
          float* cl = column(last_);
          for (int t = k; t < j; ++t) {
            if (t < mf_) cblas_saxpy(mf_ - t, -cl[t - 1], column(t) + t, 1, cl + t, 1);
          }
        }
        if (last_ != j) {
          cblas_sswap(mf_, cj, 1, column(last_), 1);
          std::swap(cols_[j - 1], cols_[last_ - 1]);
        }
        applied_[last_] = swap_count_;
        --last_;
        panel_end = std::min(panel_end, last_);
        continue;
      }
      if (p != j) {
        swaps_[swap_count_++] = {j, p};
        for (int c = k; c <= panel_end; ++c) std::swap(*at(j, c), *at(p, c));
        std::swap(rows_[p - 1], rows_[j - 1]);
      }
      if (j < mf_) {
        cblas_sscal(mf_ - j, 1.0f / pivot, cj + j, 1);
        if (j < panel_end) {
          cblas_sger(CblasColMajor, mf_ - j, panel_end - j, -1.0f, cj + j, 1, at(j, j + 1), lda_, at(j + 1, j + 1),
                     lda_);
        }
      }
      ops_ += static_cast<double>(mf_ - j) * (1 + 2.0 * (panel_end - j));
      ++j;
    }
    for (int c = k; c <= panel_end; ++c) applied_[c] = swap_count_;
    update = Update{};
    update.panel = {k, j - 1};
    update.first_column = panel_end + 1;
    update.last_column = last_;
    update.swap_end = swap_count_;
    if (update.pieces() > 0 && update.panel.last < mf_) {
      ops_ += 2.0 * (mf_ - update.panel.last) * (last_ - panel_end) * update.panel.size();
    }
    k_ = update.panel.last + 1;
    update.final = j > mf_ || !(k_ <= mf_ && k_ <= last_);
  }

  const int mf_, nf_;
  float* const a_;
  const int lda_;
  int* const rows_;
  int* const cols_;
  const float tol_;
  const int nb_;
  double& ops_;

  int k_ = 1;   // the next pivot
  int last_;    // columns after it are left out
  std::vector<Swap> swaps_;  // every interchange, in order: swap_count_ of them so far
  int swap_count_ = 0;
  std::vector<int> applied_;  // how many of them each column has had

  // The schedule.
  Slot slots_[ring];
  std::atomic<int> published_{0};  // updates published
  std::atomic<int> final_{-1};     // the number of the last update, once published
  std::atomic<std::uint32_t> progress_{0};  // counts the pieces done and the updates published
  int current_ = -1;  // the leader's: the update under way while it eliminates the next panel
  int helped_ = 0;    // the leader's: the oldest update that may have pieces left for it to help with
};

}  // namespace

int dense_factor(int mf, int nf, float* a, int lda, int* rows, int* cols, float tol, int nb, double& ops) {
  single_blas_thread();
  const double work = static_cast<double>(mf) * nf * std::min(mf, nf);
  const int threads = work > threaded_work ? std::max(1, team_members(team_size(), 0)) : 1;
  return DenseLu(mf, nf, a, lda, rows, cols, tol, nb, ops).factorise(threads);
}

int dense_rank(int mf, int nf, const int* cols) {
  int rank = 0;
  while (rank < std::min(mf, nf) && cols[rank] > 0) ++rank;
  return rank;
}

void dense_triangular_solves(bool trans, int rank, const float* a, int lda, float* v) {
  if (rank < 1) return;
  single_blas_thread();
  if (!trans) {
    cblas_strsv(CblasColMajor, CblasLower, CblasNoTrans, CblasUnit, rank, a, lda, v, 1);
    cblas_strsv(CblasColMajor, CblasUpper, CblasNoTrans, CblasNonUnit, rank, a, lda, v, 1);
  } else {
    cblas_strsv(CblasColMajor, CblasUpper, CblasTrans, CblasNonUnit, rank, a, lda, v, 1);
    cblas_strsv(CblasColMajor, CblasLower, CblasTrans, CblasUnit, rank, a, lda, v, 1);
  }
}

}  // namespace yarv::lu
