"""The rows of equation groups 17 to 25 as the description gives them, on each synthetic database.

- Homogeneity: every row times the numeraire and the scale moves of model/variables.txt is 0, whatever the state of
  the groups before them.
- Value = price + quantity: for every aggregate, the row that defines its value less the rows of its price and
  quantity indices cancels in every column but those of the three defined variables.
- The decomposition of the equivalent variation: the contributions that the condensed system holds add up, row by
  row and column by column, to the aggregate contributions, and taken from EV_DECOMPOSITION they leave only the
  prices of the terms-of-trade contribution, which is backsolved.
- Blocks that the catalogues give twice (in two equations, or negated in one) are equal entry by entry.
"""

import unittest
from collections import defaultdict

from database_files import MODEL, Database, built_database
from equation_rows import MOVES, EquationRows
from yarvmodel import load_system

SYSTEM = load_system(MODEL)
TOLERANCE = 2e-5  # relative to the sum of the magnitudes of the terms
SIZES = ("tiny", "small")  # test_equation_homogeneity.py takes every row of the medium one too
FIRST_GROUP = 17


def equations_by_name():
    return {equation.name: equation for equation in SYSTEM.condensed_equations}


def own_equations():
    return [equation for equation in SYSTEM.condensed_equations
            if equation.group >= FIRST_GROUP and equation.described]


def linear_form(row):
    """Column (variable name, elements) to coefficient."""
    form = defaultdict(float)
    for _, variable, column, value in row.entries:
        form[(variable.name, column)] += value
    return form


def rows_by_elements(rows, equation):
    return {row.elements: linear_form(row) for row, _ in rows.rows(equation)}


def combination(parts):
    """The sum of (factor, form) pairs."""
    total = defaultdict(float)
    for factor, form in parts:
        for column, value in form.items():
            total[column] += factor * value
    return total


class Databases(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = {}
        for size in SIZES:
            database = Database(built_database(size))
            rows = EquationRows(MODEL, SYSTEM, database.evaluate(), database.elements)
            rows.resolve([equation for equation in SYSTEM.condensed_equations if equation.described])
            cls.rows[size] = (rows, database)

    def assert_cancels(self, form, kept, label):
        """Every column but those kept is 0 to rounding."""
        scale = sum(map(abs, form.values())) + 1e-30
        left = {column: value for column, value in form.items() if column[0] not in kept and value}
        worst = max(map(abs, left.values()), default=0.0)
        self.assertLessEqual(worst, TOLERANCE * scale, f"{label}: left over {sorted(left.items())[:6]}")


class Homogeneity(Databases):
    def test_every_row_allows_both_moves(self):
        self.assertTrue(all(e.described for e in SYSTEM.condensed_equations if e.group >= FIRST_GROUP))
        for size, (rows, _) in self.rows.items():
            for equation in own_equations():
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
                                                 f"gives {total:.7g}; blocks: {'; '.join(carriers)}")


# Value, price and quantity of each aggregate: the equations and the variables that they define.
AGGREGATES = [
    (("VGDP_r", "gdp_value"), ("PGDP_r", "gdp_price"), ("QGDP_r", "gdp_volume")),
    (("VREGEX_ir_MARG", "vxwfob"), ("PREGEX_ir_MARG", "pxw"), ("QREGEX_ir_MARG", "qxw")),
    (("VREGEX_ir_NMRG", "vxwfob"), ("PREGEX_ir_NMRG", "pxw"), ("QREGEX_ir_NMRG", "qxw")),
    (("VREGEX_r", "vxwreg"), ("PREGEX_r", "p_exp_region"), ("QREGEX_r", "q_exp_region")),
    (("VWLDEX_i", "v_exp_good"), ("PWLDEX_i", "p_exp_good"), ("QWLDEX_i", "q_exp_good")),
    (("VWLDEX", "v_exp_world"), ("PWLDEX", "pxwwld"), ("QWLDEX", "q_exp_world")),
    (("VREGIM_is", "viwcif"), ("PREGIM_is", "p_imp"), ("QREGIM_is", "q_imp")),
    (("VREGIM_s", "viwreg"), ("PREGIM_s", "p_imp_region"), ("QREGIM_s", "q_imp_region")),
    (("VWLDIM_i", "v_imp_good"), ("PWLDIM_i", "p_imp_good"), ("QWLDIM_i", "q_imp_good")),
    (("VWLDOUT", "v_output"), ("PWLDOUT", "p_output"), ("QWLDOUT", "q_output")),
    (("VWLDOUTUSE", "v_use"), ("PWLDUSE", "p_use"), ("QWLDOUTU", "q_use")),
]

# The variables of an aggregate's rows that stand for its components: in the value row the components' values, in
# the others their prices and quantities, which the rows of the components relate.
COMPONENT_LEVELS = {"vxwfob": ("pxw", "qxw"), "vxwreg": ("p_exp_region", "q_exp_region"),
                    "viwcif": ("p_imp", "q_imp"), "viwreg": ("p_imp_region", "q_imp_region")}


