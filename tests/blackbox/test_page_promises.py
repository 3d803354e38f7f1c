"""What the pages promise, measured: the recipe of docs/recipes.md that changes parameters runs as written, the rates
that the tariff-target recipe reaches are as close to their targets as the page says, and tools/solution_file.py
has the command line that its help describes."""

import math
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from database_files import BUILD_DIRECTORY, REPOSITORY, sizes_of
from example_run import ExampleRun
from header_array import read_file, write_file
from time_limits import RUN

RECIPES = REPOSITORY / "docs" / "recipes.md"
TOOLS = REPOSITORY / "tools"


def section(page, heading):
    """The text of a section of a page, from its heading to the next one."""
    text = page.read_text()
    start = text.index(f"\n## {heading}\n")
    end = text.find("\n## ", start + 1)
    return text[start:end if end >= 0 else len(text)]


def tool_environment():
    return {**os.environ, "PYTHONPATH": os.pathsep.join([str(TOOLS), os.environ.get("PYTHONPATH", "")])}


def recipe_command(line):
    """A command line of a recipe, with the paths of build/try/ made those of this checkout."""
    words = shlex.split(line)
    if words[0].startswith("PYTHONPATH="):
        words = words[1:]
    return [sys.executable if word == "python3" else str(BUILD_DIRECTORY / "yarv") if word == "../yarv" else
            str(REPOSITORY / word[len("../../"):]) if word.startswith("../../") else word for word in words]


