"""tools/solution_results.py as a modeller calls it, on Solution files of the medium database (ten goods, ten
regions): several files compared, components and slices asked for by name, a decomposition that the file cannot
give, the marks of exogenous components in each file, the subtotals' parts of a shock; and its charts read back
from the files it writes: the image's size, where the legend stands against the bars, and the texts of titles,
ticks, labels and legends."""

import csv
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import unittest
from html import unescape

from database_files import REPOSITORY
from equation_system import SolutionFile
from example_run import ExampleRun
from header_array import read_file, write_file
from time_limits import RUN

TOOL = REPOSITORY / "tools" / "solution_results.py"

TARIFF_CUT = "Region 2 cuts its tariff on good 1 from region 1"
SWAP = "Region 2 cuts its tariff on good 1 from region 1, with fixed trade balances"
SUBTOTALS = "A tariff cut and technical progress, with subtotals"

# The tariff cut with the results of its three calculations beside the extrapolated ones.
SEPARATE = """
shock t_import_src("good1","region1","region2") = -1 ;
SSL = all ;
verbal description = The tariff cut with the separate calculations ;
"""

# The tariff cut, keeping the results of welfare alone: none of the contributions to it.
KEPT = """
shock t_import_src("good1","region1","region2") = -1 ;
cumulatively-retained endogenous welfare ;
verbal description = The tariff cut keeping welfare alone ;
"""

E_NOTATION = re.compile(r"\de[+\-]?\d", re.I)
NUMBER = re.compile(r"\u2212?[\d,]+(\.\d+)?")


def tool(directory, *arguments, module=False):
    command = [sys.executable, "-B", "-m", "solution_results"] if module else [sys.executable, "-B", TOOL]
    environment = {**os.environ, "PYTHONPATH": str(TOOL.parent)} if module else None
    return subprocess.run([*command, *map(str, arguments)], cwd=directory, capture_output=True, text=True,
                          timeout=RUN, env=environment)


def number(text):
    return float(text.replace("\u2212", "-").replace(",", "").rstrip("%"))


def file_sets(path):
    """The elements of each set of a Solution file, by the set's name, read straight from its headers."""
    headers = read_file(path)
    elements = [value.strip() for value in headers["STEL"].values]
    return {name.strip(): elements[start - 1:start - 1 + size]
            for name, start, size in zip(headers["STNM"].values, headers["ELAD"].values, headers["SSZ"].values)}


class Chart:
    """A chart that the tool wrote as SVG, read back: the boxes of its bars and its legend (in points, from the
    top left), its texts, each panel's tick labels."""

    def __init__(self, path):
        self.text = path.read_text()
        size = re.search(r'<svg[^>]*width="([\d.]+)pt" height="([\d.]+)pt"', self.text)
        self.width, self.height = float(size.group(1)), float(size.group(2))

    def group(self, identity):
        """The SVG of the group of that id, to its closing tag (at its own indentation)."""
        start = self.text.index(f'<g id="{identity}">')
        indent = self.text.rfind("\n", 0, start)
        prefix = self.text[indent + 1:start]
        closing = f"\n{prefix}</g>"
        return self.text[start:self.text.index(closing, start) + len(closing)]

    def box(self, identity):
        """The bounding box (x0, y0, x1, y1) of the first path of a group."""
        path = re.search(r'<path d="([^"]*)"', self.group(identity)).group(1)
        values = [float(value) for value in re.findall(r"-?\d+(?:\.\d+)?", path)]
        xs, ys = values[0::2], values[1::2]
        return min(xs), min(ys), max(xs), max(ys)

    def ids(self, pattern):
        return re.findall(rf'<g id="({pattern})">', self.text)

    def texts(self, within=None):
        """Every text, a text of several lines as one line."""
        source = self.group(within) if within else self.text
        groups = re.findall(r'<g id="[^"]*">\s*(<text.*?)</g>', source, re.S)
        return [" ".join(unescape(line) for line in re.findall(r"<text[^>]*>([^<]*)</text>", group))
                for group in groups]

    def x_ticks(self, panel):
        source = self.group(f"panel-{panel}")
        return [unescape(text) for text in re.findall(r'<g id="xtick_\d+">.*?<text[^>]*>([^<]*)</text>', source,
                                                      re.S)]

    def y_ticks(self, panel):
        source = self.group(f"panel-{panel}")
        return [unescape(text) for text in re.findall(r'<g id="ytick_\d+">.*?<text[^>]*>([^<]*)</text>', source,
                                                      re.S)]


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def png_size(path):
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", data[16:24])


