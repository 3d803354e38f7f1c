"""A run that is told to stop by a signal, and a second run of one Command file in one directory: each ends with
exit code 1 and leaves what a failed run leaves, and nothing of a run is lost to another."""

import os
import re
import shutil
import signal
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from database_files import REPOSITORY, SANITIZED
from example_run import ExampleRun, output_of, wait_for
from servant_runs import children_of, processes_in, values, with_servants
from time_limits import RUN, scaled

# Long enough on the tiny database (600 steps, or a servant with 2000) to be caught in the middle, however busy
# the machine is; each run still takes a few seconds at most.
LONG_STEPS = "100 200 300"
SERVANT_STEPS = "2 4 2000"
# For the master to be caught waiting, its servant's calculation must outlast the master's own two however the
# machine shares its cores between them: on a loaded machine a master of many threads can fall far behind a
# servant of one. The run is stopped in the wait, so the length costs nothing.
WAITED_STEPS = "2 4 50000"

# How long a run may take to reach the event of its case: the sanitizer build on a loaded machine takes minutes to
# reach the last calculation.
EVENT_SECONDS = scaled(900)
# The watchdog's seconds for an orderly stop, after which it ends the run itself.
ORDERLY_STOP = 8

# The intermediate versions of the data, which a run never leaves.
INTERMEDIATE = re.compile(r"\.ud\d$")


def signal_run(run, number, to_group):
    """Sends the signal to the run, or to its whole process group, and returns the servants it had then."""
    servant_pids = children_of(run.pid)
    if to_group:
        os.killpg(run.pid, number)
    else:
        run.send_signal(number)
    return servant_pids

class RunTestCase(unittest.TestCase):
    def start(self, example, options=(), name="terminal.txt", command_file="tariff_cut.cmf", environment=None):
        run, output = example.start(command_file, options=options, output_name=name, environment=environment)
        self.addCleanup(output.close)
        self.addCleanup(run.wait)
        self.addCleanup(run.kill)
        return run, output

    def left_by_a_failed_run(self):
        """The files that a run which fails in its simulation leaves beside its inputs."""
        example = ExampleRun(self)
        with_servants(example, 0, steps=LONG_STEPS, statements="swap nosuchvariable = pop ;\n")
        before = example.files()
        result = example.run("tariff_cut.cmf")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("E-Unknown variable", result.stdout)
        return example.files() - before


