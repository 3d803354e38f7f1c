"""A new Equations file is complete once the equations of the first step are written. A run that fails after
that still keeps it under its name, as the run says at its end, while its unfinished results go."""

import unittest

from example_run import ExampleRun
from header_array import read_file


class EquationsFileOfAFailedRun(unittest.TestCase):
    def test_a_run_that_fails_in_its_update_keeps_its_equations_file(self):
        example = ExampleRun(self)
        text = (example.directory / "save_equations.cmf").read_text()
        edits = {
            "save LU file base ;": "",
            # A tariff power below zero after the step, which the range test of updated values refuses.
            '= -1 ;': "= -300 ;\nrange test updated values = updated ;",
        }
        for old, new in edits.items():
            self.assertIn(old, text)
            text = text.replace(old, new)
        (example.directory / "failing.cmf").write_text(text)
        (example.directory / "base.eq4").write_text("the file of an earlier run")

        result = example.run("failing.cmf")
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("(E-Updated value out of range)", result.stdout)
        self.assertIn("(Writing the Equations file.)", result.stdout)
        ending = result.stdout[result.stdout.index("(E-Updated value out of range)"):]
        self.assertIn("(New Equations file is 'base.eq4'.)", ending)

        files = example.files()
        self.assertNotIn("base.sl4", files)
        self.assertEqual([name for name in files if "incomplete" in name], [])
        self.assertNotEqual((example.directory / "base.eq4").read_bytes(), b"the file of an earlier run")
        headers = read_file(example.directory / "base.eq4")
        self.assertIn("XXPG", headers)
        self.assertIn("XXCS", headers)


if __name__ == "__main__":
    unittest.main()
