"""The whole linearised system with the standard closure of examples/standard_closure.cmf, on the synthetic databases.

Its rows are those of every equation of the condensed system as the description gives them, its columns the
endogenous components of the condensed variables. It must be square, have no empty row or column, and have full
structural rank: a maximum matching of rows to the columns of their nonzero entries covers every row.
"""

import re
import sys
import unittest

from database_files import MODEL, REPOSITORY, Database, built_database
from equation_rows import EquationRows
from yarvmodel import load_system

SYSTEM = load_system(MODEL)
CLOSURE = REPOSITORY / "examples" / "standard_closure.cmf"
SIZES = ("tiny", "small", "medium")


def undescribed():
    return [equation.name for equation in SYSTEM.condensed_equations if not equation.described]


def exogenous_components(text, rows):
    """The components that the closure's exogenous statement names; the rest is endogenous."""
    statement = re.search(r"^exogenous\b(.*?);", re.sub(r"!.*", "", text), re.S | re.M)
    exogenous = set()
    for name, sets in re.findall(r"(\w+)(?:\(([\w,]+)\))?", statement[1]):
        variable = MODEL.variable(name)
        argument_sets = [MODEL.set(s) for s in sets.split(",")] if sets else list(variable.sets)
        lists = [rows.elements[s.name] for s in argument_sets]
        exogenous.update((name, key) for key in _product(lists))
    return exogenous


def _product(lists):
    keys = [()]
    for elements in lists:
        keys = [key + (element,) for key in keys for element in elements]
    return keys


def maximum_matching(adjacency, columns):
    """The size of a maximum matching of rows to columns: a greedy start, then augmenting paths (Kuhn)."""
    owner = [-1] * columns  # the row matched to each column
    matched = [False] * len(adjacency)
    for row, candidates in enumerate(adjacency):
        free = next((column for column in candidates if owner[column] < 0), None)
        if free is not None:
            owner[free], matched[row] = row, True

    def augment(row, seen):
        for column in adjacency[row]:
            if column not in seen:
                seen.add(column)
                if owner[column] < 0 or augment(owner[column], seen):
                    owner[column] = row
                    return True
        return False

    for row in range(len(adjacency)):
        if not matched[row]:
            matched[row] = augment(row, set())
    return sum(matched)


class StandardClosure(unittest.TestCase):
    def test_square_without_empty_rows_or_columns_and_of_full_structural_rank(self):
        self.assertEqual(undescribed(), [])
        sys.setrecursionlimit(100000)
        for size in SIZES:
            database = Database(built_database(size))
            rows = EquationRows(MODEL, SYSTEM, database.evaluate(), database.elements)
            exogenous = exogenous_components(CLOSURE.read_text(), rows)
            columns = [(variable.name, key) for variable in MODEL.variables if SYSTEM.status(variable) == "c"
                       for key in _product([rows.elements[s.name] for s in variable.sets])]
            endogenous = {column: k for k, column in enumerate(c for c in columns if c not in exogenous)}
            adjacency, empty_rows = [], []
            for equation in SYSTEM.condensed_equations:
                for row, _ in rows.rows(equation):
                    entries = {endogenous[(v.name, c)] for _, v, c, value in row.entries
                               if value != 0 and (v.name, c) in endogenous}
                    if not entries:
                        empty_rows.append((equation.name, row.elements))
                    adjacency.append(sorted(entries))
            with self.subTest(size=size):
                self.assertEqual(len(adjacency), len(endogenous), "rows against endogenous columns")
                self.assertEqual(empty_rows, [])
                used = set().union(*map(set, adjacency))
                self.assertEqual(sorted(set(range(len(endogenous))) - used), [], "empty columns")
                self.assertEqual(maximum_matching(adjacency, len(endogenous)), len(adjacency))


class Matching(unittest.TestCase):
    def test_finds_a_perfect_matching_and_misses_a_deficient_one(self):
        self.assertEqual(maximum_matching([[0, 1], [0]], 2), 2)  # needs an augmenting path
        self.assertEqual(maximum_matching([[0], [0], [1, 2]], 3), 2)


if __name__ == "__main__":
    unittest.main()
