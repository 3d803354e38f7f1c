// Adding the solution of one step into the running result of the current multi-step calculation.
#include <cmath>

#include "frame/common/cplog2.h"
#include "frame/common/zgpf1.h"
#include "modeldesc/modeldesc.h"
#include "multistep/step_results.h"
#include "statements/statements.h"

namespace yarv {
namespace {

constexpr std::string_view kContextBefore = "before calling subroutine ZGCBSL";
constexpr std::string_view kContextAfter = "while combining solutions in subroutine ZGCBSL";

bool method_is(std::string_view word) { return dqinc1::method.str().substr(0, 5) == word.substr(0, 5); }

// The name of a component of a condensed or backsolved variable, for the reports of arithmetic problems.
auto component_namer(int bvcno, int component) {
  return [=](Status& status) { return zgcvac(NameTable::backsolved_variable, bvcno, component, false, status); };
}

}  // namespace

void zgwnch(std::string_view name, double base, double step, int& warned, int bvcno, int component,
            Status& status) {
  const Routine routine("ZGWNCH", status);
  if (warned == 0) {
    const double both = std::abs(base) + std::abs(step);
    if (both >= 100.0 && std::abs(step * base) / 100.0 >= 100.0 * both) {
      warned = 1;
      const std::string trimmed_name{trimmed(name)};
      qvto2(R"( \%\%WARNING. Should "%t" be %s?)", R"(\x)", trimmed_name,
            "a \"Variable (Change)\" in the Zuvel file", 0, 0, status);
      if (routine.failed()) return;
      // The component is named with its element names in quotes.
      const std::string text = zgcvac(NameTable::backsolved_variable, bvcno, component, true, status);
      if (routine.failed()) return;
      qvto1("  [Warning generated from results for %t.]", text, 0, status);
      if (routine.failed()) return;
      count_warning();
      status = concat("W-Should ", FixedText<15>(name).view(), " be a Change variable?");
    }
  }
  qvaprw("while checking solutions in subroutine ZGWNCH", " ", status);
  routine.trace();
}

void zgcbsl(int column, const PassContext& context, Status& status) {
  const Routine routine("ZGCBSL", status);
  qvaprw(kContextBefore, " ", status);
  if (routine.failed()) return;
  const bool redo = cplog2.redo_step;
  const bool euler = method_is("euler");
  if (redo && !euler) return routine.internal_error("E-Expect CPRDOS false except for Euler");
  // A column the results do not have is refused at once, by name, before any result is changed.
  if (column < 1 || column > dqinc5::nsubto + 1) return routine.internal_error("E-Unexpected results column");
  const int kmstsl = zgpf1.kmstsl;
  const int kpass = context.kpass;
  auto& mstsol = dqinc5::mstsol;
  auto& lstsol = dqinc5::lstsol;
  const auto& fulsol = dqinc5::fulsol;

  if (kpass == 1) {
    if (kmstsl == 1) {
      dqinc5::tbcol = static_cast<int>(inttot(dqinc1::numbvc, dqinc1::bvcncp, status));
      if (routine.failed()) return;
    }
    for (int i = 1; i <= dqinc5::tbcol; ++i) mstsol(i, column, kmstsl) = fulsol(i);
    if (method_is("gragg") || method_is("midpt")) {
      for (int i = 1; i <= dqinc5::tbcol; ++i) lstsol(i, column) = 0.0f;
    }
  } else {
    const bool leapfrog = kpass <= zgpf1.nsteps;  // the Gragg method averages on its extra pass
    bool problem = false;
    int i = 0;
    for (int bvcno = 1; bvcno <= dqinc1::numbvc; ++bvcno) {
      const char type = dqinc1::bvctp(bvcno);
      int warned = 0;  // at most one warning per variable and pass
      for (int component = 1; component <= dqinc1::bvcncp(bvcno); ++component) {
        ++i;
        const float s = fulsol(i);
        const float cur = mstsol(i, column, kmstsl);
        const double step = s;
        if (type == 'n') {
          mstsol(i, column, kmstsl) = s;
          continue;
        }
        double base = 0.0;
        if (type == 'p') {
          base = euler ? (redo ? dqinc5::cpmsol(i) : mstsol(i, 1, kmstsl)) : mstsol(i, 1, kmstsl);
          if (euler) {
            mstsol(i, column, kmstsl) = static_cast<float>((double{cur} + step) + step * base / 100.0);
          } else {
            const double prev = lstsol(i, column);
            const double value = leapfrog ? (prev + 2.0 * step) + 2.0 * step * base / 100.0
                                          : 0.5 * (((double{cur} + prev) + step) + step * base / 100.0);
            lstsol(i, column) = cur;
            mstsol(i, column, kmstsl) = static_cast<float>(value);
          }
        } else if (type == 'c') {
          if (euler) {
            mstsol(i, column, kmstsl) = cur + s;
          } else {
            const double prev = lstsol(i, column);
            const double value = leapfrog ? 2.0 * step + prev : 0.5 * ((double{cur} + prev) + step);
            lstsol(i, column) = cur;
            mstsol(i, column, kmstsl) = static_cast<float>(value);
          }
        } else {
          qvto1(R"(\n Combining solutions for variables of\n%s)",
                "  unspecified type is not yet implemented.", 0, status);
          if (routine.failed()) return;
          return routine.fail("E-Not implemented");
        }
        if (qvapsc(false, component_namer(bvcno, component), "while combining multistep solutions", "  for",
                   status)) {
          problem = true;
        }
        if (routine.failed()) return;
        if (type != 'p') continue;
        if (column == 1 && warned == 0) {
          zgwnch(dqinc1::bvcnam(bvcno).str(), base, step, warned, bvcno, component, status);
          if (routine.failed()) return;
        }
        const float reached = euler ? mstsol(i, column, kmstsl) : mstsol(i, 1, kmstsl);
        if (reached <= -100.0f && dqinc1::scpvoc == 0) dqinc1::scpvoc = 1;
      }
    }
    if (problem) return routine.fail("E-Arithmetic problem encountered during routine ZGCBSL");
  }
  qvaprw(kContextAfter, " ", status);
  routine.trace();
}

}  // namespace yarv
