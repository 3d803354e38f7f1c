"""The synthetic databases, as written to disk, satisfy the accounting identities to single precision."""

import math
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from database import SIZES, World, write_database
from database_accounts import Accounts
from database_files import MODEL, REPOSITORY, Database
from time_limits import RUN

# Each stored value is off by at most half a unit in the last place, and the totals here are formed exactly.
TOLERANCE = 2.0**-23
# Prices before and after each tax.
TAXED_PAIRS = [("VDGM", "VDGA"), ("VIGM", "VIGA"), ("VDPM", "VDPA"), ("VIPM", "VIPA"), ("VDFM", "VDFA"),
               ("VIFM", "VIFA"), ("VFM", "EVFA"), ("VXMD", "VXWD"), ("VIWS", "VIMS")]


class DatabaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = Path(cls.enterClassContext(tempfile.TemporaryDirectory()))
        for size, world in SIZES.items():
            write_database(world, cls.directory / size)
        cls.databases = {size: Database(cls.directory / size) for size in SIZES}

    def check_each(self, check):
        for size, database in self.databases.items():
            with self.subTest(size):
                check(Accounts(database), database)

    def assert_balanced(self, left, right):
        self.assertEqual(left.keys(), right.keys())
        self.assertLessEqual(max(abs(left[key] / right[key] - 1) for key in left), TOLERANCE)

    def assert_within(self, low, values, high):
        values = list(values)
        self.assertTrue(low < min(values) and max(values) < high, (low, min(values), max(values), high))

    def test_sizes(self):
        sets = ("REGIONS", "GOODS", "MARGINS", "ENDOWMENTS", "ENDWS_COMM", "INVGOODS")
        found = {size: [len(database.elements[name]) for name in sets] for size, database in self.databases.items()}
        self.assertEqual(found, {"tiny": [2, 3, 1, 3, 1, 1], "small": [3, 4, 2, 3, 1, 1],
                                 "medium": [10, 10, 2, 5, 2, 1], "large": [40, 40, 3, 5, 2, 1]})

    def test_flows_are_positive_and_taxes_small_but_not_zero(self):
        def check(accounts, database):
            for coefficient in MODEL.coefficients:
                if coefficient.updated and coefficient.name in database.data:
                    self.assert_within(0, database.data[coefficient.name].values, math.inf)
            for net, gross in TAXED_PAIRS:
                pairs = zip(database.data[gross].values, database.data[net].values)
                self.assert_within(1.005, (after / before for after, before in pairs), 1.15)
            income = accounts.total("EVOA", "er")
            self.assert_within(1.005, (paid / income[key] for key, paid in accounts.total("VFM", "e.r").items()), 1.15)

        self.check_each(check)

    def test_sales_equal_costs_and_a_small_output_tax(self):
        """The output tax is the model's name for the gap; that it is collected shows in the regional budgets."""
        def check(accounts, _):
            costs = accounts.costs()
            self.assert_within(1.005, (sales / costs[key] for key, sales in accounts.sales().items()), 1.07)

        self.check_each(check)

    def test_imports_are_cleared(self):
        self.check_each(lambda accounts, _: self.assert_balanced(*accounts.imports_cleared()))

    def test_cif_is_fob_plus_margins(self):
        self.check_each(lambda accounts, _: self.assert_balanced(*accounts.cif_is_fob_plus_margins()))

    def test_margin_services_supplied_are_used(self):
        self.check_each(lambda accounts, _: self.assert_balanced(*accounts.margin_services_used()))

    def test_regional_income_equals_expenditure(self):
        self.check_each(lambda accounts, _: self.assert_balanced(*accounts.income_is_spent()))

    def test_world_saving_equals_world_investment(self):
        self.check_each(lambda accounts, _: self.assert_balanced(*accounts.saving_is_invested()))

    def test_depreciation_is_below_the_capital_stock_its_earnings_and_investment(self):
        def check(accounts, database):
            earnings = {(r,): accounts.total("EVOA", "er")["capital", r] for r in database.elements["REGIONS"]}
            for larger in (accounts.total("VKB", "r"), earnings, accounts.investment()):
                self.assert_within(0, (value / larger[key] for key, value in accounts.total("VDEP", "r").items()), 0.5)

        self.check_each(check)

    def test_parameters_have_their_economic_signs(self):
        def check(_, database):
            for name in ("SIGMA_HOME", "SIGMA_SOURCE", "SIGMA_INPUTS", "SIGMA_ENDW", "EXPANSION", "RETURN_FLEX"):
                self.assert_within(0, database.data[name].values, 15)
            self.assert_within(0, database.data["SUBSTITUTION"].values, 1)
            self.assert_within(-1, database.data["TRANSFORM"].values, 0)
            self.assertIn(database.data["INVEST_RULE"].values, ([0], [1]))
            self.assertIn("capital", database.elements["MOBILE"])

        self.check_each(check)

    def test_the_models_own_formulas_find_proper_shares_and_the_same_balances(self):
        """Evaluating also checks the assertions, and that no formula divides by zero."""
        for size in ("tiny", "small"):
            values = self.databases[size].evaluate().values
            for name in values:
                if "SHR" in name or name in ("SVA", "STC", "SX_IR", "SM_IR", "SX_IRS", "SM_IRS", "SW_IR", "SW_I"):
                    with self.subTest(size=size, share=name):
                        self.assert_within(0, values[name].values(), 1)
            for r, income in values["INCOME"].items():
                self.assertAlmostEqual((values["FY"][r] + values["INDTAX"][r]) / income, 1, places=5)
                self.assertAlmostEqual((values["GDP"][r] - values["VDEP"][r]) / income, 1, places=5)
            self.assertAlmostEqual(sum(values["SAVE"].values()) / values["GLOBINV"][()], 1, places=5)

    def test_the_seed_alone_decides_the_files(self):
        def contents(name):
            return (self.directory / name / "data.har").read_bytes()

        write_database(SIZES["tiny"], self.directory / "again")
        write_database(SIZES["tiny"], self.directory / "other", seed=2)
        self.assertEqual(contents("again"), contents("tiny"))
        self.assertNotEqual(contents("other"), contents("tiny"))

    def test_a_world_needs_a_good_that_is_no_margin(self):
        self.assertRaises(ValueError, World.of_size, regions=2, goods=2, margin_goods=2, endowments=3)


