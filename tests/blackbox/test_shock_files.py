"""Shock files read as a modeller writes them from the page: each value lands on its own component, a file whose
shape cannot be the layout is refused before anything is computed, and what the run reads past or only warns of is
said again among its last lines."""

import subprocess
import sys
import unittest

from database_files import REPOSITORY
from example_run import ExampleRun
from header_array import write_file
from header_array.headers import Dimension, RealArray, Strings, integers
from time_limits import RUN
from solution_file import Solution

FILES = """
file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
"""
GOODS = ["good1", "transport1", "transport2", "good2"]  # the small database's
REGIONS = ["region1", "region2", "region3"]
TARIFF_TOOL = REPOSITORY / "tools" / "tariff_target.py"


def standard_closure():
    return (REPOSITORY / "examples" / "standard_closure.cmf").read_text()


def coded(i, s, d):
    """The value of t_import_src(good i, source s, destination d), counted from 1: it codes its own component."""
    return -(i + 10 * s + 100 * d) / 1000


def three_dimensional_file(layout):
    """t_import_src over GOODS x REGIONS x REGIONS as docs/command_file.md says each layout holds it: a matrix per
    element of the third argument; in row_order and spreadsheet a row per element of the first, its values along
    the second; in col_order a column per element of the second, its values along the first."""
    word = {"row": "row_order", "col": "col_order", "sso": "spreadsheet"}[layout]
    lines = [f"! every value is -(i + 10 s + 100 d)/1000", f"{len(GOODS)} {len(REGIONS)} {len(REGIONS)} real {word} ;"]
    for d in range(1, len(REGIONS) + 1):
        if layout != "sso":  # a comment among a spreadsheet's values is a read error
            lines.append(f"! destination {d}")
        if layout == "col":
            lines += [" ".join(f"{coded(i, s, d):g}" for i in range(1, len(GOODS) + 1))
                      for s in range(1, len(REGIONS) + 1)]
        else:
            separator = "," if layout == "sso" else " "
            lines += [separator.join(f"{coded(i, s, d):g}" for s in range(1, len(REGIONS) + 1))
                      for i in range(1, len(GOODS) + 1)]
            if layout == "sso":
                lines.append(" ")
    return "\n".join(lines) + "\n"


class ShockFileRun:
    def __init__(self, test, statements, size="small", method="method = johansen ;\n"):
        self.example = ExampleRun(test, size)
        self.directory = self.example.directory
        self.statements = FILES + method + "updated file DATA = sim-updated.har ;\nlog file = yes ;\n" + \
            standard_closure() + statements + "\nverbal description = shock file test ;\n"

    def write(self, name, text):
        (self.directory / name).write_text(text)

    def run(self):
        (self.directory / "sim.cmf").write_text(self.statements)
        return self.example.run("sim.cmf")

    def last_lines(self, text, count=40):
        return "\n".join(text.splitlines()[-count:])

    def log(self):
        return (self.directory / "sim.log").read_text()


