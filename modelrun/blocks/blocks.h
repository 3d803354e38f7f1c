// An equation group is a table of blocks; run_group supplies all that the blocks have in common.
//
// A block is the submatrix of one variable in one equation. A computed block has a routine that only forms the
// entries of each row; the frame around it (the context of the arithmetic reports, the pass flag of the variable,
// the echo, the zero test, the columns that are dropped, the hand-over of each row, the nonzero count, the report of
// a forbidden operation and the consumption of the block's records) is BlockRun's. A generic block is a signed
// constant or coefficient described by its records, which zgcsm2 reads.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <variant>

#include "frame/frame.h"
#include "statements/statements.h"

namespace yarv::equation {

// What a computed block is called and where it lies.
struct BlockSource {
  std::string_view routine;   // its name in the error trace
  int statement;              // of its equation, for the error report; 0 when the equation has none
  std::string_view equation;  // the equation's name
  int equation_number;        // selects `dqinc1::rowbf`
  std::string_view variable;  // the variable's name
  int variable_number;        // selects `dqinc1::colbf`, `dqinc1::ncp` and `dqinc1::smnd`
};

// The component number of a variable's element: its argument positions with the sizes of its sets as strides,
// the first argument fastest.
int component(std::initializer_list<int> positions, std::initializer_list<int> sets);

// One call of a computed block. The routine builds each row with add, add_constant or merge, then calls end_row,
// also for a row that kept nothing, and returns as soon as end_row is false.
class BlockRun {
 public:
  BlockRun(const BlockSource& source, int axsun, ShockEntryFile& shock_file, Status& status);

  // An entry of a term: a value of exactly zero is left out unless `dqinc1::kzc` is set.
  void add(float value, int column) {
    if (value == 0.0f && !dqinc1::kzc) return;
    append(value, column);
  }
  // The same, where finding the column takes subset maps that the value does not read: the column is found
  // only for an entry that is kept.
  template <std::invocable Column>
  void add(float value, Column column) {
    if (value == 0.0f && !dqinc1::kzc) return;
    append(value, column());
  }
  // A nonzero constant, which needs no zero test.
  void add_constant(float value, int column) { append(value, column); }
  // An entry of a later term of a block with several terms: a column that has an entry in this row already gets the
  // value added to it, so that the row reaches the store with one entry per column. The zero test is the term's,
  // not the sum's. The first term's entries, all in different columns, come through add or add_constant, which
  // record their places for the later terms.
  void merge(float value, int column) {
    if (value == 0.0f && !dqinc1::kzc) return;
    merge_kept(value, column);
  }
  // The same, where finding the column takes subset maps that the value does not read: as with add, the
  // column is found only for an entry that is kept.
  template <std::invocable Column>
  void merge(float value, Column column) {
    if (value == 0.0f && !dqinc1::kzc) return;
    merge_kept(value, column());
  }
  bool end_row(int row);

  // Division number `division` of the equation's expression. A zero denominator gives the quotient 1 and is
  // reported once the rows are done; the first one is recorded.
  float divide(float numerator, float denominator, int division, ActiveIndices indices) {
    if (denominator != 0.0f) return numerator / denominator;
    return divide_by_zero(numerator, denominator, division, indices);
  }

  // The natural logarithm, number `logarithm` of the equation's expression. False when the argument is zero (of
  // either sign) or negative: the routine must then return at once, for the failure has been reported. A NaN
  // argument is neither, so it is no failure. The descriptions of the blocks differ on a NaN: the common form of
  // the blocks of groups 13 to 17 fails any argument that is not above zero; that of groups 21 to 25, and every
  // block that takes a logarithm, only one that is zero or negative. We follow the second: the logarithm of a NaN
  // is a NaN, which the row keeps like any other NaN entry, as a NaN denominator is divided by.
  bool loge(float argument, float& result, int logarithm, ActiveIndices indices);

  // Integer arithmetic between integer coefficients and constants, checked for overflow. Both operands are
  // tested against the range of a direct operation, the constant too, as a formula tests them: the one constant
  // that the equations take in such an operation is 1, within the range, so the outcome is that of testing the
  // coefficient alone.
  static int subtract(int a, int b) { return checked_subtract(a, b); }
  // A negation is not checked; the one value whose negation does not fit stays as it is.
  static int negate(int a) { return static_cast<int>(-std::int64_t{a}); }

  // What the frame does before and after the routine; public for run_group only, which calls finish only
  // when every row has been handed over without error.
  bool begin(bool compute, char pass_flag);
  void finish();
  bool merging = false;

 private:
  bool prepare_rows(const Routine& routine);  // the echo and the row buffers, after the context
  void append(float value, int column);
  void merge_kept(float value, int column);  // an entry that passed the zero test
  float divide_by_zero(float numerator, float denominator, int division, ActiveIndices indices);
  bool dropped(int column) const;
  bool failed() const;

  const BlockSource& source_;
  int axsun_;
  ShockEntryFile& shock_file_;
  Status& status_;
  BlockOffsets offsets_;
  BlockCounts counts_;
  int entries_ = 0;
  int row_ = 0;
  int ier_ = 0;
};

struct EquationStart {
  std::string_view name;
  int number = 0;
  std::array<int, 4> sets{};  // of its arguments, first first; 0 where it has fewer
};

struct Computed {
  void (*compute)(BlockRun&);
  BlockSource source;
  bool merging = false;
};

// A block built by zgcsm2 from its records. `csno` is the coefficient of a coefficient block, 0 for a constant.
struct Generic {
  int equation_number;
  int variable_number;
  int csno = 0;
};

using Block = std::variant<EquationStart, Computed, Generic>;

struct Group {
  std::string_view driver;  // its name in the error trace
  std::span<const Block> blocks;
};

// The simulation switch of a group: false when the blocks are only to consume their records, and then no
// equation is echoed either. The drivers leave it on, since the main program calls them only for a model that
// has a linear system; only the tests set it off, to step over the records of whole groups.
struct GroupSwitches {
  bool compute = true;
};

// Takes the blocks in order and stops at the first that fails.
void run_group(const Group& group, PassContext& context, ShockEntryFile& shock_file, Status& status,
               GroupSwitches switches = {});

// The groups in driver order, 11 first; the first of them that is not described yet ends the list.
std::span<const Group* const> described_groups();

}  // namespace yarv::equation
