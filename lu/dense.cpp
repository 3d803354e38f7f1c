// The full part of a block: blocked LU with row interchanges and rejection of null columns, and its solve.
//
// The elimination is a right-looking LU in panels of nb columns: each column of a panel is eliminated in turn
// (pivot search, row interchange, scaling, rank-one update of the panel), then the panel's rows of U are solved
// for and its product subtracted from the submatrix to its right, in pieces of 64 columns. BLAS rounds an entry
// of a product differently according to where the entry falls in the call (its tail handling), so every piece is
// always one call of the same shape: the pieces of a panel's update are cut from the first column right of the
// panel, whatever the number of threads, and the factors are the same, bit for bit, for any number of them.
//
// The threads of the team are kept for the whole factorisation. The pieces of one panel's update are shared
// among them; the leader does first the pieces that hold the next panel, and eliminates that panel while the
// others finish the update (one panel of look-ahead), so that the elimination, which is serial, is hidden behind
// the update. The rows of a column are interchanged when the column is next used: at the start of its piece of
// the update, in a panel as it is eliminated, and for the columns left of the panels or left out, at the end.
#include "lu/dense.h"

#include <cblas.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "lu/team.h"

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
    size_ = threads;
    base_.assign(threads, 0);
    Team::run(threads, [this](Team::Member& member) { work(member); });
    const int rank = k_ - 1;
    for (int c = rank + 1; c <= nf_; ++c) cols_[c - 1] = -std::abs(cols_[c - 1]);
    return rank;
  }

 private:
  float* column(int j) const { return a_ + static_cast<Index>(j - 1) * lda_; }
  float* at(int i, int j) const { return column(j) + (i - 1); }

  // Every member runs this. The update after panel q is updates_[q % 2]; the leader fills the other one as it
  // eliminates panel q + 1, and the others read it only after the barrier that ends update q.
  void work(Team::Member& member) {
    if (member.leader()) eliminate_panel(updates_[0]);
    member.barrier();
    for (int q = 0;; ++q) {
      const Update& update = updates_[q % 2];
      const bool final = update.final;
      // The leader does first the pieces that hold the next panel.
      const Index own = std::min<Index>(update.pieces(), (nb_ + update_piece - 1) / update_piece);
      if (member.leader()) {
        for (Index piece = 0; piece < own; ++piece) update_piece_of(update, piece);
        done_target_ += update.pieces();
        done_.fetch_add(own, std::memory_order_release);
        if (!final) {
          current_ = &update;
          current_own_ = own;
          eliminate_panel(updates_[(q + 1) % 2]);
        }
      }
      if (!member.leader()) {
        draw(member.index(), update, own);
      } else if (!leader_drew_) {
        draw(0, update, own);
      }
      if (member.leader()) leader_drew_ = false;
      member.barrier();
      if (final) break;
    }
    member.share((nf_ + update_piece - 1) / update_piece, [this](Index piece) {
      const int first = static_cast<int>(piece) * update_piece + 1;
      for (int c = first; c <= std::min(first + update_piece - 1, nf_); ++c) interchange(c, swap_count_);
    });
  }

  // The pieces own .. of an update, each to the first member that asks. Each member draws exactly one ticket
  // past them, once an update, so that the next update's tickets follow.
  void draw(int member, const Update& update, Index own) {
    const Index shared = update.pieces() - own;
    for (;;) {
      const Index ticket = tickets_.fetch_add(1, std::memory_order_relaxed) - base_[member];
      if (ticket >= shared) break;
      update_piece_of(update, own + ticket);
      done_.fetch_add(1, std::memory_order_release);
    }
    base_[member] += shared + size_;
  }

  // The leader, while it eliminates the next panel, needs the whole of the update before it (a column left out
  // changes place with the last column): it takes its share and waits for the others'.
  void finish_current_update() {
    if (current_ == nullptr) return;
    if (!leader_drew_) {
      draw(0, *current_, current_own_);
      leader_drew_ = true;
    }
    while (done_.load(std::memory_order_acquire) < done_target_) std::this_thread::yield();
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
    current_ = nullptr;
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
  Update updates_[2];

  // Sharing the pieces of the updates.
  int size_ = 1;
  std::atomic<Index> tickets_{0};
  std::vector<Index> base_;     // for each member, the tickets of the updates before
  std::atomic<Index> done_{0};  // pieces done, of all updates so far
  Index done_target_ = 0;       // the leader's: pieces of the updates up to the current one
  const Update* current_ = nullptr;  // the update under way while the leader eliminates the next panel
  Index current_own_ = 0;
  bool leader_drew_ = false;
};

}  // namespace

int dense_factor(int mf, int nf, float* a, int lda, int* rows, int* cols, float tol, int nb, double& ops) {
  single_blas_thread();
  const double work = static_cast<double>(mf) * nf * std::min(mf, nf);
  return DenseLu(mf, nf, a, lda, rows, cols, tol, nb, ops).factorise(work > threaded_work ? team_size() : 1);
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
