// ma50ag: the pivot sequence of one diagonal block, by the Markowitz criterion with threshold pivoting, in a
// slice of the LHS store that may be enlarged between a pause and its resumption.
//
// The column file (A, IRN) holds the active part of each active column from IQ(J) on, LENC(J) long; the row
// file (JCN) the column indices of each active row from IP(I) on, LENR(I) long. An ordered column has
// LENC(J) = -(its position), an ordered row LENR(I) = -(its position). A place of a file that no line holds has
// the number 0 (or lies at or beyond the file's end, DISPC or DISPR), so that a line can grow in place into the
// free places after it; a line that must move goes to the end of its file with room to grow by half again, as far
// as the room worked out for the step allows. Before a pivot step changes anything, it works out how much room the
// step can need at most; when the slice cannot give that (after compressing, where the option allows), the block
// pauses with nothing changed and the step is done in full on resumption. Where lines are placed never changes
// the pivot sequence: the order of the entries within each line does not depend on it.
//
// A pivot step updates the columns of the pivot row first: each meets every row of the pivot column, so it finds
// which entries are new (fill), and hands each row its fill in the pivot row's order; a row then only loses the
// pivot column and takes its fill. Long lines (rows and columns of more than 1,000 entries, far longer than the
// pivot's lines) get an index from number to place (lu/line_index.h), so that a pivot step looks up the pivot's
// few rows (or, in a row, the pivot column) instead of scanning them; the index is dropped when the line becomes
// short or leaves the active matrix. Once the active part is small and dense enough, a map of it (lu/active_map.h)
// stands in for the columns' indexes and scans. None of this changes a result.
#include <algorithm>
#include <cstdint>
#include <vector>
#include <cblas.h>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdio>

#include "frame/common/zgdebg.h"
#include "lu/active_map.h"
#include "lu/keep_layout.h"
#include "lu/line_index.h"
#include "lu/lu.h"
#include "lu/reports.h"

namespace yarv {

using lu::ActiveColumnMap;
using lu::From1;
using lu::LineIndex;

namespace {

// A line indexed is looked up through its index while it is kLookupGain times longer than the pivot's line it
// meets; a shorter one is scanned (its index kept up to date). The other limits are in lu::long_lines.
constexpr int kLookupGain = 4;

// A set of row numbers, one bit each: the scan of a column tests each of its entries against the rows of the pivot
// column, and a table of bits stays in a core's cache where a table of integers of that many rows does not.
class NumberSet {
 public:
  explicit NumberSet(int most) : words_(static_cast<std::size_t>(most >> 6) + 1, 0) {}
  void insert(int k) { words_[static_cast<std::size_t>(k) >> 6] |= std::uint64_t{1} << (k & 63); }
  void erase(int k) { words_[static_cast<std::size_t>(k) >> 6] &= ~(std::uint64_t{1} << (k & 63)); }
  bool contains(int k) const { return ((words_[static_cast<std::size_t>(k) >> 6] >> (k & 63)) & 1) != 0; }

 private:
  std::vector<std::uint64_t> words_;
};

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
  int step = 0;      // pivot steps begun, as the trace numbers them

  void save(HoldInt50A& h) const {
    h[1] = nord, h[2] = mord, h[3] = bottom, h[4] = dispc, h[5] = dispr, h[6] = nea;
    h[7] = pivot_row, h[8] = pivot_col, h[9] = packed, h[10] = given, h[11] = step;
    h[27] = h[30] = h[31] = h[35] = h[48] = 0;
  }
  void restore(const HoldInt50A& h) {
    nord = h[1], mord = h[2], bottom = h[3], dispc = h[4], dispr = h[5], nea = h[6];
    pivot_row = h[7], pivot_col = h[8], packed = h[9], given = h[10], step = h[11];
  }
};

// The controls of ma50ag as the phases read them.
struct Controls {
  float u = 0.0f;        // pivot threshold
  float small = 0.0f;    // entries of at most this modulus are zero
  int pivoting = 0;      // ICNTL(7): 0 Markowitz, 1 diagonal, 2 columns in the order given
  int search_limit = 0;  // columns searched before the best candidate so far is taken
  float density = 0.0f;  // CNTL(1): the density of the active matrix at which the block goes full
  int row_limit = 0;     // and the most rows it may then have
};

class BlockAnalyse {
 public:
  BlockAnalyse(int m, int n, BlockAnalyseArrays& arrays, std::span<int> iq, std::span<int> ip, const Routine& routine)
      : m_(m), n_(n), la_(arrays.la), a_(arrays.a), irn_(arrays.irn), jcn_(arrays.jcn), iq_(iq), ip_(ip),
        w_(arrays.work, m, n), routine_(routine), budget_(3 * static_cast<std::int64_t>(arrays.la) / 10),
        row_index_(m, &budget_), column_index_(n, &budget_), in_pivot_column_(m) {}

