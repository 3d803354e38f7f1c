// Residual ratios of a solution: each row's residual against the sum of the magnitudes of its terms.
#include "solve/internal/residuals.h"

#include <array>
#include <cmath>
#include <vector>

#include "frame/common/fqwens.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgbas1.h"
#include "manref/manref.h"
#include "statements/statements.h"

namespace yarv {
namespace {

constexpr int kMaxWarnings = 10;
constexpr int kDebugEquationTraces = 99;
constexpr int kDebugEveryRatio = 225;
constexpr int kDebugLargestRatios = 226;
constexpr std::array<std::string_view, 3> kLargestRatioLines{
    "MaxResidRat1=%r, Eqno=%i. %t", "MaxResidRat2=%r, Eqno=%i. %t", "MaxResidRat3=%r, Eqno=%i. %t"};

struct Group {
  float limit_divisor;
  float* whole_simulation;
  double largest = 0.0;
  int row = 0;
};

}  // namespace

ResidualRatios fqrsid(int n, bool reporting, std::string_view column_name, std::span<const float> b,
                      std::span<const float> y, std::span<float> r, std::span<const int> keep, bool transposed,
                      bool echo, Status& status) {
  const Routine routine("FQRSID", status);
  const auto at = [](auto& vector, int index) -> auto& { return vector[static_cast<std::size_t>(index - 1)]; };
  // The sums are this check's own vectors, not the step's work vectors dqinc5::itrfdr, itrfar and simrw:
  // nothing reads them after the check, and the refinement that calls it passes its solves their right-hand
  // side and work room in those. A lack of memory for any of the check's vectors is its allocation failure.
  ResidualRatios ratios;
  const std::int64_t size = std::int64_t{n} + 1;
  std::vector<double> d;
  // Only the row sums are carried in double precision; the sums of magnitudes and the largest solution
  // values are single, as are the solution and the entries they come from.
  std::vector<float> s, m;
  if (!make_work_vector(routine, d, size) || !make_work_vector(routine, s, size) ||
      !make_work_vector(routine, m, size)) {
    return ratios;
  }
  // The names of the equations, the lines of the messages and the summary are made on the heap as they are
  // written: memory refused for one ends the check as its allocation failure, with its trace line, as a
  // failed lookup or write does.
  with_work_arrays(routine, [&] {
    const auto k = [&](std::int64_t position) { return keep[static_cast<std::size_t>(position - 1)]; };

    // ---- products ----
    if (!transposed && zgsim_state::using48) {
      // The sums of a row of the factorised store are kept side by side and by the store's own row number, so
      // that an entry meets one line of the cache; each takes its terms in the order of the entries, as the
      // sums by equation did, and row KEEP(i) is then equation i.
      struct Sums {
        double products = 0.0;
        float magnitudes = 0.0f;
        float largest = 0.0f;
      };
      std::vector<Sums> by_row;
      if (!make_work_vector(routine, by_row, size)) return;
      const float* solution = y.data() - 1;
      const auto add = [&, column = 0, value = 0.0f, last = 0](float a, int row, int jj) mutable {
        if (jj != last) {
          last = jj;
          column = keep[static_cast<std::size_t>(n + jj - 1)];
          const auto extent = static_cast<std::int64_t>(y.size());
          if (column < 1 || column > extent) stop_on_bad_index(column, extent);
          value = solution[column];
        }
        Sums& sums = by_row[static_cast<std::size_t>(row)];
        sums.products += static_cast<double>(a) * value;
        sums.magnitudes += std::fabs(a * value);
        if (a != 0.0f) sums.largest = std::max(sums.largest, value);
      };
      for_each_assembled_entry(n, keep, add);
      for (int i = 1; i <= n; ++i) {
        const Sums& sums = by_row[static_cast<std::size_t>(k(i))];
        d[static_cast<std::size_t>(i)] = sums.products;
        s[static_cast<std::size_t>(i)] = sums.magnitudes;
        m[static_cast<std::size_t>(i)] = sums.largest;
      }
    } else if (!transposed) {
      // The copy of MA28 names the equation of each entry itself.
      for_each_equation_entry(n, keep, std::vector<int>{}, [&](float a, int equation, int column) {
        const auto i = static_cast<std::size_t>(equation);
        d[i] += static_cast<double>(a) * at(y, column);
        s[i] += std::fabs(a * at(y, column));
        if (a != 0.0f) m[i] = std::max(m[i], at(y, column));
      });
    } else {
      // The factorised store numbers its entries' rows as those of the permuted matrix: row KEEP(i) is
      // equation i.
      std::vector<int> inverse;
      std::vector<double> dp;
      std::vector<float> sp, mp;
      if (!make_work_vector(routine, inverse, size) || !make_work_vector(routine, dp, size) ||
          !make_work_vector(routine, sp, size) || !make_work_vector(routine, mp, size)) {
        return;
      }
      for (int p = 1; p <= n; ++p) inverse[static_cast<std::size_t>(k(p))] = p;
      for_each_assembled_entry(n, keep, [&](float a, int row, int jj) {
        const float value = at(y, inverse[static_cast<std::size_t>(row)]);
        dp[jj] += static_cast<double>(a) * value;
        sp[jj] += std::fabs(a * value);
        if (a != 0.0f) mp[jj] = std::max(mp[jj], value);
      });
      for (int jj = 1; jj <= n; ++jj) {
        const auto row = static_cast<std::size_t>(k(n + jj));
        d[row] = dp[jj];
        s[row] = sp[jj];
        m[row] = mp[jj];
      }
    }
    for (int i = 1; i <= n; ++i) at(r, i) = static_cast<float>(static_cast<double>(at(b, i)) - d[i]);

    // ---- ratios ----
    std::array<Group, 3> groups{Group{50.0f, &zgbas1::maxresidrat1wholesim},
                                Group{10.0f, &zgbas1::maxresidrat2wholesim},
                                Group{5.0f, &zgbas1::maxresidrat3wholesim}};
    int bad = 0;
    const bool trace_equations = zgdebg::debg(kDebugEquationTraces);
    const bool every_ratio = zgdebg::debg(kDebugEveryRatio) && reporting;
    for (int i = 1; i <= n; ++i) {
      // The trace names the equation of a row only when it writes the row: the name serves nothing else. The
      // extra traces of a few equations singled out by fixed names are not made: no equation of this model
      // has one of those names.
      if (trace_equations && std::fabs(at(r, i)) > (reporting ? 1e-5f : 0.001f)) {
        const std::string equation = qveqn1(i, status);
        if (routine.failed()) return;
        routine.say(R"(For equation %t, residual (RHS-LHS)=%r,\x  sum of ABS values on LHS=%r. I=%i)",
                    equation, at(r, i), static_cast<float>(s[i]), i);
        if (routine.failed()) return;
      }
      if (at(b, i) == 0.0f && !(m[i] > 1e-5f)) continue;
      const float t = std::fabs(at(b, i)) + s[i];
      const float residual = std::fabs(at(r, i));
      const double ratio = t >= 1e-5f ? static_cast<double>(residual) / t : 0.0;
      ratios.sum += ratio;
      ratios.largest = std::max(ratios.largest, ratio);
      if (every_ratio && ratio >= 1e-6) {
        const std::string equation = qveqn1(i, status);
        if (routine.failed()) return;
        routine.say("ThisResidRat=%r, Eqno=%i. %t", static_cast<float>(ratio), i, equation);
        if (routine.failed()) return;
      }
      if (!reporting || t < 1e-5f) continue;
      Group& group = t >= 1.0f ? groups[0] : t >= 0.01f ? groups[1] : groups[2];
      if (ratio > group.largest) {
        group.largest = ratio;
        group.row = i;
        *group.whole_simulation = std::max(*group.whole_simulation, static_cast<float>(ratio));
      }
      if (residual < t / group.limit_divisor) continue;
      if (++bad == 1) {
        routine.say(R"(\n %t)", column_name);
        if (routine.failed()) return;
      }
      if (bad > kMaxWarnings) continue;
      const std::string equation = qveqn1(i, status);
      if (routine.failed()) return;
      routine.say(R"( \%\%WARNING. Equation %t is not satisfied %s.)", equation, "very accurately");
      routine.say(R"(\n (Sum of its terms is %r while\b %s is %r.))", at(r, i),
                  "sum of their absolute values", t);
      routine.say(R"( This is serious since it means that the LHS matrix may\n%s)",
                  "  not be really invertible.");
      if (routine.failed()) return;
      qvmanref::manreftt("qvd3.12.6.1", "[See Section 12.6.1 of QVD-3.]", status);
      if (routine.failed()) return;
      // An equation without a name of its own is named by its number: its first 7 characters are "number" and
      // a blank.
      if (equation.size() > 7 && iccheq(std::string_view(equation).substr(0, 7), "number ")) {
        routine.say(R"( (Look at Map produced by program Quelm to see which \n%s.))", "  equation this is");
        if (routine.failed()) return;
      }
      count_warning();
      status = "W-One equation is not satisfied very accurately";
    }
    if (!reporting) return;
    if (zgdebg::debg(kDebugLargestRatios)) {
      for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].row == 0) continue;
        const std::string equation = qveqn1(groups[g].row, status);
        if (routine.failed()) return;
        routine.say(kLargestRatioLines[g], static_cast<float>(groups[g].largest), groups[g].row, equation);
        if (routine.failed()) return;
      }
      routine.say(" MaxResidRat1WholeSim=%r, MaxResidRat2WholeSim=%r", zgbas1::maxresidrat1wholesim,
                  zgbas1::maxresidrat2wholesim);
      routine.say(" MaxResidRat3WholeSim=%r", zgbas1::maxresidrat3wholesim);
      if (routine.failed()) return;
    }
    if (bad > kMaxWarnings) {
      routine.say(R"( (\%\% Another %i such warnings %s.))", bad - kMaxWarnings,
                  "for this RHS have been suppressed");
      if (routine.failed()) return;
    }
    fqwens.count += bad;

