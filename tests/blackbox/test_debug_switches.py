"""The debug switches of the step solver that report, dump or pause, run through the finished program on the
tariff cut: each shows its lines on the terminal or only on the LOG, leaves no file behind, and the Solution
file keeps every result (all headers but those that tell when, where and from which Command file it was
written). The switches that stop the run stop it with their message; the two that factorise another way (a
refactorisation by JOB 1, an analysis with the kept permutations) change results only by rounding."""

import re
import unittest
from concurrent.futures import ThreadPoolExecutor

from database_files import BUILD_DIRECTORY, database_of
from example_run import ExampleRun, ForTheClass
from header_array import read_file
from servant_runs import values

# Settings under which some switches have something to act on: without reuse of pivots every step is
# analysed; without modifying the pivots, new entries lead to a new analysis after the comparison.
SETTINGS = {
    "default": "",
    "no reuse": "NRP = yes ;\n",
    "no modify": "pivots modify MA48 = no ;\n",
    "modify": "pivots modify MA48 = yes ;\n",
    "no reuse nor modify": "NRP = yes ;\npivots modify MA48 = no ;\n",
    "share memory": "share_memory yes ;\n",
    "udc file": "udc file = yes ;\n",
    "servant": "servants = 1 ;\n",
    # With options of the command line as well: the first subinterval is rejected and redone, and its first
    # pass takes the factors kept on the PWK work file.
    "redone subinterval": ("automatic accuracy = yes ;\nsubintervals = 2 ;\n", ("-aaflsi=1",)),
}


def setting_of(name):
    """The statements and the command-line options of a setting."""
    value = SETTINGS[name]
    return value if isinstance(value, tuple) else (value, ())

ANSWERS = "\n" * 200

# Any text up to the next LU work of a step.
WITHIN_ONE_LU = r"(?:(?!KSTEPA=)[\s\S])*"


class Case:
    """smallest: the smallest database that has what the switch acts on, which the case runs on where the build
    asks for the smallest databases (the small one otherwise)."""

    def __init__(self, switches, setting="default", shown=(), logged=(), not_shown=(), stops=None, rounding=False,
                 answers=None, matches=(), smallest="tiny"):
        self.switches, self.setting = switches, setting
        self.shown, self.logged, self.not_shown, self.matches = shown, logged, not_shown, matches
        self.stops, self.rounding, self.answers = stops, rounding, answers
        self.database = database_of("small", smallest)


