// The options menu with which a run begins.
#include <algorithm>

#include "cmdfile/basic_options.h"
#include "cmdfile/menus/help_pages.h"
#include "cmdfile/menus/menu_dialogue.h"
#include "frame/common/zgchel.h"
#include "frame/common/zgdspi.h"
#include "frame/common/zgdspl.h"
#include "frame/common/zgpf1.h"

namespace yarv {

namespace {

class OptionsMenu {
 public:
  OptionsMenu(RunOptions& options, std::string_view program_identification, StepwiseRoutine& routine)
      : options_(options), program_identification_(program_identification), routine_(routine) {
    basic_.stored_input_mode = qvbas1::sticml ? 'u' : 'n';
    basic_.log = qvbas1::logcml || qvbas1::loncml;
    // A LOG named on the command line is opened only once the files that the run reads are known, so that it
    // never replaces one of them; until then the temporary LOG stands in for it, and the flag stays set.
    basic_.temporary_log = true;
  }

  void run() {
    show_screen();
    if (qvbas1::cmfcml) {
      basic_.bat = true;
      qvsrec(false);
      if (!open_command_file()) routine_.fail("E-Unable to open Command file");
    }
    while (routine_.ok() && !options_.command_file_used && take_answer()) {
    }
    options_.temporary_log = basic_.temporary_log;
    options_.keep_temporary_log = basic_.keep_temporary_log;
    // The settings of NWE and M28 and those of the extra options screen are not left for the end of the menu:
    // each choice writes its word at once, as the screens show them from there, and a menu that fails ends
    // the run, so nothing reads those words before the end of the menu would have written them.
    routine_.call(qvsbop, basic_.bat, basic_.bpr);
  }

 private:
  void show_screen() { routine_.call(zgdop, options_, basic_, check_on_read_changed_); }

  // False when the user has finished.
  bool take_answer() {
    using Kind = MenuAnswer::Kind;
    const MenuAnswer answer = read_menu_answer("Your selection >", routine_);
    if (answer.kind == Kind::redisplay) {
      show_screen();
    } else if (answer.kind == Kind::help && answer.text.starts_with("cr")) {
      // Two routines disagree here: the menu takes every help answer that begins "?cr" as "?cr", the help
      // pages would answer "?crn" with " Either 'crn' is not an option or help is not available yet.". We
      // follow the menu, which reads the answer: the check-on-read information is the help there is for
      // CRN, CRW and CRF.
      explain_check_on_read();
    } else if (answer.kind == Kind::help) {
      routine_.call(zghop, answer.text);
    } else if (answer.kind == Kind::choice) {
      const std::string reply = carry_out(answer.text, answer.select);
      if (!reply.empty()) routine_.say("%t", reply);
    }
    return answer.kind != Kind::finish;
  }

  // Returns the reply to the user, if there is one.
  std::string carry_out(std::string_view code, bool select) {
    if (qvbop(code)) return routine_.call(qvpbop, select ? '+' : '-', code, basic_, program_identification_);
    if (const std::string_view reply = set_switch(code, select); !reply.empty()) return std::string(reply);
    if (code == "eaa") {
      options_.echo = select ? 'y' : 'n';
      return select ? "Echoing all activity" : "Not echoing all activity";
    }
    if (code == "cmf" && !select) return "Not taking inputs from a Command file";
    if (code == "cmf") return open_command_file() ? "" : "Unable to open command file";
    if (code == "rqf") return set_required_figures(select);
    if (code == "ssi") return set_subintervals(select);
    if (code == "crn" || code == "crw" || code == "crf") return set_check_on_read(code, select);
    if (code == "deb" && select) {
      routine_.call(qvdbsl);
      return "Debug options selected";
    }
    carry_out_without_reply(code, select);
    return {};
  }

  void carry_out_without_reply(std::string_view code, bool select) {
    if (code == "cr" && select) {
      explain_check_on_read();
    } else if (code == "dto") {
      routine_.call(zgcxo1, options_, display_changes_, basic_);
      show_screen();
    } else if (code == "nax") {
      routine_.fail("E-Option NAX no longer supported");
    } else if (code == "nsc" || code == "nse") {
      routine_.refuse("E-Options NSC/NSE no longer available",
                      R"(\n \%\% The options NSC and NSE are no longer available.)"
                      R"(\n See section 14.4 of the Release 8 version of QVD-3.)");
    } else {
      reject_option_code(basic_, routine_);
    }
  }

