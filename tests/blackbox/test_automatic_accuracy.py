"""The tariff-cut example under automatic accuracy: a rejection forced from the command line, the agreement of
its results with many fixed steps, a redone subinterval that leaves no trace, and a redo without reuse of pivots."""

import re
import unittest
from concurrent.futures import ThreadPoolExecutor

from database_files import SANITIZED, built_database
from example_run import ExampleRun
from header_array import RealArray, read_file
from solution_results import Solution


class AutomaticAccuracy(unittest.TestCase):
    def run_automatic(self, *options):
        example = ExampleRun(self)
        command_file = example.directory / "tariff_cut.cmf"
        text = command_file.read_text()
        command_file.write_text(text.replace("steps = 2 4 6 ;", "steps = 2 4 6 ;\nautomatic accuracy = yes ;\n"
                                             "subintervals = 2 ;\nextrapolation accuracy file = yes ;"))
        return example, example.run("tariff_cut.cmf", options)

    def test_a_rejected_subinterval_is_redone_shorter_and_the_next_is_longer(self):
        example, result = self.run_automatic("-aaflsi=1")
        output = result.stdout
        self.assertEqual(result.returncode, 0, output[-3000:])
        self.assertNotIn("is not built yet", output)
        rejected = output.index("[This subinterval deemed not sufficiently accurate (command line).]")
        redone = output.index("+++>  Redoing subinterval number 1.", rejected)
        self.assertIn("Reducing subinterval length from 0.50000000 to 0.41666666.", output[rejected:redone])
        self.assertIn("Increasing subinterval length from 0.41666666 to 0.50000000.", output[redone:])
        self.assertIn("(Now have completed the whole simulation.)", output)
        self.assertIn("ACCURACY SUMMARY FOR OVERALL RESULTS", output)
        self.assertRegex(output, r'END OF ACCURACY SUMMARY FOR OVERALL RESULTS')
        self.assertNotIn("There was a problem accumulating the results", output)
        # One line per accepted subinterval, the last at 100 percent.
        log = (example.directory / "tariff_cut.aal").read_text().splitlines()
        self.assertEqual([re.match(r" Subinterval (\d+)\.", line)[1] for line in log], ["1", "2", "3"])
        self.assertIn("Completed 100.00000 percent.", log[-1])
        # The report of the rejected attempt was cut back: subinterval 1 is reported once, after the note.
        report = (example.directory / "tariff_cut.xac").read_text()
        self.assertEqual(report.count("Gragg's Method."), 1)
        self.assertLess(report.index("[Next subinterval was redone. Subinterval length reduced to 0.41666666.]"),
                        report.index("Gragg's Method."))

    def test_the_attempt_switch_forces_nothing_beside_the_subinterval_switch(self):
        # The redo of subinterval 1 is the run's second attempt: judged normally, it is accepted.
        example, result = self.run_automatic("-aaflsi=1", "-aaflsia=2")
        output = result.stdout
        self.assertEqual(result.returncode, 0, output[-3000:])
        self.assertEqual(output.count("[This subinterval deemed not sufficiently accurate (command line).]"), 1)
        self.assertEqual(output.count("+++>  Redoing subinterval number"), 1)
        self.assertIn("Accuracy for subinterval 1 is sufficient", output)

    def test_the_hook_after_the_update_rejects_the_subinterval_once_and_only_under_automatic_accuracy(self):
        hook = "[CONTSI,RTSIOK set false after ZGUDEX (command line).]"
        for automatic, fired in ((True, 1), (False, 0)):
            with self.subTest(automatic=automatic):
                if automatic:
                    example, result = self.run_automatic("-csifludexsi=1")
                else:
                    example = ExampleRun(self)
                    command_file = example.directory / "tariff_cut.cmf"
                    command_file.write_text(command_file.read_text().replace(
                        "steps = 2 4 6 ;", "steps = 2 4 6 ;\nsubintervals = 2 ;"))
                    result = example.run("tariff_cut.cmf", ("-csifludexsi=1",))
                output = result.stdout
                self.assertEqual(result.returncode, 0, output[-3000:])
                self.assertEqual(output.count(hook), fired)
                self.assertEqual(output.count("+++>  Redoing subinterval number"), fired)
                if fired:
                    self.assertLess(output.index(hook), output.index("+++>  Redoing subinterval number 1."))
                    self.assertLess(output.index("+++>  Redoing subinterval number 1."),
                                    output.index("+++>  Beginning subinterval number 2."))

    def test_the_times_of_a_subinterval_are_reported_only_when_there_are_several(self):
        for subintervals, reported in ((1, []), (2, ["1", "2"])):
            with self.subTest(subintervals=subintervals):
                example = ExampleRun(self)
                command_file = example.directory / "tariff_cut.cmf"
                command_file.write_text(command_file.read_text().replace(
                    "steps = 2 4 6 ;", f"steps = 2 4 6 ;\nsubintervals = {subintervals} ;"))
                result = example.run("tariff_cut.cmf")
                output = result.stdout
                self.assertEqual(result.returncode, 0, output[-3000:])
                self.assertIn("[CPU for equations is", output)
                self.assertEqual(re.findall(r"\[CPU for subinterval number (\d+) is \S+ seconds\.\]", output), reported)
                self.assertEqual(re.findall(r"Elapsed time for subinterval number (\d+) is:", output), reported)
                self.assertNotIn("Redoing subinterval", output)

    def test_a_rejected_later_subinterval_is_cut_back_to_its_heading(self):
        example, result = self.run_automatic("-aaflsi=2")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        report = (example.directory / "tariff_cut.xac").read_text().splitlines()
        heading = "  ---> EXTRAPOLATION RESULTS for SUBINTERVAL number 2."
        self.assertEqual(report.count(heading), 1)
        # The note takes the place of the rejected attempt's heading: the empty lines before it stay, and the
        # redone report follows with its own.
        note = report.index(" [Next subinterval was redone. Subinterval length reduced to 0.41666666.]")
        self.assertIn("results are judged accurate to", report[note - 5])
        self.assertEqual(report[note - 4:note],
                         [" ", " (The summary above covers the XAC-retained variables.)", " ", ""])
        self.assertEqual(report[note + 1:report.index(heading) + 1], [" ", " ", "", heading])


