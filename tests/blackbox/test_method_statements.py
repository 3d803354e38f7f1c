"""The method and steps statements of a Command file, as a user sees them: Johansen's method reads no steps, and a
"steps =" statement is shown marked only for the errors that concern its numbers as a whole."""

import re
import unittest

from database_files import REPOSITORY
from example_run import ExampleRun


class MethodStatements(unittest.TestCase):
    def run_tariff_cut(self, example, name, replacements):
        text = (example.directory / "tariff_cut.cmf").read_text()
        for old, new in replacements.items():
            self.assertIn(old, text)
            text = text.replace(old, new)
        (example.directory / name).write_text(text)
        return example.run(name)

    def test_johansen_leaves_the_steps_statement_unread(self):
        example = ExampleRun(self)
        result = self.run_tariff_cut(example, "johansen.cmf", {"method = gragg ;": "method = johansen ;"})
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn("(Using Johansen's method.)", result.stdout)
        self.assertIn("[Solution method is euler. Steps = 1.]", result.stdout)
        self.assertFalse("%%WARNING" in result.stdout, result.stdout[-3000:])
        self.assertIsNone(re.search(r"There were +\d+ warnings", result.stdout), result.stdout[-3000:])
        # The page says that the steps go without a word, in the program's own words.
        page = " ".join((REPOSITORY / "docs" / "command_file.md").read_text().split())
        self.assertIn('with `method = johansen ;` a `steps` statement (such as `steps = 2 4 6 ;`) and a `subintervals` '
                      'statement are not read, without a word, and the LOG says only "(Using Johansen\'s method.)"', page)

    def test_which_errors_of_the_steps_statement_show_it_marked(self):
        cases = {
            "steps = 2 x ;": ("(E-integer steps expected)", False),
            "steps = 2 4 6 8 ;": ("(E-Too many solutions requested)", True),
            "steps = 2 4 5 ;": ("(E-Step numbers inconsistent)", True),
        }
        example = ExampleRun(self)
        for number, (statement, (status, marked)) in enumerate(cases.items()):
            with self.subTest(statement):
                result = self.run_tariff_cut(example, f"steps{number}.cmf", {"steps = 2 4 6 ;": statement})
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(status, result.stdout)
                self.assertEqual("Semantic error in Command file statement" in result.stdout, marked,
                                 result.stdout[-3000:])


if __name__ == "__main__":
    unittest.main()
