"""The recipes of docs/recipes.md: each Command file of examples/ that a recipe names, run by the finished program
on the small database in the recipes' order, and what each recipe says of its results."""

import re
import subprocess
import sys
import unittest

from database_files import REPOSITORY
from example_run import ExampleRun
from header_array import read_file
from homogeneity import departures
from solution_file import Solution
from time_limits import RUN
from yarvmodel import load_model

RECIPES = ("tariff_cut", "swap_trade_balance", "swap_trade_ratio", "subtotals", "automatic_accuracy", "second_cut",
           "servants", "save_equations", "reuse_equations", "tariff_removal")
TOOL = REPOSITORY / "tools" / "solution_results.py"
TARIFF_TOOL = REPOSITORY / "tools" / "tariff_target.py"


class Recipes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.example = ExampleRun(cls, "small")
        cls.directory = cls.example.directory
        cls.runs = {}
        for name in RECIPES:
            if name == "tariff_removal":
                cls.write_tariff_shocks(0)
            if name == "automatic_accuracy":
                cls.write_tariff_shocks(0, "automatic_accuracy.txt")
            cls.runs[name] = cls.example.run(f"{name}.cmf")

    @classmethod
    def tariff_tool(cls, *arguments):
        result = subprocess.run([sys.executable, "-B", TARIFF_TOOL, *map(str, arguments)], cwd=cls.directory,
                                capture_output=True, text=True, timeout=RUN)
        assert result.returncode == 0, result.stderr
        return result.stdout

    @classmethod
    def write_tariff_shocks(cls, rate, file="tariff_removal.txt"):
        """The recipe's first line: the shocks that take region 2's tariffs on imports from region 1 to a rate."""
        shocks = cls.tariff_tool("shocks", "data.har", "region1", "region2", "--rate", rate)
        (cls.directory / file).write_text(shocks)

    def reached_rates(self, data="tariff_removal-updated.har"):
        """The recipe's last line: the rates of the updated data, in percent, by good."""
        lines = self.tariff_tool("rates", data, "region1", "region2").splitlines()
        return {good: float(rate) for good, rate in (line.split() for line in lines)}

    @classmethod
    def enterContext(cls, context):
        return cls.enterClassContext(context)

    def solution(self, name, file=None):
        result = self.runs[name]
        self.assertEqual(result.returncode, 0, f"{name}: {result.stdout[-3000:]}")
        return Solution(self.directory / f"{file or name}.sl4")

    def test_the_recipes_page_names_each_command_file(self):
        page = (REPOSITORY / "docs" / "recipes.md").read_text()
        for name in RECIPES:
            self.assertIn(f"{name}.cmf", page)
            self.assertTrue((REPOSITORY / "examples" / f"{name}.cmf").is_file(), name)

    def test_fixed_trade_balances_but_one(self):
        solution = self.solution("swap_trade_balance")
        balance, slack = solution.variable("del_balance"), solution.variable("slack_invest")
        self.assertEqual(balance.exogenous, {2, 3})
        self.assertEqual([balance.value(k) for k in (2, 3)], [0.0, 0.0])
        self.assertEqual(set(slack.results), {2, 3})
        # The balances add up to zero, so the first one follows from the other two and cannot be fixed as well.
        self.assertAlmostEqual(balance.value(1), 0.0, delta=1e-5)
        self.assertGreater(max(abs(value) for value in slack.results.values()), 1e-3)
        text = (self.directory / "swap_trade_balance.cmf").read_text().replace(
            'swap slack_invest("region3")', 'swap slack_invest("region1") = del_balance("region1") ;\n'
            'swap slack_invest("region3")')
        # With either package the step solver stops, and says so once.
        for package in ("", "M28 = yes ;\n"):
            with self.subTest(package=package):
                (self.directory / "swap_all.cmf").write_text(text + package)
                result = self.example.run("swap_all.cmf")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn("Left-hand-side matrix is STRUCTURALLY singular", result.stdout)
                self.assertEqual(result.stdout.count("(ERROR RETURN FROM ROUTINE: ZGSIM)"), 1, result.stdout[-3000:])

    def test_fixed_ratios_of_the_balances_by_a_swap_over_a_subset(self):
        solution = self.solution("swap_trade_ratio")
        ratio, slack = solution.variable("DTBALR"), solution.variable("slack_invest")
        self.assertEqual(ratio.exogenous, {2, 3})
        self.assertEqual([ratio.value(k) for k in (2, 3)], [0.0, 0.0])
        self.assertEqual(set(slack.results), {2, 3})
        # The page's subset form of the swap of del_balance gives the closure and results of swap_trade_balance.cmf.
        page = (REPOSITORY / "docs" / "recipes.md").read_text()
        block = re.search(r"\n\n((?:    xset FIXREG.*\n)(?:    .*\n)+)", page).group(1)
        subset = "".join(line[4:] + "\n" for line in block.splitlines())
        self.assertIn("swap slack_invest(FIXREG) = del_balance(FIXREG) ;", subset)
        text = (self.directory / "swap_trade_balance.cmf").read_text()
        text = re.sub(r"swap slack_invest\(\"region2\"\).*\nswap slack_invest\(\"region3\"\).*\n", subset, text)
        self.assertIn("xsubset FIXREG", text)
        (self.directory / "swap_subset.cmf").write_text(text)
        result = self.example.run("swap_subset.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        by_subset, by_components = Solution(self.directory / "swap_subset.sl4"), self.solution("swap_trade_balance")
        self.assertEqual(by_subset.variable("del_balance").exogenous, {2, 3})
        self.assertEqual(by_subset.results, by_components.results)

    def numeraire_test(self, name):
        """The largest change of a real result (one that model/variables.txt says a change of the numeraire leaves
        as it is) when the Command file of that name has a 10 percent shock to the numeraire for its shock."""
        text = (self.directory / f"{name}.cmf").read_text()
        shocked = re.sub(r"\nshock .*;\n", "\nshock p_endw_world = 10 ;\n", text)
        self.assertNotEqual(shocked, text)
        (self.directory / f"{name}_numeraire.cmf").write_text(shocked)
        result = self.example.run(f"{name}_numeraire.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        solution = Solution(self.directory / f"{name}_numeraire.sl4")
        found, checked, _ = departures(load_model(), solution, 0, 10.0, 0.0)
        self.assertGreater(checked, 900)
        largest = {component: abs(value - expected) for component, _, expected, value in found}
        return solution, max(largest.values(), default=0.0), largest

    def test_a_fixed_ratio_of_the_balance_is_homogeneous_and_a_fixed_balance_is_not(self):
        _, ratio, _ = self.numeraire_test("swap_trade_ratio")
        self.assertLess(ratio, 2e-5)
        solution, balance, moved = self.numeraire_test("swap_trade_balance")
        self.assertGreater(balance, 0.1)
        # The page's figures for the small database.
        self.assertAlmostEqual(solution.variable("welfare").value(3), 0.66, delta=0.005)
        self.assertAlmostEqual(solution.variable("qcgds").value(1), -0.68, delta=0.005)
        page = (REPOSITORY / "docs" / "recipes.md").read_text()
        self.assertIn("moved `welfare(\"region3\")` by 0.66 and `qcgds(\"region1\")` by -0.68 percent", page)
        self.assertIn("within 1.2e-5 on the small one", page)
        self.assertLess(ratio, 1.2e-5)

    def test_the_welfare_decomposition_works_per_head(self):
        text = (self.directory / "tariff_cut.cmf").read_text()
        cases = {"population": 'shock pop("region1") = 2 ;',
                 "with_endowments": 'shock pop("region1") = 2 ;\nshock qo(ENDOWMENTS,"region1") = uniform 2 ;'}
        parts = {}
        for name, shocks in cases.items():
            (self.directory / f"{name}.cmf").write_text(re.sub(r"\nshock .*;\n", f"\n{shocks}\n", text))
            result = self.example.run(f"{name}.cmf")
            self.assertEqual(result.returncode, 0, result.stdout[-3000:])
            solution = Solution(self.directory / f"{name}.sl4")
            parts[name] = {part: solution.variable(part).value(1) for part in ("ev_endowments", "ev_population",
                                                                               "welfare")}
        # Endowments that grow with the population are not growth per head; a population that grows alone lowers it.
        self.assertAlmostEqual(parts["with_endowments"]["ev_endowments"], 0.0, delta=1e-3)
        self.assertLess(parts["population"]["ev_endowments"], -1.0)
        for values in parts.values():
            self.assertGreater(values["ev_population"], 1.0)

    def test_subtotals_add_up_to_the_total_and_the_welfare_decomposition_to_welfare(self):
        solution = self.solution("subtotals")
        self.assertEqual(solution.subtotal_descriptions, ["the tariff cut", "technical progress in region 1"])
        for name in ("qxs", "welfare", "gdp_volume"):
            variable = solution.variable(name)
            for component, total in variable.results.items():
                parts = variable.subtotals[component]
                self.assertAlmostEqual(sum(parts), total, delta=1e-4 * max(1.0, abs(total)), msg=name)
        result = subprocess.run([sys.executable, "-B", TOOL, "subtotals.sl4", "--decomposition", "welfare", "--csv"],
                                cwd=self.directory, capture_output=True, text=True, timeout=RUN)
        self.assertEqual(result.returncode, 0, result.stderr)
        heading, *regions = [line.split(",") for line in result.stdout.splitlines()]
        self.assertEqual(heading[:2], ["region", "result"])
        self.assertEqual({row[1] for row in regions}, {"total", *solution.subtotal_descriptions})
        for row in regions:
            values = dict(zip(heading[2:], map(float, row[2:])))
            self.assertAlmostEqual(values["sum"], values["welfare"], delta=1e-3 * max(1.0, abs(values["welfare"])))

    def test_automatic_accuracy_accepts_its_subintervals(self):
        solution = self.solution("automatic_accuracy")
        self.assertIn("(Automatic accuracy", self.runs["automatic_accuracy"].stdout)
        accepted = (self.directory / "automatic_accuracy.aal").read_text().splitlines()
        self.assertEqual([line.split(".")[0].strip() for line in accepted], ["Subinterval 1", "Subinterval 2"])
        # good1 from region1 to region2, on which the tariff falls, grows
        self.assertGreater(solution.variable("qxs").value(1 + 0 + 4 * (0 + 3 * 1)), 1.0)
        # The cut stays a tariff: each rate falls to 0, none below it.
        self.assertEqual(len(solution.variable("t_import_src").shocks), 4)
        for good, rate in self.reached_rates("automatic_accuracy-updated.har").items():
            self.assertAlmostEqual(rate, 0.0, delta=1e-3, msg=good)

    def test_a_chained_simulation_starts_from_the_updated_data(self):
        self.solution("tariff_cut")
        self.solution("second_cut")
        self.assertIn("tariff_cut-updated.har", self.runs["second_cut"].stdout)
        first, second = read_file(self.directory / "tariff_cut-updated.har"), read_file(
            self.directory / "second_cut-updated.har")
        self.assertNotEqual(first["VXWD"].values, second["VXWD"].values)

    def test_servants_give_the_results_of_the_run_without_them(self):
        with_servants, alone = self.solution("servants"), self.solution("tariff_cut")
        self.assertEqual(with_servants.results, alone.results)

    def test_a_tariff_removed_or_cut_to_a_target_rate(self):
        self.solution("tariff_removal")
        data = read_file(self.directory / "data.har")
        goods = data["VIMS"].dimensions[0].elements
        self.assertEqual(len(goods), 4)
        before = {good: 100 * (data["VIMS"][i, 0, 1] / data["VIWS"][i, 0, 1] - 1) for i, good in enumerate(goods)}
        self.assertGreater(min(before.values()), 1.0)
        self.assertEqual(set(self.reached_rates()), set(goods))
        for good, rate in self.reached_rates().items():
            self.assertAlmostEqual(rate, 0.0, delta=1e-3, msg=good)
        shocks = self.solution("tariff_removal").variable("t_import_src").shocks
        self.assertEqual(len(shocks), 4)
        self.assertTrue(all(value < 0 for value in shocks.values()))
        # The same recipe with a target of 2 percent.
        self.write_tariff_shocks(2)
        result = self.example.run("tariff_removal.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        for good, rate in self.reached_rates().items():
            self.assertAlmostEqual(rate, 2.0, delta=1e-3, msg=good)

    def test_the_closure_information_file_is_as_the_page_shows_it(self):
        text = (self.directory / "swap_trade_balance.cmf").read_text()
        (self.directory / "closure_codes.cmf").write_text(
            text.replace("log file = yes ;", "log file = yes ;\nclosure information file = <cmf>.cli ;"))
        result = self.example.run("closure_codes.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        lines = (self.directory / "closure_codes.cli").read_text().splitlines()
        at = next(k for k, line in enumerate(lines) if line[6:21].strip() == "del_balance")
        page = (REPOSITORY / "docs" / "recipes.md").read_text()
        self.assertIn("\n".join("    " + line for line in lines[at:at + 5]) + "\n", page)
        codes = {line[6:21].strip(): line[39] for line in lines if len(line) > 40 and line[:5].strip().isdigit()
                 and line[5] == " " and line[39] in "XNx?"}
        self.assertEqual(codes["slack_invest"], "x")
        self.assertEqual(codes["pop"], "X")
        self.assertEqual(codes["qxs"], "N")
        self.assertEqual([line for line in lines if line.startswith("#")],
                         ["#SETS", "#VARIABLES", "#VCSTAT", "#VCTP", "#SUBSETS", "#NCVARIABLES"])
        # One status and one type for each variable of the table, 40 to a line.
        count = int(lines[lines.index("#VARIABLES") + 1])
        for heading, end in (("#VCSTAT", "#VCTP"), ("#VCTP", "#SUBSETS")):
            block = lines[lines.index(heading) + 1:lines.index(end)]
            self.assertEqual([len(line) for line in block],
                             [40] * (count // 40) + ([count % 40] if count % 40 else []), heading)
        self.assertLessEqual(set("".join(lines[lines.index("#VCSTAT") + 1:lines.index("#VCTP")])), {"c", "b"})

    def test_a_run_from_an_equations_and_lu_file_equals_a_run_from_the_data(self):
        reused = self.solution("reuse_equations")
        self.solution("save_equations", "base")
        output = self.runs["reuse_equations"].stdout
        self.assertIn("(Using existing Equations file 'base.eq4'.)", output)
        self.assertIn("(Old LU decomposition read.)", output)
        text = (self.directory / "save_equations.cmf").read_text()
        direct = text.replace('shock t_import_src("good1","region1","region2") = -1 ;', 'shock aoreg("region1") = 2 ;')
        for statement in ("solution file = base ;\n", "equations file = base ;\n", "save LU file base ;\n"):
            direct = direct.replace(statement, "")
        (self.directory / "direct.cmf").write_text(direct)
        result = self.example.run("direct.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertEqual(reused.results, Solution(self.directory / "direct.sl4").results)


if __name__ == "__main__":
    unittest.main()
