"""Equations, Environment, LU, SLC and Solution files that a later run reads, damaged, by the finished program."""

import struct
import unittest

from example_run import ExampleRun
from header_array.records import join_records, split_records
from solution_results import Solution

from database_files import REPOSITORY

FILES = """
file SETS = sets.har ;
file DATA = data.har ;
file PARAMETERS = parameters.har ;
"""
CLOSURE = (REPOSITORY / "examples" / "standard_closure.cmf").read_text()
SHOCK = 'shock t_import_src("good1","region1","region2") = -1 ;\n'

# How a later run uses each kind of file, and the data header of each that the damage is put into.
USES = {
    "Equations": ("eqs.eq4", "use equations file eqs ;\nuse slc file first ;\n" + CLOSURE, b"NONZ"),
    "Environment": ("standard.en4", "take closure from environment file standard ;\n", b"OREX"),
    "LU": ("factors.lu4", "use lu file factors ;\nuse equations file eqs ;\nuse slc file first ;\n", b"MA48"),
    # The base values of a run that starts from an Equations file: here the set sizes, of which a damaged copy
    # once gave a set of 7 elements as one of 134,217,735.
    "SLC": ("first.slc", "use equations file eqs ;\nuse slc file first ;\n" + CLOSURE, b"SSZ "),
}


def data_record(records, header):
    """The first data record of a header on a file of write type "ha": after the header and its description."""
    return records.index(header) + 2


