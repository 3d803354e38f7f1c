// Scaling of the left-hand side by the logarithms of row and column factors (least squares, conjugate
// gradients on the normal equations).
#include "lu/scaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "lu/reports.h"

namespace yarv {
namespace {

constexpr int kDebugPrintFactors = 72;
constexpr int kDebugFactorRanges = 73;
constexpr int kDebugCurtisReid = 74;

// The least-squares problem of both scalings: minimise the sum over the nonzero entries (row i, column j)
// of (log|a| + r(i) + c(j))^2. The unknowns are x = (r(1..m), c(1..n)); the normal equations M x = b have
// M = [diag(row counts) E; E^T diag(column counts)], which is singular (r + t, c - t fit as well) but the
// system is consistent, and conjugate gradients from x = 0 stay in the range of M.
struct LogScaling {
  int m = 0;
  int n = 0;
  std::vector<int> row, col;  // from 0, the nonzero entries only
  std::vector<double> logs;

  std::vector<double> times(const std::vector<double>& x) const {
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t k = 0; k < row.size(); ++k) {
      const std::size_t i = static_cast<std::size_t>(row[k]);
      const std::size_t j = static_cast<std::size_t>(m + col[k]);
      y[i] += x[i] + x[j];
      y[j] += x[i] + x[j];
    }
    return y;
  }

  // The logarithms, after at most `iterations` steps, stopping once the squared residual of the normal
  // equations is at most `absolute` or `relative` times that of the start.
  std::vector<double> solve(int iterations, double absolute, double relative) const {
    const std::size_t size = static_cast<std::size_t>(m) + static_cast<std::size_t>(n);
    std::vector<double> x(size, 0.0), residual(size, 0.0);
    for (std::size_t k = 0; k < row.size(); ++k) {
      residual[static_cast<std::size_t>(row[k])] -= logs[k];
      residual[static_cast<std::size_t>(m + col[k])] -= logs[k];
    }
    const auto dot = [](const std::vector<double>& u, const std::vector<double>& v) {
      double sum = 0.0;
      for (std::size_t k = 0; k < u.size(); ++k) sum += u[k] * v[k];
      return sum;
    };
    std::vector<double> direction = residual;
    double rr = dot(residual, residual);
    const double stop = std::max(absolute, relative * rr);
    for (int iteration = 0; iteration < iterations && rr > stop; ++iteration) {
      const std::vector<double> md = times(direction);
      const double curvature = dot(direction, md);
      if (!(curvature > 0.0)) break;
      const double step = rr / curvature;
      for (std::size_t k = 0; k < size; ++k) {
        x[k] += step * direction[k];
        residual[k] -= step * md[k];
      }
      const double next = dot(residual, residual);
      const double beta = next / rr;
      rr = next;
      for (std::size_t k = 0; k < size; ++k) direction[k] = residual[k] + beta * direction[k];
    }
    return x;
  }

  // Zero entries carry no information; entries that are not finite are left to the analyse to name.
  void add(int i, int j, float value) {
    if (value == 0.0f || !std::isfinite(value)) return;
    row.push_back(i - 1);
    col.push_back(j - 1);
    logs.push_back(std::log(std::fabs(static_cast<double>(value))));
  }

  void store(const std::vector<double>& x, std::span<float> r, std::span<float> c) const {
    for (int i = 0; i < m; ++i)
      r[static_cast<std::size_t>(i)] = static_cast<float>(x[static_cast<std::size_t>(i)]);
    for (int j = 0; j < n; ++j)
      c[static_cast<std::size_t>(j)] = static_cast<float>(x[static_cast<std::size_t>(m + j)]);
  }
};

bool long_enough(std::span<const float> a, std::span<const int> irn, std::span<const int> icn, int nz) {
  const std::size_t count = static_cast<std::size_t>(std::max(nz, 0));
  return a.size() >= count && irn.size() >= count && icn.size() >= count;
}

// The range of the factors, the first row (column) winning ties.
void report_range(std::span<const float> factors, int n, std::string_view format, std::string_view what,
                  const Routine& routine) {
  int smallest = 1;
  int largest = 1;
  for (int i = 2; i <= n; ++i) {
    if (factors[static_cast<std::size_t>(i - 1)] < factors[static_cast<std::size_t>(smallest - 1)])
      smallest = i;
    if (factors[static_cast<std::size_t>(i - 1)] > factors[static_cast<std::size_t>(largest - 1)])
      largest = i;
  }
  routine.say(format, what, factors[static_cast<std::size_t>(smallest - 1)], smallest,
              factors[static_cast<std::size_t>(largest - 1)], largest);
}

}  // namespace

