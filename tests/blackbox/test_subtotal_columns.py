"""Each subtotal column of a Johansen run is, by linearity, the result of a separate run with only that subtotal's
shocks: whichever shocks go to which subtotal, and with a subtotal over part of a variable's components."""

import unittest

from example_run import ExampleRun
from header_array import read_file
from solution_file import Solution

SETTING = """
file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
method = johansen ;
updated file DATA = <cmf>-updated.har ;
verbal description = Subtotal columns ;
"""

# Each subtotal: its statement's choice of components and the shocks that it sums over.
SUBTOTALS = [
    ("t_import_src", ['t_import_src("good1","region1","region2") = -5']),
    ('aoreg("region1")', ['aoreg("region1") = 2']),
    ('aoreg("region2") pop', ['aoreg("region2") = 3', 'pop("region2") = 1']),
]


class SubtotalColumns(unittest.TestCase):
    def solve(self, example, name, shocks, subtotals=()):
        text = (example.directory / "standard_closure.cmf").read_text()
        text += "".join(f"shock {shock} ;\n" for shock in shocks)
        text += "".join(f"subtotal {choice} = subtotal {number} ;\n" for number, choice in enumerate(subtotals, 1))
        (example.directory / f"{name}.cmf").write_text(SETTING + text)
        result = example.run(f"{name}.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        return Solution(example.directory / f"{name}.sl4")

    def test_each_subtotal_is_the_total_of_its_own_shocks(self):
        example = ExampleRun(self)
        everything = self.solve(example, "all", [shock for _, shocks in SUBTOTALS for shock in shocks],
                                [choice for choice, _ in SUBTOTALS])
        self.assertEqual(everything.subtotal_descriptions, ["subtotal 1", "subtotal 2", "subtotal 3"])
        for number, (choice, shocks) in enumerate(SUBTOTALS):
            with self.subTest(choice):
                alone = self.solve(example, f"alone{number + 1}", shocks)
                moved = 0
                for name, variable in everything.variables.items():
                    expected = alone.variables[name].results
                    self.assertEqual(variable.results.keys(), expected.keys(), name)
                    for component, value in expected.items():
                        found = variable.subtotals[component][number]
                        self.assertAlmostEqual(found, value, delta=1e-6 * max(1.0, abs(value)),
                                               msg=f"{name} {component}")
                        moved += value != 0.0
                # The separate runs move the model each in its own way.
                self.assertGreater(moved, 100)

    def test_subtotals_leave_the_total_and_its_updates_as_they_are(self):
        """In each pass the subtotal columns are backsolved first and without echo, and the total last: the
        total's backsolved values are those that the updates use, and the backsolves echo only for the total."""
        example = ExampleRun(self)
        text = (example.directory / "subtotals.cmf").read_text()
        alone = "".join(line for line in text.splitlines(keepends=True) if not line.startswith("subtotal "))
        self.assertNotEqual(alone, text)
        (example.directory / "alone.cmf").write_text(alone)
        echoes = {}
        for name in ("subtotals", "alone"):
            result = example.run(f"{name}.cmf")
            self.assertEqual(result.returncode, 0, result.stdout[-3000:])
            echoes[name] = [line for line in result.stdout.splitlines() if "Backsolving for variable" in line]
        self.assertGreater(len(echoes["alone"]), 0)
        self.assertEqual(echoes["subtotals"], echoes["alone"])
        total, without = Solution(example.directory / "subtotals.sl4"), Solution(example.directory / "alone.sl4")
        self.assertEqual(total.subtotal_descriptions, ["the tariff cut", "technical progress in region 1"])
        for name, variable in without.variables.items():
            self.assertEqual(total.variables[name].results, variable.results, name)
        updated = {name: read_file(example.directory / f"{name}-updated.har") for name in ("subtotals", "alone")}
        self.assertEqual(updated["subtotals"].keys(), updated["alone"].keys())
        # When the files were written, their history, which names the Command file, and the checksums of those
        # headers differ; every array of the model's data is the same.
        for header, values in updated["alone"].items():
            if header not in ("XXTD", "XXCD", "XXHS", "XXCS"):
                self.assertEqual(list(updated["subtotals"][header].values), list(values.values), header)


if __name__ == "__main__":
    unittest.main()
