// The extrapolation that the update of the data after the calculations of a subinterval uses.
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/extrapolation.h"

namespace yarv {

// Nothing is captured: extrapolate and judge read the numbers of steps from the shared modules
// when called, so they follow the subinterval current at that moment.
UpdateExtrapolation update_extrapolation() {
  UpdateExtrapolation services;
  services.extrapolate = [](double x1, double x2, double x3, Status& status) {
    const int nmstsl = zgpf1.nmstsl;
    const std::span<const int> steps = dqinc5::mstsl.slice(1, 3);
    check_step_numbers(nmstsl, steps, status);
    // Starting from x1 means that refused step numbers give back the first calculation's value,
    // with the failure left in status.
    double x = x1;
    if (!status.failed()) zgrex1(nmstsl, steps, x1, x2, x3, x, status);
    return x;
  };
  services.judge = [](float r1, float r2, float r3, Status& status) {
    // The count is fixed at 3, so r1, r2 and r3 are judged together whatever NMSTSL is.
    const ConvergenceJudgement judged = zgtds(3, dqinc5::mstsl.slice(1, 3), r1, r2, r3, dqinc1::method.view(),
                                              qvbnf1("machf", status), dqinc1::reqf, ' ', status);
    return std::pair{judged.code, judged.nf1};
  };
  services.label = [](int code) { return std::string(convergence_label(code)); };
  services.summarise = [](const UpdateTallies& tallies, std::string_view type, bool keep, Status& status) {
    const int machf = qvbnf1("machf", status);
    ConvergenceTallies counts;
    // The copies below overwrite three of the tallies; by_levels_figures keeps the zeros set here.
    counts.reset(machf);
    counts.count = tallies.count;
    counts.least_figures = tallies.least_figures;
    counts.by_figures = tallies.by_figures;
    // zgwexs must have somewhere to put the labels; they are dropped on return.
    std::array<std::string, kConvergenceCodes + 1> labels;
    zgwexs({.destination = 't', .summary = true, .keep = keep, .type = type}, machf, counts, labels, status);
  };
  return services;
}

}  // namespace yarv
