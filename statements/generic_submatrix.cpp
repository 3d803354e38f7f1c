#include <algorithm>
#include <vector>

#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/zgdebg.h"
#include "modeldesc/modeldesc.h"
#include "statements/array_sizes.h"
#include "statements/equation_entries.h"
#include "statements/internal/array_lookup.h"
#include "statements/internal/entry_placer.h"

namespace yarv {
namespace {

constexpr int kMaxIndicesOfAKind = 4;
constexpr int kConstantWidth = 40;
constexpr int kDebugTimeSubmatrices = 64;

// Per argument of an array, the loop (from 1) that supplies it or minus a fixed element, and its set.
//
// Two routines disagree here: the equation drivers' account of this record numbers the loop of an argument by
// its level, 1 to 4 for the equation's indices and 5 to 8 for the further ones, and this routine's own account
// numbers it among the block's indices as listed, 1 to NALL, the equation's first. The two read one record
// differently whenever a block has fewer than four equation indices and further ones (the first further index is
// 5 in one and NEQ + 1 in the other). We follow this routine, which gives the record field by field; the
// Auxiliary Statement file of this model is written that way (tools/auxiliary/equation_records.py).
struct Arguments {
  std::vector<int> loops;
  std::vector<int> sets;
};

// The loops run outermost first, and the equation's come first. Since rows are numbered with the equation's
// first argument fastest, its loops stand in the reverse order of its arguments.
struct BlockDescription {
  char sign = '+';
  bool from_coefficient = false;
  std::string constant;
  int equation_loops = 0;
  std::vector<int> loop_sets;
  FixedText<15> variable_name;
  Arguments variable;
  Arguments coefficient;
};

std::vector<int> read_integers(InputRecord& record, int count) {
  std::vector<int> values(static_cast<std::size_t>(count));
  record.integers(values);
  return values;
}

// The counts of the record are checked as soon as they are read, not after the whole record: they say how many
// numbers follow, and a count that is wrong would have them read as something else or read too many. So a record
// that is both short and wrong in its counts is refused for its counts rather than as cut short.
void read_arguments(InputRecord& record, int unit, Arguments& arguments, const Routine& routine) {
  const int count = record.integer();
  // A negative count is refused as one above seven is: it cannot say how many numbers follow.
  if (count < 0 || count > kMaxArguments)
    return refuse_damaged_record(routine, unit, "E-VCNIND/CSNIND problem");
  arguments.loops = read_integers(record, count);
  arguments.sets = read_integers(record, count);
}

void read_loops(InputRecord& record, int unit, BlockDescription& block, const Routine& routine) {
  block.equation_loops = record.integer();
  const int further = record.integer();
  const int all = record.integer();
  if (!record.ok()) return;
  // A negative count is refused with counts that do not add up: it cannot say how many sets follow.
  if (block.equation_loops < 0 || further < 0 || std::int64_t{block.equation_loops} + further != all) {
    return refuse_damaged_record(routine, unit, "E-NALL problem");
  }
  // Each kind of index has four loop levels, so a count above four of either kind is refused, not only a sum
  // above eight: the loops could not hold it.
  if (std::max(block.equation_loops, further) > kMaxIndicesOfAKind) {
    return refuse_damaged_record(routine, unit, "E-MMALL too small");
  }
  block.loop_sets = read_integers(record, all);
}

// A description that does not fit is the fault of the Auxiliary Statement file, not of the program: it is refused
// as a damaged file (exit code 1) instead of as an internal error.
void read_description(int unit, BlockDescription& block, const Routine& routine) {
  const Status& status = routine.status();
  // The kind record is read without asking which kind of program this is: every block is built by this
  // generated program, whose blocks always begin with it, so no program kind is passed.
  // The tags of both records are stepped over, not kept in a buffer: nothing reads a record's tag once the
  // record has been read (skarb reads and checks the tags of the records it skips for itself).
  InputRecord key(unit);
  key.skip(4);
  const std::string kind = key.text(2);
  if (failed_with_short_report(unit, key, routine)) return;
  if (kind != "sf") return refuse_damaged_record(routine, unit, "E-Expected SF");

  InputRecord record(unit);
  record.skip(4);
  block.sign = record.character();
  block.from_coefficient = record.text(2) == "cf";
  // The constant's text is cut to its length within its field of 40 characters: a negative length takes none of
  // them and a longer one no more than the field holds, so that no text is taken from beyond it.
  const int length = std::clamp(record.integer(), 0, kConstantWidth);
  block.constant = record.text(kConstantWidth).substr(0, static_cast<std::size_t>(length));
  read_loops(record, unit, block, routine);
  if (status.failed()) return;
  record.skip(4);  // the variable's number; the caller gives its columns
  block.variable_name = record.text(15);
  read_arguments(record, unit, block.variable, routine);
  if (!status.failed()) read_arguments(record, unit, block.coefficient, routine);
  if (status.failed() || failed_with_short_report(unit, record, routine)) return;
  if (!are_set_numbers(block.loop_sets) || !are_set_numbers(block.variable.sets)) {
    refuse_damaged_record(routine, unit, "E-Set number out of range");
  }
}

// An argument must take exactly the elements of its dimension, or one of them.
bool arguments_fit(std::span<const int> loops, const Dimensions7& extents, std::span<const int> loop_sizes) {
  for (std::size_t k = 0; k < extents.size(); ++k) {
    const int loop = k < loops.size() ? loops[k] : -1;
    if (k >= loops.size() && extents[k] != 1) return false;
    if (loop == 0 || loop < -extents[k] || loop > std::ssize(loop_sizes)) return false;
    if (loop > 0 && loop_sizes[static_cast<std::size_t>(loop - 1)] != extents[k]) return false;
  }
  return true;
}

// Walks over the index combinations of one block.
class BlockBuilder {
 public:
  BlockBuilder(const BlockDescription& description, const GenericBlock& block, const Routine& routine)
      : description_(description),
        block_(block),
        routine_(routine),
        variable_extents_(sizes_of_sets(description.variable.sets)),
        indices_(description.loop_sets.size(), 1) {
    for (const int set : description.loop_sets) loop_sizes_.push_back(dqinc5::ssz(set));
  }

