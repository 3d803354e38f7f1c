// Master and servant runs, which meet only through files in the directories of the servants.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "cmdfile/cmdfile.h"
#include "frame/frame.h"
#include "solve/solve.h"
#include "statements/statements.h"

namespace yarv {

namespace mslave {

// The names of a servant's work files within its directory.
struct ShortNames {
  std::string swk, pwk, sbt, iwk, ens, pns, zgmnz_work;
};
ShortNames slaveshortnames(Status& status);

// On a master: names the servants' directories, after the Solution file, and every file in them.
void masterslavefilenames(std::string_view solution_file, Status& status);

// Copies the names of the files of directory k into the current servant's names.
void slavefilenames(int kmstsl);

// On a servant: the markers for which the master polls.
void writeslaverunningfile(Status& status);
void writeslavefinishedfile(Status& status);

// On a servant that has finished: the Checksums file, of its Slave Output file and its Solution file as they are.
void writeslavechecksums(std::string_view solution_file, Status& status);

// On a master, before it reads servant k's results: its Slave Output file and its Solution file must be as the
// Checksums file of the job says. Anything else is the files' damage, an error that names the file.
void checkslavechecksums(int kmstsl, Status& status);

// On a master that has written the files of servant k's job: the Inputs file, of those files as they are.
void writeslaveinputchecksums(int kmstsl, Status& status);

// On a servant: the files of its job must be as the Inputs file says, all of them (`all`) before the servant
// reads any, and those that it only reads once it has finished. Anything else fails with "E-Damaged servant
// input file", after a message that names the file.
void checkslaveinputs(bool all, Status& status);

// The same on a master, for those of servant k that the servant only reads, so that the master can name the
// file that its servant refused (the others it may have written to or removed as it stopped). Nothing is
// checked when the Inputs file is not there.
void checkslaveinputs(int kmstsl, Status& status);

// On a master: whether servant k has created its Running file, and whether it has finished.
bool isslavejobrunning(int kmstsl, Status& status);
bool qvisslavejobfinished(int kmstsl, Status& status);

// On a master: creates the directory of servant k, which must not exist yet.
void makeslaveworkdir(int kmstsl, Status& status);

// On a master: deletes every file of directory k and the directory itself; errors are not looked at.
void masterdeleteslaveworkfiles(int kmstsl);

// On a master that stops: every servant still running is told to stop, then ended, and every process is
// reaped; the servant directories are removed. It never replaces an error already in the status.
void endslavejobs(Status& status);

// On a servant: the process ends with the master that started it.
void watchmaster();

}  // namespace mslave

// Raised when a servant has stopped and the master must leave its step.
struct MasterJump {
  bool wanted = false;
  std::string reason;
  std::string masterjumpsto;
};

// The only place to which a master is sent: the end of the step, from where the subinterval is redone.
inline constexpr std::string_view jump_to_end_of_step = "8260";

struct ServantLaunch {
  // The window a servant would be shown in (7 minimised, or 3 with debug switch 179): kept as the master
  // chooses it, but not used, for a servant is started without a shell or a window of its own.
  int window_state = 0;
  bool automatic_accuracy = false;  // the master's own -aa, -tr and -nrp are passed on
  bool transpose = false;
  bool no_pivot_reuse = false;
};

// Master: write the servants' jobs, and start the servant of a calculation.
void zgwfsl(const PassContext& context, const StepState& step, const RunOptions& options,
            const SimulationSetup& setup, Status& status);
void zgstsl(int kmstsl, const ServantLaunch& launch, Status& status);

// Master: look for servants that have stopped; wait for all of them. Both may clear the range flags.
void zgmsse(MasterJump& jump, RangeFlags& range, Status& status);
void zgmwsf(bool report_elapsed, MasterJump& jump, RangeFlags& range, Status& status);

// Master: tell a servant to stop; read its results.
void zgcssf(int kmstsl, Status& status);
void zgrslo(int kmstsl, Status& status);

// Master: appends the LOG of servant k to its own.
void zgaslf(int kmstsl, Status& status);

// What the master asks of a servant. The subinterval goes straight into module mslave.
struct ServantJob {
  bool dopostsimpass1 = false;
  SubintervalFractions fractions;
  std::array<int, 3> lhs_sizes{};  // the master's MMNZ, MMNZ1 and MMNZ2
  int lhsnz1 = 0;                  // the entries of the master's first left-hand side, when pivots may be reused
  bool use48 = true;
};

// Servant: reads the part "cmffile", "psp1", "ksint" or "rest" of its job.
void zgrjsl(std::string_view part, ServantJob& job, Status& status);

// Servant: reads the master's sets; asks whether the master has told it to stop.
void zgrssl(Status& status);
bool zgslst(Status& status);

// Servant: writes its results; tells the master why it stops ("outrange" or "fatal").
void zgwslo(Status& status);
void zgcmsf(std::string_view reason, Status& status);

}  // namespace yarv
