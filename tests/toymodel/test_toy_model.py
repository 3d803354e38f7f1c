"""The toy model of tests/toymodel, described, generated and written by the same tools as the shipped model, and
simulated by its own program yarv_toy. In levels, with world price P, domestic price PD = P * (1 - E) and demand
shift F,
    Q = F * PD ** -ELAS,    W = PD * Q,    Q <= QUOTA, and E = 0 (no rent) while Q < QUOTA,
with ELAS = 2 for food and 0.5 for cloth, quantities and values 100 and 40, and quotas 110 and 1000. While no quota
binds, the linear results follow q = f - ELAS * p, w = p + q."""

import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from database_files import REPOSITORY
from header_array import read_file
from toy_run import TOY_BUILD, TOY_DESCRIPTION, ToyRun
from yarvmodel import DescriptionError, load_model, load_system

CLOSURE = "exogenous p f ;\nrest endogenous ;\n"


class Description(unittest.TestCase):
    def test_a_model_is_read_with_its_own_equations_and_choices(self):
        model = load_model(TOY_DESCRIPTION)
        system = load_system(model)
        self.assertEqual([each.name for each in model.variables][:5], ["p", "q", "w", "f", "pd"])
        self.assertEqual([each.name for each in system.condensed_equations], ["DEMAND", "PRICE", "VALUE", "XMQUOTA"])
        self.assertEqual(system.described_groups(), list(range(11, 26)))
        (quota,) = model.complementarities
        self.assertEqual((quota.name, quota.kind, quota.upper.coefficient.name), ("XMQUOTA", "U", "QUOTA"))

    def test_the_table_file_describes_the_quota_as_the_program_reads_it(self):
        table = read_file(TOY_BUILD / "yarv_toy.axt")
        # VAR and EXP coefficients XM_L and EXPV, variables q and $comp_exp, no lower bound, upper bound QUOTA,
        # dummy $comp_dum, no bound variables.
        self.assertEqual(list(table["CPIN"].values), [3, 4, 2, 6, 0, 5, 7, 0, 0, 0, 0])
        self.assertEqual([text.rstrip() for text in table["CPCH"].values],
                         ["Usa" + "XMQUOTA".ljust(20) + " " * 20 + "QUOTA"])
        self.assertEqual(list(table["CSDI"].values), [0, 0, 2, 6, 0, 0, 0, 0, 0, 0])
        self.assertEqual(list(table["VCLV"].values), [0, 3, 0, 0, 0, 4, 0, 0])

    def test_faults_of_a_complementarity_are_refused_with_their_place(self):
        entry = "complementarity 1 XMQUOTA upper QUOTA\n    variable q levels XM_L\n"
        cases = [
            (entry + "    expression $comp_exp levels EXPV\n    dummy $del_Comp\n", "does not range over"),
            (entry + "    expression $comp_exp levels QUOTA\n    dummy $comp_dum\n", "the updates must change it"),
            (entry + "    expression $comp_exp levels EXPV\n", "expected the variable, the expression"),
            ("complementarity 1 XMQUOTA\n    variable q levels XM_L\n    expression $comp_exp levels EXPV\n"
             "    dummy $comp_dum\n", "a lower bound, an upper bound or both"),
            ("complementarity 2 XMQUOTA upper 5\n", "expected number 1"),
        ]
        for text, complaint in cases:
            with self.subTest(complaint), tempfile.TemporaryDirectory() as directory:
                shutil.copytree(TOY_DESCRIPTION, directory, dirs_exist_ok=True)
                Path(directory, "complementarities.txt").write_text(text)
                with self.assertRaisesRegex(DescriptionError, f"complementarities.txt:1: .*{complaint}"):
                    load_model(Path(directory))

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
        ('p = uniform 10 ;\nshock f("food") = 3', (-17, -5), (-7, 5), (93, 42)),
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

    def test_closure_statements_name_a_variable_by_its_levels_name_too(self):
        # XM_L is the levels coefficient of q; the value-on-file form alone takes no levels names.
        run = ToyRun(self)
        result = run.succeed('method = johansen ;\nexogenous p f ;\nendogenous XM_L ;\nrest endogenous ;\n'
                             'shock p("food") = 10 ;\n')
        self.assertIn("(All components of 'q' chosen to be endogenous.)", result.stdout)
        self.assertAlmostEqual(run.results()["q(food)"], -20, places=4)
        cases = [("nothing", "'nothing' is not one of the variables (linear or levels).", "E-Unknown variable"),
                 # With arguments, the name is looked up as the arguments are turned into components.
                 ("nothing(COM)", "\n  Unknown variable 'nothing'.\n", "E-Unexpected input in non-recovery mode")]
        for item, said, reason in cases:
            with self.subTest(item):
                result = run.run(f"method = johansen ;\nexogenous p f {item} ;\nrest endogenous ;\n"
                                 "shock p = uniform 1 ;\n")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(said, result.stdout)
                self.assertIn(f"({reason})", result.stdout)


