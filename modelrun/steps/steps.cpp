#include "modelrun/steps/steps.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "exprs/exprs.h"
#include "files/files.h"
#include "frame/common/zgpostsim1.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgtpsi.h"
#include "modelrun/storage/storage.h"
#include "modeldesc/modeldesc.h"

namespace yarv::step {
namespace {

std::string location_of(const Source& source) {
  if (source.line == kCondensation) return "introduced during condensation";
  return "at line " + std::to_string(source.line) + " in the ZUV file";
}

std::string formula_action(std::string_view kind, std::string_view name) {
  return "formula for " + std::string(kind) + " \"" + std::string(name) + '"';
}

// Carries out one step. A failure is left in the status for run_group to trace.
class StepRunner {
 public:
  StepRunner(PassContext& context, const Routine& driver)
      : context_(context), driver_(driver), status_(driver.status()) {}

  void operator()(const Formula& formula) {
    if (!is_due(formula.source, formula.when, " Formula for '%t'", formula.target)) return;
    in_frame(
        formula.source, "fm", [&] { return formula_action("coefficient", formula.target); }, formula.compute);
  }

  void operator()(const Assertion& assertion) {
    const Source& source = assertion.source;
    if (!is_due(source, When::first_passes, " Assertion at line number %i", source.line)) return;
    in_frame(
        source, "as", [] { return std::string("assertion"); },
        [&](StatementRun& run) { run.check_assertion(assertion.holds()); });
  }

  void operator()(const SetFormula& formula) {
    if (!is_due(formula.source, When::every_pass, " Formula for set '%t'", formula.name)) return;
    in_frame(
        formula.source, "st", [&] { return formula_action("set", formula.name); },
        [&](StatementRun& run) {
          reserve_flags(formula);
          if (run.failed()) return;
          const int start = dqinc5::ssmpst(formula.subset);
          for (int i = 1; i <= dqinc5::ssz(formula.big_set); ++i) {
            dqinc6::ssmp(start + i - 1) = formula.is_member(i) ? 1 : 0;
          }
        });
  }

  void operator()(const Allocate& allocate) {
    if (!zgprei.prelim) return;
    for (const StoredArray& array : coefficient_arrays) {
      if (std::ranges::max(array.sets) != allocate.highest_set) continue;
      yarv_c5::ssal1c(true, true, array.number, status_);
      if (status_.failed()) return;
    }
  }

  void operator()(const Set&) { zgst(set_context(context_), status_); }

  void operator()(const Subset& subset) {
    reserve_subset_mapping(subset.subset, subset.small_set, driver_);
    if (!status_.failed()) zgniss("zg", set_context(context_), subset.subset, status_);
    if (!status_.failed()) check_subset_mapping(subset.subset, driver_);
  }

  void operator()(const DataStatement&) { zgscrs(context_, status_); }

  void operator()(const ZeroByZeroDefault& setting) {
    if (!zgpostsim1.postsimpass2 && !zgpostsim1.postsimpass3) dqinc1::zdzval = setting.value;
  }

  // An integer coefficient is checked on its values as reals. They are exact up to 2**24 in size; a larger one
  // may round onto a bound of that size but never past it. The bounds that this model gives its integers are 0
  // and 1, and no other integer rounds onto either, so every value is judged as it stands.
  void operator()(const RangeCheck& check) {
    const ModelArray array = yarv_c3::ssctp(check.csno, status_);
    if (status_.failed()) return;
    // The data's checks clear the coefficient-range flag, by which the run ends after the formulas.
    bool& in_range = context_.initial_values_in_range;
    if (!array.integer) return zgpcuv(context_, array.reals, in_range, status_);
    // Without memory for the values as reals the group fails with its own report and trace.
    std::vector<float> values;
    if (!make_work_vector(driver_, values, std::ssize(array.integers))) return;
    std::ranges::copy(array.integers, values.begin());
    zgpcuv(context_, values, in_range, status_);
  }

 private:
  // Echoes a statement that this pass carries out, and steps over the records of one that it does not.
  // Both are the group's own work, done before the statement's routine starts: a failure of the echo or of the
  // skip is traced through the group alone, not through the statement's routine, which has not run.
  // A statement that the tables of the Auxiliary files do not hold as a formula is refused first, as damaged
  // files: its pass flag would otherwise be looked for outside the table, whose index check would stop the run
  // as a fault of the program, or, where the tables hold it as another kind, be the flag that the pass
  // schedule decides for that kind and not for a formula.
  template <class EchoArgument>
  bool is_due(const Source& source, When when, std::string_view echo, const EchoArgument& argument) {
    if (source.statement > dqinc5::numig || dqinc5::igtp(source.statement) != "fm") {
      refuse_damaged_files(Routine(source.routine, status_),
                           "E-Tables have another statement than this formula");
      return false;
    }
    const char pass_flag = dqinc5::doig(source.statement);
    const bool first_passes = context_.fstpas || zgprei.prelim;
    if (pass_flag == 'n' || (when == When::first_passes && !first_passes)) {
      skarb(context_.axsun, 1, status_);
      return false;
    }
    // The echo goes through the one-text, one-integer writer: a text for a formula, an integer for an assertion.
    if (dqinc1::echo1 && pass_flag == 'y') {
      if constexpr (std::is_integral_v<EchoArgument>) {
        qvto1(echo, " ", argument, status_);
      } else {
        qvto1(echo, argument, 0, status_);
      }
    }
    return !status_.failed();
  }

  // A computation that fails has written the statement's trace line itself. The texts of the statement's
  // context and of its problem reports are joined on the heap: memory refused for them ends the statement as
  // an allocation failure of its routine, reported with its trace.
  template <class Action, class Computation>
  void in_frame(const Source& source, std::string_view type, Action make_action, Computation compute) {
    with_work_arrays(Routine(source.routine, status_), [&] {
      const std::string action = make_action();
      const std::string location = location_of(source);
      StatementRun run({source.routine, source.statement, type, action, location}, context_.axsun, status_);
      if (!run.begin(dqinc5::doig(source.statement))) return;
      compute(run);
      if (!status_.failed()) run.finish();
    });
  }

  // The flags go to the free end of the subset maps. The set statement claims what the members need.
  void reserve_flags(const SetFormula& formula) {
    if (!(zgprei.prelim || zgpostsim1.postsimpass2) || !zgtpsi.runtime) return;
    dqinc5::ssmpst(formula.subset) = zgtpsi.nssmp + 1;
    zgincp(std::int64_t{zgtpsi.nssmp} + dqinc5::ssz(formula.big_set), dqinc6::dssmp, "DSSMP", status_);
  }

  PassContext& context_;
  const Routine& driver_;
  Status& status_;
};

}  // namespace

void run_group(const Group& group, PassContext& context, Status& status) {
  const Routine driver(group.driver, status);
  StepRunner runner(context, driver);
  // The echo of a statement and the refusal of one that the tables do not hold make strings of their own: a
  // lack of memory for one is the group's failure, reported under its name, and not an end of the run past
  // its trace. A statement's routine reports its own under its name first.
  with_work_arrays(driver, [&] {
    for (const Step& step : group.steps) {
      std::visit(runner, step);
      if (driver.failed()) return;
    }
  });
}

}  // namespace yarv::step
