// The LU file within the step solver.
#include "solve/internal/lu_file_use.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "files/files.h"
#include "frame/common/fqnz2.h"
#include "frame/common/nwnz.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgpiv2lh2.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "lu/lu.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/lu_controls.h"
#include "solve/internal/lu_file.h"
#include "solve/internal/residuals.h"
#include "solve/internal/solutions.h"
#include "solve/internal/step_lu.h"
#include "solve/internal/step_lu28.h"

namespace yarv {

using namespace zgsim_state;

namespace {

// Whether the LU file comes from the package in use; the advice and the refusal when it does not. A file that
// holds the factors of neither package is refused when `package_needed`, else left to the first step.
bool lu_package_fits(const Routine& routine, bool use48, bool package_needed = true) {
  const int unit = zgun1.envun;
  qvrew(unit, routine.status());
  if (routine.failed()) return false;
  const bool from48 = psfils(unit, "MA48", routine.status());
  if (routine.failed()) return false;
  if (!from48) {
    qvrew(unit, routine.status());
    if (routine.failed()) return false;
    const bool from28 = psfils(unit, "MA28", routine.status());
    if (routine.failed()) return false;
    if (!from28) {
      if (!package_needed) return true;
      refuse_lu_file(routine, "it holds the factors of neither MA48 nor MA28");
      return false;
    }
  }
  if (!from48 && use48) {
    routine.say(
        R"( \%\% Old LU file comes from MA28. So please add\x\n "M28 = yes ;" to your Command file and %t.)",
        "rerun this");
    if (!routine.failed()) routine.fail("E-LU from MA28 but asked to use MA48");
    return false;
  }
  if (from48 && !use48) {
    routine.say(
        R"( \%\% Old LU file comes from MA48. So please remove\x\n "M28 = yes ;" from your Command file and %t.)",
        "rerun this");
    if (!routine.failed()) routine.fail("E-LU from MA48 but asked to use MA28");
    return false;
  }
  return !routine.failed();
}

}  // namespace

void check_lu_file_package(bool use48, Status& status) {
  const Routine routine("ZGSIM", status);
  // The advice is written in lines made on the heap: memory refused for one is the allocation failure of the
  // step solver, whose check this is, with its trace.
  bool fits = false;
  with_work_arrays(routine, [&] { fits = lu_package_fits(routine, use48, false); });
  if (!fits) return;
  // The readers that follow find their headers from the start of the file.
  qvrew(zgun1.envun, status);
  if (routine.failed()) return;
  routine.trace();
}

namespace {

bool lu_file_fits(const Routine& routine, bool use48, bool& scale_equations) {
  if (!lu_package_fits(routine, use48)) return false;
  const int unit = zgun1.envun;
  qvrew(unit, routine.status());
  if (routine.failed()) return false;
  // The header that marks scaled factors is that of the file's write type, as the reader of the factors takes
  // it: RSCL in an 'ha' file, the header record SCAL in a '4b' one. A header of the other name that a file
  // carries marks nothing, so the scaling chosen here is always the one with which the factors are read.
  FixedText<2> write_type;
  qvflwt("rd", unit, write_type, routine.status());
  if (routine.failed()) return false;
  qvrew(unit, routine.status());
  if (routine.failed()) return false;
  const bool scaled = psfils(unit, write_type == "4b" ? "SCAL" : "RSCL", routine.status());
  if (routine.failed()) return false;
  if (scaled && !scale_equations) {
    routine.say(R"(\n (Will scale the equations since %s.)\n)", "this was done when producing the LU file");
  } else if (!scaled && scale_equations) {
    routine.say(R"(\n (Will not scale the equations since %s.)\n)",
                "this happened when producing the LU file");
  }
  scale_equations = scaled;
  return !routine.failed();
}

}  // namespace

bool check_lu_file(const Routine& routine, bool use48, bool& scale_equations) {
  // The advice and the notes on the scaling are written in lines made on the heap: memory refused for one is
  // the step's allocation failure, with its trace.
  bool fits = false;
  with_work_arrays(routine, [&] { fits = lu_file_fits(routine, use48, scale_equations); });
  return fits && !routine.failed();
}

namespace {

constexpr int kDebugForceAllocation = 129;

// Whether the factors read were computed from entries at the positions of the step's own (rows, columns): the
// map sends each entry to its place in the permuted matrix, whose row and column restore_lhs gives back.
// The work vectors are taken from the heap: a lack of memory for one is the step's allocation failure.
bool same_entries(const Routine& routine, int n, int lhsnz, const std::vector<int>& rows,
                  const std::vector<int>& columns) {
  std::vector<int> stored_rows, stored_columns, keep;
  if (!make_work_vector(routine, stored_rows, 2 * std::int64_t{lhsnz}) ||
      !make_work_vector(routine, stored_columns, std::int64_t{lhsnz}) ||
      !make_work_copy(
          routine, keep,
          std::span<const int>(dqinc5::ikeep1.data(), static_cast<std::size_t>(dqinc5::ikeep1.size())))) {
    return false;
  }
  std::copy(zgmnz::eqrow.begin(), zgmnz::eqrow.begin() + lhsnz, stored_rows.begin());
  zgolhs(lhsnz, n, stored_rows, stored_columns, keep, routine.status());
  if (routine.failed()) return false;
  for (int k = 1; k <= lhsnz; ++k) {
    const int position = k == 1 ? std::abs(zgmnz::eqcol(1)) : zgmnz::eqcol(k);
    const auto at = static_cast<std::size_t>(position - 1);
    const auto entry = static_cast<std::size_t>(k - 1);
    if (stored_rows[at] != rows[entry] || stored_columns[at] != columns[entry]) {
      refuse_lu_file(routine, "its factors come from a left-hand side with other entries");
      return false;
    }
  }
  return true;
}

// The step's left-hand side as prepared for its factorisation, kept while the factors of the LU file are tried.
struct PreparedLhs {
  std::vector<float> values;
  std::vector<int> rows, columns;
  std::vector<float> row_scales, column_scales;  // when scaled
};

// The largest residual ratio (a backward error, small for any sound factorisation of the matrix, however badly
// conditioned) above which factors are taken not to be those of the matrix.
constexpr double kLargestFittingRatio = 1e-3;

// The entries that MA48 keeps beside its factors are the matrix's own values: their products with a vector may
// differ from those of the run's entries only by the rounding of sums taken in another order.
constexpr double kLargestEntriesRatio = 1e-6;

bool same_scale(float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), std::fabs(b)); }