class StructurallySingular(unittest.TestCase):
    def test_a_run_solved_with_modified_equations_keeps_its_results_and_ends_with_an_error(self):
        # With the food price, demand shift and value exogenous, food's demand, value and quota rows have only
        # q and pd endogenous: three rows on two columns. Met in the approximate complementarity run, the one
        # step ends the simulation before the cumulative results are written: the updated data stays, the
        # Solution file goes.
        cases = [("complementarity do_approx_run = no ;\n", True), ("", False)]
        for statements, solution_written in cases:
            with self.subTest(solution_written=solution_written):
                run = ToyRun(self)
                result = run.run('method = johansen ;\nexogenous p f("food") w("food") ;\nrest endogenous ;\n'
                                 'structurally singular solve modified equations = yes ;\n'
                                 'shock p("cloth") = 10 ;\n' + statements)
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                output = result.stdout
                self.assertIn("Left-hand-side matrix is STRUCTURALLY singular.", output)
                ending = output[output.index("LHS Matrix was structurally singular and have"):]
                self.assertIn("(E-LHS Structurally Singular)", ending)
                # The messages of the modification keep their line breaks, with no control character in them.
                self.assertIn(" Have modified the 1 equations above and will now\n"
                              "   attempt to solve the modified system.\n", output)
                self.assertIn(" Hopefully the solution to this modified system will\n"
                              "   assist you to find the cause of the singularity.\n", output)
                self.assertIn("\n  Note that program will only do one step and then stop.\n", output)
                self.assertNotIn("control characters replaced", output)
                # Written in full, the results are there for the user to study, under their own names.
                self.assertEqual("(Solution file is 'sim.sl4'.)" in ending, solution_written)
                self.assertEqual((run.directory / "sim.sl4").exists(), solution_written)
                if solution_written:
                    # Cloth's rows are untouched: its price follows the world price, and its demand falls.
                    results = run.results()
                    self.assertAlmostEqual(results["pd(cloth)"], 10, places=4)
                    self.assertAlmostEqual(results["q(cloth)"], -5, places=4)
                self.assertEqual(len(run.updated("VALS")), 2)
                self.assertFalse(list(run.directory.glob("*.incomplete*")))

    def test_under_automatic_accuracy_the_one_step_writes_its_solution_once(self):
        # The modified equations turn automatic accuracy off for the one step that is left, but the run was set up
        # under it, so its cumulative results are written after the subinterval loop, and there only: written in
        # the pass as well, they would stand twice on the Solution file, which would then be deleted.
        for method in ("gragg", "euler"):
            with self.subTest(method):
                run = ToyRun(self)
                result = run.run(f'method = {method} ;\nautomatic accuracy = yes ;\n'
                                 'exogenous p f("food") w("food") ;\nrest endogenous ;\n'
                                 'structurally singular solve modified equations = yes ;\n'
                                 'complementarity do_approx_run = no ;\nshock p("cloth") = 10 ;\n')
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                output = result.stdout
                self.assertIn("\n  Note that program will only do one step and then stop.\n", output)
                self.assertEqual(output.count("(Final cumulative solution written to Solution file.)"), 1)
                self.assertNotIn("Duplicate headers", output)
                ending = output[output.index("LHS Matrix was structurally singular and have"):]
                self.assertIn("(E-LHS Structurally Singular)", ending)
                self.assertIn("(Solution file is 'sim.sl4'.)", ending)
                # The one step has done its part of the shock; cloth's demand follows its price.
                results = run.results()
                self.assertGreater(results["pd(cloth)"], 1)
                self.assertAlmostEqual(results["q(cloth)"], -0.5 * results["pd(cloth)"], places=4)

    def test_the_equations_are_modified_in_arrays_of_different_lengths(self):
        # The Command file may start the three arrays of the left-hand side at lengths of their own (MMNZ at most
        # MMNZ1); the modified equations need room in all three, and the results are those of equal lengths.
        cases = [("start with MMNZ = 3000 ;\nstart with MMNZ2 = 4000 ;\n", "MMNZ=3000, MMNZ1=3000, MMNZ2=4000"),
                 ("start with MMNZ = 3000 ;\nstart with MMNZ2 = 2000 ;\n", "MMNZ=3000, MMNZ1=3000, MMNZ2=2000"),
                 ("m28 = yes ;\nstart with MMNZ = 2000 ;\nstart with MMNZ1 = 3000 ;\n",
                  "MMNZ=2000, MMNZ1=3000, MMNZ2=3000")]
        for statements, sizes in cases:
            with self.subTest(sizes):
                run = ToyRun(self)
                result = run.run('method = johansen ;\nexogenous p f("food") w("food") ;\nrest endogenous ;\n'
                                 'structurally singular solve modified equations = yes ;\n'
                                 'shock p("cloth") = 10 ;\ncomplementarity do_approx_run = no ;\n' + statements)
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(f"(Starting with {sizes}.)", result.stdout)
                self.assertIn(" Have modified the 1 equations above and will now\n", result.stdout)
                ending = result.stdout[result.stdout.index("LHS Matrix was structurally singular and have"):]
                self.assertIn("(E-LHS Structurally Singular)", ending)
                results = run.results()
                self.assertAlmostEqual(results["pd(cloth)"], 10, places=4)
                self.assertAlmostEqual(results["q(cloth)"], -5, places=4)

    def test_the_variable_of_the_modified_equation_is_zero_though_the_equation_held_a_shock(self):
        # The quota row of food is the equation not used, and the demand shift of cloth its variable. The shocked
        # dummy of food's quota stands in that row alone: the modified equation sets the shift to zero all the
        # same, in the total and in each subtotal, and cloth's demand follows its price alone. Paired with the
        # value of cloth when the transpose is factorised, where the shift follows from cloth's demand and value.
        cases = [("", "f(cloth)", {"q(cloth)": (-5, [0, -5]), "w(cloth)": (5, [0, 5])}),
                 ("m28 = yes ;\n", "f(cloth)", {"q(cloth)": (-5, [0, -5]), "w(cloth)": (5, [0, 5])}),
                 ("LU decompose transpose = yes ;\n", "w(cloth)", {"q(cloth)": (-10, [0, -10]),
                                                                   "f(cloth)": (-5, [0, -5])})]
        for statements, paired, others in cases:
            with self.subTest(statements.strip() or "MA48"):
                run = ToyRun(self)
                result = run.run('method = johansen ;\nexogenous p f("food") w("food") ;\nrest endogenous ;\n'
                                 'structurally singular solve modified equations = yes ;\n'
                                 'complementarity do_approx_run = no ;\nshock p("cloth") = 10 ;\n'
                                 'shock $comp_dum("food") = 3 ;\nsubtotal $comp_dum = dummy ;\n'
                                 'subtotal p = world price ;\n' + statements)
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                name = paired.replace("(", '("').replace(")", '")')
                self.assertIn(f'to solve for variable "{name}".', result.stdout)
                self.assertIn('Equation "XMQUOTA("food")" would not be used.', result.stdout)
                descriptions, columns = run.subtotals()
                self.assertEqual(descriptions, ["dummy", "world price"])
                for component, (total, subtotals) in {paired: (0, [0, 0]), **others}.items():
                    found_total, found_subtotals = columns[component]
                    self.assertAlmostEqual(found_total, total, places=4, msg=component)
                    for found, value in zip(found_subtotals, subtotals, strict=True):
                        self.assertAlmostEqual(found, value, places=4, msg=component)


