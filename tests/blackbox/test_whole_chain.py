"""Simulations of the model by the finished program, read back with the independent Header Array reader.

A uniform change of every price and value (the numeraire) must move every variable by its first homogeneity fact
in model/variables.txt, and a uniform growth of every endowment and of the population by its second; either way
every value of the updated data grows by the same factor, whatever the method. Both moves leave the technology,
tax and shifter variables at 0, so a fault in their blocks of the equations does not show here; the check of every
assembled entry against the description (tests/generated/equation_homogeneity_test.cpp) is what finds it."""

import unittest

from database_files import MODEL, REPOSITORY
from example_run import ExampleRun
from header_array import read_file

FILES = """
file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
updated file DATA = sim-updated.har ;
"""

SHOCK = 10.0


def standard_closure():
    return (REPOSITORY / "examples" / "standard_closure.cmf").read_text()


def cumulative_results(solution):
    """The retained results of each variable of the Solution file, by name."""
    names = [name.strip() for name in solution["VARS"].values]
    starts, counts, values = solution["PCUM"].values, solution["CMND"].values, solution["CUMS"].values
    return {name: values[start - 1:start - 1 + count] for name, start, count in zip(names, starts, counts) if count}


NUMERAIRE = f"shock p_endw_world = {SHOCK} ;\n"
SCALE = f"shock pop = uniform {SHOCK} ;\nshock qo(ENDOWMENTS,REGIONS) = uniform {SHOCK} ;\n"


class Homogeneity(unittest.TestCase):
    def simulate(self, size, method, steps, shocks):
        example = ExampleRun(self, size)
        statements = (f"method = {method} ;\nsteps = {steps} ;\n{shocks}"
                      "verbal description = A uniform change ;\n")
        (example.directory / "sim.cmf").write_text(FILES + standard_closure() + statements)
        result = example.run("sim.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        return example.directory

    def check_results(self, directory, fact):
        results = cumulative_results(read_file(directory / "sim.sl4"))
        checked = 0
        for variable in MODEL.variables:
            move = variable.moves[fact]
            if variable.name not in results or move not in ("0", "1"):
                continue  # exogenous, or a move that depends on the data
            expected = SHOCK * float(move)
            for value in results[variable.name]:
                self.assertAlmostEqual(value, expected, delta=1e-3, msg=variable.name)
            checked += 1
        self.assertGreater(checked, 100)

    def check_updated_data(self, directory):
        before, after = read_file(directory / "data.har"), read_file(directory / "sim-updated.har")
        scaled = 0
        for name, header in before.items():
            if header.data_type != "RE":
                continue
            old, new = header.values, after[name].values
            ratios = {round(b / a, 5) for a, b in zip(old, new) if a != 0.0}
            self.assertLessEqual(len(ratios), 1, name)
            self.assertTrue(ratios <= {1.0, 1.1}, f"{name}: {ratios}")
            scaled += ratios == {1.1}
        self.assertGreater(scaled, 20)

    def test_the_numeraire_moves_every_variable_by_its_fact_and_scales_every_value(self):
        for size, method, steps in (("tiny", "johansen", "1"), ("tiny", "euler", "4"), ("small", "johansen", "1"),
                                    ("small", "gragg", "2 4 6")):
            with self.subTest(size=size, method=method):
                directory = self.simulate(size, method, steps, NUMERAIRE)
                self.check_results(directory, 0)
                self.check_updated_data(directory)

    def test_growth_of_endowments_and_people_moves_every_variable_by_its_fact(self):
        for size, method, steps in (("tiny", "johansen", "1"), ("small", "gragg", "2 4 6")):
            with self.subTest(size=size, method=method):
                directory = self.simulate(size, method, steps, SCALE)
                self.check_results(directory, 1)
                self.check_updated_data(directory)


class WelfareDecomposition(unittest.TestCase):
    def test_the_contributions_add_up_to_the_equivalent_variation_of_each_region(self):
        for size in ("small", "medium"):
            with self.subTest(size=size):
                example = ExampleRun(self, size)
                result = example.run("tariff_cut.cmf")
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                results = cumulative_results(read_file(example.directory / "tariff_cut.sl4"))
                self.assertTrue(any(abs(value) > 1e-3 for value in results["welfare"]))
                for total, parts in (("welfare", "welfare_parts"), ("welfare_world", "welfare_parts_w")):
                    for ev, summed in zip(results[total], results[parts], strict=True):
                        self.assertAlmostEqual(summed, ev, delta=1e-6 + 1e-3 * abs(ev), msg=total)


if __name__ == "__main__":
    unittest.main()
