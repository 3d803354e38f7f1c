#include "cmdfile/options/statement_groups.h"
#include "frame/common/orsng.h"
#include "frame/common/zgpf1.h"

namespace yarv {

namespace {

// The order is that of the lines in the LOG, and some statements depend on earlier ones: "assertions" on NAS,
// the Newton reports on NWT, the MA48 defaults on memory sharing.
void apply_statements(RunOptions& options, const OptionContext& context, StepwiseRoutine& routine) {
  using namespace option_statements;
  Status& status = routine.status;
  // No caller code is taken, so "E-Unexpected CALLER" cannot arise: this program's start-up is the only caller,
  // and the other program that could share these statements is not built. The root of the Command file is
  // asked for where a file name needs it: the root is a part of the Command file's name, so asking takes no
  // memory and cannot fail, and where it is asked cannot be seen.
  read_log_file(options, context, routine);
  read_simulation_choice(options, routine);
  yes_no_inverted("NIR", zgpf1.iterative_refinement, "Not doing iterative refinement of solutions",
                  "Doing iterative refinement of solutions", status);
  read_reporting(options, routine);
  read_step_solving(options, routine);
  read_terminal_writes(options, routine);
  read_omitted_actions(options, routine);
  if (const auto figures = integer_value("RQF =", status)) {
    options.reqf = *figures;
    routine.say(R"(\n (Requiring %i figures accuracy.))", *figures);
  }
  read_display_layout(options, routine);
  read_solver_choice(options, routine);
  yes_no("SUI", options.save_updated_initial_data, "Saving updated formula(initial) data",
         "Not saving updated formula(initial) data", status);
  read_newton_reports(routine);
  read_result_choices(options, routine);
  read_information_files(options, routine);
  read_check_on_read(routine);
  read_duplicate_headers(routine);
  yes_no("randomize", options.randomize, "Randomizing at the start", "Not randomizing at the start", status);
  // One summary of these statements has the letter t set the strict switch; the statement's own description and
  // its prototype ("Zuvel|flexible") take z and f, which is followed: the check of the Command file refuses any
  // other word before this routine runs.
  choose("set elements read style =", options.strict_element_names,
         {{'z', true, "(Will check set elements read using Zuvel style syntax.)"},
          {'f', false, "(Will check set elements read using flexible style syntax.)"}},
         routine);
  read_complementarity(options.complementarity, routine);
  yes_no("auto_shocks", options.auto_shocks, "Will appply any automatic shocks",
         "Will not appply any automatic shocks", status);
  yes_no("structurally singular solve modified equations", orsng.allowed,
         "Will solve modified equations if structurally singular",
         "Will not solve modified equations if structurally singular", status);
  read_coefficient_initialisation(routine);
  read_memory_sharing(context, routine);
  read_ma48_settings(options, routine);
  choose("arithmetic problems", qvbas1::arithmeticproblemfatal,
         {{'f', true, R"(\n (Arithmetic problems will be fatal.))"},
          {'w', false, R"(\n (Arithmetic problems will not be fatal.))"}},
         routine);
  yes_no_inverted("postsim", options.no_postsim, "Will do postsim processing",
                  "Will NOT do postsim processing", status);
  read_sparse_headers(routine);
  read_servants(context, routine);
  read_pivot_changes(options, routine);
  read_version2_headers(routine);
}

}  // namespace

void zgopcf(RunOptions& options, const OptionContext& context, Status& status) {
  StepwiseRoutine routine("ZGOPCF", status);
  // The phrases looked for, the values found and the file names made from them are texts of their own: a lack
  // of memory for one is this routine's allocation failure, and the statements after it are not applied.
  routine.with_work_arrays([&] { apply_statements(options, context, routine); });
}

}  // namespace yarv