  void build(EntryPlacer& placer) {
    const std::span<const int> sizes = loop_sizes_;
    const auto equation_loops = static_cast<std::size_t>(description_.equation_loops);
    const std::int64_t rows = value_count(sizes.first(equation_loops));
    const std::int64_t entries_per_row = value_count(sizes.subspan(equation_loops));
    check(rows, entries_per_row);
    if (routine_.status().failed()) return;
    for (int row = 1; row <= rows; ++row) {
      for (std::int64_t entry = 0; entry < entries_per_row; ++entry, advance()) {
        const auto component = static_cast<int>(position(description_.variable, variable_extents_));
        if (!placer.place(value(), block_.offsets.rowbf + row, block_.offsets.colbf + component)) return;
      }
    }
  }

 private:
  // Everything is checked before the first entry is placed, so that a damaged description places nothing and
  // touches no array outside its bounds. A constant's text is converted first, as it is before the loops; the
  // sign is then checked for a constant block too, since a sign other than '+' or '-' is a damaged record
  // whatever the block's kind.
  void check(std::int64_t rows, std::int64_t entries_per_row) {
    const std::int64_t columns = value_count(variable_extents_);
    if (rows < 0 || entries_per_row < 0 || columns < 0) return routine_.internal_error("E-Unexpected SSZ");
    // The row and column arrays are needed, and so sized, only when entries are sorted by column status.
    const int last_row = dqinc1::fmrhsc ? dqinc5::mmnrow : machine::max_int;
    const int last_column = dqinc1::fmrhsc ? dqinc5::mmncol : machine::max_int;
    if (block_.offsets.rowbf + rows > last_row || block_.offsets.colbf + columns > last_column) {
      return refuse_damaged_files(routine_, "E-Submatrix lies outside the equation system");
    }
    if (!arguments_fit(description_.variable.loops, variable_extents_, loop_sizes_)) {
      return refuse_damaged_files(routine_, "E-Arguments of the variable do not fit its sets");
    }
    if (!description_.from_coefficient) {
      const std::optional<float> constant = qvchtr(stripped(description_.constant));
      if (!constant) return refuse_damaged_files(routine_, "E-Conversion to real failed");
      constant_ = *constant;
    }
    if (description_.sign != '+' && description_.sign != '-')
      return refuse_damaged_files(routine_, "E-Unexpected SIGN");
    // The coefficient comes as its own view, whose extents are those of its allocation, so its values are
    // compared with those extents here, always: that keeps every read within the array. A declared size passed
    // beside the array, compared with the extents only under COMMON block cinril, is the interpreter's; this
    // program never sets that switch, so no such comparison is made.
    if (const ModelArray& array = block_.coefficient;
        description_.from_coefficient &&
        (!arguments_fit(description_.coefficient.loops, array.extents, loop_sizes_) ||
         value_count(array.extents) != std::ssize(array.reals))) {
      refuse_damaged_files(routine_, "E-Arguments of the coefficient do not fit its array");
    }
  }

