#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/support/run_test.h"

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
}  // namespace yarv::test
