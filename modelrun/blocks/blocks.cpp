#include "modelrun/blocks/blocks.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "exprs/exprs.h"
#include "files/files.h"
#include "modelrun/storage/storage.h"
#include "modeldesc/modeldesc.h"

namespace yarv::equation {
namespace {

constexpr int kLogOfNonPositive = 32;

// The texts of a block's context and of its reports, of 120 characters, joined in place and not on the heap:
// a block asks for no memory at a call, as for none at a row. Only its echo and its failure reports do, when
// they are written, and the strings of module aritherror when a text is longer than any they have held.
using ContextText = FixedText<120>;

ContextText action_of(const BlockSource& source) {
  return joined<120>({"submatrix for variable \"", source.variable, "\""});
}

ContextText location_of(const BlockSource& source) {
  return joined<120>({" in equation \"", source.equation, "\""});
}

ContextText reported_as(std::string_view doing, const BlockSource& source) {
  return joined<120>({doing, action_of(source).trimmed()});
}

// The tables come from the Auxiliary Table file, so a block must fit them before it places anything.
bool fits_tables(const Routine& routine, int equation, int variable) {
  if (equation < 1 || equation > dqinc1::numeq || variable < 1 || variable > dqinc1::numvc) {
    refuse_damaged_files(routine, "E-Tables have fewer equations or variables than the blocks");
    return false;
  }
  return true;
}

}  // namespace

int component(std::initializer_list<int> positions, std::initializer_list<int> sets) {
  int result = 0;
  int stride = 1;
  auto set = sets.begin();
  for (const int position : positions) {
    result += (position - 1) * stride;
    stride *= dqinc5::ssz(*set++);
  }
  return result + 1;
}

BlockRun::BlockRun(const BlockSource& source, int axsun, ShockEntryFile& shock_file, Status& status)
    : source_(source), axsun_(axsun), shock_file_(shock_file), status_(status) {}

bool BlockRun::failed() const { return Routine(source_.routine, status_).failed(); }

bool BlockRun::begin(bool compute, char pass_flag) {
  // The texts are copied into the strings of module aritherror, which keep their room from statement to
  // statement: only a text longer than any before it makes one of them grow.
  aritherror::currentaction = action_of(source_).trimmed();
  aritherror::currentaction2 = location_of(source_).trimmed();
  aritherror::currentigno = source_.statement;
  aritherror::currentigtp = "sm";
  qvaprw(reported_as(" before calculating ", source_).trimmed(), location_of(source_).trimmed(), status_);
  if (failed()) return false;
  if (pass_flag == 'n' || !compute) {
    skarb(axsun_, 1, status_);
    failed();
    return false;
  }
  const Routine routine(source_.routine, status_);
  // The echo's line and the report of short row buffers are made as they are written: a lack of memory for one
  // is the block's allocation failure, caught here, where the block's name is held, rather than past it by the
  // guard of the block's call.
  bool ready = false;
  with_work_arrays(routine, [&] { ready = prepare_rows(routine); });
  return ready;
}

bool BlockRun::prepare_rows(const Routine& routine) {
  if (dqinc1::echo1) qvto1("    Submatrix for variable '%t'", source_.variable, 0, status_);
  if (routine.failed()) return false;
  const int v = source_.variable_number;
  offsets_ = {dqinc1::rowbf(source_.equation_number), dqinc1::colbf(v)};
  // A row holds at most one entry per component, and the merge arrays need one place per component. The driver
  // sizes the buffers for the largest variable before the equations, so a shorter buffer is a fault of the
  // program: it is reported here, as a whole, rather than at the first entry that would not fit.
  const int components = dqinc1::ncp(v);
  if (components > dqinc5b::ent.size() || (merging && components > dqinc5b::lrw.size())) {
    routine.internal_error("E-Row buffers are shorter than a variable");
    return false;
  }
  if (merging) {
    for (int c = 1; c <= components; ++c) dqinc5b::lrw(c) = 0;
  }
  return true;
}

bool BlockRun::dropped(int column) const {
  return dqinc1::fmrhsc && dqinc5::shenv(offsets_.colbf + column, 1) == 'x';
}

void BlockRun::append(float value, int column) {
  if (dropped(column)) return;
  // The row buffers were checked to hold one entry per component of the variable: an entry past them is a
  // fault of the equation block. It is reported once, at the first such entry; the rest of the row is
  // dropped, and end_row then hands nothing over.
  if (entries_ == dqinc5b::ent.size()) {
    if (!status_.failed()) {
      Routine(source_.routine, status_).internal_error("E-Row has more entries than its variable has components");
    }
    return;
  }
  ++entries_;
  dqinc5b::ent(entries_) = value;
  dqinc5b::icn(entries_) = column;
  if (merging) {
    dqinc5b::lrw(column) = row_ + 1;
    dqinc5b::adr(column) = entries_;
  }
}

void BlockRun::merge_kept(float value, int column) {
  // The test of a dropped column comes only with an append: a column that has an entry in this row has passed
  // that test already, and the right-hand-side switch and the column marks do not change within a row, so the
  // term added to its entry would pass it too.
  if (dqinc5b::lrw(column) == row_ + 1) {
    dqinc5b::ent(dqinc5b::adr(column)) += value;
    return;
  }
  append(value, column);
}

bool BlockRun::end_row(int row) {
  // Only a row that overran the row buffers comes here with an error, already reported and traced.
  if (status_.failed()) return false;
  const auto count = static_cast<std::size_t>(entries_);
  const BlockRow block_row{row, std::span<const float>(&dqinc5b::ent(1), count),
                           std::span<const int>(&dqinc5b::icn(1), count)};
  zganz2(block_row, offsets_, counts_, shock_file_, status_);
  // zganz2 takes the row as a view and leaves its count to the caller (see its declaration), so the count is set
  // back to 0 here, at once after the hand-over, where zganz2 would set it: no row starts with entries of another.
  entries_ = 0;
  row_ = row;
  return !failed();
}

float BlockRun::divide_by_zero(float numerator, float denominator, int division, ActiveIndices indices) {
  if (ier_ == 0) {
    ier_ = kDivisionByZero;
    record_active_indices(indices);
    aritherror::errorrval1 = numerator;
    // The descriptions of the blocks differ on the denominator recorded: the common form and most blocks that
    // divide record the zero that was met, while the import market-clearing blocks (and one line of the
    // regional price-index blocks) record a plain 0.0. We record the zero met, which is -0.0 for a negative
    // zero; the report of a division by zero shows only the numerator, so the user sees the same report either
    // way.
    aritherror::errorrval2 = denominator;
    aritherror::errordivno = division;
  }
  return 1.0f;
}

bool BlockRun::loge(float argument, float& result, int logarithm, ActiveIndices indices) {
  // Only a zero or a negative argument fails: a NaN passes on to the logarithm. The NaN is tested first, for
  // an ordered comparison with a NaN may raise the invalid-operation flag (it depends on the compiler), which
  // the after-report would then take for an arithmetic problem of the block.
  if (std::isnan(argument) || argument > 0.0f) {
    result = std::log(argument);
    return true;
  }
  ier_ = kLogOfNonPositive;
  record_active_indices(indices);
  aritherror::errorlogeno = logarithm;
  aritherror::errorrval1 = argument;
  zgier(ier_, axsun_, status_);
  failed();
  return false;
}

void BlockRun::finish() {
  if (dqinc1::echo1 && ier_ == 0) {
    if (dqinc1::fmrhsc) {
      zgenz2(counts_.lhs, counts_.shocks, status_);
    } else {
      zbecnz(counts_.lhs, status_);
    }
    if (failed()) return;
  }
  if (ier_ != 0) {
    zgier(ier_, axsun_, status_);
    failed();
    return;
  }
  qvaprw2(true, axsun_, 0, reported_as(" while calculating ", source_).trimmed(),
          location_of(source_).trimmed(), status_);
  if (failed()) return;
  skarb(axsun_, 1, status_);
  failed();
}

namespace {

// Carries out one block. A failure is left in the status for run_group to trace.
class BlockRunner {
 public:
  BlockRunner(PassContext& context, ShockEntryFile& shock_file, GroupSwitches switches, const Routine& driver)
      : context_(context), shock_file_(shock_file), switches_(switches), driver_(driver) {}