  int m_, n_, la_;
  From1<float> a_;
  From1<int> irn_, jcn_, iq_, ip_;
  AnalyseWork w_;
  const Routine& routine_;
  Elimination e_;
  bool row_lists_ = false;
  bool column_lists_ = true;
  // The room that the step in progress may give to moved lines beyond what it needs at most, per file.
  std::int64_t spare_columns_ = 0;
  std::int64_t spare_rows_ = 0;
  std::int64_t budget_;  // slots left for the indexes: a tenth of the bytes of the three arrays of the slice
  LineIndex row_index_;
  LineIndex column_index_;
  // Columns from this one on are held back (ICNTL(6)): none of them is a pivot, and none is ordered as empty,
  // while another column is left; n_ + 1 when none is.
  int reserved_from_ = 0;
  // Once the active part is dense enough, the columns' lines are reached through the map (lu/active_map.h);
  // for a step, the places in the pivot column of its rows but the pivot row, their local numbers and values.
  ActiveColumnMap map_;
  std::vector<int> pivot_places_, pivot_local_;
  std::vector<float> pivot_values_;
  // For a step through the map: the columns of the pivot row but the pivot column, their maps, and one column's
  // places of the rows of the pivot column.
  std::vector<int> step_columns_;
  std::vector<std::uint16_t*> step_places_;
  std::vector<std::uint16_t> step_offsets_;
  // The rows of the pivot column but the pivot row, while the step updates the columns.
  NumberSet in_pivot_column_;
  // The drop tolerance CNTL(3) (0 when none): an updated entry of smaller modulus leaves its column and row,
  // and is counted in INFO(6).
  float drop_ = 0.0f;
  int* dropped_ = nullptr;
  int dropped_in_step_ = 0;
  // For the row at each place of the pivot column, the columns of the pivot row that are fill in it, in the
  // pivot row's order: the columns' update finds them, and the rows' update appends them.
  std::vector<std::vector<int>> fill_of_row_;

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

  // The largest modulus in active column j.
  float largest_in(int j) const {
    const int start = iq_[j];
    return std::fabs(a_[start + cblas_isamax(w_.lenc[j], a_.at(start), 1)]);
  }

  // Orders an active column or row that has become empty: columns at the front, rows at the back.
  void order_empty_column(int j) {
    if (deferred(j)) return;  // it follows the others at the end
    w_.lenc[j] = -(++e_.nord);
  }
  void order_empty_row(int i) { w_.lenr[i] = -(e_.bottom--); }

  // ---- the lines in their files ----
  // A pivot step's lines lie anywhere in memory and are short, so the updates wait on memory for each. They fetch
  // early the start, length and index of the line kAheadLines * 2 ahead (fetch_start), and the first entries of
  // the line kAheadLines ahead (fetch_line): hints to the processor, which change nothing.
  static constexpr int kAheadLines = 2;
  static void fetch_start(const LineIndex& index, const From1<int>& starts, const From1<int>& lengths, int line) {
    __builtin_prefetch(starts.at(line));
    __builtin_prefetch(lengths.at(line));
    index.fetch(line);
  }
  static void fetch_line(const From1<int>& file, const float* values, int start, int len) {
    const int lines = std::min((std::max(len, 1) + 15) / 16, 4);
    for (int l = 0; l < lines; ++l) {
      __builtin_prefetch(file.at(start) + 16 * l);
      if (values != nullptr) __builtin_prefetch(values + start - 1 + 16 * l);
    }
  }
  // The table of a line when it has one or should have one now (it is long and `other` entries are to be looked
  // up in it), else nullptr.
  LineIndex::Table* table_for(LineIndex& index, int line, const From1<int>& file, int start, int len, int other) {
    LineIndex::Table* table = index.table(line);
    if (table == nullptr && len > long_lines.long_line &&
        len > long_lines.longer_than_pivot * static_cast<std::int64_t>(other)) {
      table = index.build(line, file.p, start, len);
      if (table != nullptr) ++long_lines.indexed;
    }
    return table;
  }
  static bool look_up(const LineIndex::Table* table, int len, int other) {
    if (table == nullptr || kLookupGain * static_cast<std::int64_t>(other) >= len) return false;
    ++long_lines.looked_up;
    return true;
  }
  // The offset of key in the line of len entries from start, -1 when it is not there; sixteen entries at a time.
  static int scan(const From1<int>& file, int start, int len, int key) {
    const int* const line = file.at(start);
    int k = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(key);
    const auto equal = [&](int at) {
      return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at)), wanted);
    };
    for (; k + 16 <= len; k += 16) {
      const __m128i any = _mm_or_si128(_mm_or_si128(equal(k), equal(k + 4)), _mm_or_si128(equal(k + 8), equal(k + 12)));
      if (_mm_movemask_epi8(any) != 0) break;
    }
