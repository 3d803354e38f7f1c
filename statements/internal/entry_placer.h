#pragma once

#include "statements/equation_entries.h"

namespace yarv {

// Puts single entries of the equations into the left-hand-side store or the right-hand sides.
class EntryPlacer {
 public:
  // Generic blocks also count shocked entries that are zero, and record only those with a nonzero shock.
  enum class Source { computed_row, generic_block };

  EntryPlacer(Source source, BlockCounts& counts, ShockEntryFile& shock_file, const Routine& routine)
      : source_(source), counts_(counts), shock_file_(shock_file), routine_(routine) {}

  // Row and column are those of the whole system. False after an error.
  [[nodiscard]] bool place(float value, int row, int column);

 private:
  bool store(float value, int row, int column);
  bool add_shock(float value, int row, int column);
  bool record_shock_entry(float value, int row, int column);
  bool write_entry(int unit, float value, int row, int column) const;

  Source source_;
  BlockCounts& counts_;
  ShockEntryFile& shock_file_;
  const Routine& routine_;
};

}  // namespace yarv
