// The published MA48A and MA48B: the analyse and the refactorise of a sparse matrix in arrays of fixed length
// that they never enlarge. They run the system's own analyse and factorisation on the caller's arrays, with the
// published behaviour of the block routines (a short space ends the call with INFO(1) = -3 and the length
// needed), and do what the adapted routines leave to their caller: entries out of range are removed and
// duplicates summed.
#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "frame/common/zgdebg.h"
#include "lu/keep_layout.h"
#include "lu/lu.h"
#include "lu/published_printing.h"
#include "lu/store.h"
#include "lu/work_vector.h"

namespace yarv {
namespace {

constexpr int kDebugPublishedBlocks = 109;

// The flags of the published analyse and refactorise: none of the caller's, whose traces, pauses and forced
// failures belong to the adapted routines; the published routines write only through the units of their
// controls. With `published` the block routines behave as published.
std::vector<char> published_flags(std::span<const bool> debg, bool published) {
  std::vector<char> flags(std::max<std::size_t>(debg.size(), kDebugPublishedBlocks), 0);
  flags[kDebugPublishedBlocks - 1] = published ? 1 : 0;
  return flags;
}

std::span<const bool> as_flags(const std::vector<char>& flags) {
  return {reinterpret_cast<const bool*>(flags.data()), flags.size()};
}

// The arrays are never enlarged: a request to grow them is a program error (the block routines behave as
// published, so they give -3 instead of pausing), reported as such; the trace follows from the routine that asked.
StoreGrowth no_growth() {
  return [](std::string_view, std::string_view, int, std::int64_t, int&, Status& status) {
    if (status.failed()) return;
    qvpger(0);
    status = "E-Published MA48 routine asked to enlarge its arrays";
  };
}

// The controls without the printing, for a second run of the same work whose first run has printed.
std::array<int, ma48_icntl_size> silent(std::span<const int> icntl) {
  std::array<int, ma48_icntl_size> quiet{};
  std::copy_n(icntl.begin(), std::min(icntl.size(), quiet.size()), quiet.begin());
  quiet[0] = quiet[1] = quiet[2] = 0;
  return quiet;
}

// The integer work of the system's analyse and refactorise (5M + 4N), with the caller's IW(1..N) (the
// flags of the columns held back) at its start.
std::vector<int> work_with_flags(int m, int n, std::span<const int> iw) {
  std::vector<int> work(static_cast<std::size_t>(ma48_iw_size(m, n)), 0);
  std::copy_n(iw.begin(), std::min<std::size_t>(iw.size(), static_cast<std::size_t>(n)), work.begin());
  return work;
}

// The published checks of the arguments, in their order, each with its message: false after a fault, with
// INFO(1) and, when LA is short, 2 NE in INFO(length_entry) (3 for the analyse, 4 for the refactorise).
bool arguments_accepted(const lu::PublishedPrinting& print, std::string_view name, int m, int n, int ne, int job,
                        int la, int length_entry, std::span<int> info) {
  if (m < 1 || n < 1) {
    info[0] = -1;
    print.error_return(name, -1, {m, n});
  } else if (ne < 1) {
    info[0] = -2;
    print.error_return(name, -2, {ne});
  } else if (la < 2 * std::int64_t{ne}) {
    info[0] = -3;
    info[length_entry - 1] = static_cast<int>(std::min<std::int64_t>(2 * std::int64_t{ne}, lu::max_index));
    print.error_return(name, -3, {la, info[length_entry - 1]});
  } else if (job < 1 || job > 3) {
    info[0] = -6;
    print.error_return(name, -6, {job});
  } else {
    return true;
  }
  return false;
}

// KEEP(1..M) a permutation of 1..M and KEEP(M+1..M+N) one of 1..N.
bool permutations(int m, int n, std::span<const int> keep) {
  std::vector<char> seen(static_cast<std::size_t>(m) + n + 1, 0);
  for (int i = 1; i <= m + n; ++i) {
    const int v = keep[static_cast<std::size_t>(i - 1)];
    const int limit = i <= m ? m : n;
    const std::size_t slot = static_cast<std::size_t>(i <= m ? v : m + v);
    if (v < 1 || v > limit || seen[slot] != 0) return false;
    seen[slot] = 1;
  }
  return true;
}

// Compression inside the block analyse is the published routine's own way of finding room.
class CompressionOn {
 public:
  CompressionOn() : previous_(qvbas1::compressma48a) { qvbas1::compressma48a = "yes"; }
  ~CompressionOn() { qvbas1::compressma48a = previous_; }
  CompressionOn(const CompressionOn&) = delete;
  CompressionOn& operator=(const CompressionOn&) = delete;