#endif
    for (; k < len; ++k) {
      if (line[k] == key) return k;
    }
    return -1;
  }
  // Frees the places [from, to) of a file.
  static void free_places(const From1<int>& file, int from, int to) { std::fill(file.at(from), file.at(to), 0); }
  // True when the places [from, to) of a file whose end is disp are free.
  static bool free_at(const From1<int>& file, int from, int to, int disp) {
    for (int p = from; p < std::min(to, disp); ++p) {
      if (file[p] != 0) return false;
    }
    return true;
  }
  // Makes room for `more` entries after the len entries of a line at start: in place when the places after it are
  // free, else by moving it to the end of its file with room to spare. Returns the line's start.
  int make_room_for_line(const From1<int>& file, float* values, int start, int len, int more, int& disp,
                         std::int64_t& spare) {
    if (free_at(file, start + len, start + len + more, disp)) {
      disp = std::max(disp, start + len + more);
      ++long_lines.grown_in_place;
      return start;
    }
    ++long_lines.moved;
    const int to = disp;
    std::copy(file.at(start), file.at(start + len), file.at(to));
    if (values != nullptr) std::copy(values + start - 1, values + start - 1 + len, values + to - 1);
    free_places(file, start, start + len);
    const int extra = static_cast<int>(
        std::min<std::int64_t>(static_cast<std::int64_t>(len + more) * long_lines.room_percent / 100, spare));
    spare -= extra;
    disp = to + len + more + extra;
    free_places(file, to + len + more, disp);
    return to;
  }
  // Removes the entry at offset off of a line (the last one takes its place) and frees the last place.
  static void remove_entry(LineIndex::Table* table, const From1<int>& file, float* values, int start, int len,
                           int off) {
    if (table != nullptr) table->remove_at(file.p, start, len, off);
    const int last = start + len - 1;
    file[start + off] = file[last];
    if (values != nullptr) values[start + off - 1] = values[last - 1];
    file[last] = 0;
  }

  // Removes column j from the row file entry of row i.
  void drop_from_row(int i, int j) {
    const int start = ip_[i];
    LineIndex::Table* table = row_index_.table(i);
    const int off = table != nullptr ? table->find(jcn_.p, start, j) : scan(jcn_, start, w_.lenr[i], j);
    if (off < 0) return;
    remove_entry(table, jcn_, nullptr, start, w_.lenr[i], off);
    --w_.lenr[i];
  }
  // With a drop tolerance, the entries of column j that the step updated (the first `updated` of its len, those
  // whose rows are marked as rows of the pivot column) and that fall below it leave the column and their rows.
  // The others close up in their order, so that the order within the column does not depend on how the
  // update reached its entries.
  void drop_small_updates(int j, int start, int updated, int& len) {
    if (!(drop_ > 0.0f)) return;
    int kept = 0;
    for (int off = 0; off < len; ++off) {
      const int p = start + off;
      const int i = irn_[p];
      if (off < updated && w_.mark[i] != 0 && std::fabs(a_[p]) < drop_) {
        drop_from_row(i, j);
        if (map_.built()) map_.column(j)[map_.row(i)] = ActiveColumnMap::absent;
        ++*dropped_;
        ++dropped_in_step_;
        continue;
      }
      if (kept != off) {
        a_[start + kept] = a_[p];
        irn_[start + kept] = i;
      }
      ++kept;
    }
    if (kept == len) return;
    free_places(irn_, start + kept, start + len);
    len = kept;
    column_index_.drop(j);
    if (map_.built()) {
      std::uint16_t* const place = map_.column(j);
      for (int off = 0; off < len; ++off) place[map_.row(irn_[start + off])] = static_cast<std::uint16_t>(off);
    }
  }
  void drop_short_row(int i) {
    if (w_.lenr[i] >= long_lines.short_line || row_index_.table(i) == nullptr) return;
    row_index_.drop(i);
    ++long_lines.dropped_short;
  }
  void drop_short_column(int j) {
    if (w_.lenc[j] >= long_lines.short_line || column_index_.table(j) == nullptr) return;
    column_index_.drop(j);
    ++long_lines.dropped_short;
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
  void eliminate(int r, int c, float& rinfo) {
    if (!map_.built()) map_if_dense();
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
    if (fill_of_row_.size() < static_cast<std::size_t>(lc)) fill_of_row_.resize(static_cast<std::size_t>(lc));
    for (int k = 0; k < lc; ++k) fill_of_row_[k].clear();
    dropped_in_step_ = 0;
    const int fills = map_.built() ? update_columns_mapped(r, c, lc, lr, pivot) : update_columns(r, c, lc, lr, pivot);
    update_rows(r, c, lc, lr);
    e_.nea += fills - (lc + lr - 1) - dropped_in_step_;
    // ---- the pivot's positions; the changed columns and rows back into the lists ----
    w_.lenc[c] = -(++e_.nord);
    w_.lenr[r] = -(++e_.mord);
    for (int pr = ip_[r]; pr < ip_[r] + lr; ++pr) {
      const int j = jcn_[pr];
      if (j == c) continue;
      w_.nextc[j] = 0;
      drop_short_column(j);
      if (w_.lenc[j] == 0) {
        order_empty_column(j);
      } else {
        column_in(j);
      }
    }
    for (int pc = iq_[c]; pc < iq_[c] + lc; ++pc) {
      const int i = irn_[pc];
      if (i == r) continue;
      drop_short_row(i);
      if (w_.lenr[i] == 0) {
        order_empty_row(i);
      } else {
        row_in(i);
      }
    }
    // The pivot column and row leave their files.
    column_index_.drop(c);
    row_index_.drop(r);
    free_places(irn_, iq_[c], iq_[c] + lc);
    free_places(jcn_, ip_[r], ip_[r] + lr);
  }

  // The columns of the pivot row lose the pivot row, take the update and gain the fill; returns the fills.
  int update_columns(int r, int c, int lc, int lr, float pivot) {
    for (int p = iq_[c]; p < iq_[c] + lc; ++p) {
      if (irn_[p] != r) in_pivot_column_.insert(irn_[p]);
    }
    int fills = 0;
    const int row_end = ip_[r] + lr;
    for (int pr = ip_[r]; pr < row_end; ++pr) {
      if (pr + 2 * kAheadLines < row_end) fetch_start(column_index_, iq_, w_.lenc, jcn_[pr + 2 * kAheadLines]);
      if (pr + kAheadLines < row_end) {
        const int ahead = jcn_[pr + kAheadLines];
        fetch_line(irn_, a_.p, iq_[ahead], w_.lenc[ahead]);
      }
      const int j = jcn_[pr];
      if (j == c) continue;
      int start = iq_[j];
      int len = w_.lenc[j];
      LineIndex::Table* table = table_for(column_index_, j, irn_, start, len, lc);
      float arj = 0.0f;
      const int off = table != nullptr ? table->find(irn_.p, start, r) : scan(irn_, start, len, r);
      if (off >= 0) {
        arj = a_[start + off];
        remove_entry(table, irn_, a_.p, start, len, off);
        --len;
      }
      const float multiplier = arj / pivot;
      const int updated = len;
      int found = 0;
      if (look_up(table, len, lc)) {
        for (int p = iq_[c]; p < iq_[c] + lc; ++p) {
          const int i = irn_[p];
          if (i == r) continue;
          const int q = table->find(irn_.p, start, i);
          if (q < 0) continue;
          a_[start + q] -= multiplier * a_[w_.mark[i]];
          w_.mark[i] = -w_.mark[i];
          ++found;
        }
      } else {
        for (int p = start; p < start + len; ++p) {
          const int i = irn_[p];
          if (in_pivot_column_.contains(i) && w_.mark[i] > 0) {
            a_[p] -= multiplier * a_[w_.mark[i]];
            w_.mark[i] = -w_.mark[i];
            ++found;
          }
        }
      }
      const int column_fills = lc - 1 - found;
      if (column_fills > 0) {
        start = make_room_for_line(irn_, a_.p, start, len, column_fills, e_.dispc, spare_columns_);
        iq_[j] = start;
        for (int p = iq_[c]; p < iq_[c] + lc; ++p) {
          const int i = irn_[p];
          if (i == r || w_.mark[i] < 0) continue;
          a_[start + len] = -multiplier * a_[p];
          irn_[start + len] = i;
          fill_of_row_[p - iq_[c]].push_back(j);
          if (table != nullptr) column_index_.append(j, irn_.p, start, len);
          ++len;
        }
        fills += column_fills;
      }
      drop_small_updates(j, start, updated, len);
      for (int p = iq_[c]; p < iq_[c] + lc; ++p) {
        const int i = irn_[p];
        if (w_.mark[i] < 0) w_.mark[i] = -w_.mark[i];
      }
      w_.lenc[j] = len;
    }
    for (int p = iq_[c]; p < iq_[c] + lc; ++p) in_pivot_column_.erase(irn_[p]);
    return fills;
  }

  // Maps the active part when it has become dense enough and the map fits in its share of the store; the
  // columns' indexes go, since the map stands in for them.
  void map_if_dense() {
    const std::int64_t rows = m_ - e_.mord;
    const std::int64_t columns = n_ - e_.nord;
    if (rows > ActiveColumnMap::most_rows || rows * columns == 0) return;
    if (static_cast<double>(e_.nea) < long_lines.map_density * static_cast<double>(rows) * static_cast<double>(columns)) {
      return;
    }
    const std::int64_t store_bytes = static_cast<std::int64_t>(la_) * (2 * sizeof(int) + sizeof(float));
    if (map_.bytes(static_cast<int>(rows), static_cast<int>(columns)) > store_bytes * long_lines.map_store_percent / 100) {
      return;
    }
    for (int j = 1; j <= n_; ++j) column_index_.drop(j);
    map_.build(
        m_, n_, [&](int i) { return w_.lenr[i] >= 0; }, [&](int j) { return w_.lenc[j] >= 0; },
        [&](int j, std::int64_t& start, int& len) {
          start = iq_[j];
          len = w_.lenc[j];
        },
        irn_.p);
    ++long_lines.mapped;
    long_lines.mapped_rows = std::max<std::int64_t>(long_lines.mapped_rows, rows);
  }

  // update_columns through the map. The steps through the map wait on memory: each column's map and line are
  // read from memory once a step. So the columns' starts, lengths and maps are read first, in a loop of
  // independent loads; the map of the pivot row in the columns a little ahead is fetched early; and each column's
  // places of the pivot column's rows are read in a loop without branches, which fetches the values they name,
  // before the update takes them in the same order as ever.
  int update_columns_mapped(int r, int c, int lc, int lr, float pivot) {
    pivot_places_.clear();
    pivot_local_.clear();
    pivot_values_.clear();
    for (int p = iq_[c]; p < iq_[c] + lc; ++p) {
      const int i = irn_[p];
      if (i == r) continue;
      pivot_places_.push_back(p - iq_[c]);
      pivot_local_.push_back(map_.row(i));
      pivot_values_.push_back(a_[p]);
    }
    const int others = lc - 1;
    const int rl = map_.row(r);
    step_columns_.clear();
    step_places_.clear();
    for (int pr = ip_[r]; pr < ip_[r] + lr; ++pr) {
      const int j = jcn_[pr];
      if (j == c) continue;
      step_columns_.push_back(j);
      step_places_.push_back(map_.column(j));
    }
    if (step_offsets_.size() < static_cast<std::size_t>(others)) step_offsets_.resize(static_cast<std::size_t>(others));
    const int* const local = pivot_local_.data();
    const float* const values = pivot_values_.data();
    std::uint16_t* const offsets = step_offsets_.data();
    constexpr int kAhead = 2;  // columns
    const int columns = static_cast<int>(step_columns_.size());
    for (int t = 0; t < std::min(kAhead, columns); ++t) __builtin_prefetch(step_places_[t] + rl);
    int fills = 0;
    for (int t = 0; t < columns; ++t) {
      if (t + kAhead < columns) {
        __builtin_prefetch(step_places_[t + kAhead] + rl);
        __builtin_prefetch(iq_.at(step_columns_[t + kAhead]));
        __builtin_prefetch(w_.lenc.at(step_columns_[t + kAhead]));
      }
      const int j = step_columns_[t];
      std::uint16_t* const place = step_places_[t];
      int start = iq_[j];
      int len = w_.lenc[j];
      float arj = 0.0f;
      if (const int off = place[rl]; off != ActiveColumnMap::absent) {
        arj = a_[start + off];
        const int last = start + len - 1;
        place[map_.row(irn_[last])] = static_cast<std::uint16_t>(off);
        place[rl] = ActiveColumnMap::absent;
        remove_entry(nullptr, irn_, a_.p, start, len, off);
        --len;
      }
      const float* const line_values = a_.at(start);
      for (int k = 0; k < others; ++k) {
        const std::uint16_t q = place[local[k]];
        offsets[k] = q;
        __builtin_prefetch(line_values + (q != ActiveColumnMap::absent ? q : 0));
      }
      const float multiplier = arj / pivot;
      const int updated = len;
      int found = 0;
      for (int k = 0; k < others; ++k) {
        const int q = offsets[k];
        if (q == ActiveColumnMap::absent) continue;
        a_[start + q] -= multiplier * values[k];
        ++found;
      }
      const int column_fills = others - found;
      if (column_fills > 0) {
        start = make_room_for_line(irn_, a_.p, start, len, column_fills, e_.dispc, spare_columns_);
        iq_[j] = start;
        // A row's place is written only at its own k, after it was read above.
        for (int k = 0; k < others; ++k) {
          if (offsets[k] != ActiveColumnMap::absent) continue;
          a_[start + len] = -multiplier * values[k];
          irn_[start + len] = irn_[iq_[c] + pivot_places_[k]];
          fill_of_row_[pivot_places_[k]].push_back(j);
          place[local[k]] = static_cast<std::uint16_t>(len);
          ++len;
        }
        fills += column_fills;
      }
      drop_small_updates(j, start, updated, len);
      w_.lenc[j] = len;
    }
    return fills;
  }

  // The rows of the pivot column lose the pivot column and gain the fill that the columns' update found.
  void update_rows(int r, int c, int lc, int lr) {
    const int column_end = iq_[c] + lc;
    for (int pc = iq_[c]; pc < column_end; ++pc) {
      if (pc + 2 * kAheadLines < column_end) fetch_start(row_index_, ip_, w_.lenr, irn_[pc + 2 * kAheadLines]);
      if (pc + kAheadLines < column_end) {
        const int ahead = irn_[pc + kAheadLines];
        fetch_line(jcn_, nullptr, ip_[ahead], w_.lenr[ahead]);
      }
      const int i = irn_[pc];
      if (i == r) continue;
      w_.mark[i] = 0;
      int start = ip_[i];
      int len = w_.lenr[i];
      LineIndex::Table* table = table_for(row_index_, i, jcn_, start, len, lr);
      const int off = look_up(table, len, lr) ? table->find(jcn_.p, start, c) : scan(jcn_, start, len, c);
      if (off >= 0) {
        remove_entry(table, jcn_, nullptr, start, len, off);
        --len;
      }
      const std::vector<int>& fill = fill_of_row_[pc - iq_[c]];
      if (!fill.empty()) {
        start = make_room_for_line(jcn_, nullptr, start, len, static_cast<int>(fill.size()), e_.dispr, spare_rows_);
        ip_[i] = start;
        for (const int j : fill) {
          jcn_[start + len] = j;
          if (table != nullptr) row_index_.append(i, jcn_.p, start, len);
          ++len;
        }
      }
      w_.lenr[i] = len;
    }
  }

  // Orders column j as null (no pivot row): it leaves its rows.
  void order_null_column(int j) {
    column_out(j);
    for (int p = iq_[j]; p < iq_[j] + w_.lenc[j]; ++p) {
      const int i = irn_[p];
      row_out(i);
      drop_from_row(i, j);
      drop_short_row(i);
      if (w_.lenr[i] == 0) {
        order_empty_row(i);
      } else {
        row_in(i);
      }
    }
    e_.nea -= w_.lenc[j];
    column_index_.drop(j);
    free_places(irn_, iq_[j], iq_[j] + w_.lenc[j]);
    order_empty_column(j);
  }
};