class ThreeDimensionalFiles(unittest.TestCase):
    def shocks_by_route(self, run):
        """The run's shocks to t_import_src, read back from its Solution file, by (i, s, d) and route."""
        result = run.run()
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        tariff = Solution(run.directory / "sim.sl4").variable("t_import_src")
        self.assertEqual(len(tariff.shocks), 36)
        for d, destination in enumerate(REGIONS, 1):
            for s, source in enumerate(REGIONS, 1):
                for i, good in enumerate(GOODS, 1):
                    route = (good, source, destination)
                    yield (i, s, d), route, tariff.shocks[tariff.component(route)]

    def test_each_value_lands_on_its_own_component_in_each_layout(self):
        for layout in ("row", "col", "sso"):
            with self.subTest(layout):
                run = ShockFileRun(self, "shock t_import_src = file s3.txt ;")
                run.write("s3.txt", three_dimensional_file(layout))
                for (i, s, d), route, shock in self.shocks_by_route(run):
                    self.assertAlmostEqual(shock, coded(i, s, d), places=6, msg=",".join(route))

    def test_the_pages_three_dimensional_example_is_read_as_the_page_says(self):
        page = (REPOSITORY / "docs" / "command_file.md").read_text()
        start = page.index("    4 3 3 real row_order ;\n")
        lines = []
        for line in page[start:].splitlines():
            if not line.startswith("    "):
                break
            lines.append(line[4:])
        run = ShockFileRun(self, "shock t_import_src = file all.txt ;")
        run.write("all.txt", "\n".join(lines) + "\n")
        for (i, s, d), route, shock in self.shocks_by_route(run):
            self.assertEqual(shock, float(f"{i}{s}{d}"), route)

    def test_a_file_whose_shape_cannot_be_the_layout_is_refused_before_anything_is_computed(self):
        by_source = [" ".join(f"{coded(i, s, 2):g}" for i in range(1, 5)) for s in range(1, 4)]
        # the page's old words: the first argument varying fastest, four values to a line
        fastest_first = three_dimensional_file("col").replace("col_order", "row_order")
        spreadsheet_fastest_first = "\n".join(
            line for line in fastest_first.replace("row_order", "spreadsheet").splitlines() if "!" not in line) + "\n"
        cases = [
            # statement, file, status, what the run says
            ("shock t_import_src = file s.txt ;", fastest_first, "E-Unexpected input in non-recovery mode",
             'Line 4 of the file "s.txt" is not as expected. In row_order, sizes 4 3 3\n'
             "   have, matrix by matrix, a row per element of the first size:\n"
             "   its 3 values, along the second size, start on a line of their own."),
            # a spreadsheet reads each row from a new line, and what follows its last value there is not read
            ("shock t_import_src = file s.txt ;", spreadsheet_fastest_first,
             "E-Error reading shocks (text file case)", "End of file reached unexpectedly"),
            # a comment among a spreadsheet's values
            ("shock t_import_src = file s.txt ;", fastest_first.replace("row_order", "spreadsheet"),
             "E-Error reading shocks (text file case)",
             'There was an error reading data from a text file.\n  (Line 3 of the file "s.txt" is not as'),
            # a row per source, as a spreadsheet may hold it: 12 values, the wrong shape
            ('shock t_import_src(GOODS,REGIONS,"region2") = file s.txt ;', "3 4 real row_order ;\n" +
             "\n".join(by_source) + "\n", "E-Error reading shocks",
             'The array on shock file "s.txt" is of size 3x4, but the components\n  shocked are of size 4x3.'),
            ("shock t_import_src = file s.txt ;", "3 4 3 real row_order ;\n" + "\n".join(by_source * 3) + "\n",
             "E-Error reading shocks", "Expecting data of size 4x3x3 but found\n      data of size 3x4x3"),
            ("shock t_import_src = file s.txt ;", "\n".join(three_dimensional_file("row").splitlines()[:-1]) + "\n",
             "E-Unexpected input in non-recovery mode", 'The file "s.txt" ends at its line 16, before the 36'),
        ]
        for statement, text, reason, said in cases:
            with self.subTest(statement=statement, said=said):
                run = ShockFileRun(self, statement)
                run.write("s.txt", text)
                result = run.run()
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(f"({reason})", result.stdout)
                self.assertIn(said, result.stdout, result.stdout[-2500:])
                self.assertNotIn("internal program error", result.stdout)
                self.assertFalse((run.directory / "sim.sl4").exists())

    def test_the_same_values_in_a_list_or_with_sizes_of_one_are_taken(self):
        region2 = [f"{coded(i, s, 2):g}" for s in range(1, 4) for i in range(1, 5)]
        for text in ("12 real ;\n" + " ".join(region2) + "\n",
                     "4 3 1 real col_order ;\n" + "\n".join(" ".join(region2[k:k + 4]) for k in (0, 4, 8)) + "\n"):
            with self.subTest(text):
                run = ShockFileRun(self, 'shock t_import_src(GOODS,REGIONS,"region2") = file s.txt ;')
                run.write("s.txt", text)
                result = run.run()
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                tariff = Solution(run.directory / "sim.sl4").variable("t_import_src")
                for s, source in enumerate(REGIONS, 1):
                    for i, good in enumerate(GOODS, 1):
                        self.assertAlmostEqual(tariff.shocks[tariff.component((good, source, "region2"))],
                                               coded(i, s, 2), places=6)


