"""The toy model of tests/toymodel, described, generated and written by the same tools as the shipped model, and
simulated by its own program yarv_toy. Its equations are
    q(i) = f(i) - ELAS(i) * p(i)        w(i) = p(i) + q(i)        V(i) updated by p(i) * q(i)
with ELAS = 2 for food and 0.5 for cloth, and sales worth 100 and 40."""

import subprocess
import sys
import unittest

from database_files import REPOSITORY
from toy_run import TOY_BUILD, TOY_DESCRIPTION, ToyRun
from yarvmodel import load_model, load_system

CLOSURE = "exogenous p f ;\nrest endogenous ;\n"


class Description(unittest.TestCase):
    def test_a_model_is_read_with_its_own_equations_and_choices(self):
        model = load_model(TOY_DESCRIPTION)
        system = load_system(model)
        self.assertEqual([each.name for each in model.variables], ["p", "q", "w", "f"])
        self.assertEqual([each.name for each in system.condensed_equations], ["DEMAND", "VALUE"])
        self.assertEqual(system.described_groups(), list(range(11, 26)))

    def test_the_build_holds_the_code_that_the_description_gives(self):
        check = subprocess.run([sys.executable, "-B", str(REPOSITORY / "tools" / "generate_code.py"), "--check",
                                "--model", str(TOY_DESCRIPTION), "--root", str(TOY_BUILD)],
                               capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stderr)


class Johansen(unittest.TestCase):
    CASES = [
        # shocks, q and w of food and cloth, the updated values of sales
        ('p("food") = 10', (-20, 0), (-10, 0), (90, 40)),
        ('p("cloth") = 4', (0, -2), (0, 2), (100, 40.8)),
        ('f = uniform 5', (5, 5), (5, 5), (105, 42)),
        ('p = uniform -10 ;\nshock f("food") = 3', (23, 5), (13, -5), (113, 38)),
    ]

    def test_results_and_updated_data_are_those_worked_out_by_hand(self):
        for shocks, q, w, values in self.CASES:
            with self.subTest(shocks=shocks):
                run = ToyRun(self)
                run.succeed(f"method = johansen ;\n{CLOSURE}shock {shocks} ;\n")
                results = run.results()
                for name, expected in (("q", q), ("w", w)):
                    for good, value in zip(("food", "cloth"), expected):
                        self.assertAlmostEqual(results[f"{name}({good})"], value, places=4, msg=f"{name}({good})")
                for found, value in zip(run.updated("VALS"), values):
                    self.assertAlmostEqual(found, value, places=3)


if __name__ == "__main__":
    unittest.main()
