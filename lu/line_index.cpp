/*
 * Keeps hash tables that find a number's offset within a line, charging their slots to a shared
 * budget. The slots hold offsets only and the numbers are read from the file, so the file must
 * still hold the old entry when remove_at runs and already hold the new one when append runs.
 */
#include "lu/line_index.h"

#include <algorithm>
#include <bit>

namespace yarv::lu {

namespace {

// Gives the smallest power of two that is at least twice len: 4 entries take 8 slots, 5 take 16.
int log_size_for(int len) { return std::max(1, static_cast<int>(std::bit_width(static_cast<unsigned>(2 * len - 1)))); }

}  // namespace

void LineIndex::Table::place(const int* base, int off) {
  std::uint32_t s = home(base[off], shift_);
  while (slots_[s] != 0) s = (s + 1) & mask_;
  slots_[s] = off + 1;
}

void LineIndex::Table::fill(const int* base, int len, int log_size) {
  slots_.assign(std::size_t{1} << log_size, 0);
  shift_ = 32 - log_size;
  mask_ = static_cast<std::uint32_t>(slots_.size() - 1);
  count_ = len;
  for (int off = 0; off < len; ++off) place(base, off);
}

void LineIndex::Table::remove_at(const int* file, std::int64_t start, int len, int off) {
  const int* base = file + (start - 1);
  std::uint32_t hole = home(base[off], shift_);
  while (slots_[hole] != off + 1) hole = (hole + 1) & mask_;
  // Backward-shift deletion: an entry after the hole moves into it unless its home lies cyclically in (hole, it].
  for (std::uint32_t s = (hole + 1) & mask_; slots_[s] != 0; s = (s + 1) & mask_) {
    const std::uint32_t h = home(base[slots_[s] - 1], shift_);
    // The hole may lie past the wrap. In 8 slots with hole 6 and s 1, an entry of home 7 stays,
    // while one of home 5 moves.
    const bool stays = hole < s ? (h > hole && h <= s) : (h > hole || h <= s);
    if (stays) continue;
    slots_[hole] = slots_[s];
    hole = s;
  }
  slots_[hole] = 0;
  --count_;
  if (off == len - 1) return;
  std::uint32_t s = home(base[len - 1], shift_);
  while (slots_[s] != len) s = (s + 1) & mask_;
  // The last entry keeps its slot, since its home depends on its number alone; only the offset
  // stored there changes.
  slots_[s] = off + 1;
}

bool LineIndex::Table::append(const int* file, std::int64_t start, int off, std::int64_t& budget) {
  const int* base = file + (start - 1);
  // At least half the slots stay empty, so every probe meets a 0 and ends.
  if (2 * static_cast<std::int64_t>(count_ + 1) <= slots()) {
    ++count_;
    place(base, off);
    return true;
  }
  const std::int64_t more = slots();
  if (more > budget) return false;
  // Only the increase is charged: growing from 8 to 16 slots costs 8.
  budget -= more;
  fill(base, off + 1, 33 - shift_);
  return true;
}

LineIndex::Table* LineIndex::build(int line, const int* file, std::int64_t start, int len) {
  const int log_size = log_size_for(len);
  const std::int64_t size = std::int64_t{1} << log_size;
  // A pointer per line, counted in slots of 32 bits.
  const std::int64_t pointers = tables_.empty() ? 2 * (static_cast<std::int64_t>(lines_) + 1) : 0;
  if (size + pointers > *budget_) return nullptr;
  if (pointers > 0) tables_.resize(static_cast<std::size_t>(lines_) + 1);
  *budget_ -= size + pointers;
  auto& table = tables_[line];
  table = std::make_unique<Table>();
  table->fill(file + (start - 1), len, log_size);
  ++indexed_;
  return table.get();
}

void LineIndex::drop(int line) {
  if (tables_.empty()) return;
  auto& table = tables_[line];
  if (!table) return;
  *budget_ += table->slots();
  table.reset();
  --indexed_;
}

}  // namespace yarv::lu
