"""Runs on a shared machine under limits: an address-space limit and a thread setting never make a run hang, a
run that cannot have its memory says which limit refused it, results stay the same at every thread count, a run
has no more threads than the cores and two, and a stop signal ends a run within ten seconds wherever it is."""

import os
import signal
import subprocess
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from database_files import BUILD_DIRECTORY, REPOSITORY, SANITIZED
from example_run import ExampleRun, wait_for
from process_stacks import thread_stacks
from servant_runs import values
from time_limits import RUN, scaled

MIB = 1 << 20
# A run that hangs never ends; the limit of a run tells it from a slow run on a loaded machine (the table's runs go
# six at a time, each with all threads, beside the rest of the suite).
ENDS_WITHIN = RUN
# A stop signal ends a run within this time, in order or through the watchdog's last resort.
ORDERLY_STOP = 8
# About 100 MB, 300 MB, 1.2 GB, 2 GB and 4 GB of address space (ulimit -v).
LIMITS = (100 * MIB, 300 * MIB, 1200 * MIB, 2000 * MIB, 4000 * MIB)
CORES = os.cpu_count()
THREADS = ("1", "2", "all")  # all: OMP_NUM_THREADS not set
RESULTS = ("tariff_cut.sl4", "tariff_cut-updated.har")
# What an earlier good run left under a result's name: a failed run must leave it as it is.
EARLIER = b"an earlier good result"


def make_database(size, directory):
    subprocess.run(["python3", "-B", REPOSITORY / "tools" / "make_database.py", size, directory], check=True)


def limited(limit, threads):
    """The command that starts the program under the address-space limit (none: without one), and its
    environment."""
    command = [BUILD_DIRECTORY / "yarv", "-cmf", "tariff_cut.cmf"]
    if limit is not None:
        command = ["prlimit", f"--as={limit}", "--", *command]
    environment = {name: value for name, value in os.environ.items() if name != "OMP_NUM_THREADS"}
    if threads != "all":
        environment["OMP_NUM_THREADS"] = threads
    return command, environment


def given_up(run):
    """Where a run that has not ended in time stands: its output up to the stop that a SIGTERM then asks for,
    how it ended, and the stacks of its threads, taken before the signal."""
    stacks = thread_stacks(run.pid)
    run.send_signal(signal.SIGTERM)
    try:
        output, _ = run.communicate(timeout=scaled(ORDERLY_STOP + 10))
        ending = f"SIGTERM ended it with exit code {run.returncode}"
    except subprocess.TimeoutExpired:
        run.kill()
        output, _ = run.communicate()
        ending = "SIGTERM did not end it: it was killed"
    return f"{(output or '')[-3000:]}\n{ending}\n{stacks}"


class LimitedRun:
    """One case of the table: its own directory, with the database and an earlier result under each name."""

    def __init__(self, test, database, limit, threads):
        self.example = ExampleRun(test, size="tiny")
        for file in database.iterdir():
            (self.example.directory / file.name).write_bytes(file.read_bytes())
        if limit is not None:
            for name in RESULTS:
                (self.example.directory / name).write_bytes(EARLIER)
        self.limit, self.threads = limit, threads

    def run(self):
        command, environment = limited(self.limit, self.threads)
        start = time.monotonic()
        # prlimit puts the program in its own place: the process is the run's.
        with subprocess.Popen(command, cwd=self.example.directory, env=environment, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              errors="replace") as run:
            try:
                output, _ = run.communicate(timeout=ENDS_WITHIN)
            except subprocess.TimeoutExpired:
                return None, given_up(run), float(ENDS_WITHIN)
        return run.returncode, output, time.monotonic() - start

    def results(self):
        return {name: values(self.example.directory / name) for name in RESULTS}