 private:
  std::string previous_;
};

// Scratch copies of the arrays that grow on request: with them the system's routines find a length that
// suffices when the caller's arrays were too short.
class GrowingArrays {
 public:
  GrowingArrays(std::span<const float> values, std::span<const int> rows, std::span<const int> columns,
                std::size_t length)
      : values_(values.begin(), values.end()), rows_(rows.begin(), rows.end()), columns_(columns.begin(), columns.end()) {
    grow(length);
  }
  const lu::Arrays& arrays() const { return arrays_; }
  StoreGrowth growth() {
    return [this](std::string_view, std::string_view, int, std::int64_t needed, int& compress_on, Status&) {
      compress_on = 0;
      grow(static_cast<std::size_t>(needed));
    };
  }

 private:
  void grow(std::size_t length) {
    values_.resize(std::max(values_.size(), length), 0.0f);
    rows_.resize(std::max(rows_.size(), length), 0);
    columns_.resize(std::max(columns_.size(), length), 0);
    arrays_ = {values_, rows_, columns_};
  }
  std::vector<float> values_;
  std::vector<int> rows_;
  std::vector<int> columns_;
  lu::Arrays arrays_;
};

void analyse_published(const Routine& routine, int m, int n, int ne, int job, int la, std::span<float> a,
                       std::span<int> irn, std::span<int> jcn, std::span<int> keep, std::span<const float> cntl,
                       std::span<const int> icntl, std::span<int> iw, std::span<int> info, std::span<float> rinfo,
                       std::span<const bool> debg, Zgma48a1& stats1, Zgma48a2& stats2, Status& status) {
  const lu::PublishedPrinting print(icntl);
  if (!arguments_accepted(print, "MA48A/AD", m, n, ne, job, la, 3, info)) return;
  // The arrays are indexed up to LA and NE, and KEEP by M and N: shorter ones from the caller would be
  // read or written past their ends.
  if (a.size() < static_cast<std::size_t>(la) || irn.size() < static_cast<std::size_t>(la) ||
      jcn.size() < static_cast<std::size_t>(ne) || keep.size() < static_cast<std::size_t>(m) + n) {
    return routine.internal_error("E-Arrays of MA48A shorter than LA and NE");
  }
  // With JOB 2 the permutations given are checked with the other arguments, before anything is listed.
  if (job == 2 && !permutations(m, n, keep)) {
    info[0] = -5;
    return print.error_return("MA48A/AD", -5, {});
  }

  print.analyse_entering(m, n, ne, job, la, cntl, icntl, keep,
                         icntl[7] != 0 ? iw.first(std::min<std::size_t>(iw.size(), static_cast<std::size_t>(n)))
                                       : std::span<const int>{},
                         a, irn, jcn);

  // ---- entries out of range removed, duplicates summed: the distinct entries in order of first appearance ----
  std::vector<int> order(static_cast<std::size_t>(ne));
  std::iota(order.begin(), order.end(), 0);
  const auto in_range = [&](int k) { return irn[k] >= 1 && irn[k] <= m && jcn[k] >= 1 && jcn[k] <= n; };
  for (int k = 0, reported = 0; k < ne && reported < 10; ++k) {
    if (!in_range(k) && ++reported) print.entry_message("indices for entry", k + 1, irn[k], jcn[k]);
  }
  std::erase_if(order, [&](int k) { return !in_range(k); });
  const int out_of_range = ne - static_cast<int>(order.size());
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    return jcn[x] != jcn[y] ? jcn[x] < jcn[y] : irn[x] < irn[y];
  });
  std::vector<int> distinct_of(static_cast<std::size_t>(ne), -1);  // for each entry, its distinct entry
  std::vector<int> first_of;                                         // for each distinct entry, its first entry
  int duplicates = 0;
  for (std::size_t t = 0; t < order.size(); ++t) {
    const int k = order[t];
    const bool repeat = t > 0 && jcn[order[t - 1]] == jcn[k] && irn[order[t - 1]] == irn[k];
    if (repeat) {
      distinct_of[static_cast<std::size_t>(k)] = distinct_of[static_cast<std::size_t>(order[t - 1])];
      if (++duplicates <= 10) print.entry_message("duplicate in position", k + 1, irn[k], jcn[k]);
    } else {
      distinct_of[static_cast<std::size_t>(k)] = static_cast<int>(first_of.size());
      first_of.push_back(k);
    }
  }
  // Numbered by first appearance, so that a matrix without faults keeps its own order.
  std::vector<int> by_appearance(first_of.size());
  std::iota(by_appearance.begin(), by_appearance.end(), 0);
  std::sort(by_appearance.begin(), by_appearance.end(), [&](int x, int y) { return first_of[x] < first_of[y]; });
  std::vector<int> number(first_of.size());
  for (std::size_t u = 0; u < by_appearance.size(); ++u) number[static_cast<std::size_t>(by_appearance[u])] = static_cast<int>(u);
  const int distinct = static_cast<int>(first_of.size());
  if (distinct < 1) {
    // No entry is left once those out of range are removed. A square matrix that JOB 1 would split into blocks
    // has structural rank 0, which ends the call with -4 as for any structurally singular matrix (or, with
    // ICNTL(7) = 0, leaves one block); the block analyse cannot take a block without entries, so every other
    // such call ends as one with no entries.
    info[0] = 0;
    info[2] = static_cast<int>(2 * std::int64_t{ne});
    info[3] = ne;
    info[9] = std::min(m, n);
    info[10] = 0;
    info[11] = out_of_range;
    rinfo[0] = 0.0f;
    if (m == n && job == 1 && n > std::max(icntl[5], 1) && icntl[6] != 0) {
      info[0] = -4;
      info[9] = 0;
      return print.error_return("MA48A/AD", -4, {n, info[9]});
    }
    info[0] = -2;
    return print.error_return("MA48A/AD", -2, {distinct});
  }
  std::vector<float> values(static_cast<std::size_t>(distinct), 0.0f);
  std::vector<int> rows(values.size()), columns(static_cast<std::size_t>(la), 0);
  for (int k = 0; k < ne; ++k) {
    const int d = distinct_of[static_cast<std::size_t>(k)];
    if (d < 0) continue;
    const auto u = static_cast<std::size_t>(number[static_cast<std::size_t>(d)]);
    values[u] += a[k];
    rows[u] = irn[k];
    columns[u] = jcn[k];
  }
  std::copy(values.begin(), values.end(), a.begin());
  std::copy(rows.begin(), rows.end(), irn.begin());
  const std::vector<int> given_columns(columns.begin(), columns.begin() + distinct);
  const std::vector<int> given_keep(keep.begin(), keep.end());
  std::vector<int> work = work_with_flags(m, n, iw);
  const std::vector<int> given_work = work;

