#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/support/run_test.h"
#include "tests/support/time_limits.h"

namespace yarv::test {
namespace {

namespace fs = std::filesystem;

class StopSignals : public RunTest {
 protected:
  ~StopSignals() override {
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
  }
};

TEST_F(StopSignals, ASignalIsActedOnOnceAndAFurtherOneHurriesTheStop) {
  install_stop_signal_handlers();
  EXPECT_FALSE(stop_signal_pending());
  std::raise(SIGHUP);
  ASSERT_TRUE(stop_signal_pending());
  EXPECT_FALSE(stop_hurried());
  stop_for_signal(Routine("TEST", status));
  EXPECT_EQ(status.text(), "E-Stopped by signal SIGHUP");
  EXPECT_THAT(terminal(), HasSubstr("%% This run has received the signal SIGHUP and stops here."));
  // The fatal exit that follows is entered once.
  EXPECT_FALSE(stop_signal_pending());
  std::raise(SIGINT);
  EXPECT_FALSE(stop_signal_pending());
  EXPECT_TRUE(stop_hurried());
}

// SIGXCPU warns that the hard CPU time limit, and its SIGKILL, are near: the watchdog ends the run at once, with
// its message on the terminal and in the LOG, and removes its work files and its lock; the main thread, busy
// meanwhile, is never asked to stop in order.
TEST_F(StopSignals, TheSoftCpuLimitsSignalEndsTheRunAtOnce) {
  std::ofstream("run.log") << " This is the LOG.\n";
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(output[0]);
    dup2(output[1], STDOUT_FILENO);
    std::string reason;
    if (lock_run("run.lock", reason) != RunLock::taken) _exit(20);
    {
      const WorkFileOpenings work;
      if (!opseq2(new_unit("TEST", status), "run.exs", "new", "unformatted", 0, status)) _exit(21);
    }
    note_log_file("run.log");
    install_stop_signal_handlers();
    std::raise(SIGXCPU);
    // Busy, as a team of threads would be, and never at a safe point.
    const auto busy =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(scaled(std::chrono::seconds(5)));
    for (auto until = std::chrono::steady_clock::now() + busy;
         std::chrono::steady_clock::now() < until;) {
      if (stop_signal_pending()) _exit(22);
    }
    _exit(23);
  }
  close(output[1]);
  int state = 0;
  ASSERT_EQ(waitpid(child, &state, 0), child);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
  close(output[0]);
  ASSERT_TRUE(WIFEXITED(state));
  EXPECT_EQ(WEXITSTATUS(state), 1) << said;
  EXPECT_LT(seconds, scaled_seconds(2.0));
  const std::string message = "%% This run has received the signal SIGXCPU and stops here.\n"
                              "   (Its CPU time limit is nearly used up: it stops at once, without its orderly stop.)\n"
                              "   (Its incomplete files and its work files are deleted.)\n\n"
                              "  (E-Stopped by signal SIGXCPU)\n";
  EXPECT_THAT(said, HasSubstr(message));
  std::ifstream log("run.log");
  const std::string logged{std::istreambuf_iterator<char>(log), {}};
  EXPECT_TRUE(logged.starts_with(" This is the LOG.\n")) << logged;
  EXPECT_THAT(logged, HasSubstr(message));
  EXPECT_FALSE(fs::exists("run.exs"));
  EXPECT_FALSE(fs::exists("run.lock"));
}

TEST_F(StopSignals, AnErrorAlreadyFoundStaysTheOneReported) {
  install_stop_signal_handlers();
  std::raise(SIGTERM);
  status = "E-Earlier trouble";
  stop_for_signal(Routine("TEST", status));
  EXPECT_EQ(status.text(), "E-Earlier trouble");
  EXPECT_FALSE(stop_signal_pending());
}

TEST_F(StopSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  std::signal(SIGHUP, SIG_IGN);  // as under nohup
  install_stop_signal_handlers();
  std::raise(SIGHUP);
  EXPECT_FALSE(stop_signal_pending());
  std::raise(SIGTERM);
  EXPECT_TRUE(stop_signal_pending());
}

class RunLocks : public RunTest {
 protected:
  // Whether another process could take the lock now (a second open file description stands for it).
  static bool free_for_another(const char* name) {
    const int descriptor = open(name, O_RDONLY);
    if (descriptor < 0) return true;
    const bool taken = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    close(descriptor);
    return taken;
  }
};

TEST_F(RunLocks, OneRunHoldsTheLockAndRemovesTheFileItMade) {
  std::string reason;
  ASSERT_EQ(lock_run("run.lock", reason), RunLock::taken) << reason;
  EXPECT_EQ(run_lock_name(), "run.lock");
  EXPECT_FALSE(free_for_another("run.lock"));
  release_run_lock();
  EXPECT_FALSE(fs::exists("run.lock"));
  EXPECT_EQ(run_lock_name(), "");
}

TEST_F(RunLocks, ASecondRunIsRefusedWhileTheFirstHoldsTheLock) {
  std::ofstream("run.lock") << "";
  const int other = open("run.lock", O_RDONLY);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  std::string reason;
  EXPECT_EQ(lock_run("run.lock", reason), RunLock::held_by_another_run);
  release_run_lock();
  EXPECT_TRUE(fs::exists("run.lock"));  // the holder's file
  close(other);
}

// Two runs that start together: one takes the lock, and once both have ended no lock file is left. (A run
// that created the file but had not yet locked it could lose the lock to the other, which then took the file for
// one that is not a run's own, and left it behind.)
TEST_F(RunLocks, OfTwoRunsStartedTogetherOneTakesTheLockAndNoFileIsLeft) {
  for (int round = 0; round < 300; ++round) {
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t runs[2];
    for (pid_t& run : runs) {
      run = fork();
      ASSERT_GE(run, 0);
      if (run == 0) {
        close(go[1]);
        char start;
        [[maybe_unused]] const ssize_t got = read(go[0], &start, 1);
        std::string reason;
        const RunLock lock = lock_run("race.lock", reason);
        if (lock == RunLock::taken) usleep(2000);  // long enough for the other to be refused
        release_run_lock();
        _exit(lock == RunLock::taken ? 10 : lock == RunLock::held_by_another_run ? 11 : 12);
      }
    }
    close(go[0]);
    close(go[1]);  // both start
    int codes = 0;
    for (const pid_t run : runs) {
      int state = 0;
      ASSERT_EQ(waitpid(run, &state, 0), run);
      ASSERT_TRUE(WIFEXITED(state));
      codes += WEXITSTATUS(state);
    }
    // One taken and one refused; or, when one started late, both taken one after the other.
    ASSERT_TRUE(codes == 21 || codes == 20) << "round " << round << ": " << codes;
    ASSERT_FALSE(fs::exists("race.lock")) << "round " << round;
  }
}

TEST_F(RunLocks, AFileLeftBehindIsTakenAndKept) {
  std::ofstream("run.lock") << "left by a run that was killed\n";
  std::string reason;
  ASSERT_EQ(lock_run("run.lock", reason), RunLock::taken) << reason;
  release_run_lock();
  std::ifstream kept("run.lock");
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "left by a run that was killed");
}

