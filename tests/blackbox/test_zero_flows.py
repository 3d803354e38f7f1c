"""The whole chain on a database with the zero flows that the model accepts (tools/make_database.py --zeros):
endowments that some sectors do not use, flows that no tax falls on, routes without margins. Homogeneity, Walras's
law and balanced updated data hold there as on the databases without zeros; and docs/zero_flows.md lists every
division of the model as the description has it."""

import math
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from database import SIZES, write_database
from database_accounts import Accounts
from database_files import BUILD_DIRECTORY, CHOICES, MODEL, REPOSITORY, Database
from denominators import table_lines
from header_array import read_file, write_file
from homogeneity import SHOCKS, departures, simulate
from solution_file import Solution
from time_limits import RUN

PROGRAM = BUILD_DIRECTORY / "yarv"
MAY_BE_ZERO = ("EVFA", "VFM", "VTMFSD")


class ZeroFlows(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = Path(cls.enterClassContext(tempfile.TemporaryDirectory())) / "zeros"
        write_database(SIZES["small"], cls.directory, zeros=True)
        cls.database = Database(cls.directory)

    def fresh_copy(self):
        directory = Path(self.enterContext(tempfile.TemporaryDirectory()))
        shutil.copytree(self.directory, directory, dirs_exist_ok=True)
        return directory

    def assert_balanced(self, accounts, relative):
        for name, (left, right) in accounts.identities().items():
            self.assertEqual(left.keys(), right.keys(), name)
            worst = max(abs(left[key] - right[key]) / max(abs(right[key]), 1e-9) for key in left)
            self.assertLessEqual(worst, relative, name)

    def test_the_database_has_its_zeros_where_the_model_accepts_them_and_balances(self):
        data = self.database.data
        zeros = {name: sum(value == 0.0 for value in data[name].values) for name in data if data[name].data_type == "RE"}
        self.assertEqual({name for name, count in zeros.items() if count}, set(MAY_BE_ZERO))
        # land is used by the first good alone, in every region; trade within a region carries no margins
        land = data["EVFA"].dimensions[0].elements.index("land")
        self.assertGreater(data["EVFA"][land, 0, 0], 0.0)
        self.assertEqual(data["EVFA"][land, 1, 0], 0.0)
        self.assertEqual(data["VTMFSD"][0, 0, 1, 1], 0.0)
        self.assertGreater(data["VTMFSD"][0, 0, 1, 2], 0.0)
        # untaxed: the first region's government purchases and exports
        for gross, net in (("VDGA", "VDGM"), ("VIGA", "VIGM")):
            self.assertEqual(data[gross][0, 0], data[net][0, 0])
            self.assertNotEqual(data[gross][0, 1], data[net][0, 1])
        self.assertEqual(data["VXWD"][0, 0, 1], data["VXMD"][0, 0, 1])
        self.assert_balanced(Accounts(self.database), 2.0**-22)

    def test_homogeneity_under_the_numeraire_and_the_scale(self):
        for method, steps in (("johansen", "1"), ("gragg", "2 4 6")):
            directory = self.fresh_copy()
            for name, (fact, _) in SHOCKS.items():
                with self.subTest(method=method, shock=name):
                    solution = simulate(directory, name, PROGRAM, 10.0, method, steps)
                    found, checked, _ = departures(MODEL, solution, fact, 10.0, 1e-3)
                    self.assertEqual(found, [])
                    self.assertGreater(checked, 1000)

    def test_walras_law_and_balanced_updated_data(self):
        directory = self.fresh_copy()
        closure = (REPOSITORY / "examples" / "standard_closure.cmf").read_text()
        shocks = ('shock t_import_src("good1","region1","region2") = -5 ;\nshock aoreg("region1") = 2 ;\n'
                  'shock qo("labour","region2") = 5 ;\n')
        (directory / "sim.cmf").write_text(
            "file SETS = sets.har ;\nfile DATA = data.har ;\nfile PARAMETERS = parameters.har ;\n"
            "updated file DATA = sim-updated.har ;\n" + closure + "method = gragg ;\nsteps = 2 4 6 ;\n" + shocks +
            "verbal description = Zero flows ;\n")
        result = subprocess.run([PROGRAM, "-cmf", "sim.cmf"], cwd=directory, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, errors="replace", timeout=RUN)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        solution = Solution(directory / "sim.sl4")
        income = [abs(value) for value in solution.variable("y").results.values()]
        self.assertGreater(max(income), 1e-2)
        self.assertAlmostEqual(solution.variable("slack_walras").results[1], 0.0, delta=1e-4 * max(income))

        updated = directory / "updated"
        updated.mkdir()
        for file in ("sets.har", "parameters.har"):
            shutil.copy(directory / file, updated)
        shutil.copy(directory / "sim-updated.har", updated / "data.har")
        after = Database(updated)
        self.assert_balanced(Accounts(after), 1e-4)
        for name in MAY_BE_ZERO:
            before_values, after_values = self.database.data[name].values, after.data[name].values
            self.assertEqual([b == 0.0 for b in before_values], [a == 0.0 for a in after_values], name)
        for coefficient in MODEL.coefficients:
            if coefficient.updated and coefficient.name in after.data:
                values = after.data[coefficient.name].values
                self.assertTrue(all(value >= 0 and math.isfinite(value) for value in values), coefficient.name)


    def zeroed_run(self, zero, setting):
        """The tariff cut on a copy of the database whose data `zero` has changed, with a statement added."""
        directory = self.fresh_copy()
        headers = {coefficient.name: place.header for coefficient, place in CHOICES.reads.items() if place.file}
        data = read_file(directory / "data.har")
        zero(data, headers)
        write_file(directory / "data.har", data.values())
        text = (REPOSITORY / "examples" / "tariff_cut.cmf").read_text()
        (directory / "tariff_cut.cmf").write_text(text.replace("log file = yes ;\n", "log file = yes ;\n" + setting))
        return subprocess.run([PROGRAM, "-cmf", "tariff_cut.cmf"], cwd=directory, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, errors="replace", timeout=RUN)

    @staticmethod
    def no_trade_on_a_route(data, headers):
        for name in ("VXWD", "VXMD", "VIWS", "VIMS"):
            data[headers[name]].values[1] = 0.0  # transport1 from region1 to region1
        margins = data[headers["VTMFSD"]]
        margin_count = len(margins.dimensions[0].elements)
        margins.values[margin_count:2 * margin_count] = [0.0] * margin_count

    @staticmethod
    def no_government_spending_in_region3(data, headers):
        for name in ("VDGA", "VDGM", "VIGA", "VIGM"):
            header = data[headers[name]]
            goods = header.sizes[0]
            header.values[2 * goods:3 * goods] = [0.0] * goods

    def test_a_zero_divisor_stops_the_run_even_when_arithmetic_problems_only_warn(self):
        cases = [(self.no_trade_on_a_route, "FOBSHR", ('"i" from set "GOODS", value "transport1"',
                                                      '"r" from set "REGIONS", value "region1"',
                                                      '"s" from set "REGIONS", value "region1"')),
                 (self.no_government_spending_in_region3, "C00172", ('"r" from set "REGIONS", value "region3"',))]
        settings = {"arithmetic problems = fatal ;\n": "(Arithmetic problems will be fatal.)",
                    "arithmetic problems = warn ;\n": "(Arithmetic problems will not be fatal.)"}
        for zero, formula, indices in cases:
            for setting, told in settings.items():
                with self.subTest(formula=formula, setting=setting):
                    result = self.zeroed_run(zero, setting)
                    self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                    expected = [told, f'Error doing formula for coefficient "{formula}"',
                                "Division by zero when this is not allowed", "(E-Division by zero)",
                                *(f"index {index}" for index in indices)]
                    self.assertEqual([text for text in expected if text not in result.stdout], [],
                                     result.stdout[-3000:])
        page = " ".join((REPOSITORY / "docs" / "zero_flows.md").read_text().split())
        self.assertIn('stops the run under `warn` as under `fatal`', page)
        for formula in ("FOBSHR", "C00172"):
            self.assertIn(f"`{formula}`", page)
        # The README says which bilateral flows must not be zero, as the page does.
        readme = " ".join((REPOSITORY / "README.md").read_text().split())
        self.assertIn("`VXWD(i,r,s)`, and with it `VIWS` and `VIMS`, must be positive for every good, source and "
                      "destination, a region's trade with itself among them", readme)
        self.assertIn("A route without trade stops the run at the formula of `FOBSHR` with \"Division by zero when "
                      "this is not allowed.\", even under `arithmetic problems = warn ;`", readme)
        self.assertIn("`VXWD(i,r,s)`, hence `VIWS` and `VIMS`, for every good, source and destination", page)

    def test_warn_passes_an_overflow_which_fatal_stops_at_once(self):
        def huge_government_purchase(data, headers):
            for name in ("VDGA", "VDGM"):
                data[headers[name]].values[0] = 3e38
        fatal = self.zeroed_run(huge_government_purchase, "")
        self.assertEqual(fatal.returncode, 1, fatal.stdout[-3000:])
        self.assertTrue("arithmetic overflow" in fatal.stdout and "(E-Arithmetic error)" in fatal.stdout,
                        fatal.stdout[-3000:])
        warned = self.zeroed_run(huge_government_purchase, "arithmetic problems = warn ;\n")
        self.assertEqual(warned.returncode, 1, warned.stdout[-3000:])
        self.assertTrue("%%WARNING. Have encountered the following arithmetic problem(s)" in warned.stdout,
                        warned.stdout[-3000:])
        self.assertFalse("(E-Arithmetic error)" in warned.stdout, warned.stdout[-3000:])
        self.assertIn("(E-LHS entry not a finite number)", warned.stdout[-3000:])


class DivisionsListed(unittest.TestCase):
    def test_the_page_lists_every_division_of_the_model(self):
        page = (REPOSITORY / "docs" / "zero_flows.md").read_text()
        listed = re.search(r"<!-- denominators:[^\n]*-->\n(.*)<!-- end of denominators -->", page, re.DOTALL)
        self.assertIsNotNone(listed)
        self.assertEqual(listed.group(1).splitlines(), table_lines(),
                         "run python3 tools/denominators.py and put its lines into docs/zero_flows.md")


if __name__ == "__main__":
    unittest.main()
