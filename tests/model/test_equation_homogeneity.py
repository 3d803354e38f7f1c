"""Every row of the described equations allows the two moves of the variables (model/variables.txt).

Under the numeraire every price and value moves by 1 %, under the scale every endowment and the population grow by
1 %; the row times the moves must be 0 to single-precision rounding, or what the equation's `not homogeneous`
says. A wrong sign or mapping of any block shows as a failing row, named with its elements and blocks.
"""

import unittest

from database_files import MODEL, Database, built_database
from equation_rows import MOVES, EquationRows
from yarvmodel import load_system

SYSTEM = load_system(MODEL)
TOLERANCE = 2e-5  # relative to the sum of the magnitudes of the row's terms

# The parts of the technical changes: (part, the detailed variable, which of its arguments the part has).
PARTS = [("aosec", "aoall", 0), ("aoreg", "aoall", 1),
         ("afcom", "afall", 0), ("afsec", "afall", 1), ("afreg", "afall", 2),
         ("afecom", "afeall", 0), ("afesec", "afeall", 1), ("afereg", "afeall", 2)]


def described_equations():
    groups = SYSTEM.equation_groups()
    return [equation for number in SYSTEM.described_groups() for equation in groups[number]]


class Homogeneity(unittest.TestCase):
    def test_every_row_allows_both_moves(self):
        self.assertTrue(described_equations())
        for size in ("tiny", "small", "medium"):
            database = Database(built_database(size))
            rows = EquationRows(MODEL, SYSTEM, database.evaluate(), database.elements)
            rows.resolve(described_equations())
            for equation in described_equations():
                exceptions = dict(equation.exceptions)
                for row, at in rows.rows(equation):
                    for move in MOVES:
                        with self.subTest(size=size, equation=equation.name, elements=row.elements, move=move):
                            terms = [(block, variable.name, column, value * rows.move(variable, move, column))
                                     for block, variable, column, value in row.entries]
                            total = sum(term[3] for term in terms)
                            expected = rows.value(exceptions[move], at) if move in exceptions else 0.0
                            scale = sum(abs(term[3]) for term in terms) + abs(expected)
                            carriers = [f"s{block:05} {name}{column}: {product:.6g}"
                                        for block, name, column, product in terms if product]
                            self.assertLessEqual(abs(total - expected), TOLERANCE * scale + 1e-30,
                                                 f"gives {total:.7g} instead of {expected:.7g}; "
                                                 f"blocks: {'; '.join(carriers)}")

    def test_technical_change_by_parts_is_the_same_as_in_detail(self):
        """A shift of aosec(j) is one of aoall(j,r) in every region, and so on for each part of the technical
        changes that the detailed variable refines: each row gives the part the sum of the detail's entries.
        This tests the signs of the blocks that the two moves leave at rest."""
        database = Database(built_database("small"))
        rows = EquationRows(MODEL, SYSTEM, database.evaluate(), database.elements)
        for equation in described_equations():
            for row, _ in rows.rows(equation):
                columns = {}
                for _, variable, column, value in row.entries:
                    columns[variable.name, column] = columns.get((variable.name, column), 0.0) + value
                for part, detail, argument in PARTS:
                    totals = {}
                    for (name, column), value in columns.items():
                        if name == detail:
                            key = (column[argument],)
                            totals[key] = totals.get(key, 0.0) + value
                    for (name, column), value in columns.items():
                        if name == part:
                            totals.setdefault(column, 0.0)
                    for key, total in totals.items():
                        own = columns.get((part, key), 0.0)
                        with self.subTest(equation=equation.name, elements=row.elements, part=part, at=key):
                            self.assertLessEqual(abs(own - total), TOLERANCE * (abs(own) + abs(total)) + 1e-30,
                                                 f"{part}{key} has {own:.7g}, {detail} {total:.7g}")

    def test_a_wrong_sign_shows(self):
        """The test finds the fault it is there for: one generic sign flipped in a copy of PRIVATEU."""
        database = Database(built_database("tiny"))
        rows = EquationRows(MODEL, SYSTEM, database.evaluate(), database.elements)
        equation = next(e for e in described_equations() if e.name == "PRIVATEU")
        row, _ = next(rows.rows(equation))
        flipped = [(block, variable, column, -value if variable.name == "yp" else value)
                   for block, variable, column, value in row.entries]
        self.assertEqual(sum(value * rows.move(variable, "scale", column) for _, variable, column, value in flipped),
                         -2.0)


if __name__ == "__main__":
    unittest.main()
