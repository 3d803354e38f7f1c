"""The reader of "4b" Solution files, against records laid out by hand."""

import tempfile
import unittest
from pathlib import Path

from header_array import FormatError, Strings, encode, is_4b_file, read_4b_solution, read_solution_file
from header_array.records import ints, join_records, reals, split_records, tagged, text


def run(payloads, encode_values):
    """A vector as records that count down, each with the total and its own count."""
    total = sum(len(payload) for payload in payloads)
    return [tagged(ints(len(payloads) - done, total, len(payload)), encode_values(payload))
            for done, payload in enumerate(payloads)]


def integers(*payloads):
    return run(payloads, lambda values: ints(*values))


def real_values(*payloads):
    return run(payloads, reals)


def solution(*arrays):
    """A file that says it is of write type "4b", then the arrays given as (name, records)."""
    records = split_records(encode([Strings("XXWT", ["4b"], 2, "How this file is written - ha or 4b")]))
    for name, data in arrays:
        records += [name, *data]
    return join_records(records)


def cumulative(values, announced=None):
    return b"CUMS", [tagged(ints(len(values) if announced is None else announced)),
                     *real_values(values[:2], values[2:])]


def subtotals(description="the shock"):
    return b"STLS", [tagged(ints(1)), tagged(ints(3)), tagged(ints(1)), tagged(text(description, 77)),
                     *integers([1, 0]), *integers([]), *real_values([0.5, 1.5, 2.5])]


class FourByteTest(unittest.TestCase):
    def read(self, data):
        path = Path(self.enterContext(tempfile.TemporaryDirectory())) / "sim.sl4"
        path.write_bytes(data)
        return path, read_4b_solution(path)

    def test_arrays_come_back_under_the_names_of_an_ha_file(self):
        shocked = (b"SHCK", [*integers([0, 2]), *integers([1, 3]), *real_values([2.0, 5.0])])
        path, headers = self.read(solution(shocked, subtotals(), cumulative([1.0, 2.0, 3.0])))
        self.assertTrue(is_4b_file(path))
        self.assertEqual(list(headers), ["XXWT", "SHCK", "SHCL", "SHOC", "STLS", "001C", "001L", "001S", "STDS",
                                         "CUMS"])
        self.assertEqual(headers["SHCL"].values, [1, 3])
        self.assertEqual(headers["SHOC"].values, [2.0, 5.0])
        self.assertEqual(headers["STLS"].values, [1, 3])
        self.assertEqual(headers["001S"].values, [0.5, 1.5, 2.5])
        self.assertEqual(headers["STDS"].values, ["the shock"])
        self.assertEqual(headers["CUMS"].values, [1.0, 2.0, 3.0])
        self.assertEqual(read_solution_file(path)["CUMS"].sizes, (3, 1))

    def test_damage_is_refused(self):
        miscounted = (b"VCNI", [tagged(ints(2, 3, 2, 1, 2)), tagged(ints(2, 3, 1, 3))])
        for name, data in [
            ("records that do not count down", solution(miscounted)),
            ("fewer values than announced", solution(cumulative([1.0, 2.0, 3.0], announced=4))),
            ("a record left over", solution((b"PCUM", [*integers([1]), tagged(ints(0))]))),
            ("a record missing", solution((b"UVAL", []))),
            ("an array of unknown layout", solution((b"ZZZZ", integers([1])))),
            ("a header twice", solution(cumulative([1.0]), cumulative([1.0]))),
            ("a data record first", join_records([tagged(ints(1))])),
        ]:
            with self.subTest(name), self.assertRaises(FormatError):
                self.read(data)

    def test_a_file_of_write_type_ha_is_not_4b(self):
        path = Path(self.enterContext(tempfile.TemporaryDirectory())) / "sim.sl4"
        path.write_bytes(encode([Strings("XXWT", ["ha"], 2)]))
        self.assertFalse(is_4b_file(path))


if __name__ == "__main__":
    unittest.main()
