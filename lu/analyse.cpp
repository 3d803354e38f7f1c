// ma48ag: the analyse of the LHS in the store of zgmnz: block triangular form, then the pivot sequence of each
// non-triangular diagonal block by ma50ag, which may pause for a larger store as often as it needs.
#include <algorithm>
#include <cmath>
#include <string>

#include "frame/frame.h"
#include "lu/block_triangular.h"
#include "lu/keep_layout.h"
#include "lu/lu.h"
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

}  // namespace

void ma48ag(int m, int n, int ne, int job, std::span<int> keep_span, std::span<const float> cntl,
            std::span<const int> icntl, std::span<int> iw_span, std::span<int> info, std::span<float> rinfo,
            std::span<const bool> debg, Zgma48a1& stats1, Zgma48a2& stats2, const StoreGrowth& grow,
            Status& status) {
  const Routine routine("MA48AG", status);
  std::int64_t la = lu::store_length(true);
  const bool report_compressions = lu::flag(debg, 113) && qvbas1::pgknowscputimes;
  const bool report_enlargements = lu::flag(debg, 178);
  int enlargements = 0;
  float enlargement_seconds = 0.0f;
  float compression_seconds = 0.0f;

  // ---- checks ----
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
  if (m != n) return routine.internal_error("E-Expect M = N");
  if (keep_span.size() < static_cast<std::size_t>(ma48_keep_size(n)) ||
      iw_span.size() < static_cast<std::size_t>(ma48_iw_size(n))) {
    return routine.internal_error("E-KEEP or IW of MA48AG too short");
  }
  if (icntl[7] != 0) return not_built("ma48ag with columns held back (ICNTL(8))", status);

  const lu::KeepLayout layout{m, n};
  const From1<int> keep(keep_span);
  const From1<int> iw(iw_span);
  From1<int> row = From1<int>(lu::store_rows());
  From1<float> value = From1<float>(lu::store_values());
  From1<int> col = From1<int>(lu::store_columns());

  // The report of every normal return: the sizes found, the times of compressions and enlargements.
  auto finish = [&] {
    // The published analyse, running on its caller's arrays, reports nothing.
    if (lu::arrays_in_use == nullptr) {
      qvto2(R"( [%t. Minimum value of MMNZ to analyse is %i.\n%t %i.])", R"(\x)", "MA48AG",
            "    Estimate of minimum value to factorise is", info[2], info[3], status);
    }
    if (routine.failed()) return;
    qvbas1::totalcpuforreallocatesma48 += enlargement_seconds;
    if (report_compressions && compression_seconds > 0.0f) {
      routine.say(" CPU time for compressions in MA50A is %r seconds", compression_seconds);
    }
    qvbas1::totalcpuforcompressionsma48a += compression_seconds;
    if (report_enlargements && enlargements > 0) {
      qvto2(" There were %i reallocations of MMNZ etc in %t via routine %t.", R"(\x)", "MA48AG", "ZGSVRAMNZ",
            enlargements, 0, status);
      routine.say("  CPU time for these reallocations was %r seconds.", enlargement_seconds);
    }
    routine.trace();
  };

  // ---- JOB 2: the permutations given must be permutations ----
  if (job == 2) {
    std::fill(iw.at(1), iw.at(1) + 2 * static_cast<std::int64_t>(n), 0);
    for (int i = 1; i <= m + n; ++i) {
      const int v = keep[i];
      const int limit = i <= m ? m : n;
      const int slot = i <= m ? v : n + v;
      if (v < 1 || v > limit || iw[slot] != 0) {
        info[0] = -5;
        return finish();
      }
      iw[slot] = 1;
    }
  }
  for (int k = 0; k < 12; ++k) info[k] = 0;
  info[2] = static_cast<int>(std::min<std::int64_t>(2 * static_cast<std::int64_t>(ne), lu::max_index));
  info[3] = ne;
  info[9] = std::min(m, n);
  rinfo[0] = 0.0f;

  // ---- every entry in range and finite ----
  for (int k = 1; k <= ne; ++k) {
    const int i = row[k];
    const int j = col[k];
    if (i < 1 || i > m || j < 1 || j > n) {
      info[11] = 1;
      qvtog('t', 0, {R"(\n Index out of range for entry in position %i.)",
                     R"(\n Row and column indices are %i and %r while N=%r.)", R"(\x)"},
            {k, i, static_cast<float>(j), static_cast<float>(n)}, status);
      if (routine.failed()) return;
      return routine.internal_error("E-LHS entry out of range");
    }
    if (!std::isfinite(value[k])) {
      routine.say(R"(\n \%\% The LHS entry in row %i and column %i is not a finite number.)", i, j);
      if (routine.failed()) return;
      return routine.fail("E-LHS entry not a finite number");
    }
  }

  // ---- the entries by columns: IW(1..N+1) column starts, eqcol(NE+1..2NE) entry numbers ----
  const From1<int> start = iw;
  std::fill(start.at(1), start.at(1) + n + 1, 0);
  for (int k = 1; k <= ne; ++k) ++start[col[k]];
  {
    int next = 1;
    for (int j = 1; j <= n; ++j) {
      const int count = start[j];
      start[j] = next;
      next += count;
    }
    start[n + 1] = next;
    for (int k = 1; k <= ne; ++k) col[ne + start[col[k]]++] = k;
    for (int j = n; j >= 1; --j) start[j + 1] = start[j];
    start[1] = 1;
  }

  // ---- block triangular form ----
  const bool split = m == n && n > std::max(icntl[5], 1) && job == 1;
  int nb = 1;
  const std::int64_t nblock = layout.nblock();
  const std::int64_t mblock = layout.mblock();
  const std::int64_t kblock = layout.kblock();
  bool one_block = true;
  if (split) {
    // Rows of each column, refusing a row met twice.
    const From1<int> stamp = iw.from(n + 2);
    std::fill(stamp.at(1), stamp.at(1) + m, 0);
    std::vector<int> rows_by_column(static_cast<std::size_t>(ne));
    for (int j = 1; j <= n; ++j) {
      for (int s = start[j]; s < start[j + 1]; ++s) {
        const int k = col[ne + s];
        if (stamp[row[k]] == j) {
          info[10] = 1;
          qvtog('t', 0, {R"(\n Duplicate entry in position %i with indices %i and %r)", R"(\x)"},
                {s, row[k], static_cast<float>(j)}, status);
          if (routine.failed()) return;
          return routine.internal_error("E-Duplicate entry");
        }
        stamp[row[k]] = j;
        rows_by_column[s - 1] = row[k];
      }
    }
    const lu::BlockTriangularForm form = lu::block_triangular_form(n, start.at(1), rows_by_column.data());
    info[9] = form.structural_rank;
    if (form.structural_rank < n) {
      if (icntl[6] != 0) {
        info[0] = -4;
        return finish();
      }
    } else {
      one_block = false;
      // Blocks of order 1 are triangular; runs of them make one triangular block; small blocks join the next.
      std::vector<int> orders;
      for (std::size_t b = 0; b + 1 < form.block_start.size(); ++b) {
        const int order = form.block_start[b + 1] - form.block_start[b];
        if (order == 1 && !orders.empty() && orders.back() < 0) {
          --orders.back();
        } else {
          orders.push_back(order == 1 ? -1 : order);
        }
      }
      const int least = std::max(icntl[5], 1);
      std::vector<int> merged;
      int carry = 0;
      for (const int order : orders) {
        const int size = std::abs(order);
        if (carry > 0) {
          merged.push_back(carry + size);
          carry = 0;
        } else {
          merged.push_back(order);
        }
        if (std::abs(merged.back()) < least) {
          carry = std::abs(merged.back());
          merged.pop_back();
        }
      }
      if (carry > 0) {
        if (merged.empty()) {
          merged.push_back(carry);
        } else {
          merged.back() = std::abs(merged.back()) + carry;
        }
      }
      nb = static_cast<int>(merged.size());
      for (int b = 1; b <= nb; ++b) {
        keep[nblock + 3 * b] = std::abs(merged[b - 1]);
        keep[mblock + 3 * b] = merged[b - 1] < 0 ? merged[b - 1] : 0;
        keep[kblock + 3 * b] = 0;
      }
      for (int p = 1; p <= n; ++p) {
        keep[form.rows[p - 1]] = p;
        keep[m + p] = form.columns[p - 1];
      }
    }
  }
  if (one_block) {
    nb = 1;
    keep[nblock + 3] = n;
    keep[mblock + 3] = 0;
    if (job != 2) {
      for (int i = 1; i <= m; ++i) keep[i] = i;
      for (int j = 1; j <= n; ++j) keep[m + j] = j;
    }
  }
  keep[kblock + 3] = nb;

  // ---- the copy of the non-triangular blocks at NE+1.., by columns, rows relative to the block ----
  // KEEP(IPTRD+p) holds the start of column p in the copy, summed duplicates counted in INFO(11).
  const std::int64_t iptrd = layout.iptrd();
  const std::int64_t iptru = layout.iptru();
  const From1<int> mark = iw.from(n + 2);
  const From1<int> where = iw.from(n + 2 + m);
  std::fill(mark.at(1), mark.at(1) + m, 0);
  std::vector<int> first_of_block(static_cast<std::size_t>(nb) + 2);
  {
    int first = 1;
    for (int b = 1; b <= nb; ++b) {
      first_of_block[b] = first;
      first += keep[nblock + 3 * b];
    }
    first_of_block[nb + 1] = first;
  }
  int copied = 0;
  for (int b = 1; b <= nb; ++b) {
    if (keep[mblock + 3 * b] < 0) continue;
    const int first = first_of_block[b];
    const int last = first_of_block[b + 1] - 1;
    for (int p = first; p <= last; ++p) {
      keep[iptrd + p] = copied + 1;
      const int j = keep[m + p];
      for (int s = start[j]; s < start[j + 1]; ++s) {
        const int k = col[ne + s];
        const int position = keep[row[k]];
        if (position < first || position > last) continue;
        const int relative = position - first + 1;
        if (mark[relative] == p) {
          value[ne + where[relative]] += value[k];
          continue;
        }
        mark[relative] = p;
        ++copied;
        where[relative] = copied;
        row[ne + copied] = relative;
        value[ne + copied] = value[k];
      }
    }
  }

  // Where each block's entries lie in the copy.
  std::vector<int> copy_first(static_cast<std::size_t>(nb) + 2, 0), copy_end(static_cast<std::size_t>(nb) + 2, 0);
  {
    int end = copied;
    for (int b = nb; b >= 1; --b) {
      if (keep[mblock + 3 * b] < 0) continue;
      copy_first[b] = keep[iptrd + first_of_block[b]];
      copy_end[b] = end;
      end = copy_first[b] - 1;
    }
  }

  // ---- analysis of the blocks, last first ----
  stats1 = {0, -1, -1};
  float cpu_start = 0.0f;
  BlockTimes largest, second;
  std::vector<int> factor_room(static_cast<std::size_t>(nb) + 1, -1);
  std::vector<int> factor_room_less(static_cast<std::size_t>(nb) + 1, 0);
  const float small = std::max(cntl[3], 0.0f);
  for (int b = nb; b >= 1; --b) {
    const int first = first_of_block[b];
    const int order = keep[nblock + 3 * b];
    if (keep[mblock + 3 * b] < 0) continue;  // triangular blocks are counted in the final layout
    const int nc = order;
    const int nr = order;
    const int used = copy_first[b] - 1;
    const int block_entries = copy_end[b] - used;
    for (int p = first; p < first + nc; ++p) keep[iptrd + p] -= used;  // starts relative to the slice
    if (block_entries > stats1.largest_block_entries) stats1 = {block_entries, b, nr};
    info[6] = std::max(info[6], nr);
    info[7] += nc;
    info[8] += block_entries;
    if (lu::flag(debg, 112)) {
      qvto2(" [MA48AX. Calling MA50AX, JB=%i, NR=%i.]", R"(\x)", "", "", b, nr, status);
      if (routine.failed()) return;
    }
    const std::string block_text = std::string(8 - std::min<std::size_t>(8, std::to_string(b).size()), ' ') +
                                   std::to_string(b);
    qvapw2("before calling MA50AG for block number " + block_text, "", qvbas1::arithmeticproblemfatal, status);
    if (routine.failed()) return;
    HoldInt50A hold{};
    HoldReal50A holdreal{};
    int compress_on = 0;
    std::array<int, 7> info5{};
    float rinfo5 = 0.0f;
    int np = 0;
    std::span<int> iq = keep_span.subspan(static_cast<std::size_t>(iptrd + first - 1), static_cast<std::size_t>(nc));
    std::span<int> ip = keep_span.subspan(static_cast<std::size_t>(iptru + first - 1), static_cast<std::size_t>(nr));
    std::array<float, 4> cntl5{cntl[0], cntl[1], cntl[2], cntl[3]};
    std::array<int, 7> icntl5{icntl[0], icntl[1], 0, icntl[3], icntl[4], 0, job == 2 ? 2 : job == 3 ? 1 : 0};
    if (job == 2) {
      icntl5[3] = 1;
      for (int r = 0; r < nr; ++r) ip[r] = r + 1;
    }
    std::span<int> work = iw_span.subspan(0, 5 * static_cast<std::size_t>(nr) + 4 * static_cast<std::size_t>(nc));
    if (job == 2) {
      // The columns are taken in the order in which they stand (IFIRST of ma50ag's work).
      for (int k = 1; k <= nc; ++k) work[5 * static_cast<std::size_t>(nr) + k - 1] = k;
    }
    for (;;) {
      if (lu::flag(debg, 136)) {
        qvto("About to call MA50AG. C/R to continue", status);
        if (routine.failed()) return;
        qvincs(status);
        if (routine.failed()) return;
      }
      if (lu::flag(debg, 127) || lu::flag(debg, 117)) cpu_start = qvcpu();
      const std::size_t offset = static_cast<std::size_t>(ne) + used;
      const int slice = static_cast<int>(la - ne - used);
      BlockAnalyseArrays arrays{slice, lu::store_values().subspan(offset, slice),
                                lu::store_rows().subspan(offset, slice), lu::store_columns().subspan(ne, la - ne), work};
      ma50ag(nr, nc, block_entries, arrays, iq, cntl5, icntl5, ip, np, info5, rinfo5, debg, hold, holdreal,
             qvbas1::compressma48a, compress_on, compression_seconds, status);
      if (routine.failed()) return;
      qvapw2("after calling MA50AG for block number " + block_text, "", qvbas1::arithmeticproblemfatal, status);
      if (routine.failed()) return;
      if (info5[0] != 11) break;
      const float grow_start = qvcpu();
      const std::int64_t needed = static_cast<std::int64_t>(hold[56]) + ne + used;
      qvto2(R"(\n [Exit from MA50AG since must increase MMNZ, MMNZ1 and MMNZ2)", R"(\n   from %i to at least %i.])",
            "", "", la, needed, status);
      if (routine.failed()) return;
      if (needed > lu::max_index) {
        lu::report_needed_size_overflow(routine);
        if (routine.failed()) return;
        return routine.fail("E-MinMMNZ too large");
      }
      grow("ma48ag", "3", lu::flag(debg, 128) ? 0 : 1, needed, compress_on, status);
      if (routine.failed()) return;
      la = lu::store_length(true);
      row = From1<int>(lu::store_rows());
      value = From1<float>(lu::store_values());
      col = From1<int>(lu::store_columns());
      ++enlargements;
      enlargement_seconds += qvcpu() - grow_start;
    }
    if (lu::flag(debg, 127) || lu::flag(debg, 117)) {
      const BlockTimes time{qvcpu() - cpu_start, b, nr, "non-triangular"};
      if (lu::flag(debg, 117)) {
        routine.say("MA48AG. Block %i, size %i (%t). CPU=%r seconds", b, nr, time.kind, time.seconds);
        if (routine.failed()) return;
      }
      if (lu::flag(debg, 127)) rank_block_time(time, largest, second);
    }
    if (status.warned()) status.clear();
    keep[mblock + 3 * b] = np;
    // A block analyse that fails in the published sense fails the analyse.
    if (info5[0] < 0 && info5[0] != -3) {
      return routine.internal_error("E-Block analyse failed in MA50AG, INFO(1)=" + std::to_string(info5[0]));
    }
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
    info[1] += info5[1];
    info[2] = static_cast<int>(std::min(std::max<std::int64_t>(info[2], static_cast<std::int64_t>(ne) + used + info5[2]),
                                        lu::max_index));
    info[4] += info5[4];
    info[5] += info5[5];
    rinfo[0] += rinfo5;
    factor_room[b] = info5[3];
    factor_room_less[b] = info5[3] - 2 * nr;
  }
  if (lu::flag(debg, 127)) {
    report_block_times(largest, second, status);
    if (routine.failed()) return;
  }

  // ---- INFO(4): the factor room of the refactorise ----
  {
    std::int64_t before = 0;
    std::int64_t most = -1;
    for (int b = 1; b <= nb; ++b) {
      if (factor_room[b] < 0) continue;
      most = std::max(most, before + factor_room[b]);
      before += factor_room_less[b];
    }
    info[3] = static_cast<int>(std::min(static_cast<std::int64_t>(ne) + std::max<std::int64_t>(most, 0), lu::max_index));
  }
  if (info[0] == -3) return finish();

  // ---- the final permutations: the block orders composed with the block triangular form ----
  const From1<int> block_of = iw.from(1);  // by position
  for (int b = 1; b <= nb; ++b) {
    for (int p = first_of_block[b]; p < first_of_block[b + 1]; ++p) block_of[p] = b;
  }
  {
    const From1<int> old_columns = iw.from(n + 1);
    for (int p = 1; p <= n; ++p) old_columns[p] = keep[m + p];
    for (int i = 1; i <= m; ++i) {
      const int p = keep[i];
      const int b = block_of[p];
      if (keep[mblock + 3 * b] >= 0) keep[i] = first_of_block[b] - 1 + keep[iptru + p];
    }
    for (int b = 1; b <= nb; ++b) {
      if (keep[mblock + 3 * b] < 0) continue;
      const int first = first_of_block[b];
      for (int p = first; p < first_of_block[b + 1]; ++p) {
        keep[m + p] = old_columns[first - 1 + keep[iptrd + p]];
      }
    }
  }

  // ---- the final layout: by columns, entries of the diagonal block first, then the others; the map ----
  const std::int64_t iptro = layout.iptro();
  {
    const From1<int> position_of_column = iw.from(n + 1);  // final position of input column j
    for (int p = 1; p <= n; ++p) position_of_column[keep[m + p]] = p;
    // Entries by final column, in eqcol(NE+1..2NE), starts in IW(2N+2..3N+2).
    const From1<int> fstart = iw.from(2 * n + 2);
    std::fill(fstart.at(1), fstart.at(1) + n + 1, 0);
    for (int k = 1; k <= ne; ++k) ++fstart[position_of_column[col[k]]];
    int next = 1;
    for (int p = 1; p <= n; ++p) {
      const int count = fstart[p];
      fstart[p] = next;
      next += count;
    }
    fstart[n + 1] = next;
    for (int k = 1; k <= ne; ++k) col[ne + fstart[position_of_column[col[k]]]++] = k;
    for (int p = n; p >= 1; --p) fstart[p + 1] = fstart[p];
    fstart[1] = 1;
    for (int k = 1; k <= ne; ++k) row[ne + k] = keep[row[k]];  // final rows, kept aside
    // Distinct entries inside the diagonal blocks, which come before all others.
    const From1<int> seen = iw.from(3 * n + 3);
    const From1<int> at = iw.from(3 * n + 3 + m);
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
      if (keep[mblock + 3 * block_of[p]] < 0) {
        // A column of a triangular block has its diagonal first.
        for (int s = fstart[p]; s < fstart[p + 1] && placed == 0; ++s) {
          const int k = col[ne + s];
          if (row[ne + k] != p) continue;
          placed = k;
          seen[p] = p;
          at[p] = dnext;
          if (std::fabs(value[k]) > small) ++info[4];
          row[dnext++] = p;
          col[k] = at[p];
        }
      }
      for (int s = fstart[p]; s < fstart[p + 1]; ++s) {
        const int k = col[ne + s];
        if (k == placed) continue;
        const int r = row[ne + k];
        if (seen[r] == p) {
          ++info[10];  // summed into the first
        } else {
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
  if (info[10] > 0 || info[11] > 0) ++info[0];
  if (info[10] > 0) col[1] = -col[1];
  if (info[9] < info[4]) {
    info[4] = info[9];
    if (info[0] != 2 && info[0] != 3 && info[0] < 6) info[0] += 2;
  }

  // ---- statistics ----
  stats2 = {0, 0};
  for (int p = 1; p <= n; ++p) {
    if (keep[mblock + 3 * block_of[p]] < 0) stats2.triangular_entries += keep[iptrd + p + 1] - keep[iptrd + p];
  }
  if (keep[iptrd + n + 1] < keep[iptro + n + 1]) {
    for (int p = 1; p <= n; ++p) stats2.off_diagonal_entries += std::max(keep[iptro + p + 1] - keep[iptro + p], 0);
  }
  info[3] = std::max(info[3], 2 * ne);
  finish();
}

}  // namespace yarv
