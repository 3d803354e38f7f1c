// The block triangular form of the last analysis, as the pivot-reuse comparison places new entries against it,
// and the modification of the kept pivot information so that new entries get places in it.
#pragma once

#include <vector>

#include "frame/frame.h"

namespace yarv {

// Where a new entry of the permuted matrix lies against the diagonal blocks.
enum class BlockPlace { below, inside, above };

// Built from KEEP of the last analysis (in dqinc5::ikeep1) for M rows and columns; every index from 1.
struct BlockMap {
  int m = 0;
  int blocks = 0;
  std::vector<int> permuted_column;  // by unpermuted column: its position in the permuted matrix
  std::vector<int> first;            // by permuted row: the first position of its diagonal block
  std::vector<int> last;             //   and the last
  std::vector<int> block;            //   the block's number
  std::vector<bool> triangular;      // by block

  // The place of the permuted entry (row, column) against the diagonal blocks: the classification of a new
  // entry (`zgsim3pm2`), for the comparison and the modification alike.
  BlockPlace place(int permuted_row, int permuted_col) const;
  int block_size(int permuted_row) const { return last[permuted_row] - first[permuted_row] + 1; }
};

// Reads the block map from KEEP; false (after an internal error) when the blocks do not cover the M positions.
bool build_block_map(int m, BlockMap& map, Status& status);

// The k new entries recorded by the comparison, whose values, rows and columns stand at positions
// recorded_at+1 .. recorded_at+k of the store, all above or inside the diagonal blocks of the map.
struct NewEntries {
  int recorded_at = 0;
  int count = 0;
  int inside = 0;  // how many lie inside the diagonal blocks
  bool all_above = false;
};

// Gives the new entries places in the pivot structure (values in zgmnz::eqcoef, rows listed from position
// row_list_start+1 of zgmnz::eqcol, dqinc5::colptr), in the map of the values into the permuted matrix
// (zgmnz::eqcol from 1), in the permuted image (zgmnz::eqrow) and in KEEP, read back from the pivot
// information under pivath. The pivot structure must hold this step's values on entry. Raises
// zgsim_state::lhsnz_pivot by the new entries; returns row_list_start (0 after a failure).
int zgsim3m(const BlockMap& map, const NewEntries& entries, Status& status);

}  // namespace yarv
