/*
 * Turns the arguments and results of the MA48 routines into fixed-width text lines on the units
 * named in the control array. The constructor reduces ICNTL to three units and a flag for full
 * output, and each public method returns at once when the unit it needs is 0. The listing methods
 * print scalars first, then hand the arrays to shared helpers that walk the permuted matrix, the
 * factors and KEEP. Those helpers do not test the unit themselves, so they rely on their callers'
 * check. They also read the number of blocks from KEEP(KBLOCK+3), which must hold that count
 * whenever a listing is made.
 */
#include "lu/published_printing.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "lu/keep_layout.h"

namespace yarv::lu {
namespace {

// The format must match the type of value exactly, since snprintf converts nothing; the helpers
// below therefore cast to long long and double first. A result longer than 63 characters is cut to
// fit the buffer.
std::string field(const char* format, auto value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}
// The width is a minimum: i_(6, 42) gives four blanks and 42, while i_(6, 1234567) gives all seven
// digits and pushes the rest of the line to the right.
std::string i_(int width, std::int64_t value) {
  char format[16];
  // The format is itself built by formatting: a width of 7 gives "%7lld".
  std::snprintf(format, sizeof format, "%%%dlld", width);
  return field(format, static_cast<long long>(value));
}
// 1PE12.4
std::string e12(float value) { return field("%12.4E", static_cast<double>(value)); }

}  // namespace

PublishedPrinting::PublishedPrinting(std::span<const int> icntl) {
  // A control array too short to hold a level counts as level 0, which leaves all three units at 0
  // and so prints nothing.
  const int level = icntl.size() > 2 ? icntl[2] : 0;
  if (icntl.size() > 0 && icntl[0] > 0 && level >= 1) error_unit_ = icntl[0];
  if (icntl.size() > 1 && icntl[1] > 0 && level >= 2) warning_unit_ = icntl[1];
  // Listings share the unit of the warnings but need a higher level. With ICNTL(1:3) = 6, 7, 2
  // errors go to unit 6 and warnings to unit 7, while the listing unit stays 0.
  if (icntl.size() > 1 && icntl[1] > 0 && level >= 3) listing_unit_ = icntl[1];
  everything_ = level >= 4;
}

void PublishedPrinting::line(int unit, std::string_view text) const {
  // The published routines write past any fault of their units.
  qvtowe('f', unit, 'a', text);
}

void PublishedPrinting::error_return(std::string_view routine, int code, std::initializer_list<int> values) const {
  if (!errors()) return;
  const std::vector<int> v(values);
  // A value that the caller did not pass prints as 0 instead of being read past the end of the
  // list.
  const auto at = [&](std::size_t k) { return k < v.size() ? v[k] : 0; };
  const std::string because = concat(" Error return from ", routine, " because");
  const int u = error_unit_;
  switch (code) {
    case -1:
      return line(u, concat(because, " M =", i_(10, at(0)), " and N =", i_(10, at(1))));
    case -2:
      return line(u, concat(because, " NE =", i_(10, at(0))));
    case -3:
      line(u, concat(because, " LA is", i_(10, at(0))));
      return line(u, concat(" and must be at least", i_(10, at(1))));
    case -4:
      line(u, concat(because, " matrix structurally  singular"));
      return line(u, concat(" order is ", i_(7, at(0)), " and structural rank", i_(7, at(1))));
    case -5:
      return line(u, concat(because, " faulty permutations input when JOB = 2"));
    case -6:
      // The presence of a value tells the two meanings of -6 apart: with one, JOB itself was
      // refused; with none, the earlier factorisation had dropped entries, which is how the
      // refactorise calls it.
      if (!v.empty()) return line(u, concat(because, " JOB = ", i_(10, at(0))));
      line(u, concat(" Error return from ", routine, " with JOB greater than 1"));
      return line(u, " and entries dropped during previous factorization");
    case -7:
      line(u, concat(" Error return from ", routine, " with JOB=2 because "));
      return line(u, " the matrix is incompatible with expectations");
    case -8:
      line(u, concat(because, " of nonconvergence of iterative refinement"));
      return line(u, concat(" Error INFO(1) = ", i_(2, at(0)), "  with ICNTL(9) = ", i_(10, at(1))));
    case -9:
      line(u, concat(because, " of error in MC41A/AD"));
      return line(u, " ERROR(3) not calculated");
    // A code without a message prints nothing, so a new code needs its own case here before it is
    // reported.
    default:
      return;
  }
}

void PublishedPrinting::entry_message(std::string_view text, int position, int row, int column) const {
  if (!warnings()) return;
  // The wording is chosen by comparing the whole text, so a caller that changes "duplicate in
  // position" even slightly gets " are" before the indices.
  const std::string_view indices = text == "duplicate in position" ? " with indices" : " are";
  line(warning_unit_, concat(" Message from MA48A/AD .. ", text, " ", i_(7, position), indices, i_(6, row),
                             i_(6, column)));
}

void PublishedPrinting::count_message(int count, std::string_view what) const {
  if (!warnings()) return;
  line(warning_unit_, concat(" Message from MA48A/AD ..", i_(8, count), " ", what));
}

void PublishedPrinting::integers(std::string_view heading, std::span<const int> values, int indent,
                                 int first) const {
  if (!heading.empty()) line(listing_unit_, heading);  // without a heading the values follow the line before
  // At level 4 the limit given by first is ignored; below it a list shorter than the limit is
  // shown whole.
  const std::size_t count = everything_ ? values.size() : std::min<std::size_t>(values.size(), first);
  std::string text(static_cast<std::size_t>(indent), ' ');
  for (std::size_t k = 0; k < count; ++k) {
    text += i_(6, values[k]);
    // A line is written after ten values or at the last one, so 23 values at level 4 give lines of
    // 10, 10 and 3. An empty list writes no line beyond its heading.
    if ((k + 1) % 10 == 0 || k + 1 == count) {
      line(listing_unit_, text);
      text.assign(static_cast<std::size_t>(indent), ' ');
    }
  }
}

void PublishedPrinting::reals(std::string_view heading, std::span<const float> values, int indent) const {
  const std::size_t count = everything_ ? values.size() : std::min<std::size_t>(values.size(), 10);
  std::string text(heading);
  for (std::size_t k = 0; k < count; ++k) {
    // The full line is written before the next value is added, not after the fifth, so ten values
    // give two lines and no empty third one.
    if (k > 0 && k % 5 == 0) {
      line(listing_unit_, text);
      text.assign(static_cast<std::size_t>(indent), ' ');
    }
    text += e12(values[k]);
  }
  // Written even when there are no values, so the heading still appears.
  line(listing_unit_, text);
}

void PublishedPrinting::analyse_entering(int m, int n, int ne, int job, std::int64_t la, std::span<const float> cntl,
                                         std::span<const int> icntl, std::span<const int> keep,
                                         std::span<const int> column_flags, std::span<const float> a,
                                         std::span<const int> irn, std::span<const int> jcn) const {
  // Past this check CNTL(1:4) and ICNTL(1:8) are read without a test of their lengths, so the
  // caller must supply at least that many.
  if (!listings()) return;
  const int u = listing_unit_;
  line(u, "");
  line(u, " Entering MA48A with");
  line(u, concat(" M =", i_(7, m), "     N =", i_(6, n), "     NE =", i_(7, ne), "     JOB =", i_(2, job),
                 "     LA =", i_(7, la)));
  line(u, concat(" CNTL (1:4) =", e12(cntl[0]), e12(cntl[1]), e12(cntl[2]), e12(cntl[3])));
  line(u, concat(" ICNTL(1:4) = ", i_(8, icntl[0]), i_(8, icntl[1]), i_(8, icntl[2]), i_(8, icntl[3])));
  line(u, concat(" ICNTL(6:8) = ", i_(8, icntl[5]), i_(8, icntl[6]), i_(8, icntl[7])));
  line(u, " Entries:");
  // Nine entries make three full lines of three, each entry taking 24 characters: the value in 12,
  // then the row and the column in 6 each.
  const int count = everything_ ? ne : std::min(ne, 9);
  std::string text;
  for (int k = 0; k < count; ++k) {
    text += concat(e12(a[k]), i_(6, irn[k]), i_(6, jcn[k]));
    if ((k + 1) % 3 == 0 || k + 1 == count) {
      line(u, text);
      text.clear();
    }
  }
  // For this JOB the permutations are input: KEEP(1..M) for the rows and KEEP(M+1..M+N) for the
  // columns. For other values of JOB they are not listed on entry.
  if (job == 2) {
    line(u, " Permutations input (JOB=2)");
    integers(" Positions of original rows in the permuted matrix", keep.first(static_cast<std::size_t>(m)), 0);
    integers(" Positions of columns of permuted matrix in original matrix ",
             keep.subspan(static_cast<std::size_t>(m), static_cast<std::size_t>(n)), 0);
  }
  if (icntl[7] != 0) {
    line(u, concat(" Value of IW entries on call with ICNTL(8) =", i_(6, icntl[7])));
    // The empty heading makes the flags follow the line just written, which already carries the
    // value of ICNTL(8).
    integers("", column_flags, 0);
  }
}

// The permuted matrix by blocks: for each block, the columns of its diagonal block; then the off-diagonal
// entries by column. At level 3 only the first column of each of the first 10 blocks.
void PublishedPrinting::blocks(int m, int n, std::span<const int> keep, std::span<const int> irn,
                               std::span<const float> a, bool with_values, bool announced) const {
  const int u = listing_unit_;
  const KeepLayout layout{m, n};
  const From1<const int> k(keep);
  const From1<const int> r(irn);
  const int nb = k[layout.kblock() + 3];
  // Prints positions from up to but not including to, both counted from 1, hence the p - 1 for the
  // plain span a. Continuation lines start with 12 blanks, the width of " Column" and its number,
  // so that the entries stay aligned.
  const auto column = [&](int j, std::int64_t from, std::int64_t to) {
    std::string text = concat(" Column", i_(5, j));
    int on_line = 0;
    for (std::int64_t p = from; p < to; ++p) {
      if (on_line == (with_values ? 3 : 10)) {
        line(u, text);
        text.assign(12, ' ');
        on_line = 0;
      }
      if (text.size() < 12) text.resize(12, ' ');
      // The values are touched only when asked for, which is why callers that list indices alone
      // may pass an empty span for a.
      text += with_values ? concat(e12(a[static_cast<std::size_t>(p - 1)]), i_(5, r[p])) : i_(6, r[p]);
      ++on_line;
    }
    line(u, text);
  };
  if (!everything_ && announced) line(u, " Only first column of up to 10 blocks printed");
  line(u, " Diagonal blocks");
  int first = 1;
  for (int b = 1; b <= nb; ++b) {
    const int order = k[layout.nblock() + 3 * b];
    if (everything_ || b <= 10) {
      line(u, concat(" Block", i_(6, b)));
      // For a block of order 3 that starts at column 5, level 4 lists columns 5 to 7 and level 3
      // column 5 alone.
      const int last = everything_ ? first + order - 1 : first;
      for (int j = first; j <= last; ++j) column(j, k[layout.iptrd() + j], k[layout.iptrd() + j + 1]);
    }
    first += order;
  }
  // The column starts rise from IPTRO+1 to IPTRO+N+1, so equal ends mean that there are no
  // off-diagonal entries, and the heading is left out too.
  if (k[layout.iptro() + n + 1] > k[layout.iptro() + 1]) {
    line(u, " Off-diagonal entries");
    // The limit here counts columns of the whole matrix, not blocks: level 3 looks at the first 10
    // and passes over the empty ones, so fewer may appear.
    const int last = everything_ ? n : std::min(n, 10);
    for (int j = 1; j <= last; ++j) {
      if (k[layout.iptro() + j + 1] > k[layout.iptro() + j]) column(j, k[layout.iptro() + j], k[layout.iptro() + j + 1]);
    }
  }
}

// The factors of the non-triangular diagonal blocks (layout in block_factorise.cpp), from the end of the
// permuted matrix: for each column its L part and its U part as (value, index) pairs, then the block's full
// part, its row indices, its column numbers and its reals by columns. At level 3 only the first column of each
// of the first 10 blocks and the first 10 values of each list.
void PublishedPrinting::factors(int m, int n, std::span<const int> keep, std::span<const int> irn,
                                std::span<const float> a) const {
  const int u = listing_unit_;
  const KeepLayout layout{m, n};
  const From1<const int> k(keep);
  const int nb = k[layout.kblock() + 3];
  // The last position of the permuted matrix; the factors follow it in the same arrays. IPTRO+N+1
  // points one past the end, so 21 there gives 20.
  const std::int64_t permuted = k[layout.iptro() + n + 1] - 1;
  // Unlike the ranges of the permuted matrix, from and to are both included, so from + 9 allows
  // ten pairs. An empty range, with to below from, still prints its heading. The 17 blanks of a
  // continuation line match the width of a heading such as " Column    5 of L".
  const auto pairs = [&](std::string_view head, std::int64_t from, std::int64_t to, const int* rows,
                         const float* values) {
    std::string text(head);
    const std::int64_t last = everything_ ? to : std::min(to, from + 9);
    int on_line = 0;
    for (std::int64_t p = from; p <= last; ++p) {
      if (on_line == 3) {
        line(u, text);
        text.assign(17, ' ');
        on_line = 0;
      }
      text += concat(e12(values[p - 1]), i_(5, rows[p - 1]));
      ++on_line;
    }
    line(u, text);
  };
  line(u, " Factorized matrix by blocks");
  int first = 1;
  for (int b = 1; b <= nb && (everything_ || b <= 10); ++b) {
    const int order = k[layout.nblock() + 3 * b];
    const int packed = k[layout.mblock() + 3 * b];
    // A negative entry marks a triangular block, which has no factors of its own. Otherwise the
    // entry is the number of packed columns.
    if (packed >= 0) {
      line(u, concat(" Block", i_(6, b)));
      // KEEP(KBLOCK+3b) gives a block's start relative to the end of the permuted matrix, counted
      // from 1. Block 1 is the exception, because its entry holds the number of blocks; its
      // factors start at 1. With 20 permuted entries and a start of 31, the block begins at
      // position 51.
      const std::int64_t start = permuted + (b == 1 ? 1 : k[layout.kblock() + 3 * b]);
      const int* rows = irn.data() + (start - 1);
      const float* values = a.data() + (start - 1);
      // Shifts the pointers so that index j means column j of the block: with first = 5, iptrl[1]
      // is the entry of column 5. The pointers themselves count from the block's start, as rows
      // and values do here.
      const From1<const int> iptrl(keep.data() + (layout.iptrl() + first - 1));
      const From1<const int> iptru(keep.data() + (layout.iptru() + first - 1));
      const int columns = everything_ ? order : 1;
      for (int j = 1; j <= columns; ++j) {
        const std::string column = concat(" Column", i_(5, first + j - 1));
        pairs(concat(column, " of L"), iptru[j] + 1, iptrl[j], rows, values);
        // Each column is stored with U before L, so its U part begins just after the L part of the
        // column before. Column 1 has none before it and begins at 3, after two leading places,
        // the second of which holds the number of rows in the full part.
        pairs(concat(column, " of U"), j == 1 ? 3 : iptrl[j - 1] + 1, iptru[j], rows, values);
      }
      const int full_rows = rows[1];
      // Columns that are not packed belong to the full part: an order of 10 with 7 packed leaves
      // 3. With 4 full rows that makes 12 reals, of which level 3 shows 10.
      const int full_columns = order - packed;
      if (full_rows > 0 && full_columns > 0) {
        // The full part begins right after the L part of the last column. The row indices and then
        // the column numbers lie in rows from this position, while the reals lie in values from
        // the same position.
        const std::int64_t full = std::int64_t{iptrl[order]} + 1;
        line(u, " Full block");
        integers(" Row indices", std::span<const int>(rows + (full - 1), static_cast<std::size_t>(full_rows)), 0);
        integers(" Column pivoting information",
                 std::span<const int>(rows + (full - 1 + full_rows), static_cast<std::size_t>(full_columns)), 0);
        line(u, " Reals by columns");
        const std::int64_t count = std::int64_t{full_rows} * full_columns;
        const std::int64_t shown = everything_ ? count : std::min<std::int64_t>(count, 10);
        std::string text;
        for (std::int64_t p = 0; p < shown; ++p) {
          text += e12(values[full - 1 + p]);
          if ((p + 1) % 5 == 0 || p + 1 == shown) {
            line(u, text);
            text.clear();
          }
        }
      }
    }
    first += order;
  }
}

void PublishedPrinting::keep_contents(int m, int n, std::span<const int> keep, bool factors, bool held_back) const {
  const KeepLayout layout{m, n};
  const From1<const int> k(keep);
  const int nb = k[layout.kblock() + 3];
  // A section's offset counts from 0, so the offset layout.iptrd() starts at the entry written
  // KEEP(IPTRD+1) elsewhere.
  const auto section = [&](std::int64_t offset, std::int64_t count) {
    return keep.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
  };
  // The order, the flag and the position of a block are interleaved in KEEP, three entries to a
  // block, so each list is gathered with a step of 3 into a vector of its own.
  const auto every_third = [&](std::int64_t offset) {
    std::vector<int> values;
    for (int b = 1; b <= nb; ++b) values.push_back(k[offset + 3 * b]);
    return values;
  };
  line(listing_unit_, " Contents of KEEP array");
  integers(" Positions of original rows in the permuted matrix", section(0, m), 0);
  integers(" Positions of columns of permuted matrix in original matrix ", section(m, n), 0);
  line(listing_unit_, " Pointer information from KEEP");
  integers(" IPTRD =", section(layout.iptrd(), n + 1), 8);
  integers(" IPTRO =", section(layout.iptro(), n + 1), 8);
  if (factors) {
    integers(" IPTRL =", section(layout.iptrl(), n), 8);
    integers(" IPTRU =", section(layout.iptru(), n), 8);
  }
  line(listing_unit_, " Block structure information from KEEP");
  integers(" NBLOCK (order blocks) =", every_third(layout.nblock()), 8);
  integers(" MBLOCK (triangular flag and number packed rows) =", every_third(layout.mblock()), 8);
  // The first value of this list is the number of blocks, since that is what KEEP(KBLOCK+3) holds
  // outside the factorisation of block 1.
  if (factors) integers(" KBLOCK (position of beginning of block) =", every_third(layout.kblock()), 8);
  // These counts lie directly after the three entries of the last block, one for each block.
  if (held_back) integers(" LBLOCK (number of changed columns) =", section(layout.kblock() + 3 * nb, nb), 8);
}

void PublishedPrinting::analyse_leaving(int m, int n, int ne, std::span<const int> keep, std::span<const int> info,
                                        std::span<const float> rinfo, std::span<const int> irn,
                                        std::span<const int> map, bool held_back) const {
  if (!listings()) return;
  const int u = listing_unit_;
  line(u, "");
  line(u, " Leaving MA48A with");
  std::string text = concat(" INFO  =", i_(5, info[0]));
  for (int e = 1; e < 12; ++e) text += i_(6, info[e]);
  line(u, text);
  line(u, concat(" RINFO =", field("%12.1f", static_cast<double>(rinfo[0]))));
  line(u, " Permuted matrix by blocks (IRN)");
  // No values are passed, as only the row indices are listed here.
  blocks(m, n, keep, irn, {}, false);
  integers(" JCN (MAP) =", map.first(static_cast<std::size_t>(ne)), 6);
  keep_contents(m, n, keep, false, held_back);
}

void PublishedPrinting::refactorise_entering(int m, int n, int ne, int job, std::int64_t la,
                                             std::span<const float> cntl, std::span<const int> icntl,
                                             std::span<const float> a, std::span<const int> irn,
                                             std::span<const int> map, std::span<const int> keep,
                                             bool held_back) const {
  if (!listings()) return;
  const int u = listing_unit_;
  line(u, "");
  line(u, " Entering MA48B with");
  line(u, concat(" M =", i_(8, m), "     N =", i_(8, n), "     NE =", i_(8, ne), "     JOB =", i_(2, job),
                 "     LA =", i_(8, la)));
  line(u, concat(" CNTL (2:4) =", e12(cntl[1]), e12(cntl[2]), e12(cntl[3])));
  line(u, concat(" ICNTL(1:3) =", i_(8, icntl[0]), i_(8, icntl[1]), i_(8, icntl[2])));
  line(u, concat(" ICNTL(5)   =", i_(8, icntl[4])));
  line(u, concat(" ICNTL(8)   =", i_(8, icntl[7])));
  line(u, " A =");
  const int count = everything_ ? ne : std::min(ne, 10);
  std::string text = "    ";
  for (int k = 0; k < count; ++k) {
    text += e12(a[static_cast<std::size_t>(k)]);
    if ((k + 1) % 5 == 0 || k + 1 == count) {
      line(u, text);
      text = "    ";
    }
  }
  line(u, " Indices for permuted matrix by blocks");
  // Indices alone, because the refactorise calls this before it moves the values through the map:
  // a is still in input order and would not match the permuted row indices.
  blocks(m, n, keep, irn, {}, false, false);
  integers(" JCN (MAP) =", map.first(static_cast<std::size_t>(ne)), 6);
  keep_contents(m, n, keep, true, held_back);
}

// The caller must put the number of blocks back into KEEP(KBLOCK+3) before this call, because the
// factorisation of block 1 overwrites it and all three helpers below take their loop limit from
// it.
void PublishedPrinting::refactorise_leaving(int m, int n, std::span<const int> keep, std::span<const int> info,
                                            std::span<const float> rinfo, std::span<const float> a,
                                            std::span<const int> irn, bool held_back) const {
  if (!listings()) return;
  const int u = listing_unit_;
  line(u, "");
  line(u, " Leaving MA48B with");
  line(u, concat(" INFO(1)   = ", i_(6, info[0])));
  line(u, concat(" INFO(4:6) = ", i_(6, info[3]), i_(6, info[4]), i_(6, info[5])));
  line(u, concat(" RINFO     =", field("%12.1f", static_cast<double>(rinfo[0]))));
  line(u, " Permuted matrix by blocks");
  blocks(m, n, keep, irn, a, true, false);
  factors(m, n, keep, irn, a);
  keep_contents(m, n, keep, true, held_back);
}

void PublishedPrinting::solve_entering(int m, int n, std::int64_t la, int job, bool trans,
                                       std::span<const float> cntl, std::span<const int> icntl,
                                       std::span<const int> keep, std::span<const float> a,
                                       std::span<const int> irn, std::span<const float> rhs) const {
  if (!listings()) return;
  const int u = listing_unit_;
  const KeepLayout layout{m, n};
  line(u, "");
  line(u, " Entering MA48C with");
  line(u, concat(" M =", i_(8, m), "     N =", i_(8, n), "     LA =", i_(8, la), "     JOB =", i_(2, job)));
  // The span counts from 0, so this is the same entry that the helpers read as KEEP(KBLOCK+3).
  line(u, concat(" TRANS =", trans ? " T" : " F", "     Number of blocks =", i_(7, keep[layout.kblock() + 2])));
  line(u, concat(" CNTL(5)    =", e12(cntl[4])));
  line(u, concat(" ICNTL(1:3) =", i_(6, icntl[0]), i_(6, icntl[1]), i_(6, icntl[2])));
  line(u, concat(" ICNTL(5)   =", i_(6, icntl[4])));
  line(u, concat(" ICNTL(9)   =", i_(6, icntl[8])));
  line(u, " Permuted matrix by blocks");
  blocks(m, n, keep, irn, a, true);
  factors(m, n, keep, irn, a);
  keep_contents(m, n, keep, true, false);
  // The right-hand side has one value for each equation: M for the matrix itself, N for its
  // transpose. For M = 5 and N = 3 a transposed solve lists 3 values.
  reals(" RHS =  ", rhs.first(static_cast<std::size_t>(trans ? n : m)), 8);
}

void PublishedPrinting::solve_leaving(int info1, std::span<const float> error, int error_count,
                                      std::span<const float> x) const {
  if (!listings()) return;
  const int u = listing_unit_;
  line(u, "");
  line(u, concat(" Leaving MA48C with INFO(1) =", i_(3, info1)));
  // Without error estimates the whole line is left out; otherwise they all go on one line,
  // whatever the level.
  if (error_count > 0) {
    std::string text = " ERROR =";
    for (int k = 0; k < error_count; ++k) text += e12(error[static_cast<std::size_t>(k)]);
    line(u, text);
  }
  // The length of x decides how many values level 4 prints; level 3 stops after 10.
  reals(" X =    ", x, 8);
}

}  // namespace yarv::lu