TARIFF_CUT = 'shock t_import_src("good1","region1","region2") = -1 ;'


def with_statements(text, shock_to, statements):
    """The tariff-cut Command file with the statements in place of its steps statement (which they keep unless
    they hold one of their own) and the tariff cut made deeper."""
    steps = [] if any(line.startswith("steps =") for line in statements) else ["steps = 2 4 6 ;"]
    text = text.replace("steps = 2 4 6 ;\n", "".join(f"{line}\n" for line in [*steps, *statements]))
    return text.replace(TARIFF_CUT, TARIFF_CUT.replace("= -1 ;", f"= {shock_to} ;"))


class Simulations:
    """Runs of the tariff-cut example on a database of the build, each under a Command file of its own."""

    def __init__(self, test, size="small"):
        self.test = test
        self.example = ExampleRun(test, size)
        self.directory = self.example.directory
        self.base = (self.directory / "tariff_cut.cmf").read_text()

    def run(self, name, shock_to, *statements, options=()):
        (self.directory / f"{name}.cmf").write_text(with_statements(self.base, shock_to, statements))
        result = self.example.run(f"{name}.cmf", options)
        self.test.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.test.assertIn("(Now have completed the whole simulation.)" if "automatic accuracy = yes ;" in statements
                           else "SUMMARY OF CONVERGENCE RESULTS", result.stdout)
        return result.stdout, Solution(self.directory / f"{name}.sl4"), read_file(self.directory /
                                                                                 f"{name}-updated.har")


def results(solution):
    return {(name, component): value for name, rows in solution.results.items() for component, value in rows}


def updated_values(headers):
    """The values of the updated data by header and position."""
    return {(name, k): value for name, header in headers.items() if isinstance(header, RealArray)
            for k, value in enumerate(header.values)}


def moved(values, initial):
    """Those of the values that the simulation moved from the initial data."""
    return {key: value for key, value in values.items() if value != initial[key]}


def agreeing_share(values, reference, figures):
    """The share of the reference's values that `values` match to the figures: the difference under 5 units of the
    last figure, as the program counts figures of agreement. Results of at most 1e-5 count as zero there and are
    left out."""
    judged = [key for key, exact in reference.items() if abs(exact) > 1e-5]
    good = sum(abs(values[key] - reference[key]) < 5 * 10.0 ** -figures * abs(reference[key]) for key in judged)
    return good / len(judged), len(judged)


AUTOMATIC = "automatic accuracy = yes ;"
# A fixed-step Gragg run of many steps, extrapolated, is the reference; a run of twice as many steps checks it.
REFERENCE_STEPS = ("steps = 20 30 40 ;", "steps = 40 60 80 ;")