GRAGG = 'method = gragg ;\nsteps = 2 4 6 ;\n' + CLOSURE
REDO = "(Redoing this step to change state more gradually.)"


def debug_listings(output):
    """The listings of debug switches 131 and 132: each title with the numbers that follow it."""
    listings = []
    titles = re.compile(r"(Cumulative solution|Subtotal number 1), after (this step|approx run)\.")
    for line in output.splitlines():
        if titles.fullmatch(line.strip()):
            listings.append((line.strip(), []))
        elif listings and re.fullmatch(r"[-+.0-9E ]+", line) and line.strip():
            listings[-1][1].extend(line.split())
        elif listings and listings[-1][1]:
            listings.append(("", []))  # the numbers have ended: a later run of numbers belongs to no listing
    return [(title, values) for title, values in listings if title]


class Quota(unittest.TestCase):
    """The food quota comes to bind as demand grows by a fifth, and stops binding when it falls back by a fifth.

    The approximate run has 12 Euler steps. Demand reaches the quota at the end of its sixth, so the seventh is
    redone, as short as it may be (0.005 of a step), and the state changes within the redone step."""

    def assertClose(self, found, expected, what):
        self.assertAlmostEqual(found, expected, delta=2e-4 * max(1.0, abs(expected)), msg=what)

    def check(self, run, results, updated):
        found = run.results()
        for name, value in results.items():
            self.assertClose(found[name], value, name)
        for header, values in updated.items():
            for good, found_value, value in zip(("food", "cloth"), run.updated(header), values):
                self.assertClose(found_value, value, f"{header}({good})")

    def check_released(self, run, price):
        """Results, updated data and states of a run in which food's quota, binding at the start with the domestic
        price at price times the world price, stops binding as demand falls back by a fifth to 96."""
        self.check(run, {"q(food)": 100 * (96 / 110 - 1), "pd(food)": 100 * (1 / price - 1),
                         "$comp_exp(food)": price - 1, "q(cloth)": 0},
                   {"QUAN": (96, 40), "CEXP": (0, 0), "VALS": (96, 40)})
        self.check_states(run, [("state before", (3, 2)), ("state after", (2, 2)),
                                ("quantity before", (110, 40)), ("quantity after", (96, 40)),
                                ("expression before", (1 - price, 0)), ("expression after", (0, 0)),
                                ("bound before", (110, 1000)), ("bound after", (110, 1000))])

    def check_states(self, run, columns):
        """The complementarity's header of the SLC file: by good, the states before and after, then the levels of
        the quantity, of the expression and of the bound before and after."""
        found = read_file(run.directory / "sim.slc")["C001"]
        self.assertEqual(found.long_name, "Complementarity XMQUOTA")
        values = list(found.values)
        self.assertEqual(len(values), 16)
        for column, (what, expected) in enumerate(columns):
            for row, (good, value) in enumerate(zip(("food", "cloth"), expected)):
                self.assertClose(values[2 * column + row], value, f"{what}({good})")

    def test_the_quota_binds_and_then_no_longer_binds(self):
        binding = ToyRun(self)
        output = binding.succeed(GRAGG + 'shock f("food") = 20 ;\n').stdout
        # The calculations' versions of the extra file, which the states need, go with the run.
        self.assertEqual(sorted(path.name for path in binding.directory.glob("*.ud?")), [])
        self.assertIn('[Complementarity XMQUOTA("food"):\n    State change from 2 to 3 during this step.', output)
        redone = output[output.index(REDO):]
        self.assertIn("Will have done 0.50041670 by the end of this (redone) step.", redone)
        self.assertIn("State change from 2 to 3 during this step.", redone)
        self.assertNotIn("No state change when redoing this step.", output)
        whole = output[output.index("Summary of state changes over whole simulation"):]
        self.assertIn("[Are 1 changing from state 2 to state 3, and\n"
                      "        0 changing from state 3 to state 2.]", whole)
        self.assertIn("[Total numbers in post-sim states 2 and 3 are\n     1 and 1 respectively.]", whole)
        # Food is held at its quota: Q = 110 = 120 * PD ** -2, so PD = (12 / 11) ** 0.5 and E = 1 - PD.
        price = (12 / 11) ** 0.5
        self.check(binding, {"q(food)": 10, "pd(food)": 100 * (price - 1), "$comp_exp(food)": 1 - price,
                             "w(food)": 100 * (1.1 * price - 1), "q(cloth)": 0, "$comp_exp(cloth)": 0},
                   {"QUAN": (110, 40), "CEXP": (1 - price, 0), "VALS": (110 * price, 40)})
        self.check_states(binding, [("state before", (2, 2)), ("state after", (3, 2)),
                                    ("quantity before", (100, 40)), ("quantity after", (110, 40)),
                                    ("expression before", (0, 0)), ("expression after", (1 - price, 0)),
                                    ("bound before", (110, 1000)), ("bound after", (110, 1000))])

        slack = ToyRun(self)
        shutil.copy(binding.directory / "sim-updated.har", slack.directory / "data.har")
        output = slack.succeed(GRAGG + 'shock f("food") = -20 ;\n').stdout
        self.assertIn("State change from 3 to 2 during this step.", output)
        # The redone step ends where the quota stops binding.
        self.assertIn("State change from 3 to 2 during this step.\n     Occurs after 1.0000100 part of the step.]",
                      output[output.index(REDO):])
        whole = output[output.index("Summary of state changes over whole simulation"):]
        self.assertIn("[Are 0 changing from state 2 to state 3, and\n"
                      "        1 changing from state 3 to state 2.]", whole)
        self.assertIn("[Total numbers in post-sim states 2 and 3 are\n     2 and 0 respectively.]", whole)
        # The rent goes: PD falls back to the world price, and Q = 0.8 * 110 * price ** 2 = 96 < 110.
        self.check_released(slack, price)

    def test_the_quota_binds_in_a_run_of_several_subintervals(self):
        # Each subinterval has its approximate run and then its accurate run, which holds food at the quota
        # from the quantity it starts from: 100 in the first subinterval, the quota itself after it. The last
        # subtotal of the approximate run is not the total, which the accurate run compounds its own onto.
        price = (12 / 11) ** 0.5
        subtotals = "subtotal f p = all shocks ;\nsubtotal p = price ;\n"
        cases = [
            # settings, world price of food after the shocks
            ("subintervals = 2 ;\n", 1.0),
            ("subintervals = 3 ;\n", 1.0),
            ("automatic accuracy = yes ;\n", 1.0),
            ('subintervals = 2 ;\nshock p("food") = -5 ;\n' + subtotals, 0.95),
            ('subintervals = 2 ;\nshock p("food") = -5 ;\ncomplementarity subtotals = accurate ;\n' + subtotals,
             0.95),
        ]
        for settings, world in cases:
            with self.subTest(settings=settings):
                run = ToyRun(self)
                output = run.succeed(GRAGG + 'shock f("food") = 20 ;\n' + settings).stdout
                self.assertIn("Beginning subinterval number 2.", output)
                # The extra file between subintervals is made even though no updated value goes on it.
                self.assertNotIn("UNABLE TO OPEN", output)
                whole = output[output.index("Summary of state changes over whole simulation"):]
                self.assertIn("[Total numbers in post-sim states 2 and 3 are\n     1 and 1 respectively.]", whole)
                rent = 1 - price / world
                self.check(run, {"q(food)": 10, "pd(food)": 100 * (price - 1), "$comp_exp(food)": rent,
                                 "w(food)": 100 * (1.1 * price - 1), "q(cloth)": 0, "$comp_exp(cloth)": 0},
                           {"QUAN": (110, 40), "CEXP": (rent, 0), "VALS": (110 * price, 40)})
                self.check_states(run, [("state before", (2, 2)), ("state after", (3, 2)),
                                        ("quantity before", (100, 40)), ("quantity after", (110, 40)),
                                        ("expression before", (0, 0)), ("expression after", (rent, 0)),
                                        ("bound before", (110, 1000)), ("bound after", (110, 1000))])

    def test_the_quota_stops_binding_in_a_run_of_several_subintervals(self):
        # Demand falls back by a fifth over two subintervals; the rent goes in the first, and the second
        # keeps the expression at 0 from where it starts rather than from the start of the simulation.
        binding = ToyRun(self)
        binding.succeed(GRAGG + 'shock f("food") = 20 ;\n')
        price = (12 / 11) ** 0.5
        for subintervals in (2, 3):
            with self.subTest(subintervals=subintervals):
                slack = ToyRun(self)
                shutil.copy(binding.directory / "sim-updated.har", slack.directory / "data.har")
                slack.succeed(GRAGG + f'subintervals = {subintervals} ;\nshock f("food") = -20 ;\n')
                self.check_released(slack, price)

    def test_a_slack_quota_gives_the_same_results_over_any_number_of_subintervals(self):
        # Neither run of a later subinterval may count the subintervals before it again: in levels the
        # quantity is 105 * 1.1 ** -2 however the simulation is cut.
        for settings in ("", "subintervals = 2 ;\n", "subintervals = 3 ;\n", "automatic accuracy = yes ;\n"):
            with self.subTest(settings=settings):
                run = ToyRun(self)
                run.succeed(GRAGG + settings + 'shock f("food") = 5 ;\nshock p("food") = 10 ;\n')
                self.check(run, {"q(food)": 100 * (1.05 / 1.21 - 1), "pd(food)": 10,
                                 "w(food)": 100 * (1.05 / 1.1 - 1), "$comp_exp(food)": 0, "q(cloth)": 0},
                           {"QUAN": (105 / 1.21, 40), "CEXP": (0, 0), "VALS": (105 / 1.1, 40)})

    def test_the_levels_results_are_the_data_before_and_after_the_simulation(self):
        # q has the levels values XM_L and $comp_exp (an ordinary change) those of EXPV: before the run the
        # quantities 100 and 40 and no rent; after it food at its quota, cloth up by 5% and the rent of food.
        run = ToyRun(self)
        run.succeed(GRAGG + 'shock f("food") = 20 ;\nshock f("cloth") = 5 ;\n')
        price = (12 / 11) ** 0.5
        solution = read_file(run.directory / "sim.sl4")
        self.assertEqual([flag.strip() for flag in solution["LVOK"].values], ["n", "y", "n", "n", "n", "y", "n", "n"])
        before, after = list(solution["LEVB"].values), list(solution["LEVA"].values)
        for found, value, what in zip(before + after, (100, 40, 0, 0, 110, 42, 1 - price, 0),
                                      ("q(food)", "q(cloth)", "$comp_exp(food)", "$comp_exp(cloth)") * 2):
            self.assertClose(found, value, what)
        # The values after agree with the updated data and with the results: q compounds, $comp_exp adds.
        results = run.results()
        for found, value in zip(after, run.updated("QUAN") + run.updated("CEXP")):
            self.assertClose(found, value, "updated data")
        for number, good in enumerate(("food", "cloth")):
            self.assertClose(after[number], before[number] * (1 + results[f"q({good})"] / 100), f"q({good})")
            self.assertClose(after[2 + number], before[2 + number] + results[f"$comp_exp({good})"], good)

    def test_the_solution_file_says_whether_it_holds_subtotals(self):
        # The subtotals of a run with a complementarity are those of its approximate run, whose cumulative result
        # comes first among the columns; the subtotals add up to it. A reader of the file learns from CINA that the
        # columns are there.
        shocks = 'shock f("cloth") = 5 ;\nshock p("food") = 10 ;\n'
        for subtotals, answer in (("", "y"), ("subtotal f = demand ;\nsubtotal p = price ;\n", "b")):
            with self.subTest(subtotals=subtotals):
                run = ToyRun(self)
                run.succeed(GRAGG + shocks + subtotals)
                cina = [letter.strip() for letter in read_file(run.directory / "sim.sl4")["CINA"].values]
                self.assertEqual(cina, [answer, "n"])
                descriptions, columns = run.subtotals()
                if not subtotals:
                    self.assertEqual((descriptions, columns), ([], {}))
                    continue
                self.assertEqual(descriptions, ["Cumulative solution from approximate run", "demand", "price"])
                self.assertClose(columns["q(cloth)"][1][1], 5, "demand part of q(cloth)")
                for component, (_, (approximate, *parts)) in columns.items():
                    self.assertClose(sum(parts), approximate, component)

    def test_the_levels_after_a_large_move_are_extrapolated_as_the_updated_data_are(self):
        # Prices up by half, far from the quotas: Q falls to 100 * 1.5 ** -2 and 40 * 1.5 ** -0.5. The quantity
        # after the run in the SLC file comes from the three calculations as the updated data do.
        run = ToyRun(self)
        run.succeed(GRAGG + 'shock p("food") = 50 ;\nshock p("cloth") = 50 ;\n')
        after = (100 / 1.5 ** 2, 40 / 1.5 ** 0.5)
        self.check(run, {"q(food)": 100 * (after[0] / 100 - 1), "q(cloth)": 100 * (after[1] / 40 - 1)},
                   {"QUAN": after})
        self.check_states(run, [("state before", (2, 2)), ("state after", (2, 2)),
                                ("quantity before", (100, 40)), ("quantity after", after),
                                ("expression before", (0, 0)), ("expression after", (0, 0)),
                                ("bound before", (110, 1000)), ("bound after", (110, 1000))])
        states = list(read_file(run.directory / "sim.slc")["C001"].values)
        for found, updated in zip(states[6:8], run.updated("QUAN")):
            self.assertAlmostEqual(found, updated, delta=1e-6 * updated)

    def test_an_equations_file_is_written_once_by_the_approximate_run(self):
        plain = ToyRun(self)
        plain.succeed(GRAGG + 'shock f("food") = 20 ;\n')
        saving = ToyRun(self)
        output = saving.succeed(GRAGG + 'equations file = eqs ;\nshock f("food") = 20 ;\n').stdout
        self.assertEqual(output.count("(Writing the Equations file.)"), 1)
        equations = read_file(saving.directory / "eqs.eq4")
        for header in ("VCLE", "NROW", "NONZ", "RPOS", "CPTR", "VCTP"):
            self.assertIn(header, equations)
        self.assertEqual(equations["VCLE"].values, read_file(plain.directory / "sim.sl4")["VCLE"].values)
        self.assertEqual(saving.results(), plain.results())

    def test_the_avc_file_holds_the_averages_of_the_start_and_the_end_of_the_finished_run(self):
        files = "avc file = yes ;\nudc file = yes ;\n"
        price = (12 / 11) ** 0.5
        # The start and the end of each direction, by coefficient and good: the quota binds, then stops binding.
        directions = [
            ('f("food") = 20', {"V": ((100, 40), (110 * price, 40)), "XM_L": ((100, 40), (110, 40)),
                                "EXPV": ((0, 0), (1 - price, 0)), "BIND": ((0, 0), (1, 0))}),
            ('f("food") = -20', {"V": ((110 * price, 40), (96, 40)), "XM_L": ((110, 40), (96, 40)),
                                 "EXPV": ((1 - price, 0), (0, 0)), "BIND": ((1, 0), (0, 0))}),
        ]
        unchanged = {"ELAS": (2, 0.5), "QUOTA": (110, 1000)}
        data = None
        for shock, ends in directions:
            with self.subTest(shock=shock):
                run = ToyRun(self)
                if data is not None:
                    shutil.copy(data, run.directory / "data.har")
                run.succeed(GRAGG + files + f"shock {shock} ;\n")
                data = run.directory / "sim-updated.har"
                average = read_file(run.directory / "sim.avc")
                names = {each.long_name.split("(")[0].strip(): header for header, each in average.items()
                         if header.isdigit()}
                self.assertEqual(sorted(names), sorted(["V", "ELAS", "XM_L", "EXPV", "QUOTA", "BIND", "CQ", "CE",
                                                        "CD", "CPD"]))
                self.assertEqual(average[names["V"]].long_name, "V".ljust(14) + "(Average values)")
                for name, (start, end) in ends.items():
                    for good, found, first, last in zip(("food", "cloth"), average[names[name]].values, start, end):
                        self.assertClose(found, (first + last) / 2, f"{name}({good})")
                for name, values in unchanged.items():
                    for good, found, value in zip(("food", "cloth"), average[names[name]].values, values):
                        self.assertClose(found, value, f"{name}({good})")

    def test_a_state_that_the_accurate_run_cannot_keep_stops_the_run(self):
        # A one-step approximate run sees demand reach 112 and puts food at its quota; in levels demand is only
        # 132 * 1.1 ** -2 = 109.1, so the accurate run, held at the quota, ends with a negative rent: state 2.
        run = ToyRun(self)
        result = run.run(GRAGG + 'avc file = yes ;\nudc file = yes ;\ncomplementarity steps_approx_run = 1 ;\n'
                         'shock f("food") = 32 ;\nshock p("food") = 10 ;\n')
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn('%% Complementarity XMQUOTA("food"): State 2 after accurate\n'
                      "    simulation is different from state 3 after approx", result.stdout)
        self.assertIn("(E-Problem with accurate simulation)", result.stdout)
        # A failed run leaves no Solution file and no averages, and says so; the calculations' versions of the
        # updated files, some deleted as they were read, go without complaint.
        for suffix in ("sl4", "avc", "udc", "slc"):
            self.assertFalse((run.directory / f"sim.{suffix}").exists(), suffix)
        self.assertEqual(sorted(path.name for path in run.directory.glob("*.ud[5-7]")), [])
        self.assertNotIn("Keeping Solution file", result.stdout)
        self.assertNotIn("UNABLE TO OPEN", result.stdout)
        self.assertIn("(Incomplete new AVC file 'sim.avc' has been deleted.)", result.stdout)

    def test_a_master_needs_the_subtotals_of_the_approximate_run(self):
        run = ToyRun(self)
        result = run.run(GRAGG + 'servants = 1 ;\ncomplementarity subtotals = accurate ;\n'
                         'shock f("food") = 20 ;\nsubtotal f = demand ;\n')
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("%% Cannot be a master. There are complementarities and subtotals\n"
                      "    but you are not doing subtotals on the approximate run.", result.stdout)
        self.assertIn("(E-When a master, complement subtots must be done on approx run)", result.stdout)

    def test_subtotals_of_an_approximate_run_whose_steps_are_not_redone(self):
        # Without redone steps the step subtotals are not kept, and their work file is not opened.
        run = ToyRun(self)
        result = run.succeed(GRAGG + 'complementarity redo_steps = no ;\n' + self.SUBTOTALS)
        self.assertIn("(Will not redo steps if state changes during approx run.)", result.stdout)
        self.assertNotIn("CSTSUN", result.stdout)
        # Both runs have gone through all their steps and been extrapolated.
        self.assertIn("(Beginning the backsolve after pass 12 of this 12-pass calculation.)", result.stdout)
        self.assertIn("[CPU for extrapolation is", result.stdout)
        self.assertFalse(list(run.directory.glob("*.css")))
        self.assertIn("Subtotal 4 written to Solution file.", result.stdout)
        # No quota binds: q = f - 2 * pd in levels, so the accurate run finds Q = 105 * 1.1 ** -2.
        self.check(run, {"q(food)": 100 * (1.05 / 1.21 - 1), "pd(food)": 10, "w(food)": 100 * (1.05 / 1.1 - 1)},
                   {})
        self.check_subtotals(run, approximate=True)

    # Two subtotals that share the shocks between them, and one of all the shocks.
    SUBTOTALS = ('shock f("food") = 5 ;\nshock p("food") = 10 ;\n'
                 'subtotal f = demand ;\nsubtotal p = price ;\nsubtotal f p = all shocks ;\n')

    def check_subtotals(self, run, approximate):
        """The subtotals of demand and price add up to the subtotal of all shocks. When the approximate run
        calculates the subtotals, its own solution comes first and is what they add up to: near the accurate
        total, as near as its Euler steps come; otherwise the subtotals add up to the total itself."""
        descriptions, columns = run.subtotals()
        first = ["Cumulative solution from approximate run"] if approximate else []
        self.assertEqual(descriptions, first + ["demand", "price", "all shocks"])
        self.assertIn("q(food)", columns)
        for component, (total, values) in columns.items():
            *_, demand, price, everything = values
            reference = values[0] if approximate else total
            self.assertClose(demand + price, reference, f"demand and price of {component}")
            self.assertClose(everything, reference, f"all shocks of {component}")
            if approximate:
                self.assertAlmostEqual(reference, total, delta=0.02 * max(1.0, abs(total)), msg=component)
        # Demand moves only the quantity; the price moves both, so neither subtotal is 0 for q(food).
        self.assertGreater(columns["q(food)"][1][-3], 1)
        self.assertLess(columns["q(food)"][1][-2], -10)

    def test_subtotals_of_either_run_add_up(self):
        cases = [
            ("approximate run, steps that may be redone", "", True),
            ("approximate run, two subintervals", "subintervals = 2 ;\ncomplementarity redo_steps = no ;\n", True),
            ("approximate run, automatic accuracy", "automatic accuracy = yes ;\ncomplementarity redo_steps = no ;\n",
             True),
            ("accurate run", "complementarity subtotals = accurate ;\n", False),
            ("accurate run, two subintervals", "complementarity subtotals = accurate ;\nsubintervals = 2 ;\n", False),
        ]
        for what, settings, approximate in cases:
            with self.subTest(what):
                run = ToyRun(self)
                run.succeed(GRAGG + settings + self.SUBTOTALS)
                self.check_subtotals(run, approximate)

    def test_subtotals_of_an_approximate_run_whose_steps_are_redone(self):
        # The quota binds, the step in which it comes to bind is redone, and the accurate run holds food at it.
        run = ToyRun(self)
        output = run.succeed(GRAGG + 'shock f("food") = 20 ;\nshock p("food") = -5 ;\nsubtotal f = demand ;\n'
                             'subtotal p = price ;\nsubtotal f p = all shocks ;\n').stdout
        self.assertIn(REDO, output)
        self.check(run, {"q(food)": 10}, {})
        descriptions, columns = run.subtotals()
        self.assertEqual(descriptions, ["Cumulative solution from approximate run", "demand", "price", "all shocks"])
        for component, (total, (approximate, demand, price, everything)) in columns.items():
            self.assertClose(demand + price, approximate, f"demand and price of {component}")
            self.assertClose(everything, approximate, f"all shocks of {component}")
            self.assertAlmostEqual(approximate, total, delta=0.02 * max(1.0, abs(total)), msg=component)

    def test_the_debug_listings_of_the_approximate_run_are_the_same_with_memory_shared(self):
        # Debug switches 131 and 132 list the total and the first subtotal after each step of the approximate run
        # and after the whole of it, and 133 compares the two after each step. With memory shared the results
        # wait on a work file between the phases of a step, and must be brought back for these as well.
        debug = ("-deb=131", "-deb=132", "-deb=133")
        shocks = 'shock f("food") = 20 ;\nshock p("cloth") = 3 ;\n'
        for subtotals in ("", "subtotal f = demand ;\n"):
            with self.subTest(subtotals=subtotals):
                listings = []
                for sharing in ("", "share_memory yes ;\n"):
                    output = ToyRun(self).succeed(GRAGG + shocks + subtotals + sharing, options=debug).stdout
                    self.assertNotIn("Cum and subtotal 1 differ", output)
                    listings.append(debug_listings(output))
                unshared, shared = listings
                self.assertEqual(shared, unshared)
                titles = [title for title, _ in unshared]
                self.assertGreaterEqual(titles.count("Cumulative solution, after this step."), 12)
                self.assertEqual(titles.count("Cumulative solution, after approx run."), 1)
                expected = 1 if subtotals else 0
                self.assertEqual(titles.count("Subtotal number 1, after approx run."), expected)
                self.assertEqual(titles.count("Subtotal number 1, after this step."),
                                 expected * titles.count("Cumulative solution, after this step."))
                # Each lists a value for every result, and the first step has moved some.
                self.assertTrue(all(values for _, values in unshared))
                self.assertTrue(any(float(value) != 0.0 for value in unshared[0][1]))

    def test_a_state_change_without_an_approximate_run_is_not_accepted(self):
        # Held slack, demand would pass the quota: the change of state found at the end stops the run.
        run = ToyRun(self)
        result = run.run(GRAGG + 'complementarity do_approx_run = no ;\nshock f("food") = 20 ;\n')
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn('%% Complementarity XMQUOTA("food"): Post-sim state 3\n    is different from pre-sim state 2',
                      result.stdout)
        self.assertIn('%% You should remove the statement\n    "complementarity do_approx_run = no ;"', result.stdout)
        self.assertIn("(E-Need to do approx and accurate runs)", result.stdout)
        self.assertNotIn("Beginning approximate", result.stdout)
        self.assertFalse((run.directory / "sim.sl4").exists())

    def test_levels_results_cannot_be_switched_off(self):
        run = ToyRun(self)
        result = run.run(GRAGG + 'levels results = no ;\nshock f("food") = 20 ;\n')
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("%% You must calculate levels results\n    when model contains complementarities.\n"
                      '   Remove "levels results = no ;" statement from CMF file.\n', result.stdout)
        self.assertIn("(E-Ignoring levels results not allowed with complementarities)", result.stdout)
        self.assertNotIn("Beginning approximate", result.stdout)
        self.assertFalse((run.directory / "sim.sl4").exists())


if __name__ == "__main__":
    unittest.main()
