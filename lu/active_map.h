// Internal to lu/: the place of every active row in every active column's line, for the last stretch of a block
// analyse, where the active part is small and no longer sparse.
//
// Contract. The active rows and columns of the block are numbered afresh from 0 when the map is built; for each
// active column the map holds, for every active row, the offset of that row in the column's line (0 for its
// first entry) or `absent`. Offsets are relative to the line's start, so moves and compressions need no update;
// every other change of an active column's entries goes through the map: set the offset of a row when an entry
// is added, or moved within the line, and set `absent` when one is removed. Rows and columns that leave the
// active part need no update: nothing asks for them again. A column line holds only active rows, so its offsets
// stay below the number of active rows, which is below `absent`. The map never changes what the analyse
// computes, only how fast it finds entries: a look-up is one read of a 16-bit number instead of a scan of the
// line, and the column's numbers lie together.
#pragma once

#include <cstdint>
#include <vector>

namespace yarv::lu {

class ActiveColumnMap {
 public:
  static constexpr std::uint16_t absent = 0xFFFF;
  // The most active rows that a map can have.
  static constexpr int most_rows = absent - 1;

  bool built() const { return !offsets_.empty(); }
  std::int64_t bytes(int rows, int columns) const {
    return static_cast<std::int64_t>(rows) * columns * static_cast<std::int64_t>(sizeof(std::uint16_t));
  }

  // Numbers the rows and columns for which row_active(i) (1..m) and column_active(j) (1..n) hold, then records
  // each active column's line through line(j, start, len) and the row file entry `rows` (from 1).
  template <class RowActive, class ColumnActive, class Line>
  void build(int m, int n, RowActive row_active, ColumnActive column_active, Line line, const int* rows) {
    local_row_.assign(static_cast<std::size_t>(m) + 1, -1);
    local_column_.assign(static_cast<std::size_t>(n) + 1, -1);
    rows_ = 0;
    for (int i = 1; i <= m; ++i) {
      if (row_active(i)) local_row_[i] = rows_++;
    }
    int columns = 0;
    for (int j = 1; j <= n; ++j) {
      if (column_active(j)) local_column_[j] = columns++;
    }
    offsets_.assign(static_cast<std::size_t>(bytes(rows_, columns) / sizeof(std::uint16_t)), absent);
    for (int j = 1; j <= n; ++j) {
      if (local_column_[j] < 0) continue;
      std::int64_t start = 0;
      int len = 0;
      line(j, start, len);
      std::uint16_t* places = column(j);
      for (int off = 0; off < len; ++off) places[local_row_[rows[start - 1 + off]]] = static_cast<std::uint16_t>(off);
    }
  }

  // The local number of active row i.
  int row(int i) const { return local_row_[i]; }
  // The offsets of active column j, by local row number.
  std::uint16_t* column(int j) {
    return offsets_.data() + static_cast<std::int64_t>(local_column_[j]) * rows_;
  }

 private:
  std::vector<int> local_row_;
  std::vector<int> local_column_;
  int rows_ = 0;
  std::vector<std::uint16_t> offsets_;
};

}  // namespace yarv::lu
