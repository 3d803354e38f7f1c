#include "statements/equation_entries.h"

#include "files/files.h"
#include "frame/common/e2wk.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "statements/internal/entry_placer.h"

namespace yarv {
namespace {

constexpr int kTotal = 1;  // the plane of the whole shock; subtotal k has plane k + 1

// The first step of all calculations is solved at once, so it has a right-hand side for each of them.
void add_to_right_hand_sides(float value, int row, int column, int plane) {
  using namespace dqinc5;
  cumcol(row, plane) += value * xshock(column);
  if (zgpf1.kpass != 1) return;
  if (zgpf1.nmstsl >= 2) mstsol(row, plane, 2) += value * xshoc2(column);
  if (zgpf1.nmstsl > 2) mstsol(row, plane, 3) += value * xshoc3(column);
}

}  // namespace

bool EntryPlacer::place(float value, int row, int column) {
  if (value == 0.0f && !dqinc1::kzc) return true;
  if (!dqinc1::fmrhsc) {
    if (!store(value, row, column)) return false;
    const bool wanted = shock_file_.strhs && value != 0.0f && dqinc5::shenv(column, kTotal) == 's';
    return !wanted || record_shock_entry(value, row, column);
  }
  switch (dqinc5::shenv(column, kTotal)) {
    case 'n': return store(value, row, dqinc5::lhsmap(column));
    case 's': return add_shock(value, row, column);
    default: return true;
  }
}

bool EntryPlacer::store(float value, int row, int column) {
  // The count that would pass the largest integer is refused before it is raised, since it could not be held.
  if (zgmnz::eqnz == machine::max_int) {
    zgnztl(dqinc1::fmrhsc ? NonzeroCount::lhs : NonzeroCount::equations_matrix, routine_.status());
    routine_.trace();
    return false;
  }
  ++counts_.lhs;
  const int position = ++zgmnz::eqnz;
  if (position > zgmnz::minmmnz) return !e2wk.used || write_entry(e2wk.unit, value, row, column);
  zgmnz::eqcoef(position) = value;
  zgmnz::eqrow(position) = row;
  zgmnz::eqcol(position) = column;
  return true;
}

bool EntryPlacer::add_shock(float value, int row, int column) {
  const bool generic = source_ == Source::generic_block;
  if (value == 0.0f && !generic) return true;
  ++counts_.shocks;
  add_to_right_hand_sides(value, row, column, kTotal);
  for (int plane = kTotal + 1; plane <= kTotal + dqinc5::nsubto; ++plane) {
    if (dqinc5::shenv(column, plane) == 's') add_to_right_hand_sides(value, row, column, plane);
  }
  const bool wanted = shock_file_.strhs && value != 0.0f && (!generic || dqinc5::xshock(column) != 0.0f);
  return !wanted || record_shock_entry(value, row, column);
}

bool EntryPlacer::record_shock_entry(float value, int row, int column) {
  ++shock_file_.records;
  return write_entry(shock_file_.unit, value, row, column);
}

bool EntryPlacer::write_entry(int unit, float value, int row, int column) const {
  const int status_value = OutputRecord().real(value).integer(row).integer(column).write(unit);
  if (status_value == iostat::ok) return true;
  // A work file whose buffer had no memory to grow in has not failed a write: that is the placing routine's
  // lack of memory, reported as such, without the count of entries that goes with a write error.
  if (status_value == iostat::allocation_failed) {
    fail_allocation(routine_);
    return false;
  }
  // The count's line is made on the heap: memory refused for it is the placing routine's allocation failure,
  // with its trace line, not an exception past the row.
  if (source_ == Source::computed_row) {
    with_work_arrays(routine_, [&] {
      routine_.say("At write error, TOTNZ=%i (may not be quite up-to-date)", zgmnz::eqnz);
    });
    if (routine_.failed()) return false;
  }
  qvwerr(unit, status_value, routine_.status());
  routine_.fail_as_reported();
  return false;
}

void zganz2(const BlockRow& row, const BlockOffsets& offsets, BlockCounts& counts, ShockEntryFile& shock_file,
            Status& status) {
  const Routine routine("ZGANZ2", status);
  EntryPlacer placer(EntryPlacer::Source::computed_row, counts, shock_file, routine);
  for (std::size_t k = 0; k < row.values.size(); ++k) {
    if (!placer.place(row.values[k], offsets.rowbf + row.component, offsets.colbf + row.columns[k])) return;
  }
}

void zgnztl(NonzeroCount count, Status& status) {
  const Routine routine("ZGNZTL", status);
  // The count is a NonzeroCount, so no caller can name one that is neither of the two: the refusal
  // "E-Unexpected DescString: " cannot arise.
  // Two descriptions of this report disagree on whether it is an internal error. We report it as a limit of
  // the program, without the internal-error box: the count passes the largest integer because the model's
  // system is that large, not because the program is at fault, and the message tells the user so. The message
  // is made on the heap: memory refused for it is this report's allocation failure, traced once, not an
  // exception past it and the row being placed.
  with_work_arrays(routine, [&] {
    routine.say(R"(\n \%\% It seems that there are more than %i nonzeros %t.)"
                R"(\n   At present Morvane does not allow this.)",
                machine::max_int, count == NonzeroCount::lhs ? "on the LHS" : "in the Equations Matrix");
  });
  if (routine.failed()) return;
  qvmanref::manreftt("qvd9.4.1.1", "See section 4.1.1 of QVD-9.", status);
  if (!routine.failed()) routine.fail("E-MMNZ too large");
}

// The counts of nonzeros are lines made on the heap: memory refused for one is the routine's allocation
// failure, with its trace line, not an exception past it.
void zbecnz(int count, Status& status) {
  const Routine routine("ZBECNZ", status);
  with_work_arrays(routine, [&] { routine.say("    (Number of nonzeros is %i.)", count); });
  routine.trace();
}

void zgenz2(int lhs_count, int shock_count, Status& status) {
  const Routine routine("ZGENZ2", status);
  with_work_arrays(routine, [&] {
    if (lhs_count > 0 && shock_count > 0) {
      routine.say("    (There are %i nonzeros on the LHS and %i %s.)", lhs_count, shock_count,
                  "corresponding to shocks");
    } else if (lhs_count > 0) {
      routine.say("    (Number of nonzeros is %i, all on the LHS.)", lhs_count);
    } else if (shock_count > 0) {
      routine.say("    (Number of nonzeros is %i, %s.)", shock_count, "all corresponding to shocks");
    } else {
      routine.say("    (Number of nonzeros is 0.)");
    }
  });
  routine.trace();
}

}  // namespace yarv
