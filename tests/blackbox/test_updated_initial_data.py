"""The updated values of the coefficients that initial formulas set, after extrapolation: on the file that option
SUI asks for, and in the post-simulation job that the UDC file needs, which reads them back."""

import re
import unittest

from database_files import MODEL
from example_run import ExampleRun
from header_array import read_file
from solution_results import Solution

STATEMENTS = """
udc file = yes ;
SUI = yes ;
updated formula initial data = <cmf>-initial.har ;
"""

# Coefficients set by initial formulas, the header that carries them and the variable whose percentage change
# updates them (model/choices.txt, model/updates.txt).
CARRIED = [("UTILPRIV", "UPRV", "u_private"), ("UTILGOV", "UGOV", "ug"), ("INCOMEEV", "EINC", "yev")]

RUNS = {
    "Gragg 2-4-6": "method = gragg ;\nsteps = 2 4 6 ;\n",
    "Gragg 2-4-6 over two subintervals": "method = gragg ;\nsteps = 2 4 6 ;\nsubintervals = 2 ;\n",
    "Euler 4": "method = euler ;\nsteps = 4 ;\n",
}


def numbered(name):
    return f"{next(c.number for c in MODEL.coefficients if c.name == name):04}"


class UpdatedInitialData(unittest.TestCase):
    def simulate(self, method):
        example = ExampleRun(self, "tiny")
        statements = (example.directory / "tariff_cut.cmf").read_text()
        statements = statements.replace("method = gragg ;\n", "").replace("steps = 2 4 6 ;\n", "")
        (example.directory / "sim.cmf").write_text(statements + method + STATEMENTS)
        result = example.run("sim.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        return example, result.stdout

    def test_the_values_follow_their_updates_and_reach_the_post_simulation_job(self):
        for name, method in RUNS.items():
            with self.subTest(name):
                example, output = self.simulate(method)
                directory = example.directory
                initial, start = read_file(directory / "sim-initial.har"), read_file(directory / "sim.slc")
                after = read_file(directory / "sim.udc")
                results = Solution(directory / "sim.sl4").results
                moved = 0
                for coefficient, header, variable in CARRIED:
                    before, updated = start[numbered(coefficient)].values, initial[header].values
                    change = [value for _, value in results[variable]]
                    self.assertEqual(len(updated), len(change))
                    for value, old, percent in zip(updated, before, change):
                        self.assertAlmostEqual(value, old * (1 + percent / 100), delta=1e-5 * abs(old), msg=header)
                        moved += value != old
                    # The post-simulation job reads the same values back.
                    self.assertEqual(after[numbered(coefficient)].values, updated)
                self.assertGreater(moved, 0)
                # The copy of those values that the post-simulation job read goes with the run.
                self.assertEqual(sorted(path.name for path in directory.glob("*.ud[89]")), [])
                self.assertIn("Finished the Post-sim Job", output)
                if name.startswith("Gragg"):
                    self.assertIn("NEXT SUMMARY IS FOR UPDATED FORMULA INITIAL DATA FILE", output)

    def test_the_udc_file_holds_the_models_own_coefficients(self):
        # Those that condensation added serve the equations alone, which the post-simulation job does not build.
        example, _ = self.simulate(RUNS["Euler 4"])
        own = {f"{c.number:04}" for c in MODEL.coefficients if not re.fullmatch(r"C\d{5}", c.name)}
        added = {f"{c.number:04}" for c in MODEL.coefficients} - own
        self.assertTrue(own and added)
        numbered_headers = {name for name in read_file(example.directory / "sim.udc") if re.fullmatch(r"\d{4}", name)}
        self.assertEqual(numbered_headers, own)


if __name__ == "__main__":
    unittest.main()
