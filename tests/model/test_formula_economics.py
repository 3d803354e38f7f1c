"""On balanced data the formulas of the description satisfy the identities of the theory behind them.

The generated code and the evaluator both come from the description, so only this can show a slip in its text.
"""

import unittest
from collections import defaultdict

from database_files import Database, built_database

# The positions over which each share adds up to one.
SHARES = {"CONSHR": [0], "XWCONSHR": [0], "CONSHREV": [0], "XWCONSHREV": [0], "SVA": [0], "SVADEFAULT": [0],
          "STC": [0], "MSHRS": [1], "VTMUSESHR": [1, 2, 3], "VTSUPPSHR": [1], "VTFSD_MSH": [0], "REVSHR": [1],
          "SHREM": [1], "SX_IR": [0], "SM_IR": [0], "SW_IR": [1], "SW_I": [0]}


class Identities(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.database = Database(built_database("small"))
        cls.evaluator = cls.database.evaluate()

    def total(self, name: str, *positions: int) -> dict:
        """A coefficient summed over the arguments at these positions."""
        totals = defaultdict(float)
        for key, value in self.evaluator.values[name].items():
            totals[tuple(element for k, element in enumerate(key) if k not in positions)] += value
        return totals

    def assert_adds_up(self, parts: list[dict], whole: dict | None = None):
        """The parts add up to the whole, or to one; a part may lack some of the elements of the first."""
        self.assertTrue(parts[0])
        for key in parts[0]:
            terms = [part.get(key, 0) for part in parts]
            self.assertAlmostEqual(sum(terms), whole[key] if whole else 1, delta=2e-5 * sum(map(abs, terms)), msg=key)

    def test_shares_add_up_to_one(self):
        total = self.total
        for name, positions in SHARES.items():
            with self.subTest(name):
                self.assert_adds_up([total(name, *positions)])
        for parts in ([total("SHRDFM", 1), total("SHRDPM"), total("SHRDGM")],
                      [total("SHRIFM", 1), total("SHRIPM"), total("SHRIGM")],
                      [total("SHRDM"), total("SHRXMD", 2), total("SHRST")],
                      [total("SX_IRS", 2), total("SXT_IR")],
                      [total("SM_IRS", 1), total("SMT_IR")],
                      [total("FOBSHR"), total("TRNSHR")],
                      [total("XSHRPRIV"), total("XSHRGOV"), total("XSHRSAVE")],
                      [total("XSHRPRIVEV"), total("XSHRGOVEV"), total("XSHRSAVEEV")]):
            self.assert_adds_up(parts)

    def test_the_accounts_close(self):
        total = self.total
        for parts, whole in (([total("FY"), total("INDTAX")], "INCOME"),
                             ([total("INCOME"), total("VDEP")], "GDP"),
                             ([total("NETINV"), total("TBAL")], "SAVE"),
                             ([total("SAVE", 0)], "GLOBINV"),
                             ([total("VIWREGION", 0)], "VXWLD"),
                             ([total("VIMS", 1)], "VIM"),
                             ([total("VIWSCOST")], "VIWS"),
                             ([total("VTMPROV")], "VTMUSE"),
                             ([total("VIWDATOT")], "VIWREGION"),
                             ([total("DPARPRIV"), total("DPARGOV"), total("DPARSAVE")], "DPARSUM")):
            with self.subTest(whole):
                self.assert_adds_up(parts, total(whole))

    def test_private_demand_respects_the_budget_and_has_no_money_illusion(self):
        share, income, price = (self.evaluator.values[name] for name in ("CONSHR", "EY", "EP"))
        goods = self.database.elements["GOODS"]
        self.assertEqual(self.evaluator.values["EYEV"], income)
        for i, r in share:
            self.assertAlmostEqual(sum(share[k, r] * income[k, r] for k in goods), 1, places=5)
            self.assertAlmostEqual(sum(share[k, r] * price[k, i, r] for k in goods), -share[i, r], places=5)
            self.assertAlmostEqual(sum(price[i, k, r] for k in goods), -income[i, r], places=5)
