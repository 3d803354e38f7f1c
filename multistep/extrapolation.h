// Combining the one to three multi-step calculations of a subinterval: Richardson extrapolation, the judgement
// of how the solutions converge, and the compounding into the cumulative result.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "datafiles/datafiles.h"
#include "frame/frame.h"

namespace yarv {

// The convergence codes 1 to 18 with their labels and meanings.
inline constexpr int kConvergenceCodes = 18;
inline constexpr int kLastFigureIndex = 20;  // the figure counts run from 0 to this
// The tallies of the extrapolation report, of the accuracy summaries and of the updated data are sized by
// these two, fixed when the program is built, so their agreement with the 18 codes and the 20 figures that
// the records and the summaries are laid out for is checked then, once for all of them, not at each call.
static_assert(kConvergenceCodes == 18 && kLastFigureIndex == 20, "LMMRES,LMMFIG problem");
std::string_view convergence_label(int code);
std::string_view convergence_meaning(int code);

// What the extrapolation of the total of three calculations leaves for the accuracy of the subinterval: the
// number of XAC-retained components with each code, and the number whose levels results agree to each number
// of figures.
namespace subinterval_accuracy {
inline std::array<int, kConvergenceCodes + 1> by_code{};     // from 1
inline std::array<int, kLastFigureIndex + 1> by_figures{};  // from 0
inline const StateReset state_reset{[] {
  by_code.fill(0);
  by_figures.fill(0);
}};
}  // namespace subinterval_accuracy

// The significant figures, 0 to machf, to which two values agree. Two equal values agree to machf figures, even
// infinite ones. An infinite reference (b, or a when b is 0) gives 0 and leaves the warning "W-Implied floating
// point ..." in the status, or the error of that warning's write; an infinite a beside a finite b that is not 0
// differs from it by more than b and gives 0 without a warning.
int zgnfa(float a, float b, int machf, Status& status);

// How three solutions of one result (with steps(0..2) steps) converge. kind 'p' asks for the figures of the
// levels form of a percentage change. The count that the routine's usual form takes before nsol is never
// read, so it is not taken; the code and the two figures come back together as the result, not through three
// arguments of their own.
struct ConvergenceJudgement {
  int code = -1;
  int nf1 = 0;  // figures of the linearised result; -1 when it is judged to be zero
  int nf2 = 0;  // figures of the levels result
};
ConvergenceJudgement zgtds(int nsol, std::span<const int> steps, float v1, float v2, float v3,
                           std::string_view method, int machf, int reqf, char kind, Status& status);

// The extrapolation of one result from two or three solutions; x is left alone for another count.
void zgrex1(int nmstsl, std::span<const int> steps, double x1, double x2, double x3, double& x, Status& status);

// Refuses steps of the calculations that do not grow from at least one. A failure is traced under the name of
// the routine that extrapolates.
void check_step_numbers(int nmstsl, std::span<const int> steps, Status& status,
                        std::string_view trace_name = "ZGREXT");

// Extrapolates results column `column` of dqinc5::mstsol into `work` (tbcol values).
void zgrext(int column, std::span<float> work, Status& status);

// Compounds the subinterval's result `work` of a column into its cumulative result `endsol`, with the total's
// previous cumulative result `pndsol` as the base of percentage changes.
void zgcbs2(int ksint, std::span<const float> work, std::span<float> endsol, std::span<const float> pndsol,
            Status& status);

// The tallies of a report of convergence: per code, and by figures.
struct ConvergenceTallies {
  std::array<int, kConvergenceCodes + 1> count{};           // by code, from 1
  std::array<int, kConvergenceCodes + 1> least_figures{};  // by code, from 1
  std::array<int, kLastFigureIndex + 1> by_figures{};       // of the linearised results, from 0
  std::array<int, kLastFigureIndex + 1> by_levels_figures{};
  void reset(int machf);
};

// The code table (`table`) and the summary of convergence results (`summary`, with the levels part when
// `levels`) to the terminal ('t') or also to `unit` ('b'). With `keep` the summary lines become the accuracy
// summary of type "v", "ov", "d" or "od". Fills `labels` in every case.
struct SummaryRequest {
  char destination = 't';
  int unit = 0;
  bool table = false;
  bool summary = false;
  bool levels = false;
  bool keep = false;
  std::string_view type = " ";
};
void zgwexs(const SummaryRequest& request, int machf, const ConvergenceTallies& tallies,
            std::array<std::string, kConvergenceCodes + 1>& labels, Status& status);

// The extrapolation and judgement of the run's calculations that the update after extrapolation uses.
UpdateExtrapolation update_extrapolation();

}  // namespace yarv
