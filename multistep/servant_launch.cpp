// Starting the servant of a calculation: the same program, run again with "-servant", without a shell.
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <vector>

#include "files/files.h"
#include "frame/common/mslave.h"
#include "frame/common/zgdebg.h"
#include "multistep/internal/servant_processes.h"
#include "multistep/servants.h"

namespace yarv {
namespace {

using namespace multistep;

constexpr int kLooksForRunningFile = 101;
constexpr std::string_view kRuntimeErrorRemark = "[Perhaps the servant program has had a run-time error.]";
constexpr std::string_view kKilledRemark = "[Perhaps it was killed from outside this run.]";

// Ended by a signal that only another process sends.
bool killed(int end) {
  return end != unknown_end && WIFSIGNALED(end) &&
         (WTERMSIG(end) == SIGKILL || WTERMSIG(end) == SIGTERM || WTERMSIG(end) == SIGINT ||
          WTERMSIG(end) == SIGHUP);
}

// The command as it is shown: the program's name in double quotes (unless it has them already), then the
// other words. The servant itself is started from the words as they are. It is the command that is really
// started, so it has no "start", window title and "/min" in front, whatever the build's compiler code: only a
// Windows command shell knows them, and this program is built for Unix and starts its servants without a shell.
std::string shown_command(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += line.empty() ? qvadqn(word) : " " + word;
  return line;
}

void launch_servant(int kmstsl, const ServantLaunch& launch, const Routine& routine) {
  Status& status = routine.status();
  // k indexes the servants' entries of mslave (1 to 3), which are plain arrays read and written here without a
  // check of their own: any other k is the caller's fault, stopped before it can reach past their ends.
  if (kmstsl < 1 || kmstsl > 3) return routine.internal_error("E-Unexpected KMSTSL");
  // The program is found only the Unix way: this system is built for Unix alone (qvwopsys() is always "unix"),
  // so the full path known at start-up under Windows, and the refusal of an operating system of another name,
  // have no case to serve. The path is taken whole, as long as it is: nothing holds it in a field of fixed room.
  const std::optional<std::string> program = qvjobs::qvgetprogrampathname();
  if (!program) return routine.internal_error("E-Expect relative name under Unix");

  // The directory and every other word go to the servant as they are: no shell ever reads them. Nor is the
  // command held in a text of fixed room (2048 characters, and 1024 for the launch), so none of it is cut, however
  // long the names of the program and the directory.
  std::vector<std::string> arguments{
      *program, concat("-servant", qvaitc(kmstsl), "=", trimmed(mslave::slaveworkdir[kmstsl]))};
  if (launch.automatic_accuracy) arguments.emplace_back("-aa");
  if (launch.transpose) arguments.emplace_back("-tr");
  // A servant reuses the pivots that its master wrote, and a master told "-nrp" writes none.
  if (launch.no_pivot_reuse) arguments.emplace_back("-nrp");

  if (zgdebg::debg(205)) {
    routine.say(R"( [Before starting servant to do multi-step calculation %i ,\x\n   master started waiting %t.])",
                kmstsl, qvtdc());
  }
  if (zgdebg::debg(240)) routine.say(" %t -- starting servant [ZGSTSL]", qvtdc());
  if (routine.failed()) return;
  // A servant stopped earlier in the run is gone before the next one starts in its directory.
  end_servant(kmstsl, 10);
  qvjobs::qvsleep(2000);
  // A run that a signal has asked to stop (its sleeps cut short) takes its orderly exit here, before it starts a
  // servant that it would only have to end, and in the wait below, instead of looking on for up to 202 seconds.
  if (stop_signal_pending()) return stop_for_signal(routine);
  if (zgdebg::debg(202)) {
    routine.say(R"( Command for starting servant doing multi-step %t %i is:\x\n  %t)", "calculation", kmstsl,
                shown_command(arguments));
  }
  int error = 0;
  mslave::slavepid[kmstsl] = start_process(arguments, &error);
  mslave::slaveend[kmstsl] = unknown_end;
  if (mslave::slavepid[kmstsl] == 0) {
    routine.say(R"( \%\% Did not launch servant to do multi-step calculation %i.)", kmstsl);
    // Why the system refused (a limit on the number of processes, say).
    if (error != 0) routine.say("   (%t.)", std::strerror(error));
    if (!routine.failed()) routine.fail("E-Unable to launch servant job");
    return;
  }
  routine.say(" [Servant to do multi-step calculation %i started %t.]", kmstsl, qvtdc());
  if (routine.failed()) return;

  int retries = 0;
  bool running = false;
  for (;;) {
    qvjobs::qvsleep(2000);
    if (stop_signal_pending()) return stop_for_signal(routine);  // as before the launch
    running = mslave::isslavejobrunning(kmstsl, status);
    if (routine.failed()) return;
    // A servant that has ended without its Running file will never create it.
    if (running || servant_ended(kmstsl) || ++retries >= kLooksForRunningFile) break;
  }
  // A servant may have announced itself just before its process ended; one that the master has looked for 101
  // times in vain is not looked for again.
  if (!running && retries < kLooksForRunningFile) running = mslave::isslavejobrunning(kmstsl, status);
  if (running) {
    if (zgdebg::debg(205)) {
      routine.say(
          R"( [After starting servant to do multi-step calculation %i ,\x\n   master stopped waiting %t. (NumReTries=%i.)])",
          kmstsl, qvtdc(), retries);
    }
    return routine.trace();
  }
  // A servant whose process has ended did start, and ended before it could say so: killed from outside, say,
  // or stopped by a fatal error, which its LOG, appended to its master's, tells.
  const bool ended = mslave::slavepid[kmstsl] <= 0;
  // One still alive is ended now: once its master has given up on it, nothing would stop it, and it would run on
  // in its directory and hold the machine after the run has ended.
  end_servant(kmstsl, 0);
  if (ended) {
    Status own;
    zgaslf(kmstsl, own);
    const int end = mslave::slaveend[kmstsl];
    routine.say(R"(\n \%\% Sorry. The %t %i\x\n    ended before it started running:\x\n    its process ended %t.\n    %t)",
                "servant to do multi-step calculation", kmstsl, ending_of(end),
                killed(end) ? kKilledRemark : kRuntimeErrorRemark);
    if (!routine.failed()) routine.fail("E-Servant ended before it started running");
    return;
  }
  routine.say(R"(\n \%\% Sorry. It seems that the %t %i\x\n    did not start running.\n    %t)",
              "servant to do multi-step calculation", kmstsl, kRuntimeErrorRemark);
  if (!routine.failed()) routine.fail("E-Servant did not start running");
}

}  // namespace

void zgstsl(int kmstsl, const ServantLaunch& launch, Status& status) {
  const Routine routine("ZGSTSL", status);
  // The words of the command, the program's name and the messages are texts made on the heap: a lack of
  // memory for them is this routine's allocation failure. A servant already started is ended with the run.
  with_work_arrays(routine, [&] { launch_servant(kmstsl, launch, routine); });
}

}  // namespace yarv
