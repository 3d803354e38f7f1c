"""tools/solution_results.py on Solution files that the finished program wrote: its values against those read
straight from the file, subtotal columns, the marks of shocks and exogenous components, CSV, two files side by
side, the welfare decomposition, the chart and its one-line errors."""

import csv
import io
import re
import struct
import subprocess
import sys
import unittest
from html import unescape

from database_files import REPOSITORY
from equation_system import SolutionFile, names, pointer_list
from example_run import ExampleRun
from header_array import read_file
from time_limits import RUN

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

# The tariff cut again, keeping the results of welfare and its decomposition alone, under a description whose
# lines are as long as the program keeps them.
KEPT = """
shock t_import_src("good1","region1","region2") = -1 ;
cumulatively-retained endogenous welfare welfare_parts CNTalleffr CNTtotr ev_cgds_price ev_endowments ev_tech
  ev_population ev_preferences ;
verbal description = Region 2 cuts its tariff on good 1 from region 1 by one percent of the power
 of the tariff, under the standard closure of the model, by Gragg's method with 2, 4 and 6 steps
and a third line that goes on to say what the modeller wanted to learn from the run at length ;
"""

# The tariff cut with the results of the three calculations beside the extrapolated ones.
SEPARATE = """
shock t_import_src("good1","region1","region2") = -1 ;
SSL = all ;
verbal description = The tariff cut with the separate calculations ;
"""


TARIFF_CUT = "Region 2 cuts its tariff on good 1 from region 1"  # the description of tariff_cut.cmf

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


def single(value):
    """A value rounded to single precision, as the Solution file holds it."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def svg_texts(test, directory, *arguments):
    """The texts of the chart that the tool draws as SVG, a text of several lines as one line."""
    chart = directory / "chart.svg"
    chart.unlink(missing_ok=True)
    result = tool(directory, *arguments, "--chart", chart)
    test.assertEqual(result.returncode, 0, result.stderr)
    groups = re.findall(r'<g id="text_\d+">(.*?)</g>', chart.read_text(), re.S)
    return [" ".join(unescape(line) for line in re.findall(r"<text[^>]*>([^<]*)</text>", group)) for group in groups]


def tool_package():
    """The tool's package, to draw its figures in this process."""
    sys.path.insert(0, str(TOOL.parent))
    import solution_results
    return solution_results


def chart_of(test, solution, *words, **options):
    """The figure of the chart of one Solution file that the words ask for, closed after the test."""
    solution_results = tool_package()
    selections = [solution_results.select(solution, word) for word in words]
    figure = solution_results.chart_figure([solution], solution_results.simulation_names([solution]), selections,
                                           **options)
    test.addCleanup(solution_results.pyplot_module().close, figure)
    return figure


def pages_of(test, solution, *words, **options):
    """The figures of the pages of a chart of one Solution file, closed after the test."""
    solution_results = tool_package()
    selections = [solution_results.select(solution, word) for word in words]
    figures = solution_results.chart_figures([solution], solution_results.simulation_names([solution]), selections,
                                             **options)
    for figure in figures:
        test.addCleanup(solution_results.pyplot_module().close, figure)
    return figures


def panels_of(figure):
    """The panels of a chart, in order (not the row that holds its legend)."""
    return sorted((axes for axes in figure.axes if (axes.get_gid() or "").startswith("panel-")),
                  key=lambda axes: int(axes.get_gid().split("-")[1]))


def legend_of(figure):
    return next(legend for axes in figure.axes for legend in [axes.get_legend()] if legend is not None)


def tool(directory, *arguments):
    return subprocess.run([sys.executable, "-B", TOOL, *map(str, arguments)], cwd=directory, capture_output=True,
                          text=True, timeout=RUN)


