"""A servant that dies, hangs or finds its directory taken ends its master's run, and leaves nothing behind."""

import os
import resource
import shutil
import signal
import subprocess
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from database_files import BUILD_DIRECTORY
from example_run import ExampleRun, output_of, wait_for
from servant_runs import children_of, processes_in, with_servants
from time_limits import RUN


class FailingServants(unittest.TestCase):
    def start_master(self, example, environment=None):
        # The servant's calculation takes long enough to be caught in the middle of it.
        with_servants(example, 1, 1, steps="2 4 60")
        # The output goes to a file, which never fills up as a pipe would while the master waits.
        self.output = self.enterContext(open(example.directory / "terminal.txt", "w+"))
        master = subprocess.Popen([BUILD_DIRECTORY / "yarv", "-cmf", "tariff_cut.cmf"], cwd=example.directory,
                                  stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT,
                                  env={**os.environ, **(environment or {})})
        self.addCleanup(master.wait)
        self.addCleanup(master.kill)
        # Events, not times: the servant has started when its running file appears, and a master that ends
        # before that has failed (the suite's own time limit stops a run that does neither).
        running = example.directory / "tariff_cut-ms3" / "servant-running.ms0"
        while not running.exists() and master.poll() is None:
            time.sleep(0.01)
        servants = children_of(master.pid)
        self.assertEqual(len(servants), 1, "the servant did not start")
        return master, servants[0]

    def finish(self, example, master, servant):
        master.wait()
        self.output.seek(0)
        output = self.output.read()
        self.assertEqual(master.returncode, 1, output[-3000:])  # the servant's fault, not the program's
        self.assertIn("(The program terminated with an error.)", output)
        self.assertFalse(Path(f"/proc/{servant}").exists(), "the servant is still there")
        self.assertEqual(processes_in(example.directory), [])
        self.assertFalse((example.directory / "tariff_cut-ms3").exists())
        self.assertFalse((example.directory / "tariff_cut.sl4").exists())
        # Nor what the servant wrote under its master's names.
        self.assertEqual(sorted(path.name for path in example.directory.glob("*.ud[0-9]")), [])
        return output

    def test_a_servant_killed_in_its_job_ends_the_run(self):
        example = ExampleRun(self, "medium")
        master, servant = self.start_master(example)
        os.kill(servant, signal.SIGKILL)
        output = self.finish(example, master, servant)
        self.assertIn("Sorry, it seems that the servant running multi-step calculation 3", output)
        self.assertIn("E-Servant job has terminated abnormally", output)
        self.assertIn("   (Its process ended by the signal 9 (SIGKILL).)", output)

    def test_a_servant_that_its_cpu_time_limit_stops_says_so_to_its_master(self):
        # SIGXCPU is what the kernel sends the servant whose soft CPU time limit (ulimit -St) runs out: its
        # watchdog ends it at once, and it leaves its master the signal's name.
        example = ExampleRun(self, "medium")
        master, servant = self.start_master(example)
        os.kill(servant, signal.SIGXCPU)
        output = self.finish(example, master, servant)
        self.assertIn("Servant running KMSTSL=3 has had fatal error", output)
        self.assertIn("    (The servant's error: E-Stopped by signal SIGXCPU)", output)
        self.assertIn("(E-Stopping because a servant has stopped with fatal error)", output)

    def test_a_servant_that_hangs_ends_the_run(self):
        example = ExampleRun(self, "medium")
        master, servant = self.start_master(example, {"YARV_SERVANT_SILENCE_LIMIT": "3"})
        os.kill(servant, signal.SIGSTOP)
        output = self.finish(example, master, servant)
        self.assertIn("has done nothing", output)
        self.assertIn("E-Servant job does not respond", output)

    @staticmethod
    def temporary_logs(directory):
        return sorted(path.name for path in directory.glob("qvx*.log"))

    def test_a_servant_killed_in_its_start_up_is_reported_so_and_leaves_nothing(self):
        # The program's hold for tests keeps the servant between its temporary LOG, moved into its own folder, and
        # its Running file, so the test ends it there however busy the machine is.
        example = ExampleRun(self, "tiny")
        with_servants(example, 1, 1)
        self.output = self.enterContext(open(example.directory / "terminal.txt", "w+"))
        never = example.directory / "never-released"
        master = subprocess.Popen([BUILD_DIRECTORY / "yarv", "-cmf", "tariff_cut.cmf"], cwd=example.directory,
                                  stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT,
                                  env={**os.environ, "YARV_TEST_HOLD_SERVANT_UNTIL": str(never)})
        self.addCleanup(master.wait)
        self.addCleanup(master.kill)
        directory = example.directory / "tariff_cut-ms3"
        while not self.temporary_logs(directory) and master.poll() is None:
            time.sleep(0.01)
        servants = children_of(master.pid)
        self.assertEqual(len(servants), 1, "the servant did not start")
        servant = servants[0]
        self.assertEqual(self.temporary_logs(example.directory), [])
        self.assertNotEqual(self.temporary_logs(directory), [])
        self.assertFalse((directory / "servant-running.ms0").exists())
        os.kill(servant, signal.SIGKILL)
        output = self.finish(example, master, servant)
        self.assertIn("%% Sorry. The servant to do multi-step calculation 3\n"
                      "     ended before it started running:\n     its process ended by the signal 9 (SIGKILL).", output)
        self.assertIn("(E-Servant ended before it started running)", output)
        self.assertNotIn("did not start running", output)
        self.assertEqual(self.temporary_logs(example.directory), [])

    def test_a_servant_directory_that_exists_already_is_left_alone(self):
        example = ExampleRun(self, "tiny")
        with_servants(example, 1, 1)
        left = example.directory / "tariff_cut-ms3"
        left.mkdir()
        (left / "kept").write_text("from an earlier run")
        result = example.run("tariff_cut.cmf")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("E-Unable to create servant directory", result.stdout)
        self.assertEqual((left / "kept").read_text(), "from an earlier run")

    def test_a_servant_that_cannot_be_started_ends_the_run(self):
        # The master starts its servants from its own program file: one deleted while the master runs can
        # start nothing, and the master stops before it waits for a servant.
        example = ExampleRun(self, "tiny")
        with_servants(example, 1, 1)
        program = example.directory / "yarv"
        for suffix in ("", ".axs", ".axt"):
            shutil.copy2(BUILD_DIRECTORY / f"yarv{suffix}", example.directory / f"yarv{suffix}")
        master = subprocess.Popen([program, "-cmf", "tariff_cut.cmf"], cwd=example.directory,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True, errors="replace")
        self.addCleanup(master.wait)
        self.addCleanup(master.kill)
        # The master makes the servant's directory, then waits before it starts the servant.
        while not (example.directory / "tariff_cut-ms3").exists() and master.poll() is None:
            time.sleep(0.01)
        program.unlink()
        output, _ = master.communicate(timeout=RUN)
        self.assertEqual(master.returncode, 1, output[-3000:])
        self.assertIn("Did not launch servant to do multi-step calculation 3.\n    (No such file or directory.)", output)
        self.assertIn("(E-Unable to launch servant job)", output)
        self.assertEqual(processes_in(example.directory), [])
        self.assertFalse((example.directory / "tariff_cut.sl4").exists())

    # A user id that no other process has, whose limit on processes (ulimit -u) leaves the master its own two
    # threads (its main one and the watchdog's) and nothing more: the kernel refuses it the servant's process.
    # The kernel counts the processes of a user id over the whole machine, so the id is this test process's own:
    # with one id for every run of the test, two suites run side by side would share the count, and one master
    # could be refused its watchdog while the other ran and then be let launch its servant once it had ended.
    LIMITED_USER = 1_000_000 + os.getpid()

    @unittest.skipIf(os.geteuid() != 0, "only the superuser can run the master as another user")
    def test_a_servant_that_a_process_limit_refuses_gives_the_systems_reason(self):
        example = ExampleRun(self, "tiny")
        with_servants(example, 1, 1)
        example.directory.chmod(0o777)
        for path in example.directory.iterdir():
            path.chmod(0o666)

        def as_limited_user():
            os.setgid(self.LIMITED_USER)
            os.setuid(self.LIMITED_USER)
            resource.setrlimit(resource.RLIMIT_NPROC, (2, 2))

        master = subprocess.run([BUILD_DIRECTORY / "yarv", "-cmf", "tariff_cut.cmf"], cwd=example.directory,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, errors="replace", preexec_fn=as_limited_user,
                                env={**os.environ, "OMP_NUM_THREADS": "1"}, timeout=RUN)
        self.assertEqual(master.returncode, 1, master.stdout[-3000:])
        self.assertIn("Did not launch servant to do multi-step calculation 3.\n    (Resource temporarily unavailable.)",
                      master.stdout)
        self.assertIn("(E-Unable to launch servant job)", master.stdout)
        self.assertFalse((example.directory / "tariff_cut-ms3").exists())
        self.assertFalse((example.directory / "tariff_cut.sl4").exists())

    def test_a_servant_that_fails_before_its_log_opens_leaves_nothing_in_its_masters_folder(self):
        # Its temporary LOG goes with its directory, which the master removes; here none of the files of a job
        # is there, and the servant looks for the list of them first.
        example = ExampleRun(self, "tiny")
        (example.directory / "alone-ms3").mkdir()
        before = example.files()
        result = subprocess.run([BUILD_DIRECTORY / "yarv", "-servant3=alone-ms3"], cwd=example.directory,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=RUN)
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("E-Servant input file missing", result.stdout)
        self.assertIn('alone-ms3/servant-inputs.ms0",\n    is missing.', result.stdout)
        self.assertEqual(example.files() - before, set())
        self.assertTrue((example.directory / "alone-ms3" / "qvxx1.log").exists())

    def test_a_servant_that_fails_before_its_log_opens_tells_its_master_why(self):
        # In a folder whose path is nearly as long as a name may be, the servants' names are too long.
        example = ExampleRun(self, "tiny")
        deep = example.directory
        while len(str(deep)) < 490:
            deep /= "d" * min(200, 490 - len(str(deep)) - 1)
        deep.mkdir(parents=True)
        for name in ("data.har", "sets.har", "parameters.har", "servants.cmf"):
            shutil.copy(example.directory / name, deep)
        result = subprocess.run([BUILD_DIRECTORY / "yarv", "-cmf", "servants.cmf"], cwd=deep,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=RUN)
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        log = (deep / "servants.log").read_text(errors="replace")
        servant_logs = log.split("&&& SERVANT LOG && Begin servant log file")[1:]
        self.assertTrue(servant_logs, log[-3000:])
        for servant_log in servant_logs:
            told = servant_log.split("&&& SERVANT LOG && End of servant log file")[0]
            self.assertIn("of output name is larger than the allowed maximum of 512.", told)
            self.assertIn("(E-Output name too long)", told)