class WarningsAtTheEnd(unittest.TestCase):
    def test_values_after_the_array_are_warned_of_where_they_are_and_among_the_last_lines(self):
        cases = [
            # what follows the array, the number of the first line not read
            ("-0.5\n", 3),
            ("! a comment, then a blank line\n\n-0.5 -0.6\n", 5),
        ]
        for after, line in cases:
            with self.subTest(after):
                run = ShockFileRun(self, "shock pop = file s.txt ;")
                run.write("s.txt", "3 real ;\n-0.1 -0.2 -0.3\n" + after)
                result = run.run()
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                warning = (' %%WARNING. Shock file "s.txt" holds more than the one array read from it:\n'
                           f"   its line {line} and any after it were not read.")
                self.assertEqual(result.stdout.count(warning), 2, result.stdout[-3000:])
                self.assertIn(warning, run.last_lines(result.stdout, 20))
                self.assertIn(warning, run.last_lines(run.log(), 20))
                pop = Solution(run.directory / "sim.sl4").variable("pop")
                self.assertEqual([round(pop.shocks[k], 6) for k in (1, 2, 3)], [-0.1, -0.2, -0.3])

    def test_values_a_spreadsheet_row_skips_are_warned_of_where_they_are_and_among_the_last_lines(self):
        # region 2's tariffs on the small database, a row per good, a column per source: the row of good i holds
        # 10 i + 1, 10 i + 2, 10 i + 3
        rows = [f"{10 * i + 1},{10 * i + 2},{10 * i + 3}" for i in range(1, 5)]
        read = [[10 * i + s for s in range(1, 4)] for i in range(1, 5)]
        once = ' %%WARNING. Shock file "s.txt" has values that were not read: a spreadsheet row\n' \
               "   ends with its last value, and its line {} holds more after it."
        cases = [
            # the lines after the "how much data" line, the values read by good, the warning (None: none)
            # a row longer than the sizes
            ([rows[0], rows[1] + ",99", rows[2], rows[3]], read, once.format(3)),
            # a row cut short takes its last value from the next line, whose other values are skipped
            (["11,12", "13,98,99", rows[1], rows[2], rows[3]], read, once.format(3)),
            # a repeat count beyond the row
            (["2*11,3*12", rows[1], rows[2], rows[3]], [[11, 11, 12]] + read[1:], once.format(2)),
            (["11,12,13,99", rows[1] + ",99", rows[2], rows[3]], read,
             ' %%WARNING. Shock file "s.txt" has values that were not read: a spreadsheet row\n'
             "   ends with its last value, and 2 of its lines, the first its line 2,\n   hold more after it."),
            # separators and a comment after a row's last value hold no values
            ([rows[0] + ",", rows[1] + " , ", rows[2] + ", ! good 3", rows[3]], read, None),
        ]
        for lines, values, warning in cases:
            with self.subTest(lines):
                run = ShockFileRun(self, 'shock t_import_src(GOODS,REGIONS,"region2") = file s.txt ;')
                run.write("s.txt", "4 3 real spreadsheet ;\n" + "\n".join(lines) + "\n")
                result = run.run()
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                if warning is None:
                    self.assertNotIn("WARNING", result.stdout)
                else:
                    self.assertEqual(result.stdout.count(warning), 2, result.stdout[-3000:])
                    self.assertIn(warning, run.last_lines(result.stdout, 20))
                    self.assertIn(warning, run.last_lines(run.log(), 20))
                tariff = Solution(run.directory / "sim.sl4").variable("t_import_src")
                for i, good in enumerate(GOODS):
                    for s, source in enumerate(REGIONS):
                        self.assertAlmostEqual(tariff.shocks[tariff.component((good, source, "region2"))],
                                               values[i][s], places=4)

    def test_an_array_alone_gives_no_warning(self):
        run = ShockFileRun(self, "shock pop = file s.txt ;")
        run.write("s.txt", "3 real ;\n-0.1 -0.2 -0.3\n! the end\n\n")
        result = run.run()
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertNotIn("WARNING", result.stdout)
        self.assertNotIn("Warnings of this run", result.stdout)

    def test_a_parameter_out_of_its_range_is_warned_of_among_the_last_lines(self):
        run = ShockFileRun(self, 'shock t_import_src("good1","region1","region2") = -1 ;')
        with run.example.editing("parameters.har") as headers:
            headers["SSRC"].values = [-value for value in headers["SSRC"].values]
        result = run.run()
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        for k, good in enumerate(GOODS):
            with self.subTest(good):
                said = f'SIGMA_SOURCE("{good}")=-'
                self.assertEqual(result.stdout.count(said), 2)
                self.assertIn(said, run.last_lines(result.stdout, 20))
                self.assertIn(said, run.last_lines(run.log(), 20))
        self.assertIn("(Warnings of this run, repeated from above: 4.)", run.last_lines(result.stdout, 20))


