// Counting the bytes of the run's arrays and tables.
#include "datafiles/megabytes.h"
#include "datafiles/memory_estimates.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"

namespace yarv {
namespace {

constexpr double real_bytes = machine::chprl;
constexpr double integer_bytes = machine::chpi;

struct Values {
  double reals = 0.0;
  double integers = 0.0;
  double characters = 0.0;

  double bytes() const { return reals * real_bytes + integers * integer_bytes + characters; }
};

// The counts from which the figures are formed, and those figures that only the report needs.
struct Estimate {
  double rows = 0.0, columns = 0.0, largest = 0.0, subtotals = 0.0, levels = 0.0;
  double results = 0.0;  // MBNCOL
  double shocks = 0.0, movements = 0.0, levels_results = 0.0;
  Values total;
  Values solver{.reals = 5.0, .integers = 26.0};
  double swapped_bytes = 0.0;  // what the SIM work file takes
};

void count_system_arrays(Estimate& e) {
  zgmemwf::submatricesmem = static_cast<float>((real_bytes + 3 * integer_bytes) * e.largest);
  e.total.reals += 4 * e.columns + (e.subtotals + 1) * e.rows + 2 * e.largest;
  e.total.integers += 6 * e.columns + 5;
  e.total.characters += e.columns * (e.subtotals + 6);
}

void count_simulation_arrays(const ArrayDemand& demand, Estimate& e) {
  const bool simulating = dqinc1::pgdsim;
  const bool two_point = dqinc1::method == "gragg" || dqinc1::method == "midpt";
  const double calculations = (e.subtotals + 1) * e.results * zgpf1.nmstsl;
  const double step = e.results * (two_point ? e.subtotals + 3 : 2);
  // Two descriptions of the shock array's length disagree: the estimate counts the components of the largest
  // variable once, the allocation (allsh) twice. The estimate keeps its own count, so that its figures and the
  // MMSHKUSE of its report stay comparable with those of earlier runs; it is short by the components of the
  // largest variable, in reals.
  e.shocks = e.columns - e.rows + e.largest + 1;
  e.movements = zgpf1.nsubint > 1 || zgrcw1.automatic_accuracy ? e.results : 1;
  e.levels_results = simulating ? e.results : 1;

  zgmemwf::mstsolmem = static_cast<float>(calculations * real_bytes);
  zgmemwf::sol1mem = static_cast<float>(step * real_bytes);
  zgmemwf::vnfgamem = static_cast<float>(6 * e.movements);
  zgmemwf::dimmvmem = static_cast<float>(e.movements * (4 * real_bytes + integer_bytes + 1));
  e.total.reals += e.shocks + demand.sizes.variables + 2 * e.results + dqinc5::newterr_dim + calculations +
                   4 * e.movements + e.levels_results + step;
  e.total.integers += e.movements;
  e.total.characters += 7 * e.movements;
  if (!simulating) return;
  e.total.reals += demand.updated_values;
  if (two_point) e.total.reals += demand.work_values;
  e.solver = {.reals = (demand.scaled ? 13 : 11) * e.rows, .integers = 19 * e.rows + 7};
}

void derive_phase_figures(const ArrayDemand& demand, Estimate& e) {
  using namespace zgmemwf;
  const double levels_bytes = 4 * e.levels * real_bytes;
  e.swapped_bytes =
      2 * e.results * real_bytes + levels_bytes + (4 * real_bytes + integer_bytes + 5) * e.columns;
  tmem1 = static_cast<float>(e.total.bytes() + e.solver.bytes() + levels_bytes);
  coeffmem = static_cast<float>(Values{demand.real_values, demand.integer_values}.bytes());
  updatedcoeffmem = dqinc1::pgdsim ? static_cast<float>(real_bytes * demand.updated_values) : 0.0f;
  variablesmem = static_cast<float>(real_bytes * demand.sizes.variables);
  formulasmem = coeffmem + updatedcoeffmem;
  updatemem = formulasmem + variablesmem;
  backsolvemem = coeffmem + variablesmem + dimmvmem + sol1mem + mstsolmem;
  extrapmem = mstsolmem + dimmvmem + vnfgamem;
  lusolvememexcmmnz = static_cast<float>(mstsolmem + e.solver.bytes());
  unshareablezgmem1 = static_cast<float>(tmem1 - updatemem - (extrapmem + sol1mem) -
                                         (e.swapped_bytes + e.solver.bytes()) - submatricesmem);
}

void report_reservations(bool equations, const Routine& routine) {
  if (equations) routine.say("  [This does NOT include memory related to MMNZ,MMNZ1.]");
  routine.say(R"(  [Some of the associated arrays may not have been allocated memory at this\n   point.])");
}

void report_arrays(const ArrayDemand& demand, const Estimate& e, const Routine& routine) {
  using namespace zgmemwf;
  const auto line = [&](std::string_view format, double bytes, double count) {
    routine.say(format, in_megabytes(bytes), static_cast<std::int64_t>(count));
  };
  if (demand.model_report) {
    line(R"(\n  [XMNROWMEM=%r MB (MMNROW=%i).])", (e.subtotals + 1) * real_bytes * e.rows + integer_bytes,
         e.rows);
    line("  [XMNCOLMEM=%r MB (MMNCOL=%i).]",
         (e.subtotals + 2 * integer_bytes + 3 * real_bytes + 6) * e.columns + 1, e.columns);
    line("  [MMLISTMEM=%r MB (MMLIST=%i).]", 4 * (e.columns + 1) * integer_bytes, e.columns + 1);
    line("  [MCOMEM=%r MB (MMCOMP=%i).]", submatricesmem, e.largest);
  }
  if (!dqinc1::pgdsim && !demand.shock_statements) return;
  line("  [XBNCOLMEM=%r MB (MBNCOL=%i).]", 2 * e.results * real_bytes, e.results);
  routine.say("  [XBNCOLMEM was %r MB for Release 8.0.]",
              in_megabytes(((4 * e.subtotals + 17) * real_bytes + 2 * integer_bytes + 28) * e.results));
  line("  [MMSHKMEM=%r MB (MMSHKUSE=%i).]", e.shocks * real_bytes, e.shocks);
  line("  [DIMMVMEM=%r MB (DIMMVUSE=%i).]", dimmvmem, e.movements);
  line("  [VNFGAMEM=%r MB (DVNFGAUSE=%i).]", vnfgamem, e.movements);
  line("  [LEVRESMEM is %r MB (DLEVRESUSE=%i).]", e.levels_results * real_bytes, e.levels_results);
  line("  [SOL1MEM is %r MB (MBNCOL=%i).]", sol1mem, e.results);
  line("  [MSTSOLMEM is %r MB (MBNCOL=%i).]", mstsolmem, e.results);
  line("  [MMLVALMEM is %r MB (TLVAL=%i).]", 4 * e.levels * real_bytes, e.levels);
  routine.say("  [SIMWKMEM is %r MB.]", in_megabytes(e.swapped_bytes));
}

void report_estimate(const ArrayDemand& demand, const Estimate& e, const Routine& routine) {
  using namespace zgmemwf;
  const auto pair = [&](std::string_view format, double first, double second) {
    routine.say(format, in_megabytes(first), in_megabytes(second));
  };
  routine.say(
      R"(\n Memory required for coefficient and sim-related\x\n  arrays (ZGMEM1 part) in this program will be)"
      R"(\x\n   approximately %t MB (megabytes).)",
      amount_text(in_megabytes(tmem1), routine.status()));
  pair(R"(  [This includes %r MB for the Coefficients and\x\n   %r MB for the Updated Coefficients.])",
       coeffmem, updatedcoeffmem);
  // Doubled, as for every caller of this program (caller code "zg"); only the interpreter ("dq") would not.
  if (dqinc1::pgdsim)
    routine.say("  [It also includes %r MB for the Variables.]", in_megabytes(2.0 * variablesmem));
  report_reservations(demand.equations, routine);
  report_arrays(demand, e, routine);
  pair("  [FormulasMem is %r MB, LUSolveMemExcMMNZ is %r MB.]", formulasmem, lusolvememexcmmnz);
  pair("  [BacksolveMem is %r MB, UpdateMem is %r MB.]", backsolvemem, updatemem);
  pair("  [ExtrapMem is %r MB, UnShareableZGMem1 is %r MB.]", extrapmem, unshareablezgmem1);
  pair("  [SubmatricesMem is %r MB, Sim1Mem is %r MB.]", submatricesmem, e.swapped_bytes);
}

Values count_tables(bool equations, const AxsStart& model, const ExtraStatementCounts& extras) {
  using namespace dqinc1;
  // The model's own counts: those of the tables have been raised by the extra statements already, when they
  // were parsed at start-up, and adding the extra counts to them would count each extra statement twice.
  const double groups = model.numig + extras.nexig;
  const double sets = model.numst + extras.nexst;
  const double subsets = model.numss + extras.nexss;
  const double writes = model.numwr + extras.nexwr;
  const double files = model.numfl + extras.nexfl + 3;
  Values tables;
  tables.characters = 3 * groups + 104 * sets + 96.0 * numcs + 4 * writes + 72.0 * numrd + 1231 * files;
  tables.integers = groups + model.variable_coefficients + model.group_coefficients + 8 * sets + 4 * subsets +
                    16.0 * numcs + ncsstn + writes + 10.0 * numrd + 2 * files;
  if (equations) {
    tables.characters += 114.0 * numvc + 102.0 * numeq + 31.0 * numcvc;
    tables.integers += 14.0 * numvc + nvcstn + 4.0 * numeq + neqstn + 7.0 * numcvc;
  }
  if (pgdsim) {
    tables.characters += 29.0 * numbvc;
    tables.integers += 3.0 * numbvc + model.condensed_arguments + model.backsolved_arguments;
  }
  // The tables of the interpreter (caller code "dq") are not counted: this program is never the interpreter.
  // So the maxima of its stacks (`dqinc1::mxdqrs`, and the `mxgsis`, `mxgslg`, `mxgsop`, `mxgsin` and
  // `mxgsic` that dqinc1 keeps as mxdqis, mxdqlg, mxdqop, mxdqin and mxdqic) are not read here.
  return tables;
}

void report_tables(bool equations, float bytes, const Routine& routine) {
  const bool large = bytes > 999999.0f;
  // The unit belongs to the literal that follows the figure, so that a wrapped line keeps it whole.
  const std::string_view amount =
      large ? R"(\n  (the ZGMEM2 part) in this program will be approximately %s MB (megabytes).)"
            : R"(\n  (the ZGMEM2 part) in this program will be approximately %s KB (kilobytes).)";
  routine.say(concat(R"(\n Memory required for arrays whose size is \n%s\x)", amount),
              "   determined by the Zuvel file and condensation",
              amount_text(large ? in_megabytes(bytes) : bytes / 1024, routine.status()));
  report_reservations(equations, routine);
}

}  // namespace

// No caller code is taken, so "E-Unexpected CALLER" cannot arise: this program is the only caller, and it
// counts as "zg".
void zgmem1(const ArrayDemand& demand, Status& status) {
  const Routine routine("ZGMEM1", status);
  Estimate estimate;
  estimate.rows = demand.sizes.rows;
  estimate.columns = demand.sizes.columns;
  estimate.largest = demand.sizes.largest_variable;
  estimate.results = demand.sizes.results + 1.0;
  estimate.subtotals = dqinc5::mmsbt;
  estimate.levels = dqinc5::tlval;
  estimate.total = {demand.real_values, demand.integer_values};
  if (demand.model_report) count_system_arrays(estimate);
  if (dqinc1::pgdsim || demand.shock_statements) count_simulation_arrays(demand, estimate);
  derive_phase_figures(demand, estimate);
  // The texts of the report are strings: a lack of memory for one is this routine's allocation failure.
  if (zgdebg::debg(96)) with_work_arrays(routine, [&] { report_estimate(demand, estimate, routine); });
  routine.trace();
}

// As zgmem1, it takes no caller code to check.
void zgmem2(bool equations, const AxsStart& model, const ExtraStatementCounts& extras, Status& status) {
  const Routine routine("ZGMEM2", status);
  const float bytes = zgmemwf::tmem2 = static_cast<float>(count_tables(equations, model, extras).bytes());
  if (!zgdebg::debg(96)) return;
  // The texts of the report are strings: a lack of memory for one is this routine's allocation failure.
  with_work_arrays(routine, [&] { report_tables(equations, bytes, routine); });
  routine.trace();
}

}  // namespace yarv
