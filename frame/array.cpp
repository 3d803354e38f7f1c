#include "frame/array.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "frame/end_of_run.h"
#include "frame/routine.h"

namespace yarv {

void stop_on_bad_index(std::int64_t index, std::int64_t extent) {
  Status status;
  Routine("ARRAY", status)
      .internal_error({"E-Index ", std::to_string(index), " is outside 1 to ", std::to_string(extent)});
  qvstop(status);
}

void stop_on_failed_allocation() {
  Status status;
  qvaerr(iostat::allocation_failed, status);
  peretm("ARRAY", status);
  qvstop(status);
}

void use_large_pages(void* block, std::size_t bytes) {
  constexpr std::size_t large = std::size_t{8} << 20;
  if (bytes < large) return;
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) / page * page;
  // Advice only: where the system has no large pages the block keeps small ones.
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Whole large pages of 2 MB: the system then places the mapping on a large page's boundary, and keeps it there
// when it moves, so that the mapping can be made of large pages from its start to its end and they move whole
// (a mapping moved to another place within a large page would have its large pages split).
std::size_t mapped_length(std::size_t bytes) {
  constexpr std::size_t large_page = std::size_t{2} << 20;
  return std::max<std::size_t>((bytes + large_page - 1) / large_page * large_page, large_page);
}

void* map_zeroed_block(std::size_t bytes) {
  const std::size_t length = mapped_length(bytes);
  void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  use_large_pages(block, length);
  return block;
}

void unmap_block(void* block, std::size_t mapped) {
  if (block != nullptr) munmap(block, mapped);
}

void* mapped_block_resize(void* block, std::size_t mapped, std::size_t new_mapped) {
  void* moved = mremap(block, mapped, new_mapped, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return nullptr;
  // The advice belongs to the mapping and moves with it; the part added is advised again to be sure.
  if (new_mapped > mapped) use_large_pages(moved, new_mapped);
  return moved;
}

std::int64_t element_count(std::span<const std::int64_t> extents) {
  constexpr std::int64_t most_elements = std::int64_t{1} << 40;
  if (std::any_of(extents.begin(), extents.end(), [](std::int64_t extent) { return extent < 0; })) return -1;
  if (std::find(extents.begin(), extents.end(), 0) != extents.end()) return 0;
  std::int64_t count = 1;
  for (const std::int64_t extent : extents) {
    if (extent > most_elements / count) return -1;
    count *= extent;
  }
  return count;
}

}  // namespace yarv
