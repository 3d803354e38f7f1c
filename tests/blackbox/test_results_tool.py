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
from equation_system import SolutionFile, names, pointer_list
from example_run import ExampleRun
from header_array import read_file

GOODS, REGIONS = 3, 2  # of the tiny database
GOOD_NAMES = ("good1", "transport1", "good2")
TOOL = REPOSITORY / "tools" / "solution_results.py"

SHOCKS = """
shock t_import_src("good1","region1","region2") = -1 ;
shock aoall = uniform 1 ;
shock pop = uniform 2 ;
subtotal t_import_src = tariff ;
subtotal aoall pop = technology and population ;
verbal description = A tariff cut with technical change and population growth ;
"""


WELFARE_PARTS = ["CNTalleffr", "CNTtotr", "ev_cgds_price", "ev_endowments", "ev_tech", "ev_population",
                 "ev_preferences"]


def subtotal_values(path):
    """Each subtotal column of a Solution file, by (variable, component), read straight from its headers."""
    headers = read_file(path)
    variables, sizes = names(headers["VARS"]), list(headers["VNCP"].values)
    count = len(names(headers["STDS"]))
    columns = []
    for group in range(1, count + 1):  # the headers 001S, 002S, ... each hold a group of columns
        if len(columns) < count:
            rows, width = headers[f"{group:03}S"].sizes
            columns += [headers[f"{group:03}S"].values[slot * rows:(slot + 1) * rows] for slot in range(width)]
    values = [{} for _ in range(count)]
    for name, components, start in zip(variables, pointer_list(headers, "CMND", sizes), headers["PCUM"].values):
        for offset, component in enumerate(components):
            for column in range(count):
                values[column][name, component] = columns[column][start - 1 + offset]
    return values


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

    def decomposition(self, *arguments):
        """The tool's decomposition tables as {(result, region): {column: value}}."""
        rows = self.rows(*arguments, "--decomposition", "welfare")
        heading = rows[0]
        self.assertEqual(heading, ["region", "result"] + WELFARE_PARTS + ["sum", "welfare_parts", "welfare"])
        return {(row[1], row[0]): dict(zip(heading[2:], map(float, row[2:]))) for row in rows[1:]}

    def assert_close(self, found, expected, what):
        self.assertAlmostEqual(found, expected, delta=1e-5 * max(1.0, abs(expected)), msg=what)

    def test_the_welfare_decomposition_adds_up_to_welfare(self):
        tables = self.decomposition("both.sl4")
        self.assertEqual([key for key in tables if key[0] == "total"], [("total", "region1"), ("total", "region2")])
        for values in tables.values():
            parts = sum(values[name] for name in WELFARE_PARTS)
            size = max(1.0, abs(parts))
            self.assertAlmostEqual(values["sum"], parts, delta=1e-4 * size)
            self.assertAlmostEqual(values["welfare_parts"], values["sum"], delta=1e-4 * size)
            self.assertAlmostEqual(values["welfare"], values["welfare_parts"], delta=1e-3 * size)
        self.assertNotEqual(tables["total", "region1"]["ev_population"], 0.0)

    def test_the_decomposition_of_each_subtotal_holds_the_values_of_the_file(self):
        tables = self.decomposition("both.sl4")
        columns = subtotal_values(self.directory / "both.sl4")
        descriptions = ["tariff", "technology and population"]
        self.assertEqual(sorted({result for result, _ in tables}), sorted(["total"] + descriptions))
        for region in (1, 2):
            for name in WELFARE_PARTS + ["welfare_parts", "welfare"]:
                found = tables["total", f"region{region}"][name]
                self.assert_close(found, self.solution.results.get((name, region), 0.0), (name, region))
                for description, column in zip(descriptions, columns):
                    self.assert_close(tables[description, f"region{region}"][name], column.get((name, region), 0.0),
                                      (description, name, region))
            # The tariff alone moves no population: its part of ev_population is nought, the other's is not.
            self.assertEqual(tables["tariff", f"region{region}"]["ev_population"], 0.0)
            self.assertNotEqual(tables["technology and population", f"region{region}"]["ev_population"], 0.0)
            total = tables["total", f"region{region}"]["welfare"]
            self.assertAlmostEqual(sum(tables[d, f"region{region}"]["welfare"] for d in descriptions), total,
                                   delta=1e-4 * max(1.0, abs(total)))

    def test_the_decomposition_of_two_files_and_of_their_difference(self):
        tables = self.decomposition("both.sl4", "--compare", "tariff_cut.sl4")
        self.assertEqual(sorted({result for result, _ in tables}), ["both.sl4", "difference", "tariff_cut.sl4"])
        other = SolutionFile(self.directory / "tariff_cut.sl4")
        for region in (1, 2):
            for name in WELFARE_PARTS + ["welfare"]:
                a = self.solution.results.get((name, region), 0.0)
                b = other.results.get((name, region), 0.0)
                self.assert_close(tables["both.sl4", f"region{region}"][name], a, name)
                self.assert_close(tables["tariff_cut.sl4", f"region{region}"][name], b, name)
                self.assert_close(tables["difference", f"region{region}"][name], b - a, name)
            self.assertNotEqual(tables["difference", f"region{region}"]["welfare"], 0.0)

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
        self.assertGreaterEqual(height, 400)
        self.assertFalse(list(self.directory.glob("qxs.png?*")))

    def test_the_chart_of_a_route_with_its_subtotals(self):
        sys.path.insert(0, str(TOOL.parent))
        import solution_results
        from solution_file import Solution

        solution = Solution(self.directory / "both.sl4")
        figure = solution_results.chart_figure(solution, [solution.variable("qxs"), solution.variable("welfare")])
        self.addCleanup(solution_results.pyplot_module().close, figure)
        routes, welfare = figure.axes
        # Sorted by size, the largest increase at the top; each label names the good, the source and the
        # destination.
        expected = sorted(((self.solution.results["qxs", 1 + i + GOODS * (r + REGIONS * s)],
                            f"{GOOD_NAMES[i]} from region{r + 1} to region{s + 1}")
                           for i in range(GOODS) for r in range(REGIONS) for s in range(REGIONS)), reverse=True)
        labels = [label.get_text() for label in routes.get_yticklabels()]
        self.assertEqual(labels, [label for _, label in expected])
        self.assertTrue(routes.yaxis_inverted())
        self.assertEqual(routes.get_ylabel(), "GOODS from source to destination (REGIONS)")
        self.assertEqual(routes.get_xlabel(), "percentage change (%)")
        self.assertEqual(welfare.get_xlabel(), "change (value units of the data)")
        self.assertIn("qxs: Bilateral exports", routes.get_title())
        self.assertIn("sorted by size", routes.get_title())
        self.assertIn("A tariff cut with technical change and population growth", figure._suptitle.get_text())
        self.assertEqual([text.get_text() for text in routes.get_legend().get_texts()],
                         ["total", "tariff", "technology and population"])
        # One group of bars per component: the total and the two subtotals, as the file holds them.
        totals, tariff, technology = routes.containers
        self.assertEqual(len(totals), GOODS * REGIONS * REGIONS)
        columns = subtotal_values(self.directory / "both.sl4")
        for row, (value, _) in enumerate(expected):
            self.assertAlmostEqual(totals[row].get_width(), value, places=5)
            self.assertAlmostEqual(tariff[row].get_width() + technology[row].get_width(), value,
                                   delta=1e-4 * max(1.0, abs(value)))
            self.assertGreater(tariff[row].get_y(), totals[row].get_y())
        widths = sorted(bar.get_width() for bar in tariff)
        self.assertEqual(widths, sorted(value for (name, _), value in columns[0].items() if name == "qxs"))

    def test_faults_are_one_line(self):
        cases = [(("missing.sl4", "qxs"), "no Solution file missing.sl4"),
                 (("both.sl4", "nonesuch"), "nonesuch is not a variable"),
                 (("both.cmf", "qxs"), "cannot be read as a Solution file"),
                 (("both.sl4", "--decomposition", "gdp"), "no decomposition of gdp"),
                 (("both.sl4", "--decomposition", "welfare", "--chart", "x.png"), "--chart draws variables")]
        for arguments, text in cases:
            with self.subTest(text):
                result = tool(self.directory, *arguments)
                self.assertEqual(result.returncode, 1)
                self.assertIn(text, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)


if __name__ == "__main__":
    unittest.main()
