// Internal to lu/: the maximum transversal and the block triangular form of a square pattern (the work of
// MC21A and MC13D), from the BTF library, in the numbering from 1 that the analyse uses.
#pragma once

#include <vector>

namespace yarv::lu {

struct BlockTriangularForm {
  int structural_rank = 0;
  // Position k (from 1) of the permuted matrix holds input row rows[k-1] and input column columns[k-1]; the
  // permuted matrix is upper block triangular and its diagonal holds the transversal.
  std::vector<int> rows;
  std::vector<int> columns;
  // Block b (from 1) covers positions block_start[b-1] .. block_start[b]-1.
  std::vector<int> block_start;
};

// The pattern by columns: column j holds the rows row_index[column_start[j-1]-1 .. column_start[j]-2] (all
// numbers from 1). With a structural rank below n the blocks are not worked out.
BlockTriangularForm block_triangular_form(int n, const int* column_start, const int* row_index);

}  // namespace yarv::lu
