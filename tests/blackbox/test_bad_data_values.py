"""Data that no run can use soundly is the user's error, named, and never passes as a good run."""

import unittest

from example_run import ExampleRun
from header_array import read_file, write_file


class BadDataValues(unittest.TestCase):
    def test_a_value_that_is_not_a_finite_number(self):
        for file, header, position in (("data.har", "VDFA", 3), ("parameters.har", "SHOM", 0)):
            for value, wording in ((float("nan"), "is not a number (NaN)"), (float("inf"), "is infinite"),
                                   (float("-inf"), "is infinite")):
                with self.subTest(file=file, value=value):
                    example = ExampleRun(self)
                    with example.editing(file) as headers:
                        headers[header].values[position] = value
                    result = example.run()
                    self.assertEqual(result.returncode, 1, result.stdout[-2000:])
                    self.assertRegex(result.stdout, rf"%% The value of \w+(\(\S+\))? read from header '{header}'\n"
                                                    rf"\s+of the file '{file}' {wording.replace('(', '.').replace(')', '.')}")
                    self.assertIn("(E-Value read is not a finite number)", result.stdout)
                    self.assertNotIn("coefficients.cvl", example.files())

    def test_a_header_that_occurs_twice(self):
        example = ExampleRun(self)
        path = example.directory / "parameters.har"
        headers = list(read_file(path).values())
        write_file(path, headers + [headers[1]])
        result = example.run()
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"%% The header '{headers[1].name}' occurs 2 times (at positions 2 and {len(headers) + 1})\n"
                      "    on the file 'parameters.har'.", result.stdout)
        self.assertIn("(E-Header repeated on input file)", result.stdout)


if __name__ == "__main__":
    unittest.main()