CASES = [
    Case("135", shown=["About to call ZGSIM1. C/R to continue", "Calling ZGSIM1. C/R to continue",
                       "About to call MA48AG. C/R to continue"], answers=ANSWERS),
    Case("101", stops="(E-Need to fix up DEBG option 101 - open transparent)"),
    Case("170", shown=["DEBG(170). ", " (TOTROW+1) COLPTR values follow:",
                       "Nonzeros in LHS follow in order EQCOEF,EQROW."]),
    Case("180", "no modify", shown=["Calling MA48AG with JOB=2"], rounding=True),
    Case("113", shown=[" compressions in MA48AG.]", " Compressions in MA28: IRNCP = "], not_shown=["suppressed"]),
    Case("113 115", shown=[" compressions in MA48AG were suppressed by DEBG(115).]"]),
    # The stop comes after the analysis has reported its time.
    Case("46", "no reuse", stops="(E-LHS numerically singular - DEBG(46))",
         matches=[rf"KSTEPA=2, {WITHIN_ONE_LU}\[CPU time for MA48A is {WITHIN_ONE_LU}"
                  r"E-LHS numerically singular - DEBG\(46\)"]),
    # The blocks of an analysis are reported before the factorisation that follows it.
    Case("102 150 110", matches=[rf"KSTEPA=1, {WITHIN_ONE_LU}There are \d+ diagonal blocks\.\n {WITHIN_ONE_LU}"
                                 rf"Ended check on diag entries\n {WITHIN_ONE_LU}Block 1, pivot number 1\. Eq: "
                                 rf"{WITHIN_ONE_LU}\[Calling MA48BG\.\]"]),
    # The right-hand sides are listed before every solve, also before that of a redone subinterval's first
    # pass, whose factors come from the PWK work file.
    Case("206", "redone subinterval", shown=["+++>  Redoing subinterval number 1."],
         matches=[r"(?s)\A(?:(?:(?!Cumulative solution obtained).)*DEBG\(206\)\. CUMCOL \(RHS entries\) going to "
                  r"ZGS3C follow(?:(?!DEBG\(206\)|Cumulative solution obtained).)* \(Cumulative solution obtained\.\))+"
                  r"(?:(?!DEBG\(206\)).)*\Z"]),
    Case("49", logged=["\n Entering MA48A with\n M =", "\n Leaving MA48A with\n INFO  =", " Entering MA48B with",
                       " Leaving MA48B with", " Only first column of up to 10 blocks printed",
                       "\n Diagonal blocks\n Block     1\n Column    1", "\n Factorized matrix by blocks\n Block ",
                       " of L  ", " of U", "\n Full block\n Row indices\n ", "\n Column pivoting information\n ",
                       "\n Reals by columns\n ", "\n Entering MA48C with\n M =", "\n TRANS = F     Number of blocks =",
                       " RHS =  ", "\n Leaving MA48C with INFO(1) =  0\n ERROR =", "\n X =    "],
         not_shown=["Entering MA48A with"], smallest="small"),  # the tiny database's factors have no L
    Case("50", logged=[" Entering MA48A with", " Contents of KEEP array"],
         not_shown=["Entering MA48A with", "Only first column"]),
    Case("53", rounding=True),
    Case("54 38", shown=[" [DEBG(54). Checked restored LHS is ok]"], not_shown=["DEBG(32)"]),
    Case("54", "no modify", not_shown=["DEBG(54)"]),
    Case("54 32 38", shown=["DEBG(32) output from ZGSIM3", "End of DEBG(32) output from ZGSIM3",
                            "DEBG(32) output from ZGSIM\n", "End of DEBG(32) output from ZGSIM\n", "EQCOEF:",
                            "COLPTR:"]),
    Case("99 225"),
    # The refactorise enlarges the store, and the memory is reported after it.
    Case("154", shown=["[Information from MA50AG: no suitable diagonal pivot found,"], rounding=True,
         matches=[r"\[Calling MA48BG\.\]\n(.*\n)*.*Reallocated MMNZ=\d+, MMNZ1=\d+\.\]\n  \n  Total memory currently used"]),
    Case("228", shown=[" KPASS=1. SumResidRat=", " KPASS=2. SumResidRat=", " KPASS=3. SumResidRat=",
                       " KPASS=4. SumResidRat=", ", MaxResidRat="]),
    Case("10", shown=[" SumResidRat=", ", SumResidRat0=", "MaxResidRat0="], not_shown=["SUMRES"]),
    Case("10 231", shown=["NBAD = ", " SUMRES=", ", SUMRS0=", "MAXRES=", ", MAXRS0="],
         not_shown=["SumResidRat0="], rounding=True),
    Case("226", shown=["MaxResidRat1=", " MaxResidRat1WholeSim=", " MaxResidRat3WholeSim="]),
    Case("119", "no reuse"),
    Case("3", shown=["Total CPU time for checking if could reuse pivots is",
                     "Total CPU time for reordering LHS for MA48B is", "  (Pivot info read from 'PIV1', ready for MA48B.)",
                     "   [CPU time for reading pivot info for MA48B is ", "(Reusing pivots successful in MA48B.)"]),
    # Kept adding, the comparison reads the blocks of the last analysis even when the pivots are not modified.
    Case("3", "no modify", matches=[r"\(Pivot info read from 'PIV1', ready for MA48B\.\)\n.*\n.*\n"
                                    r" \(Unable to reuse pivots - one entry in new position\)"]),
    Case("47", shown=["  [Release 10 reuse of pivots idea - always increase\n     set of entries sent to MA48A"]),
    Case("47 149", shown=["  [Release 10 reuse of pivots idea - add whole\n     submatrix when get \"new\" entry - now in force.]"]),
    # The scheme is reported before the comparison reads the pivot information.
    Case("3 47 149", matches=[r"add whole\n.*now in force\.\]\n.*\n  \(Pivot info read from 'PIV1', ready for MA48B\.\)"]),
    Case("47", "no reuse", shown=[" ** KeepAddingToRUPivLHSMA48 is false. **"], not_shown=["Rel 9"]),
    Case("47", "no reuse nor modify",
         shown=["  ** KeepAddingToRUPivLHSMA48 and MayModifyPivotInfo are false\n   so get Rel 9 reuse of pivots"]),
    Case("240", shown=[" -- starting SIMULATION [zgsim]"]),
    # The command that starts the servant of the last calculation, its program's name in double quotes.
    Case("202", "servant", shown=[" Command for starting servant doing multi-step calculation 3 is:\n",
                                  f'\n   "{(BUILD_DIRECTORY / "yarv").resolve()}" -servant3=tariff_cut-ms3\n']),
    # Each write of updated values, at every step, names its statement before it is carried out or passed over.
    Case("204", shown=['\n ZGSCRS. UPDMOD. ACTP="s"\n ZGSCRS. UPDMOD. CVNAME="VERNUM", HEADER="VERS", FLNO=2\n']),
    # The extra pass after each calculation only writes the coefficients of the UDC file, to a temporary file of
    # its own: the UDC file itself gets the values at the end of the simulation.
    Case("161", "udc file", shown=["\n  [Doing extra pass to get updated coefficient values\n    from this solution.]\n  \n"
                                   "  --->  Beginning pass number 4 of 3-pass calculation.\n",
                                   "\n  (Writing Coefficient values to temporary UDC file.)\n",
                                   "  --->  Beginning pass number 8 of 7-pass calculation.\n"]),
    # Without a UDC file the extra pass ends after its formulas as well: it neither solves nor updates again.
    Case("161", shown=["\n  [Doing extra pass to get updated coefficient values\n    from this solution.]\n  \n"
                       "  --->  Beginning pass number 8 of 7-pass calculation.\n"],
         not_shown=["(Beginning simulation for pass number 8 of a 7-pass simulation.)",
                    "(Beginning the update after pass 4 of this 3-pass calculation.)"]),
    # The memory of the tables (about 181 KB here) ends a line too long for the terminal and the LOG: its unit
    # and the full stop move to the next line together.
    Case("96", shown=["\n  Memory required for arrays whose size is\n    determined by the Zuvel file and condensation\n"
                      "   (the ZGMEM2 part) in this program will be approximately ", " KB (kilobytes).\n",
                      "\n  Memory required for coefficient and sim-related\n   arrays (ZGMEM1 part) in this program will be",
                      " Total memory currently used for all arrays is approximately "],
         logged=[" KB (kilobytes).\n"], not_shown=["(kilobytes)\n"]),
    # Shared memory: the column array after an analysis only as long as the map.
    Case("31", "share memory", shown=["DEBG(31). Pretending MA48BG failed (JOB=2)",
                                      "[ZGSVRAEQCOL. Reallocating MMNZ2 from ",
                                      "  [CPU time for (unsuccessful) MA48B is ",
                                      "  Elapsed time for (unsuccessful) MA48B is: "], rounding=True),
    Case("92"),
    # At the end of each calculation the shock check lists the multi-step results as it takes them back from
    # their work file and again as it hands them back, right after the last step's times.
    Case("123", matches=[r"Elapsed time for step \d+ is: [^\n]*\n +-?[0-9]"]),
    Case("123", "share memory", matches=[r"Elapsed time for step \d+ is: [^\n]*\n +-?[0-9]"]),
    # The letter of each statement for the pass, one to a line, decided before the pass reads its first set.
    Case("176", matches=[r"Beginning the preliminary pass.*\n DOIG values at end of ZGRFTD:\n( [yn]\n)+ Set '"]),
    Case("147", shown=['[ZGSIM3. "New" entry ', " (unpermuted LHS).]", " [Eq: ", "] [OrigEntryPos=",
                       "Increasing NumberNewEntries to 1", "[Added single entry ",
                       " of permuted matrix.", " diagonal blocks in permuted matrix."]),
    Case("153 147", "modify"),
    Case("34", "modify"),
]

