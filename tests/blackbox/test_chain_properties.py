"""Properties of whole simulations that a sound model keeps, checked through the finished program's Solution and
updated data files, read back with the independent Header Array reader.

Walras's law leaves its slack at 0 whatever the shock; updated data run again, and successive shocks compound as
one; the extrapolated results agree with those of many small steps, to the figures that the Extrapolation Accuracy
file claims; a shock to a sector-wide or region-wide shifter equals the same shock to every component it stands
for; equal shifts of the distribution parameters change nothing real; a tariff cut makes the imports it falls on
cheaper and larger."""

import re
import shutil
import unittest

from database_accounts import Accounts
from database_files import MODEL, REPOSITORY, Database, sizes_of
from example_run import ExampleRun
from header_array import read_file
from solution_results import Solution



def standard_closure():
    return (REPOSITORY / "examples" / "standard_closure.cmf").read_text()


# The slacks stand for markets that do not clear, so Walras's law holds only while they stay 0.
NOT_SHOCKED_AT_ONCE = ("slack_profit", "slack_income", "slack_invest", "slack_psave", "endwslack", "tradslack")
# The equivalent variation and its contributions are valued at the prices of each simulation's own base, so they
# do not compound.
NOT_COMPOUNDED = ("welfare", "CNT", "ev_")


def exogenous_variables():
    """The names of the standard closure's exogenous variables, in order."""
    text = standard_closure()
    listed = text[text.index("\nexogenous") + len("\nexogenous"):text.index(";", text.index("\nexogenous"))]
    names = [word for line in listed.splitlines() for word in line.split("!")[0].split()]
    return [name.split("(")[0] for name in names]


class Simulation:
    """Simulations under the standard closure in one directory that holds a built database."""

    def __init__(self, test, size):
        self.test = test
        self.example = ExampleRun(test, size)
        self.directory = self.example.directory

    def run(self, name, shocks, method="gragg", steps="2 4 6", data="data.har", more=""):
        statements = (more + f"file SETS = sets.har ;\nfile DATA = {data} ;\nfile PARAMETERS = parameters.har ;\n"
                      f"updated file DATA = {name}-updated.har ;\n" + standard_closure() +
                      f"method = {method} ;\nsteps = {steps} ;\n{shocks}verbal description = {name} ;\n")
        (self.directory / f"{name}.cmf").write_text(statements)
        result = self.example.run(f"{name}.cmf")
        self.test.assertEqual(result.returncode, 0, result.stdout[-3000:])
        solution = Solution(self.directory / f"{name}.sl4")
        headers = read_file(self.directory / f"{name}.sl4")
        kinds = dict(zip(solution.names, (kind.strip() for kind in headers["VCTP"].values)))
        return Results(solution, kinds)


class Results:
    """The cumulative results of a Solution file by variable and component, with the kind of change of each."""

    def __init__(self, solution, kinds):
        self.values = {name: dict(rows) for name, rows in solution.results.items() if rows}
        self.kinds = kinds

    def __getitem__(self, name):
        return self.values[name]

    def items(self):
        return ((name, component, value) for name, rows in self.values.items() for component, value in rows.items())


def compound(first, second, kind):
    """The result of two successive changes: percentage changes compound, ordinary changes add."""
    return first + second if kind == "c" else ((1 + first / 100) * (1 + second / 100) - 1) * 100


class TestCase(unittest.TestCase):
    def assertSameResults(self, expected, actual, relative, absolute, skip=()):
        compared = 0
        for name, component, value in expected.items():
            if name in skip:
                continue
            other = actual[name][component]
            self.assertAlmostEqual(other, value, delta=absolute + relative * abs(value), msg=f"{name}{component}")
            compared += 1
        self.assertGreater(compared, 100)


TARIFF_CUT = 'shock t_import_src("good1","region1","region2") = -1 ;\n'
PRODUCTIVITY = 'shock aoreg("region1") = 2 ;\n'
ENDOWMENT = 'shock qo("labour","region2") = 5 ;\n'
# Moves the prices that households pay away from the market prices, so that the flows at each kind of price
# must each be updated with their own.
PRIVATE_TAX = 'shock t_private("region1") = 5 ;\n'


