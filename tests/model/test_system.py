"""The equations, backsolves, updates and choices are complete, and the standard closure fits them."""

import math
import re
import tempfile
import unittest
from collections import Counter
from pathlib import Path

from database_files import CHOICES, MODEL, REPOSITORY, Database, built_database
from yarvmodel import DescriptionError, Formula, RangeCheck, Read, coefficients_in, load_choices, load_system

SYSTEM = load_system(MODEL)


def counts_per_group(groups):
    return list(Counter(groups).values())


class Structure(unittest.TestCase):
    def test_counts_per_group(self):
        self.assertEqual(counts_per_group(e.group for e in SYSTEM.condensed_equations for _ in e.submatrices),
                         [52, 54, 52, 53, 53, 51, 52, 53, 60, 50, 51, 63, 51, 53, 36])
        self.assertEqual(counts_per_group(b.equation.group for b in SYSTEM.backsolves), [25, 25, 10])
        self.assertEqual(counts_per_group(u.group for u in SYSTEM.updates), [24, 15])

    def test_numbering(self):
        self.assertEqual([e.number for e in SYSTEM.equations], list(range(1, 211)))
        self.assertEqual([s.number for s in SYSTEM.submatrices], list(range(365, 1149)))
        self.assertEqual([b.routine for b in SYSTEM.backsolves], [f"s{n:05}" for n in range(1149, 1209)])
        ascending = [SYSTEM.condensed_equations, SYSTEM.backsolves[::-1], SYSTEM.updates]
        ascending += [[s.variable for s in equation.submatrices] for equation in SYSTEM.condensed_equations]
        for items in ascending:
            numbers = [item.number for item in items]
            self.assertEqual(numbers, sorted(set(numbers)))

    def test_no_two_statements_share_a_number_and_no_two_objects_a_name(self):
        numbered = [s for s in MODEL.statements() if hasattr(s, "number")] + SYSTEM.backsolves + SYSTEM.updates
        named = MODEL.sets + MODEL.coefficients + MODEL.variables + SYSTEM.equations
        for values in ([s.number for s in numbered], [item.name.upper() for item in named] + CHOICES.files):
            self.assertEqual([value for value, count in Counter(values).items() if count > 1], [])

    def test_each_variable_with_values_is_either_in_the_system_or_backsolved(self):
        found = list({s.variable for s in SYSTEM.submatrices}) + [b.variable for b in SYSTEM.backsolves]
        self.assertCountEqual(found, [v for v in MODEL.variables if v.has_values])

    def test_each_condensation_coefficient_is_used(self):
        """A coefficient missing from these lists would not be recomputed between steps."""
        used = {c for user in SYSTEM.submatrices + SYSTEM.backsolves for c in user.coefficients}
        used |= {c for formula in MODEL.statements(Formula) for c in coefficients_in(formula.expression)}
        self.assertEqual([c.name for c in MODEL.coefficients[170:] if c not in used], [])

    def test_the_updated_coefficients_have_updates(self):
        self.assertEqual({u.coefficient for u in SYSTEM.updates}, {c for c in MODEL.coefficients if c.updated})


class Choices(unittest.TestCase):
    def test_everything_left_open_is_chosen(self):
        self.assertCountEqual(CHOICES.elements, MODEL.sets)
        checks = list(MODEL.statements(RangeCheck))
        self.assertCountEqual([*CHOICES.bounds, *CHOICES.upper_bounds], [check.coefficient for check in checks])
        # A check names its relation where the coefficient has two bounds, and the two checks name both.
        self.assertCountEqual([(c, b.relation) for bounds in (CHOICES.bounds, CHOICES.upper_bounds)
                               for c, b in bounds.items()],
                              [(check.coefficient, CHOICES.bound(check.coefficient, check.relation).relation)
                               for check in checks])
        self.assertEqual({c: place.file is None for c, place in CHOICES.reads.items()},
                         {read.coefficient: read.follows_initial_formula for read in MODEL.statements(Read)})

    def test_the_data_file_holds_exactly_what_is_updated(self):
        for coefficient, place in CHOICES.reads.items():
            self.assertEqual(place.file in ("DATA", None), coefficient.updated, coefficient.name)

    def test_change_variables(self):
        self.assertEqual(sorted(v.number for v in CHOICES.change_variables),
                         [*range(44, 52), 120, 121, 170, 171, 172, *range(184, 233)])

    def test_faults_are_refused_with_their_place(self):
        for line, complaint in (("read VDGA NOSUCH VDGA", "unknown file"), ("read VDGA DATA SAVE", "used twice"),
                                ("read SAVE DATA OTHR", "second choice"), ("bound EQ 0 SAVE", "not a choice"),
                                ("change-variables zz*", "no variable matches"),
                                # a range has one lower and one upper bound, and only on values that are not updated
                                ("bound GE 0 SAVE\nbound GT 0 SAVE", "second choice"),
                                ("bound LE 1 SAVE\nbound GE 0 SAVE", "range of two bounds for SAVE")):
            with self.subTest(line), tempfile.TemporaryDirectory() as directory:
                Path(directory, "choices.txt").write_text(f"file DATA\nread SAVE DATA SAVE\n{line}\n")
                with self.assertRaisesRegex(DescriptionError, f"choices.txt:{3 + line.count(chr(10))}: .*{complaint}"):
                    load_choices(MODEL, Path(directory))


class StandardClosure(unittest.TestCase):
    def test_leaves_as_many_unknowns_as_equations(self):
        text = re.sub("!.*", "", (REPOSITORY / "examples" / "tariff_cut.cmf").read_text())
        exogenous = []
        for name, sets in re.findall(r"(\w+)(?:\((.*?)\))?", re.search(r"exogenous(.*?);", text, re.DOTALL)[1]):
            variable = MODEL.variable(name)
            self.assertEqual(SYSTEM.status(variable), "c", name)
            exogenous.append([MODEL.set(each) for each in sets.split(",")] if sets else variable.sets)
        columns = [v.sets for v in MODEL.variables if SYSTEM.status(v) == "c"]
        rows = [equation.sets for equation in SYSTEM.condensed_equations]
        for size in ("tiny", "small", "medium"):
            elements = Database(built_database(size)).elements

            def components(shapes):
                return sum(math.prod(len(elements[each.name]) for each in sets) for sets in shapes)

            with self.subTest(size):
                self.assertEqual(components(columns) - components(exogenous), components(rows))
