"""Debug option 193 lists the shocked components on the Extrapolation Accuracy file too, and counts them nowhere."""

import unittest

from example_run import ExampleRun


class ShockedComponentsListed(unittest.TestCase):
    def report(self, statements):
        example = ExampleRun(self, "tiny")
        command_file = example.directory / "sim.cmf"
        command_file.write_text((example.directory / "tariff_cut.cmf").read_text()
                                + "extrapolation accuracy file = yes ;\n" + statements)
        result = example.run(command_file.name)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        # Without the comment lines at the top, which tell when the file was written.
        return [line for line in (example.directory / "sim.xac").read_text().splitlines()
                if not line.startswith(" !")]

    def test_the_shock_is_listed_with_its_solutions_and_nothing_else_changes(self):
        plain = self.report("")
        listed = self.report("debug options = 193 ;\n")
        heading = "  -->  Variable t_import_src(GOODS,REGIONS,REGIONS) Bilateral import tax"
        self.assertNotIn(heading, plain)
        at = listed.index(heading)
        self.assertEqual(listed[at + 1], ' t_import_src(good1,region1,region2)')
        # The three solutions and the extrapolated value are the shock of -1.
        self.assertEqual(listed[at + 2].split()[:4], ["-1.00000"] * 4)
        # The rest of the file, the summary of the XAC-retained components with it, is as without the option.
        self.assertTrue(any("results are judged accurate to" in line for line in plain))
        self.assertEqual(listed[at - 1], "")
        self.assertEqual(listed[:at - 1] + listed[at + 3:], plain)


if __name__ == "__main__":
    unittest.main()