class ResultsTool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.example = ExampleRun(cls)
        cmf = (cls.example.directory / "tariff_cut.cmf").read_text()
        base, _, _ = cmf.partition("shock t_import_src")
        for name, shocks in (("both", SHOCKS), ("kept", KEPT), ("separate", SEPARATE)):
            (cls.example.directory / f"{name}.cmf").write_text(base + shocks)
        for command_file in ("both.cmf", "tariff_cut.cmf", "kept.cmf", "separate.cmf"):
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
        # The variables have different sets, so the columns of the elements are numbered.
        self.assertEqual(rows[0], ["variable", "component", "element 1", "element 2", "element 3", "kind", "status",
                                   "total", "tariff", "technology and population"])
        by_component = {row[1]: row for row in rows[1:]}
        qxs = by_component['qxs(good1,region1,region2)']
        self.assertEqual(qxs[2:6], ["good1", "region1", "region2", "percentage change"])
        total, tariff, technology = map(float, qxs[7:10])
        # The tiny database has 3 goods and 2 regions; the first argument varies fastest.
        expected = self.solution.results["qxs", 1 + 0 + GOODS * (0 + REGIONS * 1)]
        self.assertEqual(single(total), single(expected))  # every figure of the file's value
        # The two subtotals cover every shock, so they add up to the total.
        self.assertAlmostEqual(tariff + technology, total, delta=abs(total) * 1e-4 + 1e-6)
        self.assertNotEqual(tariff, 0.0)
        self.assertEqual(by_component['t_import_src(good1,region1,region2)'][6:8], ["shock", "-1"])
        self.assertEqual(by_component['t_import_src(good2,region1,region2)'][6:8], ["exogenous", "0"])
        self.assertEqual({row[6] for row in rows if row[0] == "aoall"}, {"shock"})
        self.assertEqual(len([row for row in rows if row[0] == "qxs"]), GOODS * REGIONS * REGIONS)
        # A variable of fewer arguments leaves the columns it does not need empty.
        aoall = next(row for row in rows if row[0] == "aoall")
        self.assertEqual(aoall[1], f"aoall({','.join(element for element in aoall[2:4])})")
        self.assertEqual(aoall[4], "")

    def test_csv_keeps_every_figure_of_the_file_and_names_the_sets(self):
        rows = self.rows("both.sl4", "qxs")
        self.assertEqual(rows[0][:5], ["variable", "component", "GOODS", "REGIONS (source)",
                                       "REGIONS (destination)"])
        results = {(name, component): value for (name, component), value in self.solution.results.items()}
        longer = 0
        for row in rows[1:]:
            i, r, s = GOOD_NAMES.index(row[2]), int(row[3][-1]) - 1, int(row[4][-1]) - 1
            value = results["qxs", 1 + i + GOODS * (r + REGIONS * s)]
            self.assertEqual(single(float(row[7])), single(value), row)
            longer += len(row[7].lstrip("-").replace(".", "").lstrip("0")) > 6
        self.assertGreater(longer, 0, "no value has more than the six figures of the listing")
        # The decomposition's CSV keeps every figure too.
        decomposition = self.rows("both.sl4", "--decomposition", "welfare")
        total = next(row for row in decomposition if row[:2] == ["region1", "total"])
        self.assertEqual(single(float(total[-1])), single(self.solution.results["welfare", 1]))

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
        # Each simulation is named by its verbal description.
        both, cut = "A tariff cut with technical change and population growth", TARIFF_CUT
        self.assertEqual(sorted({result for result, _ in tables}), [both, cut, "difference"])
        other = SolutionFile(self.directory / "tariff_cut.sl4")
        for region in (1, 2):
            for name in WELFARE_PARTS + ["welfare"]:
                a = self.solution.results.get((name, region), 0.0)
                b = other.results.get((name, region), 0.0)
                self.assert_close(tables[both, f"region{region}"][name], a, name)
                self.assert_close(tables[cut, f"region{region}"][name], b, name)
                self.assert_close(tables["difference", f"region{region}"][name], b - a, name)
            self.assertNotEqual(tables["difference", f"region{region}"]["welfare"], 0.0)

    def test_two_files_side_by_side(self):
        rows = self.rows("both.sl4", "--compare", "tariff_cut.sl4", "gdp_volume")
        self.assertEqual(rows[0][-3:], ["A tariff cut with technical change and population growth", TARIFF_CUT,
                                        "difference"])
        for row in rows[1:]:
            a, b, difference = map(float, row[-3:])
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
        solution_results = tool_package()
        solution = solution_results.load(self.directory / "both.sl4")
        figure = chart_of(self, solution, "qxs", "welfare")
        routes, welfare = panels_of(figure)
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
        self.assertEqual([text.get_text() for text in legend_of(figure).get_texts()],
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
                 (("both.sl4", "qxs", "--largest", "0"), "--largest takes a count of 1 or more, not 0"),
                 (("both.sl4", "qxs", "--largest", "-3"), "--largest takes a count of 1 or more, not -3"),
                 (("both.sl4", "qxs", "--decomposition", "welfare", "--chart", "x.png"),
                  "--chart draws either the variables or the decomposition"),
                 (("both.sl4", "qxs", "--all"), "--all says how many components a chart draws")]
        for arguments, text in cases:
            with self.subTest(text):
                result = tool(self.directory, *arguments)
                self.assertEqual(result.returncode, 1)
                self.assertIn(text, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)

    def test_largest_lists_that_many(self):
        result = tool(self.directory, "both.sl4", "qxs", "--largest", "2")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "qxs: Bilateral exports (percentage change), the 2 largest")
        self.assertEqual(len(lines), 4)

    def svg_texts(self, *arguments):
        return svg_texts(self, self.directory, *arguments)

    def test_a_chart_of_components_that_the_file_does_not_hold_is_refused(self):
        chart = self.directory / "kept_qxs.png"
        result = tool(self.directory, "kept.sl4", "qxs", "--chart", chart)
        self.assertEqual(result.returncode, 1)
        self.assertIn("qxs cannot be drawn: the Solution file holds none of its 12 components", result.stderr)
        self.assertIn("cumulatively-retained endogenous", result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertFalse(chart.exists())
        # What it holds is drawn, and a variable whose drawn values are all 0 gets an axis of sensible size.
        texts = self.svg_texts("kept.sl4", "welfare")
        self.assertIn("welfare: Equivalent variation all 2 components, sorted by size", texts)
        texts = self.svg_texts("kept.sl4", "aoall")
        # aoall is a percentage change: its ticks carry the sign of the unit.
        ticks = [float(text.replace("\u2212", "-")[:-1]) for text in texts
                 if re.fullmatch(r"\u2212?\d+(\.\d+)?%", text)]
        self.assertGreaterEqual(max(ticks), 0.5, texts)

    def test_the_separate_calculations_are_named_as_such(self):
        rows = self.rows("separate.sl4", "welfare")
        self.assertEqual(rows[0][-4:], ["total", "2-step calculation", "4-step calculation", "6-step calculation"])
        # Each column holds the results of its calculation, near the extrapolated total but not the same.
        for row in rows[1:]:
            total, *calculations = map(float, row[-4:])
            self.assertNotEqual(calculations[0], total)
            for value in calculations:
                self.assertAlmostEqual(value, total, delta=1e-3 * abs(total))
        result = tool(self.directory, "separate.sl4", "--decomposition", "welfare")
        self.assertEqual(result.returncode, 0, result.stderr)
        headings = [line for line in result.stdout.splitlines() if not line.startswith(" ")]
        self.assertEqual(headings[1], "welfare, the 2-step calculation alone, not extrapolated: the decomposition by "
                                      "region (change); the contributions add up to welfare_parts")
        self.assertNotIn("Results from the", result.stdout)
        self.assertNotIn("subtotal", result.stdout)
        texts = self.svg_texts("separate.sl4", "welfare")
        self.assertIn("Results of welfare, with the separate calculations (2, 4, 6 steps) Simulation: The tariff cut "
                      "with the separate calculations", texts)
        self.assertIn("total (extrapolated)", texts)
        self.assertNotIn("subtotals", " ".join(texts))
        # Subtotals stay subtotals.
        self.assertTrue(any(text.startswith("Results of welfare, with the subtotals Simulation:")
                            for text in self.svg_texts("both.sl4", "welfare")))
        result = tool(self.directory, "both.sl4", "--decomposition", "welfare")
        self.assertIn('welfare, the subtotal "tariff": the decomposition', result.stdout)

    def test_long_titles_are_wrapped_within_the_figure(self):
        solution_results = tool_package()
        solution = solution_results.load(self.directory / "kept.sl4")
        self.assertGreater(len(solution.description), 150)
        for make in (lambda: chart_of(self, solution, "welfare"),
                     lambda: solution_results.decomposition_figure([solution], [solution.description], "welfare")):
            figure = make()
            self.addCleanup(solution_results.pyplot_module().close, figure)
            figure.canvas.draw()
            renderer = figure.canvas.get_renderer()
            bounds = figure.bbox
            texts = [figure._suptitle] + [axes.title for axes in figure.axes if axes.get_title()]
            self.assertGreater(len(figure._suptitle.get_text().splitlines()), 2)
            for text in texts:
                extent = text.get_window_extent(renderer)
                with self.subTest(text.get_text()):
                    self.assertGreaterEqual(extent.x0, bounds.x0)
                    self.assertLessEqual(extent.x1, bounds.x1)
        # Every word of the description as the file holds it is on the chart that the tool draws.
        lines = self.svg_texts("kept.sl4", "welfare")
        self.assertEqual(" ".join(lines).split().count("Gragg's"), 0)  # the program kept 79 characters of it
        shown = " ".join(lines)
        for word in solution.description.split():
            self.assertIn(word, shown)

    def test_the_decomposition_is_drawn_stacked_by_region_with_its_total_marked(self):
        texts = self.svg_texts("both.sl4", "--decomposition", "welfare")
        for name in WELFARE_PARTS:
            self.assertTrue(any(text.startswith(f"{name} (") for text in texts), name)
        self.assertIn("welfare, the total", texts)
        self.assertIn("The total", texts)
        self.assertIn('The subtotal "tariff"', texts)
        solution_results = tool_package()
        solution = solution_results.load(self.directory / "both.sl4")
        figure = solution_results.decomposition_figure([solution], [solution.description], "welfare")
        self.addCleanup(solution_results.pyplot_module().close, figure)
        panels = [axes for axes in figure.axes if axes.get_title()]
        self.assertEqual(len(panels), 3)  # the total and the two subtotals
        tables = self.decomposition("both.sl4")
        for axes, result in zip(panels, ["total", "tariff", "technology and population"]):
            bars = axes.containers
            self.assertEqual(len(bars), len(WELFARE_PARTS))
            marks = axes.collections[0].get_offsets()
            for row, region in enumerate(("region1", "region2")):
                values = tables[result, region]
                widths = [container[row].get_width() for container in bars]
                for width, name in zip(widths, WELFARE_PARTS):
                    self.assertAlmostEqual(width, values[name], delta=1e-5 * max(1.0, abs(values[name])))
                # Gains stack right of 0, losses left of it: each bar starts where the last of its sign ended.
                ends = [container[row].get_x() + container[row].get_width() for container in bars]
                self.assertAlmostEqual(max(ends + [0.0]), sum(w for w in widths if w > 0), places=4)
                starts = [container[row].get_x() for container in bars]
                self.assertAlmostEqual(min([x + w for x, w in zip(starts, widths)] + starts + [0.0]),
                                       sum(w for w in widths if w < 0), places=4)
                self.assertAlmostEqual(marks[row][0], values["welfare"], places=4)
                self.assertEqual(marks[row][1], row)


class ChartOfManyComponents(unittest.TestCase):
    """A chart of a variable of a thousand components, from the tariff cut on the medium database."""

    @classmethod
    def setUpClass(cls):
        cls.example = ExampleRun(cls, "medium")
        result = cls.example.run("tariff_cut.cmf")
        assert result.returncode == 0, result.stdout[-3000:]
        cls.directory = cls.example.directory

    @classmethod
    def enterContext(cls, context):
        return cls.enterClassContext(context)

    def test_the_bars_are_capped_unless_every_one_is_asked_for(self):
        png = self.directory / "qxs.png"
        result = tool(self.directory, "tariff_cut.sl4", "qxs", "--chart", png)
        self.assertEqual(result.returncode, 0, result.stderr)
        width, height = struct.unpack(">II", png.read_bytes()[16:24])
        self.assertLess(height, 1300)
        titles = [text for text in svg_texts(self, self.directory, "tariff_cut.sl4", "qxs")
                  if text.startswith("qxs: ")]
        self.assertEqual(titles, ["qxs: Bilateral exports the 50 largest of 1,000, sorted by size"])
        solution = tool_package().load(self.directory / "tariff_cut.sl4")
        qxs = solution.variable("qxs")
        magnitudes = sorted((abs(value) for value in qxs.results.values()), reverse=True)
        for options, count in (({}, 50), ({"largest": 80}, 80), ({"every": True}, 1000)):
            with self.subTest(options):
                # Drawn on pages of at most 1,600 pixels, when they do not fit on one.
                figures = pages_of(self, solution, "qxs", **options)
                self.assertEqual(len(figures), -(-count // 78))
                for figure in figures:
                    self.assertLessEqual(figure.get_size_inches()[1] * figure.dpi, 1600)
                bars = [bar for figure in figures for bar in panels_of(figure)[0].containers[0]]
                self.assertEqual(len(bars), count)
                drawn = sorted((abs(bar.get_width()) for bar in bars), reverse=True)
                self.assertEqual(drawn, magnitudes[:count])


if __name__ == "__main__":
    unittest.main()
