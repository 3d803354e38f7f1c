"""The tariff cut solved by the finished program with either sparse package: MA28 and MA48 give the same results
to single precision."""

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
    def solve(self, example, name, statements):
        (example.directory / f"{name}.cmf").write_text(FILES + standard_closure() + SHOCK + statements)
        result = example.run(f"{name}.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        return result.stdout, read_file(example.directory / f"{name}.sl4")["CUMS"].values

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


if __name__ == "__main__":
    unittest.main()
