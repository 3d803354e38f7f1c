// From the command line to the settled options of the run, with the Command file in memory and the Auxiliary
// files open.
#include <algorithm>
#include <string>
#include <vector>

#include "driver/internal/phases.h"
#include "frame/common/cd9077.h"
#include "frame/common/cplog1a.h"
#include "frame/common/mslave.h"
#include "frame/common/newtl.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgmemwf.h"
#include "frame/common/zgprei.h"
#include "frame/common/zgtpei.h"
#include "frame/common/zgtpri.h"
#include "frame/common/zgtpsi.h"
#include "frame/common/zgun1.h"
#include "modelrun/storage/storage.h"

namespace yarv::driver {
namespace {

constexpr int program_version = 41000;
constexpr int max_program_words = 15;
constexpr std::string_view program_stem = "yarv";

// The other defaults of a run are the initial values of its blocks and of RunOptions.
void start_frame(Run& run) {
  results_held_until_the_end = true;
  qvbas1::pgmaxotherwordscommandline = max_program_words;
  install_model_storage(model_storage());
  // Two descriptions of start-up disagree on the run's first call: the run frame's start (qvstrt), or the
  // clearing of the run's switches (zgipfl). The clearing comes first, as the run driver's own order has it: it
  // only sets zglg1 false, and neither reads nor writes anything of the frame, so the frame still starts before
  // anything that uses it.
  YARV_CALL(zgipfl());
  YARV_CALL(
      qvstrt(program_identification, false, trace_name, program_version, basic_options_handler(), errmes));
  // The program's own options are read into room for this many further words of the command line.
  if (qvbas1::pgmaxotherwordscommandline > max_program_words)
    internal_error(run, "E-LocalDimOtherWords too small");
}

void report_pivot_strategy(Run& run) {
  if (!debg(47)) return;
  if (debg(100) && debg(148)) say(run, " ** DEBG(100,148) set so get Rel 9 reuse of pivots strategy. **");
  if (!debg(100) && !debg(148)) say(run, " ** [Now using Release 10 reuse of pivots strategy.] **");
}

void choose_options(Run& run) {
  // The end of the menu clears the debug switches; those of the command line are meant for the whole run. All
  // but switch 130, which would let the Command file choose the method "path": the table of its statements is
  // built once the menu has cleared the switches, so that a run never offers that method.
  constexpr int path_method_switch = 130;
  const Array<bool> from_command_line = debg;
  YARV_CALL(zgcop(run.options, program_identification, errmes));
  for (int number = 1; number <= zgdebg::switch_count; ++number) {
    if (from_command_line(number) && number != path_method_switch) debg(number) = true;
  }
  // Two routines disagree on when this is done: before the Command file is rewritten, or after; and one of them
  // does it only when a Command file is used, the other in every run. We do it here, with the menu's other
  // settings, in every run, which gives the same run as either: the words are read only by the Command file's
  // method statements in the simulation set-up and by the passes that build equations, both after the Command
  // file is rewritten, and a run without a Command file builds no equations (the set-up refuses one that would).
  if (run.options.newton) newtl.ask_each_step = newtl.menu_option = true;
}

// The LOG named on the command line may be the one that another run is writing, and the temporary LOG would be
// left behind: a run that stops for another goes to the terminal alone.
void leave_no_log(Run& run) {
  command_line_log_pending = false;
  YARV_TRY(qvtlg(run.options.temporary_log, false, errmes));
}

// Two runs of one Command file in one folder would write and delete each other's files: the second is refused
// before it creates or deletes anything, and leaves no LOG of its own. The lock file is named after the stem of
// the run's output files, the Command file's name without ".cmf". A servant takes no lock: its directory was
// made for it alone by a master that holds the lock of its own stem.
void lock_output_stem(Run& run) {
  if (!run.options.command_file_used || mslave::isslave) return;
  const CommandFileRoot root = zgcmrt();
  const std::string name = concat(root.found ? root.root : trimmed(qvbas1::cmdfil), ".lock");
  std::string reason;
  const RunLock lock = lock_run(name, reason);
  if (lock == RunLock::taken) return hold_outputs_by_lock(true);
  if (lock == RunLock::held_by_another_run) {
    leave_no_log(run);
    say(run, R"(\n \%\% Another run of the Command file "%t"\x\n   is under way in this directory: %t "%t".)",
        trimmed(qvbas1::cmdfil), "it holds the lock file", name);
    say(run, "   This run stops, and leaves every file as it is.");
    fail(run, another_run_holds_the_lock);
  }
  say(run, R"(\n \%\% Unable to take the lock file "%t": %t.)", name, reason);
  fail(run, "E-Unable to take the lock file");
}

// Every other output that the Command file (or the command line's LOG) names belongs to this run alone too,
// before the LOG is opened: a run that shares one with a run under way stops at once, as above. A lock that
// cannot be taken (a folder that does not exist) is left to the opening of the file, which says what is wrong.
void lock_named_outputs(Run& run) {
  if (!outputs_held_by_lock()) return;
  std::vector<std::string> outputs = output_files_named;
  if (qvbas1::logcml || qvbas1::loncml) outputs.emplace_back(trimmed(qvbas1::logfil));
  for (const std::string& output : outputs) {
    std::string lock;
    if (claim_output(output, lock, true) != OutputClaim::another_run) continue;
    leave_no_log(run);
    say_file_of_another_run(Routine(trace_name, errmes), output, lock);
    check(run);
    fail(run, another_run_holds_the_lock);
  }
}

// Two outputs under one name would leave the run with one of them lost: it stops before it writes any, and
// leaves no LOG, whose name may be one of the two. A run whose output goes to the LOG alone (-lon, -los) has
// written the report into the temporary LOG, which goes: the terminal is shown it.
void refuse_outputs_in_one_file(Run& run) {
  Status refusal;
  const std::int64_t said_before = said_to_log_alone();
  YARV_TRY(refuse_outputs_named_alike({.no_simulation = run.command_line.no_simulation,
                                       .udc_file = run.command_line.overrides.udc_file},
                                      refusal));
  if (!refusal.failed()) return;
  const std::vector<std::string> report = lines_log_alone_took(said_before);
  leave_no_log(run);
  write_as_memory_allows([&] {
    for (const std::string& line : report) terminal_line(line);
  });
  check(run);
  errmes = refusal.text();
  check(run);
}

// A run that was killed leaves its work files and the temporary forms of its results; the next run that
// takes its locks removes them, once it knows which files it reads.
void remove_files_of_killed_runs(Run& run) {
  for (const std::string& name : remove_files_of_ended_runs()) {
    say(run, R"(\n [Removed the file "%t",\x\n  left by a run of the same name that ended without finishing.])",
        name);
  }
}

void load_command_file(Run& run) {
  zgbas1::origcmfname = qvbas1::cmdfil;
  YARV_CALL(clseq(run.options.command_file_unit, "keep", errmes));
  std::string rewritten;
  YARV_CALL(rewritten = zgrwcmf(qvbas1::cmdfil, errmes));
  if (zgbas1::newcmffilewritten) qvbas1::cmdfil = rewritten;
}

void read_command_file(Run& run) {
  if (run.options.command_file_used) {
    load_command_file(run);
  } else if (zgbas1::newcmfsetcommandline) {
    say(run, R"(\n \%\%WARNING. Command line option -newcmf= ignored\n%t.)",
        "   since no Command file being used here");
    count_warning();
    errmes = "W-NEWCMF= on command line ignored";
  }
  // Whether a report file is in use (qvrpt) is not kept here for the end of the run: the end asks it again.
  // Only the basic option RPT opens or closes one, taken at the frame's start and on the options screen, both
  // over by now, so both answers are the same.
  YARV_CALL(qvcm::qvalcm("p", 1, 1, errmes));
  if (run.options.command_file_used) {
    // The end of a run names the Command file by its full name: a name too long for that is refused before
    // anything is created, rather than after the work is done.
    if (qvbas1::currentdirectoryknown) YARV_CALL(qvflpn(qvbas1::currentdirectory, qvbas1::cmdfil, errmes));
    YARV_CALL(read_command_statements(errmes));
    refuse_outputs_in_one_file(run);
    lock_named_outputs(run);
    remove_files_of_killed_runs(run);
    YARV_CALL(cmdbop(errmes));
  }
  if (debg(95)) qvhmem("at the start");
  YARV_CALL(run.model.extra_counts = zgcexs(run.options.command_file_used, errmes));
}

// The sets, and with them the sizes of all arrays, are found at run time by a preliminary pass.
void prepare_pass_flags() {
  zgprei = {.dopre = cd9077.can_grow};
  zgtpri.runtss = zgtpsi.runtime = zgtpei.runtime = zgtpei.can_grow = cd9077.can_grow;
}

void open_auxiliary_files(Run& run) {
  std::string statement_file(program_stem);
  std::string table_file(program_stem);
  YARV_CALL(zgoaxf(statement_file, table_file, run.options.command_file_used, errmes));
  YARV_CALL(run.data_files.identification = zgipnv(program_identification, zgun1.axtun, errmes));
}

// Once the Command file and the Auxiliary files are known and open. By then the options have been chosen, so
// the temporary LOG is settled with the run's own keep choice (KLG): it decides only when the named LOG could
// not be opened and the run goes on without it, and then keeps the temporary LOG as the user asked.
void open_log_of_command_line(Run& run) {
  if (!(qvbas1::logcml || qvbas1::loncml)) return;
  YARV_CALL(open_command_line_log(program_identification, basic_options_handler(),
                                  run.options.keep_temporary_log, errmes));
  run.options.temporary_log = false;
  run.log_reported = true;  // the opening has settled the LOG and written its line of the report file
}

void apply_command_line(Run& run) {
  const ProgramOptions& given = run.command_line;
  RunOptions& options = run.options;
  const auto apply = [&](bool wanted, bool& setting, bool value, std::string_view message) {
    if (!wanted) return;
    setting = value;
    say(run, message);
  };
  apply(given.transpose, options.transpose, true, "[Will LU decompose transpose (command line)]");
  apply(given.share_memory, zgmemwf::nzshm, true, "[Will share memory (command line)]");
  apply(given.no_pivot_reuse, zgpf1.reuse_pivots, false, "[Will not reuse pivots (command line)]");
  apply(given.use_ma28, options.use_ma48, false, "[Will use MA28 (command line)]");
  apply(given.no_simulation, options.no_simulation, true, "[Not doing a simulation (command line)]");
  run.step.like_servant = given.like_servant;

  if (options.transpose && !options.use_ma48) {
    say(run, R"(\n \%\% Sorry. You cannot LU decompose the tranpose %t\x\n   when using the MA28 routines.)",
        "of the LHS Matrix");
    fail(run, "E-Cannot LU decomp tranpose if using MA28");
  }
}

void publish_options(const RunOptions& options) {
  dqinc1::machf = machine::machf;
  dqinc1::reqf = std::clamp(options.reqf, 0, dqinc1::machf);
  dqinc1::ascpv = options.ascpv;
  dqinc1::scpvoc = options.scpvoc;
  qvbas1::programslfilewritetype = qvbas1::programenvfilewritetype = qvbas1::programeqfilewritetype =
      debg(184) ? "4b" : "ha";
}

// The master does the displays, the first writes and the approximate complementarity run.
void restrict_servant(Run& run) {
  cplog1a.past_first_writes = true;
  run.options.complementarity.approximate_run = false;
  if (!run.options.displays_all_steps) return;
  run.options.displays_all_steps = false;
  say(run,
      R"(\n [This servant program will not do Displays at all steps\x\n   though the master program will do so for steps %t.])",
      "it carries out");
  say(run,
      run.options.terminal_writes_all_steps
          ? R"( [However this program will do writes to the terminal\x\n  for all steps it carries out.])"
          : " ");
}

}  // namespace

void start_up(Run& run) {
  start_frame(run);
  read_program_options(run);
  report_pivot_strategy(run);
  choose_options(run);
  lock_output_stem(run);
  read_command_file(run);
  prepare_pass_flags();
  open_auxiliary_files(run);
  open_log_of_command_line(run);
  if (run.options.command_file_used) {
    const OptionContext context{.program_identification = std::string(program_identification),
                                .servants = run.command_line.servants};
    YARV_CALL(zgopcf(run.options, context, errmes));
  }
  apply_command_line(run);
  publish_options(run.options);
  if (mslave::isslave) restrict_servant(run);
  run.approximate_run = run.options.complementarity.approximate_run;
  // No word of the run's role ("master ", "servant" or blank) is kept beside the switches: nothing reads one,
  // and the role is mslave::ismaster and mslave::isslave wherever it is asked.
  // The randomize switch (on unless the Command file turns it off) is the reset of the uniform generator. No
  // formula has drawn from it yet, so with the switch off the seed recorded is the default all the same.
  qvsrnd(run.options.randomize, errmes);
  check(run);
  run.timers.run = Timer::started();
}

}  // namespace yarv::driver
