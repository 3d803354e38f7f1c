"""The tariff-cut example with servants: the same results as without them, and no servant left after a failure."""

import os
import signal
import subprocess
import time
import unittest
from pathlib import Path

from database_files import BUILD_DIRECTORY
from example_run import ExampleRun
from header_array import read_file

# Headers that tell when, where and from which command line a file was written.
RUN_IDENTITY = {"XXTD", "XXHS", "XXCR", "XXCD", "PGNM", "WDIR", "CMDL", "CMDF", "CMFN", "TSFN"}


def with_servants(example, servants, subintervals=1):
    """The tariff cut with calculations left to servants, or done alone when servants is 0."""
    command_file = example.directory / "tariff_cut.cmf"
    extra = f"servants = {servants} ;\n" if servants else ""
    extra += f"subintervals = {subintervals} ;\n"
    command_file.write_text(command_file.read_text().replace("steps = 2 4 6 ;", "steps = 2 4 6 ;\n" + extra))


def values(path):
    return {name: header for name, header in read_file(path).items() if name not in RUN_IDENTITY}


def children_of(pid):
    found = []
    for entry in Path("/proc").iterdir():
        try:
            # The fields after the command's name, which is in brackets: state, then the parent's id.
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[1]) == pid:
            found.append(int(entry.name))
    return found


def processes_in(directory):
    """The processes whose working directory is the directory."""
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if Path(os.readlink(entry / "cwd")) == directory.resolve():
                    found.append(int(entry.name))
            except OSError:
                pass
    return found


def on_one_core():
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


class ServantResults(unittest.TestCase):
    # A servant starts its calculation with the pivots of the first step; -likeserv1 and -likeserv2 make a run
    # without servants do the same, so that both reach the very same numbers.
    CASES = [
        # servants, database, subintervals, on one core
        (1, "tiny", 1, True),
        (2, "small", 2, False),
        (1, "small", 2, False),
    ]

    def test_servants_give_the_results_of_a_run_without_them(self):
        for servants, size, subintervals, one_core in self.CASES:
            with self.subTest(servants=servants, size=size, subintervals=subintervals, one_core=one_core):
                examples = {"master": ExampleRun(self, size), "alone": ExampleRun(self, size)}
                with_servants(examples["master"], servants, subintervals)
                with_servants(examples["alone"], 0, subintervals)
                preexec = on_one_core if one_core else None
                runs = {}
                for name, options in [("master", []), ("alone", [f"-likeserv{servants}"])]:
                    runs[name] = subprocess.run(
                        [BUILD_DIRECTORY / "yarv", "-cmf", "tariff_cut.cmf", *options], cwd=examples[name].directory,
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                        errors="replace", timeout=300, preexec_fn=preexec)
                example = examples["master"]
                master = runs["master"]
                self.assertEqual(master.returncode, 0, master.stdout[-3000:])
                self.assertEqual(runs["alone"].returncode, 0)
                output = master.stdout
                done_by_servants = [3] if servants == 1 else [2, 3]
                for k in done_by_servants:
                    self.assertEqual(output.count(f"[Servant to do multi-step calculation {k} started"), subintervals)
                self.assertNotIn("[Servant to do multi-step calculation 1 started", output)
                log = (example.directory / "tariff_cut.log").read_text()
                self.assertEqual(log.count("&&& SERVANT LOG && Begin servant log file"),
                                 subintervals * len(done_by_servants))
                if subintervals > 1:
                    self.assertIn("Is a servant, only doing subinterval number 2.", log)
                for result in ["tariff_cut.sl4", "tariff_cut-updated.har"]:
                    with_them = values(example.directory / result)
                    without = values(examples["alone"].directory / result)
                    self.assertEqual(with_them.keys(), without.keys())
                    for name in with_them:
                        self.assertEqual(with_them[name], without[name], f"{result} {name}")
                self.assertFalse([p for p in example.directory.iterdir() if "-ms" in p.name and p.is_dir()])


class FailingServants(unittest.TestCase):
    def start_master(self, example, environment=None):
        with_servants(example, 1, 1)
        # The output goes to a file, which never fills up as a pipe would while the master waits.
        self.output = self.enterContext(open(example.directory / "terminal.txt", "w+"))
        master = subprocess.Popen([BUILD_DIRECTORY / "yarv", "-cmf", "tariff_cut.cmf"], cwd=example.directory,
                                  stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT,
                                  env={**os.environ, **(environment or {})})
        self.addCleanup(master.wait)
        self.addCleanup(master.kill)
        running = example.directory / "tariff_cut-ms3" / "servant-running.ms0"
        deadline = time.monotonic() + 60
        while not running.exists() and time.monotonic() < deadline and master.poll() is None:
            time.sleep(0.01)
        servants = children_of(master.pid)
        self.assertEqual(len(servants), 1, "the servant did not start")
        return master, servants[0]

    def finish(self, example, master, servant):
        master.wait(timeout=120)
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
        example = ExampleRun(self, "small")
        master, servant = self.start_master(example)
        os.kill(servant, signal.SIGKILL)
        output = self.finish(example, master, servant)
        self.assertIn("Sorry, it seems that the servant running multi-step calculation 3", output)
        self.assertIn("E-Servant job has terminated abnormally", output)

    def test_a_servant_that_hangs_ends_the_run(self):
        example = ExampleRun(self, "small")
        master, servant = self.start_master(example, {"YARV_SERVANT_SILENCE_LIMIT": "3"})
        os.kill(servant, signal.SIGSTOP)
        output = self.finish(example, master, servant)
        self.assertIn("has written nothing", output)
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


if __name__ == "__main__":
    unittest.main()
