// The matrix files of the benchmarks: the first step's left-hand side as bench/full_size.py writes it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace yarv::bench {

// A square matrix in column form as bench/full_size.py writes it, little-endian: the order n and the number of
// entries ne (int32), then the n + 1 column pointers and the ne row numbers (int32, from 0), then the ne values
// (float32). Matrix has n, and rows, cols (from 1) and values of its entries.
template <class Matrix>
Matrix read_matrix(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", path);
    std::exit(1);
  }
  auto take = [&](void* into, std::size_t size, std::size_t count) {
    if (std::fread(into, size, count, file) != count) {
      std::fprintf(stderr, "%s ends early\n", path);
      std::exit(1);
    }
  };
  std::int32_t n = 0, ne = 0;
  take(&n, sizeof n, 1);
  take(&ne, sizeof ne, 1);
  if (n <= 0 || ne < n) {
    std::fprintf(stderr, "%s: order %d with %d entries\n", path, n, ne);
    std::exit(1);
  }
  std::vector<std::int32_t> pointers(static_cast<std::size_t>(n) + 1), rows(ne);
  Matrix a;
  a.n = n;
  a.values.resize(ne);
  take(pointers.data(), sizeof(std::int32_t), pointers.size());
  take(rows.data(), sizeof(std::int32_t), rows.size());
  take(a.values.data(), sizeof(float), a.values.size());
  std::fclose(file);
  if (pointers.front() != 0 || pointers.back() != ne || !std::is_sorted(pointers.begin(), pointers.end())) {
    std::fprintf(stderr, "%s: bad column pointers\n", path);
    std::exit(1);
  }
  a.rows.resize(ne);
  a.cols.resize(ne);
  for (int j = 0; j < n; ++j) {
    for (std::int32_t p = pointers[j]; p < pointers[j + 1]; ++p) {
      if (rows[p] < 0 || rows[p] >= n) {
        std::fprintf(stderr, "%s: row %d out of range\n", path, rows[p]);
        std::exit(1);
      }
      a.rows[p] = rows[p] + 1, a.cols[p] = j + 1;
    }
  }
  return a;
}

}  // namespace yarv::bench
