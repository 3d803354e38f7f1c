// Master and servants watching each other: the stop files, the wait for the servants, and their LOG files.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/files.h"
#include "frame/common/cplog4.h"
#include "frame/common/mslave.h"
#include "frame/common/zgpf1.h"
#include "multistep/internal/one_line_files.h"
#include "multistep/internal/servant_processes.h"
#include "multistep/servants.h"

namespace yarv {
namespace {

using namespace multistep;

constexpr std::string_view kRuntimeErrorRemark = "[Perhaps the servant program has had a run-time error.]";
constexpr std::string_view kOutOfRange = "outrange";
constexpr std::string_view kFatal = "fatal";

// A servant that has neither written to its LOG file nor used the processor for this long is taken to hang.
constexpr int kDefaultSilenceLimit = 1800;
// ... and one that has written its Finished file has this long to end, unless the silence limit is shorter.
constexpr int kSecondsToEndAfterFinishing = 30;

const mslave::ServantFiles& files_of(int k) { return mslave::slavefiles.at(static_cast<std::size_t>(k)); }

// The limit may be given in whole seconds (at least 1) in the environment variable
// YARV_SERVANT_SILENCE_LIMIT, so that a test of a servant that hangs need not wait half an hour; any other
// text keeps the default.
int silence_limit() {
  const std::string given = qvgetenv("YARV_SERVANT_SILENCE_LIMIT");
  if (given.empty() || given.size() > 6 || given.find_first_not_of("0123456789") != std::string::npos) {
    return kDefaultSilenceLimit;
  }
  return std::max(1, std::stoi(given));
}

// What changes while a servant works: its LOG file, and the processor time it has used.
struct Progress {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type written{};
  long long cpu_ticks = -1;
  bool operator==(const Progress&) const = default;
};

Progress progress_of(int k) {
  std::error_code error;
  const std::string name(trimmed(files_of(k).log));
  Progress state;
  state.size = std::filesystem::file_size(name, error);
  if (error) state.size = 0;
  state.written = std::filesystem::last_write_time(name, error);
  state.cpu_ticks = process_cpu_ticks(mslave::slavepid[k]);
  return state;
}

// A servant's process that has ended without its Finished file (looked for again, since it may have been
// written at the last moment). One that has left its Master Stop file has said why it stopped: the master's
// stop check reads that word, which tells more than an abnormal end.
bool ended_abnormally(int k) {
  if (!mslave::masterusesqvisjobdone || !servant_ended(k)) return false;
  return !qvflexst(files_of(k).finished) && !qvflexst(files_of(k).masterstop);
}

// A servant that ends without its Finished file has failed or was killed from outside: the servant's fault, so
// an error of the run but no internal error of the master. Its LOG, appended to the master's, tells what it did
// up to its end; it is then no longer at work, so it is appended only this once.
void report_abnormal_end(int k, const Routine& routine) {
  Status own;
  zgaslf(k, own);
  mslave::doingkmstslbyslave[k] = false;
  routine.say(R"(\n \%\% Sorry, it seems that the servant running %t %i\x\n   %t abnormally.  %t)",
              "multi-step calculation", k, "has terminated", kRuntimeErrorRemark);
  // How its process ended (the exit code, or the signal that ended it) is the one fact of the end that the
  // master alone sees: a servant killed from outside leaves no word of it in its LOG.
  routine.say("   (Its process ended %t.)", ending_of(mslave::slaveend[k]));
  if (!routine.failed()) routine.fail("E-Servant job has terminated abnormally");
}

// A servant that has written its Finished file must also have ended well: the file alone may be anybody's.
void report_bad_end(int k, const Routine& routine) {
  Status own;
  zgaslf(k, own);
  routine.say(
      R"(\n \%\% Sorry, the servant running %t %i has written its Finished file\x\n   but its process ended %t,\x\n   so its results are not used.)",
      "multi-step calculation", k, ending_of(mslave::slaveend[k]));
  if (!routine.failed()) routine.fail("E-Servant job has not ended well");
}

void say_gone_on(int k, const Routine& routine) {
  routine.say(R"( [Servant doing multi-step calculation %i has gone on.]\x [Noticed %t ])", k, qvtdc());
}

// A servant that is stopped (suspended by a batch system, say) is waited for as any other, but the master says
// once which servant keeps it waiting and why, and again when the servant goes on, so that a user who sees the
// run wait knows what it waits for. `stopped` is what was last said.
void say_whether_stopped(int k, bool& stopped, const Routine& routine) {
  const int pid = mslave::slavepid[k];
  const std::string state = process_state(pid);
  const std::string_view meaning = stopped_state_meaning(state);
  if (!meaning.empty() == stopped) return;
  stopped = !meaning.empty();
  if (stopped) {
    routine.say(R"( [Servant doing multi-step calculation %i is stopped: its process %i\x\n   is in state "%t" (%t). Waiting for it to go on.])",
                k, pid, state, meaning);
  } else {
    say_gone_on(k, routine);
  }
}

// The stop files are made of strings (their names, their line) and a unit of the pool, which take memory. The
// routines that make them run also while the run is failing: a lack of memory then leaves the run's error as
// it is and the file is simply not written, as when it cannot be created; in a run without an error it is the
// routine's own allocation failure, under its name.
template <class Work>
void making_a_stop_file(std::string_view routine, Status& status, Work work) {
  const bool failing = status.failed();
  try {
    work();
  } catch (const std::bad_alloc&) {
    if (!failing && !status.failed()) fail_allocation(Routine(routine, status));
  }
}

void tell_working_servants_to_stop(const Routine& routine) {
  for (int j = 1; j <= 3; ++j) {
    if (!mslave::doingkmstslbyslave[j]) continue;
    routine.say("Master telling servant %i to stop ASAP", j);
    zgcssf(j, routine.status());
  }
}

void look_for_stopped_servants(MasterJump& jump, RangeFlags& range, const Routine& routine) {
  Status& status = routine.status();
  if (!mslave::ismaster) return routine.internal_error("E-Non-master should not call this routine");
  bool fatal = false;
  for (int i = 1; i <= 3; ++i) {
    if (!mslave::doingkmstslbyslave[i]) continue;
    if (!qvflexst(files_of(i).masterstop)) {
      // The master sees its servants' processes: one that has ended without a word ends the run at this look,
      // not only when the master comes to wait for it, since its results will never come.
      if (ended_abnormally(i)) return report_abnormal_end(i, routine);
      continue;
    }
    jump.wanted = true;
    const std::optional<std::string> line = read_one_line_file(files_of(i).masterstop, "MSTPUN", 70, routine);
    if (routine.failed()) return;
    // The file is there but cannot be read: its access is not the master's doing, so no internal error.
    if (!line) return routine.fail("E-Unable to open Master Stop file");
    const std::string word(trimmed(*line));
    if (word == kOutOfRange) {
      routine.say(R"(\n \%\% Servant running KMSTSL=%i has encountered \n%t)", i,
                  "     Coefficient out of range, so must stop.");
      if (!fatal) jump.reason = word;
    } else if (word.starts_with('E')) {
      // A file of its job that is not as the master wrote it is why: the master names it.
      mslave::checkslaveinputs(i, status);
      if (routine.failed()) return;
      routine.say(R"(\n \%\% Servant running KMSTSL=%i has had fatal error\n%t\n)", i, "    so must stop.");
      // Its own word on it, such as the signal that stopped it.
      routine.say("    (The servant's error: %t)", word);
      jump.reason = kFatal;
      fatal = true;
    } else {
      // What a stop file holds comes from outside the master (the file may be anybody's): no internal error.
      return routine.fail({"E-Unexpected word in stop file: ", word});
    }
    if (routine.failed()) return;
    zgaslf(i, status);
    if (routine.failed()) return;
    mslave::doingkmstslbyslave[i] = false;
    tell_working_servants_to_stop(routine);
    if (routine.failed()) return;
  }
  if (fatal) return routine.fail("E-Stopping because a servant has stopped with fatal error");
  if (!jump.wanted) return;
  if (jump.reason != kOutOfRange) return routine.internal_error({"E-Unexpected StopReason:", jump.reason});
  if (!cplog4.automatic_accuracy) return routine.internal_error("E-Expect AUTAC0 true here");
  range.contsi = false;
  range.in_range = false;
  jump.masterjumpsto = jump_to_end_of_step;
}

void wait_for_servants(bool report_elapsed, MasterJump& jump, RangeFlags& range, const Routine& routine) {
  Status& status = routine.status();
  const int limit = silence_limit();
  // A subinterval has at most three calculations; the bound keeps the servants' marks in range all the same.
  for (int b = 1; b <= zgpf1.nmstsl && b <= 3; ++b) {
    if (!mslave::doingkmstslbyslave[b]) continue;
    int retries = 0;
    bool first_look = true;
    bool stopped = false;
    ClockReading started{};
    Progress last_progress = progress_of(b);
    auto last_change = std::chrono::steady_clock::now();
    for (;;) {
      // A stop signal is heeded at every look: a servant may work long, and the run that is asked to stop
      // must not wait for it before it takes its orderly stop.
      if (stop_signal_pending()) return stop_for_signal(routine);
      MasterJump own;
      zgmsse(own, range, status);
      if (routine.failed()) return;
      if (own.wanted) {
        jump.wanted = true;
        jump.reason = own.reason;
        jump.masterjumpsto = own.masterjumpsto;
      }
      if (mslave::qvisslavejobfinished(b, status)) break;
      // A servant found stopped has its mark cleared and its LOG appended by the stop itself; it is still
      // waited for until its Finished file is there, unless its process has ended without writing one.
      if (!mslave::doingkmstslbyslave[b] && servant_ended(b)) break;
      if (first_look) {
        routine.say(R"( [Waiting for multi-step calculation %i to finish.]\x [Started waiting %t ])", b, qvtdc());
        if (routine.failed()) return;
        if (report_elapsed) started = qvielaps();
      }
      if (ended_abnormally(b)) return report_abnormal_end(b, routine);
      say_whether_stopped(b, stopped, routine);
      if (routine.failed()) return;
      // A servant that is not seen to run is the servant's (or the machine's) fault: no internal error.
      if (!mslave::isslavejobrunning(b, status) && ++retries > 10) {
        // Its LOG, if it has one, tells why it is not seen to run.
        Status own_status;
        zgaslf(b, own_status);
        mslave::doingkmstslbyslave[b] = false;
        // The remark is set off from the sentence by two blanks, as in the message of a servant that has
        // terminated abnormally.
        routine.say(R"(\n \%\% Sorry, it seems that the servant to run KMSTSL=%i %t\x\n    actually run.  %t)", b,
                    "did not", kRuntimeErrorRemark);
        if (!routine.failed()) routine.fail("E-Servant job did not actually run");
        return;
      }
      // A servant that neither ends nor makes progress any more hangs: the run must not wait for ever.
      const Progress now = progress_of(b);
      const auto clock = std::chrono::steady_clock::now();
      if (!(now == last_progress)) {
        last_progress = now;
        last_change = clock;
      } else if (clock - last_change > std::chrono::seconds(limit)) {
        Status own_status;
        zgaslf(b, own_status);
        mslave::doingkmstslbyslave[b] = false;
        routine.say(R"(\n \%\% Sorry, the servant running %t %i has done nothing\x\n   for %i seconds.  %t)",
                    "multi-step calculation", b, limit, "[It seems to hang, so this run stops.]");
        if (!routine.failed()) routine.fail("E-Servant job does not respond");
        return;
      }
      qvjobs::qvsleep(1000);
      first_look = false;
    }
    // A servant said to be stopped that went on and finished between two looks has gone on all the same: say
    // so, so that every stop the user was told of has its end. (One whose process ended without finishing did
    // not go on; its end is reported below.)
    if (stopped && mslave::doingkmstslbyslave[b]) {
      say_gone_on(b, routine);
      if (routine.failed()) return;
    }
    if (!mslave::doingkmstslbyslave[b]) continue;
    mslave::doingkmstslbyslave[b] = false;
    if (first_look) {
      routine.say(" [Servant doing multi-step calculation %i has already %t.]", b, "finished");
    } else {
      routine.say(" [Waiting finished %t ]", qvtdc());
      if (report_elapsed && !routine.failed()) qvrelaps({" Elapsed time for this wait is:"}, started, status);
    }
    if (routine.failed()) return;
    // The servant ends right after it has written its Finished file; one that does not, or not with exit code 0,
    // has not given results.
    end_servant(b, std::min(kSecondsToEndAfterFinishing, limit));
    if (!ended_well(mslave::slaveend[b])) return report_bad_end(b, routine);
    zgaslf(b, status);
    if (routine.failed()) return;
  }
}

}  // namespace

// The names of the files looked at, the line of a stop file, the words of the messages and the appended LOG
// take memory: a lack of it is the allocation failure of the routine that needed it, under its name.
void zgmsse(MasterJump& jump, RangeFlags& range, Status& status) {
  const Routine routine("ZGMSSE", status);
  with_work_arrays(routine, [&] { look_for_stopped_servants(jump, range, routine); });
}

void zgmwsf(bool report_elapsed, MasterJump& jump, RangeFlags& range, Status& status) {
  const Routine routine("ZGMWSF", status);
  with_work_arrays(routine, [&] { wait_for_servants(report_elapsed, jump, range, routine); });
}

bool zgslst(Status& status) {
  const Routine routine("ZGSLST", status);
  bool told = false;
  // The name of the file, the words of the message and the report of an internal error take memory: a lack of
  // it is this routine's allocation failure, under its name.
  with_work_arrays(routine, [&] {
    if (!mslave::isslave) return routine.internal_error("E-Non-servant should not call this routine");
    if (!qvflexst(mslave::thisslavestopfile)) return;
    told = true;
    // A stop file that cannot be deleted is an error: the master's emptying of the directory before the next
    // job could not remove it either, and the next servant there would find it and stop at once.
    qvd1fl(mslave::thisslavestopfile, true, status);
    if (routine.failed()) return;
    routine.say(" [Servant running KMSTSL=%i has been told to stop by %t", mslave::thisslavekmstsl,
                "the master program.]");
    routine.trace();
  });
  return told;
}

void zgcssf(int kmstsl, Status& status) {
  const bool failing = status.failed();
  making_a_stop_file("ZGCSSF", status, [&] {
    write_one_line_file(files_of(kmstsl).slavestop, "SLAVSF", "slave-stop", status, "new");
    // A failed write has been reported into the status by the writer.
    if (!failing && status.failed()) Routine("ZGCSSF", status).fail_as_reported();
  });
}

// The reason is checked before the file is made: an empty Master Stop file would be read by the master as a
// failed read, not as this routine's error. A Master Stop file that is there already is left as it is: the first
// word a servant gives is the one its master reads, and it never sees the file change or half written.
void zgcmsf(std::string_view reason, Status& status) {
  const bool failing = status.failed();
  making_a_stop_file("ZGCMSF", status, [&] {
    std::string line;
    if (reason == kFatal) {
      line = padded(status.text(), 70);
    } else if (reason == kOutOfRange) {
      line = kOutOfRange;
    } else {
      // Another reason is a fault of the program. A run that is failing keeps its own error, which this routine
      // never disturbs: the fault is told only in a run without one.
      if (!failing) Routine("ZGCMSF", status).internal_error({"E-Unexpected StopReason: ", reason});
      return;
    }
    publish_one_line_file(mslave::thisslavemasterstopfile, "MASTSF", line, status);
    if (!failing && status.failed()) Routine("ZGCMSF", status).fail_as_reported();
  });
}

namespace {

// A servant that stops before its LOG is open (one whose names are too long, say) has said why only in its
// temporary LOG, which it keeps in its directory.
std::vector<std::string> temporary_logs_of(int kmstsl) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code error;
  for (fs::directory_iterator entry(trimmed(mslave::slaveworkdir[static_cast<std::size_t>(kmstsl)]), error),
       end;
       !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.starts_with("qvxx") && name.ends_with(".log")) found.push_back(entry->path().string());
  }
  std::ranges::sort(found);
  return found;
}

