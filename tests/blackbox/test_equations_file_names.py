"""The name of a new Equations file, as a user gives it in a Command file: the work file of the equations is named
from it less its suffix, so a name that is nothing but the suffix stops the run before anything is written."""

import unittest

from example_run import ExampleRun


class EquationsFileNames(unittest.TestCase):
    def test_a_name_that_is_only_the_suffix_stops_the_run(self):
        cases = {
            # statement: (exit code, status or message in the output, Equations file left)
            "equations file = .eq4 ;": (4, "(E-EWK length error)", None),
            "equations file = e ;": (0, "(New Equations file is 'e.eq4'.)", "e.eq4"),
        }
        for number, (statement, (code, shown, left)) in enumerate(cases.items()):
            with self.subTest(statement):
                example = ExampleRun(self)
                text = (example.directory / "save_equations.cmf").read_text()
                for old, new in {"equations file = base ;": statement, "save LU file base ;": ""}.items():
                    self.assertIn(old, text)
                    text = text.replace(old, new)
                (example.directory / f"names{number}.cmf").write_text(text)
                result = example.run(f"names{number}.cmf")
                self.assertEqual(result.returncode, code, result.stdout[-3000:])
                self.assertIn(shown, result.stdout)
                equations_files = sorted(name for name in example.files() if name.endswith(".eq4"))
                self.assertEqual(equations_files, [left] if left else [], result.stdout[-3000:])
                if not left:
                    self.assertIn("internal program error", result.stdout)
                    self.assertNotIn("(Writing the Equations file.)", result.stdout)


if __name__ == "__main__":
    unittest.main()
