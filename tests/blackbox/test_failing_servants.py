"""A servant that dies, hangs or finds its directory taken ends its master's run, and leaves nothing behind."""

import os
import shutil
import signal
import subprocess
import time
import unittest
from pathlib import Path

from database_files import BUILD_DIRECTORY
from example_run import ExampleRun
from servant_runs import children_of, processes_in, with_servants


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
        self.assertNotEqual(master.returncode, 0)
        self.assertIn("(The program terminated with an error.)", output)
        self.assertFalse(Path(f"/proc/{servant}").exists(), "the servant is still there")
        self.assertEqual(processes_in(example.directory), [])
        self.assertFalse((example.directory / "tariff_cut-ms3").exists())
        self.assertFalse((example.directory / "tariff_cut.sl4").exists())
        return output

    def test_a_servant_killed_in_its_job_ends_the_run(self):
        example = ExampleRun(self, "medium")
        master, servant = self.start_master(example)
        os.kill(servant, signal.SIGKILL)
        output = self.finish(example, master, servant)
        self.assertIn("Sorry, it seems that the servant running multi-step calculation 3", output)
        self.assertIn("E-Servant job has terminated abnormally", output)

    def test_a_servant_that_hangs_ends_the_run(self):
        example = ExampleRun(self, "medium")
        master, servant = self.start_master(example, {"YARV_SERVANT_SILENCE_LIMIT": "3"})
        os.kill(servant, signal.SIGSTOP)
        output = self.finish(example, master, servant)
        self.assertIn("has done nothing", output)
        self.assertIn("E-Servant job does not respond", output)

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
        output, _ = master.communicate(timeout=120)
        self.assertEqual(master.returncode, 1, output[-3000:])
        self.assertIn("Did not launch servant to do multi-step calculation 3.", output)
        self.assertIn("(E-Unable to launch servant job)", output)
        self.assertEqual(processes_in(example.directory), [])
        self.assertFalse((example.directory / "tariff_cut.sl4").exists())


if __name__ == "__main__":
    unittest.main()