TEST_F(RunLocks, OnlyAPlainFileServes) {
  std::ofstream("target") << "somebody's data\n";
  fs::create_symlink("target", "link.lock");
  fs::create_directory("folder.lock");
  std::string reason;
  EXPECT_EQ(lock_run("link.lock", reason), RunLock::failed);
  EXPECT_EQ(reason, "it is a symbolic link");
  EXPECT_EQ(lock_run("folder.lock", reason), RunLock::failed);
  EXPECT_EQ(reason, "it is not a plain file");
  EXPECT_EQ(lock_run("absent/run.lock", reason), RunLock::failed);
  release_run_lock();
  EXPECT_TRUE(fs::is_symlink("link.lock"));
  EXPECT_TRUE(fs::is_directory("folder.lock"));
}

}  // namespace
// Files that the run lists on its lock files, and what the next run does with the list of a killed one.
class RunFileLists : public RunLocks {
 protected:
  static void touch(const char* name) { std::ofstream(name) << "data\n"; }
  static std::string text_of(const char* name) {
    std::ifstream file(name);
    return {std::istreambuf_iterator<char>(file), {}};
  }
};

TEST_F(RunFileLists, TheLastWayOutRemovesTheListedFilesAndTheLockFile) {
  std::string reason;
  ASSERT_EQ(lock_run("run.lock", reason), RunLock::taken) << reason;
  for (const char* name : {"run.swk", "run.sl4.incomplete", "run.log", "other.swk"}) touch(name);
  note_run_file("run.swk", RunFileKind::work);
  note_run_file("run.sl4.incomplete", RunFileKind::result, "run.sl4");
  note_run_file("other.swk", RunFileKind::work);  // no lock of this run covers it: not listed
  EXPECT_EQ(text_of("run.lock"), "yarv run files\nw run.swk\nr run.sl4.incomplete\n");
  discard_files_of_run();
  EXPECT_FALSE(fs::exists("run.swk"));
  EXPECT_FALSE(fs::exists("run.sl4.incomplete"));
  EXPECT_FALSE(fs::exists("run.lock"));
  EXPECT_TRUE(fs::exists("run.log"));  // a LOG is never listed
  EXPECT_TRUE(fs::exists("other.swk"));
  EXPECT_EQ(run_lock_name(), "");
}

