"""Every routine passes its trace name exactly as trace_names.txt gives it, blanks included.

The trace line prints the name as passed, so "WRPTR " and "WRPTR" are two different lines. The table holds the
names whose form matters to readers of the trace; this test finds each of them in the sources and fails on any
that is passed in another form, and on a routine of the table that the sources no longer have.
"""

import pathlib
import re
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
LAYERS = re.search(r"set\(YARV_LAYERS([^)]*)\)", (ROOT / "cmake/subsystems.cmake").read_text())[1].split()
TABLE = pathlib.Path(__file__).with_name("trace_names.txt")

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
NAME = re.compile(r"[A-Za-z][A-Za-z0-9_]* *")
# Where a name is given to the trace: the guard, the two trace writers.
TRACE_CALL = re.compile(r"\bRoutine\b|\bperetm?\(")


def table():
    names = {}
    for line in TABLE.read_text().splitlines():
        if line.startswith("#") or not line.strip():
            continue
        routine, quoted = re.fullmatch(r'(\S+) +"([^"]+)"', line).groups()
        names[routine] = quoted
    return names


def code_lines():
    for layer in LAYERS:
        for path in sorted((ROOT / layer).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(path.read_text().splitlines(), 1):
                comment = line.find("//")
                if comment >= 0 and line.count('"', 0, comment) % 2 == 0:
                    line = line[:comment]
                yield f"{path.relative_to(ROOT)}:{number}", line


def passed_names(names):
    """(routine, name in the code, place) for every literal that names a routine of the table.

    A literal with the table's letters is that routine's name wherever it stands (a trace name kept in a constant
    or in a table of steps, or the routine named in a message); a literal that differs in case as well counts
    only where it is handed to the trace, since a caller code such as "ma48ag" is not a trace name."""
    for place, line in code_lines():
        for match in LITERAL.finditer(line):
            text = match[1]
            if not NAME.fullmatch(text):
                continue
            routine = text.strip().lower()
            if routine not in names:
                continue
            if text.strip() == names[routine].strip() or TRACE_CALL.search(line):
                yield routine, text, place


class TraceNameTest(unittest.TestCase):
    maxDiff = None

    def test_the_table_is_read_whole(self):
        # A line that the pattern of table() does not take stops the test there, so an empty result means an
        # empty file; the table has hundreds of names.
        self.assertGreater(len(table()), 500)

    def test_every_routine_passes_its_name_as_the_table_gives_it(self):
        names = table()
        found = list(passed_names(names))
        differences = [f'{place}: "{text}" where the trace name is "{names[routine]}"'
                       for routine, text, place in found if text != names[routine]]
        self.assertEqual(differences, [])
        gone = sorted(set(names) - {routine for routine, _, _ in found})
        self.assertEqual(gone, [], "routines of trace_names.txt that no source passes")


if __name__ == "__main__":
    unittest.main()