# The switches whose cases only ask that nothing changes have nothing to show on these runs: the residuals
# stay below the traces' limits (99, 225; the unit tests of the residual checks show those lines), the store is
# not enlarged (119, which the test of the LU file shows), the new entries lie above the blocks (153, 34).


class DebugSwitches(unittest.TestCase):
    @classmethod
    def prepared(cls, statements, database="small"):
        """A folder of its own with the tariff cut and the statements added."""
        example = ExampleRun(ForTheClass(cls), database)
        command_file = example.directory / "tariff_cut.cmf"
        command_file.write_text(command_file.read_text() + statements)
        return example

    @classmethod
    def simulate(cls, statements, answers=None, options=(), database="small"):
        example = cls.prepared(statements, database)
        return example.run("tariff_cut.cmf", options, answers=answers), example

    @staticmethod
    def baseline_of(case):
        """The run without switches that the case's results are held to: its setting on its database; "38"
        pretends that every reuse of pivots fails, so that the failure's path runs."""
        return "38" if "38" in case.switches.split() else case.setting, case.database

    def test_each_switch_shows_what_it_does_and_keeps_the_results(self):
        # The runs of the cases and of their baselines, each in a folder of its own, go four at a time.
        jobs = {}
        for setting, database in sorted({self.baseline_of(case) for case in CASES}):
            statements, options = ("debug options = 38 ;\n", ()) if setting == "38" else setting_of(setting)
            jobs["baseline", setting, database] = (self.prepared(statements, database), options, None)
        for number, case in enumerate(CASES):
            statements, options = setting_of(case.setting)
            statements += f"debug options = {case.switches} ;\n"
            jobs["case", number] = (self.prepared(statements, case.database), options, case.answers)
        with ThreadPoolExecutor(4) as pool:
            runs = {key: pool.submit(example.run, "tariff_cut.cmf", options, answers=answers)
                    for key, (example, options, answers) in jobs.items()}
        baselines = {}
        for key, (example, _, _) in jobs.items():
            if key[0] == "baseline":
                run = runs[key].result()
                self.assertEqual(run.returncode, 0, run.stdout[-3000:])
                baselines[key[1:]] = values(example.directory / "tariff_cut.sl4")
        for number, case in enumerate(CASES):
            with self.subTest(case.switches):
                run, example = runs["case", number].result(), jobs["case", number][0]
                before = {"tariff_cut.cmf", "sets.har", "data.har", "parameters.har"}
                for piece in case.shown:
                    self.assertIn(piece, run.stdout)
                for piece in case.not_shown:
                    self.assertNotIn(piece, run.stdout)
                for pattern in case.matches:
                    self.assertRegex(run.stdout, pattern)
                log = (example.directory / "tariff_cut.log").read_text(errors="replace")
                for piece in case.logged:
                    self.assertIn(piece, log)
                self.assertFalse((example.directory / "zgxxx.olh").exists())
                if case.stops:
                    self.assertEqual(run.returncode, 1, run.stdout[-3000:])
                    self.assertIn(case.stops, run.stdout)
                    self.assertFalse((example.directory / "tariff_cut.sl4").exists())
                    continue
                self.assertEqual(run.returncode, 0, run.stdout[-3000:])
                self.assertTrue(before <= example.files())
                got = values(example.directory / "tariff_cut.sl4")
                expected = baselines[self.baseline_of(case)]
                if not case.rounding:
                    self.assertEqual(got.keys(), expected.keys())
                    for name in got:
                        self.assertEqual(got[name].values, expected[name].values, name)
                    continue
                results, reference = got["CUMS"].values, expected["CUMS"].values
                largest = max(abs(value) for value in reference)
                self.assertGreater(largest, 0.1)
                for value, wanted in zip(results, reference):
                    self.assertAlmostEqual(value, wanted, delta=1e-6 * largest)

    def test_the_error_estimates_of_77_leave_the_refinement_of_ma28_as_it_is(self):
        # The estimates are MA48's own: under MA28 the solution is refined, and its iterations echoed, either way.
        for switches in ("10", "10 77"):
            with self.subTest(switches=switches):
                run, _ = self.simulate(f"M28 = yes ;\ndebug options = {switches} ;\n")
                self.assertEqual(run.returncode, 0, run.stdout[-3000:])
                self.assertIn("ITERATION number 1. NBAD = ", run.stdout)

    def test_the_lu_work_reports_its_processor_and_elapsed_times(self):
        run, _ = self.simulate("")
        self.assertEqual(run.returncode, 0, run.stdout[-3000:])
        for label in ("MA48A", "MA48B"):
            self.assertRegex(run.stdout, rf"\n   \[CPU time for {label} is [^\n]* seconds\.\]\n   Elapsed time for {label} is:")
        self.assertRegex(run.stdout, r"\n  \[CPU time for LU decomposition is [^\n]* seconds\.\]\n"
                                     r"  Elapsed time for LU decomposition is:")
        run, _ = self.simulate("M28 = yes ;\n")
        self.assertEqual(run.returncode, 0, run.stdout[-3000:])
        # (Here every refactorisation of MA28 fails and is followed by an analysis.)
        for label in ("MA28A", "LU decomposition"):
            self.assertRegex(run.stdout, rf"\[CPU time for {label} is [^\n]* seconds\.\]\n *Elapsed time for {label} is:")
        # With automatic accuracy each LU work says how far the simulation has gone.
        run, _ = self.simulate("automatic accuracy = yes ;\n")
        self.assertEqual(run.returncode, 0, run.stdout[-3000:])
        self.assertIn("\n  [Completed 0.0000000 percent of the whole sim. Subint 1 will do 50.000000.]", run.stdout)
        self.assertIn("\n  [Completed 50.000000 percent of the whole sim. Subint 2 will do 50.000000.]", run.stdout)

    def test_the_published_analyse_that_runs_out_of_room_says_so_under_107_and_redoes_the_step(self):
        example = ExampleRun(self, "medium")
        text = (example.directory / "tariff_cut.cmf").read_text().replace(
            "method = gragg ;", "method = johansen ;").replace("steps = 2 4 6 ;", "steps = 1 ;")
        text += "ma48 use_original = yes ;\n" + "".join(f"start with {name} = 100 ;\n"
                                                         for name in ("MMNZ", "MMNZ1", "MMNZ2"))
        results = {}
        for switches in ("", "debug options = 107 ;\n"):
            (example.directory / "room.cmf").write_text(text + switches)
            run = example.run("room.cmf")
            self.assertEqual(run.returncode, 0, run.stdout[-3000:])
            self.assertIn("(Redoing simulation with MMNZ allocation number 2.)", run.stdout)
            line = " [ZGSIM5. Need to increase MMNZ etc found in MA48A.]"
            (self.assertIn if switches else self.assertNotIn)(line, run.stdout)
            results[switches] = values(example.directory / "room.sl4")
        plain, traced = results.values()
        self.assertEqual(plain.keys(), traced.keys())
        for name in plain:
            self.assertEqual(plain[name].values, traced[name].values, name)

    def test_factors_read_from_an_lu_file_have_no_block_report(self):
        example = ExampleRun(self, "small")
        command_file = example.directory / "tariff_cut.cmf"
        text = command_file.read_text().replace("method = gragg ;", "method = johansen ;").replace(
            "steps = 2 4 6 ;", "steps = 1 ;")
        report = "[Information about diagonal and off-diagonal blocks.] ----"
        (example.directory / "first.cmf").write_text(text + "equations file = eqs ;\nsave LU file factors ;\n"
                                                     "debug options = 2 ;\n")
        first = example.run("first.cmf")
        self.assertEqual(first.returncode, 0, first.stdout[-3000:])
        self.assertEqual(first.stdout.count(report), 1)
        closure = text[text.index("\nexogenous"):text.index("rest endogenous ;") + len("rest endogenous ;")]
        (example.directory / "later.cmf").write_text(text.replace(closure, "") + "use equations file eqs ;\n"
                                                     "use slc file first ;\nuse lu file factors ;\n"
                                                     "debug options = 2 ;\n")
        later = example.run("later.cmf")
        self.assertEqual(later.returncode, 0, later.stdout[-3000:])
        self.assertIn("(Old LU decomposition read.)", later.stdout)
        self.assertNotIn(report, later.stdout)
        self.assertEqual(read_file(example.directory / "first.sl4")["CUMS"].values,
                         read_file(example.directory / "later.sl4")["CUMS"].values)

    def test_the_enlargements_forced_while_reading_an_lu_file_give_the_same_results(self):
        example = ExampleRun(self, "small")
        command_file = example.directory / "tariff_cut.cmf"
        text = command_file.read_text().replace("method = gragg ;", "method = johansen ;").replace(
            "steps = 2 4 6 ;", "steps = 1 ;")
        (example.directory / "first.cmf").write_text(text + "equations file = eqs ;\nsave LU file factors ;\n")
        first = example.run("first.cmf")
        self.assertEqual(first.returncode, 0, first.stdout[-3000:])
        # The LU file brings its closure with it.
        closure = text[text.index("\nexogenous"):text.index("rest endogenous ;") + len("rest endogenous ;")]
        later = text.replace(closure, "") + "use equations file eqs ;\nuse slc file first ;\nuse lu file factors ;\n"
        results = {}
        # Both under one name, which the Solution file records.
        # Under 119 as well the enlarged arrays are filled with 66.66 and -1 before the LHS comes back.
        for name, statements in (("plain", later), ("forced", later + "debug options = 129 ;\n"),
                                 ("filled", later + "debug options = 129 119 ;\n")):
            (example.directory / "later.cmf").write_text(statements)
            run = example.run("later.cmf")
            self.assertEqual(run.returncode, 0, run.stdout[-3000:])
            self.assertIn("(Old LU decomposition read.)", run.stdout)
            results[name] = values(example.directory / "later.sl4")
            if name != "plain":
                for count in (0, 1):
                    self.assertIn(f"ZGSIM. Reading LU. Forcing new allocation. NUMNWALNZ={count}.", run.stdout)
                self.assertNotIn("NUMNWALNZ=2.", run.stdout)
                self.assertIn("(Redoing simulation with MMNZ allocation number 3.)", run.stdout)
        for other in ("forced", "filled"):
            self.assertEqual(results["plain"].keys(), results[other].keys())
            for name in results["plain"]:
                self.assertEqual(results["plain"][name].values, results[other][name].values, (other, name))
        self.assertEqual(read_file(example.directory / "first.sl4")["CUMS"].values, results["plain"]["CUMS"].values)


if __name__ == "__main__":
    unittest.main()