  std::string_view set_switch(std::string_view code, bool select) {
    const MenuSwitch switches[] = {
        {"iz1", options_.keep_zeros_step1, false, "Ignoring zero coefficients in step 1",
         "Not ignoring zero coefficients in step 1"},
        {"kz2", options_.keep_zeros_later_steps, true, "Keeping zero coefficients in steps 2,3 etc",
         "Not keeping zero coefficients in steps 2,3 etc"},
        {"cpu", zgpf1.report_cpu, true, "Reporting CPU times", "Not reporting CPU times"},
        {"svx", zgpf1.select_xac_variables, true, "Selecting variables on SLX file (later)",
         "Not selecting variables on SLX file"},
        {"neq", options_.no_equations, true, "Not doing equations", "Doing equations"},
        {"nds", options_.no_displays, true, "Not doing displays", "Doing displays"},
        {"nwr", options_.no_writes, true, "Not doing writes", "Doing writes"},
        {"nud", options_.no_updates, true, "Not doing updates", "Doing updates"},
        {"nsm", options_.no_simulation, true, "Not doing simulation", "Doing simulation"},
        {"nir", zgpf1.iterative_refinement, false, "Not doing iterative refinement",
         "Doing iterative refinement"},
        {"nrp", zgpf1.reuse_pivots, false, "Not reusing pivots", "Reusing pivots"},
        {"nwe", zgpf1.warn_equations, false, "Warnings will not be given re how well equations are solved",
         "Warnings will be given re how well equations are solved"},
        {"m28", options_.use_ma48, false, "Will use MA28 routines to solve equations",
         "Will use MA48 routines to solve equations"},
        {"nwt", options_.newton, true, "Will use Newton's method to solve equations",
         "Will not use Newton's method to solve equations"},
        {"nas", options_.no_assertions, true, "Not checking assertions", "Will check assertions"},
        {"sui", options_.save_updated_initial_data, true,
         "Saving updated values of data initialised via formula(initial)s",
         "Not saving updated values of data initialised via formula(initial)s"},
    };
    return apply_switch(switches, code, select);
  }

  // A number that cannot be read ends the menu; the setting then keeps the value chosen before.
  std::string set_required_figures(bool select) {
    if (!select) {
      options_.reqf = 0;
      return "Not changing default figures of accuracy";
    }
    routine_.say(R"(\n Input number of figures required)");
    const int figures = routine_.call(qvinnt);
    if (!routine_.ok()) return {};
    options_.reqf = std::max(0, figures);
    return "Default figures of accuracy changed";
  }

  std::string set_subintervals(bool select) {
    if (!select) {
      zgpf1.nsubint = 1;
      return "Only one subinterval";
    }
    routine_.say(R"(\n How many subintervals?)");
    const int subintervals = routine_.call(qvinim, 2);
    if (!routine_.ok()) return {};
    zgpf1.nsubint = subintervals;
    return "More than one subinterval";
  }

  std::string set_check_on_read(std::string_view code, bool select) {
    check_on_read_changed_ = select;
    zgchel = {};
    if (!select) return "Check-on-read reverts to the default checks";
    zgchel.sets = zgchel.elements = zgchel.coefficients = code == "crf" ? 'y' : code[2];
    if (code == "crn") return "Check-on-read turned off";
    return code == "crw" ? "Check-on-read discrepancies generate warnings"
                         : "Check-on-read discrepancies are fatal";
  }

  void explain_check_on_read() {
    const auto two_lines = [&](std::string_view piece1, std::string_view piece2, std::string_view text1,
                               std::string_view text2) {
      routine_.call(qvto2, piece1, piece2, text1, text2, std::int64_t{0}, std::int64_t{0});
    };
    two_lines(R"(\n %t)", R"(\n %t)", "There are several options related to how check-on-read",
              " discrepancies are treated.");
    two_lines(R"(\n %t)", R"(\n %t)", "You can select these options directly from the main",
              " options menu (even though they are not shown on it).");
    two_lines(R"(\n %t)", R"(\n %t)", "  Option      Meaning",
              "   CRN       No check-on-read (ie, turned off)");
    two_lines(" %t", R"(\n %t\n)", "   CRW       Check-on-read discrepancies generate warnings",
              "   CRF       Check-on-read discrepancies are fatal");
  }

  bool open_command_file() {
    const bool named = qvbas1::cmfcml;
    const bool ask_mode = basic_.log && !basic_.sif && !cannot_ask_again(basic_);
    // Here the answer must be "b" or "l": a blank one is asked for again.
    const char log_mode = ask_mode ? ask_log_mode(routine_, "bl") : ' ';
    if (!named) routine_.say(R"(\n Command file to use)");
    const int unit = routine_.call(new_unit, "CMDFUN");
    qvseci(false);
    const bool opened = open_named_or_asked(unit, "old", qvbas1::cmdfil, named, routine_);
    qvseci(true);
    if (!opened) {
      // The unit goes back to the pool, so that a name mistyped again and again does not use the pool up.
      routine_.call(free_unit, unit);
      return false;
    }
    options_.command_file_used = true;
    options_.command_file_unit = unit;
    routine_.say(" (Taking inputs from a command file.)");
    qvscmf(true);
    basic_.bat = true;
    qvsrec(false);
    if (ask_mode) routine_.call(set_log_mode, log_mode);
    return true;
  }

  RunOptions& options_;
  std::string_view program_identification_;
  StepwiseRoutine& routine_;
  BasicOptions basic_;
  DisplayChanges display_changes_;
  bool check_on_read_changed_ = false;
};

}  // namespace

void zgcop(RunOptions& options, std::string_view program_identification, Status& status) {
  // No caller code is taken, so "E-Unexpected CALLER" cannot arise: this program's start-up is the only caller,
  // and the interpreter's code "dq" would serve another program.
  StepwiseRoutine routine("ZGCOP", status);
  options = {};
  reset_values(zgchel, zgdspi, zgdspl);
  zgpf1.nsubint = 1;
  zgpf1.report_cpu = zgpf1.reuse_pivots = zgpf1.iterative_refinement = zgpf1.warn_equations = true;
  zgpf1.select_xac_variables = false;
  // The answers and the replies are texts of their own: a lack of memory for one is this routine's allocation
  // failure, which ends the menu with the settings chosen so far.
  routine.with_work_arrays([&] { OptionsMenu(options, program_identification, routine).run(); });
}

}  // namespace yarv
