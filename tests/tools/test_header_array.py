"""The Python Header Array writer and reader, against bytes laid out by hand and against each other."""

import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from header_array import Dimension, FormatError, Matrix, RealArray, Strings, decode, encode, integers, write_file
from header_array.records import join_records, split_records
from time_limits import RUN


def ramp(count):
    return [float(value) for value in range(count)]


def words(record, count):
    return struct.unpack_from(f"<{count}i", record, 4)


REGIONS = Dimension("REGION", ["north", "south"])
LABELLED = RealArray(
    "FLOW", (2, 3, 2, 1), ramp(12), "Flows", [REGIONS, Dimension("GOODS"), REGIONS, Dimension("YEAR", ["y2"], 2)], "V"
)


class LayoutTest(unittest.TestCase):
    def test_integer_vector_bytes(self):
        expected = (
            b"\x04\0\0\0AB  \x04\0\0\0"
            + (b"\x5c\0\0\0    2IFULL" + b"Two".ljust(70) + struct.pack("<3i", 2, 2, 1) + b"\x5c\0\0\0")
            + (b"\x28\0\0\0    " + struct.pack("<9i", 1, 2, 1, 1, 2, 1, 1, 7, -8) + b"\x28\0\0\0")
        )
        self.assertEqual(encode([integers("AB", [7, -8], "Two")]), expected)

    def test_large_array_is_cut_along_the_first_dimension_that_does_not_fit(self):
        records = split_records(encode([RealArray("BIG", (3, 4, 5000), ramp(60000))]))[2:]
        self.assertEqual(words(records[0], 5), (17, 7, 3, 4, 5000))
        self.assertEqual(words(records[1], 9), (16, 1, 3, 1, 4, 1, 666, 1, 1))
        self.assertEqual(len(records[2]), 8 + 4 * 7992)
        self.assertEqual(words(records[-2], 7), (2, 1, 3, 1, 4, 4663, 5000))

    def test_a_repeated_set_gets_one_block_of_names(self):
        labels, names, dimensions = split_records(encode([LABELLED]))[2:5]
        self.assertEqual(words(labels, 3), (1, 1, 4))
        self.assertIn(b"kuke", labels)
        self.assertEqual(names[16:], b"north       south       ")
        self.assertEqual(words(dimensions, 2), (3, 7))


class RoundTripTest(unittest.TestCase):
    def test_every_kind_in_both_versions(self):
        headers = [
            Strings("NONE", []),
            Strings("MANY", [f"e{number}" for number in range(2500)], long_name="Two records"),
            Matrix("VOID", (11, 0), []),
            Matrix("TALL", (8000, 2), list(range(16000))),
            Matrix("WIDE", (3, 4000), ramp(12000), data_type="2R"),
            RealArray("CUT", (100, 90, 2, 3), ramp(54000)),
            RealArray("ZERO", (5,), [0.0] * 5, sparse=True),
            RealArray("THIN", (2, 4000), [0.0, 1.5] * 4000, sparse=True),
            LABELLED,
        ]
        for version in (1, 2):
            for written, read in zip(headers, decode(encode(headers, version)), strict=True):
                with self.subTest(version=version, header=written.name):
                    self.assertTrue(read == written)

    def test_long_names_need_version_2(self):
        header = RealArray("LONGER", (1,), [2.0], "x" * 71, [Dimension("A_VERY_LONG_SET", ["a_very_long_element"])])
        self.assertEqual(decode(encode([header], version=2)), [header])
        self.assertRaises(ValueError, encode, [header])

    def test_first_index_varies_fastest(self):
        self.assertEqual((LABELLED[1], LABELLED[0, 1], LABELLED[1, 2, 1]), (1, 2, 11))

    def test_damage_is_refused(self):
        data = encode([RealArray("CUT", (8000,), ramp(8000))])
        records = split_records(data)
        damaged = {
            "cut short": data[:-1],
            "record lost": join_records(records[:4] + records[5:]),
            "record too long": join_records(records[:-1] + [records[-1] + bytes(4)]),
            "stray record": join_records(records + [records[-1]]),
        }
        for name, broken in damaged.items():
            with self.subTest(name):
                self.assertRaises(FormatError, decode, broken)


class CommandLineTest(unittest.TestCase):
    """python3 -m header_array: a header chosen by its name or its coefficient's, as a listing or as CSV."""

    def setUp(self):
        self.directory = Path(self.enterContext(tempfile.TemporaryDirectory()))
        self.file = self.directory / "values.cvl"
        write_file(self.file, [Strings("STEL", ["north", "south"]),
                               RealArray("0132", (2,), [1.5, 2.25], "Gross domestic product", [REGIONS], "GDP")])

    def run_tool(self, *arguments):
        return subprocess.run([sys.executable, "-B", "-m", "header_array", *map(str, arguments)], capture_output=True,
                              text=True, timeout=RUN)

    def test_by_header_or_coefficient_name(self):
        for name in ("0132", "GDP", "gdp"):
            with self.subTest(name):
                result = self.run_tool(self.file, name)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn('GDP("south")  2.25', result.stdout)
        result = self.run_tool(self.file, "gdp", "--csv")
        self.assertEqual(result.stdout.splitlines(), ["header,coefficient,label,value", '0132,GDP,"GDP(""north"")",1.5',
                                                      '0132,GDP,"GDP(""south"")",2.25'])

    def test_faults_are_one_line(self):
        cases = [((self.file, "NONE"), "has no header or coefficient NONE"),
                 ((self.directory / "missing.har",), "cannot read"),
                 ((self.directory,), "cannot read")]
        (self.directory / "text.har").write_text("not a Header Array file\n")
        cases.append(((self.directory / "text.har",), "is not a readable Header Array file"))
        for arguments, text in cases:
            with self.subTest(text):
                result = self.run_tool(*arguments)
                self.assertEqual(result.returncode, 1)
                self.assertIn(text, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