class WalrasLaw(TestCase):
    def test_the_slack_stays_zero_whatever_the_shock(self):
        everything = "".join(f"shock {name} = uniform {1 + 0.1 * number} ;\n"
                             for number, name in enumerate(exogenous_variables()) if name not in NOT_SHOCKED_AT_ONCE)
        cases = {"tariff_cut": TARIFF_CUT, "productivity": PRODUCTIVITY, "endowment": ENDOWMENT,
                 "everything": everything}
        for size in sizes_of(("tiny", "small"), "tiny"):
            simulation = Simulation(self, size)
            for name, shocks in cases.items():
                with self.subTest(size=size, shock=name):
                    results = simulation.run(name, shocks)
                    moved = max(abs(value) for variable, _, value in results.items() if variable == "y")
                    self.assertGreater(moved, 1e-3)
                    # to the rounding of single precision
                    self.assertAlmostEqual(results["slack_walras"][()], 0.0, delta=1e-4 * max(1.0, moved))

    def test_the_output_tax_on_a_capital_good_moves_only_its_market_price(self):
        # Investment buys capital goods at their supply price and the data hold no tax on them, so the power of
        # that tax raises no revenue; it once moved slack_walras by 0.315 on this database.
        results = Simulation(self, "small").run("capital_goods_tax", 'shock to("new_capital","region1") = 1 ;\n')
        self.assertAlmostEqual(results["pm"][("new_capital", "region1")], (1 / 1.01 - 1) * 100, delta=1e-4)
        self.assertAlmostEqual(results["ps"][("new_capital", "region1")], 0.0, delta=1e-5)
        moved = [f"{name}{component}" for name, component, value in results.items()
                 if abs(value) > 1e-5 and (name, component) != ("pm", ("new_capital", "region1"))]
        self.assertEqual(moved, [])


class Balance(TestCase):
    def test_the_updated_data_are_a_balanced_database(self):
        for size, shocks in (("tiny", ENDOWMENT), ("small", TARIFF_CUT), ("small", PRODUCTIVITY),
                             ("small", ENDOWMENT.replace("5", "20")), ("small", PRIVATE_TAX)):
            with self.subTest(size=size, shocks=shocks):
                simulation = Simulation(self, size)
                simulation.run("sim", shocks)
                updated = simulation.directory / "updated"
                updated.mkdir()
                for file in ("sets.har", "parameters.har"):
                    shutil.copy(simulation.directory / file, updated)
                shutil.copy(simulation.directory / "sim-updated.har", updated / "data.har")
                database = Database(updated)
                for coefficient in MODEL.coefficients:
                    if coefficient.updated and coefficient.name in database.data:
                        self.assertGreater(min(database.data[coefficient.name].values), 0, coefficient.name)
                for identity, (left, right) in Accounts(database).identities().items():
                    self.assertEqual(left.keys(), right.keys())
                    for key, value in left.items():
                        self.assertAlmostEqual(value / right[key], 1, delta=1e-5, msg=f"{identity} {key}")
                # No shock moves the taxes on output, so each good's sales at market prices keep their ratio to
                # its cost of production at agent prices.
                before, after = Accounts(Database(simulation.directory)), Accounts(database)
                sales, costs = after.sales(), after.costs()
                for key, ratio in ((key, value / before.costs()[key]) for key, value in before.sales().items()):
                    self.assertAlmostEqual(sales[key] / costs[key] / ratio, 1, delta=1e-5, msg=f"sales {key}")

    def test_two_successive_shocks_give_the_result_of_one_compound_shock(self):
        for size, shock in (("tiny", 'qo("labour","region1")'), ("small", 'qo("capital","region2")')):
            with self.subTest(size=size):
                simulation = Simulation(self, size)
                first = simulation.run("first", f"shock {shock} = 5 ;\n")
                second = simulation.run("second", f"shock {shock} = 5 ;\n", data="first-updated.har")
                once = simulation.run("once", f"shock {shock} = 10.25 ;\n")
                compared = 0
                for name, component, value in once.items():
                    if name.startswith(NOT_COMPOUNDED):
                        continue
                    expected = compound(first[name][component], second[name][component], once.kinds[name])
                    self.assertAlmostEqual(value, expected, delta=1e-4 + 1e-4 * abs(value), msg=f"{name}{component}")
                    compared += 1
                self.assertGreater(compared, 100)
                self.assertGreater(max(abs(value) for _, _, value in once.items()), 1.0)