// What a pivot search found: the pivot, or that the search must start again (a column was ordered as null), or
// that no pivot is acceptable (the rest goes full).
enum class Search { pivot, again, none };

class PivotSearch {
 public:
  PivotSearch(BlockAnalyse& b, const Controls& controls) : b_(b), w_(b.w_), e_(b.e_), k_(controls) {}

  // ---- the next column of the given order, and its acceptable row that is preferred ----
  Search given_order(int& r, int& c, std::span<int> info) {
    // Columns that became empty were ordered already, by this routine: refusing them would refuse every sound
    // order of a block in which a column empties, so they are passed over. A column that the order gave before
    // (marked in LASTC, which the column lists do not use while the order is given) is a faulty component.
    while (e_.given <= b_.n_ && w_.ifirst[e_.given] >= 1 && w_.ifirst[e_.given] <= b_.n_ &&
           w_.lenc[w_.ifirst[e_.given]] < 0 && w_.lastc[w_.ifirst[e_.given]] == 0) {
      ++e_.given;
    }
    c = e_.given <= b_.n_ ? w_.ifirst[e_.given] : 0;
    if (c < 1 || c > b_.n_ || w_.lastc[c] != 0) {
      info[0] = -5;
      return Search::none;
    }
    w_.lastc[c] = 1;
    ++e_.given;
    const int start = b_.iq_[c];
    const int len = w_.lenc[c];
    const float largest = b_.largest_in(c);
    // A column whose largest entry is at most CNTL(4) is null here as in the search by counts: with CNTL(4) = 0,
    // the value of the program's controls, a column of zeros would otherwise pass the threshold and give a
    // zero pivot.
    if (!(largest > k_.small)) {
      b_.order_null_column(c);
      return Search::again;
    }
    const float threshold = std::max(k_.u * largest, k_.small);
    for (int p = start; p < start + len; ++p) {
      const int i = b_.irn_[p];
      if (std::fabs(b_.a_[p]) >= threshold && (r == 0 || w_.nextr[i] < w_.nextr[r])) r = i;
    }
    return Search::pivot;
  }

