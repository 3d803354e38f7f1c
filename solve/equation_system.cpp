// Completing the equation system of a pass (counts, levels information, the column sort) and solving it.
#include <algorithm>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "frame/common/cplog1.h"
#include "frame/common/cplog2.h"
#include "frame/common/delnewtl.h"
#include "frame/common/e2wk.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/nwnz.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmnz.h"
#include "frame/common/zgnzbg.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgrcw1.h"
#include "frame/common/zgun1.h"
#include "modeldesc/modeldesc.h"
#include "solve/internal/column_sort.h"
#include "solve/internal/lhs_in_memory.h"
#include "solve/internal/newton_errors.h"
#include "solve/internal/step_solver.h"
#include "solve/solve.h"

namespace yarv {
namespace {

constexpr std::string_view kLevelsLongName = "Info about levels value of variables lv=levels var, ol=ORIG_LEV";

// The 80-character levels text of each variable, and the longest trimmed length.
bool levels_texts(const Routine& routine, std::vector<std::string>& texts, int& longest) {
  // The blank text that each string starts as takes the heap as well: it is made under the same guard.
  bool made = false;
  with_work_arrays(routine,
                   [&] { made = make_work_vector(routine, texts, dqinc1::numvc, std::string(80, ' ')); });
  if (!made) return false;
  // At least 1, the shortest length the writer takes: every text holds its tag, so only a model without
  // variables would have no longer one.
  longest = 1;
  for (int v = 1; v <= dqinc1::numvc; ++v) {
    const int level = dqinc1::vclev(v);
    // Views of the tables' own texts: building a string takes nothing from the heap but the buffer above.
    std::string_view tag;
    std::string_view text;
    if (level > 0) {
      text = dqinc1::csnam(level).view();
      tag = dqinc1::csdif(level) == v ? "lv" : "ol";
    } else if (level == 0) {
      tag = "ln";
    } else if (level == -1) {
      text = dqinc1::vclevc(v).view();
      tag = "ol";
    } else {
      // The reader of the Auxiliary Table file has bounded the levels numbers to -1..NUMCS.
      routine.internal_error("E-Unexpected VCLEV value");
      return false;
    }
    std::string& line = texts[static_cast<std::size_t>(v - 1)];
    line.replace(1, 2, tag);
    const std::string_view name = dqinc1::vcnam(v).view();
    line.replace(4, std::min<std::size_t>(15, name.size()), name.substr(0, 15));
    line.replace(20, std::min<std::size_t>(60, text.size()), text.substr(0, 60));
    longest = std::max(longest, static_cast<int>(trimmed(line).size()));
  }
  return true;
}

// On the Solution file for every variable; on a new Equations file for the condensed ones, in their order.
void write_levels_information(const Routine& routine, bool on_solution_file, bool on_equations_file) {
  std::vector<std::string> texts;
  int longest = 0;
  if (!levels_texts(routine, texts, longest)) return;
  if (on_solution_file) {
    // Two descriptions of the Solution file disagree on VCLE: its layout leaves it out, the building of the
    // equations writes it there once per run, after the variable information. That is followed: the levels
    // information of every variable belongs with the variables the file describes.
    TextArray array;
    if (!array.try_assign(texts, 80)) return fail_allocation(routine);
    putcv(zgun1.slnun, "VCLE", array, 1, dqinc1::numvc, longest, kLevelsLongName, routine.status());
    if (routine.failed()) return;
  }
  if (on_equations_file) {
    if (dqinc1::numcvc < dqinc1::numvc) {
      int kept = 0;
      for (int v = 1; v <= dqinc1::numvc; ++v) {
        if (dqinc1::vcstat(v) == 'c') texts[static_cast<std::size_t>(kept++)] = texts[static_cast<std::size_t>(v - 1)];
      }
    }
    TextArray array;
    if (!array.try_assign(texts, 80)) return fail_allocation(routine);
    putcv(zgun1.eqsun, "VCLE", array, 1, dqinc1::numcvc, longest, kLevelsLongName, routine.status());
  }
  routine.trace();
}

// The first pass of the run, unless the approximate run of a simulation with complementarities wrote the file
// already (the accurate run that follows starts afresh; writing the file again there stopped such a run with an
// internal error).
bool first_pass_for_equations_file(const PassContext& context, const SimulationSetup& setup) {
  return setup.new_equations_file && !zglg1.equations_complete && !cplog1.accurate_run &&
         // The file is written once in a run: not again at the first pass of a later multi-step calculation,
         // nor once the file is complete. An attempt count of 0 is a run that has begun no subinterval yet.
         std::max(context.kattmp, 1) == 1 && context.kpass == 1 && zgpf1.kmstsl <= 1 && nwnz.allocations == 1 &&
         !cplog2.redo_step;
}

}  // namespace

bool equations_file_before_step(const PassContext& context, const SimulationSetup& setup) {
  // Not in a run that stops before its step is solved, which writes no Equations file.
  const bool solves = !zgpf1.stop_after_closure && trimmed(dqinc1::method.view()) != "path";
  return dqinc1::fmrhsc && dqinc1::pgdsim && dqinc1::docbc && solves && zglg1.equations_open &&
         first_pass_for_equations_file(context, setup);
}

void zgeqf(const StepState& step, const RunOptions& options, Status& status) {
  const Routine routine("ZGEQF", status);
  // An Equations file holds the whole matrix, each entry in its own column: a store whose entries were
  // sorted into left- and right-hand side by the closure (FMRHSC) is no such matrix.
  if (dqinc1::fmrhsc) return routine.internal_error("E-Equations file from a store sorted by closure");
  write_levels_information(routine, false, true);
  if (status.failed()) return;
  // Only the entries into memory: the room of the factors is the step's own business.
  zgcmnz({.simulating = false, .save_equations = true, .using_ma48 = options.use_ma48,
          .cpu_report = zgpf1.report_cpu, .totrow = dqinc1::totrow, .report_memory = step.report_memory},
         status);
  if (routine.failed()) return;
  // As in the step below: the writer comes from above, through the step, and a step without one is a fault of
  // the caller.
  if (!step.write_equations_file) return routine.internal_error("E-No writer of the Equations file");
  step.write_equations_file(status);
  routine.trace();
}

void zgeqb(const PassContext& context, StepState& step, const RunOptions& options, const SimulationSetup& setup,
           Status& status) {
  const Routine routine("ZGEQB", status);
  zgtzz1("zg", zgmnz::mmnz1, zgmnz::mmnz, status);
  if (routine.failed()) return;
  dqinc1::scshm = false;
  const QuietHeaders quiet;

  int condensed = 0;
  int backsolved = 0;
  for (int v = 1; v <= dqinc1::numvc; ++v) {
    if (dqinc1::vcstat(v) == 'c') ++condensed;
    if (dqinc1::vcstat(v) == 'c' || dqinc1::vcstat(v) == 'b') ++backsolved;
  }
  if (condensed != dqinc1::numcvc || backsolved != dqinc1::numbvc) {
    return routine.internal_error("E-NUMCVC/NUMBVC problem");
  }
  const StepRequest request{.use48 = options.use_ma48,
                            .scale_equations = step.lu_file_scaling.value_or(setup.scale_equations),
                            .redo_subinterval = step.reuse_first_step,
                            .transpose = options.transpose,
                            .keep_adding_option = options.pivots_keep_adding,
                            .modify_option = options.pivots_modify};
  if (trimmed(dqinc1::method.view()) == "path" || !dqinc1::docbc) {
    zgsim(context, step, request, status);
    return routine.trace();
  }

  const float start = qvcpu();
  const bool save_equations = setup.new_equations_file;
  // Unless zgeqf wrote it before the step's own equations were built.
  const bool equations_file_now = first_pass_for_equations_file(context, setup);
  if (zgmemwf::nzshm && save_equations) {
    if (dqinc1::pgdsim) return routine.internal_error("E-NZSHM,SVEF,PGDSIM problem");
    dqinc5::zgwdsimwk(dqinc1::totcol, false, status);
    if (routine.failed()) return;
  }
  // As for the Equations file, an attempt count of 0 is a run that has begun no subinterval yet, whose pass is
  // the first of the run.
  const bool first_of_run = std::max(context.kattmp, 1) == 1 && context.kpass == 1 && nwnz.allocations == 1 &&
                            !cplog2.redo_step;
  // The accurate run that follows an approximate complementarity run starts afresh, but the approximate
  // run has already written the levels information.
  const bool approximate_run_wrote = cplog1.accurate_run;
  // The Solution file is open whenever the run simulates and the Equations file whenever it is saved (a write of
  // it that failed has closed it and ended the run), so the open flags change nothing in a run: they only keep the
  // levels information from a unit that holds no file.
  const bool levels_on_solution = first_of_run && !approximate_run_wrote && dqinc1::pgdsim && zglg1.solution_open;
  const bool levels_on_equations = equations_file_now && zglg1.equations_open;
  // The texts are built only for a file that receives them: the one check made while building them, of the
  // levels numbers, cannot fail on the tables that the reader of the Auxiliary Table file has bounded.
  if (levels_on_solution || levels_on_equations) {
    write_levels_information(routine, levels_on_solution, levels_on_equations);
    if (status.failed()) return;
  }

  // ---- all entries of the pass in the store, with the room of the factorisation ----
  zgcmnz({.simulating = dqinc1::pgdsim, .save_equations = save_equations, .using_ma48 = options.use_ma48,
          .cpu_report = zgpf1.report_cpu, .totrow = dqinc1::totrow, .report_memory = step.report_memory},
         status);
  if (routine.failed()) return;
  if (zgmemwf::nzshm) {
    zgnzbg.mmnz = std::max(zgnzbg.mmnz, zgmnz::mmnz);
    zgnzbg.mmnz1 = std::max(zgnzbg.mmnz1, zgmnz::mmnz1);
    zgnzbg.mmnz2 = std::max(zgnzbg.mmnz2, zgmnz::mmnz2);
  }
  if (equations_file_now) {
    // The writer of the Equations file comes from above, through the step: a step without one is a fault of
    // the caller. It sorts the store into column order and sets the column pointers as it writes the matrix.
    // It is handed no work vector of rows: it sorts the store in place through the column pointers, and its
    // check of the rows counts them in work lists of its own.
    if (!step.write_equations_file) return routine.internal_error("E-No writer of the Equations file");
    step.write_equations_file(status);
    if (routine.failed()) return;
  } else if (!dqinc1::fmrhsc) {
    mc20a(dqinc1::totcol, zgmnz::eqnz, status);
    if (routine.failed()) return;
  }
  if (!dqinc1::fmrhsc && zgpf1.report_cpu) {
    // The line is made on the heap: memory refused for it is this routine's allocation failure, with its trace.
    const float seconds = qvcpu() - start;
    with_work_arrays(routine, [&] { routine.say("[CPU for organising equations is %r seconds.]", seconds); });
    if (routine.failed()) return;
  }
  if (delnewtl.report_errors || (options.newton && !dqinc1::pgdsim)) {
    // A step whose kind was never set (blank) is a usual step.
    zgrele(step.newton.mode == ' ' ? 'u' : step.newton.mode, status);
    if (routine.failed()) return;
  }
  if (!dqinc1::pgdsim || newtrptlog.final_report_pass || zgpf1.stop_after_closure) return;
  zgsim(context, step, request, status);
  routine.trace();
}

}  // namespace yarv