// Whether the factors now in the store solve the prepared left-hand side: a fixed vector is multiplied by it and
// solved for again, and the residual ratios of that solution are measured against the run's own entries. Scaled
// factors must also come with the scale factors that the run found for its own matrix, and MA48 factors with its
// entries.
bool factors_fit(int n, const PreparedLhs& lhs, bool scale_equations, double& largest_ratio) {
  constexpr double unfit = std::numeric_limits<double>::infinity();
  largest_ratio = 0.0;
  if (scale_equations) {
    for (int i = 1; i <= n; ++i) {
      const auto at = static_cast<std::size_t>(i - 1);
      if (same_scale(dqinc5::rscal(i), lhs.row_scales[at]) && same_scale(dqinc5::cscal(i), lhs.column_scales[at])) {
        continue;
      }
      largest_ratio = unfit;
      return false;
    }
  }
  const auto size = static_cast<std::size_t>(n);
  std::vector<float> expected(size), b(size), x(size);
  for (std::size_t j = 0; j < size; ++j) expected[j] = 1.0f + static_cast<float>(j % 10) / 10.0f;
  // The product of the kept entries with y, and the sums of the magnitudes of its terms, by row.
  std::vector<double> product, terms;
  const auto multiply = [&](const std::vector<float>& y) {
    product.assign(size, 0.0);
    terms.assign(size, 0.0);
    for (std::size_t k = 0; k < lhs.values.size(); ++k) {
      const auto row = static_cast<std::size_t>(lhs.rows[k] - 1);
      const double term = static_cast<double>(lhs.values[k]) * y[static_cast<std::size_t>(lhs.columns[k] - 1)];
      product[row] += term;
      terms[row] += std::fabs(term);
    }
  };
  multiply(expected);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<float>(product[i]);
  // MA48 refines its solutions with the entries of the matrix that it keeps beside the factors: those must be
  // the run's own too, or the refinement would lead to the solution of the file's matrix.
  if (zgsim_state::using48) {
    std::vector<double> stored(size, 0.0);
    bool inside = true;
    for_each_equation_entry(n, dqinc5::ikeep1, [&](float a, int equation, int column) {
      if (equation < 1 || equation > n || column < 1 || column > n) {
        inside = false;
        return;
      }
      stored[static_cast<std::size_t>(equation - 1)] +=
          static_cast<double>(a) * expected[static_cast<std::size_t>(column - 1)];
    });
    for (std::size_t i = 0; i < size && inside; ++i) {
      const double difference = std::fabs(stored[i] - product[i]);
      const double ratio = terms[i] > 0.0 ? difference / terms[i] : difference;
      largest_ratio = std::max(largest_ratio, std::isnan(ratio) ? unfit : ratio);
    }
    if (!inside) largest_ratio = unfit;
    if (!(largest_ratio <= kLargestEntriesRatio)) return false;
  }
  if (solve_with_step_factors(2, b, x, false) != 0) {
    largest_ratio = unfit;
    return false;
  }
  multiply(x);
  for (std::size_t i = 0; i < size; ++i) {
    const double scale = std::fabs(static_cast<double>(b[i])) + terms[i];
    const double residual = std::fabs(static_cast<double>(b[i]) - product[i]);
    const double ratio = scale > 0.0 ? residual / scale : residual;
    // A NaN, from factors that overflow, fits nothing.
    if (std::isnan(ratio)) {
      largest_ratio = unfit;
      return false;
    }
    largest_ratio = std::max(largest_ratio, ratio);
  }
  return largest_ratio <= kLargestFittingRatio;
}

