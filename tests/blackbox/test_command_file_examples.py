"""Every example of docs/command_file.md runs: each example statement of the page's tables, added to the tariff cut
on the tiny database, is accepted by the finished program (the run ends well), or the run stops with the message
that the statement's row gives. The page's text shock file runs too."""

import re
import shutil
import subprocess
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from database_files import BUILD_DIRECTORY, REPOSITORY, built_database
from example_run import example_files
from header_array import read_solution_file
from solution_file import Solution
from time_limits import RUN

PAGE = REPOSITORY / "docs" / "command_file.md"

# What an example needs beside it to make sense: the statements that go with it, before it and after it.
BESIDE = {
    'endogenous qo("labour",REGIONS) ;': ([], ['exogenous pm("labour",REGIONS) ;']),
    "AVC file = yes ;": ([], ["UDC file = yes ;"]),
    "SUI = yes ;": ([], ["updated formula initial data = <cmf>-initial.har ;"]),
    "xsubset SOME is subset of REGIONS ;": (["xset SOME (region1, region2) ;"], []),
    'xwrite VDGA to file out header "VDGA" ;': (['xfile (new) out "out.har" ;'], []),
    "xpostsim (begin) ;": ([], ["xdisplay GDP ;", "xpostsim (end) ;"]),
    "Newton steps-per-euler = 2 ;": ([], ["method = newton ;", "steps = 4 ;"]),
}
# Examples that take the closure from a file of an earlier run: the tariff cut's own closure statements go.
CLOSURE_FROM_FILE = {"take closure from solution file base ;", "modify closure from environment file std ;"}
# Examples that start from another Command file of examples/ than the tariff cut.
START = {"use equations file base ;": "reuse_equations.cmf"}
# Examples that the shipped model cannot carry out: the run stops with this message, which the row must give.
REFUSED = {
    'percent_change pop("region1") = 1 ;': "No levels values have been specified for variable",
    "NWT = yes ;": 'The Newton variable "$del_Newton" is not in the model.',
    "Newton steps-per-euler = 2 ;": 'The Newton variable "$del_Newton" is not in the model.',
}
# The files of earlier runs that examples name: save_equations.cmf leaves base.eq4, base.slc, base.lu4 and base.sl4,
# and the page's own example "save environment file std ;" leaves std.en4.
EARLIER_RUNS = {"save_equations.cmf": None, "std.cmf": "save environment file std ;"}


def cells(line):
    """The cells of a table row, with the escaped bars of the reader's forms as bars."""
    return [cell.strip().replace("\\|", "|") for cell in re.split(r"(?<!\\)\|", line)[1:-1]]


def page_examples():
    """(example statement, its row) for every example of the page's tables: the last column's code."""
    found = []
    for line in PAGE.read_text().splitlines():
        if not line.startswith("|") or line.startswith("|---"):
            continue
        row = cells(line)
        if row[0] == "Statement":
            continue
        found += [(example, line) for example in re.findall(r"`([^`]+)`", row[-1])]
    return found


def statements(text):
    """The statements of a Command file, without its comments."""
    text = "\n".join(line.split("!", 1)[0] for line in text.splitlines())
    return [" ".join(part.split()) + " ;" for part in text.split(";") if part.strip()]


def key(statement):
    """What a statement sets, for one that may be given once: the words before its "=", in lower case."""
    before, equals, _ = statement.partition("=")
    return " ".join(before.lower().split()) if equals else None


def variable_name(word):
    return word.split("(")[0].lower()


def command_file(example, start_text):
    """The starting Command file with the example (and what goes with it) in place of what it sets; an exogenous
    example takes its variables out of the starting closure first."""
    before, after = BESIDE.get(example, ([], []))
    replaced = {key(statement) for statement in [*before, example, *after]} - {None}
    named = {variable_name(word) for word in example.split()[1:-1]} if example.startswith("exogenous") else set()
    kept = []
    for statement in statements(start_text):
        first = statement.split()[0].lower()
        if statement == " ".join(example.split()) or key(statement) in replaced:
            continue
        if example in CLOSURE_FROM_FILE and first in ("exogenous", "rest", "swap"):
            continue
        if first == "exogenous" and named:
            statement = " ".join(word for word in statement.split() if variable_name(word) not in named)
        kept.append(statement)
    return "\n".join([*kept, *before, example, *after]) + "\n"