class SizesOnTheCommandLine(unittest.TestCase):
    """tools/make_database.py takes a standard size, two numbers (regions and goods) or four."""

    def make(self, size):
        directory = Path(self.enterContext(tempfile.TemporaryDirectory()))
        result = subprocess.run([sys.executable, "-B", REPOSITORY / "tools" / "make_database.py", size, directory],
                                capture_output=True, text=True, timeout=RUN)
        return result, directory

    def test_sizes_given_by_their_numbers(self):
        sets = ("REGIONS", "GOODS", "MARGINS", "ENDOWMENTS")
        for size, expected in (("4,5", [4, 5, 2, 5]), ("3,2", [3, 2, 1, 5]), ("2,3,1,3", [2, 3, 1, 3]),
                               ("small", [3, 4, 2, 3])):
            with self.subTest(size):
                result, directory = self.make(size)
                self.assertEqual(result.returncode, 0, result.stderr)
                elements = Database(directory).elements
                self.assertEqual([len(elements[name]) for name in sets], expected)

    def test_a_size_of_another_form_is_refused_with_the_forms_it_may_take(self):
        for size in ("20", "20,20,2", "twenty"):
            with self.subTest(size):
                result, directory = self.make(size)
                self.assertEqual(result.returncode, 2)
                self.assertIn("REGIONS,GOODS or REGIONS,GOODS,MARGINS,ENDOWMENTS", result.stderr)
                self.assertEqual(list(directory.iterdir()), [])