class Convergence(TestCase):
    def test_gragg_agrees_with_many_euler_steps_on_a_tariff_cut(self):
        for size in sizes_of(("tiny", "small"), "tiny"):
            with self.subTest(size=size):
                simulation = Simulation(self, size)
                gragg = simulation.run("gragg", TARIFF_CUT)
                euler = simulation.run("euler", TARIFF_CUT, method="euler", steps="64")
                largest = max(abs(value) for _, _, value in gragg.items())
                self.assertGreater(largest, 1.0)
                self.assertSameResults(gragg, euler, 1e-3, 1e-4 * largest)

    def test_extrapolation_takes_away_the_leading_error_of_each_method(self):
        # On a moderate shock Gragg 2-4-6 must meet Gragg 20-30-40 to about five figures, which extrapolating it as
        # if its error fell only with the step length does not reach; Euler 8-16 extrapolated must come far closer
        # to that limit than Euler 16 alone.
        shock = 'shock t_import_src("good1","region1","region2") = -10 ;\n'
        simulation = Simulation(self, "tiny")
        limit = simulation.run("limit", shock, steps="20 30 40")
        largest = max(abs(value) for _, _, value in limit.items())
        self.assertGreater(largest, 10.0)
        self.assertSameResults(limit, simulation.run("gragg", shock), 1e-4, 2e-6 * largest)

        def largest_error(results):
            return max(abs(results[name][component] - value) for name, component, value in limit.items())

        euler = largest_error(simulation.run("euler", shock, method="euler", steps="16"))
        extrapolated = largest_error(simulation.run("extrapolated", shock, method="euler", steps="8 16"))
        self.assertGreater(euler, 1e-2 * largest)
        self.assertLess(extrapolated, 0.1 * euler)

    def test_a_simulation_cut_into_subintervals_gives_the_result_of_one(self):
        # Each subinterval takes its share of every shock, an ordinary change as well as a percentage change, so
        # that however the simulation is cut its results approximate the same solution.
        shocks = ('swap t_private("region1") = del_taxrpc("region1") ;\nshock del_taxrpc("region1") = 0.02 ;\n'
                  'shock qo("labour","region2") = 5 ;\n')
        simulation = Simulation(self, "tiny")
        whole = simulation.run("whole", shocks)
        self.assertGreater(abs(whole["y"][("region1",)]), 1.0)
        for settings in ("subintervals = 2 ;\n", "subintervals = 3 ;\n", "automatic accuracy = yes ;\n"):
            with self.subTest(settings=settings):
                self.assertSameResults(whole, simulation.run("cut", shocks, more=settings), 1e-4, 1e-5)

    def test_the_components_called_accurate_to_n_figures_are(self):
        # A Gragg run of far more steps is the reference; results near zero are left out, as single precision
        # gives them an absolute and not a relative accuracy.
        simulation = Simulation(self, "small")
        simulation.run("claimed", TARIFF_CUT, more="extrapolation accuracy file = yes ;\n")
        reference = simulation.run("reference", TARIFF_CUT, steps="10 20 30")
        largest = max(abs(value) for _, _, value in reference.items())
        claims = accuracy_claims((simulation.directory / "claimed.xac").read_text())
        checked = 0
        for (name, component), (value, figures) in claims.items():
            exact = reference[name][component]
            if abs(exact) < 1e-2 * largest:
                continue
            self.assertLessEqual(abs(value - exact), 10.0 ** (1 - figures) * abs(exact), f"{name}{component}")
            checked += 1
        self.assertGreater(len(claims), 1000)
        self.assertGreater(checked, 100)


# A component's line of the extrapolation results: its name (the numbers go on the next line after a long one),
# the results of the three step counts, the extrapolated result, the code and the figures of accuracy.
ACCURACY_LINE = re.compile(r"^ (\w+)(?:\(([^)]*)\))?\s+(?:\S+\s+){3}(\S+)\s+[A-Z0?!]+ (\d)\b", re.MULTILINE)