// Puts the prepared left-hand side back into the store and stops using the LU file.
void give_up_lu_file(const Routine& routine, const PreparedLhs& lhs, bool scale_equations) {
  for (std::size_t k = 0; k < lhs.values.size(); ++k) {
    const int position = static_cast<int>(k) + 1;
    zgmnz::eqcoef(position) = lhs.values[k];
    zgmnz::eqrow(position) = lhs.rows[k];
    zgmnz::eqcol(position) = lhs.columns[k];
  }
  if (scale_equations) {
    std::copy(lhs.row_scales.begin(), lhs.row_scales.end(), dqinc5::rscal.begin());
    std::copy(lhs.column_scales.begin(), lhs.column_scales.end(), dqinc5::cscal.begin());
  }
  if (std::exchange(zglg1.uselu, false)) clseq(zgun1.envun, "keep", routine.status());
}

}  // namespace

namespace {

bool read_lu_factors(const Routine& routine, int n, int lhsnz, int pass, bool use48, bool scale_equations,
                     bool reuse, bool& need_room, bool& refactorise) {
  // The step solver asks only at that pass, so another is a fault of the program.
  if (zgpf1.ksint != 1 || zgpf1.kmstsl != 1 || pass != 1) {
    routine.internal_error("E-USELU should not be true");
    return false;
  }
  // An LU file is taken with the closure only from a run that uses an existing Equations file.
  if (!zgpf1.useeqf) {
    routine.internal_error("E-Expect USOEBC true for FQRNLU");
    return false;
  }
  const int unit = zgun1.envun;
  bool luse48 = false;
  int stored = 0;
  fqrnlu(unit, luse48, stored, routine.status());
  if (routine.failed()) return false;
  // The package is checked here rather than after the full read: the sizes below, and for MA28 the move of
  // the left-hand side to the top of the store, follow the file's package, which must not be the other one's.
  if (luse48 != use48) {
    routine.internal_error("E-Expect LUSE48=USE48");
    return false;
  }
  // The entries of the step, for the pivot structure that later steps compare theirs with, and to try the
  // factors on. The copies are taken from the heap: a lack of memory for one is the step's allocation
  // failure.
  PreparedLhs prepared;
  const auto first = [](const auto& array, int count) {
    return std::span(array.data(), static_cast<std::size_t>(count));
  };
  if (!make_work_copy(routine, prepared.values, first(zgmnz::eqcoef, lhsnz)) ||
      !make_work_copy(routine, prepared.rows, first(zgmnz::eqrow, lhsnz)) ||
      !make_work_copy(routine, prepared.columns, first(zgmnz::eqcol, lhsnz)) ||
      (scale_equations && (!make_work_copy(routine, prepared.row_scales, first(dqinc5::rscal, n)) ||
                           !make_work_copy(routine, prepared.column_scales, first(dqinc5::cscal, n))))) {
    return false;
  }
  const std::vector<int>& rows = prepared.rows;
  const std::vector<int>& columns = prepared.columns;
  // The sizes the factors of the file need count in the advice at the end of the run, whether or not they fit.
  if (luse48) {
    fqnz2.minnz = std::max(fqnz2.minnz, stored);
    fqnz2.minnz1 = std::max(fqnz2.minnz1, stored);
  }
  bool short_of_room = false;
  if (luse48 && (zgmnz::mmnz < stored || zgmnz::mmnz1 < stored)) {
    nwnz.new_mmnz = nwnz.new_mmnz1 = stored;
    short_of_room = true;
  }
  int licn = 0;
  if (!luse48) {
    // MA28 factors lie below the kept copy of the left-hand side.
    if (!keep_ma28_copy(routine, lhsnz)) return false;
    // The kept copy, as its two starts give it: as many values and columns as rows.
    if (zgmnz::mmnz1 - copy_coef_start + 1 != zgmnz::mmnz - copy_row_start + 1) {
      routine.internal_error("E-LHSRST,LHSCST,MMNZ/1 problem");
      return false;
    }
    // A file without factors would leave nothing to solve with; sizes counted from it would be no sizes.
    if (stored < 1) {
      refuse_lu_file(routine, "it holds no factors");
      return false;
    }
    // Without a kept copy MMNZ1 must lie above the stored size, so that is what the larger arrays are given:
    // arrays of exactly the stored size would not fit either, and the step would be redone without end.
    const std::int64_t needed = std::int64_t{stored} + copy_count + (copy_count == 0 ? 1 : 0);
    const int needed1 = static_cast<int>(std::min<std::int64_t>(needed, std::numeric_limits<int>::max()));
    // The sizes the factors are read with, MMNZ as it stands and MMNZ1 as needed, count whether or not they fit.
    fqnz2.minnz = std::max(fqnz2.minnz, zgmnz::mmnz);
    fqnz2.minnz1 = std::max(fqnz2.minnz1, needed1);
    if (zgmnz::mmnz1 < needed) {
      nwnz.new_mmnz = zgmnz::mmnz;
      nwnz.new_mmnz1 = needed1;
      short_of_room = true;
    } else {
      licn = std::min({copy_coef_start - 1, zgmnz::mmnz1, zgmnz::mmnz2});
    }
  }
  if (zgdebg::debg(kDebugForceAllocation) && zgmnz::numnwalnz < 2) {
    // A test of the enlargement and the new cycle that follows it. Arrays that must grow for the factors keep
    // the sizes they need: an enlargement at the current sizes would leave the file as far from fitting.
    routine.say("ZGSIM. %t. NUMNWALNZ=%i.", "Reading LU. Forcing new allocation", zgmnz::numnwalnz);
    if (!short_of_room) {
      nwnz.new_mmnz = zgmnz::mmnz;
      nwnz.new_mmnz1 = zgmnz::mmnz1;
    }
    need_room = !routine.failed();
    return false;
  }
  if (short_of_room) {
    need_room = true;
    return false;
  }
  std::array<int, 2> idisp{};
  bool lscleq = false;
  bool with_map = false;
  fqrlu(unit, "all", n, idisp, zgmnz::eqcoef, zgmnz::eqcol, dqinc5::ikeep1, luse48, zgmnz::eqrow, lscleq,
        dqinc5::rscal, dqinc5::cscal, lhsnz, routine.status(), luse48 ? -1 : licn, &with_map);
  if (routine.failed()) return false;
  if (lscleq != scale_equations) {
    routine.internal_error("E-Expect LSCLEQ=SCALEQ");
    return false;
  }
  if (luse48 && with_map && !same_entries(routine, n, lhsnz, rows, columns)) return false;
  if (luse48) {
    // The solve takes the factor length from the last factorisation.
    info[3] = idisp[1];
  } else {
    ma28g.idisp[0] = idisp[0];
    ma28g.idisp[1] = idisp[1];
  }
  // Factors that passed every check of their structure may still be those of another matrix (a damaged file,
  // or one of another database): they are tried on the run's own left-hand side before they are used.
  double largest_ratio = 0.0;
  bool fit = false;
  // Its work vectors are taken from the heap: a lack of memory for one is the step's allocation failure.
  with_work_arrays(routine, [&] { fit = factors_fit(n, prepared, scale_equations, largest_ratio); });
  if (routine.failed()) return false;
  if (!fit) {
    routine.say(R"(\n \%\%WARNING. The factors on the LU file '%t')", file_name_of(unit));
    routine.say("   do not solve the left-hand side of this run");
    routine.say("   (largest residual ratio %r),", largest_ratio);
    routine.say("   so the LU decomposition is calculated afresh.");
    if (routine.failed()) return false;
    count_warning();
    give_up_lu_file(routine, prepared, scale_equations);
    refactorise = !routine.failed();
    return false;
  }
  if (zgpf1.ksint == 1 && zgpf1.kmstsl == 1 && !zgrcw1.automatic_accuracy) {
    clseq(unit, "keep", routine.status());
    if (routine.failed()) return false;
    zglg1.uselu = false;
  }
  const bool with_factors = zgrcw1.automatic_accuracy && zgpf1.kmstsl == 1;
  if (!luse48) {
    if (reuse || with_factors) write_ma28_pivot_records(routine, true, n, with_factors, scale_equations);
    return !routine.failed();
  }
  // With automatic accuracy the factors read go on the PWK file beside the pivot information, as those of a
  // factorisation would: a redone first subinterval takes its first step from there, since it does not build
  // its left-hand side again and so has none to try the factors of the file on.
  if (!reuse) {
    if (with_factors) write_first_step_records(routine, n, lhsnz, scale_equations);
    return !routine.failed();
  }
  const int pwk = zgun1.pwkun;
  qvrew(pwk, routine.status());
  if (routine.failed()) return false;
  // An LU file of this program keeps, beside the factors, the map of the step's entries into them (written by
  // the first run, read by fqrlu). With the map the pivot structure of this step and the pivot information
  // from the file are written as after an analysis, so that the later steps refactorise with the file's
  // pivots as the run that wrote the file did with its own, and give its results; bare headers in their place
  // would make every later step of a run from the file analyse afresh, with other pivots. A file without the
  // map gets the bare headers, and its later steps analyse afresh.
  if (!with_map) {
    // Without the map the later steps analyse afresh.
    for (const std::string_view header : {"LH1 ", "PIV1", "LH2 "}) {
      if (!OutputRecord().text(header).write(pwk, routine)) return false;
    }
    zgpiv2lh2.piv2lh2valid = false;
    if (with_factors) write_pivot_records(routine, "PIV1", n, lhsnz, true, scale_equations);
    return !routine.failed();
  }
  // The pivot structure of this step and the pivot information from the file, as after an analysis.
  if (!OutputRecord().text("LH1 ").write(pwk, routine)) return false;
  wr1i1b(pwk, rows, 1, lhsnz, routine.status());
  if (!routine.failed()) wr1i1b(pwk, dqinc5::colptr, 1, n, routine.status());
  if (routine.failed()) return false;
  if (!OutputRecord().text("PIV1").write(pwk, routine)) return false;
  lhsath = "LH1 ";
  lhsnz_pivot = lhsnz;
  write_pivot_records(routine, "PIV1", n, lhsnz, with_factors, scale_equations);
  return !routine.failed();
}

}  // namespace