class StoppedBySignal(RunTestCase):
    CASES = [
        # what, servants, steps, the event after which the signal is sent, signal, to the whole process group
        ("early", 0, LONG_STEPS, "log", signal.SIGTERM, False),
        ("in a step", 0, LONG_STEPS, "Beginning pass number 5 of 101-pass", signal.SIGINT, False),
        ("in the last calculation", 0, LONG_STEPS, "Beginning pass number 10 of 301-pass", signal.SIGHUP, False),
        # What a batch system sends, or the kernel when a soft CPU time limit (ulimit -St) runs out.
        ("in a step, by the CPU time limit's signal", 0, LONG_STEPS, "Beginning pass number 5 of 201-pass",
         signal.SIGXCPU, False),
        # The first calculation's results and the data at the start of the subinterval are kept meanwhile.
        ("under automatic accuracy, in the second calculation", 0, LONG_STEPS, "Beginning pass number 5 of 201-pass",
         signal.SIGTERM, False),
        ("while the servant starts its job", 1, SERVANT_STEPS, "running", signal.SIGTERM, False),
        ("at the terminal, to master and servant", 1, SERVANT_STEPS, "running", signal.SIGINT, True),
        ("while the master waits for its servant", 1, WAITED_STEPS, "[Waiting for multi-step calculation 3",
         signal.SIGTERM, False),
        # The first servant has written its results under the master's names; the second is at work.
        ("once one of two servants has finished", 2, SERVANT_STEPS, "finished", signal.SIGTERM, False),
        ("at the terminal, once one of two servants has finished", 2, SERVANT_STEPS, "finished", signal.SIGINT,
         True),
    ]
    # The subintervals and statements of a case that differs from the others, and what a failed run of it
    # leaves besides (automatic accuracy's own log, which stays as the LOG does).
    DIFFERENT = {"under automatic accuracy, in the second calculation": (2, "automatic accuracy = yes ;\n",
                                                                        {"tariff_cut.aal"})}

    def stop(self, example, servants, event, number, to_group):
        """Runs the case up to its event, sends the signal; what is seen then."""
        run, output = example.start(session=to_group)
        try:
            strays = []
            if event == "log":
                wait_for((example.directory / "tariff_cut.log").exists, run, "the LOG was opened", EVENT_SECONDS)
            elif event == "finished":
                finished = example.directory / "tariff_cut-ms2" / "servant-finished.ms0"
                wait_for(finished.exists, run, "the first servant had finished", EVENT_SECONDS)
            elif event == "running":
                running = example.directory / "tariff_cut-ms3" / "servant-running.ms0"
                wait_for(running.exists, run, "the servant was running", EVENT_SECONDS)
                # The servant's temporary LOG has gone to its own directory, which goes with it.
                strays = sorted(path.name for path in example.directory.glob("qvx*"))
            else:
                wait_for(example.log_holds(event), run, event, EVENT_SECONDS)
            servant_pids = signal_run(run, number, to_group)
            return run.wait(timeout=RUN), output_of(run, output), servant_pids, strays
        finally:
            run.kill()
            run.wait()
            output.close()

    def test_a_signal_takes_the_fatal_exit_and_a_new_run_succeeds(self):
        failed_leaves = self.left_by_a_failed_run()
        examples = {}
        for what, servants, steps, *_ in self.CASES:
            examples[what] = ExampleRun(self)
            subintervals, statements, _ = self.DIFFERENT.get(what, (1, "", set()))
            with_servants(examples[what], servants, subintervals, steps, statements)
        befores = {what: example.files() | {"terminal.txt"} for what, example in examples.items()}
        # All cases at once: a master spends most of its time waiting for its servant.
        with ThreadPoolExecutor(len(self.CASES)) as pool:
            seen = {what: pool.submit(self.stop, examples[what], servants, event, number, to_group)
                    for what, servants, steps, event, number, to_group in self.CASES}
        for what, servants, steps, event, number, to_group in self.CASES:
            with self.subTest(what):
                example = examples[what]
                code, text, servant_pids, strays = seen[what].result()
                self.assertEqual(code, 1, text[-3000:])
                self.assertEqual(strays, [], "a servant's file in its master's folder")
                # A servant that has finished may have ended already.
                self.assertIn(len(servant_pids), {servants, servants - 1} if event == "finished" else {servants})
                self.assertIn(f"This run has received the signal {number.name} and stops here.", text)
                self.assertIn(f"(E-Stopped by signal {number.name})", text)
                self.assertIn("(The program terminated with an error.)", text)
                # No servant outlives its master, and its directory has gone with it.
                for pid in servant_pids:
                    self.assertFalse(Path(f"/proc/{pid}").exists(), f"servant {pid} is still there")
                self.assertEqual(processes_in(example.directory), [])
                left = example.files() - befores[what]
                self.assertIn("tariff_cut.log", left)
                if "has not stopped in order within" in text:
                    # The sanitizer build, or a loaded machine, may be so slow that a master and its servant do
                    # not finish their orderly stop in the watchdog's seconds; the watchdog leaves the servant's
                    # directory, which the next run takes over, but no file of the master's own.
                    left -= {"tariff_cut-ms2", "tariff_cut-ms3"}
                self.assertLessEqual(left, failed_leaves | self.DIFFERENT.get(what, (1, "", set()))[2],
                                     "more is left than after a failed run")
                self.assertEqual(sorted(name for name in example.files() if INTERMEDIATE.search(name)), [])
                # Nothing stands in the way of the next run (the example as it is, a short one).
                shutil.copy(REPOSITORY / "examples" / "tariff_cut.cmf", example.directory)
                again = example.run("tariff_cut.cmf")
                self.assertEqual(again.returncode, 0, again.stdout[-3000:])
                self.assertTrue((example.directory / "tariff_cut.sl4").exists())