// A servant's directory keeps its lock file on the last way out, with what its servant may still write there:
// free once the run's process is gone, it marks the directory as one that the next run takes over.
TEST_F(RunFileLists, TheLastWayOutKeepsTheLockFileOfAServantDirectory) {
  std::string reason;
  ASSERT_EQ(lock_run("run.lock", reason), RunLock::taken) << reason;
  fs::create_directory("run-ms3");
  ASSERT_EQ(lock_run("run-ms3/master.lock", reason, LockScope::folder), RunLock::taken) << reason;
  for (const char* name : {"run-ms3/servant-job.ms0", "run-ms3/servant-log.ms0"}) touch(name);
  note_run_file("run-ms3/servant-job.ms0", RunFileKind::work);
  discard_files_of_run();
  EXPECT_FALSE(fs::exists("run.lock"));
  EXPECT_FALSE(fs::exists("run-ms3/servant-job.ms0"));
  EXPECT_TRUE(fs::exists("run-ms3/servant-log.ms0"));  // the servant's own, listed nowhere
  EXPECT_TRUE(fs::is_regular_file("run-ms3/master.lock"));
  EXPECT_EQ(run_lock_name(), "");
  // No longer held: the next run takes it.
  EXPECT_EQ(lock_run("run-ms3/master.lock", reason, LockScope::folder), RunLock::taken) << reason;
}

// A work file is listed as it is opened, whatever way out the run takes later; an exclusive opening that finds
// another's file under the name lists nothing, and a file opened outside the guard is no work file.
TEST_F(RunFileLists, AWorkFileIsListedAsItIsOpenedAndAnotherFileOfItsNameIsNot) {
  std::string reason;
  ASSERT_EQ(lock_run("run.lock", reason), RunLock::taken) << reason;
  touch("run.tkn");
  {
    const WorkFileOpenings work;
    clseq(open_unit("run.exs", "new", "unformatted"), "keep", status);
    const int unit = new_unit("TEST", status);
    EXPECT_FALSE(opseq2(unit, "run.tkn", "tmp", "unformatted", 0, status));
    clseq(open_unit("run.inx", "tmp"), "keep", status);
  }
  clseq(open_unit("run.aal", "new"), "keep", status);
  ASSERT_FALSE(status.failed()) << status.text();
  EXPECT_EQ(text_of("run.lock"), "yarv run files\nw run.exs\nw run.inx\n");
  discard_files_of_run();
  for (const char* gone : {"run.exs", "run.inx"}) EXPECT_FALSE(fs::exists(gone)) << gone;
  for (const char* kept : {"run.tkn", "run.aal"}) EXPECT_TRUE(fs::exists(kept)) << kept;
}