class AgreementWithManySteps(unittest.TestCase):
    """Automatic accuracy accepts a subinterval when the given percentage of the values it judges (the updated data,
    the results or both) agree to the given figures; so the whole simulation's values should agree as well with
    a Gragg run of many steps, in that share at least. Where the results are judged, none may stray far either:
    every result stays within 3 figures of the reference, or 1e-5 of the largest result. Judged on the data alone,
    the results are promised nothing of their own."""

    def test_automatic_accuracy_agrees_with_a_gragg_run_of_many_steps(self):
        # database, criterion, figures, percent, shock: the example's own shock, and a deeper cut that forces a redo
        cases = (("small", "data", 4, 80, -1, False), ("small", "data", 4, 80, -50, True),
                 ("small", "solution", 5, 90, -50, True), ("small", "both", 5, 95, -50, True),
                 ("medium", "data", 4, 80, -1, False), ("medium", "solution", 5, 90, -1, False))
        cases = [case for case in cases if not (SANITIZED and case[0] == "medium")]
        # The runs, each in a folder of its own, go four at a time: the reference and the finer run of each
        # database and shock, and the run under automatic accuracy of each case.
        jobs = {}
        for number, (size, criterion, figures, percent, shock_to, _) in enumerate(cases):
            for name, steps in zip(("reference", "finer"), REFERENCE_STEPS):
                if (size, shock_to, name) not in jobs:
                    jobs[size, shock_to, name] = Simulations(self, size), (f"{name}{-shock_to}", shock_to, steps)
            jobs[number] = Simulations(self, size), ("automatic", shock_to, AUTOMATIC,
                                                     f"accuracy criterion = {criterion} ;",
                                                     f"accuracy figures = {figures} ;",
                                                     f"accuracy percent = {percent} ;")
        with ThreadPoolExecutor(4) as pool:
            runs = {key: pool.submit(simulations.run, *arguments) for key, (simulations, arguments) in jobs.items()}
        initial = {size: updated_values(read_file(built_database(size) / "data.har")) for size, *_ in cases}

        def reference(size, shock_to):
            (_, solution, data), (_, finer, finer_data) = (runs[size, shock_to, name].result()
                                                           for name in ("reference", "finer"))
            return (results(solution), moved(updated_values(data), initial[size]), results(finer),
                    updated_values(finer_data))

        for number, (size, criterion, figures, percent, shock_to, redone) in enumerate(cases):
            with self.subTest(size=size, criterion=criterion, figures=figures, percent=percent, shock=shock_to):
                exact, exact_data, finer, finer_data = reference(size, shock_to)
                output, solution, data = runs[number].result()
                self.assertEqual("+++>  Redoing subinterval number" in output, redone)
                self.assertNotIn("Warning", output)
                values, data = results(solution), updated_values(data)
                self.assertEqual(values.keys(), exact.keys())
                judged = {"data": [(data, exact_data, finer_data)], "solution": [(values, exact, finer)],
                          "both": [(data, exact_data, finer_data), (values, exact, finer)]}[criterion]
                for mine, reference_values, finer_values in judged:
                    # The reference itself meets what is asked, by its agreement with the finer run.
                    self.assertGreaterEqual(agreeing_share(finer_values, reference_values, figures)[0], percent / 100)
                    share, count = agreeing_share(mine, reference_values, figures)
                    self.assertGreater(count, 500)
                    self.assertGreaterEqual(share, percent / 100)
                largest = max(abs(value) for value in exact.values())
                self.assertGreater(largest, 1.0)
                if criterion != "data":
                    for key, value in exact.items():
                        self.assertAlmostEqual(values[key], value, delta=5e-3 * abs(value) + 1e-5 * largest, msg=key)


class KnownSubintervals(unittest.TestCase):
    """The deep cut on the tiny database, judged on the solution to 4 figures: the first attempt of half the
    simulation has between 85 and 90 percent of its results accurate, so it is accepted at 85 percent and redone
    at 90, and each run then takes a known number of subintervals. A judgement that counted figures more strictly
    or more leniently would move that first accuracy out of the bracket, or change the subintervals."""

    def test_a_fixed_case_is_accepted_in_a_known_number_of_subintervals(self):
        # accuracy percent, the subintervals redone, the subintervals accepted
        cases = ((85, [2], 3), (90, [1], 3))
        simulations = Simulations(self, "tiny")
        for percent, redone, accepted in cases:
            with self.subTest(percent=percent):
                name = f"percent{percent}"
                output, _, _ = simulations.run(name, -50, AUTOMATIC, "accuracy criterion = solution ;",
                                               "accuracy figures = 4 ;", f"accuracy percent = {percent} ;",
                                               "subintervals = 2 ;")
                self.assertEqual([int(k) for k in re.findall(r"\+\+\+>  Redoing subinterval number (\d+)\.", output)],
                                 redone)
                verdicts = re.findall(r"Accuracy for subinterval (\d+) (is|not) sufficient - accuracy was (\S+) percent",
                                      output)
                self.assertEqual(len(verdicts), accepted + len(redone))
                for _, verdict, accuracy in verdicts:
                    self.assertEqual(verdict == "is", float(accuracy) >= percent, accuracy)
                log = (simulations.directory / f"{name}.aal").read_text().splitlines()
                self.assertEqual(len(log), accepted)
                self.assertIn("Completed 100.00000 percent.", log[-1])


