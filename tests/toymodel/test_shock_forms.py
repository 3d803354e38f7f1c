"""The same shock written in two ways gives the same Solution file and updated data: a final level, a change or a
percentage change against the shock that it converts to, and an additional shock against its compound with the
plain one. The toy model's exogenous variables are given levels values of 0.5 (p) and 40 (f), f as an ordinary
change, so that no conversion is the identity that it is at a level of 100."""

import unittest

from servant_runs import values
from toy_run import ToyRun

JOHANSEN = "method = johansen ;\nexogenous p f ;\nrest endogenous ;\n"

# Statements, the shocks that they come to, and why.
CASES = [
    ('final_level p("food") = 0.625 ;', 'shock p("food") = 25 ;', "0.5 to 0.625 is 25%"),
    ('change p("cloth") = 0.125 ;', 'shock p("cloth") = 25 ;', "0.125 more than 0.5 is 25%"),
    ('final_level f("food") = 50 ;', 'shock f("food") = 10 ;', "40 to 50 is a change of 10"),
    ('percent_change f("cloth") = 25 ;', 'shock f("cloth") = 10 ;', "25% of 40 is 10"),
    ('shock p("cloth") = 25 ;\nashock p("cloth") = 50 ;', 'shock p("cloth") = 87.5 ;', "1.25 * 1.5 is 1.875"),
    ('shock p("food") = 25 ;\nachange p("food") = 0.3125 ;', 'shock p("food") = 87.5 ;',
     "0.3125 is 50% of 0.625, the level that 25% has reached"),
    ('shock f("food") = 5 ;\napercent_change f("food") = 10 ;', 'shock f("food") = 9.5 ;',
     "10% of 45, the level that 5 has reached, is 4.5"),
    ('shock f("cloth") = 5 ;\nachange f("cloth") = 3 ;', 'shock f("cloth") = 8 ;', "changes add"),
]


class TheSameShockWrittenTwoWays(unittest.TestCase):
    def test_gives_the_same_solution_file_and_updated_data(self):
        run = ToyRun(self, levels={"p": "0.5", "f": "40"}, change_variables={"f"})

        def outcome(statements):
            run.succeed(JOHANSEN + statements)
            return values(run.directory / "sim.sl4"), values(run.directory / "sim-updated.har")

        for written, converted, why in CASES:
            with self.subTest(written=written, why=why):
                solution, updated = outcome(written)
                expected_solution, expected_updated = outcome(converted)
                self.assertEqual(solution.keys(), expected_solution.keys())
                for header in expected_solution:
                    self.assertEqual(solution[header], expected_solution[header], header)
                self.assertEqual(updated, expected_updated)


if __name__ == "__main__":
    unittest.main()
