// The options screen.
#include "cmdfile/basic_options.h"
#include "cmdfile/menus/menu_dialogue.h"
#include "frame/common/zgpf1.h"

namespace yarv {

namespace {

std::string entry(bool in_effect, std::string_view text) { return concat(marker(in_effect), text); }

void show_options_screen(const RunOptions& options, const BasicOptions& basic, bool check_on_read_changed,
                         StepwiseRoutine& routine) {
  const std::pair<std::string, std::string> rows[] = {
      {"", entry(options.command_file_used, " CMF Take inputs from a Command file")},
      {entry(options.echo == 'y', " EAA Echo all activity"),
       entry(zgpf1.select_xac_variables, "   SVX Select variables on XAC file (later)")},
      {entry(zgpf1.report_cpu, " CPU Report CPU times"),
       entry(options.reqf != 0, "   RQF Required figures agreement (extrap)")},
      {entry(!zgpf1.reuse_pivots, " NRP Don't reuse pivots"),
       entry(!zgpf1.iterative_refinement, " NIR Don't do solution iterative refinement")},
      {"", entry(!options.keep_zeros_step1, " IZ1 Ignore zero coefficients in step 1")},
      {"", entry(options.keep_zeros_later_steps, " KZ2 Keep zero coefficients in steps 2,3 etc")},
      {entry(options.no_equations, " NEQ Do no equations"),
       entry(!zgpf1.warn_equations, " NWE Don't warn how well equations solved")},
      {entry(options.no_displays, " NDS Do no displays"),
       entry(zgpf1.nsubint > 1, " SSI Several subintervals; extrap after each")},
      {entry(options.no_writes, " NWR Do no writes"),
       entry(!options.use_ma48, " M28 Use MA28 routines (rather than MA48)")},
      {entry(options.no_assertions, " NAS Do no assertions"),
       entry(options.save_updated_initial_data, " SUI Save updated formula(initial) data")},
      {entry(options.no_updates, " NUD Do no final updates"), "           Extra Options Screen"},
      {entry(options.no_simulation, " NSM Don't do simulation"), "           --------------------"},
      {entry(options.newton, " NWT Use Newton's method"), "   DTO Display, Terminal/Text write Options"},
      {entry(check_on_read_changed, " CR  Check-on-read options"), ""},
  };
  constexpr std::size_t left_column_width = 30;
  routine.call(qvdbop, "ZUVEL-GENERATED PROGRAM", "top", basic);
  for (const auto& [left, right] : rows)
    routine.say("%t", concat("  ", padded(left, left_column_width), right));
  routine.call(qvdbop, "", "bot", basic);
}

void show_basic_options(std::string_view title, std::string_view part, const BasicOptions& options,
                        StepwiseRoutine& routine) {
  if (part == "top") {
    show_screen_title(title, 19, routine);
    routine.say("%s ( --> indicates those in effect )", std::string(13, ' '));
    routine.say(R"(\n  %s BAT Run in batch          %s STI Take inputs from a Stored-input file)",
                marker(options.bat), marker(options.stored_input_mode == 'u'));
    routine.say("  %s BPR Brief prompts         %s SIF Store inputs on a file", marker(options.bpr),
                marker(options.sif));
    routine.say("  %s LOG Output to log file    %s ASI Add to incomplete Stored-input file",
                marker(options.log), marker(options.stored_input_mode == 'a'));
  } else if (part == "bot") {
    routine.say(R"(\n Select an option   :  <opt>      Deselect an option      : -<opt>)");
    routine.say(" Help for an option : ?<opt>      Help on all options     : ??");
    routine.say(R"( Redisplay options  : /           Finish option selection : Carriage return\n)");
  } else {
    routine.internal_error("E-Unexpected PART");
  }
}

}  // namespace

void qvdbop(std::string_view title, std::string_view part, const BasicOptions& options, Status& status) {
  StepwiseRoutine routine("QVDBOP", status);
  // The rule and the blanks before the title are texts of their own: a lack of memory for one is this
  // routine's allocation failure.
  routine.with_work_arrays([&] { show_basic_options(title, part, options, routine); });
}

void zgdop(const RunOptions& options, const BasicOptions& basic, bool check_on_read_changed, Status& status) {
  // As in zgcop, no caller code is taken, so "E-Unexpected CALLER" cannot arise and the title is always this
  // program's; the interpreter's title "DOVMIR" would serve another program.
  StepwiseRoutine routine("ZGDOP", status);
  // The rows and the lines of the screen are texts of their own: a lack of memory for one is this routine's
  // allocation failure.
  routine.with_work_arrays([&] { show_options_screen(options, basic, check_on_read_changed, routine); });
}

}  // namespace yarv