  // ---- the Markowitz search by increasing count ----
  Search markowitz(int& r, int& c) {
    best_cost_ = -1;
    best_ratio_ = 0.0f;
    examined_ = 0;
    const int most = std::max(b_.m_, b_.n_);
    for (int count = 1; count <= most; ++count) {
      if (count <= b_.m_) {
        const Search found = columns_of_count(count, r, c);
        if (found != Search::pivot) return found;
        if (good_enough(count) || limit_reached()) break;
      }
      if (b_.row_lists_ && count <= b_.n_ && rows_of_count(count, r, c)) break;
    }
    return best_cost_ < 0 ? Search::none : Search::pivot;
  }

 private:
  bool good_enough(int count) const {
    return best_cost_ >= 0 && best_cost_ <= static_cast<std::int64_t>(count - 1) * (count - 1);
  }
  bool limit_reached() const { return !b_.row_lists_ && best_cost_ >= 0 && examined_ >= k_.search_limit; }
  void consider(std::int64_t cost, float ratio, int i, int j, int& r, int& c) {
    if (best_cost_ < 0 || cost < best_cost_ || (cost == best_cost_ && ratio > best_ratio_)) {
      best_cost_ = cost, best_ratio_ = ratio, r = i, c = j;
    }
  }
  // The columns with `count` entries; Search::pivot also when none was good enough yet.
  Search columns_of_count(int count, int& r, int& c) {
    for (int j = w_.jfirst[count]; j > 0; j = w_.nextc[j]) {
      if (b_.deferred(j)) continue;
      const int start = b_.iq_[j];
      if (start <= 0) {
        b_.routine_.internal_error("E-Expect IQ(J) positive here");
        return Search::none;
      }
      const int len = w_.lenc[j];
      const float largest = b_.largest_in(j);
      if (!(largest > k_.small)) {
        b_.order_null_column(j);
        return Search::again;
      }
      const float threshold = std::max(k_.u * largest, k_.small);
      for (int p = start; p < start + len; ++p) {
        const int i = b_.irn_[p];
        const float value = std::fabs(b_.a_[p]);
        if (value < threshold || (k_.pivoting == 1 && i != j)) continue;
        consider(static_cast<std::int64_t>(w_.lenr[i] - 1) * (count - 1), value / largest, i, j, r, c);
      }
      ++examined_;  // with diagonal pivots, also a column whose diagonal is not acceptable
      if (good_enough(count) || limit_reached()) break;
    }
    return Search::pivot;
  }
  // The rows with `count` entries; true when the best so far is good enough.
  bool rows_of_count(int count, int& r, int& c) {
    for (int i = w_.ifirst[count]; i > 0; i = w_.nextr[i]) {
      for (int q = b_.ip_[i]; q < b_.ip_[i] + w_.lenr[i]; ++q) {
        const int j = b_.jcn_[q];
        if (b_.deferred(j)) continue;
        const int start = b_.iq_[j];
        const int len = w_.lenc[j];
        float largest = 0.0f;
        float value = 0.0f;
        for (int p = start; p < start + len; ++p) {
          largest = std::max(largest, std::fabs(b_.a_[p]));
          if (b_.irn_[p] == i) value = std::fabs(b_.a_[p]);
        }
        if (!(largest > k_.small) || value < std::max(k_.u * largest, k_.small)) continue;
        if (k_.pivoting == 1 && i != j) continue;
        consider(static_cast<std::int64_t>(count - 1) * (len - 1), value / largest, i, j, r, c);
      }
      if (best_cost_ >= 0 && best_cost_ <= static_cast<std::int64_t>(count) * (count - 1)) return true;
    }
    return false;
  }