class StoppedByTheWatchdog(RunTestCase):
    """A run held inside a long library call meets no safe point: the watchdog of stop signals ends it within ten
    seconds of the signal, says why on the terminal and in the LOG, and leaves no work file, no unfinished result
    and no lock. The program's test-only setting YARV_TEST_HOLD_ANALYSE holds it in the LU's analyse, far longer
    than the watchdog waits."""

    HOLD = {"YARV_TEST_HOLD_ANALYSE": "120"}

    def test_a_run_held_in_the_analyse_is_ended_by_the_watchdog(self):
        example = ExampleRun(self)
        with_servants(example, 0, steps=LONG_STEPS)
        before = example.files() | {"terminal.txt"}
        run, output = self.start(example, environment=self.HOLD)
        wait_for(example.log_holds("[Calling MA48AG"), run, "the analyse began")
        # The files that the watchdog must remove are there: the extra statements' work file among them.
        during = example.files()
        self.assertLessEqual({"tariff_cut.exs", "tariff_cut.lock", "tariff_cut.sl4.incomplete"}, during)
        sent = time.monotonic()
        run.send_signal(signal.SIGTERM)
        code = run.wait(timeout=RUN)
        seconds = time.monotonic() - sent
        text = output_of(run, output)
        self.assertLessEqual(seconds, ORDERLY_STOP + scaled(2), text[-3000:])
        self.assertEqual(code, 1, text[-3000:])
        stop = "This run has received the signal SIGTERM and has not stopped in order within"
        for said in (stop, "(E-Stopped by signal SIGTERM)", "(The program terminated with an error.)"):
            self.assertIn(said, text)
        # The LOG ends with the same message, after the last line that the run wrote.
        log = (example.directory / "tariff_cut.log").read_text(errors="replace")
        self.assertIn("[Calling MA48AG", log)
        self.assertIn(stop, log[log.index("[Calling MA48AG"):])
        self.assertTrue(log.rstrip().endswith("(The program terminated with an error.)"), log[-1000:])
        self.assertEqual(example.files() - before, {"tariff_cut.log"})
        self.assertEqual(processes_in(example.directory), [])


def refused_while_the_other_runs(test, runs):
    """Which of two started runs ends first, while the other still runs: (refused, kept)."""
    while all(run.poll() is None for run, _ in runs):
        time.sleep(0.005)
    ended = next(i for i, (run, _) in enumerate(runs) if run.poll() is not None)
    refused, kept = runs[ended], runs[1 - ended]
    test.assertIsNone(kept[0].poll(), "both runs ended")
    return refused, kept


