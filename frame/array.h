// The allocatable array of the run's tables: indices from 1, first index fastest, every access checked.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "frame/status.h"

namespace yarv {

// Each reports an internal error and stops the run in order.
[[noreturn]] void stop_on_bad_index(std::int64_t index, std::int64_t extent);
[[noreturn]] void stop_on_failed_allocation();
// The bytes of the last array that could not be allocated; 0 when the last allocation succeeded. The report of
// the failure names it.
inline std::int64_t last_refused_allocation = 0;
// Asks the system for large pages in a large block just allocated: its first touch then costs one page fault
// for every 2 MB instead of every 4 KB. Nothing else changes.
void use_large_pages(void* block, std::size_t bytes);

// Blocks of numbers of at least this many bytes are mapped from the system directly, zeroed, so that they can
// change length where they lie (mapped_block_resize) instead of being copied.
inline constexpr std::size_t mapped_block_bytes = std::size_t{8} << 20;
// The bytes of the mapping that holds a block of `bytes` (whole large pages of 2 MB).
std::size_t mapped_length(std::size_t bytes);
// A zeroed block of mapped_length(bytes), with large pages asked for; nullptr when the system refuses it.
void* map_zeroed_block(std::size_t bytes);
void unmap_block(void* block, std::size_t mapped);
// Gives a mapped block a new length, keeping its leading bytes; the pages added read as zero and are taken from
// the system only when they are first touched, and the block may move. nullptr, and the block unchanged, when
// the system refuses it.
void* mapped_block_resize(void* block, std::size_t mapped, std::size_t new_mapped);

// The product of the extents, or -1 when one is negative or no array could hold that many elements.
std::int64_t element_count(std::span<const std::int64_t> extents);

// It converts to std::span (indices from 0), which is how routines take arrays of any origin.
template <class T, std::size_t Rank = 1>
class Array {
 public:
  using Extents = std::array<std::int64_t, Rank>;
  using value_type = T;

  Array() = default;

  // For sizes that the program itself has settled; sizes from outside go through allocate().
  template <std::integral... Integers>
  explicit Array(Integers... extents) requires(sizeof...(Integers) == Rank) {
    if (!try_allocate({static_cast<std::int64_t>(extents)...})) stop_on_failed_allocation();
  }

  Array(const Array& other) {
    if (!other.allocated()) return;
    if (!try_allocate(other.extents_)) stop_on_failed_allocation();
    std::copy(other.begin(), other.end(), begin());
  }
  Array(Array&& other) noexcept { swap(other); }
  Array& operator=(Array other) noexcept {
    swap(other);
    return *this;
  }

  // Replaces the contents by value-initialised elements; false, and nothing allocated, if that is impossible.
  [[nodiscard]] bool try_allocate(const Extents& extents) {
    release();
    const std::int64_t count = element_count(extents);
    // A count that no allocation could hold asks for no memory: the report must name none refused, not the
    // memory of an earlier refusal.
    if (count < 0) {
      last_refused_allocation = 0;
      return false;
    }
    if constexpr (zeroed_in_bulk) {
      // Zero bytes are the value-initialised elements, and the system hands out large blocks zeroed: the pages
      // are touched only when they are used, so a probe of how much can be had costs nothing.
      const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(T);
      if (bytes >= mapped_block_bytes) {
        if (T* block = static_cast<T*>(map_zeroed_block(bytes)))
          elements_ = std::unique_ptr<T[], Release>(block, Release{mapped_length(bytes)});
      } else {
        elements_.reset(static_cast<T*>(std::calloc(static_cast<std::size_t>(std::max<std::int64_t>(count, 1)), sizeof(T))));
        if (elements_) use_large_pages(elements_.get(), bytes);
      }
    } else {
      elements_.reset(new (std::nothrow) T[static_cast<std::size_t>(count)]());
    }
    last_refused_allocation = elements_ ? 0 : count * static_cast<std::int64_t>(sizeof(T));
    if (!elements_) return false;
    extents_ = extents;
    size_ = count;
    return true;
  }

  // The same, reporting a failure through qvaerr; the caller then calls Routine::fail_as_reported.
  void allocate(const Extents& extents, Status& status) {
    if (!try_allocate(extents)) qvaerr(iostat::allocation_failed, status);
  }
  void allocate(std::int64_t size, Status& status) requires(Rank == 1) { allocate(Extents{size}, status); }

