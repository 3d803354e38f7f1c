"""Post-simulation statements of a simulating run: the coefficients hold the updated data and the variables the
simulation's cumulative results, whether the run does the calculations alone or leaves some to servants."""

import unittest

from example_run import ExampleRun
from header_array import read_file
from servant_runs import with_servants
from solution_results import Solution

POST_SIMULATION = ('xfile (new) pout "post.har" ;\n'
                   'xpostsim (begin) ;\n'
                   'xwrite VDGA to file pout header "VDGA" ;\n'
                   'xwrite pm to file pout header "PM" ;\n'        # condensed
                   'xwrite CNTtotr to file pout header "CNTT" ;\n'  # backsolved
                   'xpostsim (end) ;\n')


class PostSimulationWrites(unittest.TestCase):
    CASES = [
        # method, steps, subintervals, servants
        ("johansen", "1", 1, 0),
        ("gragg", "2", 1, 0),
        ("gragg", "2 4 6", 1, 1),
        ("gragg", "2 4 6", 2, 2),
    ]

    def test_written_values_are_the_updated_data_and_the_cumulative_results(self):
        for method, steps, subintervals, servants in self.CASES:
            with self.subTest(method=method, steps=steps, subintervals=subintervals, servants=servants):
                example = ExampleRun(self)
                with_servants(example, servants, subintervals, steps, POST_SIMULATION)
                command_file = example.directory / "tariff_cut.cmf"
                command_file.write_text(command_file.read_text().replace("method = gragg ;", f"method = {method} ;"))
                result = example.run("tariff_cut.cmf")
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                written = read_file(example.directory / "post.har")
                updated = read_file(example.directory / "tariff_cut-updated.har")
                self.assertEqual(written["VDGA"].values, updated["VDGA"].values)
                self.assertNotEqual(updated["VDGA"].values, read_file(example.directory / "data.har")["VDGA"].values)
                solution = Solution(example.directory / "tariff_cut.sl4")
                for variable, header in (("pm", "PM"), ("CNTtotr", "CNTT")):
                    results = [value for _, value in solution.results[variable]]
                    self.assertEqual(len(results), len(written[header].values), variable)
                    self.assertTrue(any(abs(value) > 1e-6 for value in results), variable)
                    self.assertEqual(written[header].values, results, variable)


class PostSimulationDisplays(unittest.TestCase):
    def test_one_component_of_a_variable_shows_its_cumulative_result(self):
        example = ExampleRun(self)
        command_file = example.directory / "tariff_cut.cmf"
        command_file.write_text(command_file.read_text() + 'xdisplay (postsim) pm("good1","region2") #pm of one good# ;\n')
        result = example.run("tariff_cut.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        display = (example.directory / "tariff_cut.dis").read_text()
        self.assertIn("Display of the pm(S@good1,S@region2) part of", display)
        lines = display[display.index("pm of one good"):].splitlines()
        row = lines[lines.index(next(line for line in lines if line.strip() == "ROW")) + 1].split()
        self.assertEqual(row[0], "1", lines)
        results = dict(Solution(example.directory / "tariff_cut.sl4").results["pm"])
        self.assertNotAlmostEqual(results[("good1", "region2")], 0, places=3)
        self.assertAlmostEqual(float(row[1]), results[("good1", "region2")], places=5)


if __name__ == "__main__":
    unittest.main()
