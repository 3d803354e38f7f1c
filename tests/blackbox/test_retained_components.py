"""The components whose results the Solution file keeps, chosen by the Command file among the condensed and
backsolved variables."""

import unittest

from database_files import REPOSITORY
from example_run import ExampleRun
from solution_results import Solution

SIMULATION = """
file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
updated file DATA = updated.har ;
solution file = sim ;
method = johansen ;
steps = 1 ;
verbal description = retained ;
shock t_import_src("good1","region1","region2") = -1 ;
"""


class RetainedComponents(unittest.TestCase):
    def simulate(self, example, name, statements=""):
        closure = (REPOSITORY / "examples" / "standard_closure.cmf").read_text()
        (example.directory / f"{name}.cmf").write_text(SIMULATION.replace("sim ;", f"{name} ;") + closure
                                                       + statements)
        result = example.run(f"{name}.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        return result, Solution(example.directory / f"{name}.sl4")

    def test_a_backsolved_variable_is_retained_by_its_arguments_with_the_results_of_a_full_run(self):
        example = ExampleRun(self, "tiny")
        _, everything = self.simulate(example, "all")
        result, some = self.simulate(example, "some", 'cumulatively-retained endogenous qo '
                                     'CNTqxsirs(GOODS,"region1",REGIONS) ;\n')
        self.assertIn("(The following components of 'CNTqxsirs' have been chosen to be", result.stdout)
        self.assertIn("be cumulatively-retained endogenous is 14.", result.stdout)
        kept = {name for name, rows in some.results.items() if rows}
        self.assertEqual(kept, {"qo", "CNTqxsirs"})
        # Goods vary fastest: the second argument is the importing region.
        self.assertEqual([elements for elements, _ in some.results["CNTqxsirs"]],
                         [elements for elements, _ in everything.results["CNTqxsirs"]
                          if elements[1] == "region1"])
        for name in kept:
            full = dict(everything.results[name])
            for elements, value in some.results[name]:
                self.assertEqual(value, full[elements], (name, elements))
        self.assertTrue(any(value != 0 for _, value in some.results["CNTqxsirs"]))

    def test_the_macros_are_chosen_once_more_after_they_were_chosen(self):
        # Each macro variable with endogenous components is chosen, and reported, again by the second %macro.
        example = ExampleRun(self, "tiny")
        result, some = self.simulate(example, "macros", "cumulatively-retained endogenous %macro qo %MACRO ;\n")
        once = "(All components of 'rorg' chosen to be cumulatively-retained endogenous.)\n"
        self.assertEqual(result.stdout.count(once), 2, result.stdout[-3000:])
        again = once + "  \n  (1 of these components were already cumulatively-retained endogenous.)\n"
        self.assertTrue(again in result.stdout, result.stdout[-3000:])
        kept = {name for name, rows in some.results.items() if rows}
        self.assertTrue({"qo", "rorg", "slack_walras", "globalcgds"} <= kept, kept)
        self.assertNotIn("p_endw_world", kept)  # exogenous

    def test_a_list_of_sets_that_fits_no_variable_says_so(self):
        example = ExampleRun(self, "tiny")
        (example.directory / "none.cmf").write_text(
            SIMULATION + (REPOSITORY / "examples" / "standard_closure.cmf").read_text()
            + "cumulatively-retained endogenous qo (REGIONS,REGIONS,REGIONS) ;\n")
        result = example.run("none.cmf")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        said = ("  There are no variables of the form '(REGIONS,REGIONS,REGIONS)'\n  available for selection.\n"
                "  \n  cumulatively-retained endogenous qo (REGIONS,REGIONS,REGIONS) ;\n")
        self.assertTrue(said in result.stdout, result.stdout[-3000:])
        # The refusal's own status: none of the variables is over those sets.
        self.assertIn("(E-None chosen from set ", result.stdout[-3000:])

    def test_an_exogenous_component_cannot_be_retained(self):
        example = ExampleRun(self, "tiny")
        (example.directory / "bad.cmf").write_text(
            SIMULATION + (REPOSITORY / "examples" / "standard_closure.cmf").read_text()
            + "cumulatively-retained endogenous pop ;\n")
        result = example.run("bad.cmf")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("No components of 'pop' are endogenous.", result.stdout)

    def test_the_accuracy_file_may_report_exogenous_components(self):
        # XAC-retained components are chosen among all components, not only the endogenous ones.
        example = ExampleRun(self, "tiny")
        (example.directory / "xac.cmf").write_text(
            (example.directory / "tariff_cut.cmf").read_text()
            + "extrapolation accuracy file = yes ;\nXAC-retained pop t_import_src qo ;\n")
        result = example.run("xac.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        report = (example.directory / "xac.xac").read_text().splitlines()
        headings = [line.split()[2] for line in report if line.startswith("  -->  Variable")]
        self.assertEqual([heading.split("(")[0] for heading in headings], ["qo", "pop", "t_import_src"])
        # The shocked component's three solutions and its extrapolated value are the shock.
        at = report.index(" t_import_src(good1,region1,region2)")
        self.assertEqual(report[at + 1].split()[:4], ["-1.00000"] * 4)
        # An unshocked exogenous component does not move.
        line = next(line for line in report if line.startswith(" pop(region1)"))
        self.assertEqual([float(value) for value in line.split()[1:5]], [0.0] * 4)


if __name__ == "__main__":
    unittest.main()
