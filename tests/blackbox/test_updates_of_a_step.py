"""The updated data of a one-step Johansen run against the update statements of model/updates.txt, worked out here in
single precision from the values of the coefficients on the run's SLC file and the results on its Solution file:
every updated coefficient, on the updated data file or, where an initial formula sets it, on the file of updated
formula initial data, bit for bit. The shocks are large, so that the changes are not lost in the rounding of the new
values: an operand taken at another element, or the operations of a change done in another order, show."""

import unittest

from database_files import CHOICES, MODEL, Database, sizes_of
from example_run import ExampleRun
from formula_evaluator import Evaluator, single
from header_array import read_file
from solution_file import Solution
from write_solution_data import update_changes
from yarvmodel import load_system

STATEMENTS = """
method = johansen ;
steps = 1 ;
SUI = yes ;
updated formula initial data = <cmf>-initial.har ;
shock pop = uniform 40 ;
shock aoreg = uniform 25 ;
"""

UPDATES = load_system(MODEL).updates


def expected_values(directory):
    """The new values of each updated coefficient, by its number, in storage order."""
    evaluator = Evaluator(MODEL, Database(directory).elements)
    start, solution = read_file(directory / "sim.slc"), Solution(directory / "sim.sl4")
    for update in UPDATES:
        coefficient = update.coefficient
        evaluator.values[coefficient.name] = dict(zip(evaluator.keys(coefficient),
                                                      map(single, start[f"{coefficient.number:04}"].values),
                                                      strict=True))
        for variable in update.variables:
            results = solution.variables[variable.name]
            evaluator.values[variable.name] = {key: single(results.value(results.component(key)))
                                               for key in evaluator.keys(variable)}
    updated = {}
    for update in UPDATES:
        coefficient = update.coefficient
        values = updated.setdefault(coefficient.number, dict(evaluator.values[coefficient.name]))
        for key, change in update_changes(evaluator, update).items():
            values[key] = single(values[key] + change)
    return {number: [values[key] for key in evaluator.keys(MODEL.coefficients[number - 1])]
            for number, values in updated.items()}


class UpdatesOfAStep(unittest.TestCase):
    def test_the_updated_data_are_the_old_values_moved_by_the_results_of_the_step(self):
        for size in sizes_of(["small", "medium"], "small"):
            with self.subTest(size):
                example = ExampleRun(self, size)
                statements = (example.directory / "tariff_cut.cmf").read_text()
                for old, new in (("method = gragg ;\n", ""), ("steps = 2 4 6 ;\n", ""), (") = -1 ;", ") = -60 ;")):
                    self.assertIn(old, statements)
                    statements = statements.replace(old, new)
                (example.directory / "sim.cmf").write_text(statements + STATEMENTS)
                result = example.run("sim.cmf")
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                files = {place: read_file(example.directory / name)
                         for place, name in (("data", "sim-updated.har"), ("initial", "sim-initial.har"))}
                start = read_file(example.directory / "sim.slc")
                expected = expected_values(example.directory)
                self.assertEqual(len(expected), 38)
                for number, values in expected.items():
                    coefficient = MODEL.coefficients[number - 1]
                    place = CHOICES.reads[coefficient]
                    written = files["data" if place.file else "initial"][place.header].values
                    self.assertEqual(written, values, coefficient.name)
                    old = start[f"{number:04}"].values
                    # Only the version number of the data stays as it was.
                    # Only the version number of the data and the sum of the distribution parameters, whose shifters
                    # this run leaves at 0, keep their values.
                    self.assertEqual(written == old, coefficient.name in ("VERNUM", "DPARSUM"), coefficient.name)


if __name__ == "__main__":
    unittest.main()
