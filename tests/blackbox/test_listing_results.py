"""The demonstration's listing of a result: each value beside the elements it belongs to."""

import subprocess
import sys
import unittest

from database_files import REPOSITORY
from example_run import ExampleRun
from header_array import read_file


class ListingResults(unittest.TestCase):
    def listing(self, directory, file, header):
        return subprocess.run([sys.executable, "-B", "-m", "header_array", file, header], cwd=directory,
                              env={"PYTHONPATH": str(REPOSITORY / "tools")}, capture_output=True, text=True,
                              check=True).stdout.splitlines()

    def test_gdp_by_region_comes_with_the_names_of_the_regions(self):
        example = ExampleRun(self, "small")
        self.assertEqual(example.run().returncode, 0)
        gdp = read_file(example.directory / "coefficients.cvl")["0132"]
        lines = self.listing(example.directory, "coefficients.cvl", "0132")
        self.assertTrue(lines[0].startswith("0132 RE"), lines)
        regions = gdp.dimensions[0].elements
        self.assertEqual(len(lines), 1 + len(regions))
        for line, region, value in zip(lines[1:], regions, gdp.values):
            self.assertEqual(line.split(), [f'GDP("{region}")', str(value)])

    def test_the_first_index_varies_fastest_and_unlabelled_headers_list_bare_values(self):
        example = ExampleRun(self)
        data = read_file(example.directory / "data.har")["VDFA"]
        lines = self.listing(example.directory, "data.har", "VDFA")[1:]
        first, second = (dimension.elements for dimension in data.dimensions[:2])
        self.assertEqual(lines[1].split()[0], f'VDFA("{first[1]}","{second[0]}","{data.dimensions[2].elements[0]}")')
        self.assertEqual(lines[len(first)].split()[0],
                         f'VDFA("{first[0]}","{second[1]}","{data.dimensions[2].elements[0]}")')
        sets = self.listing(example.directory, "sets.har", "REGS")[1:]
        self.assertEqual(sets, [name for name in read_file(example.directory / "sets.har")["REGS"].values])


if __name__ == "__main__":
    unittest.main()