class RedoneSubinterval(unittest.TestCase):
    def test_a_redone_subinterval_leaves_the_results_of_a_run_that_never_failed(self):
        # shock, settings of both runs, those of the run that redoes and of the one that does not, the options of
        # the first, the line that shows the redo, the agreement asked for (relative, and of the largest result)
        at_minimum = (AUTOMATIC, "accuracy figures = 5 ;", "accuracy percent = 100 ;",
                      "minimum subinterval length = 0.25 ;", "minimum subinterval fails = continue ;")
        cases = (
            # The deep cut fails at half the simulation and is redone at the minimum length, a quarter, at which a
            # run of four subintervals begins and goes on. The redo starts from the union of the sparsity patterns
            # met so far and so pivots differently: the results agree to the rounding of single precision.
            (-50, at_minimum, ("subintervals = 2 ;",), ("subintervals = 4 ;",), (),
             "Reducing subinterval length from 0.50000000 to 0.25000000.", 1e-6, 1e-9),
            # The last subinterval, forced to fail far more accurate than asked, is redone at the same length and
            # compounds onto the same cumulative results as before: exactly the results of a run without it.
            (-1, (AUTOMATIC, "accuracy percent = 50 ;"), (), (), ("-aafllast",),
             "(would have been the last) deemed", 0.0, 0.0),
        )
        for shock_to, settings, redoing, straight_settings, options, shown, relative, absolute in cases:
            with self.subTest(shown=shown):
                simulations = Simulations(self)
                redone_output, redone, redone_data = simulations.run("redone", shock_to, *settings, *redoing,
                                                                     options=options)
                output, straight, straight_data = simulations.run("straight", shock_to, *settings,
                                                                  *straight_settings)
                self.assertIn(shown, redone_output)
                self.assertEqual(redone_output.count("+++>  Redoing subinterval number"), 1)
                self.assertNotIn("Redoing", output)
                self.assertEqual(*((simulations.directory / f"{name}.aal").read_text().count("Subinterval")
                                   for name in ("redone", "straight")))
                redone, straight = results(redone), results(straight)
                largest = max(abs(value) for value in straight.values())
                self.assertGreater(largest, 1.0)
                self.assertEqual(redone.keys(), straight.keys())
                for key, value in straight.items():
                    self.assertAlmostEqual(redone[key], value, delta=relative * abs(value) + absolute * largest,
                                           msg=key)
                self.assertEqual(redone_data.keys(), straight_data.keys())
                for name, header in straight_data.items():
                    if isinstance(header, RealArray):
                        for k, value in enumerate(header.values):
                            self.assertAlmostEqual(redone_data[name].values[k], value, delta=relative * abs(value),
                                                   msg=name)