void append_servant_log(int kmstsl, const Routine& routine) {
  Status& status = routine.status();
  const ModeAndUnit log = qvlog();
  if (log.mode == 'n') return;
  routine.say("Appending servant log from KMSTSL=%i to master log file", kmstsl);
  routine.say(R"(\n &&& SERVANT LOG && Begin servant log file for %t %i.\n)", "multi-step calculation number",
              kmstsl);
  if (routine.failed()) return;
  if (qvflexst(files_of(kmstsl).log)) {
    qvaptf(log.unit, files_of(kmstsl).log, status);
  } else {
    for (const std::string& temporary : temporary_logs_of(kmstsl)) {
      if (!status.failed()) qvaptf(log.unit, temporary, status);
    }
  }
  if (routine.failed()) return;
  routine.say(R"(\n &&& SERVANT LOG && End of servant log file for %t %i.\n)", "multi-step calculation number",
              kmstsl);
  routine.trace();
}

}  // namespace

void zgaslf(int kmstsl, Status& status) {
  const Routine routine("ZGASLF", status);
  // The LOG's lines, the names of the files, the words of the messages and the report of an internal error
  // take memory: a lack of it is this routine's allocation failure, under its name.
  with_work_arrays(routine, [&] {
    if (!mslave::ismaster) return routine.internal_error("E-Non-master should not call this routine");
    append_servant_log(kmstsl, routine);
  });
}

}  // namespace yarv
