"""The description of the model is complete and consistent, and its parser refuses what is not."""

import unittest
from collections import Counter

from yarvmodel import (Assertion, DescriptionError, Entry, Formula, RangeCheck, Read, SetFormula, SetStatement,
                       SubsetStatement, coefficients_in, load_model, text_of)
from yarvmodel.statement_parser import parse_statement

MODEL = load_model()


def formula(body: str, options: str = "line 1") -> Formula:
    return parse_statement(Entry(f"formula 1 s00001 {options}", body, "here:1"), MODEL)


class Catalogues(unittest.TestCase):
    def test_arrays_by_rank(self):
        def ranks(items):
            counts = Counter(max(len(item.sets), 1) for item in items)
            return [counts[rank] for rank in sorted(counts)]

        self.assertEqual(ranks(c for c in MODEL.coefficients if not c.integer), [130, 196, 48, 3])
        self.assertEqual([c.number for c in MODEL.coefficients if c.integer], [7, 83])
        self.assertEqual(ranks(c for c in MODEL.coefficients if c.updated), [16, 11, 10, 1])
        self.assertEqual(ranks(v for v in MODEL.variables if v.has_values), [140, 61, 30, 3])
        self.assertEqual([v.number for v in MODEL.variables if not v.has_values],
                         [54, 55, 59, 61, 77, 82, 83, 84, 111])

    def test_names_are_distinct_and_fit_their_fields(self):
        names = []
        for items, width in ((MODEL.sets, 12), (MODEL.coefficients, 12), (MODEL.variables, 15)):
            self.assertEqual([item.name for item in items if len(item.name) > width or len(item.label) > 80], [])
            names += [item.name.upper() for item in items]
        self.assertEqual([name for name, count in Counter(names).items() if count > 1], [])


class Statements(unittest.TestCase):
    def test_counts_per_group(self):
        def counts(kind):
            return [sum(isinstance(s, kind) for s in group.statements) for group in MODEL.groups]

        self.assertEqual(counts(Formula), [5, 41, 41, 41, 24, 50, 50, 50, 50, 9])
        self.assertEqual(counts(Read), [18, 9, 9, 9, 3, 0, 0, 0, 0, 0])
        self.assertEqual(counts(RangeCheck), [0, 0, 0, 0, 35, 0, 0, 0, 0, 0])  # 23 flows, 12 of parameters

    def test_statements_routines_and_lines_ascend(self):
        numbers = [s.number for s in MODEL.statements() if hasattr(s, "number")]
        self.assertEqual(numbers, sorted(set(numbers)))
        with_routine = MODEL.statements((Formula, Assertion, SetFormula))
        self.assertEqual([s.routine for s in with_routine], [f"s{n:05}" for n in range(1, 365)])
        lines = [s.line for s in with_routine if s.line]
        self.assertEqual(lines, sorted(set(lines)))

    def test_sets_and_subsets_are_made_in_the_order_of_their_numbers(self):
        self.assertEqual([s.set for s in MODEL.statements(SetStatement)], MODEL.sets)
        self.assertEqual([s.subset for s in MODEL.statements(SubsetStatement)], MODEL.subsets)

    def test_condensation_formulas_follow_their_numbering_rule(self):
        found = [(f.number, f.routine, f.target.coefficient.name) for f in MODEL.statements(Formula) if not f.line]
        self.assertEqual(found, [(2 * n + 587, f"s{n:05}", f"C{n + 15:05}") for n in range(156, 365)])

    def test_every_coefficient_is_read_or_computed_in_serial_order_before_it_is_used(self):
        known = {}
        for statement in MODEL.statements((Read, Formula)):
            if isinstance(statement, Formula):
                for used in coefficients_in(statement.expression, statement.condition):
                    self.assertIn(used, known, statement.routine)
                known.setdefault(statement.target.coefficient)
            else:
                self.assertEqual(statement.coefficient in known, statement.follows_initial_formula, statement)
                known.setdefault(statement.coefficient)
        self.assertEqual(list(known), MODEL.coefficients)

    def test_each_initial_formula_is_followed_by_the_read_of_its_updated_values(self):
        statements = MODEL.statements()
        for statement, following in zip(statements, statements[1:]):
            if isinstance(statement, Formula) and statement.initial:
                self.assertTrue(statement.target.coefficient.updated)
                self.assertEqual(following, Read(statement.number + 1, statement.target.coefficient, True))


class Parser(unittest.TestCase):
    def test_brackets_survive_exactly_where_they_decide_the_order_of_evaluation(self):
        for written, kept in (("(VT - VTUSE) - GLOBINV", "VT - VTUSE - GLOBINV"),
                              ("VT + (VTUSE + GLOBINV)", "VT + (VTUSE + GLOBINV)"),
                              ("VT * (0.01 * VTUSE)", "VT * (0.01 * VTUSE)"),
                              ("(VT * VTUSE) + (VT / 2)", "VT * VTUSE + VT / 2"),
                              ("-(-(VT + 1)) * VT", "(-(-(VT + 1))) * VT"),
                              ("sum(r in REGIONS: (GDP(r)); FY(r) + 1)", "sum(r in REGIONS: GDP(r); FY(r) + 1)")):
            with self.subTest(written):
                self.assertEqual(text_of(formula(f"VXWLD = {written}").expression), kept)

    def test_an_index_is_carried_through_the_subsets_with_the_lowest_numbers(self):
        for small, chain in (("MARGINS", [1, 3, 9]), ("INVGOODS", [4, 9]), ("CAPITAL", [12, 5, 7]), ("SUPPLIES", [])):
            with self.subTest(small):
                target = formula(f"i in {small}, r in REGIONS: VOM(i,r) = 0").target
                self.assertEqual([subset.number for subset in target.chains[0]], chain)

    def test_faults_are_refused_with_their_place(self):
        for body, complaint in (("VT = NOSUCH", "unknown coefficient"),
                                ("VT = GDP", "takes 1 arguments"),
                                ("VT = sum(r in REGIONS: GDP(r)) + GDP(r)", "r has no quantifier"),
                                ("VT = sum(i in GOODS: VTMUSE(i))", "not within MARGINS"),
                                ("r in REGIONS: GDP(r) = sum(r in REGIONS: FY(r))", "in use already"),
                                ("r in REGIONS: VT = GDP(r)", "must be an index of the target"),
                                ("VT = (1 + VTUSE", "ends too early"),
                                ("VT = 1 VTUSE", "unexpected 'VTUSE'")):
            with self.subTest(body), self.assertRaisesRegex(DescriptionError, f"here:1: .*{complaint}"):
                formula(body)