  BlockAnalyse& b_;
  AnalyseWork& w_;
  Elimination& e_;
  const Controls& k_;
  std::int64_t best_cost_ = -1;
  float best_ratio_ = 0.0f;
  int examined_ = 0;
};

// ---- start of the block: the column file checked and cleared of small entries, the row file, the lists ----
// Returns false when INFO(1) says the arguments are wrong.
bool start_block(BlockAnalyse& b, int ne, std::span<int> iq_span, std::span<const float> cntl,
                 std::span<const int> icntl, std::span<int> ip_span, std::span<int> info, float& rinfo) {
  const int m = b.m_;
  const int n = b.n_;
  const int pivoting = icntl[6];
  AnalyseWork& w = b.w_;
  Elimination& e = b.e_;
  for (int k = 0; k < 7; ++k) info[k] = 0;
  info[2] = info[3] = ne;
  rinfo = 0.0f;
  auto refuse = [&](int code) {
    info[0] = code;
    return false;
  };
  if (m < 1 || n < 1) return refuse(-1);
  if (ne < 1) return refuse(-2);
  if (b.la_ < ne) return refuse(-3);
  // With the column order given, it stands in IFIRST and is kept.
  std::fill(w.jfirst.at(1), w.jfirst.at(1) + 5 * static_cast<std::size_t>(m), 0);
  if (pivoting != 2) std::fill(w.ifirst.at(1), w.ifirst.at(1) + n, 0);
  std::fill(w.lenc.at(1), w.lenc.at(1) + 3 * static_cast<std::size_t>(n), 0);
  if (pivoting == 2) {
    for (int i = 1; i <= m; ++i) w.nextr[i] = ip_span[i - 1];  // the row preference
  }
  // Column lengths from the starts; entries below the drop tolerance go at once.
  const From1<int> iqv(iq_span);
  const From1<float> a = b.a_;
  const From1<int> irn = b.irn_;
  for (int j = 1; j <= n; ++j) w.lenc[j] = (j < n ? iqv[j + 1] : ne + 1) - iqv[j];
  if (cntl[2] > 0.0f) {
    for (int j = 1; j <= n; ++j) {
      int kept = 0;
      for (int p = iqv[j]; p < iqv[j] + w.lenc[j]; ++p) {
        if (std::fabs(a[p]) < cntl[2]) {
          ++info[5];
          continue;
        }
        a[iqv[j] + kept] = a[p];
        irn[iqv[j] + kept] = irn[p];
        ++kept;
      }
      w.lenc[j] = kept;
    }
  }
  if (pivoting == 2 && icntl[3] != 1) return refuse(-6);
  // The row file, with duplicates refused.
  const From1<int> ipv(ip_span);
  for (int j = 1; j <= n; ++j) {
    for (int p = iqv[j]; p < iqv[j] + w.lenc[j]; ++p) {
      const int i = irn[p];
      if (w.mark[i] == j) return refuse(-4);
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
      const int i = irn[p];
      b.jcn_[ipv[i] + w.lenr[i]] = j;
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
  return true;
}

// ---- room for the step with pivot (r, c): compress where allowed, else pause ----
// Returns false when the block pauses (INFO(1) = 11, the state in the holds) or fails.
//
// The room is worked out for a whole pivot step before the step begins, not for each line as it moves: a step
// that cannot have it pauses with nothing changed, so no half-moved line or half-done update has to be kept
// across the pause, and the step is done whole when the block resumes. So INFO(2) counts the times a step
// found a file too short, INFO(3) is the largest room a step needed, the least length with which the analyse
// runs (below, with the least of it where compressions are allowed), and HoldInt50A(57) keeps the room of the
// whole step (for a column, as the sum DISPC + LENC(J) + IFILL, one place more), which the resumption checks
// against the new length. For the column file INFO(3) is therefore one place less than that sum: it is the
// least length, with which the step does run (a resumption with it goes on), and the analyse reports it as
// the minimum value of MMNZ to analyse.
bool room_for_step(BlockAnalyse& b, int r, int c, const Controls& k, std::string_view option, int compress_turned_on,
                   float& cpu_for_compressions, std::span<int> info, std::span<const bool> debg, HoldInt50A& hold,
                   HoldReal50A& holdreal) {
  const Routine& routine = b.routine_;
  Status& status = routine.status();
  for (int file = 1; file <= 2; ++file) {
    std::int64_t need = file == 1 ? b.column_room(r, c) : b.row_room(r, c);
    if (need > b.la_) {
      ++info[1];
      const bool compress = option == "yes" || (option == "few" && info[1] < 6);
      if (compress) {
        if (lu::flag(debg, 121) && compress_turned_on != 0) {
          qvto("  [Suppressing next compression - DEBG(121) is set.]", status);
          if (routine.failed()) return false;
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
    } else {
      // Without compressions the step needs its file up to the end, gaps included; where they are allowed, the
      // least room is that of the active entries and the step's growth, which a compression leaves.
      const std::int64_t ahead = need - ((file == 1 ? b.e_.dispc : b.e_.dispr) - 1);
      const std::int64_t least = option == "no" ? need : static_cast<std::int64_t>(b.e_.nea) + ahead;
      info[2] = static_cast<int>(std::max<std::int64_t>(info[2], least));
    }
    if (need <= b.la_) {
      (file == 1 ? b.spare_columns_ : b.spare_rows_) = b.la_ - need;
      continue;
    }
    if (lu::flag(debg, 109)) {
      info[0] = -3;
      return false;
    }
    // A column pause asks for the sum DISPC + LENC(J) + IFILL, one place after the last one the step's columns
    // need; a row pause for DISPR + LENR(I), the last place the step's rows need.
    const std::int64_t asked = file == 1 ? need + 1 : need;
    // The pause is recorded first, also when the length asked for is past 32-bit indices: the block then
    // stops with the pause's state in the holds and INFO(1), and 0 for the length, which has no value.
    hold = {};
    hold[0] = file;
    b.e_.save(hold);
    info[0] = 11;
    if (asked > lu::max_index) {
      lu::report_needed_size_overflow(routine);
      if (routine.failed()) return false;
      if (file == 1) {
        // The room is that of the step, so the integers named are the next free place, the pivot column's
        // length and, as the fill, what the length asked for holds beyond the two, so that the three add up to
        // it. The row file's message names its next free place and the pivot row's length.
        qvtog('t', 0, {" [The three integers summed were DISPC=%i, LENC(J)=%i and", " IFILL=%r.]", R"(\x)"},
              {b.e_.dispc, b.w_.lenc[c], static_cast<float>(asked - b.e_.dispc - b.w_.lenc[c])}, status);
      } else {
        qvto2(" [The two integers added were DISPR=%i and LENR(I)=%i.]", R"(\x)", "", "", b.e_.dispr, b.w_.lenr[r],
              status);
      }
      if (routine.failed()) return false;
      routine.fail("E-MinMMNZ too large");
      return false;
    }
    hold[56] = static_cast<int>(asked);
    holdreal = {};
    holdreal[0] = k.u;
    return false;
  }
  return true;
}

// ---- the full part and the orders: sizes, operation count, and IQ, IP from the positions ----
void finish_block(BlockAnalyse& b, std::span<int> iq, std::span<int> ip, int& np, std::span<int> info,
                  float& rinfo) {
  const Routine& routine = b.routine_;
  Status& status = routine.status();
  const int m = b.m_;
  const int n = b.n_;
  AnalyseWork& w = b.w_;
  Elimination& e = b.e_;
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
  // Worked out in 64 bits and held at the largest index: a sum wrapped past 2^31 - 1 would hand the
  // factorisation a length too small, or negative, for its factors.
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

void analyse_block(const Routine& routine, int m, int n, int ne, BlockAnalyseArrays& arrays, std::span<int> iq,
                   std::span<const float> cntl, std::span<const int> icntl, std::span<int> ip, int& np,
                   std::span<int> info, float& rinfo, std::span<const bool> debg, HoldInt50A& hold,
                   HoldReal50A& holdreal, std::string_view compress_option, int compress_turned_on,
                   float& cpu_for_compressions, Status& status) {
  if (lu::flag(debg, 136)) {
    qvto("Called MA50AG. C/R to continue", status);
    if (routine.failed()) return;
    qvincs(status);
    if (routine.failed()) return;
  }
  const int state = hold[0];
  if (state < 0 || state > 2) return routine.internal_error("E-Unexpected value of HoldInt50A(1)");
  // The arrays come as spans that carry their lengths: a caller's slice or work span shorter than the sizes it
  // passes is refused here rather than overrun.
  const std::size_t la = static_cast<std::size_t>(std::max(arrays.la, 0));
  // The work arrays are indexed by M, N and LA: shorter ones from the caller would be written past. An order
  // below 1 indexes nothing: it is the published failure -1 of the block's start, not a short array.
  const std::size_t rows = static_cast<std::size_t>(std::max(m, 0));
  const std::size_t columns = static_cast<std::size_t>(std::max(n, 0));
  if (arrays.work.size() < 5 * rows + 4 * columns || arrays.a.size() < la || arrays.irn.size() < la ||
      arrays.jcn.size() < la || iq.size() < columns || ip.size() < rows) {
    return routine.internal_error("E-Work arrays of MA50AG too short");
  }
  BlockAnalyse b(m, n, arrays, iq, ip, routine);
  b.drop_ = cntl[2];
  b.dropped_ = &info[5];
  Controls k;
  k.u = std::clamp(cntl[1], 0.0f, 1.0f);
  k.small = cntl[3];
  k.pivoting = icntl[6];
  k.search_limit = icntl[3] > 0 ? icntl[3] : n;
  // The compiler code is that of the build, the same at every density test, so it is taken once per call
  // rather than each time the active submatrix is dense enough.
  const std::string_view compiler = qvccmp();
  k.row_limit = compiler == "IF64" || compiler == "GF64" ? 45000 : 10000;
  k.density = std::min(cntl[0], 1.0f);
  b.row_lists_ = icntl[3] <= 0 && k.pivoting != 2;
  b.column_lists_ = k.pivoting != 2;
  // With the column order given, the columns held back are the last of it already.
  b.reserved_from_ = icntl[5] > 0 && icntl[5] < n && k.pivoting != 2 ? n - icntl[5] + 1 : n + 1;
  const std::string_view option = trimmed(compress_option);
  Elimination& e = b.e_;

  if (state == 0) {
    if (!start_block(b, ne, iq, cntl, icntl, ip, info, rinfo)) return;
  } else {
    // ---- resumption: the step that paused is done in full ----
    info[0] = 0;
    e.restore(hold);
    hold[0] = 0;
    // A column pause asked for one place more than its step needs (see room_for_step).
    const std::int64_t wanted = hold[56];
    const std::int64_t least = state == 1 ? wanted - 1 : wanted;
    if (arrays.la < least && compress_turned_on == 0) {
      return routine.internal_error(state == 1 ? "E-Reallocation does not solve col problem"
                                               : "E-Reallocation does not solve row problem");
    }
    e.resume_kind = state;
  }

  // ---- the pivot steps ----
  PivotSearch search(b, k);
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
      // The steps are counted from 1 whatever the columns ordered as empty or null before them.
      const int step = ++e.step;
      if (lu::flag(debg, 122)) {
        std::printf("%s [MA50AG. Finding pivot number %9d in block of size %9d.]\n", step == 1 ? " " : "+", step, n);
        std::fflush(stdout);
      }
      // In single precision and in the order written: the density times the columns left, times the rows left.
      const float dense_count = k.density * static_cast<float>(n - e.nord) * static_cast<float>(m - e.mord);
      if (static_cast<float>(e.nea) >= dense_count && m - e.mord <= k.row_limit) break;
      const Search found = k.pivoting == 2 ? search.given_order(r, c, info) : search.markowitz(r, c);
      if (status.failed() || info[0] < 0) return;  // the search traced its failure
      if (found == Search::again) continue;
      if (found == Search::none) {
        if (k.pivoting == 1) {
          info[0] += 2;
          qvto2(" [Information from %t: no suitable diagonal pivot found,",
                R"(\n   so switched to full matrix processing. INFO(1)=%i.)", "MA50AG", "", info[0], 0, status);
          if (routine.failed()) return;
          qvto2("  Full submatrix has %i rows in a %t block with %i rows.]", R"(\x)", "diagonal", "",
                m - e.mord, m, status);
          if (routine.failed()) return;
        }
        break;
      }
      e.pivot_row = r;
      e.pivot_col = c;
    }
    if (!room_for_step(b, r, c, k, option, compress_turned_on, cpu_for_compressions, info, debg, hold, holdreal)) {
      return;
    }
    b.eliminate(r, c, rinfo);
  }
  finish_block(b, iq, ip, np, info, rinfo);
}

}  // namespace

void ma50ag(int m, int n, int ne, BlockAnalyseArrays& arrays, std::span<int> iq, std::span<const float> cntl,
            std::span<const int> icntl, std::span<int> ip, int& np, std::span<int> info, float& rinfo,
            std::span<const bool> debg, HoldInt50A& hold, HoldReal50A& holdreal, std::string_view compress_option,
            int compress_turned_on, float& cpu_for_compressions, Status& status) {
  const Routine routine("MA50AG", status);
  // The analyse takes from the heap the set of the rows of each pivot column, the fill of each step and the
  // indexes and map of its long lines and dense part: memory refused for any of them ends the block's analyse
  // as an allocation failure of this routine, reported with its trace, as every other failure of it is.
  with_work_arrays(routine, [&] {
    analyse_block(routine, m, n, ne, arrays, iq, cntl, icntl, ip, np, info, rinfo, debg, hold, holdreal,
                  compress_option, compress_turned_on, cpu_for_compressions, status);
  });
}

}  // namespace yarv