  // ---- the analyse, in the caller's arrays ----
  const lu::Arrays arrays{a.first(static_cast<std::size_t>(la)), irn.first(static_cast<std::size_t>(la)), columns};
  {
    const lu::ArraysInUse in_use(arrays);
    const CompressionOn compression;
    const std::vector<char> flags = published_flags(debg, true);
    // No check of the arithmetic at the blocks: the caller checks it after the call.
    ma48ag(m, n, distinct, job, keep, cntl, icntl, work, info, rinfo, as_flags(flags), stats1, stats2, no_growth(),
           ArithmeticCheck{}, status);
  }
  if (routine.failed()) return;
  // The entries removed and summed are counted before the blocks are formed, whatever ends the call later, and
  // the length asked for is never below the 2 NE that LA must hold for the entries as given.
  info[2] = std::max(info[2], 2 * ne);
  info[10] = duplicates;
  info[11] = out_of_range;
  if (info[0] == -3) {
    // The length that suffices, from the same analyse in arrays that grow as it needs. That search is no work of
    // the call: the totals of compressions and enlargements stay those of the call's own analyse, as do the
    // statistics of its blocks.
    const float compression_seconds = qvbas1::totalcpuforcompressionsma48a;
    const float enlargement_seconds = qvbas1::totalcpuforreallocatesma48;
    const std::vector<char> scratch_flags = published_flags(debg, false);
    GrowingArrays scratch(values, rows, given_columns, static_cast<std::size_t>(la));
    std::vector<int> scratch_keep = given_keep, scratch_iw = given_work;
    std::array<int, ma48_info_size> scratch_info{};
    std::array<float, ma48_rinfo_size> scratch_rinfo{};
    Zgma48a1 scratch_stats1;
    Zgma48a2 scratch_stats2;
    {
      const lu::ArraysInUse in_use(scratch.arrays());
      ma48ag(m, n, distinct, job, scratch_keep, cntl, silent(icntl), scratch_iw, scratch_info, scratch_rinfo,
             as_flags(scratch_flags), scratch_stats1, scratch_stats2, scratch.growth(), ArithmeticCheck{}, status);
    }
    qvbas1::totalcpuforcompressionsma48a = compression_seconds;
    qvbas1::totalcpuforreallocatesma48 = enlargement_seconds;
    if (routine.failed()) return;
    // LA itself did not suffice, so the least length that does is above it, even where the search (which
    // grows its arrays instead of compressing them) got by with less.
    info[2] = std::max({info[2], scratch_info[2], la + 1});
    print.error_return("MA48A/AD", -3, {la, info[2]});
    return;
  }
  if (info[0] < 0) return;
  // Nor is the length the refactorise needs: it requires as much of LA.
  info[3] = std::max(info[3], 2 * ne);