    // ---- summary ----
    if (echo) {
      double largest = 0.0, total = 0.0;
      float largest_ratio = 0.0f, total_ratio = 0.0f;  // the ratios of the summary, and their sum, are single
      int counted = 0;
      for (int i = 1; i <= n; ++i) {
        const double residual = std::fabs(at(r, i));
        largest = std::max(largest, residual);
        total += residual;
        const float t = std::fabs(at(b, i)) + s[i];
        if ((at(b, i) != 0.0f || m[i] > 1e-5f) && t != 0.0f) {
          ++counted;
          const float ratio = static_cast<float>(residual) / t;
          largest_ratio = std::max(largest_ratio, ratio);
          total_ratio += ratio;
        }
      }
      routine.say(R"(\n Max (absolute) residual is %r.\x\n Sum of (absolute) residuals is %r.)", largest,
                  total);
      // A system without rows has nothing to average: its average is written as 0 rather than 0/0.
      routine.say(" Average (absolute) residual is %r.", n > 0 ? total / n : 0.0);
      routine.say(
          R"(\n Number of residual ratios is %i.\n Max residual \xratio is %r.\n Sum of residual ratios is %r.)",
          counted, largest_ratio, total_ratio);
      if (counted >= 1) routine.say(" Average residual ratio is %r.", total_ratio / counted);
    }
  });
  routine.trace();
  return ratios;
}

}  // namespace yarv
