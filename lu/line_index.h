// Internal to lu/: an index of the long lines of one file of the block analyse (the rows of the row file or the
// columns of the column file), from the number in a line to its place in it.
//
// Contract. A file is an array of numbers, numbered from 1 (row numbers in the column file, column numbers in the
// row file); each line is a contiguous stretch [start, start + len) of it that holds distinct positive numbers.
// For the lines that it indexes, LineIndex keeps a table from number to offset within the line (0 for the first),
// so that a search of a line of L entries for k numbers costs k look-ups instead of L reads. Offsets are relative
// to the start of the line, so a line can be moved or compressed without telling the index. Every change of an
// indexed line's entries goes through its table: remove_at before the entry at an offset is overwritten by the
// line's last one, append after an entry has been added at the end. The caller drops a line's table when the line
// leaves the active matrix, and may drop it whenever it likes (when the line has become short, say). An index
// never changes what the analyse computes, only how fast it finds entries.
//
// Storage: open addressing with linear probing, one table per line, of a power-of-two size from 2 to 4 times the
// line's length; a slot holds offset + 1 (0 empty) and the number itself is read from the file, so a slot is one
// 32-bit integer. All tables of the indexes that share a budget stay within it (the analyse gives them a tenth of
// the bytes of its store); a line that would exceed it is not indexed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace yarv::lu {

class LineIndex {
 public:
  // The table of one line. `file` points at the file's entry 1 and `start` is where the line begins now.
  class Table {
   public:
    // The offset of number key in the line, -1 when it is not there.
    int find(const int* file, std::int64_t start, int key) const {
      const int* base = file + (start - 1);
      for (std::uint32_t s = home(key, shift_);; s = (s + 1) & mask_) {
        const int slot = slots_[s];
        if (slot == 0) return -1;
        if (base[slot - 1] == key) return slot - 1;
      }
    }
    // Before the entry at offset off is overwritten by the last one (offset len-1), which then lies at off.
    void remove_at(const int* file, std::int64_t start, int len, int off);
    // After an entry has been written at offset off, the old length of the line. False when the table had to grow
    // and the budget did not allow it: the caller then drops the table.
    bool append(const int* file, std::int64_t start, int off, std::int64_t& budget);
    std::int64_t slots() const { return static_cast<std::int64_t>(slots_.size()); }

   private:
    friend class LineIndex;
    static std::uint32_t home(int key, int shift) { return (static_cast<std::uint32_t>(key) * 2654435769u) >> shift; }
    void place(const int* base, int off);
    void fill(const int* base, int len, int log_size);
    std::vector<int> slots_;
    int count_ = 0;
    int shift_ = 32;
    std::uint32_t mask_ = 0;
  };

  // Lines 1..lines; the slots of all tables are taken from *budget and given back to it.
  // The tables of the lines are allocated with the first table, and count against the budget too.
  LineIndex(int lines, std::int64_t* budget) : budget_(budget), lines_(lines) {}

  Table* table(int line) const { return tables_.empty() ? nullptr : tables_[line].get(); }
  // Asks the processor to fetch where the table of the line is named, ahead of table(line).
  void fetch(int line) const {
    if (!tables_.empty()) __builtin_prefetch(tables_.data() + line);
  }
  // Builds the table of the line file[start .. start+len-1]; nullptr when over budget.
  Table* build(int line, const int* file, std::int64_t start, int len);
  void drop(int line);
  // Grows the table of a line by one entry appended at offset off; drops it when the budget does not allow.
  void append(int line, const int* file, std::int64_t start, int off) {
    if (Table* t = table(line); t != nullptr && !t->append(file, start, off, *budget_)) drop(line);
  }
  int lines_indexed() const { return indexed_; }

 private:
  std::int64_t* budget_;
  int lines_;
  std::vector<std::unique_ptr<Table>> tables_;
  int indexed_ = 0;
};

}  // namespace yarv::lu