  // ---- the map of every entry given; JCN(1) negative when duplicates were summed ----
  for (int k = 0; k < ne; ++k) {
    const int d = distinct_of[static_cast<std::size_t>(k)];
    jcn[k] = d < 0 ? 0 : std::abs(columns[static_cast<std::size_t>(number[static_cast<std::size_t>(d)])]);
  }
  if (duplicates > 0 && jcn[0] > 0) jcn[0] = -jcn[0];
  // The warning of entries removed or summed joins the analyse's own warnings after them; the rank warning
  // that the analyse adds last looks only at its own warnings 2 and 4, so the sum is the same in either order.
  if (duplicates > 0 || out_of_range > 0) ++info[0];
  if (duplicates > 0) print.count_message(duplicates, "duplicates found");
  if (out_of_range > 0) print.count_message(out_of_range, "out-of-range indices found");
  print.analyse_leaving(m, n, ne, keep, info, rinfo, irn, jcn, icntl[7] != 0);
}

void refactorise_published(const Routine& routine, int m, int n, int ne, int job, int la, std::span<float> a,
                           std::span<int> irn, std::span<const int> jcn, std::span<int> keep,
                           std::span<const float> cntl, std::span<const int> icntl, std::span<float> w,
                           std::span<int> iw, std::span<int> info, std::span<float> rinfo,
                           std::span<const bool> debg, Status& status) {
  const lu::PublishedPrinting print(icntl);
  if (!arguments_accepted(print, "MA48B/BD", m, n, ne, job, la, 4, info)) return;
  // The arrays are indexed up to LA and NE, and KEEP by M and N: shorter ones from the caller would be
  // read or written past their ends.
  if (a.size() < static_cast<std::size_t>(la) || irn.size() < static_cast<std::size_t>(la) ||
      jcn.size() < static_cast<std::size_t>(ne) || keep.size() < static_cast<std::size_t>(ma48_keep_size(m, n))) {
    return routine.internal_error("E-Arrays of MA48B shorter than LA, NE and KEEP");
  }
  print.refactorise_entering(m, n, ne, job, la, cntl, icntl, a, irn, jcn, keep, icntl[7] != 0);
  // ---- the new values into the places of the analyse, summed where entries share one ----
  const lu::KeepLayout layout{m, n};
  const std::int64_t places = std::int64_t{keep[static_cast<std::size_t>(layout.iptro() + n)]} - 1;
  // KEEP and JCN come from this run's analyse of the same entries: a permuted matrix of no entries or of more
  // than NE, or a place outside it, is a fault of the program, and the values would be moved outside it.
  if (places < 1 || places > ne) return routine.internal_error("E-KEEP does not hold an analyse of this LHS");
  // The work of the system's refactorise, on which this one runs, is its own: the places of the entries (the
  // map it is given is theirs), its integer work (5M + 4N, more than the published IW holds) and KEEP as given
  // for the search below. These are of the order of the matrix and its entries, not of the arrays.
  // A map without duplicates (JCN(1) > 0) moves each value to its place, a negative zero included; with
  // duplicates (JCN(1) < 0) the values that share a place are summed.
  bool summed = jcn[0] < 0;
  if (jcn[0] == 0) {
    // The analyse removed the first entry as out of range, and its place 0 cannot carry the sign that says
    // duplicates were summed: whether two entries share a place is read from the map itself, since assigning
    // the values of shared places would keep only the last of them and factorise another matrix. (A place
    // outside the permuted matrix is refused below.)
    std::vector<char> taken(static_cast<std::size_t>(places), 0);
    for (int k = 1; k < ne && !summed; ++k) {
      const std::int64_t place = jcn[static_cast<std::size_t>(k)];
      if (place < 1 || place > places) continue;
      char& seen = taken[static_cast<std::size_t>(place - 1)];
      summed = seen != 0;
      seen = 1;
    }
  }
  std::vector<float> placed(static_cast<std::size_t>(places), 0.0f);
  for (int k = 0; k < ne; ++k) {
    const std::int64_t place = k == 0 ? std::llabs(jcn[0]) : jcn[static_cast<std::size_t>(k)];
    if (place == 0) continue;  // removed by the analyse
    if (place < 1 || place > places) return routine.internal_error("E-JCN does not hold the map of the analyse");
    float& value = placed[static_cast<std::size_t>(place - 1)];
    value = summed ? value + a[k] : a[k];
  }
  std::copy(placed.begin(), placed.end(), a.begin());
  std::vector<int> identity(static_cast<std::size_t>(places));
  std::iota(identity.begin(), identity.end(), 1);

  // The refactorise works in the arrays it is given: it keeps no copy of them for the search below, but for
  // JOB 3, whose pivots follow the earlier factors in the factor space that the call overwrites.
  std::vector<float> given_values;
  std::vector<int> given_rows;
  if (job == 3) {
    given_values.assign(a.begin(), a.begin() + la);
    given_rows.assign(irn.begin(), irn.begin() + la);
  }
  const std::vector<int> given_keep(keep.begin(), keep.end());
  const lu::Arrays arrays{a.first(static_cast<std::size_t>(la)), irn.first(static_cast<std::size_t>(la)), identity};
  const std::vector<char> flags = published_flags(debg, true);
  std::vector<int> work = work_with_flags(m, n, iw);
  int given_job = job;  // JOB 3 goes on to the block factorisation, which refactorises in the kept order
  {
    const lu::ArraysInUse in_use(arrays);
    ma48bg(m, n, static_cast<int>(places), given_job, identity, keep, cntl, icntl, w, work, info, rinfo,
           as_flags(flags), no_growth(), status);
  }
  if (routine.failed()) return;
  if (info[0] == -3 && job != 2) {
    // The length that suffices, from the same factorisation in arrays that grow as it needs; the statistics
    // stay those of the call's own blocks. JOB 1 reads nothing of the factor space before it writes it, and
    // the permuted matrix in front of it is as placed above (the blocks only read it): the search starts from
    // that. JOB 2 never grows its factor space, so that the search would find no more than the call did.
    const Zgma48b1 statistics = zgma48b1;
    const auto placed_count = static_cast<std::size_t>(places);
    GrowingArrays scratch(job == 3 ? std::span<const float>(given_values) : a.first(placed_count),
                          job == 3 ? std::span<const int>(given_rows) : irn.first(placed_count), identity,
                          static_cast<std::size_t>(la));
    std::vector<int> scratch_keep = given_keep;
    std::vector<float> scratch_w(w.begin(), w.end());
    std::vector<int> scratch_iw = work_with_flags(m, n, iw);
    std::array<int, ma48_info_size> scratch_info{};
    std::array<float, ma48_rinfo_size> scratch_rinfo{};
    int scratch_job = job;
    const std::vector<char> scratch_flags = published_flags(debg, false);
    {
      const lu::ArraysInUse in_use(scratch.arrays());
      ma48bg(m, n, static_cast<int>(places), scratch_job, identity, scratch_keep, cntl, silent(icntl), scratch_w,
             scratch_iw, scratch_info, scratch_rinfo, as_flags(scratch_flags), scratch.growth(), status);
    }
    zgma48b1 = statistics;
    if (routine.failed()) return;
    info[3] = std::max(info[3], scratch_info[3]);
  }
  // LA itself did not suffice, so the least length that does is above it, also for JOB 2, which has no search,
  // and where the search got by with less.
  if (info[0] == -3) info[3] = std::max(info[3], la + 1);
  // A block ended the call: INFO(4) is the length needed so far, and never below the NE entries as given.
  if (info[0] == -6 || info[0] == -7) {
    info[3] = std::max(info[3], ne);
    return;
  }
  info[3] = static_cast<int>(std::max<std::int64_t>(info[3], 2 * std::int64_t{ne}));
  if (info[0] == -3) print.error_return("MA48B/BD", -3, {la, info[3]});
  if (info[0] != -3 && info[0] >= 0) print.refactorise_leaving(m, n, keep, info, rinfo, a, irn, icntl[7] != 0);
}

}  // namespace