def flipped(records, header):
    place = data_record(records, header)
    record = bytearray(records[place])
    record[len(record) // 2] ^= 0x10
    records[place] = bytes(record)
    return join_records(records)


def huge_count(records, header):
    """The number of rows in the first data record (after its tag and record counter) set to 2^31-1."""
    place = data_record(records, header)
    records[place] = records[place][:8] + struct.pack("<i", 2**31 - 1) + records[place][12:]
    return join_records(records)


def swapped(records, header):
    place = data_record(records, header)
    records[place], records[place - 1] = records[place - 1], records[place]
    return join_records(records)


def cut(records, header):
    whole = join_records(records)
    return whole[: len(join_records(records[: data_record(records, header)])) + 9]


DAMAGE = {"a flipped byte": flipped, "a count of 2^31-1": huge_count, "swapped records": swapped,
          "a cut in a record": cut}


class DamagedRunFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.example = ExampleRun(cls, "tiny")
        first = cls.simulate(cls.example, "first", CLOSURE + "equations file = eqs ;\nsave LU file factors ;\n"
                             "save environment file standard ;\n")
        assert first.returncode == 0, first.stdout[-3000:]
        cls.sound = {kind: (cls.example.directory / name).read_bytes() for kind, (name, _, _) in USES.items()}
        cls.sound["Solution"] = (cls.example.directory / "first.sl4").read_bytes()
        cls.results = Solution(cls.example.directory / "first.sl4").results

    @classmethod
    def enterContext(cls, manager):
        # The example's folder lasts as long as the class.
        return cls.enterClassContext(manager)

    @staticmethod
    def simulate(example, name, statements):
        (example.directory / f"{name}.cmf").write_text(
            FILES + f"updated file DATA = {name}.har ;\nsolution file = {name} ;\nmethod = johansen ;\n"
            "steps = 1 ;\nverbal description = tariff cut ;\n" + statements + SHOCK)
        return example.run(f"{name}.cmf")

    def run_with(self, kind, contents, name="later"):
        file, statements, _ = USES[kind]
        for other, sound in self.sound.items():
            if other != "Solution":
                (self.example.directory / USES[other][0]).write_bytes(contents if other == kind else sound)
        return self.simulate(self.example, name, statements)

    def test_a_damaged_file_is_refused_naming_the_file_and_the_header(self):
        for kind, (file, _, header) in USES.items():
            for damage, make in DAMAGE.items():
                with self.subTest(kind=kind, damage=damage):
                    result = self.run_with(kind, make(split_records(self.sound[kind]), header))
                    self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                    self.assertIn(f"The {kind} file '{file}' is damaged.", result.stdout)
                    self.assertIn(f"(E-Damaged {kind} file)", result.stdout)
                    self.assertIn(f"'{header.decode().strip()}' (header ", result.stdout)
                    self.assertNotIn("internal program error", result.stdout)

    def test_a_file_of_an_older_program_is_used_with_a_warning(self):
        for kind, (file, _, _) in USES.items():
            with self.subTest(kind):
                records = split_records(self.sound[kind])
                old = join_records(records[: records.index(b"XXCS")])
                result = self.run_with(kind, old)
                self.assertEqual(result.returncode, 0, result.stdout[-3000:])
                self.assertIn(f"%%WARNING. The {kind} file '{file}'\n    carries no checksums of its headers",
                              result.stdout)
                self.assertEqual(Solution(self.example.directory / "later.sl4").results, self.results)

    def test_lu_factors_that_do_not_fit_the_left_hand_side_are_calculated_afresh(self):
        # An older file (no checksums) whose factors and kept entries are half as large again: the checks of
        # their structure pass, but they are another matrix's.
        records = split_records(self.sound["LU"])
        records = records[: records.index(b"XXCS")]
        place = data_record(records, b"MA48")
        # The record's tag and seven integers (its counter, the sizes and the range it holds), then the values.
        head, values = records[place][:32], records[place][32:]
        count = len(values) // 4
        scaled = struct.pack(f"<{count}f", *(1.5 * value for value in struct.unpack(f"<{count}f", values)))
        records[place] = head + scaled
        result = self.run_with("LU", join_records(records))
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn("%%WARNING. The factors on the LU file 'factors.lu4'", result.stdout)
        self.assertIn("so the LU decomposition is calculated afresh.", result.stdout)
        self.assertIn("(Calculating the LU decomposition.)", result.stdout)
        self.assertEqual(Solution(self.example.directory / "later.sl4").results, self.results)

    def test_ma28_factors_that_do_not_fit_the_left_hand_side_are_calculated_afresh(self):
        # MA28 keeps no entries beside its factors, so a file whose factors (AE28) are half as large again is
        # found out only by trying them on the run's own left-hand side.
        first = self.simulate(self.example, "first28", CLOSURE + "M28 = yes ;\nequations file = eqs28 ;\n"
                              "save LU file factors28 ;\n")
        self.assertEqual(first.returncode, 0, first.stdout[-3000:])
        records = split_records((self.example.directory / "factors28.lu4").read_bytes())
        records = records[: records.index(b"XXCS")]
        place = data_record(records, b"AE28")
        head, values = records[place][:32], records[place][32:]
        count = len(values) // 4
        scaled = struct.pack(f"<{count}f", *(1.5 * value for value in struct.unpack(f"<{count}f", values)))
        records[place] = head + scaled
        (self.example.directory / "damaged28.lu4").write_bytes(join_records(records))
        result = self.simulate(self.example, "later28", "M28 = yes ;\nuse lu file damaged28 ;\n"
                               "use equations file eqs28 ;\nuse slc file first28 ;\n")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        self.assertIn("%%WARNING. The factors on the LU file 'damaged28.lu4'", result.stdout)
        self.assertIn("so the LU decomposition is calculated afresh.", result.stdout)
        self.assertEqual(Solution(self.example.directory / "later28.sl4").results,
                         Solution(self.example.directory / "first28.sl4").results)

    def test_a_damaged_solution_file_is_refused_naming_the_file(self):
        # A Solution file is made and read by others too, and carries no checksums; its counts are checked.
        records = split_records(self.sound["Solution"])
        for damage, contents in {"a count of 2^31-1": huge_count(list(records), b"VCNM"),
                                 "swapped records": swapped(list(records), b"VARS")}.items():
            with self.subTest(damage):
                (self.example.directory / "old.sl4").write_bytes(contents)
                result = self.simulate(self.example, "later", "take closure from solution file old ;\n")
                self.assertEqual(result.returncode, 1, result.stdout[-3000:])
                self.assertRegex(result.stdout, r"The file 'old\.sl4'|file 'old\.sl4' holds does not fit")
                self.assertNotIn("internal program error", result.stdout)