class TwoRunsAtOnce(RunTestCase):
    # The sanitizer build takes many times as long over a step: fewer steps keep its first run going as long, and
    # its five runs to the end within the test's time on a busy machine.
    STEPS = "40 80 120" if SANITIZED else LONG_STEPS
    CASES = [
        # what, when the second starts, the LOG on the command line instead of in the Command file
        ("started together", None, False),
        ("the second once the first holds the lock", "lock", False),
        ("the second while the first is in a step", f"Beginning pass number 5 of {int(STEPS.split()[0]) + 1}-pass",
         False),
        ("both with the same LOG on the command line", "lock", True),
    ]

    def prepare(self, example, log_on_command_line):
        with_servants(example, 0, steps=self.STEPS)
        if log_on_command_line:
            command_file = example.directory / "tariff_cut.cmf"
            command_file.write_text(command_file.read_text().replace("log file = yes ;", ""))
            return ["-lon", "tariff_cut.log"]
        return []

    def race(self, example, options, when):
        """The first run started, then the second at the case's moment: which was refused (the second or not), and
        the two with their outputs, once both have ended."""
        first = self.start(example, options, name="first.txt")
        if when == "lock":
            wait_for((example.directory / "tariff_cut.lock").exists, first[0], "the lock was taken")
        elif when:
            wait_for(example.log_holds(when), first[0], when)
        second = self.start(example, options, name="second.txt")
        # The refused run ends while the other still runs.
        refused, kept = refused_while_the_other_runs(self, [first, second])
        return refused is second, (refused[0], output_of(*refused)), (kept[0], output_of(*kept))

    def test_exactly_one_runs_and_the_other_is_refused_at_once(self):
        alone = ExampleRun(self)
        self.prepare(alone, False)
        alone_before = alone.files()
        cases = {}
        for what, when, log_on_command_line in self.CASES:
            example = ExampleRun(self)
            options = self.prepare(example, log_on_command_line)
            cases[what] = example, options, example.files() | {"first.txt", "second.txt"}
        # The run alone and the cases side by side, each in a folder of its own.
        with ThreadPoolExecutor(len(self.CASES) + 1) as pool:
            solo = pool.submit(alone.run, "tariff_cut.cmf")
            raced = {what: pool.submit(self.race, cases[what][0], cases[what][1], when)
                     for what, when, _ in self.CASES}
        solo = solo.result()
        self.assertEqual(solo.returncode, 0, solo.stdout[-3000:])
        solo_left = alone.files() - alone_before
        for what, when, _ in self.CASES:
            with self.subTest(what):
                example, _, before = cases[what]
                second_refused, (refused, refused_text), (kept, kept_text) = raced[what].result()
                if when:
                    self.assertTrue(second_refused)
                self.assertEqual(refused.returncode, 1, refused_text[-3000:])
                self.assertIn('Another run of the Command file "tariff_cut.cmf"', refused_text)
                self.assertIn('it holds the lock file "tariff_cut.lock"', refused_text)
                self.assertIn("(E-Another run holds the lock file)", refused_text)
                self.assertEqual(kept.returncode, 0, kept_text[-3000:])
                # The run that went on has all its files, whole, and nothing of the other.
                self.assertEqual(example.files() - before, solo_left)
                for result in ["tariff_cut.sl4", "tariff_cut-updated.har"]:
                    self.assertEqual(values(example.directory / result), values(alone.directory / result), result)
                log = (example.directory / "tariff_cut.log").read_text()
                self.assertIn("(The program has completed without error.)", log)
                self.assertNotIn("Another run", log)

    def test_a_lock_file_that_no_run_holds_stops_nobody(self):
        example = ExampleRun(self)
        with_servants(example, 0)
        (example.directory / "tariff_cut.lock").write_text("")
        result = example.run("tariff_cut.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        # It was not this run's file, so it stays.
        self.assertEqual((example.directory / "tariff_cut.lock").read_text(), "")


@unittest.skipIf(SANITIZED, "its runs of 600 steps to the end take minutes in the sanitizer build")
class TwoCommandFilesThatShareAnOutput(RunTestCase):
    """Two Command files that name one output: whichever run comes second stops at once, and the first ends
    with the results that it has when it runs alone."""

    SHARED = [
        # what both name, the statement, the file and the lock file that the refused run is told of
        ("updated data", "updated file DATA = shared-upd.har ;", "shared-upd.har", "shared-upd.lock"),
        ("Solution file", "solution file = shared ;", "shared.sl4", "shared.lock"),
    ]
    SHOCKS = {"a": "-1", "b": "-5"}

    def prepare(self, example, statement):
        with_servants(example, 0, steps=LONG_STEPS)
        text = (example.directory / "tariff_cut.cmf").read_text()
        if statement.startswith("updated"):
            text = text.replace("updated file DATA = <cmf>-updated.har ;", "")
        for name, shock in self.SHOCKS.items():
            (example.directory / f"{name}.cmf").write_text(statement + "\n" + text.replace("= -1 ;", f"= {shock} ;"))
        return example.files()

    def alone(self, statement, name):
        """What the run of one Command file leaves when it runs alone: the new names, the results' values."""
        example = ExampleRun(self)
        before = self.prepare(example, statement)
        result = example.run(f"{name}.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        return example.files() - before, results_of(example, example.files() - before)

    def test_the_second_run_that_names_an_output_stops_at_once_and_touches_nothing(self):
        with ThreadPoolExecutor(4) as pool:
            solos = {(shared, name): pool.submit(self.alone, statement, name)
                     for shared, statement, *_ in self.SHARED for name in self.SHOCKS}
        for shared, statement, file, lock in self.SHARED:
            for when in ("started together", "the second once the first holds the lock"):
                with self.subTest(shared=shared, when=when):
                    example = ExampleRun(self)
                    before = self.prepare(example, statement) | {"a.txt", "b.txt"}
                    first = self.start(example, name="a.txt", command_file="a.cmf")
                    if when != "started together":
                        wait_for((example.directory / lock).exists, first[0], "the lock was taken")
                    second = self.start(example, name="b.txt", command_file="b.cmf")
                    refused, kept = refused_while_the_other_runs(self, [first, second])
                    if when != "started together":
                        self.assertIs(refused, second)
                    kept_name = "a" if kept is first else "b"
                    refused_text, kept_text = output_of(*refused), output_of(*kept)
                    self.assertEqual(refused[0].returncode, 1, refused_text[-3000:])
                    self.assertIn(f'Another run is using the file "{file}":', refused_text)
                    self.assertIn(f'it holds the lock file "{lock}".', refused_text)
                    self.assertIn("(E-Another run holds the lock file)", refused_text)
                    self.assertEqual(kept[0].returncode, 0, kept_text[-3000:])
                    # Nothing of the refused run is left, and the other's files are those of its run alone.
                    solo_left, solo_results = solos[shared, kept_name].result()
                    self.assertEqual(example.files() - before, solo_left)
                    self.assertEqual(results_of(example, solo_left), solo_results)


def results_of(example, names):
    return {name: values(example.directory / name) for name in names
            if name.endswith((".sl4", ".har")) and "assert" not in name}


@unittest.skipIf(SANITIZED, "its runs of 600 steps to the end take minutes in the sanitizer build")
class KilledRuns(RunTestCase):
    CASES = [
        # what, servants, steps, the event after which the run is killed
        ("in a step", 0, LONG_STEPS, "Beginning pass number 5 of 101-pass"),
        ("while its servant works", 1, SERVANT_STEPS, "running"),
    ]

    def kill(self, example, event):
        run, output = self.start(example)
        if event == "running":
            running = example.directory / "tariff_cut-ms3" / "servant-running.ms0"
            wait_for(running.exists, run, "the servant was running")
        else:
            wait_for(example.log_holds(event), run, event)
        servants = children_of(run.pid)
        run.send_signal(signal.SIGKILL)
        run.wait(timeout=RUN)
        # A servant ends with its master.
        deadline = time.monotonic() + RUN
        while any(Path(f"/proc/{pid}").exists() for pid in servants) and time.monotonic() < deadline:
            time.sleep(0.01)
        return servants

    def test_what_a_killed_run_leaves_never_blocks_the_next(self):
        examples = {what: ExampleRun(self) for what, *_ in self.CASES}
        befores = {}
        for what, servants, steps, _ in self.CASES:
            with_servants(examples[what], servants, steps=steps)
            befores[what] = examples[what].files() | {"terminal.txt"}
        with ThreadPoolExecutor(len(self.CASES)) as pool:
            killed = {what: pool.submit(self.kill, examples[what], event) for what, _, _, event in self.CASES}
        for what, servants, _, _ in self.CASES:
            with self.subTest(what):
                example = examples[what]
                self.assertEqual(len(killed[what].result()), servants)
                left = example.files() - befores[what]
                # What the kill left: the lock file, work files, temporary results, the servant's directory.
                self.assertIn("tariff_cut.lock", left)
                self.assertIn("tariff_cut.sl4.incomplete", left)
                self.assertIn("tariff_cut-assert-arith-fail.har", left)
                self.assertIn("tariff_cut.exs", left)
                if servants:
                    self.assertIn("tariff_cut-ms3", left)
                again = example.run("tariff_cut.cmf")
                self.assertEqual(again.returncode, 0, again.stdout[-3000:])
                log = (example.directory / "tariff_cut.log").read_text()
                self.assertIn('[Removed the file "tariff_cut.sl4.incomplete",', log)
                # Also the file that would have held the values of failed assertions, which a watchdog that cuts
                # a slow stop removes too.
                self.assertIn('[Removed the file "tariff_cut-assert-arith-fail.har",', log)
                # And the work file of the extra statements, which is listed before it is made.
                self.assertIn('[Removed the file "tariff_cut.exs",', log)
                if servants:
                    self.assertIn('[Removed what the servant directory "tariff_cut-ms3" held,', log)
                # Nothing is left but the results and the LOG.
                self.assertEqual(example.files() - befores[what],
                                 {"tariff_cut.log", "tariff_cut.sl4", "tariff_cut.slc", "tariff_cut-updated.har"})


class EndedAtOnceWithServants(RunTestCase):
    """A run with servants that its watchdog ends at once, on SIGXCPU or once its orderly stop has run out of
    time, leaves its servants' directories (a servant may still be writing there) with their lock files, free once
    the run has gone: the next run with servants takes them over, ends with exit code 0 and gives the results of the
    run alone. Whatever is left, no servant directory stays in its way."""

    HOLD = {"YARV_TEST_HOLD_ANALYSE": "120"}
    CASES = [
        # what, the event after which the signal is sent, signal, to the whole process group, environment
        ("SIGXCPU to the master", "running", signal.SIGXCPU, False, None),
        # As a soft CPU time limit (ulimit -St) ends every process that has used it up.
        ("SIGXCPU to master and servants", "running", signal.SIGXCPU, True, None),
        ("the watchdog, in a long call after SIGTERM", "[Calling MA48AG", signal.SIGTERM, False, HOLD),
    ]

    def end(self, example, event, number, to_group, environment):
        run, output = example.start(session=to_group, environment=environment)
        try:
            if event == "running":
                running = example.directory / "tariff_cut-ms3" / "servant-running.ms0"
                wait_for(running.exists, run, "the servant was running", EVENT_SECONDS)
            else:
                wait_for(example.log_holds(event), run, event, EVENT_SECONDS)
            servant_pids = signal_run(run, number, to_group)
            code = run.wait(timeout=RUN)
            # A servant ends with its master.
            deadline = time.monotonic() + RUN
            while any(Path(f"/proc/{pid}").exists() for pid in servant_pids) and time.monotonic() < deadline:
                time.sleep(0.01)
            return code, output_of(run, output)
        finally:
            run.kill()
            run.wait()
            output.close()

    def test_the_next_run_with_servants_takes_over_what_is_left(self):
        alone = ExampleRun(self)
        with_servants(alone, 0)
        examples = {what: ExampleRun(self) for what, *_ in self.CASES}
        for example in examples.values():
            with_servants(example, 2, steps=SERVANT_STEPS)
        with ThreadPoolExecutor(len(self.CASES) + 1) as pool:
            plain = pool.submit(alone.run, "tariff_cut.cmf")
            ended = {what: pool.submit(self.end, examples[what], event, number, to_group, environment)
                     for what, event, number, to_group, environment in self.CASES}
        plain = plain.result()
        self.assertEqual(plain.returncode, 0, plain.stdout[-3000:])
        for what, event, number, _, _ in self.CASES:
            with self.subTest(what):
                example = examples[what]
                code, text = ended[what].result()
                self.assertEqual(code, 1, text[-3000:])
                self.assertIn(f"(E-Stopped by signal {number.name})", text)
                # The watchdog's own way out, not the orderly stop.
                self.assertIn("it stops at once, without its orderly stop" if number == signal.SIGXCPU else
                              "has not stopped in order within", text[-3000:])
                self.assertEqual(processes_in(example.directory), [])
                for k in (2, 3):
                    directory = example.directory / f"tariff_cut-ms{k}"
                    if directory.exists():
                        self.assertTrue((directory / "master.lock").is_file(), f"{directory.name} has no lock")
                # The example as it is, with servants: a short run.
                shutil.copy(REPOSITORY / "examples" / "tariff_cut.cmf", example.directory)
                with_servants(example, 2)
                again = example.run("tariff_cut.cmf")
                self.assertEqual(again.returncode, 0, again.stdout[-3000:])
                self.assertIn("[Servant to do multi-step calculation 3 started", again.stdout)
                self.assertNotIn("There is already a file or directory", again.stdout)
                for result in ("tariff_cut.sl4", "tariff_cut-updated.har"):
                    self.assertEqual(values(example.directory / result), values(alone.directory / result), result)
                self.assertFalse([path.name for path in example.directory.iterdir() if "-ms" in path.name])


if __name__ == "__main__":
    unittest.main()