class ResultsOfTheMediumDatabase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.example = ExampleRun(cls, "medium")
        cls.directory = cls.example.directory
        base, _, _ = (cls.directory / "tariff_cut.cmf").read_text().partition("shock t_import_src")
        for name, shocks in (("separate", SEPARATE), ("kept", KEPT)):
            (cls.directory / f"{name}.cmf").write_text(base + shocks)
        for command_file in ("tariff_cut", "swap_trade_balance", "subtotals", "separate", "kept"):
            result = cls.example.run(f"{command_file}.cmf")
            assert result.returncode == 0, result.stdout[-3000:]
        # The tariff cut's Solution file under another name, in another folder, and with its description blanked.
        shutil.copy(cls.directory / "tariff_cut.sl4", cls.directory / "copy.sl4")
        (cls.directory / "other").mkdir()
        shutil.copy(cls.directory / "tariff_cut.sl4", cls.directory / "other")
        headers = read_file(cls.directory / "tariff_cut.sl4")
        headers["VDSC"].values[:] = [" " * len(line) for line in headers["VDSC"].values]
        write_file(cls.directory / "nameless.sl4", headers.values())
        cls.sets = file_sets(cls.directory / "tariff_cut.sl4")
        cls.goods, cls.regions = cls.sets["GOODS"], cls.sets["REGIONS"]

    @classmethod
    def enterContext(cls, context):
        return cls.enterClassContext(context)

    def run_tool(self, *arguments, code=0):
        result = tool(self.directory, *arguments)
        self.assertEqual(result.returncode, code, result.stderr)
        return result

    def rows(self, *arguments):
        return list(csv.reader(io.StringIO(self.run_tool(*arguments, "--csv").stdout)))

    def qxs_component(self, good, source, destination):
        """The component (from 1) of qxs(good,source,destination): the first argument varies fastest."""
        g, r = len(self.goods), len(self.regions)
        return 1 + self.goods.index(good) + g * (self.regions.index(source) + r * self.regions.index(destination))

    def refused(self, *arguments):
        """The one line of a refusal, with exit code 1 and nothing on standard output."""
        result = self.run_tool(*arguments, code=1)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertEqual(result.stdout, "")
        return result.stderr

    def chart(self, name, *arguments):
        path = self.directory / name
        path.unlink(missing_ok=True)
        self.run_tool(*arguments, "--chart", path)
        return Chart(path)

    # Item 1: what the tool is asked.

    def test_every_compared_file_has_a_column_named_by_its_simulation(self):
        files = ["tariff_cut.sl4", "swap_trade_balance.sl4", "subtotals.sl4"]
        rows = self.rows(files[0], "--compare", files[1], "--compare", files[2], "del_balance", "welfare")
        names = [TARIFF_CUT, SWAP, SUBTOTALS]
        self.assertEqual(rows[0], ["variable", "component", "REGIONS", "kind"] + [f"status: {n}" for n in names] +
                         names + [f"{SWAP} less {TARIFF_CUT}", f"{SUBTOTALS} less {TARIFF_CUT}"])
        results = [SolutionFile(self.directory / file) for file in files]
        self.assertEqual(len(rows) - 1, 2 * len(self.regions))
        for row in rows[1:]:
            variable, component = row[0], self.regions.index(row[2]) + 1
            values = [float(value) for value in row[7:10]]
            for value, result in zip(values, results):
                expected = result.results.get((variable, component), result.shocks.get((variable, component), 0.0))
                self.assertEqual(struct.pack("<f", value), struct.pack("<f", expected), row)
            self.assertAlmostEqual(float(row[10]), values[1] - values[0], delta=1e-6 * max(1.0, abs(values[1])))
            self.assertAlmostEqual(float(row[11]), values[2] - values[0], delta=1e-6 * max(1.0, abs(values[2])))
        # Each file's values differ: the third is not the second again.
        welfare = [row for row in rows if row[0] == "welfare"]
        self.assertTrue(all(row[7] != row[9] and row[8] != row[9] for row in welfare))

    def test_a_simulation_without_a_description_or_sharing_one_is_named_by_its_file(self):
        cases = [("nameless.sl4", [TARIFF_CUT, "nameless"]),
                 ("copy.sl4", [f"{TARIFF_CUT} (tariff_cut)", f"{TARIFF_CUT} (copy)"]),
                 ("other/tariff_cut.sl4", [f"{TARIFF_CUT} (tariff_cut.sl4)", f"{TARIFF_CUT} (other/tariff_cut.sl4)"])]
        for other, names in cases:
            with self.subTest(other):
                rows = self.rows("tariff_cut.sl4", "--compare", other, "welfare(region1)")
                self.assertEqual(rows[0][-3:], names + ["difference"])
                self.assertEqual(float(rows[1][-1]), 0.0)
        chart = self.chart("nameless.svg", "tariff_cut.sl4", "--compare", "nameless.sl4", "welfare")
        self.assertEqual(chart.texts("legend"), [TARIFF_CUT, "nameless"])

    def test_exogenous_is_marked_for_each_file(self):
        rows = self.rows("tariff_cut.sl4", "--compare", "swap_trade_balance.sl4", "del_balance", "slack_invest")
        status = {(row[0], row[2]): (row[4], row[5]) for row in rows[1:]}
        # The swap makes del_balance of regions 2 and 3 exogenous, and their slack_invest endogenous.
        for region in ("region2", "region3"):
            self.assertEqual(status["del_balance", region], ("", "exogenous"))
            self.assertEqual(status["slack_invest", region], ("exogenous", ""))
        self.assertEqual(status["del_balance", "region1"], ("", ""))
        self.assertEqual(status["slack_invest", "region1"], ("exogenous", "exogenous"))
        lines = self.run_tool("tariff_cut.sl4", "--compare", "swap_trade_balance.sl4", "slack_invest",
                              "del_balance").stdout.splitlines()
        marks = {line.split()[0]: line[line.rfind("("):] if line.endswith(")") else "" for line in lines
                 if line.startswith("  slack_invest(") or line.startswith("  del_balance(")}
        self.assertEqual(marks["slack_invest(region2)"],
                         "(exogenous in tariff_cut.sl4, endogenous in swap_trade_balance.sl4)")
        self.assertEqual(marks["del_balance(region3)"],
                         "(endogenous in tariff_cut.sl4, exogenous in swap_trade_balance.sl4)")
        self.assertEqual(marks["slack_invest(region1)"], "(exogenous in both files)")
        self.assertEqual(marks["del_balance(region1)"], "")

    def test_components_and_slices_by_name(self):
        margins = self.sets["MARGINS"]
        self.assertTrue(0 < len(margins) < len(self.goods))
        cases = [("qxs(good1,region1,region2)", [("good1", "region1", "region2")]),
                 ("qxs(good1,*,region2)", [("good1", r, "region2") for r in self.regions]),
                 ("qxs(MARGINS,region3,*)", [(g, "region3", s) for s in self.regions for g in margins]),
                 ('QXS("GOOD2",Region1,*)', [("good2", "region1", s) for s in self.regions]),
                 ("welfare(region4)", [("region4",)])]
        solution = SolutionFile(self.directory / "tariff_cut.sl4")
        for text, expected in cases:
            with self.subTest(text):
                rows = self.rows("tariff_cut.sl4", text)
                found = [tuple(row[2:2 + len(expected[0])]) for row in rows[1:]]
                self.assertEqual(found, expected)  # in the variable's order, spelled as the file spells them
                self.assertEqual([row[1] for row in rows[1:]],
                                 [f"{text.split('(')[0].lower()}({','.join(elements)})" for elements in expected])
                for row, elements in zip(rows[1:], expected):
                    component = self.qxs_component(*elements) if len(elements) == 3 else \
                        self.regions.index(elements[0]) + 1
                    value = solution.results[row[0], component]
                    self.assertEqual(struct.pack("<f", float(row[-1])), struct.pack("<f", value))
        listing = self.run_tool("tariff_cut.sl4", "qxs(good1,*,region2)").stdout.splitlines()
        self.assertEqual(listing[0], "qxs: Bilateral exports (percentage change), qxs(good1,*,region2)")
        self.assertEqual(len(listing), 2 + len(self.regions))

    def test_a_name_that_matches_nothing_is_refused_with_the_sets_and_elements(self):
        every = (f"GOODS: {', '.join(self.goods)}; REGIONS: {', '.join(self.regions)}")
        cases = [("qxs(good99,*,region2)", "good99 is neither an element of GOODS, the first argument of "
                                           "qxs(GOODS,REGIONS,REGIONS), nor a subset of it"),
                 ("qxs(good1,*)", "qxs(GOODS,REGIONS,REGIONS) takes 3 arguments"),
                 ("qxs(good1,region1,MARGINS)", "the set MARGINS is not a subset of REGIONS, the third argument"),
                 ("qxs(good1,regio1,*)", "regio1 is neither an element of REGIONS, the second argument")]
        for text, words in cases:
            with self.subTest(text):
                message = self.refused("tariff_cut.sl4", text)
                self.assertIn(f"{text}: {words}", message)
                self.assertIn(every, message)
        self.assertIn("welfare(REGIONS) takes 1 argument", self.refused("tariff_cut.sl4", "welfare(region1,region2)"))

    def test_a_decomposition_that_the_file_cannot_give_is_refused(self):
        message = self.refused("kept.sl4", "--decomposition", "welfare")
        self.assertIn("no decomposition of welfare in kept.sl4: the run did not retain the contributions CNTalleffr, "
                      "CNTtotr, ev_cgds_price, ev_endowments, ev_tech, ev_population, ev_preferences", message)
        self.assertIn("cumulatively-retained endogenous", message)
        # Beside a file that can give it, too.
        self.assertIn("no decomposition of welfare in kept.sl4",
                      self.refused("tariff_cut.sl4", "--compare", "kept.sl4", "--decomposition", "welfare"))
        self.assertFalse(self.run_tool("tariff_cut.sl4", "--decomposition", "welfare").stderr)

    def test_the_subtotals_of_a_shocked_component_hold_its_shock(self):
        rows = self.rows("subtotals.sl4", "t_import_src(good1,region1,region2)", "aoreg(region1)", "aoreg(region2)")
        self.assertEqual(rows[0][-3:], ["total", "the tariff cut", "technical progress in region 1"])
        values = {row[1]: (row[-4], [float(value) for value in row[-3:]]) for row in rows[1:]}
        # Each shock belongs to the subtotal of its variable: all of it there, nothing in the other.
        self.assertEqual(values["t_import_src(good1,region1,region2)"], ("shock", [-5.0, -5.0, 0.0]))
        self.assertEqual(values["aoreg(region1)"], ("shock", [2.0, 0.0, 2.0]))
        self.assertEqual(values["aoreg(region2)"], ("exogenous", [0.0, 0.0, 0.0]))
        # The separate calculations each take the whole shock.
        rows = self.rows("separate.sl4", "t_import_src(good1,region1,region2)")
        self.assertEqual([float(value) for value in rows[1][-4:]], [-1.0] * 4)

    def test_the_package_runs_as_a_module_too(self):
        arguments = ("subtotals.sl4", "qxs(good1,*,region2)", "--compare", "tariff_cut.sl4")
        script, module = tool(self.directory, *arguments), tool(self.directory, *arguments, module=True)
        self.assertEqual(module.returncode, 0, module.stderr)
        self.assertEqual(module.stdout, script.stdout)
        self.assertIn("qxs(good1,region10,region2)", module.stdout)

    # Item 2: the charts.

    def assert_legend_clear_of_the_bars(self, chart):
        legend = chart.box("legend")  # its frame, which holds its entries
        self.assertGreater(legend[2] - legend[0], 100)
        self.assertTrue(0 <= legend[0] and legend[2] <= chart.width and 0 <= legend[1] and legend[3] <= chart.height,
                        legend)
        bars = chart.ids(r"bar-\d+-\d+-\d+")
        self.assertGreater(len(bars), 1)
        for bar in bars:
            self.assertFalse(overlaps(chart.box(bar), legend), (bar, chart.box(bar), legend))

    def test_the_legend_stands_clear_of_the_bars(self):
        cases = [("subtotals.svg", ("subtotals.sl4", "qxs", "--largest", "8")),
                 ("compared.svg", ("tariff_cut.sl4", "--compare", "swap_trade_balance.sl4", "del_balance")),
                 ("separate.svg", ("separate.sl4", "welfare(region1)", "qxs(good1,region1,*)")),
                 ("decomposition.svg", ("subtotals.sl4", "--decomposition", "welfare"))]
        for name, arguments in cases:
            with self.subTest(name):
                self.assert_legend_clear_of_the_bars(self.chart(name, *arguments))
        # The largest bars reach the right of their panel, where the legend used to stand.
        chart = Chart(self.directory / "subtotals.svg")
        panel = chart.box("panel-0")
        widest = max(chart.box(bar)[2] for bar in chart.ids(r"bar-0-\d+-\d+"))
        self.assertGreater(widest, panel[0] + 0.6 * (panel[2] - panel[0]))

    def test_the_subtitle_says_what_is_shown_in_a_modellers_words(self):
        cases = [(("qxs",), "qxs: Bilateral exports the 50 largest of 1,000, sorted by size"),
                 (("qxs", "--largest", "8"), "qxs: Bilateral exports the 8 largest of 1,000, sorted by size"),
                 (("qxs(good1,*,region2)",), "qxs: Bilateral exports all 10 components of qxs(good1,*,region2), "
                                             "sorted by size"),
                 (("qxs(good1,*,*)", "--largest", "5"), "qxs: Bilateral exports the 5 largest of the 100 components "
                                                        "of qxs(good1,*,*), sorted by size")]
        for arguments, title in cases:
            with self.subTest(arguments):
                texts = self.chart("subtitle.svg", "tariff_cut.sl4", *arguments).texts()
                self.assertIn(title, texts)
                self.assertFalse([text for text in texts if "--" in text], texts)

    def test_panels_share_one_scale_and_say_when_they_do_not(self):
        shared = self.chart("shared.svg", "tariff_cut.sl4", "qxs", "pm", "--largest", "6")
        ticks = shared.x_ticks(0)
        self.assertGreater(len(ticks), 2)
        self.assertEqual(shared.x_ticks(1), ticks)
        self.assertFalse([text for text in shared.texts() if "scale" in text])
        own = self.chart("own.svg", "tariff_cut.sl4", "qxs", "pm", "--largest", "6", "--own-scales")
        self.assertNotEqual(own.x_ticks(0), own.x_ticks(1))
        self.assertTrue([text for text in own.texts() if "Each panel has a scale of its own." in text])
        units = self.chart("units.svg", "tariff_cut.sl4", "qxs", "welfare", "--largest", "6")
        self.assertTrue([text for text in units.texts() if "The panels are on different scales: their units differ."
                         in text])
        # The panels of the decomposition, the total and each subtotal, share one scale too.
        decomposition = self.chart("decomposition.svg", "subtotals.sl4", "--decomposition", "welfare")
        self.assertEqual(decomposition.x_ticks(1), decomposition.x_ticks(0))
        self.assertEqual(decomposition.x_ticks(2), decomposition.x_ticks(0))

    def test_ticks_and_labels_are_plain_numbers_with_the_unit(self):
        # del_balance moves by thousandths of a unit, qxs(good2,...) by thousandths of a percent.
        for arguments, suffix in ((("del_balance",), ""), (("qxs(good2,*,region2)",), "%")):
            with self.subTest(arguments):
                chart = self.chart("plain.svg", "tariff_cut.sl4", *arguments)
                texts = chart.texts()
                self.assertFalse([text for text in texts if E_NOTATION.search(text)], texts)
                ticks = chart.x_ticks(0)
                self.assertGreater(len(ticks), 2)
                for tick in ticks:
                    self.assertRegex(tick, rf"^{NUMBER.pattern}{suffix}$")
                # The small scale kept, each tick its own figure, not rounded away to one.
                self.assertEqual(len(set(ticks)), len(ticks), ticks)
                self.assertLess(max(abs(number(tick)) for tick in ticks), 0.1)
                labels = [text for text in chart.texts() if NUMBER.fullmatch(text)]
                self.assertGreater(len(labels), 5)

    def test_a_comparison_names_its_simulations_in_the_legend(self):
        chart = self.chart("names.svg", "tariff_cut.sl4", "--compare", "subtotals.sl4", "welfare")
        self.assertEqual(chart.texts("legend"), [TARIFF_CUT, SUBTOTALS])
        self.assertFalse([text for text in chart.texts() if ".sl4" in text])

    def test_each_separate_calculation_is_labelled_with_its_own_value(self):
        chart = self.chart("steps.svg", "separate.sl4", "welfare(region1)", "welfare(region2)")
        rows = self.rows("separate.sl4", "welfare(region1)")
        values = [float(value) for value in rows[1][-4:]]
        self.assertEqual(len(set(values)), 4)
        labels = [" ".join(chart.texts(f"label-0-{series}-0")) for series in range(4)]
        names = [label.rsplit(" ", 1)[0] for label in labels]
        self.assertEqual(names, ["extrapolated", "2-step", "4-step", "6-step"])
        shown = [number(label.rsplit(" ", 1)[1]) for label in labels]
        self.assertEqual(len(set(shown)), 4, labels)  # each its own value, not one rounded figure four times
        for value, found in zip(values, shown):
            self.assertAlmostEqual(found, value, delta=abs(value) * 1e-5)

    def test_a_chart_too_tall_for_a_screen_is_drawn_as_pages(self):
        (self.directory / "every.png").unlink(missing_ok=True)
        result = self.run_tool("tariff_cut.sl4", "qxs", "--all", "--chart", "every.png")
        pages = [f"every-{number:02}.png" for number in range(1, 14)]
        self.assertIn(f"drawn on 13 pages, in order {', '.join(pages)}", result.stdout)
        self.assertFalse((self.directory / "every.png").exists())
        sizes = [png_size(self.directory / page) for page in pages]
        self.assertTrue(all(height <= 1600 for _, height in sizes), sizes)
        self.assertEqual(len({width for width, _ in sizes}), 1)
        # Every component once, sorted by size from the first page to the last, on one scale.
        result = self.run_tool("tariff_cut.sl4", "qxs", "--all", "--chart", "every.svg")
        charts = [Chart(self.directory / page.replace(".png", ".svg")) for page in pages]
        labels = [label for chart in charts for label in chart.y_ticks(0)]
        solution = SolutionFile(self.directory / "tariff_cut.sl4")
        expected = sorted(((solution.results["qxs", self.qxs_component(g, r, s)], f"{g} from {r} to {s}")
                           for s in self.regions for r in self.regions for g in self.goods),
                          key=lambda pair: -pair[0])
        self.assertEqual(labels, [label for _, label in expected])
        self.assertEqual(len({tuple(chart.x_ticks(0)) for chart in charts}), 1)
        self.assertIn("Page 13 of 13", " ".join(charts[-1].texts()))
        self.assertIn("qxs: Bilateral exports all 1,000 components, sorted by size: numbers 937 to 1,000 of them",
                      charts[-1].texts())


if __name__ == "__main__":
    unittest.main()
