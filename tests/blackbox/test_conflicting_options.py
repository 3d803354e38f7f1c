"""Options that cannot go together stop the run as soon as its set-up can see that they conflict: with the reason
and its status, before anything is computed, leaving nothing but its LOG files behind and the files it started
from as they were."""

import unittest

from example_run import ExampleRun

STEPS = "method = gragg ;\nsteps = 2 4 6 ;\n"
AVC = "Can only write AVC file if producing both SLC and UDC files."
UDC = "Cannot write UDC file since you are not writing updated data."
OLD = "E-Subtotals and reusing old Eq file not compatible"

# What the run is asked: the statements that take the place of its method and steps, those added after them, its
# command-line options, and whether it starts from the Equations file of an earlier run; then the status and the
# message that refuse it (None: the status says all).
CASES = [
    ("an AVC file without an SLC file", None, ["AVC file = yes ;", "UDC file = yes ;", "slc file = no ;"], (),
     False, "E-AVC/SLC/UDC problem", AVC),
    ("an AVC file without an SLC file, the UDC file from the command line", None,
     ["AVC file = yes ;", "slc file = no ;"], ("-udc",), False, "E-AVC/SLC/UDC problem", AVC),
    ("an AVC file without a UDC file", None, ["AVC file = yes ;"], (), False, "E-AVC/SLC/UDC problem", AVC),
    ("a UDC file without updated data", None, ["UDC file = yes ;", "NUD = yes ;"], (), False,
     "E-Must do updated data for UDC file", UDC),
    ("an AVC and a UDC file without updated data", None, ["AVC file = yes ;", "NUD = yes ;"], ("-udc",), False,
     "E-Must do updated data for UDC file", UDC),
    ("automatic accuracy by Johansen's method", ["method = johansen ;"], ["automatic accuracy = yes ;"], (),
     False, "E-Johansen and auto accuracy inconsistent", "Automatic accuracy cannot be used with Johansen's method"),
    ("automatic accuracy without updated data", None, ["automatic accuracy = yes ;", "NUD = yes ;"], (), False,
     "E-Aut acc and NUD incompatible", "Automatic accuracy cannot be used when not doing final updates."),
    ("automatic accuracy with Newton corrections", None, ["automatic accuracy = yes ;", "NWT = yes ;"], (),
     False, "E-Aut acc and Newton incompatible", "Automatic accuracy cannot be used with Newton's method."),
    ("automatic accuracy with the separate calculations' results", None,
     ["automatic accuracy = yes ;", "SSL = all ;"], (), False, "E-Aut acc and SUP,SSL incompatible",
     "Automatic accuracy cannot be used when SUP or SSL are selected."),
    ("the separate calculations' updated data over two subintervals", None, ["subintervals = 2 ;", "SUP = last ;"],
     (), False, "E-SSL/SUP incompatible with more than one subinterval", "Options SSL and SUP are not"),
    ("Newton's method with three calculations", ["method = newton ;", "steps = 2 4 6 ;"], [], (), False,
     "E-Newton's method and nmstsl > 1", "For Newton's method, only one number  after steps is allowed, not 3."),
    ("Newton's method and Newton corrections", ["method = newton ;", "steps = 2 ;"], ["NWT = yes ;"], (), False,
     "E-NWT not needed with method=newton", 'NWT option can not be used with "method = newton" statement.'),
    ("sharing memory and not", None, ["share_memory = yes ;", "share_memory = no ;"], (), False,
     "E-Problem with share_memory statements",
     'Statements "share_memory yes ;" and "share_memory no ;" not both allowed.'),
    ("sharing memory while saving an Equations file", None, ["share_memory = yes ;", "equations file = new ;"],
     (), False, "E-Sharing memory. Do sim or save Eq file (not both)",
     "When sharing memory, cannot save an Equations file"),
    ("the transpose factorised with MA28", None, ["M28 = yes ;", "LU decompose transpose = yes ;"], (), False,
     "E-Cannot LU decomp tranpose if using MA28", "You cannot LU decompose the tranpose of the LHS Matrix"),
    ("an old Equations file and sharing memory", None, ["share_memory = yes ;"], (), True,
     "E-Sharing memory not compatible with old EQ,BCV files",
     "Cannot share memory when use existing Eq and BCV files."),
    ("an old Equations file and subtotals", None, ["subtotal aoreg = technical progress ;"], (), True, OLD, None),
    ("an old Equations file and servants", ["method = gragg ;", "steps = 2 4 6 ;"], ["servants = 1 ;"], (), True,
     "E-Cannot be a master since are using existing EQ/BCV files", None),
    ("an old Equations file whose SLC file the run would write", None, ["solution file = base ;"], (), True,
     "E-Old/new SLC name clash", "You are using an old SLC file which has the same name"),
    # The LU file is taken with the closure, at the start of the first pass: the refusal comes there.
    ("an old LU file made by the other package", None, ["M28 = yes ;"], (), True,
     "E-LU from MA48 but asked to use MA28", 'Old LU file comes from MA48. So please remove'),
]
# The refusals that come with the closure, once it has taken the file that conflicts with an option.
AT_THE_CLOSURE = {"E-LU from MA48 but asked to use MA28"}