@unittest.skipIf(SANITIZED, "the sanitizers reserve terabytes of address space: no run starts under ulimit -v")
class UnderAddressSpaceLimits(unittest.TestCase):
    """Each database under each limit at each thread setting ends by itself within three minutes, either with its
    results, the same as the unlimited run's, or with exit code 1 and a message that names the limit, its earlier
    results untouched. The cases run side by side, as runs on a shared machine do."""

    @classmethod
    def setUpClass(cls):
        cls.folder = Path(cls.enterClassContext(tempfile.TemporaryDirectory()))
        cls.databases = {"tiny": Path(BUILD_DIRECTORY / "databases" / "tiny"), "20,20,3,5": cls.folder / "20,20,3,5"}
        make_database("20,20,3,5", cls.databases["20,20,3,5"])

    def test_each_run_ends_with_its_results_or_a_message_that_names_the_limit(self):
        # The largest runs first, so that the table ends soon after them.
        cases = [(name, limit, threads) for name in reversed(self.databases) for limit in reversed(LIMITS)
                 for threads in reversed(THREADS)]
        references = {name: LimitedRun(self, self.databases[name], None, "1") for name in self.databases}
        runs = {case: LimitedRun(self, self.databases[case[0]], case[1], case[2]) for case in cases}
        everything = [*references.values(), *runs.values()]
        with ThreadPoolExecutor(max_workers=6) as pool:
            outcomes = dict(zip(everything, pool.map(LimitedRun.run, everything)))
        for name, reference in references.items():
            code, output, _ = outcomes[reference]
            self.assertIsNotNone(code, f"still running after {ENDS_WITHIN} seconds:\n{output}")
            self.assertEqual(code, 0, output[-3000:])
        good = 0
        for (name, limit, threads), run in runs.items():
            code, output, seconds = outcomes[run]
            with self.subTest(database=name, limit_mib=limit // MIB, threads=threads):
                self.assertIsNotNone(code, f"still running after {ENDS_WITHIN} seconds:\n{output}")
                self.assertLess(seconds, ENDS_WITHIN)
                if code == 0:
                    good += 1
                    self.assertEqual(run.results(), references[name].results())
                    continue
                self.assertEqual(code, 1, output[-3000:])
                self.assertRegex(output, r"\(E-[^)]*\)", output[-3000:])
                self.assertIn(f"the address-space limit (ulimit -v) of {limit // MIB} MiB", output, output[-3000:])
                self.assertIn("(The program terminated with an error.)", output)
                for result in RESULTS:
                    self.assertEqual((run.example.directory / result).read_bytes(), EARLIER, result)
                self.assertEqual(sorted(path.name for path in run.example.directory.glob("*.incomplete*")), [])
        # Every limit from 1.2 GB up leaves room for a run with one thread: the table is not all refusals.
        self.assertGreaterEqual(good, len(self.databases) * 3 * len(THREADS))


@unittest.skipIf(SANITIZED, "the sanitizer build's start takes most of the limit's CPU second")
class UnderACpuTimeLimit(unittest.TestCase):
    """A run that needs more CPU time than its soft limit allows (ulimit -St, or a batch system's) gets SIGXCPU
    from the kernel, long before the hard limit's SIGKILL: it stops in order, says why, and leaves its earlier
    results as they were and nothing but its LOG."""

    def test_the_signal_of_the_soft_limit_takes_the_orderly_stop(self):
        run = LimitedRun(self, BUILD_DIRECTORY / "databases" / "tiny", 0, "1")
        command_file = run.example.directory / "tariff_cut.cmf"
        # Some ten seconds of CPU time on a fast machine, were it not stopped: far more than the soft limit's
        # one second whatever the machine (200, 400 and 600 steps took only 1.1 seconds on one).
        command_file.write_text(command_file.read_text().replace("steps = 2 4 6 ;", "steps = 2000 4000 6000 ;"))
        before = run.example.files()
        command, environment = limited(None, "1")
        result = subprocess.run(["prlimit", "--cpu=1:60", "--", *command], cwd=run.example.directory,
                                env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace", timeout=ENDS_WITHIN)
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("This run has received the signal SIGXCPU and stops here.", result.stdout)
        self.assertIn("(E-Stopped by signal SIGXCPU)", result.stdout)
        self.assertIn("(The program terminated with an error.)", result.stdout)
        for name in RESULTS:
            self.assertEqual((run.example.directory / name).read_bytes(), EARLIER, name)
        self.assertEqual(run.example.files() - before, {"tariff_cut.log"})


def thread_count(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return 0


@unittest.skipIf(SANITIZED, "the factorisation of a large database takes minutes in the sanitizer build")
class StoppedInTheFactorisation(unittest.TestCase):
    """A run of 40 regions by 30 goods under a limit of 2 GB, with all threads: while it runs it has at most the
    cores and two threads (its own, the LU's team and the watchdog of stop signals), and a SIGTERM sent as the LU
    begins to factorise its first step's dense block, on the team's threads, ends it within ten seconds, leaving no
    work file, no unfinished result and no lock."""

    def test_a_signal_in_the_dense_factorisation(self):
        example = ExampleRun(self, size="tiny")
        make_database("40,30,3,5", example.directory)
        before = example.files()
        command, environment = limited(2000 * MIB, "all")
        with open(example.directory / "terminal.txt", "w+") as output:
            run = subprocess.Popen(command, cwd=example.directory, env=environment, stdin=subprocess.DEVNULL,
                                   stdout=output, stderr=subprocess.STDOUT)
            self.addCleanup(run.wait)
            self.addCleanup(run.kill)
            most = 0

            def counted():
                nonlocal most
                most = max(most, thread_count(run.pid))
                return most

            terminal = example.directory / "terminal.txt"
            wait_for(lambda: counted() and "[Calling MA48BG.]" in terminal.read_text(errors="replace"), run,
                     "the factorisation began", seconds=RUN)
            # The team's threads are made as the first dense block is factorised, which takes a second or two:
            # the signal comes in it, once they are all there.
            wait_for(lambda: counted() > 2, run, "the dense factorisation began", seconds=RUN)
            deadline = time.monotonic() + 0.2
            while time.monotonic() < deadline:
                counted()
                time.sleep(0.01)
            sent = time.monotonic()
            run.send_signal(signal.SIGTERM)
            code = run.wait(timeout=RUN)
            seconds = time.monotonic() - sent
            output.seek(0)
            text = output.read()
        self.assertLessEqual(seconds, ORDERLY_STOP + scaled(2), text[-3000:])
        self.assertEqual(code, 1, text[-3000:])
        self.assertIn("(E-Stopped by signal SIGTERM)", text)
        self.assertLessEqual(most, CORES + 2)
        self.assertEqual(example.files() - before, {"terminal.txt", "tariff_cut.log"})


def cpu_seconds(pid):
    """The processor time that the process has used, all its threads together."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


@unittest.skipIf(SANITIZED, "the factorisation of a large database takes minutes in the sanitizer build")
class NearTheHardCpuLimit(unittest.TestCase):
    """A soft CPU time limit one second below the hard one, reached while the LU's team of threads factorises a
    dense block: one CPU second is then a few tens of milliseconds, and the run must be gone before the kernel's
    SIGKILL. It ends at once with exit code 1 and the stop message, on the terminal and in the LOG, leaving its
    earlier results as they were and nothing but its LOG."""

    def test_the_warning_of_the_soft_limit_ends_the_run_before_the_hard_one(self):
        example = ExampleRun(self, size="tiny")
        make_database("40,30,3,5", example.directory)
        for name in RESULTS:
            (example.directory / name).write_bytes(EARLIER)
        before = example.files()
        command, environment = limited(None, "all")
        with open(example.directory / "terminal.txt", "w+") as output:
            run = subprocess.Popen(command, cwd=example.directory, env=environment, stdin=subprocess.DEVNULL,
                                   stdout=output, stderr=subprocess.STDOUT)
            self.addCleanup(run.wait)
            self.addCleanup(run.kill)
            terminal = example.directory / "terminal.txt"
            wait_for(lambda: "[Calling MA48BG.]" in terminal.read_text(errors="replace"), run,
                     "the factorisation began", seconds=RUN)
            wait_for(lambda: thread_count(run.pid) > 2, run, "the dense factorisation began", seconds=RUN)
            # The limits from now: the soft one a second of processor time away, the hard one a second later.
            soft = int(cpu_seconds(run.pid)) + 2
            subprocess.run(["prlimit", f"--pid={run.pid}", f"--cpu={soft}:{soft + 1}"], check=True)
            code = run.wait(timeout=ENDS_WITHIN)
            output.seek(0)
            text = output.read()
        self.assertEqual(code, 1, f"{code}: {text[-3000:]}")
        for said in ("This run has received the signal SIGXCPU and stops here.", "(E-Stopped by signal SIGXCPU)",
                     "(The program terminated with an error.)"):
            self.assertIn(said, text)
        log = (example.directory / "tariff_cut.log").read_text(errors="replace")
        self.assertIn("(E-Stopped by signal SIGXCPU)", log)
        for name in RESULTS:
            self.assertEqual((example.directory / name).read_bytes(), EARLIER, name)
        self.assertEqual(example.files() - before, {"terminal.txt", "tariff_cut.log"})


if __name__ == "__main__":
    unittest.main()