class ChangingParameters(unittest.TestCase):
    def setUp(self):
        text = section(RECIPES, "Changing parameters")
        self.script = re.search(r"```python\n(.*?)```", text, re.DOTALL).group(1)
        self.commands = [line.strip() for line in text.splitlines() if line.startswith("    ")
                         and re.match(r"\s+(PYTHONPATH=\S+ )?(python3|\.\./yarv) ", line)]
        self.page = " ".join(text.split())

    def run_recipe(self, size):
        """The recipe's script and commands, in the recipe's order, in a folder of the examples and a database."""
        example = ExampleRun(self, size)
        (example.directory / "change_parameters.py").write_text(self.script)
        outputs = []
        for line in self.commands:
            result = subprocess.run(recipe_command(line), cwd=example.directory, stdin=subprocess.DEVNULL,
                                    capture_output=True, text=True, errors="replace", env=tool_environment(),
                                    timeout=RUN)
            self.assertEqual(result.returncode, 0, f"{line}: {result.stdout[-3000:]}{result.stderr}")
            outputs.append(result.stdout)
        return example, outputs

    def test_the_script_changes_one_element_then_the_whole_header_and_nothing_else(self):
        self.assertEqual(len(self.commands), 6, self.commands)
        example, outputs = self.run_recipe("tiny")
        before = read_file(example.directory / "parameters.har")
        goods = before["SSRC"].dimensions[0].elements
        self.assertIn(repr(dict(zip(goods, before["SSRC"].values))), outputs[0])
        values = before["SSRC"].values
        doubled = {"good1": [2 * value if good == "good1" else value for good, value in zip(goods, values)],
                   "all": [2 * value for value in values]}
        for name, values in doubled.items():
            with self.subTest(name):
                after = read_file(example.directory / f"parameters-{name}.har")
                self.assertEqual(list(after), list(before))
                self.assertEqual(after["SSRC"].values, values)
                for header in before:
                    if header != "SSRC":
                        self.assertEqual(after[header], before[header], header)
                command_file = (example.directory / f"sigma_{name}.cmf").read_text()
                self.assertIn(f"file PARAMETERS = parameters-{name}.har ;", command_file)
                self.assertIn("Reading 'SIGMA_SOURCE'", (example.directory / f"sigma_{name}.log").read_text())
        # The comparisons: the changed elasticity changes the results.
        for output in outputs[4:]:
            differences = [float(line.split()[-1]) for line in output.splitlines() if line.startswith("  welfare(")]
            self.assertTrue(differences and max(map(abs, differences)) > 1e-3, output)

    def test_the_pages_figures_on_the_small_database(self):
        example, outputs = self.run_recipe("small")
        self.assertRegex(outputs[4], r"qxs\(good1,region1,region2\)\s+4\.29\d+\s+7\.76\d+")
        self.assertRegex(outputs[4], r"welfare\(region1\)\s+0\.576\d+\s+0\.849\d+")
        self.assertRegex(outputs[5], r"welfare\(region1\)\s+0\.576\d+\s+0\.644\d+")
        for figure in ("from 5.4 to 10.8", "by 7.77 percent rather than 4.30", "0.849 rather than 0.576",
                       "gives region 1 0.645"):
            self.assertIn(figure, self.page)

    def test_a_negative_elasticity_warns_in_the_log_where_grep_finds_it(self):
        example = ExampleRun(self, "small")
        parameters = read_file(example.directory / "parameters.har")
        sigma = parameters["SSRC"]
        sigma.values = [-value for value in sigma.values]
        write_file(example.directory / "parameters-good1.har", parameters.values())
        text = (example.directory / "tariff_cut.cmf").read_text()
        (example.directory / "sigma_good1.cmf").write_text(text.replace("parameters.har", "parameters-good1.har"))
        result = example.run("sigma_good1.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        log = (example.directory / "sigma_good1.log").read_text().splitlines()
        grep = re.search(r"\n    (grep -A1 \"fails since\" sigma_good1\.log)\n", RECIPES.read_text()).group(1)
        found = subprocess.run(shlex.split(grep), cwd=example.directory, capture_output=True, text=True, timeout=RUN)
        self.assertEqual(found.returncode, 0)
        goods = sigma.dimensions[0].elements
        shown = re.findall(r'SIGMA_SOURCE\("(\w+)"\)=(-[\d.]+)', found.stdout)
        # Each warning where it arose, and again among the run's last lines.
        self.assertEqual([good for good, _ in shown], goods + goods)
        repeated = log.index(f"  (Warnings of this run, repeated from above: {len(goods)}.)")
        self.assertLess(len(log) - repeated, 40)
        self.assertIn("repeated from above: 4.)", " ".join(RECIPES.read_text().split()))
        for (good, value), expected in zip(shown, sigma.values + sigma.values):
            self.assertAlmostEqual(float(value), expected, places=5, msg=good)
        # The page's example is the first warning as the LOG writes it.
        first = log.index("  %% Test that initial values of SIGMA_SOURCE GE 0 fails since")
        self.assertIn("\n".join("    " + line for line in log[first:first + 2]) + "\n", RECIPES.read_text())
        self.assertIn(f"%%WARNING. There have been {len(goods)} range-check warnings.", "\n".join(log[-100:]))
        self.assertGreater(len(log), 2500)
        # The statement that makes it stop.
        (example.directory / "stop.cmf").write_text(text.replace("parameters.har", "parameters-good1.har")
                                                    + "range test initial values = yes ;\n")
        stopped = example.run("stop.cmf")
        self.assertEqual(stopped.returncode, 1, stopped.stdout[-3000:])
        self.assertIn("(E-Coeff out of range)", stopped.stdout)
        self.assertIn('"(E-Coeff out of range)", by `range test initial values = yes ;`', self.page)


class TariffTargetAccuracy(unittest.TestCase):
    """The recipe "Removing a tariff, or cutting it to a target rate", on the small database and on 20,20,3,5."""

    BOUND = 5e-5  # percentage points, as the page states it

    def reached(self, directory, rate):
        def tool(*arguments):
            result = subprocess.run([sys.executable, "-B", TOOLS / "tariff_target.py", *arguments], cwd=directory,
                                    capture_output=True, text=True, timeout=RUN)
            self.assertEqual(result.returncode, 0, result.stderr)
            return result.stdout
        (directory / "tariff_removal.txt").write_text(tool("shocks", "data.har", "region1", "region2",
                                                           "--rate", str(rate)))
        result = subprocess.run([BUILD_DIRECTORY / "yarv", "-cmf", "tariff_removal.cmf"], cwd=directory,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace",
                                timeout=RUN)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        lines = tool("rates", "tariff_removal-updated.har", "region1", "region2").splitlines()
        return [float(line.split()[1]) for line in lines]

    def test_each_rate_is_within_the_pages_figure_of_its_target(self):
        page = " ".join(section(RECIPES, "Removing a tariff, or cutting it to a target rate").split())
        self.assertIn("within 5e-5 of a percentage point of its target", page)
        sizes = sizes_of(["small", "20,20,3,5"], "small")
        twenty = Path(self.enterContext(tempfile.TemporaryDirectory()))
        if "20,20,3,5" in sizes:
            made = subprocess.run([sys.executable, "-B", TOOLS / "make_database.py", "20,20,3,5", twenty],
                                  capture_output=True, text=True, timeout=RUN)
            self.assertEqual(made.returncode, 0, made.stderr)
        for size in sizes:
            example = ExampleRun(self, "small")
            if size != "small":
                for file in ("sets.har", "data.har", "parameters.har"):
                    (example.directory / file).write_bytes((twenty / file).read_bytes())
            for target in (0, 2):
                with self.subTest(size=size, target=target):
                    rates = self.reached(example.directory, target)
                    self.assertEqual(len(rates), 4 if size == "small" else 20)
                    misses = [abs(rate - target) for rate in rates]
                    self.assertLessEqual(max(misses), self.BOUND, rates)
                    self.assertTrue(all(math.isfinite(miss) for miss in misses))


class ExamplesThatNeedShockFiles(unittest.TestCase):
    def test_the_commands_at_the_top_of_the_examples_page_make_what_the_runs_need(self):
        page = (REPOSITORY / "examples" / "README.md").read_text()
        top = page[:page.index("| Command file | Does |")]
        commands = [line.strip() for line in top.splitlines() if line.startswith("    python3 ")]
        self.assertEqual(len(commands), 2, top)
        example = ExampleRun(self, "small")
        for line in commands:
            command, _, file = line.partition(" > ")
            name = file.removesuffix(".txt")
            self.assertIn(f"`{name}.cmf` reads `{file}`", " ".join(top.split()))
            self.assertIn(f"file {file} ;", (example.directory / f"{name}.cmf").read_text())
            with self.subTest(name):
                without = example.run(f"{name}.cmf")
                self.assertEqual(without.returncode, 1, without.stdout[-3000:])
                for message in ("UNABLE TO OPEN EXISTING FILE", "(E-Shock file not opened)"):
                    self.assertIn(message, without.stdout)
                    self.assertIn(message, " ".join(top.split()))
                made = subprocess.run(recipe_command(command), cwd=example.directory, capture_output=True, text=True,
                                      timeout=RUN)
                self.assertEqual(made.returncode, 0, made.stderr)
                (example.directory / file).write_text(made.stdout)
                result = example.run(f"{name}.cmf")
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])