void mc29a(int m, int n, int ne, std::span<const float> a, std::span<const int> irn, std::span<const int> icn,
           std::span<float> r, std::span<float> c, std::span<float> /*w*/, int /*lp*/, int& ifail) {
  if (m < 1 || n < 1 || r.size() < static_cast<std::size_t>(m) || c.size() < static_cast<std::size_t>(n)) {
    ifail = -1;
    return;
  }
  if (ne < 0 || !long_enough(a, irn, icn, ne)) {
    ifail = -2;
    return;
  }
  LogScaling problem{.m = m, .n = n};
  for (int k = 0; k < ne; ++k) {
    const int i = irn[static_cast<std::size_t>(k)];
    const int j = icn[static_cast<std::size_t>(k)];
    if (i < 1 || i > m || j < 1 || j > n) {
      ifail = -3;
      return;
    }
    problem.add(i, j, a[static_cast<std::size_t>(k)]);
  }
  ifail = 0;
  problem.store(problem.solve(std::max(100, 2 * (m + n)), 0.0, 1e-12), r, c);
}

namespace {

void curtis_reid(const Routine& routine, int n, int nz, std::span<const float> a, std::span<const int> irn,
                 std::span<const int> icn, std::span<float> r, std::span<float> c, std::span<float> w,
                 Status& status) {
  if (n < 1) {
    mc19b.ifail = 1;
  } else {
    // R and C are indexed by N, the entries up to NZ: shorter arrays from the caller would be read or
    // written past their ends.
    if (r.size() < static_cast<std::size_t>(n) || c.size() < static_cast<std::size_t>(n) ||
        !long_enough(a, irn, icn, nz)) {
      return routine.internal_error("E-Arrays of MC19AX too short");
    }
    mc19b.ifail = 0;
    std::fill_n(r.begin(), n, 0.0f);
    std::fill_n(c.begin(), n, 0.0f);
    // The iteration keeps its vectors of its own and never reads W; W is only cleared, as far as the
    // caller's array reaches.
    std::fill_n(w.begin(), std::min(w.size(), 4 * static_cast<std::size_t>(n)), 0.0f);
    if (nz < 1) return;
    LogScaling problem{.m = n, .n = n};
    for (int k = 1; k <= nz; ++k) {
      const int i = irn[static_cast<std::size_t>(k - 1)];
      const int j = icn[static_cast<std::size_t>(k - 1)];
      if (i < 1 || i > n || j < 1 || j > n) {
        char line[80];
        // Each number right-aligned in five characters; one of more digits (an LHS of 100000 entries or more)
        // widens its field rather than being lost, and the line still fits the text.
        std::snprintf(line, sizeof line, " MC19 ERROR. ELEMENT%5d IS IN ROW%5d AND COL%5d", k, i, j);
        qvto1("%t", line, 0, status);
        if (routine.failed()) return;
        mc19b.ifail = 3;
        continue;
      }
      problem.add(i, j, a[static_cast<std::size_t>(k - 1)]);
    }
    if (mc19b.ifail == 0) problem.store(problem.solve(100, 0.1 * nz, 0.0), r, c);
  }
  if (mc19b.ifail == 1 || mc19b.ifail == 3) {
    routine.say(R"(\n Error return %i from MC19.)", mc19b.ifail);
    routine.trace();
  }
}

void scale_lhs(const Routine& routine, std::span<const bool> debg, int n, int nz,
               const ScalingPosition& position, std::span<float> rscal, std::span<float> cscal,
               std::span<float> a, std::span<const int> irn, std::span<const int> icn, std::span<float> w,
               const ArithmeticCheck& check, Status& status) {
  if (check) check("before scaling equations in ZGSIM2", status);
  if (routine.failed()) return;
  // An order below 1 or a negative count is left to the scaling routine, which judges it by its flag,
  // reported below like any other: MC29A fails on either, MC19AX on the order only (a count below 1 gives it
  // unit factors). Only arrays shorter than the counts they are passed with are a fault of the caller.
  if (rscal.size() < static_cast<std::size_t>(std::max(n, 0)) ||
      cscal.size() < static_cast<std::size_t>(std::max(n, 0)) || !long_enough(a, irn, icn, nz)) {
    return routine.internal_error("E-Unexpected sizes in ZGSIM2");
  }
  bool failed = false;
  if (lu::flag(debg, kDebugCurtisReid)) {
    mc19ax(n, nz, a, irn, icn, rscal, cscal, w, status);
    if (routine.failed()) return;
    failed = mc19b.ifail != 0;
  } else {
    int ifail = 0;
    mc29a(n, n, nz, a, irn, icn, rscal, cscal, w, 0, ifail);
    failed = ifail < 0;
  }
  if (failed) {
    routine.say(R"( \n Error scaling the LHS.)");
    if (routine.failed()) return;
    return routine.internal_error("E-Error scaling LHS");
  }
  for (int i = 0; i < n; ++i) {
    rscal[static_cast<std::size_t>(i)] = std::exp(rscal[static_cast<std::size_t>(i)]);
    cscal[static_cast<std::size_t>(i)] = std::exp(cscal[static_cast<std::size_t>(i)]);
  }
  for (int k = 0; k < nz; ++k) {
    const float row_factor = rscal[static_cast<std::size_t>(irn[static_cast<std::size_t>(k)] - 1)];
    const float column_factor = cscal[static_cast<std::size_t>(icn[static_cast<std::size_t>(k)] - 1)];
    a[static_cast<std::size_t>(k)] = a[static_cast<std::size_t>(k)] * row_factor * column_factor;
  }
  if (lu::flag(debg, kDebugFactorRanges)) {
    report_range(rscal, n, " [%s from %r (row %i) to %r (row %i).]", "Equation row scalings vary", routine);
    report_range(cscal, n, " [%s from %r (col %i) to %r (col %i).]", "Equation column scalings vary",
                 routine);
    if (routine.failed()) return;
  }
  if (lu::flag(debg, kDebugPrintFactors) && position.word1 == 1 && position.pass == 1 &&
      position.word3 == 1) {
    routine.say(R"(\n RSCAL values:)");
    if (routine.failed()) return;
    qvtoar('t', 0, rscal, 1, n, 1, status);
    if (routine.failed()) return;
    routine.say(R"(\n CSCAL values:)");
    if (routine.failed()) return;
    qvtoar('t', 0, cscal, 1, n, 1, status);
    if (routine.failed()) return;
  }
  if (check) check("after scaling the equations", status);
  routine.trace();
}

}  // namespace

void mc19ax(int n, int nz, std::span<const float> a, std::span<const int> irn, std::span<const int> icn,
            std::span<float> r, std::span<float> c, std::span<float> w, Status& status) {
  const Routine routine("MC19AX", status);
  // The iteration keeps its vectors, of the order of the entries and of N, on the heap: memory refused for
  // any of them ends the call as an allocation failure of this routine, reported with its trace.
  with_work_arrays(routine, [&] { curtis_reid(routine, n, nz, a, irn, icn, r, c, w, status); });
}

void zgsim2(std::span<const bool> debg, int n, int nz, const ScalingPosition& position,
            std::span<float> rscal, std::span<float> cscal, std::span<float> a, std::span<const int> irn,
            std::span<const int> icn, std::span<float> w, const ArithmeticCheck& check, Status& status) {
  const Routine routine("ZGSIM2", status);
  // MC29A keeps the vectors of its iteration on the heap and has no status of its own: memory refused for any
  // of them ends the scaling as an allocation failure of this routine, reported with its trace.
  with_work_arrays(routine, [&] {
    scale_lhs(routine, debg, n, nz, position, rscal, cscal, a, irn, icn, w, check, status);
  });
}

}  // namespace yarv
