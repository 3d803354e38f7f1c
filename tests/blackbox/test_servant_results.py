"""The tariff-cut example with servants gives the results of the same run without them."""

import subprocess
import unittest

from database_files import BUILD_DIRECTORY
from example_run import ExampleRun
from servant_runs import on_one_core, values, with_servants
from solution_file import Solution
from time_limits import RUN

# A second shock and a subtotal over the first: a servant reads the subtotal definitions from its master's file.
SUBTOTAL = 'shock aoreg("region1") = 2 ;\nsubtotal t_import_src = the tariff cut ;\n'


class ServantResults(unittest.TestCase):
    # A servant starts its calculation with the pivots of the first step; -likeserv1 and -likeserv2 make a run
    # without servants do the same, so that both reach the very same numbers.
    CASES = [
        # servants, database, subintervals, on one core, steps, automatic accuracy, subtotal
        (1, "tiny", 1, True, "2 4 6", False, False),
        (2, "small", 2, False, "2 4 6", False, False),
        (1, "small", 2, False, "2 4 6", False, False),
        (2, "tiny", 1, False, "2 4", False, False),  # one servant is enough for two calculations
        (1, "tiny", 2, False, "2 4 6", True, False),  # the first subinterval is redone, with new servants
        (2, "tiny", 1, False, "2 4 6", False, True),
        (1, "tiny", 2, False, "2 4 6", False, True),
    ]

    def start(self, example, options, one_core):
        # The output goes to a file, which never fills up as a pipe would while the master waits.
        output = self.enterContext(open(example.directory / "terminal.txt", "w+"))
        run = subprocess.Popen([BUILD_DIRECTORY / "yarv", "-cmf", "tariff_cut.cmf", *options], cwd=example.directory,
                               stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                               preexec_fn=on_one_core if one_core else None)
        self.addCleanup(run.wait)
        self.addCleanup(run.kill)
        return run, output

    def test_servants_give_the_results_of_a_run_without_them(self):
        # All runs at once: a master spends most of its time waiting for its servants.
        started = []
        for servants, size, subintervals, one_core, steps, automatic, subtotal in self.CASES:
            examples = {"master": ExampleRun(self, size), "alone": ExampleRun(self, size)}
            statements = "automatic accuracy = yes ;\n" if automatic else ""
            statements += SUBTOTAL if subtotal else ""
            with_servants(examples["master"], servants, subintervals, steps, statements)
            with_servants(examples["alone"], 0, subintervals, steps, statements)
            calculations = len(steps.split())
            servants = min(servants, calculations - 1)
            # A rejection of the first subinterval, forced from the command line.
            options = ["-aaflsi=1"] if automatic else []
            runs = {"master": self.start(examples["master"], options, one_core),
                    "alone": self.start(examples["alone"], [*options, f"-likeserv{servants}"], one_core)}
            if automatic:
                subintervals += 2  # the rejected attempt, and the shorter subintervals that follow
            started.append(((servants, size, subintervals, one_core, calculations, subtotal), examples, runs))
        for (servants, size, subintervals, one_core, calculations, subtotal), examples, runs in started:
            with self.subTest(servants=servants, size=size, subintervals=subintervals, one_core=one_core,
                              calculations=calculations, subtotal=subtotal):
                outputs = {}
                for name, (run, output) in runs.items():
                    run.wait(timeout=RUN)
                    output.seek(0)
                    outputs[name] = output.read()
                    self.assertEqual(run.returncode, 0, outputs[name][-3000:])
                output = outputs["master"]
                example = examples["master"]
                done_by_servants = list(range(calculations - servants + 1, calculations + 1))
                if calculations == 2:
                    self.assertIn("[Will only use one servant since only doing 2 multi-step calculations.]", output)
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
                self.assertEqual(Solution(example.directory / "tariff_cut.sl4").subtotal_descriptions,
                                 ["the tariff cut"] if subtotal else [])
                self.assertFalse([p for p in example.directory.iterdir() if "-ms" in p.name and p.is_dir()])

    def beside_a_run_alone(self, master_options, alone_options):
        """A tiny run with two servants and the same run alone, side by side; their outputs, after each has ended
        with exit code 0."""
        self.examples = {"master": ExampleRun(self, "tiny"), "alone": ExampleRun(self, "tiny")}
        with_servants(self.examples["master"], 2)
        with_servants(self.examples["alone"], 0)
        runs = {"master": self.start(self.examples["master"], master_options, False),
                "alone": self.start(self.examples["alone"], alone_options, False)}
        outputs = {}
        for name, (run, output) in runs.items():
            run.wait(timeout=RUN)
            output.seek(0)
            outputs[name] = output.read()
            self.assertEqual(run.returncode, 0, outputs[name][-3000:])
        return outputs

    def assert_results_agree_to_rounding(self):
        with_them = values(self.examples["master"].directory / "tariff_cut.sl4")
        without = values(self.examples["alone"].directory / "tariff_cut.sl4")
        self.assertEqual(with_them.keys(), without.keys())
        for name in with_them:
            self.assertEqual(len(with_them[name].values), len(without[name].values), name)
            for a, b in zip(with_them[name].values, without[name].values):
                if isinstance(a, float):
                    self.assertAlmostEqual(a, b, delta=1e-9 * max(1.0, abs(b)), msg=name)
                else:
                    self.assertEqual(a, b, name)

    def test_servants_may_take_the_first_calculation(self):
        # Debug switch 145 gives the servants the calculations before the last: with two of them, 1 and 2. The
        # master then solves only the first step of calculation 1, for all calculations.
        outputs = self.beside_a_run_alone(["-deb=145"], [])
        for k in (1, 2):
            self.assertIn(f"[Servant to do multi-step calculation {k} started", outputs["master"])
        self.assertIn("[Skipping rest of first multi-step calc since will be done by a servant.]", outputs["master"])
        # The servant of calculation 1 starts from the first step's pivots, as a run alone does not: the results
        # agree to rounding.
        self.assert_results_agree_to_rounding()

    def test_servants_solve_with_the_routines_that_the_master_was_told_on_its_command_line(self):
        # A servant takes its master's "-m28" from its job and is given "-nrp" on its own command line: each
        # servant then solves as the master was told to, and reuses no pivots that the master never wrote.
        cases = [(["-m28"], "LU decomposition by MA28A", "MA48A"),
                 (["-nrp"], "[Calling MA48AG", "LU decomposition reusing pivots"),
                 (["-m28", "-nrp"], "LU decomposition by MA28A", "reusing pivots")]
        for options, seen, unseen in cases:
            with self.subTest(options=options):
                self.beside_a_run_alone(options, options)
                log = (self.examples["master"].directory / "tariff_cut.log").read_text()
                for k in (2, 3):
                    begin = log.index("&&& SERVANT LOG && Begin servant log file for multi-step calculation "
                                      f"number {k}.")
                    servant_log = log[begin:log.index("&&& SERVANT LOG && End of servant log file", begin)]
                    self.assertIn(seen, servant_log, k)
                    self.assertNotIn(unseen, servant_log, k)
                self.assert_results_agree_to_rounding()

    def test_a_servant_checks_its_second_pass_against_the_first_pass_it_took_over(self):
        # A servant takes the first pass of its calculation from its master; the size of the solution at its
        # second pass is compared with that of the first, as in a run alone, which warns of no variation here.
        self.beside_a_run_alone([], [])
        logs = {name: (example.directory / "tariff_cut.log").read_text() for name, example in self.examples.items()}
        self.assertEqual(logs["master"].count("&&& SERVANT LOG && Begin servant log file"), 2)
        warning = "Variation in endogenous values between this"
        self.assertEqual(logs["master"].count(warning), logs["alone"].count(warning), logs["master"])
        self.assertNotIn("while this sum was 0.0000000 on the previous pass.", logs["master"])

if __name__ == "__main__":
    unittest.main()
