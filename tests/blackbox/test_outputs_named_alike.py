"""Two outputs of one run under one name: the run stops before it writes anything and names both statements,
whichever two kinds of output they are and however the name is spelled; outputs that only share a stem run."""

import itertools
import os
import unittest

from example_run import ExampleRun

BASE = "tariff_cut.cmf"  # a simulation that extrapolates, with a LOG and an updated data file
REPLACED = ("updated file DATA = <cmf>-updated.har ;", "log file = yes ;")

SIM, NOSIM, ANY = "simulation", "no simulation", "any run"

# kind: (mode, suffix that the program gives the name (None: the name is taken as written), statements that give
# the file `t` that output, what the message calls the output, the statement that it names for it).
# A name made from the Solution file's comes from "solution file = <t without its suffix> ;".
AFTER_SOLUTION = """the Solution file's name ("solution file = {stem} ;")"""
KINDS = {
    "LOG": (ANY, None, "log file = {t} ;", "the LOG file", "log file = {t} ;"),
    "updated data": (SIM, None, "updated file DATA = {t} ;", "the updated version of logical file 'DATA'",
                     "updated file DATA = {t} ;"),
    "updated formula initial data": (
        SIM, None, "SUI = yes ;\nupdated formula initial data = {t} ;",
        "the updated version of the data set by FORMULA(INITIAL)s", "updated formula initial data = {t} ;"),
    "Display": (ANY, None, "display file = {t} ;\nxdisplay VDGA ;", "the Display file", "display file = {t} ;"),
    "Closure Information": (ANY, None, "closure information file = {t} ;", "the Closure Information file",
                            "closure information file = {t} ;"),
    "SVI": (ANY, None, "SVI file = {t} ;", "the SVI file", "SVI file = {t} ;"),
    "condensation information": (ANY, None, "condensation information file = {t} ;",
                                 "the Condensation Information file", "condensation information file = {t} ;"),
    "xfile named in it": (ANY, None, 'xfile (new) xnew "{t}" ;\nxwrite VDGA to file xnew header "VDGA" ;',
                          "the new file 'XNEW' of the extra statements", 'xfile (new) xnew "{t}" ;'),
    "xfile named by a file statement": (
        ANY, None, 'xfile (new) xnf ;\nfile xnf = {t} ;\nxwrite VDGA to file xnf header "VDGA" ;',
        "the new file 'XNF' of the extra statements", "file xnf = {t} ;"),
    "Solution": (SIM, ".sl4", "solution file = {stem} ;", "the Solution file", "solution file = {stem} ;"),
    "SLC": (SIM, ".slc", "solution file = {stem} ;", "the SLC file", AFTER_SOLUTION),
    "UDC": (SIM, ".udc", "solution file = {stem} ;\nUDC file = yes ;", "the UDC file", AFTER_SOLUTION),
    "AVC": (SIM, ".avc", "solution file = {stem} ;\nUDC file = yes ;\nAVC file = yes ;", "the AVC file",
            AFTER_SOLUTION),
    "Extrapolation Accuracy": (SIM, ".xac", "solution file = {stem} ;\nextrapolation accuracy file = yes ;",
                               "the Extrapolation Accuracy file", AFTER_SOLUTION),
    "intermediate data": (SIM, ".ud5", "intermediate file DATA = {stem} ;",
                          "an intermediate version of logical file 'DATA'", "intermediate file DATA = {stem} ;"),
    "LU": (SIM, ".lu4", "save LU file {stem} ;", "the LU file", "save LU file {stem} ;"),
    "Equations": (ANY, ".eq4", "equations file = {stem} ;", "the new Equations file", "equations file = {stem} ;"),
    "Environment": (ANY, ".en4", "save environment file {stem} ;", "the Environment file",
                    "save environment file {stem} ;"),
    "CVL": (NOSIM, ".cvl", "CVL file = {stem} ;", "the CVL file", "CVL file = {stem} ;"),
    "SLC of a new Equations file": (NOSIM, ".slc", "equations file = {stem} ;", "the SLC file",
                                    """the Equations file's name ("equations file = {stem} ;")"""),
}


