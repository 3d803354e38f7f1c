// The statements on how the equations of each step are solved.
#include "cmdfile/options/statement_groups.h"
#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"
#include "frame/common/newtl.h"
#include "frame/common/newtr.h"
#include "frame/common/newtrptlog.h"
#include "frame/common/zg48or.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgmkow.h"
#include "frame/common/zgpf1.h"

namespace yarv::option_statements {

void read_step_solving(RunOptions& options, StepwiseRoutine& routine) {
  Status& status = routine.status;
  yes_no_inverted("NRP", zgpf1.reuse_pivots, "Not reusing pivots", "Reusing pivots", status);
  yes_no_inverted("NWE", zgpf1.warn_equations, "Not warning how well equations are solved",
                  "Warning how well equations are solved", status);
  yes_no_inverted("IZ1", options.keep_zeros_step1, "Ignoring zero coefficients on step 1",
                  "Not ignoring zero coefficients on step 1", status);
  yes_no("KZ2", options.keep_zeros_later_steps, "Keeping zero coefficients on steps 2,3 etc",
         "Not keeping zero coefficients on steps 2,3 etc", status);
}

void read_solver_choice(RunOptions& options, StepwiseRoutine& routine) {
  yes_no_inverted("M28", options.use_ma48, "Using MA28 routines (rather than MA48)",
                  "Using MA48 routines (rather than MA28)", routine.status);
  yes_no("NWT", newtl.nwt_statement, "Using Newtons method", "Not using Newtons method", routine.status);
  // Taken up only when no statement so far has failed, whether the switch was set by the statement or before.
  // One description of NWT has it set word 2 of newtl (the menu's option) too. It is left alone: word 2 is
  // only ever read together with word 3, so setting it would change nothing.
  if (routine.ok() && newtl.nwt_statement) newtrptlog.at_start = newtl.ask_each_step = options.newton = true;
}

void read_newton_reports(StepwiseRoutine& routine) {
  if (const std::optional<float> error = real_value("report newton min_error =", routine.status)) {
    newtr.min_error = *error;
    newtrptlog.at_start = true;
    routine.say("(Will only report equations where %t exceeds %r.)", "Newton residual", *error);
  }

  // Each letter sets the stages it names, the start always among them ("n" clears them all); the stages that
  // it does not name keep what they held.
  int level = 0;
  if (!choose("report newton errors =", level,
              {{'i', 1, "(Report Newton errors at the start)"},
               {'f', 2, "(Report Newton errors after the simulation)"},
               {'s', 3, "(Report Newton errors after each subinterval)"},
               {'a', 4, "(Report Newton errors at all stages)"},
               {'n', 0, "(Do not report Newton errors)"}},
              routine)) {
    return;
  }
  if (level == 0) {
    newtrptlog.at_start = newtrptlog.after_subinterval = newtrptlog.after_simulation =
        newtrptlog.at_all_stages = false;
    return;
  }
  newtrptlog.at_start = true;
  if (level >= 2) newtrptlog.after_simulation = true;
  if (level >= 3) newtrptlog.after_subinterval = true;
  if (level >= 4) newtrptlog.at_all_stages = true;
}

void read_memory_sharing(const OptionContext& context, StepwiseRoutine& routine) {
  if (!routine.ok()) return;
  bool yes = false, no = false, without_coefficients = false;
  // Every share_memory statement is read, however many there are: a "no" after many "yes" statements is
  // still the contradiction that is refused, and none is left unread.
  while (const int statement = cmgnck("share_memory")) {
    // The word after the keyword is the choice, or the word after that when it is "="; in
    // "share_memory nz = yes ;" the choice is "nz", which changes nothing.
    const std::vector<std::string_view> words = words_of(statement_text(statement));
    const std::size_t at = words.size() > 2 && words[1] == "=" ? 2 : 1;
    if (at + 1 >= words.size()) continue;  // nothing before the ";"
    const std::string_view choice = words[at].substr(0, 20);
    yes |= icceq2(choice, "yes");
    no |= icceq2(choice, "no");
    without_coefficients |= icceq2(choice, "no_coeff");
  }
  if (!yes) return;
  if (no) {
    return routine.refuse("E-Problem with share_memory statements",
                          R"(\%\% Statements "%t" and "%t" not both allowed.)", "share_memory yes ;",
                          "share_memory no ;");
  }
  zgmemwf::nzshm = true;
  zgmemwf::csshm |= context.coefficient_sharing_offered && !without_coefficients;
  routine.say(zgmemwf::csshm ? " [Sharing memory.]" : " [Sharing memory, but coefficients do not.]");
}

void read_ma48_settings(RunOptions& options, StepwiseRoutine& routine) {
  Status& status = routine.status;
  yes_no("Markowitz pivots in MA48", zgmkow.markowitz, "Will select Markowitz pivots in MA48",
         "Will not select Markowitz pivots in MA48", status);
  yes_no("ma48 use_original", zg48or.use_original, "Will use original version of MA48 routines",
         "Will not use original version of MA48 routines", status);

  const bool compression_chosen = choose("ma48 compress =", qvbas1::compressma48a,
                                         {{'y', "yes", "(Will do compressions in MA48A.)"},
                                          {'f', "few", "(Will do only a FEW compressions in MA48A.)"},
                                          {'n', "no", "(Will NOT do compressions in MA48A.)"}},
                                         routine);
  if (!compression_chosen && zgmemwf::nzshm && routine.ok()) {
    qvbas1::compressma48a = "yes";
    routine.say("(Will do compressions in MA48A %t.)", "since are sharing memory");
  }

  const bool growth_chosen = choose("ma48 increase_mmnz =", qvbas1::increasemmnzratema48,
                                    {{'s', "slow", "(Will increase MMNZ slowly in MA48.)"},
                                     {'m', "medium", "(Will increase MMNZ at a medium rate in MA48.)"},
                                     {'f', "fast", "(Will increase MMNZ fast in MA48.)"},
                                     {'v', "veryfast", "(Will increase MMNZ very fast in MA48.)"}},
                                    routine);
  if (!growth_chosen && zgmemwf::nzshm && routine.ok()) {
    qvbas1::increasemmnzratema48 = "medium";
    routine.say("(Will increase MMNZ at a medium rate in MA48 %t.)", "since are sharing memory");
  }

  yes_no("LU decompose transpose", options.transpose, "Will LU decompose transpose of LHS Matrix",
         "Will LU decompose the usual LHS Matrix (not its transpose)", status);
}

void read_pivot_changes(RunOptions& options, StepwiseRoutine& routine) {
  choose(
      "pivots modify MA48", options.pivots_modify,
      {{'n', "no", R"(\n (Will not modify pivots for MA48.))"},
       {'a', "above",
        R"(\n (Will modify pivots for MA48\n   only if all new entries are above diagonal in permuted LHS.))"},
       {'y', "yes",
        R"(\n (Will modify pivots for MA48\n   if all new entries are above or in diagonal in permuted LHS.))"}},
      routine);
  choose("pivots keep adding MA48", options.pivots_keep_adding,
         {{'n', "no", R"(\n (Will NOT keep adding to pivot set for MA48.))"},
          {'y', "yes", R"(\n (Will keep adding to pivot set for MA48.))"}},
         routine);
}

}  // namespace yarv::option_statements
