// ma48bg: the factors of the LHS in the store of zgmnz, with the block triangular form and the pivot sequence
// that ma48ag left in KEEP; a block factorisation that runs out of room pauses and the store grows.
#include <algorithm>
#include <cmath>
#include <string>

#include "frame/frame.h"
#include "lu/keep_layout.h"
#include "lu/lu.h"
#include "lu/published_printing.h"
#include "lu/reports.h"
#include "lu/store.h"

namespace yarv {

using lu::From1;

namespace {

// KEEP(KBLOCK+3) holds the number of blocks, except while block 1 is being factorised; it is put back on
// every way out, a failure included, so that KEEP never leaves this routine with the start of block 1's
// factors where the analyse's count of blocks belongs: whatever reads KEEP next finds the analyse whole.
class BlockCountKept {
 public:
  BlockCountKept(int& entry, int blocks) : entry_(entry), blocks_(blocks) {}
  ~BlockCountKept() { entry_ = blocks_; }
  BlockCountKept(const BlockCountKept&) = delete;
  BlockCountKept& operator=(const BlockCountKept&) = delete;

 private:
  int& entry_;
  int blocks_;
};

// The input row and column of the entry stored at position p of the permuted matrix (for messages).
std::pair<int, int> input_row_and_column(int m, int n, From1<const int> keep, const lu::KeepLayout& layout, int p,
                                         int permuted_row) {
  int column = 0;
  for (int j = 1; j <= n && column == 0; ++j) {
    if ((p >= keep[layout.iptrd() + j] && p < keep[layout.iptrd() + j + 1]) ||
        (p >= keep[layout.iptro() + j] && p < keep[layout.iptro() + j + 1])) {
      column = keep[m + j];
    }
  }
  int row = 0;
  for (int i = 1; i <= m && row == 0; ++i) {
    if (keep[i] == permuted_row) row = i;
  }
  return {row, column};
}

void refactorise_blocks(const Routine& routine, int m, int n, int ne, int& job, std::span<const int> jcn_span,
                        std::span<int> keep_span, std::span<const float> cntl, std::span<const int> icntl,
                        std::span<float> w, std::span<int> iw, std::span<int> info, std::span<float> rinfo,
                        std::span<const bool> debg, const StoreGrowth& grow, Status& status) {
  bool reuse = false;
  if (job == 81) {
    job = 1;
    reuse = true;
  }
  // IQB, the further column order of each block, is always the identity here: its first entry 0 says so, and
  // the block factorisation then reads no other (see iqb below), so no array of N entries is taken from the
  // heap and none can be refused. An order for which that array could not be addressed is still refused as a
  // failed allocation, before any other check.
  if (n >= (1 << 30)) {
    qvaerr(iostat::allocation_failed, status);
    return routine.fail_as_reported();
  }
  std::int64_t la = lu::store_length(false);
  if (m < 1 || n < 1) return routine.internal_error("E-Expect M and N > 0");
  if (ne < 1) return routine.internal_error("E-Expect NE > 0");
  if (la < 2 * static_cast<std::int64_t>(ne)) {
    qvto2i("LA=%i, NE=%i", R"(\x)", la, ne, status);
    if (routine.failed()) return;
    return routine.internal_error("E-Expect LA >= 2*NE");
  }
  if (job < 1 || job > 3) {
    qvto1("JOB=%i", "", job, status);
    if (routine.failed()) return;
    return routine.internal_error("E-Unexpected JOB");
  }
  // The arrays are the caller's spans: one shorter than the layout needs would be read or written beyond
  // its end.
  if (keep_span.size() < static_cast<std::size_t>(ma48_keep_size(m, n)) ||
      iw.size() < static_cast<std::size_t>(ma48_iw_size(m, n)) || w.size() < static_cast<std::size_t>(m) ||
      jcn_span.size() < static_cast<std::size_t>(ne)) {
    return routine.internal_error("E-KEEP, IW, W or JCN of MA48BG too short");
  }
  const lu::KeepLayout layout{m, n};
  const From1<int> keep(keep_span);
  const From1<const int> jcn(jcn_span);
  const int nb = keep[layout.kblock() + 3];
  const std::int64_t permuted = static_cast<std::int64_t>(keep[layout.iptro() + n + 1]) - 1;
  // The block count and the end of the permuted matrix index KEEP and the store; a KEEP read from an LU file
  // has been checked by its reader, so only a fault of the program gives values out of range.
  if (nb < 1 || nb > n || permuted < 1 || permuted > ne) {
    return routine.internal_error("E-KEEP does not hold an analyse of this LHS");
  }
  BlockCountKept block_count(keep[layout.kblock() + 3], nb);
  int enlargements = 0;
  float enlargement_seconds = 0.0f;
  // The published refactorise runs here on its caller's arrays (lu::arrays_in_use): it writes only through the
  // units of its controls, and what it does to find the room it needs is no enlargement of the store.
  const bool in_store = lu::arrays_in_use == nullptr;
  // Every return with usable or failed factors ends here. An error of the status returns at once with its trace
  // instead: the formatter takes no message once the status holds an error, and the run then ends through its
  // fatal exit, which reports no total of enlargement times.
  auto finish = [&] {
    if (in_store) qvbas1::totalcpuforreallocatesma48 += enlargement_seconds;
    if (in_store && lu::flag(debg, 178) && enlargements > 0) {
      qvto2(" There were %i reallocations of MMNZ etc in %t via routine %t.", R"(\x)", "MA48BG", "ZGSVRAMNZ",
            enlargements, 0, status);
      routine.say("  CPU time for these reallocations was %r seconds.", enlargement_seconds);
    }
    routine.trace();
  };

  info[0] = 0;
  info[3] = ne;
  info[4] = info[5] = 0;
  rinfo[0] = 0.0f;
  const lu::PublishedPrinting print(icntl);
  // The published refactorise, running on its caller's arrays, lists what it was given and what it made.
  const bool own_listing = in_store;
  if (own_listing) {
    print.refactorise_entering(m, n, ne, job, la, cntl, icntl, lu::store_values(), lu::store_rows(), jcn_span,
                               keep_span, icntl[7] != 0);
  }

  // ---- the values through the map, none of them infinite or NaN ----
  // A value that is not a finite number would pass into the factors and into every solution of the step, and
  // the step would go on as if it had succeeded; it is refused here, with the entry named.
  {
    From1<float> value(lu::store_values());
    const From1<int> row(lu::store_rows());
    const bool summed = jcn[1] < 0;
    for (int k = 1; k <= ne; ++k) {
      const int p = k == 1 ? std::abs(jcn[1]) : jcn[k];
      // A place outside the permuted matrix would be written outside it.
      if (p < 1 || p > permuted) return routine.internal_error("E-The map of MA48BG is not that of the analyse");
      // An infinite or invalid coefficient (from the data or the formulas) would spread through the factors and
      // give invalid results without a word; the run is stopped with the entry named.
      if (!std::isfinite(value[k])) {
        const auto [input_row, input_column] =
            input_row_and_column(m, n, From1<const int>(keep.p), layout, p, row[p]);
        routine.say(R"(\n \%\% The LHS entry in row %i and column %i is not a finite number.)", input_row,
                    input_column);
        if (routine.failed()) return;
        return routine.fail("E-LHS entry not a finite number");
      }
    }
    std::copy(value.at(1), value.at(1) + ne, value.at(ne + 1));
    if (!summed) {
      for (int k = 1; k <= ne; ++k) value[jcn[k]] = value[ne + k];
    } else {
      std::fill(value.at(1), value.at(1) + ne, 0.0f);
      value[-jcn[1]] = value[ne + 1];
      for (int k = 2; k <= ne; ++k) value[jcn[k]] += value[ne + k];
    }
  }

  // ---- forced failures ----
  if (lu::flag(debg, 31) && job == 2) {
    info[0] = -7;
    qvto("DEBG(31). Pretending MA48BG failed (JOB=2)", status);
    return finish();
  }
  if (lu::flag(debg, 33) && reuse) {
    info[0] = -7;
    qvto("DEBG(33). Pretending MA48BG failed (ReuseJob1)", status);
    return finish();
  }

  // ---- the blocks ----
  zgma48b1.total_factor_entries = 0;
  zgma48b1.largest_block_entries = 0;
  zgma48b1.largest_block = -1;
  const std::array<float, 4> cntl5{cntl[0], cntl[1], cntl[2], cntl[3]};
  std::array<int, 7> icntl5{icntl[0], icntl[1], 0, icntl[3], icntl[4], 0, 0};
  // With columns held back, KEEP(LBLOCK+JB) counts those of block JB (the partial refactorisation of JOB 3
  // factorises every column again, which gives the same factors when only those columns changed).
  const std::int64_t lblock = layout.kblock() + 3 * static_cast<std::int64_t>(nb);
  const std::array<int, 1> iqb{0};  // IQB(1) = 0: the block's columns are not permuted further
  const float small = std::max(cntl[3], 0.0f);
  std::int64_t f0 = 0;
  std::int64_t info4 = ne;
  float largest_time = 0.0f, second_time = 0.0f;
  int largest_block = 0, second_block = 0, largest_size = 0, second_size = 0;
  std::string largest_kind, second_kind;
  int first = 1;
  for (int jb = 1; jb <= nb; ++jb) {
    const int order = keep[layout.nblock() + 3 * jb];
    keep[layout.kblock() + 3 * jb] = 0;
    float cpu_start = 0.0f;  // taken at each call of the block factorisation, when blocks are timed
    From1<float> value(lu::store_values());
    From1<int> row(lu::store_rows());
    if (keep[layout.mblock() + 3 * jb] < 0) {
      bool general = false;
      for (int j = first; j < first + order; ++j) {
        keep[layout.iptrl() + j] = keep[layout.iptru() + j] = 0;
        if (!(std::fabs(value[keep[layout.iptrd() + j]]) > small)) general = true;
      }
      if (general && job == 2) {
        info[0] = -7;
        print.error_return("MA48B/BD", -7, {});
        return finish();
      }
      if (general) {
        keep[layout.mblock() + 3 * jb] = order;
      } else {
        info[4] += order;
      }
    }
    if (keep[layout.mblock() + 3 * jb] >= 0) {
      // ---- a general block: rows and column starts relative to the block for ma50bg ----
      const int nc = order;
      const int nr = nb == 1 ? m : order;  // one block holds every row
      const int start = keep[layout.iptrd() + first];
      icntl5[5] = icntl[7] != 0 ? keep[lblock + jb] : 0;
      const int neb = keep[layout.iptrd() + first + nc] - start;
      for (int p = start; p < start + neb; ++p) row[p] -= first - 1;
      for (int j = first; j < first + nc; ++j) keep[layout.iptrd() + j] -= start - 1;
      auto make_global = [&] {
        From1<int> rows_now(lu::store_rows());
        for (int p = start; p < start + neb; ++p) rows_now[p] += first - 1;
        for (int j = first; j < first + nc; ++j) keep[layout.iptrd() + j] += start - 1;
      };
      // The rows are already in pivot order: the identity over all NR rows of the block (more than NC only
      // for a matrix of one block that is not square, which the published refactorise passes here).
      for (int r = 1; r <= nr; ++r) iw[first - 1 + r - 1] = r;
      if (lu::flag(debg, 114)) {
        qvto2(" [%t. Calling MA50BG, JB=%i, NR=%i.]", R"(\x)", "MA48BG", "", jb, nr, status);
        if (routine.failed()) return;
      }
      HoldInt50B hold{};
      HoldReal50B holdreal{};
      std::array<int, 7> info5{};
      float rinfo5 = 0.0f;
      const int np = keep[layout.mblock() + 3 * jb];
      std::size_t factor_offset = 0;
      for (;;) {
        if (lu::flag(debg, 127) || lu::flag(debg, 117)) cpu_start = qvcpu();
        factor_offset = static_cast<std::size_t>(permuted + f0);
        const int lfact = static_cast<int>(la - permuted - f0);
        ma50bg(nr, nc, neb, job, lu::store_values().subspan(start - 1, neb), lu::store_rows().subspan(start - 1, neb),
               keep_span.subspan(layout.iptrd() + first - 1, nc), cntl5, icntl5, iw.subspan(first - 1, nr), iqb, np,
               lfact, lu::store_values().subspan(factor_offset), lu::store_rows().subspan(factor_offset),
               keep_span.subspan(layout.iptrl() + first - 1, nc), keep_span.subspan(layout.iptru() + first - 1, nc), w,
               iw.subspan(m), info5, rinfo5, debg, hold, holdreal, status);
        if (routine.failed()) return;
        if (info5[0] != 11) break;
        const float grow_start = qvcpu();
        const std::int64_t needed = static_cast<std::int64_t>(hold[32]) + permuted + f0;
        if (in_store) {
          qvto2("[Exit from MA50BG since must increase MMNZ and MMNZ1", R"(\n   from %i to at least %i.])", "", "", la,
                needed, status);
          if (routine.failed()) return;
        }
        if (!lu::flag(debg, 36) && reuse) {
          info[0] = -7;
          qvto1(R"(\n Since JOB=1, will redo LU from scratch %t.\n)", "rather than increasing MMNZ", 0, status);
          make_global();
          if (routine.failed()) return;
          return finish();
        }
        // The length needed is counted in 64 bits; one beyond 32-bit indices stops the run with the
        // explanation that the block factorisation gives for its own overflow of the needed length.
        if (needed > lu::max_index) {
          lu::report_needed_size_overflow(routine);
          if (routine.failed()) return;
          return routine.fail("E-MinMMNZ too large");
        }
        int compress_on = 0;
        grow("ma48bg", "fr", lu::flag(debg, 128) ? 0 : 1, needed, compress_on, status);
        if (routine.failed()) return;
        la = lu::store_length(false);
        ++enlargements;
        enlargement_seconds += qvcpu() - grow_start;
      }
      // ---- statistics of the block, then its flag ----
      const From1<int> irnf(lu::store_rows().subspan(factor_offset));
      const std::int64_t mf = irnf[2];
      const std::int64_t nf = nc - np;
      // The pointer of the block's last column. For a square block that is its column NR; a matrix of one block
      // that is not square has NR = M rows but NC columns, and its column NR would lie outside the block (or not
      // be its last), so the last column is taken for every block.
      const std::int64_t last_pointer = keep[layout.iptrl() + first + nc - 1];
      const std::int64_t c = last_pointer + mf * mf - 2;
      // The statistics are integers of the report: capped at the largest one.
      zgma48b1.total_factor_entries = static_cast<int>(
          std::min<std::int64_t>(zgma48b1.total_factor_entries + c, lu::max_index));
      const bool new_largest = c > zgma48b1.largest_block_entries;
      if (new_largest) zgma48b1 = {zgma48b1.total_factor_entries, static_cast<int>(std::min(c, lu::max_index)), jb, neb};
      if (lu::flag(debg, 137)) {
        qvto2("MA48B. Number of nonzeros in LU decomp of block %i is %i.", R"(\x)", "", "", jb, c, status);
        if (routine.failed()) return;
        qvto2("MA48B. Number of rows for block is %i.", " Number of full rows is %i.", "", "", nr, mf, status);
        const float square = static_cast<float>(static_cast<std::int64_t>(nr) * nr);
        routine.say("MA48B. Original block is %r\\% full, LU is %r\\% full.", 100.0f * neb / square,
                    100.0f * static_cast<float>(c) / square);
        if (new_largest) {
          routine.say("%t New largest. [Block number %i, LuNz this block is %i.]", "MA48B.", jb, c);
        }
        if (routine.failed()) return;
      }
      if (lu::flag(debg, 127) || lu::flag(debg, 117)) {
        const float seconds = qvcpu() - cpu_start;
        // The kind follows the sign of KEEP(MBLOCK+3JB), which is NP here, never negative: only blocks given to
        // the block factorisation are timed, and a triangular one has become general first.
        const std::string kind = "non-triangular";
        if (lu::flag(debg, 117)) {
          routine.say("MA48BG. Block %i, size %i (%t). CPU=%r seconds", jb, nr, kind, seconds);
          if (routine.failed()) return;
        }
        if (lu::flag(debg, 127)) {
          if (seconds > largest_time) {
            second_time = largest_time, second_block = largest_block, second_size = largest_size;
            second_kind = largest_kind;
            largest_time = seconds, largest_block = jb, largest_size = nr, largest_kind = kind;
          } else if (seconds > second_time) {
            second_time = seconds, second_block = jb, second_size = nr, second_kind = kind;
          }
        }
      }
      make_global();
      if (info5[0] == -6) {
        info[0] = -6;
        print.error_return("MA48B/BD", -6, {});
        return finish();
      }
      // -7 itself (a count of packed columns outside the block) comes only of a KEEP that no analyse made:
      // its factors are as unusable as those of a matrix that does not fit the earlier factorisation.
      if (info5[0] <= -7) {
        info[0] = -7;
        print.error_return("MA48B/BD", -7, {});
        return finish();
      }
      if (info5[0] == -3) {
        info[0] = -3;
        info4 += info5[3];
        f0 = 0;
      } else {
        info4 = std::max(info4, permuted + f0 + info5[3]);
        keep[layout.kblock() + 3 * jb] = static_cast<int>(f0 + 1);
        // The block's factors take its packed part and its full part, whose rows are those left without a pivot:
        // IRNF(2) of them, which is more than NR - NP when a packed column found no pivot; room for only NR - NP
        // rows would let the next block's factors overwrite the end of this block's full part.
        f0 += std::max(mf * nf, mf + nf) + last_pointer;
        if (info5[0] == 1 && info[0] != -3) info[0] = 2;
      }
      // INFO(4) grows with each block, so that a call that a later block ends gives the length needed so far.
      info[3] = static_cast<int>(std::min(info4, lu::max_index));
      info[4] += info5[4];
      info[5] += info5[5];
      rinfo[0] += rinfo5;
    }
    first += order;
  }
  if (lu::flag(debg, 127)) {
    if (largest_time > 0.0f) {
      routine.say("Largest CPU is block %i, size %i (%t). CPU=%r seconds", largest_block, largest_size, largest_kind,
                  largest_time);
    }
    if (second_time > 0.0f) {
      routine.say("2nd largest CPU is block %i, size %i (%t). CPU=%r seconds", second_block, second_size, second_kind,
                  second_time);
    }
    if (routine.failed()) return;
  }
  info[3] = static_cast<int>(std::min(std::max(info4, 2 * static_cast<std::int64_t>(ne)), lu::max_index));
  if (info[0] == -3) {
    // The published refactorise says it once it knows the length that suffices.
    if (own_listing) print.error_return("MA48B/BD", -3, {static_cast<int>(la), info[3]});
  } else if (own_listing) {
    keep[layout.kblock() + 3] = nb;  // the listing reads the block count where the factors' starts were
    print.refactorise_leaving(m, n, keep_span, info, rinfo, lu::store_values(), lu::store_rows(), icntl[7] != 0);
  }
  finish();
}

}  // namespace

void ma48bg(int m, int n, int ne, int& job, std::span<const int> jcn_span, std::span<int> keep_span,
            std::span<const float> cntl, std::span<const int> icntl, std::span<float> w, std::span<int> iw,
            std::span<int> info, std::span<float> rinfo, std::span<const bool> debg, const StoreGrowth& grow,
            Status& status) {
  const Routine routine("MA48BG", status);
  // The refactorise itself takes from the heap only the lines of the listings and messages that the units of
  // its controls ask for, and a growth of the arrays it works in may take more: memory refused for any of them
  // that its taker does not report ends the call as an allocation failure of this routine, reported with its
  // trace, as every other failure of it is.
  with_work_arrays(routine, [&] {
    refactorise_blocks(routine, m, n, ne, job, jcn_span, keep_span, cntl, icntl, w, iw, info, rinfo, debg, grow,
                       status);
  });
}

}  // namespace yarv