def quoted(named_by):
    """A statement in double quotes, as the message names it; a name made from another's as it stands."""
    return named_by if named_by.startswith("the ") else f'"{named_by}"'


def pairs():
    """Every two kinds of output that can be one file: a name taken as written can be any file, and two names
    that the program gives a suffix can be one file only when the suffix is the same; both must be written in
    one run."""
    for first, second in itertools.combinations(KINDS, 2):
        (mode1, suffix1, *_), (mode2, suffix2, *_) = KINDS[first], KINDS[second]
        if {mode1, mode2} == {SIM, NOSIM}:
            continue
        if suffix1 and suffix2 and suffix1 != suffix2:
            continue
        # The Solution file and the files named after it cannot be named apart in one run.
        if {first, second} <= {"Solution", "SLC", "UDC", "AVC", "Extrapolation Accuracy"}:
            continue
        yield first, second


class OutputsNamedAlike(unittest.TestCase):
    def setUp(self):
        self.maxDiff = None

    def write(self, example, name, statements, simulating=True):
        text = (example.directory / BASE).read_text()
        for old in REPLACED:
            self.assertIn(old, text)
            text = text.replace(old, "")
        joined = "\n".join(statements)
        if simulating and "updated file DATA" not in joined:
            joined += "\nupdated file DATA = base-updated.har ;"
        if not simulating:
            joined += "\nsimulation = no ;"
        (example.directory / name).write_text(f"{text}\n{joined}\n")

    def check_refused(self, example, result, name, named):
        """The run stopped at once with the message that names both outputs, and wrote nothing."""
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn(f"%% Will not create the file '{name}'", result.stdout)
        self.assertIn("since two outputs of this run would be that file:", result.stdout)
        said = " ".join(result.stdout.split())
        for what, statement in named:
            self.assertIn(f"{what}, named by {statement}", said)
        self.assertIn("(E-Two outputs of the run would be one file)", result.stdout)
        self.assertIn("(ERROR RETURN FROM ROUTINE: CHECKOUTPUTNAMES)", result.stdout)
        self.assertNotIn("(Opened new", result.stdout)

    def test_every_two_kinds_of_output_under_one_name(self):
        checked = 0
        for first, second in pairs():
            with self.subTest(first=first, second=second):
                modes = {KINDS[first][0], KINDS[second][0]}
                suffix = KINDS[first][1] or KINDS[second][1] or ".out"
                target = f"shared{suffix}"
                values = {"t": target, "stem": "shared"}
                example = ExampleRun(self)
                before = example.files()
                statements = [KINDS[kind][2].format(**values) for kind in (first, second)]
                self.write(example, "pair.cmf", statements, simulating=NOSIM not in modes)
                result = example.run("pair.cmf")
                named = [(KINDS[kind][3], quoted(KINDS[kind][4].format(**values))) for kind in (first, second)]
                self.check_refused(example, result, target, named)
                self.assertEqual(example.files(), before | {"pair.cmf"})
                checked += 1
        self.assertGreater(checked, 100)

    def test_every_kind_beside_the_others_under_names_of_one_stem(self):
        # Names that share a stem and differ in their suffixes are different files: with every kind of output
        # in one run, nothing is refused and each of them is written.
        simulation = [
            "log file = r.log ;", "updated file DATA = r.har ;", "SUI = yes ;",
            "updated formula initial data = r-initial.har ;", "display file = r.dis ;", "xdisplay VDGA ;",
            "closure information file = r.cli ;", "SVI file = r.svi ;", "condensation information file = r.cnd ;",
            'xfile (new) xnew "r-x.har" ;', 'xwrite VDGA to file xnew header "VDGA" ;', "xfile (new) xnf ;",
            "file xnf = r-f.har ;", 'xwrite VDGA to file xnf header "VDGA" ;', "solution file = r ;",
            "UDC file = yes ;", "AVC file = yes ;", "extrapolation accuracy file = yes ;",
            "intermediate file DATA = r ;", "save LU file r ;", "equations file = r ;",
            "save environment file r ;", "CVL file = r ;",  # ignored: the run simulates
        ]
        written = {"r.log", "r.har", "r-initial.har", "r.dis", "r.cli", "r.svi", "r.cnd", "r-x.har", "r-f.har",
                   "r.sl4", "r.slc", "r.udc", "r.avc", "r.xac", "r.lu4", "r.eq4", "r.en4"}
        others = ["log file = r.log ;", "closure information file = r.cli ;", "SVI file = r.svi ;",
                  "equations file = r ;", "save environment file r ;"]
        runs = {
            "simulation": (simulation, True, written),
            "without simulation, the base data in the SLC file": (others, False,
                                                                   {"r.log", "r.cli", "r.svi", "r.eq4", "r.slc",
                                                                    "r.en4"}),
            "without simulation, a CVL file": (others + ["CVL file = r ;"], False,
                                               {"r.log", "r.cli", "r.svi", "r.eq4", "r.cvl", "r.en4"}),
        }
        for case, (statements, simulating, expected) in runs.items():
            with self.subTest(case):
                example = ExampleRun(self)
                self.write(example, "r.cmf", statements, simulating)
                result = example.run("r.cmf")
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                self.assertNotIn("Will not create", result.stdout)
                self.assertLessEqual(expected, example.files(), result.stdout[-3000:])

    def test_a_name_that_only_one_written_output_has(self):
        # Statements that name an output which this run does not write: the name is free for another.
        cases = {
            # statements: (whether the run simulates, the file written, what the LOG says of it)
            "NUD = yes": (["NUD = yes ;", "updated file DATA = Y.sl4 ;", "solution file = Y ;"], True, "Y.sl4",
                          "(Solution file is 'Y.sl4'.)"),
            "CVL file in a simulation": (["CVL file = Y ;", "SVI file = Y.cvl ;", "solution file = Y ;"], True,
                                         "Y.cvl", "Set/Variable Information file is"),
            "Solution file without simulation": (["solution file = Y ;", "SVI file = Y.sl4 ;"], False, "Y.sl4",
                                                 "Set/Variable Information file is"),
            "UDC file without simulation": (["UDC file = yes ;", "solution file = Y ;", "SVI file = Y.udc ;"],
                                            False, "Y.udc", "Set/Variable Information file is"),
        }
        for case, (statements, simulating, written, said) in cases.items():
            with self.subTest(case):
                example = ExampleRun(self)
                self.write(example, "free.cmf", statements, simulating)
                result = example.run("free.cmf")
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                self.assertNotIn("Will not create", result.stdout)
                self.assertIn(said, result.stdout)
                self.assertTrue((example.directory / written).is_file())

    def test_one_file_under_any_spelling(self):
        # The Solution file "Y.sl4" against another output named in another way.
        absolute = "{dir}/Y.sl4"
        cases = {
            # name of the second output: (extra statements, the name that the message gives)
            "./Y.sl4": ((), "Y.sl4"),
            absolute: ((), "Y.sl4"),
            "sub/../Y.sl4": ((), "Y.sl4"),
            "link/Y.sl4": ((), "Y.sl4"),
            "alias.sl4": ((), "Y.sl4"),  # a link to the Solution file of an earlier run
        }
        for spelling, (extra, shown) in cases.items():
            for kind in ("updated data", "SVI", "xfile named in it"):
                with self.subTest(spelling=spelling, kind=kind):
                    example = ExampleRun(self)
                    directory = example.directory
                    (directory / "sub").mkdir()
                    os.symlink(".", directory / "link")
                    (directory / "Y.sl4").write_bytes(b"an earlier result")
                    os.symlink("Y.sl4", directory / "alias.sl4")
                    before = example.files()
                    name = spelling.format(dir=directory)
                    other = KINDS[kind][2].format(t=name)
                    self.write(example, "spell.cmf", ["solution file = Y ;", other, *extra])
                    result = example.run("spell.cmf")
                    self.check_refused(example, result, shown,
                                       [("the Solution file", '"solution file = Y ;"'),
                                        (KINDS[kind][3], quoted(KINDS[kind][4].format(t=name)))])
                    if name != "Y.sl4":
                        self.assertIn(f", as '{name}'.", " ".join(result.stdout.split()))
                    self.assertEqual(example.files(), before | {"spell.cmf"})
                    self.assertEqual((directory / "Y.sl4").read_bytes(), b"an earlier result")

    def test_names_that_the_program_makes(self):
        # The suffix in another letter case, "<cmf>", the Solution file named after the Command file, and the
        # LOG named on the command line.
        log_and_slc = [("the LOG file", "the command line"),
                       ("the SLC file", """the Solution file's name ("solution file = Y ;")""")]
        cases = {
            "suffix in capitals": (["solution file = Y.SL4 ;", "SVI file = Y.sl4 ;"], (), "Y.sl4",
                                   [("the SVI file", '"SVI file = Y.sl4 ;"'),
                                    ("the Solution file", '"solution file = Y.SL4 ;"')]),
            "<cmf> in the name": (["solution file = Y ;", "SVI file = <cmf>.sl4 ;"], (), "Y.sl4",
                                  [("the SVI file", '"SVI file = <cmf>.sl4 ;"'),
                                   ("the Solution file", '"solution file = Y ;"')]),
            "Solution file named after the Command file": (
                ["updated file DATA = Y.udc ;", "UDC file = yes ;"], (), "Y.udc",
                [("the updated version of logical file 'DATA'", '"updated file DATA = Y.udc ;"'),
                 ("the UDC file", "the Solution file's name (the name of the Command file)")]),
            "LOG on the command line": (["solution file = Y ;"], ("-log", "Y.slc"), "Y.slc", log_and_slc),
            # The output has gone to the LOG alone, which the run does not keep: the terminal is shown why.
            "LOG alone on the command line": (["solution file = Y ;"], ("-lon", "Y.slc"), "Y.slc", log_and_slc),
            "LOG alone and silent": (["solution file = Y ;"], ("-los", "Y.slc"), "Y.slc", log_and_slc),
            "LOG of the Command file": (["solution file = Y ;", "log file = yes ;", "SVI file = Y.log ;"], (),
                                        "Y.log", [("the LOG file", '"log file = yes ;"'),
                                                  ("the SVI file", '"SVI file = Y.log ;"')]),
        }
        for case, (statements, options, shown, named) in cases.items():
            with self.subTest(case):
                example = ExampleRun(self)
                before = example.files()
                self.write(example, "Y.cmf", statements)
                result = example.run("Y.cmf", options)
                self.check_refused(example, result, shown, named)
                self.assertEqual(example.files(), before | {"Y.cmf"})

    def test_the_reported_cases_ran_to_exit_code_0(self):
        # The runs of the report: each ended with exit code 0 and one of its results lost.
        cases = {
            "Solution file and updated data": (["solution file = Y ;", "updated file DATA = Y.sl4 ;"], "Y.sl4"),
            "new file of the extra statements": (
                ["solution file = Y ;", 'xfile (new) out "Y.sl4" ;', 'xwrite VDGA to file out header "VDGA" ;'],
                "Y.sl4"),
            "Equations file and updated data": (["equations file = Z ;", "updated file DATA = Z.eq4 ;"], "Z.eq4"),
            "UDC file and updated data": (["UDC file = yes ;", "updated file DATA = Y.udc ;"], "Y.udc"),
        }
        for case, (statements, shown) in cases.items():
            with self.subTest(case):
                example = ExampleRun(self)
                self.write(example, "Y.cmf", statements)
                result = example.run("Y.cmf")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(f"%% Will not create the file '{shown}'", result.stdout)
                self.assertFalse((example.directory / shown).exists())


if __name__ == "__main__":
    unittest.main()
