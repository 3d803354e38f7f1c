"""The description of an equation's blocks refuses what neither a routine nor zgcsm2 could build."""

import tempfile
import unittest
from pathlib import Path

from database_files import MODEL, REPOSITORY
from yarvmodel import DescriptionError, load_system


def system_with(equation_text):
    """The model with its first equation replaced by the text."""
    with tempfile.TemporaryDirectory() as directory:
        for name in ("backsolves.txt", "updates.txt"):
            Path(directory, name).write_text((REPOSITORY / "model" / name).read_text())
        Path(directory, "equations.txt").write_text(equation_text)
        return load_system(MODEL, Path(directory))


GOVU = "equation 3 GOVU(REGIONS) group 11 statement 240\n    rows r;\n    form gov_spending(r) = pop(r);\n"


class BlockDescriptions(unittest.TestCase):
    def test_faults(self):
        cases = {
            "365 pm: VGA = generic i in GOODS: VGA(i,r) at pm(i,r);": "maps no index through a subset",
            "367 pop = generic i in GOODS: 1 at pop(r);": "share a column",
            "367 pop = i in GOODS: 1 at pop(r);": "share a column",
            "367 pop = 1 at ug(r);": "has an entry in ug",
            "367 pop: VGA = generic 1 at pop(r);": "other coefficients than those listed",
            "367 pop: INVEST_RULE = generic INVEST_RULE at pop(r);": "real coefficient only",
            "367 pop = generic 2 * GOVEXP(r) at pop(r);": "signed constant or coefficient",
            "367 pop = generic 1 at pop(r) then -1 at pop(r);": "one term",
            "367 pop = 1 at pop(s);": "index s has no quantifier",
        }
        for block, fault in cases.items():
            with self.subTest(block), self.assertRaisesRegex(DescriptionError, fault):
                system_with(GOVU + "    " + block + "\n")

    def test_a_described_equation_needs_its_rows_and_its_form(self):
        with self.assertRaisesRegex(DescriptionError, "needs its rows and its form"):
            system_with("equation 3 GOVU(REGIONS) group 11\n    rows r;\n    367 pop = generic -1 at pop(r);\n")

    def test_the_parts_of_a_block(self):
        system = system_with(GOVU + "    367 pop = generic -1 at pop(r);\n"
                                    "    365 pm: VGA = i in GOODS: VGA(i,r) at pm(i,r) then i in GOODS: 1 at pm(i,r);\n")
        (equation,) = system.condensed_equations
        generic, merged = equation.submatrices
        self.assertTrue(generic.generic)
        self.assertFalse(merged.generic)
        self.assertEqual([len(term.quantifiers) for term in merged.terms], [1, 1])
        self.assertEqual([s.number for s in merged.terms[0].column.chains[0]], [3, 9])
        self.assertTrue(equation.described)


if __name__ == "__main__":
    unittest.main()