  // One routine gives the position for every number of dimensions: a short way for arrays of up to four would
  // give the same positions.
  std::int64_t position(const Arguments& arguments, const Dimensions7& extents) const {
    Dimensions7 elements{};
    std::transform(arguments.loops.begin(), arguments.loops.end(), elements.begin(), [this](int loop) {
      return loop < 0 ? -loop : indices_[static_cast<std::size_t>(loop - 1)];
    });
    return zbvccl(std::span(elements).first(arguments.loops.size()), extents, routine_.status());
  }

  float value() const {
    float magnitude = constant_;
    if (description_.from_coefficient) {
      const ModelArray& array = block_.coefficient;
      magnitude =
          array.reals[static_cast<std::size_t>(position(description_.coefficient, array.extents) - 1)];
    }
    return description_.sign == '-' ? -magnitude : magnitude;
  }

  void advance() {
    for (std::size_t loop = indices_.size(); loop-- > 0 && ++indices_[loop] > loop_sizes_[loop];) {
      indices_[loop] = 1;
    }
  }

  const BlockDescription& description_;
  const GenericBlock& block_;
  const Routine& routine_;
  const Dimensions7 variable_extents_;
  std::vector<int> loop_sizes_;
  std::vector<int> indices_;
  float constant_ = 0.0f;
};

}  // namespace

void zgcsm2(const GenericBlock& block, ShockEntryFile& shock_file, Status& status) {
  const Routine routine("ZGCSM2", status);
  // This routine takes no disk-entries switch: that is switch 9 of the Auxiliary Statement file, and a file that
  // sets it together with the equations switch is refused at start-up as damaged (check_program_switches), while
  // without the equations switch no block is ever built. So the switch is always off here, and neither
  // "E-STRHS/NDEWK problem" nor "E-Expect NDEWK false" can arise.
  // Nor does it take the other switches and the memory length that would be checked with "E-Expect SKPSMD true",
  // "E-Expect NDCWK false" and "E-DRCMEM too small": a driver would pass the switches fixed as those checks
  // expect, and the coefficient comes as its own array (GenericBlock::coefficient), not from a memory of
  // coefficients, so none of those refusals can arise either.

  // The block's description, its loops and its texts are built as it is read: a lack of memory for any of them is
  // this routine's failure, reported under its name, and not an end of the run past its trace and its driver's.
  with_work_arrays(routine, [&] {
    const bool timed = dqinc1::echo1 && zgdebg::debg(kDebugTimeSubmatrices);
    const float start = timed ? qvcpu() : 0.0f;
    BlockDescription description;
    read_description(block.axsun, description, routine);
    if (status.failed() || !block.compute || block.pass_flag == 'n') return;

    if (dqinc1::echo1) qvto1("    Submatrix for variable '%t'", description.variable_name, 0, status);
    if (routine.failed()) return;
    BlockCounts counts;
    EntryPlacer placer(EntryPlacer::Source::generic_block, counts, shock_file, routine);
    BlockBuilder(description, block, routine).build(placer);
    if (status.failed() || !dqinc1::echo1) return;

    if (dqinc1::fmrhsc) {
      zgenz2(counts.lhs, counts.shocks, status);
    } else {
      zbecnz(counts.lhs, status);
    }
    if (timed) routine.say(" [CPU time is %r seconds.]", qvcpu() - start);
    routine.trace();
  });
}

}  // namespace yarv