class ValueIsPriceAndQuantity(Databases):
    def test_value_row_less_price_and_quantity_rows_leaves_only_the_defined_variables(self):
        equations = equations_by_name()
        for size, (rows, _) in self.rows.items():
            for (value, v), (price, p), (quantity, q) in AGGREGATES:
                forms = [rows_by_elements(rows, equations[name]) for name in (value, price, quantity)]
                self.assertEqual(forms[0].keys(), forms[1].keys())
                self.assertEqual(forms[0].keys(), forms[2].keys())
                for elements, value_form in forms[0].items():
                    with self.subTest(size=size, aggregate=value, elements=elements):
                        value_form = self._in_component_levels(value_form)
                        rest = combination([(1.0, value_form), (-1.0, forms[1][elements]),
                                            (-1.0, forms[2][elements])])
                        self.assert_cancels(rest, {v, p, q}, f"{value}{elements}")
                        defined = [sum(c for (name, _), c in form.items() if name == variable)
                                   for form, variable in zip((value_form, forms[1][elements], forms[2][elements]),
                                                             (v, p, q))]
                        self.assertAlmostEqual(defined[0], defined[1], delta=TOLERANCE * abs(defined[0]))
                        self.assertAlmostEqual(defined[0], defined[2], delta=TOLERANCE * abs(defined[0]))

    @staticmethod
    def _in_component_levels(form):
        """An aggregate of aggregates has its components' values; each is their price plus their quantity."""
        levels = defaultdict(float)
        for (name, column), coefficient in form.items():
            if name in COMPONENT_LEVELS and not ValueIsPriceAndQuantity._is_defined(name, form):
                for level in COMPONENT_LEVELS[name]:
                    levels[(level, column)] += coefficient
            else:
                levels[(name, column)] += coefficient
        return levels

    @staticmethod
    def _is_defined(name, form):
        """The defined variable of a row has a positive entry, its components negative ones."""
        return all(coefficient > 0 for (other, _), coefficient in form.items() if other == name)


class Decomposition(Databases):
    def test_parts_of_a_contribution_add_up_to_it(self):
        """Each aggregate contribution's row less its parts' rows leaves only the contribution variables."""
        equations = equations_by_name()
        sums = [("CONT_EV_techr", "ev_tech", [("CONT_EV_tech_aor", "ev_tech_output"),
                                             ("CONT_EV_tech_afer", "ev_tech_endw"),
                                             ("CONT_EV_tech_avar", "ev_tech_va"),
                                             ("CONT_EV_tech_afr", "ev_tech_input"),
                                             ("CONT_EV_tech_atrr", "ev_tech_margin"),
                                             ("CONT_EV_tech_amsr", "ev_tech_import")]),
                ("CONT_EV_endwr", "ev_endowments", [("CONT_EV_endwir", "ev_endowment"),
                                                    ("CONT_EV_kbr", "ev_capital")])]
        for size, (rows, database) in self.rows.items():
            for whole, variable, parts in sums:
                whole_rows = rows_by_elements(rows, equations[whole])
                part_rows = [(name, rows_by_elements(rows, equations[name])) for name, _ in parts]
                for (region,), form in whole_rows.items():
                    with self.subTest(size=size, equation=whole, region=region):
                        pieces = [(1.0, form)] + [(-1.0, part) for _, part_forms in part_rows
                                                  for elements, part in part_forms.items()
                                                  if elements[-1] == region]
                        self.assert_cancels(combination(pieces), {variable} | {name for _, name in parts}, whole)

    def test_the_contributions_leave_only_the_terms_of_trade_of_the_decomposition(self):
        """EV_DECOMPOSITION less the rows of the contributions in the condensed system: what is left is welfare_parts
        (1), each contribution (-1) and the prices that the backsolved terms-of-trade contribution weighs."""
        equations = equations_by_name()
        parts = ["CNT_WEV_dpar", "CONT_EV_pop", "CONT_EV_alleffir_E", "CONT_EV_alleffir_T", "CNT_EV_cgdsr",
                 "CONT_EV_endwr", "CONT_EV_techr"]
        contributions = {"ev_preferences", "ev_population", "CNTalleffir", "ev_cgds_price", "ev_endowments",
                         "ev_tech"}
        terms_of_trade = {"pm", "tx", "txs", "pt", "pxwwld"}
        for size, (rows, _) in self.rows.items():
            total = rows_by_elements(rows, equations["EV_DECOMPOSITION"])
            part_rows = [rows_by_elements(rows, equations[name]) for name in parts]
            for (region,), form in total.items():
                with self.subTest(size=size, region=region):
                    pieces = [(1.0, form)] + [(-1.0, part) for forms in part_rows
                                              for elements, part in forms.items() if elements[-1] == region]
                    rest = combination(pieces)
                    self.assert_cancels(rest, contributions | terms_of_trade | {"welfare_parts"}, region)
                    self.assertEqual(rest[("welfare_parts", (region,))], 1.0)
                    for (name, column), value in rest.items():
                        if name in contributions:
                            self.assertEqual((value, column[-1]), (-1.0, region), name)

    def test_preferences_and_decomposition_share_their_distribution_parameter_blocks(self):
        equations = equations_by_name()
        for size, (rows, _) in self.rows.items():
            total = rows_by_elements(rows, equations["EV_DECOMPOSITION"])
            preferences = rows_by_elements(rows, equations["CNT_WEV_dpar"])
            for elements, form in preferences.items():
                for column, value in form.items():
                    if column[0] != "ev_preferences":
                        self.assertEqual(total[elements][column], value, f"{size} {column}")

    def test_income_equivalent_moves_population_against_income(self):
        """INCOME_EQUIV: the entries of pop and yev are exact negatives in every row."""
        equation = equations_by_name()["INCOME_EQUIV"]
        for size, (rows, _) in self.rows.items():
            for elements, form in rows_by_elements(rows, equation).items():
                (pop,) = [value for (name, _), value in form.items() if name == "pop"]
                (yev,) = [value for (name, _), value in form.items() if name == "yev"]
                self.assertEqual(pop, -yev, f"{size} {elements}")


