// Whole submatrices of the new entries added to the pivot structure.
#include "solve/internal/whole_submatrices.h"

#include <algorithm>
#include <cstdint>

#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/column_sort.h"

namespace yarv {
namespace {

constexpr int kDebugTrace = 147;

// The first row (from 1) of each equation with rows, and its number of rows.
struct Range {
  int first = 0;
  int count = 0;
};

Range equation_rows(int equation) {
  int before = 0;
  for (int e = 1; e < equation; ++e) {
    if (dqinc1::eqstat(e) == 'c') before += dqinc1::neq(e);
  }
  return {before + 1, dqinc1::neq(equation)};
}

// Counted over the condensed variables, which are the variables with status 'c', in their order.
Range variable_columns(int variable) {
  int before = 0;
  for (int v = 1; v < variable; ++v) before += dqinc1::endcmp(v);
  return {before + 1, dqinc1::endcmp(variable)};
}

// The number of occurrences of the variable (of the variable table) in the equation; -1 when the equation's
// list of submatrices does not hold the variable.
int occurrences(int equation, int variable) {
  const int submatrices = dqinc1::eqnsubmat(equation);
  std::int64_t at = 1;
  for (int e = 1; e < equation; ++e) at += std::int64_t{dqinc1::kSubmatrixEntries} * dqinc1::eqnsubmat(e);
  for (int s = 0; s < submatrices; ++s, at += dqinc1::kSubmatrixEntries) {
    // The reader of the Table file refuses a list of another length than three entries per submatrix, so the
    // search never runs past it; were it to, the variable would be one this list does not hold.
    if (at + 1 > dqinc1::topeqoccinfo) return -1;
    if (dqinc1::eqoccinfo(at) == variable) return dqinc1::eqoccinfo(at + 1);
  }
  return -1;
}

}  // namespace

bool submatrix_of_entry(int row, int column, bool transposed, SubmatrixPair& pair, Status& status) {
  const Routine routine("ZGSIM3", status);
  if (transposed) std::swap(row, column);
  pair = {};
  int before = 0;
  for (int e = 1; e <= dqinc1::numeq && pair.equation == 0; ++e) {
    if (dqinc1::eqstat(e) != 'c') continue;
    if (row <= before + dqinc1::neq(e)) pair.equation = e;
    before += dqinc1::neq(e);
  }
  before = 0;
  for (int v = 1; v <= dqinc1::numcvc && pair.variable == 0; ++v) {
    if (column <= before + dqinc1::endcmp(v)) pair.variable = v;
    before += dqinc1::endcmp(v);
  }
  if (pair.equation == 0) routine.internal_error("E-Unknown equation block");
  if (pair.equation != 0 && pair.variable == 0) routine.internal_error("E-Unknown CVC variable");
  return !routine.failed();
}

namespace {

void add_whole_submatrices(const Routine& routine, std::span<const SubmatrixPair> pairs, bool transposed,
                           int& lhsnz, int limit, bool& stored_ok) {
  Status& status = routine.status();
  const int m = dqinc1::totrow;
  const std::int64_t room =
      static_cast<std::int64_t>(std::min({zgmnz::eqcoef.size(), zgmnz::eqrow.size(), zgmnz::eqcol.size()}));
  int appended = 0;
  for (const SubmatrixPair& pair : pairs) {
    const std::string_view name = dqinc1::cvcnam(pair.variable).trimmed();
    const int variable = gicfd(name, dqinc1::vcnam, 1, dqinc1::numvc, status);
    if (routine.failed()) return;
    if (variable == 0) return routine.internal_error("E-NewEntryVCNO problem");
    const Range rows = equation_rows(pair.equation);
    const Range columns = variable_columns(pair.variable);
    const Range lhs_rows = transposed ? columns : rows;
    const Range lhs_columns = transposed ? rows : columns;
    // The size is that of the block in the store: with the left-hand side transposed, the variable's columns
    // are its rows.
    routine.say(R"([New submatrix is of size %i by %i.]\x\n [Eq: %t. Var: %t.])", lhs_rows.count,
                lhs_columns.count, dqinc1::eqnam(pair.equation).trimmed(), name);
    // A variable that occurs once in an equation could fill only the positions its arguments reach, which the
    // occurrence's arguments (VOIN and VOSI) would tell. The Auxiliary files of this model list none: every
    // submatrix has 0 occurrences, so that part is never taken, and the whole submatrix, a superset of those
    // positions, is added in every case, which is safe for any file. So the equation's quantifiers
    // (`dqinc1b::neqall`, `dqinc1b::allmax`) and the argument set sizes (`dqinc1b::vcssz`) are not read here.
    const int nocc = occurrences(pair.equation, variable);
    if (nocc < 0) return routine.internal_error("E-Did not find submatrix");
    if (nocc != 1) routine.say("[NOCC=%i so not SpecialCase.]", nocc);
    if (routine.failed()) return;

    // ---- every position of the submatrix that the store lacks ----
    // Once the store is full nothing more is appended, but the later submatrices are still reported.
    const int before = appended;
    std::vector<bool> present;
    if (!make_work_vector(routine, present, lhs_rows.count, false)) return;
    for (int c = lhs_columns.first; c < lhs_columns.first + lhs_columns.count && stored_ok; ++c) {
      std::fill(present.begin(), present.end(), false);
      for (int k = dqinc5::colptr(c); k < dqinc5::colptr(c + 1); ++k) {
        const int r = zgmnz::eqrow(k) - lhs_rows.first;
        if (r >= 0 && r < lhs_rows.count) present[static_cast<std::size_t>(r)] = true;
      }
      for (int r = 0; r < lhs_rows.count; ++r) {
        if (present[static_cast<std::size_t>(r)]) continue;
        const std::int64_t position = std::int64_t{lhsnz} + appended + 1;
        if (position > room) {
          stored_ok = false;
          routine.say("DoFullSubmatrix. %t. ThisEqCoefPos=%i, MaxEqCoefPosUse=%i.",
                      "Setting StoredSubmatEntriesOk false", position, limit);
          break;
        }
        zgmnz::eqcoef(position) = 0.0f;
        zgmnz::eqrow(position) = lhs_rows.first + r;
        zgmnz::eqcol(position) = c;
        ++appended;
      }
    }
    if (zgdebg::debg(kDebugTrace)) routine.say(" [Added an extra %i entries from this submatrix.]", appended - before);
    if (routine.failed()) return;
  }
  routine.say("NumberNewEntries2=%i", appended);
  if (routine.failed()) return;
  lhsnz += appended;
  mc20a(m, lhsnz, status);  // also sets the column pointers and rewrites the columns
}

}  // namespace

void zgsim3sm(std::span<const SubmatrixPair> pairs, bool transposed, int& lhsnz, int limit, bool& stored_ok,
              Status& status) {
  const Routine routine("ZGSIM3SM", status);
  // The lines of the reports are made on the heap: memory refused for one is this routine's allocation
  // failure, with its trace line once, and not an exception past it. The entries appended before it stay in
  // the store beyond lhsnz, which counts none of them.
  with_work_arrays(routine,
                   [&] { add_whole_submatrices(routine, pairs, transposed, lhsnz, limit, stored_ok); });
  routine.trace();
}

}  // namespace yarv