class HeaderTypes(unittest.TestCase):
    def test_a_header_of_integers_or_names_is_refused_as_the_users_file_not_as_a_program_error(self):
        # pop has the small database's three regions; the header has three integers or three names
        headers = {"integers": (integers("SHK", [1, 2, 3], "shocks"), "integer"),
                   "names": (Strings("SHK", ["a", "b", "c"], long_name="shocks"), "character")}
        cases = [
            # statement, header, what the file holds in the message
            ('shock pop = file s.har header "SHK" ;', "integers"),
            ('shock pop = file s.har header "SHK" ;', "names"),
            ('shock pop = file s.har header "SHK" slice "a" ;', "integers"),
        ]
        closure_values = standard_closure().replace("pop qo(ENDOWMENTS,REGIONS)", "qo(ENDOWMENTS,REGIONS)").replace(
            "\nexogenous\n", '\nexogenous pop = nonzero value on file s.har header "SHK" ;\nexogenous\n')
        for statement, kind in cases + [(None, "integers")]:
            header, data = headers[kind]
            with self.subTest(statement=statement, kind=kind):
                run = ShockFileRun(self, statement or "shock qo = uniform 1 ;")
                if statement is None:
                    run.statements = run.statements.replace(standard_closure(), closure_values)
                write_file(run.directory / "s.har", [header])
                result = run.run()
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertIn(f"Expected real data, found {data} data\n   at header 'SHK '.", result.stdout)
                self.assertIn("(E--UNEXPECTED DATA TYPE)", result.stdout)
                self.assertNotIn("internal program error", result.stdout)
                self.assertFalse((run.directory / "sim.sl4").exists())


class HeaderLabels(unittest.TestCase):
    def run_header(self, statement, dimensions, values, checks=""):
        run = ShockFileRun(self, checks + statement, method="method = johansen ;\n")
        write_file(run.directory / "s.har", [RealArray("SHK", (len(values),), values, "shocks", dimensions, "shk")])
        return run, run.run()

    def test_a_header_whose_labels_are_not_the_components_is_checked_as_data_are(self):
        swapped = [Dimension("REGIONS", ["region2", "region1", "region3"])]
        over_goods = [Dimension("GOODS", GOODS[:3])]
        cases = [
            # dimensions, check-on-read statements, status of the refusal (None: taken), what the run says
            ([Dimension("REGIONS", REGIONS)], "", None, None),
            (swapped, "", "E:Check-on-read fatal error",
             "%% Element number 1 in set at argument 1 on file\n   is 'region2' but expected 'region1'."),
            (swapped, "check-on-read elements = warn ;\n", None,
             "(%%WARNING. Element info mismatch reading from header 'SHK')"),
            (swapped, "check-on-read elements = no ;\n", None, None),
            # another set's elements stop the run even though the set name only warns; a set of another name
            # with the components' elements in their order only warns
            (over_goods, "", "E:Check-on-read fatal error",
             "%% Element number 1 in set at argument 1 on file\n   is 'good1' but expected 'region1'."),
            (over_goods, "check-on-read elements = warn ;\n", None,
             "(%%WARNING. Set info mismatch reading from header 'SHK')"),
            ([Dimension("REG", REGIONS)], "", None, "(%%WARNING. Set info mismatch reading from header 'SHK')"),
            (over_goods, "check-on-read all = yes ;\n", "E:Check-on-read fatal error",
             "%% Set at argument 1 on file is 'GOODS' but expected 'REGIONS'."),
        ]
        for dimensions, checks, reason, said in cases:
            with self.subTest(dimensions=dimensions[0].set_name, elements=dimensions[0].elements, checks=checks):
                run, result = self.run_header('shock pop = file s.har header "SHK" ;', dimensions,
                                              [-0.1, -0.2, -0.3], checks)
                if said:
                    self.assertIn(said, result.stdout)
                if reason is None:
                    self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                    pop = Solution(run.directory / "sim.sl4").variable("pop")
                    self.assertEqual([round(pop.shocks[k], 6) for k in (1, 2, 3)], [-0.1, -0.2, -0.3])
                    warned = 'The labels of header "SHK" on shock file "s.har" are not those'
                    self.assertEqual(warned in run.last_lines(result.stdout, 20), said is not None)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                    self.assertIn(f"({reason})", result.stdout)
                    self.assertFalse((run.directory / "sim.sl4").exists())

    def test_an_argument_list_is_compared_with_its_sets_and_elements(self):
        reordered = [Dimension("GOODS", ["good2", "transport1", "transport2", "good1"]),
                     Dimension("REGIONS", ["region1"], 1), Dimension("REGIONS", ["region2"], 2)]
        right = [Dimension("GOODS", GOODS), Dimension("REGIONS", ["region1"], 1), Dimension("REGIONS", ["region2"], 2)]
        for dimensions, code in ((right, 0), (reordered, 1)):
            with self.subTest(code):
                run, result = self.run_header('shock t_import_src(GOODS,"region1","region2") = file s.har header "SHK" ;',
                                              dimensions, [-0.1, -0.2, -0.3, -0.4])
                self.assertEqual(result.returncode, code, result.stdout[-3000:])


    def test_a_labelled_header_of_the_wrong_shape_is_refused_for_its_sizes_before_its_labels(self):
        # the whole variable over GOODS x REGIONS x REGIONS, written with its first two sets the other way round
        statement = 'shock t_import_src("good1",REGIONS,REGIONS) = select from file s.har header "SHK" ;'
        transposed = [Dimension("REGIONS", REGIONS), Dimension("GOODS", GOODS), Dimension("REGIONS", REGIONS)]
        run = ShockFileRun(self, statement)
        values = [-(k + 1) / 100 for k in range(36)]
        write_file(run.directory / "s.har", [RealArray("SHK", (3, 4, 3), values, "shocks", transposed, "shk")])
        result = run.run()
        self.assertEqual(result.returncode, 1, result.stdout[-3000:])
        self.assertIn("Expecting data of size 4x3x3 but found", result.stdout)
        self.assertIn("[TopicID:qvd3.5.8]", result.stdout)
        self.assertIn("(E-Error reading shocks)", result.stdout)
        self.assertNotIn("mismatch reading from header", result.stdout)

    def test_a_header_without_labels_must_have_the_shape_of_the_components(self):
        statement = 'shock t_import_src(GOODS,REGIONS,"region2") = file s.har header "SHK" ;'
        for sizes, code in (((4, 3), 0), ((12,), 0), ((3, 4), 1)):
            with self.subTest(sizes):
                run = ShockFileRun(self, statement)
                values = [-(k + 1) / 100 for k in range(12)]
                write_file(run.directory / "s.har", [RealArray("SHK", sizes, values, "no labels")])
                result = run.run()
                self.assertEqual(result.returncode, code, result.stdout[-3000:])
                if code:
                    self.assertIn('The array at header "SHK" on shock file "s.har" is of size 3x4,\n'
                                  "  but the components shocked are of size 4x3.", result.stdout,
                                  result.stdout[-2500:])
                else:
                    tariff = Solution(run.directory / "sim.sl4").variable("t_import_src")
                    self.assertEqual(round(tariff.shocks[tariff.component(("transport1", "region3", "region2"))], 6),
                                     -0.1)