void ma48a(int m, int n, int ne, int job, int la, std::span<float> a, std::span<int> irn, std::span<int> jcn,
           std::span<int> keep, std::span<const float> cntl, std::span<const int> icntl, std::span<int> iw,
           std::span<int> info, std::span<float> rinfo, std::span<const bool> debg, Zgma48a1& stats1,
           Zgma48a2& stats2, Status& status) {
  const Routine routine("MA48A", status);
  // The entries removed and summed, the copies that the analyse runs on and the arrays of the length search
  // are taken from the heap: memory refused for any of them ends the call as an allocation failure of this
  // routine, reported with its trace, as the faults of its guards are.
  with_work_arrays(routine, [&] {
    analyse_published(routine, m, n, ne, job, la, a, irn, jcn, keep, cntl, icntl, iw, info, rinfo, debg, stats1,
                      stats2, status);
  });
}

void ma48b(int m, int n, int ne, int job, int la, std::span<float> a, std::span<int> irn, std::span<const int> jcn,
           std::span<int> keep, std::span<const float> cntl, std::span<const int> icntl, std::span<float> w,
           std::span<int> iw, std::span<int> info, std::span<float> rinfo, std::span<const bool> debg,
           Status& status) {
  const Routine routine("MA48B", status);
  // IQB: the refactorise that this one runs on hands each block its own, whose first entry 0 says that the
  // block's columns are not permuted further, so no array of N entries is taken here and none can be refused.
  // An order for which that array could not be addressed still stops the run, before any argument check.
  const lu::NoColumnPermutation iqb("MA48B", n);
  // The places of the entries, the integer work and the copies that the refactorise runs on, the arrays of
  // the length search and the lines of the listings are taken from the heap: memory refused for any of them
  // ends the call as an allocation failure of this routine, reported with its trace, as the faults of its
  // guards are.
  with_work_arrays(routine, [&] {
    refactorise_published(routine, m, n, ne, job, la, a, irn, jcn, keep, cntl, icntl, w, iw, info, rinfo,
                          debg, status);
  });
}

}  // namespace yarv
