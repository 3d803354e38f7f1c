// Writes what the LU computes of a set of matrices to one file, so that two builds can be compared byte for byte
// (bench/same_results.py): for each matrix, in a store that makes the analyse pause and in one
// large enough from the start, the KEEP of the analyse (the pivot sequence), its INFO and RINFO but for the counts
// of compressions and of room (INFO(2), INFO(3), which depend on where the lines lie in the store), and the
// factors, INFO and RINFO of the factorise and of a refactorise with the same pattern.
//
//     lu_dump OUT [matrix files as full_size.py writes them]
#include <cstdio>
#include <vector>

#include "bench/matrix_file.h"
#include "frame/common/zgmnz.h"
#include "tests/lu/lu_matrices.h"

namespace {

using namespace yarv;
using namespace yarv::test;

template <class T>
void put(std::FILE* out, const T* data, std::size_t count) {
  std::fwrite(data, sizeof(T), count, out);
}
template <class Container>
void put(std::FILE* out, const Container& c) {
  const std::uint64_t size = c.size();
  put(out, &size, 1);
  put(out, c.data(), c.size());
}

// The large matrices of files only with the pivots chosen, in a store of 16*NE.
void dump(std::FILE* out, const char* name, const SparseMatrix& a, bool large = false) {
  const std::int64_t ne = a.entries();
  const std::vector<int> jobs = large ? std::vector<int>{1} : std::vector<int>{1, 3};
  const std::vector<std::int64_t> lengths = large ? std::vector<std::int64_t>{16 * ne} : std::vector<std::int64_t>{2 * ne, 30 * ne};
  for (const int job : jobs) {
    for (const std::int64_t length : lengths) {
      Status status;
      Factorisation lu(a);
      lu.growth.margin_percent = 25;
      load_store(a, length);
      lu.analyse(job, status);
      // The factorise in room enough, so that it does not pause at every few entries.
      if (!status.failed() && zgmnz::eqrow.size() < 20 * ne) {
        zgmnz::eqrow.resize(20 * ne, status);
        zgmnz::eqcoef.resize(20 * ne, status);
      }
      if (!status.failed()) lu.factorise(1, status);
      std::vector<int> rows;
      std::vector<float> values;
      if (!status.failed()) meaningful_factors(lu.keep, a.n, rows, values);
      if (!status.failed()) lu.refactorise(a, status);
      std::vector<int> rows2;
      std::vector<float> values2;
      if (!status.failed()) meaningful_factors(lu.keep, a.n, rows2, values2);
      std::printf("%s job %d length %lld: INFO(1) %d, INFO(2) %d, INFO(3) %d, INFO(4) %d, status %.*s\n", name, job,
                  static_cast<long long>(length), lu.info[0], lu.info[1], lu.info[2], lu.info[3],
                  static_cast<int>(status.text().size()), status.text().data());
      std::array<int, ma48_info_size> info = lu.info;
      info[1] = info[2] = 0;
      put(out, lu.keep);
      put(out, info);
      put(out, lu.rinfo);
      put(out, rows);
      put(out, values);
      put(out, lu.info_b);
      put(out, lu.rinfo_b);
      put(out, rows2);
      put(out, values2);
      const int failed = status.failed() ? 1 : 0;
      put(out, &failed, 1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lu_dump OUT [matrix files]\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  dump(out, "planted", planted_matrix({4, 300, 1, 1, 200, 6}, 4, 0.3, 11));
  dump(out, "random", random_matrix(800, 4, 3));
  dump(out, "long lines", long_lines_matrix(3000, 2, 3, 3, 1500, 7));
  dump(out, "long lines, more", long_lines_matrix(5000, 2, 2, 4, 2500, 8));
  for (int k = 2; k < argc; ++k) dump(out, argv[k], bench::read_matrix<SparseMatrix>(argv[k]), true);
  std::fclose(out);
  return 0;
}
