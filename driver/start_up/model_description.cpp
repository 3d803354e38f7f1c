// Filling the run's tables from the Auxiliary files and from the extra statements of the Command file.
#include <exception>

#include "driver/internal/position.h"
#include "driver/internal/shared_steps.h"
#include "extra/extra.h"
#include "frame/common/cpch2.h"
#include "frame/common/cplog8.h"
#include "frame/common/mslave.h"
#include "frame/common/zglg1.h"
#include "frame/common/zgslc1.h"
#include "frame/common/zgsubt1.h"
#include "frame/common/zgtpri.h"
#include "frame/common/zgtpsi.h"
#include "frame/common/zgun1.h"

namespace yarv::driver {
namespace {

// What the Auxiliary files must have been written with.
constexpr int statement_file_version = 62;
constexpr std::string_view generation_time = "at 17:30:36 on 16-MAR-2017";

void allocate_tables(Run& run) {
  YARV_CALL(run.model.axs = zgraxs(zgun1.axsun, statement_file_version, run.approximate_run, errmes));
  if (dqinc1::numeq == 0 || dqinc1::numvc == 0) {
    run.options.closure_information_file.wanted = false;
    run.options.svi_file.wanted = false;
    run.options.condensation_information_file.wanted = false;
  }
  YARV_TRY(allocate_model_tables(run.model.axs, run.model.extra_counts, Routine(trace_name, errmes)));
  if (errmes.failed()) stop_as_traced(run);
  check(run);
  YARV_CALL(zgiafs());
  zgslc1.open = zgslc1.complete = false;
}

void check_auxiliary_files(Run& run) {
  // Two descriptions of the check of creation times disagree on what it is given: one has the program kind
  // and the Table file's name, the other the Statement file's creation text. We follow the second: the check
  // compares creation texts, which the name does not give, and this program is always the generated one, so a
  // kind would tell it nothing.
  if (!debg(26)) YARV_CALL(zgcaxd(run.model.axs.created, zgun1.axtun, generation_time, errmes));
  YARV_CALL(zgcgrn(zgun1.axtun, errmes));
  // The run's own check of the build flags: its trace line is the program's.
  YARV_TRY(check_program_switches(run.model.axs.switches, zgtpri.runtss, Routine(trace_name, errmes)));
  if (errmes.failed()) stop_as_traced(run);
  check(run);
  // No switch for the update after the extrapolation is made from the build flags: the end of a subinterval
  // decides on that update from the run's extrapolation and final-updates switches, and nothing else asks.
  dqinc1::zdzval = dqinc1::ndzval = 0.0f;
  zgpf1.stop_after_closure = false;
  dqinc1::scshm = false;
}

void read_tables(Run& run) {
  const AxsStart& axs = run.model.axs;
  // The update and mapping tables are read by the run itself: their trace line is the program's.
  YARV_TRY(read_update_tables(zgun1.axtun, Routine(trace_name, errmes)));
  if (errmes.failed()) stop_as_traced(run);
  check(run);
  YARV_CALL(run.model.nucs = zgrxt1(zgun1.axtun, axs, errmes).nucs);
  YARV_TRY(read_mapping_tables(zgun1.axtun, Routine(trace_name, errmes)));
  if (errmes.failed()) stop_as_traced(run);
  check(run);
  if (axs.switches.linear_system || axs.switches.complementarities_only) {
    YARV_CALL(zgrxt2(zgun1.axtun, axs, errmes));
  }
  // No work stack of index values is allocated (zgaiinsvsk with "p" and 1): nothing in the program uses one.
  if (dqcomp::numcp > 0) YARV_CALL(zgcpbt(run.options.command_file_used, errmes));
  // The updated-coefficient memory is not tested against the updated values' work start (incpar, "DUCMEM"):
  // that test is for a program whose sets are fixed when it is built, and this one finds them at run time
  // (zgtpri.runtss is set at start-up in every run); its preliminary pass sizes that memory (allucm).
}

// The row after the last file stands for the extra file, and moves down when files are added.
void mark_added_files(int model_files) {
  if (dqinc5::numfl == model_files) return;
  dqinc5::fludst(dqinc5::numfl + 1) = dqinc5::fludst(model_files + 1);
  for (int file = model_files + 1; file <= dqinc5::numfl; ++file) dqinc5::fludst(file) = 'n';
}

// The temporary element file lives from zgrfe to zgtem; the way out does not know it, so a run that stops in
// between (an error, a stop signal, or a lack of memory, which comes as an exception) deletes it first.
void delete_element_file(Run& run, int eltun) {
  Status scratch;
  YARV_TRY(clfile(eltun, "delete", scratch));
}

void check_with_element_file(Run& run, int eltun) {
  if (errmes.failed() || stop_signal_pending()) delete_element_file(run, eltun);
  check(run);
}

// Returns the number of displays, the model's own included.
int add_extra_statements(Run& run, int eltun) {
  const AxsStart& axs = run.model.axs;
  int numds = axs.numds;
  zglg1.exs_open = false;
  if (run.options.command_file_used) {
    YARV_TRY(run.model.extra_instructions = zgpeac(axs.switches.switch17, numds, eltun, errmes));
    check_with_element_file(run, eltun);
  }
  zgtpsi.nssmp = dqinc5::ssmpst(dqinc5::numss + 1) - 1;
  mark_added_files(axs.numfl);
  if (debg(81)) {
    using namespace dqinc5;
    Routine(trace_name, errmes)
        .say(R"(\n [NUMST=%i, MMNST=%i] [NUMSS=%i, MMNSS=%i] [NUMIG=%i, MMNIG=%i])"
             R"( [NUMFL=%i, MMNFL=%i] [NUMWR=%i, MMNWR=%i] [NUMTR=%i, MMNTR=%i]\n)",
             numst, mmnst, numss, mmnss, numig, mmnig, numfl, mmnfl, numwr, mmnwr, numtr, mmntr);
    check_with_element_file(run, eltun);
  }
  return numds;
}

// The solution of an approximate complementarity run can be kept as one more subtotal.
void count_subtotal_columns(Run& run) {
  const char choice = run.options.complementarity.approximate_as_subtotal;
  cpch2.approx_subtotal = ' ';
  if (run.approximate_run && cplog8.subtotals_on_approximate_run && choice != 'n') {
    cpch2.approx_subtotal = choice;
    if (choice == ' ' && dqinc5::nsubto > 0) {
      cpch2.approx_subtotal = 'f';
      say(run, R"(\n (Approximate solution will be first subtotal.))");
    }
  }
  if (cpch2.approx_subtotal != ' ') ++dqinc5::nsubto;
  if (mslave::isslave && dqcomp::numcp > 0) dqinc5::nsubto = 0;
  dqinc5::mmsbt = zgsubt1.nsubtoac = dqinc5::nsubto;
}

}  // namespace

void read_model_description(Run& run) {
  allocate_tables(run);
  set_header_echo(run, false);
  check_auxiliary_files(run);
  read_tables(run);
  int eltun = 0;
  YARV_TRY(eltun = zgrfe(zgun1.axtun, errmes));
  if (errmes.failed()) check(run);  // no element file was made
  check_with_element_file(run, eltun);
  int numds = 0;
  try {
    qvseha("on", errmes);
    check_with_element_file(run, eltun);
    // Nor is the real coefficient memory tested against each coefficient's size and start (incpar, "DRCMEM"):
    // the preliminary pass (zgprei.dopre, set at start-up in every run) sizes that memory (allrcm).
    numds = add_extra_statements(run, eltun);
  } catch (const std::exception&) {
    // With the status clean the way out has not begun, and so has not deleted the file already.
    if (!errmes.failed()) delete_element_file(run, eltun);
    throw;
  }
  YARV_CALL(zgtem(eltun, errmes));

  YARV_CALL(run.actions = zgpop(run.model.axs, run.options, numds, run.approximate_run, errmes));
  YARV_CALL(zgmels());
  if (run.options.command_file_used && run.model.axs.switches.simulates) {
    YARV_CALL(run.model.statements = zgclos());
    YARV_CALL(dqinc5::nsubto = zgcsbt(run.options.command_file_used, simulating(), errmes));
  }
  count_subtotal_columns(run);
}

}  // namespace yarv::driver