class RangeCheckAtMinimumLength(unittest.TestCase):
    """A deep tariff cut on the tiny database: the first half of the simulation is accepted, and in the second a
    step takes a flow below 0, which shorter subintervals avoid (the run with the default minimum length redoes
    them and completes). The accuracy asked for is so low that only the range check rejects. What follows
    the failure depends on the minimum subinterval length and on what is to happen at it: at the minimum, a
    "continue" lets the update go on, with every later failure of the step reported, and the run then ends on the
    value out of range, since the subinterval cannot be redone; a "stop" redoes nothing and stops the run."""

    def test_a_range_check_failing_at_the_minimum_length_continues_or_stops_as_told(self):
        failure = "%% Test that updated values of VIMS GE 0 fails since"
        continuing = "(But continuing since subinterval length is minimum.)"
        redo = " Redoing this subinterval."
        stopping = "%% Stopping since this subinterval not ok yet it has\n   minimum allowed length."
        out_of_range = "Updated values of at least one coefficient are\n   not in the required range."
        # the statements, the exit code, the texts the output shows, the texts it must not show, the subintervals
        # accepted
        cases = (
            (("minimum subinterval length = 0.5 ;", "minimum subinterval fails = continue ;"), 1,
             (continuing, "Test that updated values of VTMFSD GE 0 fails since", out_of_range,
              "(E-Updated value out of range)"),
             (redo, "Redoing subinterval", "Reducing subinterval length", "Stopping since",
              "Unable to complete subinterval"), 1),
            (("minimum subinterval length = 0.5 ;", "minimum subinterval fails = stop ;"), 1,
             (redo, stopping, "(E-Insufficient accuracy)"),
             (continuing, "Redoing subinterval", "Reducing subinterval length", "Test that updated values of VIWS"),
             1),
            ((), 0,
             (redo, "Reducing subinterval length from 0.50000000 to 0.30000001.", "+++>  Redoing subinterval number 2.",
              "(Now have completed the whole simulation.)"),
             (continuing, "Stopping since"), 4),
        )
        example = ExampleRun(self)
        base = (example.directory / "tariff_cut.cmf").read_text()
        for statements, exit_code, shown, not_shown, accepted in cases:
            with self.subTest(statements=statements):
                name = statements[-1].split()[-2] if statements else "default"
                (example.directory / f"{name}.cmf").write_text(with_statements(
                    base, -90, (AUTOMATIC, "subintervals = 2 ;", "accuracy figures = 1 ;",
                                "accuracy percent = 10 ;", *statements)))
                result = example.run(f"{name}.cmf")
                output = result.stdout
                self.assertEqual(result.returncode, exit_code, output[-3000:])
                # The first subinterval is accepted; the second fails its range check at once.
                second = output.index("+++>  Beginning subinterval number 2.")
                self.assertIn("Accuracy for subinterval 1 is sufficient", output[:second])
                self.assertNotIn("Test that updated values", output[:second])
                self.assertIn(failure, output[second:])
                after = output[output.index(failure):]
                for text in shown:
                    self.assertIn(text, after)
                for text in not_shown:
                    self.assertNotIn(text, after)
                log = (example.directory / f"{name}.aal").read_text().splitlines()
                self.assertEqual(len(log), accepted)


class PivotsNotReused(unittest.TestCase):
    """Without reuse of pivots the first step of each subinterval attempt still keeps its factors on the PWK work
    file, so that a rejected subinterval is redone from them; the results are those of the run that reuses pivots,
    to the rounding of single precision (the two pivot differently)."""

    def test_a_run_without_reuse_of_pivots_agrees_with_one_that_reuses_them(self):
        # statements and options of both runs, whether a subinterval is redone: MA48, MA28, scaled equations (whose
        # scale factors are kept with the factors), the second subinterval redone, and no redo at all
        redo = "+++>  Redoing subinterval number"
        cases = (((), ("-aaflsi=1",), True), (("m28 = yes ;",), ("-aaflsi=1",), True),
                 (("scale equations = yes ;",), ("-aaflsi=1",), True), ((), ("-aafllast",), True),
                 ((), (), False))
        for statements, options, redone in cases:
            with self.subTest(statements=statements, options=options):
                simulations = Simulations(self, "tiny")
                settings = (AUTOMATIC, "subintervals = 2 ;", *statements)
                reused_output, reused, _ = simulations.run("reused", -1, *settings, options=options)
                output, not_reused, _ = simulations.run("not_reused", -1, *settings, "NRP = yes ;",
                                                        options=options)
                self.assertIn("(Not reusing pivots.)", output)
                self.assertNotIn("is not built yet", output)
                for text in (reused_output, output):
                    self.assertEqual(text.count(redo), int(redone))
                    if redone:
                        self.assertIn("(Read LU decomposition from PWK file.)", text[text.index(redo):])
                        self.assertNotIn("(Read LU decomposition from PWK file.)", text[:text.index(redo)])
                    else:
                        self.assertNotIn("(Read LU decomposition from PWK file.)", text)
                self.assertEqual(*((simulations.directory / f"{name}.aal").read_text().count("Subinterval")
                                   for name in ("reused", "not_reused")))
                reused, not_reused = results(reused), results(not_reused)
                self.assertEqual(reused.keys(), not_reused.keys())
                largest = max(abs(value) for value in reused.values())
                self.assertGreater(largest, 1.0)
                for key, value in reused.items():
                    self.assertAlmostEqual(not_reused[key], value, delta=1e-5 * largest, msg=key)

if __name__ == "__main__":
    unittest.main()