  // Gives a vector a new size and keeps its leading elements.
  void resize(std::int64_t size, Status& status) requires(Rank == 1) {
    Array resized;
    resized.allocate(size, status);
    if (!resized.allocated()) return;
    std::move(begin(), begin() + std::min(size_, size), resized.begin());
    swap(resized);
  }

  // Gives a mapped vector (one of at least mapped_block_bytes) a new length where it lies, its leading elements
  // kept and new ones zero, without holding two copies; false, and the vector unchanged, when it is not mapped,
  // the new length is not at least mapped_block_bytes long, or the system refuses the room.
  [[nodiscard]] bool try_resize_mapped(std::int64_t size) requires(Rank == 1 && std::is_arithmetic_v<T>) {
    if (!mapped()) return false;
    const std::size_t old_mapped = elements_.get_deleter().mapped;
    if (size < 0 || size > (std::int64_t{1} << 40)) return false;
    const std::size_t bytes = static_cast<std::size_t>(size) * sizeof(T);
    if (bytes < mapped_block_bytes) return false;
    const std::size_t new_mapped = mapped_length(bytes);
    if (new_mapped != old_mapped) {
      T* moved = static_cast<T*>(mapped_block_resize(elements_.get(), old_mapped, new_mapped));
      if (moved == nullptr) {
        last_refused_allocation = static_cast<std::int64_t>(bytes);
        return false;
      }
      (void)elements_.release();
      elements_ = std::unique_ptr<T[], Release>(moved, Release{new_mapped});
    }
    // Past the old length, what was mapped before may hold what it held before it was shortened: zero that
    // part. The pages added after it are zero, and stay untouched.
    const std::int64_t kept = std::min(size, static_cast<std::int64_t>(old_mapped / sizeof(T)));
    if (kept > size_) std::fill(begin() + size_, begin() + kept, T{});
    last_refused_allocation = 0;
    extents_ = {size};
    size_ = size;
    return true;
  }
  bool mapped() const { return elements_ && elements_.get_deleter().mapped != 0; }

  void release() { Array().swap(*this); }
  bool allocated() const { return elements_ != nullptr; }
  void fill(const T& value) { std::fill(begin(), end(), value); }

  std::int64_t size() const { return size_; }
  const Extents& extents() const { return extents_; }
  std::int64_t extent(std::size_t dimension) const { return extents_[dimension - 1]; }

  template <std::integral... Integers>
  T& operator()(Integers... indices) requires(sizeof...(Integers) == Rank) {
    return elements_[offset({static_cast<std::int64_t>(indices)...})];
  }
  template <std::integral... Integers>
  const T& operator()(Integers... indices) const requires(sizeof...(Integers) == Rank) {
    return elements_[offset({static_cast<std::int64_t>(indices)...})];
  }

  // The count elements from position first (from 1) in storage order.
  std::span<T> slice(std::int64_t first, std::int64_t count) { return checked_slice(first, count); }
  std::span<const T> slice(std::int64_t first, std::int64_t count) const {
    return checked_slice(first, count);
  }

  T* data() { return elements_.get(); }
  const T* data() const { return elements_.get(); }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

 private:
  void swap(Array& other) noexcept {
    std::swap(elements_, other.elements_);
    std::swap(extents_, other.extents_);
    std::swap(size_, other.size_);
  }

  std::size_t offset(const Extents& indices) const {
    std::int64_t result = 0;
    for (std::size_t d = Rank; d-- > 0;) {
      if (indices[d] < 1 || indices[d] > extents_[d]) stop_on_bad_index(indices[d], extents_[d]);
      result = result * extents_[d] + indices[d] - 1;
    }
    return static_cast<std::size_t>(result);
  }

  std::span<T> checked_slice(std::int64_t first, std::int64_t count) const {
    if (count == 0) return {};
    if (first < 1 || count < 0 || count > size_ - first + 1) stop_on_bad_index(first + count - 1, size_);
    return {elements_.get() + first - 1, static_cast<std::size_t>(count)};
  }

  static constexpr bool zeroed_in_bulk = std::is_arithmetic_v<T>;
  // A block of numbers is either the C library's or, when `mapped` is not 0, a mapping of that many bytes.
  struct Release {
    std::size_t mapped = 0;
    void operator()(T* elements) const {
      if constexpr (zeroed_in_bulk) {
        if (mapped != 0) {
          unmap_block(elements, mapped);
        } else {
          std::free(elements);
        }
      } else {
        delete[] elements;
      }
    }
  };
  std::unique_ptr<T[], Release> elements_;
  Extents extents_{};
  std::int64_t size_ = 0;
};

}  // namespace yarv
