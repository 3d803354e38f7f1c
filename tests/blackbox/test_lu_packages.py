"""The tariff cut solved by the finished program with either sparse package, and with either form of the matrix
that MA48 factorises: MA28 and MA48, scaled or transposed factors, give the same results to single precision."""

import re
import unittest

from database_files import REPOSITORY
from example_run import ExampleRun
from header_array import read_file

FILES = """
file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
updated file DATA = <cmf>-updated.har ;
"""

SHOCK = ('shock t_import_src("good1","region1","region2") = -1 ;\n'
         "verbal description = Region 2 cuts its tariff on good 1 from region 1 ;\n")


def standard_closure():
    return (REPOSITORY / "examples" / "standard_closure.cmf").read_text()


class Packages(unittest.TestCase):
    def run_example(self, example, name, statements, options=()):
        (example.directory / f"{name}.cmf").write_text(FILES + standard_closure() + SHOCK + statements)
        result = example.run(f"{name}.cmf", options)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        return result.stdout

    def solve(self, example, name, statements):
        output = self.run_example(example, name, statements)
        return output, read_file(example.directory / f"{name}.sl4")["CUMS"].values

    def test_ma28_gives_the_results_of_ma48(self):
        for method, steps in (("johansen", "1"), ("euler", "4")):
            with self.subTest(method=method):
                example = ExampleRun(self, "small")
                run = f"method = {method} ;\nsteps = {steps} ;\n"
                output48, results48 = self.solve(example, "ma48", run)
                output28, results28 = self.solve(example, "ma28", "M28 = yes ;\n" + run)
                self.assertIn("(After LU decomposition by MA28A", output28)
                self.assertNotIn("MA28A", output48)
                self.assertEqual(len(results28), len(results48))
                largest = max(abs(value) for value in results48)
                self.assertGreater(largest, 0.1)
                for value28, value48 in zip(results28, results48):
                    self.assertAlmostEqual(value28, value48, delta=1e-5 * largest)

    def test_scaled_and_transposed_factors_give_the_results_of_the_plain_factors(self):
        # Gragg with 2 4 6 steps: the first pass of the first calculation also solves the first steps of the
        # second and third with its factors, and every later pass factorises afresh; Johansen solves once.
        # The scaled transpose is the case that matters: its factors scale the variables by rows and the
        # equations by columns.
        forms = {"scaled": "scale equations = yes ;\n", "transposed": "LU decompose transpose = yes ;\n",
                 "scaled_transposed": "scale equations = yes ;\nLU decompose transpose = yes ;\n"}
        for method, steps in (("gragg", "2 4 6"), ("euler", "2 4"), ("johansen", "1")):
            example = ExampleRun(self, "tiny")
            run = f"method = {method} ;\nsteps = {steps} ;\n"
            plain = self.run_example(example, "plain", run)
            results = read_file(example.directory / "plain.sl4")["CUMS"].values
            data = read_file(example.directory / "plain-updated.har")
            largest = max(abs(value) for value in results)
            self.assertGreater(largest, 1.0)
            for form, statements in forms.items():
                with self.subTest(method=method, form=form):
                    output = self.run_example(example, form, run + statements)
                    if method == "gragg":
                        self.assertIn(" (Third cumulative solution obtained.)", output)
                        for same in ('Variable accuracy "face" number is', 'Data accuracy "face" number is'):
                            self.assertEqual(re.findall(re.escape(same) + ".*", output),
                                             re.findall(re.escape(same) + ".*", plain))
                    solved = read_file(example.directory / f"{form}.sl4")["CUMS"].values
                    self.assertEqual(len(solved), len(results))
                    for value, expected in zip(solved, results):
                        self.assertAlmostEqual(value, expected, delta=1e-5 * largest)
                    updated = read_file(example.directory / f"{form}-updated.har")
                    self.assertEqual(updated.keys(), data.keys())
                    for name, header in data.items():
                        if header.data_type != "RE":
                            continue
                        values = updated[name].values
                        self.assertEqual(len(values), len(header.values), name)
                        for value, expected in zip(values, header.values):
                            self.assertAlmostEqual(value, expected, delta=1e-5 * abs(expected) + 1e-6, msg=name)

    def test_a_redone_subinterval_takes_the_ma28_factors_of_its_first_step_back(self):
        example = ExampleRun(self)
        run = ("method = gragg ;\nsteps = 2 4 6 ;\nautomatic accuracy = yes ;\nsubintervals = 2 ;\n"
               "extrapolation accuracy file = yes ;\n")
        results = {}
        for name, statements in (("ma48", run), ("ma28", "M28 = yes ;\n" + run)):
            output = self.run_example(example, name, statements, ["-aaflsi=1"])
            self.assertIn("+++>  Redoing subinterval number 1.", output)
            results[name] = read_file(example.directory / f"{name}.sl4")["CUMS"].values
            if name == "ma28":
                self.assertIn("(Read LU decomposition from PWK file.)", output)
                self.assertIn("(Read LHS from PWK file.)", output)
        largest = max(abs(value) for value in results["ma48"])
        for value28, value48 in zip(results["ma28"], results["ma48"]):
            self.assertAlmostEqual(value28, value48, delta=1e-5 * largest)

    def test_the_servant_switches_start_the_chosen_calculations_at_the_first_pivots(self):
        # Gragg with 2 4 6 steps: calculations of 3, 5 and 7 passes. A servant switch says so at the second
        # pass of each calculation it starts afresh: -likeserv1 only in the last, -likeserv2 in each after the
        # first; with MA28 or without reuse of pivots it says nothing.
        cases = [
            # statements, options, calculations (by their passes) that say it, the switch named
            ("", ["-likeserv1"], [7], "LikeServ1"),
            ("", ["-likeserv2"], [5, 7], "LikeServ2"),
            # With both, the first switch rules, in whichever order they are given.
            ("", ["-likeserv1", "-likeserv2"], [7], "LikeServ1"),
            ("", ["-likeserv2", "-likeserv1"], [7], "LikeServ1"),
            ("", [], [], "LikeServ"),
            ("M28 = yes ;\n", ["-likeserv2"], [], "LikeServ"),
            ("NRP = yes ;\n", ["-likeserv1"], [], "LikeServ"),
        ]
        for statements, options, saying, switch in cases:
            with self.subTest(statements=statements, options=options):
                example = ExampleRun(self, "tiny")
                output = self.run_example(example, "servant", "method = gragg ;\nsteps = 2 4 6 ;\n" + statements,
                                          options)
                said = []
                for passes in (3, 5, 7):
                    second = output.split(f"--->  Beginning pass number 2 of {passes}-pass calculation.")[1]
                    second = second.split("--->  Beginning pass number 3")[0]
                    count = second.count(f" {switch}")
                    self.assertLessEqual(count, 1)
                    if count:
                        said.append(passes)
                        self.assertIn(f"  {switch} set so starting this KMSTSL at PIV1, LH1\n", second)
                self.assertEqual(said, saying)
                self.assertEqual(output.count("set so starting this KMSTSL at PIV1, LH1"), len(saying))

    def test_the_test_of_lu_alternatives_factorises_six_ways_and_ends_the_run(self):
        example = ExampleRun(self, "small")
        before = example.files()
        output = self.run_example(example, "alternatives", "method = euler ;\nsteps = 4 ;\n", ["-deb=177"])
        self.assertIn("Setting TestLUAlternatives true", output)
        # The scratch copy of the left-hand side is opened with the echo of the first pass's openings.
        self.assertRegex(output, r"\(Opened new binary file 'qvx[^']*\.lht'\.\)")
        for heading in ("LHS using MA48", "transpose of LHS using MA48", "LHS using MA28",
                        "transpose of LHS using MA28", "LHS using MA48 and Markowitz pivots",
                        "transpose of LHS using MA48 and Markowitz pivots"):
            self.assertIn(f" ---> LU decomposing {heading}\n", output)
        self.assertEqual(output.count("[Have formed transpose of LHS matrix.]"), 3)
        sizes = re.findall(r"Min value of (MMNZ=MMNZ1|MMNZ1=MMNZ2) is +(\d+) and min value of (MMNZ2|MMNZ) is +(\d+)\.",
                           output)
        self.assertEqual([size[0] for size in sizes[-6:]],
                         ["MMNZ=MMNZ1", "MMNZ=MMNZ1", "MMNZ1=MMNZ2", "MMNZ1=MMNZ2", "MMNZ=MMNZ1", "MMNZ=MMNZ1"])
        self.assertTrue(all(int(size[1]) > 0 and int(size[3]) > 0 for size in sizes))
        self.assertEqual(output.count("CPU for LU decomp"), 6)
        # The LU work of the step is announced once, with the pass of the 4-pass simulation, before the test.
        self.assertEqual(output.count("(Calculating the LU decomposition.)"), 1)
        self.assertRegex(output, r"\(Calculating the LU decomposition\.\)\n  \[KSTEPA=1, NPASSA=4\]\n[\s\S]*"
                                 r"Comparing CPU times for LU decomposing LHS matrix")
        # Each analysis by MA28 gives its minimum sizes as soon as it has them, before its time.
        self.assertEqual(len(re.findall(r"\n   \[Min value of MMNZ1=MMNZ2 is \d+ and min value of MMNZ is \d+\.\]\n"
                                        r"  \[CPU time for MA28A is ", output)), 2)
        # The run ends after the first factorisations: no solve, no second step, no scratch file left.
        self.assertNotIn("Cumulative solution obtained", output)
        self.assertNotIn("pass number 2", output)
        self.assertFalse({name for name in example.files() - before if name.startswith("qvxxx")})

    def test_the_test_of_lu_alternatives_follows_the_decision_on_the_pivots(self):
        # The six factorisations take the place of the step's first one: the pivot-reuse decision of the step
        # comes first, with its time under debug switch 3.
        example = ExampleRun(self)
        output = self.run_example(example, "alternatives", "method = euler ;\nsteps = 4 ;\n"
                                                            "debug options = 177 3 ;\n")
        self.assertEqual(output.count("Total CPU time for checking if could reuse pivots is "), 1)
        self.assertRegex(output, r"Setting TestLUAlternatives true\n[\s\S]*"
                                 r"Total CPU time for checking if could reuse pivots is [\s\S]*"
                                 r"\(Calculating the LU decomposition\.\)\n[\s\S]*"
                                 r"Comparing CPU times for LU decomposing LHS matrix")
        self.assertEqual(output.count("CPU for LU decomp"), 6)


if __name__ == "__main__":
    unittest.main()
