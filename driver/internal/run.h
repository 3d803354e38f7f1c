// The state that the main program keeps for the whole run, and the way in which it calls the other
// subsystems.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "closure/closure.h"
#include "cmdfile/cmdfile.h"
#include "datafiles/datafiles.h"
#include "driver/internal/program_options.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zgpf1.h"
#include "frame/frame.h"
#include "modeldesc/modeldesc.h"
#include "multistep/multistep.h"
#include "solve/solve.h"
#include "statements/statements.h"

namespace yarv::qvmain1 {

// The run's status.
inline Status errmes;
inline const StateReset state_reset{[] { errmes.clear(); }};

}  // namespace yarv::qvmain1

namespace yarv::driver {

using qvmain1::errmes;
using zgdebg::debg;

inline constexpr std::string_view program_identification = "<yarv 16-MAR-2017 (a Zuvel-generated program)>";
inline constexpr std::string_view trace_name = "ZGPROG";
// The program kind "zg" (a generated program, not the interpreter) is handed to no library routine: this
// system has only the generated program, and each routine that would branch on the kind goes its way untold.

// The moment at which something began.
struct Timer {
  float cpu = 0.0f;
  ClockReading clock;

  static Timer started() { return {qvcpu(), qvielaps()}; }
};

struct Timers {
  Timer run, subinterval, calculation, pass, after_first_lu, solve, update;
};

// The model and the Command file, as start-up found them.
struct ModelFacts {
  AxsStart axs;
  int nucs = 0;  // the model's own coefficients
  ExtraStatementCounts extra_counts;
  bool extra_instructions = false;  // the EXS file holds some
  ClosureStatements statements;
  ModelSizes sizes;  // known after the preliminary pass
};

// The closure and the shocks are read once, in the first pass, each after a certain statement.
struct OneTimeJobs {
  LastWrite closure_marker;
  LastWrite shock_marker;
  bool szendn = false;  // the closure has been read and the system sized
  bool shdone = false;  // the shocks have been read
};

// Settings as they were before a complementarity run or the post-simulation job changed them.
struct SavedSettings {
  bool automatic_accuracy = false;
  bool pns_open = false;
  bool ens_open = false;
  int nmstsl = 0;
};

struct Attempt {
  int calculations = 0;       // the loop bound, fixed when the attempt starts
  bool states_usable = true;  // the complementarity states allow the subinterval to be accepted
  bool ewk_wanted = false;    // the subinterval's first attempt wrote the EWK file
  int warnings_at_start = 0;  // fqwens.count
  int nonzeros = 0;           // of the left-hand side of the subinterval's first step
  AccuracyVerdict verdict;
};

struct Run {
  // For tests: when set, it receives the source text of each YARV_CALL, and the call is not made.
  std::function<void(std::string_view call)> substitute;

  // Settled during start-up.
  ProgramOptions command_line;
  RunOptions options;
  ModelFacts model;
  RunActions actions;
  SimulationSetup setup;
  DataFileSettings data_files;
  bool approximate_run = false;  // each subinterval begins with an approximate complementarity run
  SavedSettings saved;

  // The loops. `context` holds the pass number shown (which counts Newton corrections, unlike zgpf1.kpass),
  // the matching number of passes, the attempt count, and the flags CONTSI and RTSIOK.
  CalculationPlan plan;
  PassContext context;
  StepState step;
  Attempt attempt;
  OneTimeJobs jobs;
  bool extra_pass = false;    // the pass that debug switch 161 adds
  bool doig_settled = false;  // the statements to do will not change from pass to pass
  int nwensalloksubint = 0;   // warnings about inaccurate equations in accepted subintervals
  Timers timers;

  ServantJob servant_job;
  MasterJump master_jump;
  bool repmastservelapsed = true;  // report the elapsed times that show what servants would save

  // The way out.
  bool log_reported = false;  // the report file has the LOG file's name
  bool data_files_named = false;
};

// The ways into the fatal-exit path: after a called routine failed, for an error that the input caused, for
// one that only a fault of the program can cause, and when memory has run out.
[[noreturn]] void pass_error_on(Run& run);
[[noreturn]] void fail(Run& run, std::string_view reason);
// After a check of the run's own that has set the status and written the program's trace line itself.
[[noreturn]] void stop_as_traced(Run& run);
[[noreturn]] void internal_error(Run& run, std::string_view reason);
// The same for an exception of the standard library: "E-" and its text.
[[noreturn]] void internal_error(Run& run, const std::exception& error);
[[noreturn]] void fail_for_lack_of_memory(Run& run);
// A stop signal has come: the same way out, exit code 1.
[[noreturn]] void stop_on_signal(Run& run);

// After each call: the run ends when the call failed or when the run has been asked to stop.
inline void check(Run& run) {
  if (errmes.failed()) pass_error_on(run);
  if (stop_signal_pending()) stop_on_signal(run);
}

// Every call of another subsystem's work goes through one of these, with `run` in scope. YARV_CALL ends the
// run when the call fails; after YARV_TRY the caller looks at the status itself.
#define YARV_TRY(...) (run.substitute ? run.substitute(#__VA_ARGS__) : static_cast<void>(__VA_ARGS__))
#define YARV_CALL(...) (YARV_TRY(__VA_ARGS__), check(run))

template <class... Arguments>
void say(Run& run, std::string_view format, const Arguments&... arguments) {
  Routine(trace_name, errmes).say(format, arguments...);
  check(run);
}

}  // namespace yarv::driver