# Blocks that two equations share, or that one equation holds twice with the opposite sign: (equation, variable,
# equation, variable, factor). The rows of the two equations run over the same elements, and an element of a subset
# has the same name in the larger set, so the columns compare by name.
SHARED_BLOCKS = [
    *[("VREGIM_is", v, "PREGIM_is", v, 1) for v in ("pm", "tx", "txs", "atm", "atf", "ats", "atd", "pt")],
    *[("VREGEX_ir_MARG", v, "PREGEX_ir_MARG", v, 1) for v in ("pm", "tx", "txs")],
    *[("VREGEX_ir_NMRG", v, "PREGEX_ir_NMRG", v, 1) for v in ("pm", "tx", "txs")],
    *[("VGDP_r", v, "PGDP_r", v, 1) for v in ("tx", "txs", "atm", "atf", "ats", "atd", "pt", "pcgds")],
    *[("VGDP_r", v, "QGDP_r", v, 1) for v in ("qxs", "q_margin_sales", "pop", "ug", "yp", "qcgds")],
    ("VWLDOUT", "qo", "QWLDOUT", "qo", 1),
    *[("VWLDOUTUSE", v, "QWLDOUTU", v, 1)
      for v in ("ps", "qo", "pop", "ug", "yp", "aosec", "aoreg", "aoall", "afcom", "afsec", "afreg", "afall")],
    ("REGDEMPRICE", "pm", "REGDEMPRICE", "tx", -1),
    ("IMPPRICE1_MARG", "pm", "IMPPRICE1_MARG", "tx", -1),
    ("EXPPRICE_NMRG", "pm", "EXPPRICE_NMRG", "tx", -1),
    *[("EV_DECOMPOSITION", v, "CNT_WEV_dpar", v, 1) for v in ("dppriv", "dpgov", "dpsave")],
    *[("EV_DECOMPOSITION", v, "CNT_EV_cgdsr", v, 1) for v in ("psave", "pcgds")],
    ("EV_DECOMPOSITION", "ams", "CONT_EV_techr", "ams", 1),
    ("EV_DECOMPOSITION", "kb", "CONT_EV_kbr", "kb", 1),
    *[("CONT_EV_techr", v, "CONT_EV_tech_aor", v, 1) for v in ("aosec", "aoreg", "aoall")],
    ("CONT_EV_techr", "afall", "CONT_EV_tech_afr", "afall", 1),
    ("CONT_EV_techr", "afeall", "CONT_EV_tech_afer", "afeall", 1),
    ("CONT_EV_techr", "avasec", "CONT_EV_tech_avar", "avasec", 1),
    ("CONT_EV_techr", "ams", "CONT_EV_tech_amsr", "ams", 1),
    ("INCOME_EQUIV", "pop", "INCOME_EQUIV", "yev", -1),
]


def block_values(rows, equation, variable):
    """Row elements to {column elements: value} of one variable's block."""
    blocks = {}
    for row, _ in rows.rows(equation):
        values = blocks.setdefault(row.elements, {})
        for _, other, column, value in row.entries:
            if other.name == variable:
                values[column] = values.get(column, 0.0) + value
    return blocks


class SharedBlocks(Databases):
    def test_blocks_that_two_equations_share_are_equal_or_opposite(self):
        equations = equations_by_name()
        for size, (rows, _) in self.rows.items():
            for first, first_variable, second, second_variable, factor in SHARED_BLOCKS:
                with self.subTest(size=size, first=first, second=second, variable=first_variable):
                    left = block_values(rows, equations[first], first_variable)
                    right = block_values(rows, equations[second], second_variable)
                    self.assertEqual(left.keys(), right.keys())
                    self.assertTrue(any(left.values()))
                    for elements, values in left.items():
                        self.assertEqual(values, {column: factor * value
                                                  for column, value in right[elements].items()}, elements)


if __name__ == "__main__":
    unittest.main()
