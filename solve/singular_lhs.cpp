// The variables and equations of a structurally singular left-hand side.
#include "solve/internal/singular_lhs.h"

#include <new>
#include <vector>

#include "files/files.h"
#include "frame/common/e2wk.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog2.h"
#include "frame/common/cplog7.h"
#include "frame/common/orsng.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgrcw2.h"
#include "frame/common/zgun1.h"
#include "lu/lu.h"
#include "solve/internal/column_sort.h"
#include "manref/manref.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lhs_checks.h"
#include "solve/internal/lhs_in_memory.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/singular_system.h"
#include "statements/statements.h"

namespace yarv {
namespace {

// The right-hand side of each altered equation, which the modified system gives its paired variable.
constexpr float kAlteredValue = 0.0f;

// A failure of a callee that worked under a status of its own, made the routine's: it replaces the failure
// that the status holds (the analysis's), and the routine's trace line follows the callee's.
void take_failure(const Routine& routine, const Status& failure) {
  routine.status().clear();
  routine.trace();
  routine.status() = failure.text();
  routine.trace();
}

// A manual reference of the report. It is written under a status of its own, so that a failure to write it
// does not hide the singularity; but memory refused for it, which the reference has reported, is the step's
// allocation failure, as memory refused for the report's lines and names is.
bool reference(const Routine& routine, std::string_view topic, std::string_view text) {
  Status own;
  qvmanref::manreftt(topic, text, own);
  if (!lacks_memory(own)) return true;
  take_failure(routine, own);
  return false;
}

bool reference_15_2(const Routine& routine) {
  return reference(routine, "qvd3.15.2", "[See section 15.2 of QVD-3.]");
}

// The prepared left-hand side, as it was kept on the E2K file before the analysis, by columns.
// The status holds the singularity already, so the file is read with a status of its own.
bool kept_columns(int n, int lhsnz, std::vector<std::vector<int>>& rows_of) {
  if (!e2wk.used || !e2wk.open) return false;
  rows_of.assign(static_cast<std::size_t>(n) + 1, {});
  Status own;
  qvrew(e2wk.unit, own);
  if (own.failed()) return false;
  for (int k = 1; k <= lhsnz; ++k) {
    InputRecord record(e2wk.unit);
    record.real();
    const int row = record.integer();
    const int column = record.integer();
    if (!record.ok() || row < 1 || row > n || column < 1 || column > n) return false;
    rows_of[static_cast<std::size_t>(column)].push_back(row);
  }
  return true;
}

// A maximum matching of columns to rows (augmenting paths, searched without recursion). The columns and
// rows left unmatched are those that the structural rank leaves out.
void unmatched_lines(int n, const std::vector<std::vector<int>>& rows_of, std::vector<int>& columns,
                     std::vector<int>& rows) {
  std::vector<int> row_match(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int> column_match(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int> visited(static_cast<std::size_t>(n) + 1, 0);
  for (int start = 1; start <= n; ++start) {
    // Each frame is a column and the next of its rows to try.
    std::vector<std::pair<int, std::size_t>> path{{start, 0}};
    visited[static_cast<std::size_t>(start)] = start;
    while (!path.empty()) {
      auto& [column, next] = path.back();
      const std::vector<int>& candidates = rows_of[static_cast<std::size_t>(column)];
      if (next == candidates.size()) {
        path.pop_back();
        continue;
      }
      const int row = candidates[next++];
      const int owner = row_match[static_cast<std::size_t>(row)];
      if (owner == 0) {
        // Augment along the path: each column takes the row that its frame tried last.
        for (auto frame = path.rbegin(); frame != path.rend(); ++frame) {
          const int tried = rows_of[static_cast<std::size_t>(frame->first)][frame->second - 1];
          row_match[static_cast<std::size_t>(tried)] = frame->first;
          column_match[static_cast<std::size_t>(frame->first)] = tried;
        }
        break;
      }
      if (visited[static_cast<std::size_t>(owner)] != start) {
        visited[static_cast<std::size_t>(owner)] = start;
        path.emplace_back(owner, 0);
      }
    }
  }
  for (int j = 1; j <= n; ++j) {
    if (column_match[static_cast<std::size_t>(j)] == 0) columns.push_back(j);
    if (row_match[static_cast<std::size_t>(j)] == 0) rows.push_back(j);
  }
}

// The kept LHS back in the store (ordered by columns, as it was kept), for the change.
bool restore_kept_lhs(const Routine& routine, int lhsnz) { return read_store_entries(e2wk.unit, lhsnz, routine); }

// Rows and columns of the store exchanged, and the entries ordered by their new columns (the order within each
// column kept): a transposed LHS is modified with the equations as its rows, and transposed back for the LU.
bool transpose_store(const Routine& routine, int n, int lhsnz) {
  for (int k = 1; k <= lhsnz; ++k) std::swap(zgmnz::eqrow(k), zgmnz::eqcol(k));
  mc20a(n, lhsnz, routine.status());
  return !routine.failed();
}

// The modified system: each equation that would not be used becomes "its paired variable = 0", the pairs
// taken in the order of the lists; the change is recorded on the Solution file. The columns are the variables
// and the rows the equations; the store holds the transpose when `transposed`, and holds it again afterwards.
bool modify_equations(const Routine& routine, int n, int& lhsnz, const std::vector<int>& columns,
                      const std::vector<int>& rows, const std::vector<std::string>& variables,
                      const std::vector<std::string>& equations, bool transposed) {
  const int nalt = static_cast<int>(std::min(columns.size(), rows.size()));
  // A deficient rank leaves columns and rows unmatched; the lists are empty only when the LHS kept on the
  // E2K file could not be read back, a fault of this run's own file, or when MA28 found a block structurally
  // singular while factorising it, after its block form had matched every line (a deficiency of 0).
  // Modifying nothing would go on with the same singular system.
  if (nalt < 1) {
    routine.internal_error("E-No equations to modify");
    return false;
  }
  // The work arrays and the two lists of names that the Solution file records: memory refused for any of them
  // is this routine's allocation failure, before the store changes.
  std::vector<int> colptr, altcol;
  std::vector<float> rhs;
  TextArray altered_equations, altered_variables;
  if (!make_work_vector(routine, colptr, n, lhsnz + 1) || !make_work_vector(routine, altcol, n) ||
      !make_work_vector(routine, rhs, n)) {
    return false;
  }
  if (!altered_equations.try_assign(std::span<const std::string>(equations).first(nalt), 128) ||
      !altered_variables.try_assign(std::span<const std::string>(variables).first(nalt), 128)) {
    fail_allocation(routine);
    return false;
  }
  if (!restore_kept_lhs(routine, lhsnz)) return false;
  if (transposed && !transpose_store(routine, n, lhsnz)) return false;
  for (int k = lhsnz; k >= 1; --k) {
    const int j = zgmnz::eqcol(k);
    // The starts of the columns are found in one pass from the end, which needs the kept entries in the
    // order of their columns, as this run kept them: another order is a fault of the program.
    if (j < 1 || j > n || (k < lhsnz && zgmnz::eqcol(k + 1) < j)) {
      routine.internal_error("E-Kept LHS not ordered by columns");
      return false;
    }
    colptr[static_cast<std::size_t>(j - 1)] = k;
  }
  for (int j = n - 1; j >= 1; --j) {
    colptr[static_cast<std::size_t>(j - 1)] = std::min(colptr[static_cast<std::size_t>(j - 1)], colptr[static_cast<std::size_t>(j)]);
  }
  for (int t = 0; t < nalt; ++t) altcol[static_cast<std::size_t>(rows[t] - 1)] = columns[t];
  // The solve's right-hand side, which a run holds at MMNROW rows, never fewer than the system's, while the
  // step is solved. Arrays not set up for solving would make the change an internal error of zgsing; they get
  // a vector of their own instead, as each solve copies its right-hand side afresh from its column.
  std::span<float> step_rhs = static_cast<std::size_t>(dqinc5::rhs.size()) >= static_cast<std::size_t>(n)
                                  ? std::span<float>(dqinc5::rhs).first(n)
                                  : std::span<float>(rhs);
  zgsing(zgmnz::eqcoef, zgmnz::eqrow, zgmnz::eqcol, zgun1.slnun, n, step_rhs, kAlteredValue, lhsnz,
         altered_equations, altered_variables, colptr, nalt, std::span<const int>(rows).first(nalt), altcol,
         zgdebg::debg, routine.status());
  if (routine.failed()) return false;
  // The right-hand sides that the step solves are its columns: each solve changes the sign of its column and
  // copies it into the solve's right-hand side, which the value just given there would not outlast. So every
  // column solved takes the value too, with the sign that the solve takes off, on the row of each altered
  // equation (its row whether or not the transpose is factorised): otherwise a shock held by that equation
  // would still move its paired variable, and the other variables with it. The run solves the modified system
  // for one step of its first calculation only, so the columns solved are the cumulative one and one per
  // subtotal. Arrays not set up for solving have no columns to solve.
  const int solved = dqinc5::nsubto + 1;
  if (dqinc5::cumcol.extent(1) >= n && dqinc5::cumcol.extent(2) >= solved) {
    for (int t = 0; t < nalt; ++t) {
      for (int k = 1; k <= solved; ++k) dqinc5::cumcol(rows[static_cast<std::size_t>(t)], k) = -kAlteredValue;
    }
  }
  if (transposed) return transpose_store(routine, n, lhsnz);
  mc20a(n, lhsnz, routine.status());
  return !routine.failed();
}

// The run does exactly one Euler step with the modified equations.
bool change_run_to_one_step(const Routine& routine, int deficiency, int lhsnz) {
  orsng.modified = true;
  zgpf1.npass = 1;
  dqinc1::method = "euler";
  zgpf1.nmstsl = 1;
  zgpf1.nsubint = 1;
  zgrcw1.automatic_accuracy = false;
  zgrcw2.updated = 'w';
  if (cplog1.approx_run) {
    cplog7.no_accurate_run = true;
    cplog2 = {};
  }
  zgmnz::eqnz = lhsnz;
  routine.say(R"(\n Have modified the %i equations above and will now\n%t.)", deficiency,
              "  attempt to solve the modified system");
  routine.say(R"(\n Hopefully the solution to this modified system will\n%t.)",
              "  assist you to find the cause of the singularity");
  if (routine.failed() || !reference_15_2(routine)) return false;
  routine.say(R"(\n Note that program will only do one step and then stop.)");
  if (cplog1.approx_run) {
    routine.say(R"( [This step will be the first step of the approximate \n%t.])", "   complementarity run");
  }
  return !routine.failed();
}

// The report and the change, which report_structural_singularity guards against a lack of memory.
bool report_and_modify(int n, int& lhsnz, bool first_step_of_run, bool transposed, const Routine& routine) {
  const int rank = zgsim_state::info[9];
  const int deficiency = n - rank;
  tell(R"(\n Structural rank is %i. Hence rank deficiency is %i.)", rank, deficiency);
  if (!reference(routine, "qvd3.15.1", "[See section 15.1 of QVD-3.]") || !reference_15_2(routine))
    return false;

  // The MA48 analyse that finds the structural rank short returns before it writes its row and column orders
  // into KEEP, so the columns and rows left out cannot be read from there: they are found from the left-hand
  // side kept on the E2K file, for MA28 as well, whose analyse finds its transversal in vectors of its own and
  // leaves none in its work arrays.
  std::vector<int> columns, rows;
  // The two lists of names. A name is a variable or an equation with at most seven elements, so it never
  // needs more than the 128 characters to which the Solution file's lists cut it.
  std::vector<std::string> variables, equations;
  std::vector<std::vector<int>> rows_of;
  // The deficiency is 0 when MA28 found a block structurally singular while factorising it, after its block
  // form had matched every line and given the full rank: no line is then left out, and none is named.
  if (deficiency > 0 && kept_columns(n, lhsnz, rows_of)) unmatched_lines(n, rows_of, columns, rows);
  if (deficiency > 0 && !columns.empty()) {
    if (transposed) std::swap(columns, rows);
    // Each name is made under a status of its own, not under the one of the report's messages: a message
    // that could not be written must not leave the names unmade. A name that cannot be made (memory refused
    // for it, which the namer has reported) ends the report with the namer's failure.
    Status naming;
    for (const int column : columns) {
      variables.push_back(eqdvlh(column, dqinc1::endcmp.slice(1, dqinc1::numcvc),
                                 dqinc5::endlst.slice(1, dqinc5::tndlst), true, naming));
      if (naming.failed()) {
        take_failure(routine, naming);
        return false;
      }
    }
    for (const int row : rows) {
      equations.push_back(qveqn0(row, true, true, naming));
      if (naming.failed()) {
        take_failure(routine, naming);
        return false;
      }
    }
  }
  // The lines are unknown only when the kept LHS cannot be read back from this run's own work file, or with a
  // deficiency of 0: no names are then listed, and the step ends with the analysis's failure or, where the
  // change is allowed, with the internal error that there are no equations to modify.
  if (deficiency > 0 && !columns.empty()) {
    if (deficiency > 1) {
      tell(R"( If the equations were used to solve for the other\x\n  %i endogenous variables, then it would not be possible\x\n  to solve for the following %i variables.)",
           rank, deficiency);
      if (!reference_15_2(routine)) return false;
      for (const std::string& name : variables) tell("   %t", name);
      tell(R"(\n The following %i equations would not be used.)", deficiency);
      for (const std::string& name : equations) tell("  %t", name);
    } else if (!variables.empty() && !equations.empty()) {
      // Both lists are filled or neither: a square system leaves as many rows unmatched as columns.
      tell(R"(\n If the equations were used to solve for the other\x\n  %i endogenous variables, then it would not be possible\x\n  to solve for variable "%t".\n%t\n)",
           rank, variables.front(), "");
      if (!reference_15_2(routine)) return false;
      tell(R"( Equation "%t" would not be used.\n)", equations.front());
    }
  }
  if (!first_step_of_run) return false;
  if (orsng.modified) {
    routine.status().clear();
    routine.internal_error("E-Structurally singular again");
    return false;
  }
  if (!orsng.allowed) {
    tell(R"(\n \%\% LHS Matrix is structurally singular. If you would\x\n  like this program to attempt to solve modified\x\n  equations, put the statement\n%t\n%t.)",
         R"(   "structurally singular solve modified equations = yes ;")", "  into your Command file and run again");
    reference_15_2(routine);
    return false;
  }
  routine.status().clear();
  if (!modify_equations(routine, n, lhsnz, columns, rows, variables, equations, transposed)) return false;
  return change_run_to_one_step(routine, deficiency, lhsnz);
}

}  // namespace

bool report_structural_singularity(int n, int& lhsnz, bool first_step_of_run, bool transposed,
                                   const Routine& routine) {
  // The lines of the report, the lines left out and their names take memory as they are made. The status
  // holds the analysis's failure, which the allocation report would not take, so memory refused for any of
  // them replaces that failure by this routine's allocation failure, with its report and trace; refused
  // before the change, nothing is modified.
  try {
    return report_and_modify(n, lhsnz, first_step_of_run, transposed, routine);
  } catch (const std::bad_alloc&) {
    routine.status().clear();
    fail_allocation(routine);
    return false;
  }
}

}  // namespace yarv