class ForgedServantFiles(unittest.TestCase):
    """Files in a servant's directory that its servant did not write are never taken for its results."""

    def plant_finished_and_output(self, directory):
        shutil.copy(directory.parent / "data.har", directory / "servant-output")
        (directory / "servant-finished.ms0").write_text("Finished\n")

    def plant_stop_file(self, directory):
        (directory / "master-stop").write_text("finished\n")

    CASES = [
        # what, files planted while the servant is stopped, what the master says
        ("a Finished and a Slave Output file", plant_finished_and_output,
         ["but its process ended by the signal 9 (SIGKILL),\n    so its results are not used.",
          "E-Servant job has not ended well"]),
        ("a stop file with an unknown word", plant_stop_file, ["(E-Unexpected word in stop file: finished)"]),
    ]

    def forge(self, example, plant):
        with_servants(example, 1, steps="2 4 2000")
        # A stopped servant makes no progress: after the Finished file it has two seconds to end.
        master, output = example.start(environment={"YARV_SERVANT_SILENCE_LIMIT": "2"})
        try:
            directory = example.directory / "tariff_cut-ms3"
            wait_for((directory / "servant-running.ms0").exists, master, "the servant was running")
            servants = children_of(master.pid)
            for servant in servants:
                os.kill(servant, signal.SIGSTOP)
            plant(self, directory)
            return master.wait(timeout=RUN), output_of(master, output), servants
        finally:
            master.kill()
            master.wait()
            output.close()

    def test_forged_files_end_the_run_with_exit_code_1(self):
        examples = {what: ExampleRun(self) for what, *_ in self.CASES}
        with ThreadPoolExecutor(len(self.CASES)) as pool:
            seen = {what: pool.submit(self.forge, examples[what], plant) for what, plant, _ in self.CASES}
        for what, _, messages in self.CASES:
            with self.subTest(what):
                code, output, servants = seen[what].result()
                self.assertEqual(code, 1, output[-3000:])
                for message in messages:
                    self.assertIn(message, output)
                self.assertNotIn("internal program error", output)
                self.assertNotIn("(The program has completed without error.)", output)
                self.assertEqual(len(servants), 1)
                self.assertFalse(Path(f"/proc/{servants[0]}").exists(), "the servant is still there")
                self.assertFalse((examples[what].directory / "tariff_cut-ms3").exists())
                self.assertFalse((examples[what].directory / "tariff_cut.sl4").exists())


if __name__ == "__main__":
    unittest.main()
