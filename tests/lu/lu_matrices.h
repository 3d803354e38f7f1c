// Test matrices for the sparse LU factorisation, the LHS store they are factorised in, and a double-precision
// reference solve by KLU.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frame/frame.h"
#include "lu/lu.h"

namespace yarv::test {

struct SparseMatrix {
  int n = 0;
  std::vector<int> rows, cols;  // from 1
  std::vector<float> values;
  int entries() const { return static_cast<int>(rows.size()); }
  void add(int row, int col, float value) {
    rows.push_back(row);
    cols.push_back(col);
    values.push_back(value);
  }
};

// A random square matrix with a planted block triangular form: diagonal blocks of the given orders (each
// with a full diagonal and about `per_column` further entries in each column), entries above the blocks,
// then rows and columns shuffled. Blocks of order 1 make triangular parts.
SparseMatrix planted_matrix(const std::vector<int>& block_orders, int per_column, double coupling,
                            std::uint64_t seed);

// A random square matrix with a full diagonal and about per_column entries in each column (one block).
SparseMatrix random_matrix(int n, int per_column, std::uint64_t seed);

// A random square matrix of one block (as random_matrix) with `long_rows` rows and `long_columns` columns of
// about `length` entries each: the few long lines of the model's left-hand side.
SparseMatrix long_lines_matrix(int n, int per_column, int long_rows, int long_columns, int length,
                               std::uint64_t seed);

// Puts the matrix into the LHS store of zgmnz, with arrays of the given length (at least 2*NE).
void load_store(const SparseMatrix& a, std::int64_t length);

// Enlarges the store to exactly the length needed (as the step solver does without its increase rate), or by
// margin_percent more, counting the calls.
struct CountingGrowth {
  int calls = 0;
  int margin_percent = 0;
  std::vector<std::int64_t> needed;
  std::vector<int> use_rates;  // the use-rate flag of each call
  StoreGrowth function();
};

// The check of arithmetic problems that the step solver passes to the analyse and the scaling: qvaprw.
ArithmeticCheck statements_check();

// The LU work of one matrix with the system's controls.
struct Factorisation {
  std::array<float, ma48_cntl_size> cntl{};
  std::array<int, ma48_icntl_size> icntl{};
  std::array<int, ma48_info_size> info{};
  std::array<float, ma48_rinfo_size> rinfo{};
  std::array<int, ma48_info_size> info_b{};
  std::array<float, ma48_rinfo_size> rinfo_b{};
  std::vector<int> keep, iw;
  std::vector<float> w;
  Zgma48a1 stats1;
  Zgma48a2 stats2;
  CountingGrowth growth;
  int n = 0;
  int ne = 0;

  explicit Factorisation(const SparseMatrix& a);
  void analyse(int job, Status& status);
  void factorise(int job, Status& status);
  // Puts new values of the same pattern into the store and refactorises with JOB 2.
  void refactorise(const SparseMatrix& a, Status& status);
  std::vector<float> solve(const std::vector<float>& b, int job, bool trans, std::array<float, 3>& error,
                           int& info1) const;
};

// What the solve reads of the factors in the store (KEEP of an n x n matrix): the permuted matrix, and each
// block's packed and full parts.
void meaningful_factors(const std::vector<int>& keep, int n, std::vector<int>& rows, std::vector<float>& values);

// x of A x = b (A^T x = b) in double precision by KLU.
std::vector<double> reference_solve(const SparseMatrix& a, const std::vector<float>& b, bool trans);

// The largest |x - reference| over the largest |reference|.
double relative_error(const std::vector<float>& x, const std::vector<double>& reference);

}  // namespace yarv::test