def accuracy_claims(text):
    """The extrapolated result and its figures of accuracy by variable and component, of an Extrapolation Accuracy
    file."""
    return {(name, tuple(component.split(",")) if component else ()): (float(value), int(figures))
            for name, component, value, figures in ACCURACY_LINE.findall(text)}


# A shifter that stands for several components of a detailed variable, and those components.
EQUIVALENT_SHOCKS = (
    ('aoreg("region1") = 2', 'aoall(PRODUCERS,"region1") = uniform 2'),
    ('aosec("good1") = 2', 'aoall("good1",REGIONS) = uniform 2'),
    ('afreg("region2") = 1', 'afall(GOODS,PRODUCERS,"region2") = uniform 1'),
    ('afecom("labour") = 1', 'afeall("labour",PRODUCERS,REGIONS) = uniform 1'),
    ('t_import("good1","region2") = -1', 't_import_src("good1",REGIONS,"region2") = uniform -1'),
    ('tx("good2","region3") = -1', 'txs("good2","region3",REGIONS) = uniform -1'),
)


class EquivalentShocks(TestCase):
    def test_a_shifter_moves_the_model_as_the_components_it_stands_for(self):
        simulation = Simulation(self, "small")
        for number, (shifter, components) in enumerate(EQUIVALENT_SHOCKS):
            with self.subTest(shifter=shifter):
                together = simulation.run(f"shifter{number}", f"shock {shifter} ;\n")
                apart = simulation.run(f"components{number}", f"shock {components} ;\n")
                shocked = {shifter.split("(")[0], components.split("(")[0]}
                self.assertGreater(max(abs(value) for name, _, value in together.items() if name == "y"), 1e-3)
                self.assertSameResults(together, apart, 1e-4, 1e-5, skip=shocked)

    def test_equal_shifts_of_the_distribution_parameters_leave_every_real_variable_unchanged(self):
        results = Simulation(self, "small").run("distribution", "".join(
            f"shock {name} = uniform 2 ;\n" for name in ("dppriv", "dpgov", "dpsave")))
        for name, component, value in results.items():
            if name.startswith(("dp_", "elas_utility")):
                continue  # the parameters themselves, and the elasticity of utility that their level sets
            self.assertAlmostEqual(value, 0.0, delta=1e-4, msg=f"{name}{component}")
        self.assertAlmostEqual(results["dp_average"][("region1",)], 2.0, delta=1e-5)

    def test_the_detailed_contributions_of_technical_change_add_up_to_their_region_totals(self):
        # Each contribution by component, summed over every component of a destination region (its last
        # argument), is that region's contribution of the same kind of technical change to welfare. (The model
        # scales each flow's contribution of import technical change, CNTtech_amsirs, by its source region's
        # factor, so those do not add up to ev_tech_import.)
        technology = ("aosec aoreg aoall avasec avareg afcom afsec afreg afall afecom afesec afereg afeall "
                      "ams atm atf ats atd").split()
        results = Simulation(self, "small").run("technology", "".join(
            f"shock {name} = uniform {0.5 + 0.1 * number} ;\n" for number, name in enumerate(technology)))
        parts = {"CNTtech_aoir": "ev_tech_output", "CNTtech_afeijr": "ev_tech_endw", "CNTtech_avajr": "ev_tech_va",
                 "CNTtech_afijr": "ev_tech_input", "CNTtech_afmfdsd": "ev_tech_margin"}
        for detailed, total in parts.items():
            for (region,), value in results[total].items():
                with self.subTest(detailed=detailed, region=region):
                    summed = sum(part for component, part in results[detailed].items() if component[-1] == region)
                    self.assertGreater(abs(value), 1e-2)
                    self.assertAlmostEqual(summed, value, delta=1e-5 * abs(value))

    def test_a_tariff_cut_on_one_source_makes_its_imports_cheaper_and_larger(self):
        for size in sizes_of(("tiny", "small", "medium"), "small"):
            with self.subTest(size=size):
                results = Simulation(self, size).run("tariff_cut", TARIFF_CUT)
                route = ("good1", "region1", "region2")
                self.assertLess(results["pms"][route], -0.1)
                self.assertGreater(results["qxs"][route], 0.1)


if __name__ == "__main__":
    unittest.main()
