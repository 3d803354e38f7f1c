"""tools/solution_results.py on Solution files that the finished program wrote: its values against those read
straight from the file, subtotal columns, the marks of shocks and exogenous components, CSV, two files side by
side, the welfare decomposition, the chart and its one-line errors."""

import csv
import io
import struct
import subprocess
import sys
import unittest

from database_files import REPOSITORY
from equation_system import SolutionFile
from example_run import ExampleRun

GOODS, REGIONS = 3, 2  # of the tiny database
TOOL = REPOSITORY / "tools" / "solution_results.py"

SHOCKS = """
shock t_import_src("good1","region1","region2") = -1 ;
shock aoall = uniform 1 ;
shock pop = uniform 2 ;
subtotal t_import_src = tariff ;
subtotal aoall pop = technology and population ;
verbal description = A tariff cut with technical change and population growth ;
"""


def tool(directory, *arguments):
    return subprocess.run([sys.executable, "-B", TOOL, *map(str, arguments)], cwd=directory, capture_output=True,
                          text=True, timeout=120)


class ResultsTool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.example = ExampleRun(cls)
        cmf = (cls.example.directory / "tariff_cut.cmf").read_text()
        base, _, _ = cmf.partition("shock t_import_src")
        (cls.example.directory / "both.cmf").write_text(base + SHOCKS)
        for command_file in ("both.cmf", "tariff_cut.cmf"):
            result = cls.example.run(command_file)
            assert result.returncode == 0, result.stdout[-3000:]
        cls.directory = cls.example.directory
        cls.solution = SolutionFile(cls.directory / "both.sl4")

    @classmethod
    def enterContext(cls, context):
        return cls.enterClassContext(context)

    def rows(self, *arguments):
        result = tool(self.directory, *arguments, "--csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        return list(csv.reader(io.StringIO(result.stdout)))

    def test_csv_values_subtotals_and_marks(self):
        rows = self.rows("both.sl4", "qxs", "t_import_src", "aoall")
        self.assertEqual(rows[0], ["variable", "component", "kind", "status", "total", "tariff",
                                   "technology and population"])
        by_component = {row[1]: row for row in rows[1:]}
        qxs = by_component['qxs(good1,region1,region2)']
        self.assertEqual(qxs[2], "percentage change")
        total, tariff, technology = map(float, qxs[4:7])
        # The tiny database has 3 goods and 2 regions; the first argument varies fastest.
        expected = self.solution.results["qxs", 1 + 0 + GOODS * (0 + REGIONS * 1)]
        self.assertAlmostEqual(total, expected, delta=abs(expected) * 1e-5)
        # The two subtotals cover every shock, so they add up to the total.
        self.assertAlmostEqual(tariff + technology, total, delta=abs(total) * 1e-4 + 1e-6)
        self.assertNotEqual(tariff, 0.0)
        self.assertEqual(by_component['t_import_src(good1,region1,region2)'][3:5], ["shock", "-1"])
        self.assertEqual(by_component['t_import_src(good2,region1,region2)'][3:5], ["exogenous", "0"])
        self.assertEqual({row[3:5][0] for row in rows if row[0] == "aoall"}, {"shock"})
        self.assertEqual(len([row for row in rows if row[0] == "qxs"]), GOODS * REGIONS * REGIONS)

    def test_the_welfare_decomposition_adds_up_to_welfare(self):
        rows = self.rows("both.sl4", "--decomposition", "welfare")
        heading, regions = rows[0], rows[1:]
        self.assertEqual(heading[0], "region")
        self.assertEqual([row[0] for row in regions], ["region1", "region2"])
        for row in regions:
            values = dict(zip(heading[1:], map(float, row[1:])))
            parts = sum(values[name] for name in heading[1:-3])
            self.assertAlmostEqual(values["sum"], parts, delta=1e-4 * abs(parts))
            self.assertAlmostEqual(values["welfare_parts"], values["sum"], delta=1e-4 * abs(parts))
            self.assertAlmostEqual(values["welfare"], values["welfare_parts"], delta=1e-3 * abs(parts))
            self.assertNotEqual(values["ev_population"], 0.0)

    def test_two_files_side_by_side(self):
        rows = self.rows("both.sl4", "--compare", "tariff_cut.sl4", "gdp_volume")
        self.assertEqual(rows[0][4:], ["both.sl4", "tariff_cut.sl4", "difference"])
        for row in rows[1:]:
            a, b, difference = map(float, row[4:7])
            self.assertAlmostEqual(difference, b - a, delta=1e-5 * max(abs(a), abs(b)))
            self.assertGreater(abs(difference), 0.1)  # population growth moves real GDP

    def test_small_changes_keep_their_figures(self):
        result = tool(self.directory, "tariff_cut.sl4", "qxs")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("qxs: Bilateral exports (percentage change)", result.stdout)
        self.assertNotRegex(result.stdout, r"\s-?0\.0000\d\s")
        self.assertRegex(result.stdout, r"\d\.\d{5}")

    def test_the_chart_is_a_png_of_a_sensible_size(self):
        chart = self.directory / "qxs.png"
        result = tool(self.directory, "both.sl4", "qxs", "--chart", chart)
        self.assertEqual(result.returncode, 0, result.stderr)
        data = chart.read_bytes()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", data[16:24])
        self.assertGreaterEqual(width, 600)
        self.assertGreaterEqual(height, 300)

    def test_faults_are_one_line(self):
        cases = [(("missing.sl4", "qxs"), "no Solution file missing.sl4"),
                 (("both.sl4", "nonesuch"), "nonesuch is not a variable"),
                 (("both.cmf", "qxs"), "cannot be read as a Solution file"),
                 (("both.sl4", "--decomposition", "gdp"), "no decomposition of gdp"),
                 (("both.sl4", "qxs", "pm", "--chart", "x.png"), "--chart draws one variable")]
        for arguments, text in cases:
            with self.subTest(text):
                result = tool(self.directory, *arguments)
                self.assertEqual(result.returncode, 1)
                self.assertIn(text, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)


if __name__ == "__main__":
    unittest.main()
