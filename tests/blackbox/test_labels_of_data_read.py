"""The labels stored with the data the model reads, checked against the model's sets as the Command file asks."""

import unittest

from example_run import ExampleRun
from header_array import Dimension


class LabelsOfDataRead(unittest.TestCase):
    def run_with(self, edit, statements):
        example = ExampleRun(self)
        with example.editing("data.har") as headers:
            edit(headers)
        text = (example.directory / "coefficients.cmf").read_text().replace("check-on-read all = yes ;\n", "")
        (example.directory / "labels.cmf").write_text(text + statements)
        return example.run("labels.cmf")

    def test_an_argument_fixed_at_one_element_is_named_by_that_element(self):
        # VST ranges over MARGINS, of one element in the tiny database: on the file its first argument is fixed at
        # that element. Unless the check is exact, an argument of one element does not count.
        def fix_margin(headers):
            margins = headers["VST"].dimensions[0]
            headers["VST"].dimensions[0] = Dimension(margins.set_name, margins.elements[:1], fixed_position=1)

        margin = "transport1"
        cases = (("", 0, None),
                 ("check-on-read exact = yes ;\n", 1,
                  f"%% Found element '{margin}' at argument 1 on file but\n   expected set 'MARGINS'."),
                 ("check-on-read exact = yes ;\ncheck-on-read elements = warn ;\n", 0,
                  "(%%WARNING. Set/Element info mismatch reading from header 'VST')"))
        for statements, code, said in cases:
            with self.subTest(statements=statements):
                result = self.run_with(fix_margin, statements)
                self.assertEqual(result.returncode, code, result.stdout[-3000:])
                if said:
                    self.assertIn(said, result.stdout)
                if code:
                    self.assertIn("(Set/Element information mismatch reading from header 'VST')", result.stdout)
                    self.assertIn("(E:Check-on-read fatal error)", result.stdout)


if __name__ == "__main__":
    unittest.main()