TEST_F(RunFileLists, TheListOfAKilledRunIsTakenOverAndOnlyItsOwnFilesGo) {
  std::ofstream("run.lock") << "yarv run files\n"
                            << "w run.pwk\n"                // a work file under the stem
                            << "r run.sl4.incomplete\n"     // the temporary form of a result
                            << "r yarv-result2.incomplete\n"
                            << "w other.txt\n"              // not under the stem
                            << "w ../run.pwk\n"             // not in the folder
                            << "w run.dat\n"                // an input of this run
                            << "w run.link\n"               // not a plain file
                            << "w run.lock\n"
                            << "w run.cut";                  // cut short by the kill
  for (const char* name : {"run.pwk", "run.sl4.incomplete", "yarv-result2.incomplete", "other.txt", "run.dat",
                           "run.cut"}) {
    touch(name);
  }
  fs::create_symlink("other.txt", "run.link");
  note_input_file("run.dat", "a data file of this run");
  std::string reason;
  ASSERT_EQ(lock_run("run.lock", reason), RunLock::taken) << reason;
  EXPECT_EQ(text_of("run.lock"), "yarv run files\n");
  EXPECT_THAT(remove_files_of_ended_runs(),
              ElementsAre("run.pwk", "run.sl4.incomplete", "yarv-result2.incomplete"));
  for (const char* kept : {"other.txt", "run.dat", "run.link", "run.cut"}) EXPECT_TRUE(fs::exists(kept)) << kept;
  EXPECT_TRUE(remove_files_of_ended_runs().empty());  // once
  release_run_lock();
  EXPECT_FALSE(fs::exists("run.lock"));  // now this run's file
}

TEST_F(RunFileLists, AnOutputBelongsToTheRunThatHoldsTheLockOfItsStem) {
  std::string reason;
  ASSERT_EQ(lock_run("sim.lock", reason), RunLock::taken) << reason;
  hold_outputs_by_lock(true);
  for (const char* covered : {"sim.sl4", "sim-updated.ud5", "./sim.log", "sim-ms3/servant-set.ms0", "sim"})
    EXPECT_TRUE(output_is_locked(covered)) << covered;
  for (const char* other : {"simple.har", "sim_2.sl4", "in/sim.sl4", "upd.har"})
    EXPECT_FALSE(output_is_locked(other)) << other;
  EXPECT_EQ(lock_file_of("out/shared-upd.har"), "out/shared-upd.lock");
  EXPECT_EQ(lock_file_of("noext"), "noext.lock");
  EXPECT_EQ(lock_file_of("x.lock"), "x.lock.lock");

  // Another run holds the lock of the updated data: the output is its.
  std::ofstream("shared.lock") << "";
  const int other = open("shared.lock", O_RDONLY);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  std::string lock;
  EXPECT_EQ(claim_output("shared.har", lock), OutputClaim::another_run);
  EXPECT_EQ(lock, "shared.lock");
  // A free stem is taken, and a named output takes its own stem even where another lock covers it.
  EXPECT_EQ(claim_output("upd.har", lock), OutputClaim::yours);
  EXPECT_FALSE(free_for_another("upd.lock"));
  EXPECT_EQ(claim_output("sim-upd.har", lock, true), OutputClaim::yours);
  EXPECT_FALSE(free_for_another("sim-upd.lock"));
  // A servant directory's lock holds everything in it.
  fs::create_directory("out-ms3");
  ASSERT_EQ(lock_run("out-ms3/master.lock", reason, LockScope::folder), RunLock::taken) << reason;
  EXPECT_TRUE(output_is_locked("out-ms3/servant-set.ms0"));
  EXPECT_FALSE(output_is_locked("out-ms4/servant-set.ms0"));
  EXPECT_EQ(claim_output("/dev/null", lock), OutputClaim::not_lockable);
  EXPECT_EQ(claim_output("absent/x.har", lock), OutputClaim::not_lockable);
  release_lock("upd.lock");
  EXPECT_FALSE(fs::exists("upd.lock"));
  EXPECT_TRUE(fs::exists("sim-upd.lock"));
  release_run_lock();
  EXPECT_FALSE(fs::exists("sim.lock"));
  EXPECT_FALSE(fs::exists("sim-upd.lock"));
  EXPECT_TRUE(fs::exists("shared.lock"));
  close(other);
}

}  // namespace yarv::test