class FreeTradeArea(unittest.TestCase):
    def tool(self, directory, *arguments):
        result = subprocess.run([sys.executable, "-B", TARIFF_TOOL, *map(str, arguments)], cwd=directory,
                                capture_output=True, text=True, timeout=RUN)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def rates(self, directory, data, members):
        lines = self.tool(directory, "area-rates", data, *members).splitlines()
        return {(good, source, destination): float(rate) for good, source, destination, rate in map(str.split, lines)}

    def test_one_file_and_one_statement_take_every_pair_of_the_area_to_its_target(self):
        for members, goods, target in ((["region1", "region2", "region3"], [], 0.0),
                                       (["region3", "region1"], ["good1", "good2"], 1.5)):
            with self.subTest(members=members, goods=goods):
                run = ShockFileRun(self, "", method="method = gragg ;\nsteps = 2 4 6 ;\n")
                choice = ["--goods", *goods] if goods else []
                statement = self.tool(run.directory, "area", "data.har", *members, *choice, "--rate", target,
                                      "--file", "area.txt").strip()
                self.assertEqual(statement, "shock t_import_src = file area.txt ;")
                run.statements = run.statements.replace("\nverbal description", f"\n{statement}\nverbal description")
                result = run.run()
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                before = self.rates(run.directory, "data.har", REGIONS)
                after = self.rates(run.directory, "sim-updated.har", REGIONS)
                in_area = {(good, source, destination) for good in (goods or GOODS)
                           for source in members for destination in members if source != destination}
                self.assertEqual(len(in_area), len(goods or GOODS) * len(members) * (len(members) - 1))
                for key, rate in after.items():
                    if key in in_area:
                        self.assertAlmostEqual(rate, target, delta=1e-4, msg=key)
                    else:
                        self.assertNotAlmostEqual(before[key], target, delta=1e-3, msg=key)
                        self.assertNotAlmostEqual(rate, target, delta=1e-3, msg=key)
                self.assertTrue(in_area <= after.keys())


if __name__ == "__main__":
    unittest.main()