  // The echo's line is made as a string: a lack of memory for it is the driver's failure (see run_group).
  void operator()(const EquationStart& start) const {
    if (switches_.compute && dqinc1::echo1) qvto1(R"(\n Equation '%t')", start.name, 0, driver_.status());
  }

  // A driver sets the Newton-error switch of a computed block to off before every call, so the rows are handed
  // to zganz2 without one.
  void operator()(const Computed& block) const {
    const BlockSource& source = block.source;
    const Routine routine(source.routine, driver_.status());
    // The block's echo and its failure reports are made as they are written, and the strings of module
    // aritherror may grow for a longer text than they held (see BlockRun::begin): a lack of memory for one,
    // or for the report of a block that the tables do not hold, is the block's failure, reported under its
    // name, and not an end of the run past its trace.
    with_work_arrays(routine, [&] {
      if (!fits_tables(routine, source.equation_number, source.variable_number)) return;
      BlockRun run(source, context_.axsun, shock_file_, driver_.status());
      run.merging = block.merging;
      if (!run.begin(switches_.compute, dqinc1::smnd(source.variable_number))) return;
      block.compute(run);
      if (!driver_.status().failed()) run.finish();
    });
  }

  // zgcsm2 takes no switches from the driver: it always adds to the store as it stands (a driver would always
  // ask for that), and it reads `dqinc1::fmrhsc` itself at the call, where a driver would pass its negation,
  // formed just before the call or once before the group's first generic block: no block changes the flag while
  // its group runs, so the value is the same either way. Nor does it take the number of the pass, which a driver
  // would hand to every generic block alike: what a generic block builds is decided by its records, the
  // simulation switch and its variable's pass flag, and the step that its shocked entries go by is read from
  // zgpf1 where they are placed, so nothing in it depends on the pass.
  //
  // The tables and the coefficient are the driver's to check and to fetch, before zgcsm2 is called: a failure
  // there is traced through the driver, not through zgcsm2, which has not run; so is a lack of memory for the
  // report of a block that the tables do not hold (see run_group).
  void operator()(const Generic& block) const {
    if (!fits_tables(driver_, block.equation_number, block.variable_number)) return;
    GenericBlock generic{context_.axsun, switches_.compute, dqinc1::smnd(block.variable_number),
                         {dqinc1::rowbf(block.equation_number), dqinc1::colbf(block.variable_number)}, {}};
    // The sizes of the coefficient's index sets are not passed beside it: its view carries them as its
    // extents, as it was allocated from those sets, with 1 beyond its dimensions; a constant block's empty
    // view has all seven at 1.
    if (block.csno != 0) {
      generic.coefficient = yarv_c3::ssctp(block.csno, driver_.status());
      if (driver_.failed()) return;
    }
    zgcsm2(generic, shock_file_, driver_.status());
  }

 private:
  PassContext& context_;
  ShockEntryFile& shock_file_;
  GroupSwitches switches_;
  const Routine& driver_;
};

}  // namespace

void run_group(const Group& group, PassContext& context, ShockEntryFile& shock_file, Status& status,
               GroupSwitches switches) {
  const Routine driver(group.driver, status);
  const BlockRunner runner(context, shock_file, switches, driver);
  // The echo of an equation and the call of a generic block make strings and work vectors of their own: a
  // lack of memory for one is the driver's failure, reported under its name, and not an end of the run past
  // its trace. A computed block reports its own under its name first.
  with_work_arrays(driver, [&] {
    for (const Block& block : group.blocks) {
      std::visit(runner, block);
      if (driver.failed()) return;
    }
  });
}

}  // namespace yarv::equation