bool load_lu_factors(const Routine& routine, int n, int lhsnz, int pass, bool use48, bool scale_equations,
                     bool reuse, bool& need_room, bool& refactorise) {
  need_room = false;
  refactorise = false;
  // The notes and warnings of the reading are lines made on the heap: memory refused for one is the step's
  // allocation failure, with its trace, and neither a new cycle nor a factorisation follows.
  bool loaded = false;
  with_work_arrays(routine, [&] {
    loaded = read_lu_factors(routine, n, lhsnz, pass, use48, scale_equations, reuse, need_room, refactorise);
  });
  if (!routine.failed()) return loaded;
  need_room = refactorise = false;
  return false;
}

namespace {

void write_lu_file(const Routine& routine, int n, bool use48, bool scale_equations) {
  const int unit = zgun1.saveun;
  // The count of factors goes to the writer in the second word: for MA48 INFO(4) of the last factorisation, in a
  // pair of its own rather than in IDISP of ma28g, which belongs to the MA28 routines: a run that compares the
  // packages under a debug flag calls them as well, and their counts are not those of the MA48 factors.
  const std::array<int, 2> idisp = use48 ? std::array<int, 2>{0, info[3]}
                                         : std::array<int, 2>{ma28g.idisp[0], ma28g.idisp[1]};
  fqwlu(unit, use48, use48 ? cntl[1] : zgpf1.harwell_u, n, idisp, zgmnz::eqcoef, zgmnz::eqcol, zgmnz::eqrow,
        dqinc5::ikeep1, scale_equations, dqinc5::rscal, dqinc5::cscal, routine.status());
  // A later run reads the file again: the checksums of its headers let that run refuse a damaged copy.
  if (!routine.failed()) write_header_checksums(unit, routine.status());
  if (routine.failed()) return;
  qviefn(0, unit, " New LU file is", routine.status());
  if (routine.failed()) return;
  clseq(unit, "keep", routine.status());
  if (routine.failed()) return;
  zglg1.savelu = false;
}

}  // namespace

void save_lu_file(const Routine& routine, int n, bool use48, bool scale_equations) {
  // The line that names the new file is made on the heap: memory refused for it is the step's allocation
  // failure, with its trace.
  with_work_arrays(routine, [&] { write_lu_file(routine, n, use48, scale_equations); });
}

}  // namespace yarv