def run(directory, name):
    return subprocess.run([BUILD_DIRECTORY / "yarv", "-cmf", name], cwd=directory, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace", timeout=RUN)


class CommandFileExamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = Path(cls.enterClassContext(tempfile.TemporaryDirectory()))
        cls.earlier = cls.root / "earlier"
        shutil.copytree(built_database("tiny"), cls.earlier)
        for source in example_files():
            shutil.copy(source, cls.earlier)
        cls.tariff_cut = (cls.earlier / "tariff_cut.cmf").read_text()
        cls.earlier_runs = {}
        for name, statement in EARLIER_RUNS.items():
            if statement:
                (cls.earlier / name).write_text(cls.tariff_cut + statement + "\n")
            result = cls.earlier_runs[name] = run(cls.earlier, name)
            assert result.returncode == 0, result.stdout[-3000:]
        cls.inputs = [path for path in cls.earlier.iterdir() if path.suffix in (".har", ".eq4", ".slc", ".lu4",
                                                                                ".sl4", ".en4", ".cmf")]

    def directory_for(self, number):
        directory = self.root / f"example{number:03}"
        directory.mkdir()
        for path in self.inputs:
            shutil.copy(path, directory)
        return directory

    def try_example(self, number, example):
        directory = self.directory_for(number)
        start = (self.earlier / START[example]).read_text() if example in START else self.tariff_cut
        (directory / "example.cmf").write_text(command_file(example, start))
        return run(directory, "example.cmf")

    def test_every_example_of_the_page_runs(self):
        examples = page_examples()
        self.assertGreater(len(examples), 90)
        self.assertTrue(set(BESIDE) | CLOSURE_FROM_FILE | set(START) | set(REFUSED) <=
                        {example for example, _ in examples}, "a case of this test that the page no longer has")
        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda item: self.try_example(item[0], item[1][0]), enumerate(examples)))
        for (example, row), result in zip(examples, results):
            with self.subTest(example):
                if example in REFUSED:
                    self.assertEqual(result.returncode, 1, result.stdout[-2000:])
                    self.assertIn(REFUSED[example], result.stdout)
                    self.assertIn(REFUSED[example], row)
                else:
                    self.assertEqual(result.returncode, 0, result.stdout[-2000:])
                    self.assertNotIn("Unknown keyword", result.stdout)

    def test_cpu_times_are_reported_without_the_statement_as_the_page_says(self):
        output = self.earlier_runs["std.cmf"].stdout
        self.assertNotIn("CPU =", self.tariff_cut)
        self.assertIn("[CPU for equations is", output)
        row = next(cells(line) for line in PAGE.read_text().splitlines() if line.startswith("| `CPU = "))
        self.assertTrue(row[2].startswith("yes"), row)
        self.assertEqual(row[3], "`CPU = no ;`")

    def test_the_text_shock_file_of_the_page(self):
        text = PAGE.read_text()
        section = text[text.index("### Shock files"):]
        statement = re.search(r"`(shock t_import_src\([^`]*file tariffs\.txt ;)`", section).group(1)
        block = re.search(r"\n\n((?:    .*\n)+)", section).group(1)
        directory = self.root / "shock_file"
        shutil.copytree(built_database("small"), directory)
        (directory / "tariffs.txt").write_text("".join(line[4:] + "\n" for line in block.splitlines()))
        cut = statements(self.tariff_cut)
        (directory / "tariffs.cmf").write_text(
            "\n".join(s for s in cut if not s.startswith("shock")) + "\n" + statement + "\n")
        result = run(directory, "tariffs.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn("(Total number of nonzero shocks is 12.)", result.stdout)
        # One value short: the message that the page gives.
        (directory / "tariffs.txt").write_text("4 real ;\n1 2 3 4\n")
        result = run(directory, "tariffs.cmf")
        self.assertEqual(result.returncode, 1)
        self.assertIn('Expected 12 values on shock file "tariffs.txt"', result.stdout)
        self.assertIn("Expected 12 values on shock file", section)

    def simulation(self, name, statements_added, database="tiny"):
        """The tariff cut less its shock and description, with the statements given, run in a folder of its own."""
        directory = self.root / name
        shutil.copytree(built_database(database), directory)
        kept = [s for s in statements(self.tariff_cut) if not s.startswith(("shock", "verbal"))]
        (directory / f"{name}.cmf").write_text("\n".join(kept) + "\n" + statements_added)
        result = run(directory, f"{name}.cmf")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        return directory / f"{name}.sl4", result.stdout

    def test_ashock_compounds_a_percentage_change_and_adds_a_change(self):
        row = next(line for line in PAGE.read_text().splitlines() if line.startswith("| `ashock"))
        first, further = re.findall(r"`((?:a?shock) pop\(\"region1\"\) = -[\d.]+ ;)`", row)
        self.assertIn("-1.495 percent", row)
        self.assertIn("1 then 0.5 make a shock of 1.5 to `del_balance`", row)
        solution, _ = self.simulation("ashock", "\n".join([
            first, further, 'swap slack_invest("region2") = del_balance("region2") ;',
            'shock del_balance("region2") = 1 ;', 'ashock del_balance("region2") = 0.5 ;',
            "verbal description = ashock ;"]) + "\n")
        solution = Solution(solution)
        self.assertAlmostEqual(solution.variable("pop").shocks[1], 100 * (0.99 * 0.995 - 1), places=5)
        self.assertAlmostEqual(solution.variable("del_balance").shocks[2], 1.5, places=6)

    def test_the_verbal_description_is_kept_as_the_page_says(self):
        row = next(line for line in PAGE.read_text().splitlines() if line.startswith("| `verbal description"))
        self.assertIn('give "tariffon"', row)
        long_line = "A second line that goes on well past the seventy-ninth character, to see where it is broken"
        letters = "".join(chr(ord("A") + k % 26) for k in range(100))
        second = "on good 1 from region 1, by one percent of the power of the tariff, no more and no less than that"
        text = f"verbal description = Region 2 cuts its tariff\n{second}\n{long_line}\n{letters}\nlast ;\n"
        cut = 'shock t_import_src("good1","region1","region2") = -1 ;\n'
        solution, output = self.simulation("description", cut + text)
        lines = [line.rstrip() for line in read_solution_file(solution)["VDSC"].values]
        # The next line is broken first, at its last blank within 79 characters; its first part joins the "=" line,
        # whose words keep the blank in front of them.
        at = second.rindex(" ", 0, 79)
        joined = " Region 2 cuts its tariff" + second[:at]
        self.assertGreater(len(joined), 79)
        broken = long_line.rindex(" ", 0, 79)
        self.assertEqual(lines[:7], [joined[:79], second[at + 1:], long_line[:broken], long_line[broken + 1:],
                                     letters[:79], letters[79:], "last"])
        # A line with no blank near its end is broken after its 79th character, and none of it is lost.
        self.assertTrue(lines[7].startswith("[Solution method is gragg."), lines)
        self.assertIn("VERBAL DESCRIPTION IS AS FOLLOWS:\n  \n " + joined[:79], output)
        # With nothing after the "=", no part of a long first line is lost.
        solution, _ = self.simulation("description_below", f"{cut}verbal description =\n{long_line}\nlast ;\n")
        lines = [line.rstrip() for line in read_solution_file(solution)["VDSC"].values]
        self.assertEqual(lines[:3], [long_line[:broken], long_line[broken + 1:], "last"])


if __name__ == "__main__":
    unittest.main()