class SolutionFileTool(unittest.TestCase):
    TOOL = TOOLS / "solution_file.py"

    def tool(self, *arguments):
        return subprocess.run([sys.executable, "-B", self.TOOL, *map(str, arguments)], capture_output=True,
                              text=True, timeout=RUN)

    def test_help_and_usage(self):
        result = self.tool("--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("usage: solution_file.py [-h] solution"), result.stdout)
        self.assertIn("python3 tools/solution_file.py SOLUTION.sl4", result.stdout)
        bare = self.tool()
        self.assertEqual(bare.returncode, 2)
        self.assertIn("the following arguments are required: solution", bare.stderr)

    def test_a_line_for_each_variable_of_a_run(self):
        example = ExampleRun(self)
        text = (example.directory / "tariff_cut.cmf").read_text()
        (example.directory / "listed.cmf").write_text(
            text + "shock aoreg = uniform 1 ;\nsubtotal aoreg = technology ;\n"
                   "cumulatively-retained endogenous welfare qxs ;\n")
        self.assertEqual(example.run("listed.cmf").returncode, 0)
        result = self.tool(example.directory / "listed.sl4")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertIn("description: Region 2 cuts its tariff on good 1 from region 1", lines)
        self.assertIn("subtotal 1: technology", lines)
        rows = {line.split()[0]: line.split() for line in lines[lines.index(next(
            line for line in lines if line.startswith("variable "))) + 1:]}
        self.assertEqual(len(rows), int(re.search(r": (\d+) variables", lines[0]).group(1)))
        # name, kind (two words), components, exogenous, shocked, retained, label
        self.assertEqual(rows["t_import_src"][1:7], ["percentage", "change", "12", "12", "1", "0"])
        self.assertEqual(rows["aoreg"][3:7], ["2", "2", "2", "0"])
        self.assertEqual(rows["welfare"][1:6], ["change", "2", "0", "0", "2"])
        self.assertEqual(rows["qxs"][3:7], ["12", "0", "0", "12"])
        self.assertEqual(rows["pm"][6], "0")  # not retained

    def test_a_file_that_is_not_a_solution_file_is_one_line(self):
        example = ExampleRun(self)
        cases = {example.directory / "data.har": "is not a Solution file: it has no header 'VARS'",
                 example.directory / "missing.sl4": "cannot read"}
        for path, message in cases.items():
            with self.subTest(path.name):
                result = self.tool(path)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
