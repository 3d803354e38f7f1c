"""No file that a run creates takes the place of one of its data files."""

import unittest

from example_run import ExampleRun

MORE_OUTPUT = """
extrapolation accuracy file = yes ; UDC file = yes ; AVC file = yes ;
automatic accuracy = yes ; equations file = <cmf> ;
"""

# What each example appends to its own name for the files that it creates.
ENDINGS = {
    "coefficients": ".log .cvl .rdt -assert-arith-fail.har",
    "tariff_cut": ".sl4 .slc .udc .avc .xac .eq4 .ewk .e2k .dwk .swk .pwk .iwk .aal",
}


class InputIsKept(unittest.TestCase):
    def check(self, root, name, through_link):
        example = ExampleRun(self)
        parameters = example.directory / "parameters.har"
        contents = parameters.read_bytes()
        at_risk = parameters.rename(example.directory / name)
        command_file = example.directory / f"{root}.cmf"
        statements = command_file.read_text() + (MORE_OUTPUT if root == "tariff_cut" else "")
        if through_link:
            parameters.symlink_to(name)
        else:
            statements = statements.replace(parameters.name, name)
        command_file.write_text(statements)

        result = example.run(command_file.name)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"Will not create the file '{name}'", result.stdout)
        self.assertEqual(at_risk.read_bytes(), contents)

    def test_a_data_file_with_the_name_of_an_output_or_work_file(self):
        for root, endings in ENDINGS.items():
            for ending in endings.split():
                for through_link in (False, True):
                    with self.subTest(root + ending, through_link=through_link):
                        self.check(root, root + ending, through_link)

    def test_a_display_file_named_like_a_data_file(self):
        # The check of the Display file's name against the data files names the clashing one; a name that
        # reaches the data file by another path is refused by the opener.
        for name, said in (("data.har", "The name of the original file with logical name 'DATA'"),
                           ("./data.har", "Will not create the file './data.har'")):
            with self.subTest(name):
                example = ExampleRun(self)
                contents = (example.directory / "data.har").read_bytes()
                command_file = example.directory / "coefficients.cmf"
                command_file.write_text(command_file.read_text() + f"display file = {name} ;\nxdisplay VDGA ;\n")
                result = example.run(command_file.name)
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(said, result.stdout)
                if name == "data.har":
                    self.assertIn("must be different from the name 'data.har' of the Display file.", result.stdout)
                    self.assertIn("(E-Display file is same as for another file)", result.stdout)
                self.assertEqual((example.directory / "data.har").read_bytes(), contents)
