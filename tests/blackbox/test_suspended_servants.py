"""A servant that is stopped from outside (as a batch system may suspend a job) is waited for: its master says
once which servant it waits for and that it is stopped, and again when it goes on; the results are those of a
run whose servant was never stopped."""

import os
import signal
import subprocess
import time
import unittest

from database_files import BUILD_DIRECTORY, database_of
from example_run import ExampleRun, output_of, wait_for
from servant_runs import children_of, processes_in, values, with_servants

STOPPED = "[Servant doing multi-step calculation 3 is stopped: its process {pid}"
STATE = 'is in state "T" (stopped by a signal). Waiting for it to go on.]'
GONE_ON = "[Servant doing multi-step calculation 3 has gone on.]"


class SuspendedServants(unittest.TestCase):
    def start(self, example):
        output = self.enterContext(open(example.directory / "terminal.txt", "w+"))
        master = subprocess.Popen([BUILD_DIRECTORY / "yarv", "-cmf", "tariff_cut.cmf"], cwd=example.directory,
                                  stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        self.addCleanup(master.wait)
        self.addCleanup(master.kill)
        return master, output

    def servant_of(self, example, master):
        # The servant has started when its running file appears; it is the master's one child.
        running = example.directory / "tariff_cut-ms3" / "servant-running.ms0"
        wait_for(running.exists, master, "the servant started")
        servants = children_of(master.pid)
        self.assertEqual(len(servants), 1, "the servant's process is not found")
        return servants[0]

    def test_the_master_waits_for_a_stopped_servant_and_says_so(self):
        # The servant's calculation is long enough to be stopped before the master waits for it.
        size = database_of("medium", "small")
        stopped, alone = ExampleRun(self, size), ExampleRun(self, size)
        for example in (stopped, alone):
            with_servants(example, 1, 1, steps="2 4 40")
        runs = {"alone": self.start(alone)}
        master, output = runs["stopped"] = self.start(stopped)
        servant = self.servant_of(stopped, master)
        os.kill(servant, signal.SIGSTOP)
        try:
            wait_for(stopped.log_holds(STOPPED.format(pid=servant)), master, "the master said the servant is stopped")
            # Looks a second apart go on while the servant stays stopped: none says it again.
            time.sleep(2.5)
        except AssertionError as ended:
            raise AssertionError(f"{ended}:\n{output_of(master, output)[-3000:]}") from None
        finally:
            if master.poll() is None:
                os.kill(servant, signal.SIGCONT)
        texts = {name: output_of(*run) for name, run in runs.items()}
        for name, (run, _) in runs.items():
            self.assertEqual(run.returncode, 0, texts[name][-3000:])
        for text in (texts["stopped"], (stopped.directory / "tariff_cut.log").read_text()):
            self.assertEqual(text.count(STOPPED.format(pid=servant)), 1)
            lines = [line.strip() for line in text.splitlines()]
            said = lines.index(STOPPED.format(pid=servant))
            self.assertEqual(lines[said + 1], STATE)
            self.assertEqual(text.count(GONE_ON), 1)
            # In this order: the wait for calculation 3, the servant stopped, gone on, the wait finished.
            marks = [text.index("[Waiting for multi-step calculation 3 to finish.]"),
                     text.index(STOPPED.format(pid=servant)), text.index(GONE_ON),
                     text.index("[Waiting finished ", text.index(GONE_ON))]
            self.assertEqual(marks, sorted(marks))
        self.assertNotIn("is stopped", texts["alone"])
        for result in ["tariff_cut.sl4", "tariff_cut-updated.har"]:
            self.assertEqual(values(stopped.directory / result), values(alone.directory / result), result)
        self.assertEqual(processes_in(stopped.directory), [])


if __name__ == "__main__":
    unittest.main()
