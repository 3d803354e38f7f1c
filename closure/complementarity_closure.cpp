// The closure and shocks of the variables that the complementarities need.
#include "closure/closure_and_shocks.h"
#include "closure/internal/condensed_variables.h"
#include "closure/internal/environment_choice.h"
#include "closure/pointer_lists.h"
#include "modeldesc/modeldesc.h"

namespace yarv {
namespace closure_internal {
namespace {

// Sets all components of one condensed variable exogenous or endogenous.
void preset(std::string_view name, bool exogenous, const Routine& routine) {
  using namespace dqinc1;
  const int v = find_condensed_variable(name, false);
  if (v == 0) return routine.internal_error("E-Comp variable not found in condensed");
  excmp(v) = exogenous ? cvcncp(v) : 0;
  endcmp(v) = exogenous ? 0 : cvcncp(v);
  const std::int64_t before = components_before(v);
  for (int c = 1; c <= cvcncp(v); ++c) dqinc5::sbset1(before + c) = exogenous ? 'x' : 'n';
  routine.say(R"( (All components of complementarity variable "%t"\x\n  automatically set %t.))",
              condensed_variable_name(v), exogenous ? "exogenous" : "endogenous");
}

}  // namespace

void zgcpbc(Status& status) {
  const Routine routine("ZGCPBC", status);
  using namespace dqinc1;
  if (dqcomp::numcp > 0 && !qvcmdf()) {
    routine.say(R"(\n \%\% A Command file must be used when there are\n%s\n)",
                "  Complementarity statements in the model.");
    if (routine.failed()) return;
    return routine.fail("E-Command file must be used");
  }
  const std::int64_t total = total_components();
  if (total > dqinc5::sbset1.size()) return routine.internal_error("E-DSSET not large enough");
  for (std::int64_t p = 1; p <= total; ++p) dqinc5::sbset1(p) = 'u';
  for (int v = 1; v <= numcvc; ++v) excmp(v) = endcmp(v) = 0;
  if (dqcomp::numcp == 0) return;
  preset("$del_Comp", true, routine);
  if (routine.failed()) return;
  for (int i = 1; i <= dqcomp::numcp; ++i) {
    for (const auto& [entry, exogenous] : {std::pair{7, true}, {4, false}, {9, false}, {11, false}}) {
      const int w = dqcomp::cpint(entry, i);
      // Entries 9 and 11 name no variable when they are 0 or less: the Table file's reader accepts either for
      // a complementarity without such a variable.
      if (w <= 0 && entry > 7) continue;
      // The Table file's reader refuses a number outside the variable table (entries 4 and 7 below 1, any
      // entry above the number of variables), so this cannot happen in a run; it is kept so that a table
      // filled in another way cannot index past the variable table, and reported as the variable not found.
      if (w < 1 || w > numvc) return routine.internal_error("E-Comp variable not found in condensed");
      if (vcstat(w) != 'c') {
        routine.say(R"(\%\% System-initiated variables associated with\n%t.)",
                    "    complementarities must be left in the condensed system.");
        routine.say(R"(  But variable "%t" is not in the condensed system.)", vcnam(w).trimmed());
        if (!routine.failed()) routine.fail("E-Complementarity variable condensed out");
        return;
      }
      preset(vcnam(w).trimmed(), exogenous, routine);
      if (routine.failed()) return;
    }
  }
}

}  // namespace closure_internal

namespace {

// A code list that holds another character than its own two is the program's fault. The status that names the
// character is made in place, so that the fault's report takes no memory and is not lost for want of it.
void refuse_code(std::string_view reason, char character, const Routine& routine) {
  FixedText<31> text = reason;
  text[reason.size()] = character;
  routine.internal_error(text.view());
}

}  // namespace

void zgcpep(Status& status) {
  const Routine routine("ZGCPEP", status);
  using namespace dqinc1;
  const std::span<const int> sizes = cvcncp.slice(1, numcvc);
  // The closure first, its lists built before the shocks are looked at.
  std::int64_t position = 1;
  for (int v = 1; v <= numcvc; ++v) {
    excmp(v) = endcmp(v) = 0;
    for (int c = 1; c <= cvcncp(v); ++c, ++position) {
      const char closure = dqinc5::cpxnap(position);
      if (closure == 'x') {
        ++excmp(v);
      } else if (closure == 'n') {
        ++endcmp(v);
      } else {
        return refuse_code("E-Unexpected CPXNAP character ", closure, routine);
      }
    }
  }
  const std::span<const char> closure = dqinc5::cpxnap.slice(1, dqinc5::cpxnap.size());
  ssctl('x', closure, 1, numcvc, sizes, excmp.slice(1, numcvc), dqinc5::exlst.slice(1, dqinc5::exlst.size()),
        "MMLIST", dqinc5::texlst, status);
  if (routine.failed()) return;
  ssctl('n', closure, 1, numcvc, sizes, endcmp.slice(1, numcvc), dqinc5::endlst.slice(1, dqinc5::endlst.size()),
        "MMLIST", dqinc5::tndlst, status);
  if (routine.failed()) return;
  position = 1;
  for (int v = 1; v <= numcvc; ++v) {
    shcomp(v) = 0;
    for (int c = 1; c <= cvcncp(v); ++c, ++position) {
      const char shocked = dqinc5::cpshap(position);
      if (shocked == 'y') {
        ++shcomp(v);
      } else if (shocked != 'n') {
        return refuse_code("E-Unexpected CPSHAP character ", shocked, routine);
      }
    }
  }
  ssctl('y', dqinc5::cpshap.slice(1, dqinc5::cpshap.size()), 1, numcvc, sizes, shcomp.slice(1, numcvc),
        dqinc5::shlst.slice(1, dqinc5::shlst.size()), "MMLIST", dqinc5::tshlst, status);
  if (routine.failed()) return;
  routine.trace();
}

void rebuild_closure_lists(std::span<const char> closure, std::span<const char> shocked, Status& status) {
  using namespace dqinc1;
  const std::span<const int> sizes = cvcncp.slice(1, numcvc);
  ssctl('x', closure, 1, numcvc, sizes, excmp.slice(1, numcvc), dqinc5::exlst.slice(1, dqinc5::exlst.size()),
        "MMLIST", dqinc5::texlst, status);
  if (!status.failed()) {
    ssctl('n', closure, 1, numcvc, sizes, endcmp.slice(1, numcvc),
          dqinc5::endlst.slice(1, dqinc5::endlst.size()), "MMLIST", dqinc5::tndlst, status);
  }
  if (!status.failed()) {
    ssctl('y', shocked, 1, numcvc, sizes, shcomp.slice(1, numcvc), dqinc5::shlst.slice(1, dqinc5::shlst.size()),
          "MMLIST", dqinc5::tshlst, status);
  }
}

}  // namespace yarv