def command_file(example, method, statements, old_equations):
    """The tariff cut, or the run from the Equations file of the save-equations example, as the case asks."""
    if old_equations:
        text = (example.directory / "reuse_equations.cmf").read_text()
        steps = "method = johansen ;\n"
    else:
        text = (example.directory / "tariff_cut.cmf").read_text()
        steps = STEPS
    if steps not in text:
        raise AssertionError(f"the example no longer has the statements {steps!r} that the cases replace")
    if method is not None:
        text = text.replace(steps, "".join(f"{line}\n" for line in method))
    return text + "".join(f"{line}\n" for line in statements)


class ConflictingOptions(unittest.TestCase):
    def test_each_conflict_stops_the_run_at_its_set_up(self):
        for what, method, statements, options, old_equations, status, message in CASES:
            with self.subTest(what):
                example = ExampleRun(self)
                if old_equations:
                    saved = example.run("save_equations.cmf")
                    self.assertEqual(saved.returncode, 0, saved.stdout[-3000:])
                before = {name: (example.directory / name).read_bytes() for name in example.files()}
                (example.directory / "case.cmf").write_text(command_file(example, method, statements,
                                                                         old_equations))
                result = example.run("case.cmf", options)
                output = result.stdout
                self.assertEqual(result.returncode, 1, output[-3000:])
                self.assertIn(f"({status})", output)
                if message is not None:
                    self.assertIn(message, output)
                if status in AT_THE_CLOSURE:
                    refused = output.index(f"({status})")
                    self.assertLess(output.index("CHOICE OF ECONOMIC ENVIRONMENT"), refused)
                    self.assertNotIn("SHOCKS", output[:refused])
                    self.assertNotIn("(Writing the Solution Coefficients (SLC) file.)", output)
                else:
                    self.assertNotIn("Beginning the preliminary pass", output)
                    self.assertNotIn("Beginning pass number", output)
                # Automatic accuracy's own log, once opened, stays as the LOG does.
                left = example.files() - before.keys() - {"case.cmf"}
                self.assertIn("case.log", left)
                self.assertLessEqual(left, {"case.log", "case.aal"})
                for name, contents in before.items():
                    self.assertEqual((example.directory / name).read_bytes(), contents, name)

    def test_an_lu_file_made_by_ma28_asks_an_ma48_run_for_the_option(self):
        # The reverse of the table's case: the file comes from MA28, the run uses MA48.
        example = ExampleRun(self)
        saving = (example.directory / "save_equations.cmf").read_text() + "M28 = yes ;\n"
        (example.directory / "save28.cmf").write_text(saving.replace("= base ;", "= base28 ;").replace(
            "save LU file base ;", "save LU file base28 ;"))
        saved = example.run("save28.cmf")
        self.assertEqual(saved.returncode, 0, saved.stdout[-3000:])
        text = (example.directory / "reuse_equations.cmf").read_text()
        (example.directory / "case.cmf").write_text(text.replace(" base ;", " base28 ;"))
        result = example.run("case.cmf")
        output = result.stdout
        self.assertEqual(result.returncode, 1, output[-3000:])
        self.assertIn("Old LU file comes from MA28. So please add", output)
        self.assertIn('"M28 = yes ;" to your Command file and rerun this.', output)
        self.assertIn("(E-LU from MA28 but asked to use MA48)", output)
        self.assertNotIn("SHOCKS", output[: output.index("(E-LU from MA28 but asked to use MA48)")])

    def test_the_files_of_a_refused_pair_are_produced_when_they_can_be(self):
        # The AVC file with both the SLC and the UDC file, and the updated data: the refusals are of the pairs alone.
        example = ExampleRun(self)
        (example.directory / "case.cmf").write_text(command_file(example, None, ["AVC file = yes ;",
                                                                                 "UDC file = yes ;"], False))
        result = example.run("case.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertTrue({"case.sl4", "case.slc", "case.udc", "case.avc"} <= example.files())
        self.assertEqual(sorted(name for name in example.files() if "suifil" in name), [])


if __name__ == "__main__":
    unittest.main()
