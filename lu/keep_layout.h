// The offsets of KEEP, and views that number the entries of a span from 1.
#pragma once

#include <cstdint>
#include <span>

namespace yarv::lu {

// A span numbered from 1, as the MA48 family numbers its arrays: v[1] is the first entry.
template <class T>
struct From1 {
  T* p = nullptr;
  From1() = default;
  explicit From1(std::span<T> s) : p(s.data()) {}
  explicit From1(T* first) : p(first) {}
  T& operator[](std::int64_t i) const { return p[i - 1]; }
  // The view whose entry 1 is entry k of this one.
  From1 from(std::int64_t k) const { return From1(p + (k - 1)); }
  T* at(std::int64_t k) const { return p + (k - 1); }
};

// The sections of KEEP for an M x N matrix.
struct KeepLayout {
  std::int64_t m, n;
  std::int64_t iptrl() const { return m + n; }
  std::int64_t iptru() const { return m + 2 * n; }
  std::int64_t iptrd() const { return m + 3 * n; }
  std::int64_t iptro() const { return m + 4 * n + 1; }
  std::int64_t nblock() const { return m + 5 * n; }
  std::int64_t mblock() const { return m + 5 * n + 1; }
  std::int64_t kblock() const { return m + 5 * n + 2; }
};

// The largest length of an array that 32-bit indices can address.
constexpr std::int64_t max_index = 2147483647;

}  // namespace yarv::lu
