"""The demonstration, run by a copy of the program beside damaged Auxiliary files.

The files carry the checksums of their headers, by which any damage is refused at once. Most tests here damage
files without them, as an older build wrote them, which are still read (with a warning): what such a file holds
is checked as it is read."""

import os
import random
import re
import resource
import shutil
import struct
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from database_files import BUILD_DIRECTORY
from example_run import ExampleRun
from solution_results import Solution
from header_array.checksums import CHECKSUM_HEADER, without_checksums
from header_array.reader import decode
from header_array.records import TAG, ints, join_records, split_records, tagged
from header_array.writer import encode

# The same damage on every run; raise the number for a longer search.
MUTATIONS = int(os.environ.get("YARV_MUTATIONS", 240))
MOST_KILOBYTES = 1_000_000

INTEGERS = (-(2**31), -100, -1, *range(14), 243, 244, 379, 380, 99_999, 2**30, 2**31 - 1)
LETTERS = b"ynbcefhiprtuEFR= %\\\0\xff"

# What no reader saw coming: a bad index, a huge size, an exception of the standard library, a sanitizer's report.
UNFORESEEN = re.compile(r"ROUTINE: ARRAY\b|E-Insufficient memory|\(E-\w+::|runtime error|Sanitizer")


def shipped_records(suffix):
    return split_records((BUILD_DIRECTORY / f"yarv.{suffix}").read_bytes())


def sound_records(suffix):
    """The records of the file as a build without checksums wrote it."""
    return without_checksums(shipped_records(suffix))


def patched(record, place, field):
    return record[:place] + field + record[place + len(field) :]


def places_after(records, *keys):
    """The records that follow the key records with these codes."""
    return [place + 1 for place, record in enumerate(records) if len(record) <= 10 and record[4:6] in keys]


def choose_record(chance, suffix, records):
    """Most records are stored formulas or descriptions of headers, so those with numbers are favoured."""
    everywhere = range(len(records))
    if suffix == "axt":
        data = [place + 2 for place, record in enumerate(records) if not record.startswith(TAG)]
        return chance.choice(chance.choice([data, data, data, everywhere]))
    kinds = [range(records.index(b"BCBC")), places_after(records, b"st", b"ss"), places_after(records, b"rd", b"cv")]
    return chance.choice(chance.choice([*kinds, everywhere]))


def damage_field(chance, record):
    small_integers = [place for place in range(len(record) - 3) if record[place + 1 : place + 4] == bytes(3)
                      and (record[place] or record[place - 1] or place % 4 == 0)]
    if small_integers and chance.random() < 0.6:
        return patched(record, chance.choice(small_integers), ints(chance.choice(INTEGERS)))
    return patched(record, chance.randrange(len(record)), bytes([chance.choice(LETTERS)]))


def damage_file(chance, suffix, records=None):
    records = sound_records(suffix) if records is None else records
    place = choose_record(chance, suffix, records)
    before, record, after = join_records(records[:place]), records[place], join_records(records[place + 1 :])
    framed = join_records([record])
    broken = (
        before + after,
        before + framed + framed + after,
        before + framed[: chance.randrange(len(framed))],
        before + join_records([record[: chance.randrange(len(record))]]) + after,
        before + patched(framed, 0, ints(chance.choice(INTEGERS))) + after,
    )
    if chance.random() < 0.15:
        return chance.choice(broken)
    return before + join_records([damage_field(chance, record)]) + after


class DamagedAuxiliaryFiles(unittest.TestCase):
    def setUp(self):
        self.program = shutil.copy(BUILD_DIRECTORY / "yarv", self.enterContext(tempfile.TemporaryDirectory()))

    def run_beside(self, suffix, contents, command_file="coefficients.cmf"):
        example = ExampleRun(self)
        program = example.directory / "yarv"
        os.link(self.program, program)
        for each in ("axs", "axt"):
            shutil.copy(BUILD_DIRECTORY / f"yarv.{each}", example.directory)
        Path(f"{program}.{suffix}").write_bytes(contents)
        self.example = example
        return example.run(command_file, program=program)

    def run_mutation(self, seed):
        suffix = ("axs", "axt")[seed % 2]
        return self.run_beside(suffix, damage_file(random.Random(seed), suffix))

    def test_every_run_ends_in_order(self):
        with ThreadPoolExecutor(4) as pool:
            results = list(pool.map(self.run_mutation, range(MUTATIONS)))
        for seed, result in enumerate(results):
            with self.subTest(seed=seed):
                # Damage is the files' problem, never the program's: no internal error.
                self.assertIn(result.returncode, (0, 1), result.stdout[-2000:])
                self.assertNotIn("internal program error", result.stdout)
                self.assertNotRegex(result.stdout, UNFORESEEN)
                ending = "terminated with an error" if result.returncode else "completed without error"
                self.assertIn(ending, result.stdout[-2000:])
        self.assertLessEqual({0, 1}, {result.returncode for result in results})
        self.assertLess(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, MOST_KILOBYTES)

    def assert_refused_as_damaged(self, result, suffix, or_not_opened=False):
        title = {"axs": "Statement", "axt": "Table"}[suffix]
        self.assertEqual(result.returncode, 1, result.stdout[-2000:])
        self.assertNotIn("internal program error", result.stdout)
        if or_not_opened and "(E-Unable to open an essential file)" in result.stdout:
            # The creation information of a Header Array file is read as it is opened, before its checksums.
            self.assertRegex(result.stdout, rf"The file\n '[^']*/yarv\.{suffix}' could not be read near byte")
            return
        self.assertIn("%% The Auxiliary files are damaged.\n", result.stdout)
        self.assertIn(f"The Auxiliary {title} file '", result.stdout)
        self.assertIn(f"/yarv.{suffix}':", result.stdout)
        self.assertIn("(E-Damaged Auxiliary file)", result.stdout)
        # Refused as soon as it is opened, before anything is taken from it.
        self.assertNotIn("Auxiliary Table File was created", result.stdout)

    def test_a_damaged_file_with_its_checksums_is_refused_naming_the_file(self):
        def changed(suffix, change):
            records = shipped_records(suffix)
            change(records)
            return join_records(records)

        def byte_set(suffix, at, value):
            data = bytearray(join_records(shipped_records(suffix)))
            data[at] = value
            return bytes(data)

        def flip_in(header, at=0.5):
            def change(records):
                place = records.index(header) + 2
                record = bytearray(records[place])
                record[int(len(record) * at)] ^= 0x01
                records[place] = bytes(record)
            return change

        def left_out(header):
            return lambda records: records.pop(records.index(header) + 2)

        def swapped(header):
            def change(records):
                place = records.index(header) + 1
                records[place], records[place + 1] = records[place + 1], records[place]
            return change

        def appended(records):
            records.extend([b"ZZZZ", tagged(b"1CFULL")])

        def in_checksums(records):
            place = records.index(CHECKSUM_HEADER.encode()) + 2
            records[place] = records[place][:-1] + b"0" if records[place][-1:] != b"0" else records[place][:-1] + b"1"

        sound_axt = join_records(shipped_records("axt"))
        name_at = sound_axt.index(b"q_exp_world")
        cases = {
            # what, file, its damaged contents, where the damage is found
            "a letter of a variable's name": ("axt", byte_set("axt", name_at + 8, ord("5")), "Header 'VCNM'"),
            "a flipped bit in the sizes of the sets": ("axt", changed("axt", flip_in(b"SZUB")), "Header 'SZUB'"),
            "a stored formula left out": ("axs", changed("axs", left_out(b"BCBC")), "Header 'BCBC'"),
            "two records swapped": ("axs", changed("axs", swapped(b"BEQS")), "Header 'BEQS'"),
            "a flipped bit in the equations": ("axs", changed("axs", flip_in(b"BEQS", 0.3)), "Header 'BEQS'"),
            "a header after the checksums": ("axt", changed("axt", appended), "headers after its checksums"),
            "a checksum changed": ("axs", changed("axs", in_checksums), "is not as it was written."),
            "the file cut short": ("axt", sound_axt[: len(sound_axt) // 2 + 3], "cannot be read,"),
        }
        self.assertIn(b"q_exp_world", shipped_records("axt")[shipped_records("axt").index(b"VCNM") + 2])
        for name, (suffix, contents, where) in cases.items():
            with self.subTest(name):
                result = self.run_beside(suffix, contents)
                self.assert_refused_as_damaged(result, suffix)
                self.assertIn(where, result.stdout)

    def test_no_damaged_copy_with_its_checksums_is_read(self):
        """The same damage as an older file is given above, but to the files as they are shipped."""
        def run_mutation(seed):
            suffix = ("axs", "axt")[seed % 2]
            sound = shipped_records(suffix)
            contents = damage_file(random.Random(seed), suffix, sound)
            if contents == join_records(sound):
                return suffix, None
            return suffix, self.run_beside(suffix, contents)

        with ThreadPoolExecutor(4) as pool:
            results = list(pool.map(run_mutation, range(MUTATIONS // 4)))
        refused = 0
        for seed, (suffix, result) in enumerate(results):
            if result is None:
                continue
            with self.subTest(seed=seed):
                self.assert_refused_as_damaged(result, suffix, or_not_opened=suffix == "axt")
                refused += 1
        self.assertGreater(refused, MUTATIONS // 8)

    def test_files_without_checksums_are_read_with_a_warning(self):
        shipped = ExampleRun(self)
        first = shipped.run("tariff_cut.cmf")
        self.assertEqual(first.returncode, 0, first.stdout[-2000:])
        self.assertNotIn("carries no checksums", first.stdout)
        for suffix, title in (("axs", "Statement"), ("axt", "Table")):
            with self.subTest(suffix):
                old = join_records(sound_records(suffix))
                self.assertLess(len(old), len(join_records(shipped_records(suffix))))
                result = self.run_beside(suffix, old, "tariff_cut.cmf")
                self.assertEqual(result.returncode, 0, result.stdout[-2000:])
                self.assertRegex(result.stdout, rf"%%WARNING\. The Auxiliary {title} file '[^']*/yarv\.{suffix}'\n"
                                                r"\s*carries no checksums of its headers")
                self.assertEqual(Solution(self.example.directory / "tariff_cut.sl4").results,
                                 Solution(shipped.directory / "tariff_cut.sl4").results)

    def test_statements_that_disagree_with_the_tables_are_not_left_out_in_silence(self):
        axs, axt = sound_records("axs"), sound_records("axt")
        first_set, first_subset, first_read = (places_after(axs, key)[0] for key in (b"st", b"ss", b"rd"))
        other_read_key = axs[places_after(axs, b"rd")[1] - 1]
        kinds = axt.index(b"IGTP") + 2
        cases = {
            "number of a set": ("axs", first_set, patched(axs[first_set], 4, ints(2))),
            "pass of a set": ("axs", first_set, axs[first_set][:-1] + b"y"),
            "pass of a subset": ("axs", first_subset, axs[first_subset][:-1] + b"t"),
            "kind of a subset": ("axs", first_subset, patched(axs[first_subset], 16, b"f")),
            "number of a read": ("axs", first_read - 1, other_read_key),
            "no such statement": ("axs", first_read - 1, tagged(b"rd", ints(0))),
            "pass of a read": ("axs", first_read, axs[first_read].replace(b"yrow,", b"urow,")),
            "kind of a formula": ("axt", kinds, axt[kinds].replace(b"fm", b"xx", 1)),
        }
        for name, (suffix, place, record) in cases.items():
            with self.subTest(name):
                records = sound_records(suffix)
                records[place] = record
                result = self.run_beside(suffix, join_records(records))
                self.assertEqual(result.returncode, 1, result.stdout[-2000:])
                self.assertIn("The Auxiliary files are damaged", result.stdout)

    def test_a_subset_map_that_its_statement_left_unfilled_is_refused_by_the_sets_pass(self):
        """The check belongs to the group that made the map's room: the trace begins with the group."""
        axs = sound_records("axs")
        first_subset = places_after(axs, b"ss")[0]
        axs[first_subset] = patched(axs[first_subset], 16, b"f")  # as if a set formula had filled it
        result = self.run_beside("axs", join_records(axs))
        self.assertEqual(result.returncode, 1, result.stdout[-2000:])
        self.assertIn("the position of an element of set MARGINS is 0 but should be from 1 to", result.stdout)
        self.assertIn("  (ERROR RETURN FROM ROUTINE: M00001)\n   (E-Bad value on Auxiliary file)\n"
                      "   (ERROR RETURN FROM ROUTINE: ZGPROG)\n", result.stdout)
        self.assertEqual(result.stdout.count("ERROR RETURN FROM ROUTINE"), 2, result.stdout[-2000:])

    def test_a_damaged_name_or_label_of_the_table_file_is_refused(self):
        def after(header):
            """The records of the table file, with a function that changes the first data record of the header."""
            records = sound_records("axt")
            place = records.index(header) + 2
            return records, place

        cases = {
            "a condensation coefficient renamed": (b"CSNM", b"C00192      ", b"C00192w     ", "which is no coefficient name"),
            "a byte of a variable's name": (b"VCNM", b"q_saving       ", b"q_sav\x01ng       ", "which is no variable name"),
            "a byte of a label": (b"VCLB", b"Price of saving", b"Price of\x00saving", "is not printable"),
            "a byte of a read's header": (b"RDHD", b"SLUG", b"SL\x7fG", "is not printable"),
        }
        for name, (header, sound, damaged, message) in cases.items():
            with self.subTest(name):
                records, place = after(header)
                self.assertIn(sound, records[place])
                records[place] = records[place].replace(sound, damaged, 1)
                result = self.run_beside("axt", join_records(records))
                self.assertEqual(result.returncode, 1, result.stdout[-2000:])
                self.assertIn(f'of header "{header.decode()}" is', result.stdout)
                self.assertIn(message, result.stdout)
                self.assertIn("The Auxiliary files are damaged", result.stdout)

    def test_statement_lists_that_no_pass_could_follow_are_refused_on_reading(self):
        """Each pass decides from these lists which statements it does, and trusts them."""

        def damaged(change):
            headers = {header.name: header for header in decode(join_records(sound_records("axt")))}
            starts, start = [], 0
            for length in headers["NCSR"].values:
                starts.append(start)
                start += length
            kinds, lists = headers["IGTP"].values, headers["CSRI"].values
            formulas = [group for group, kind in enumerate(kinds) if kind == "fm"]
            ordinary = [group for group in formulas if headers["IGPS"].values[group] == "n"]
            longer = [group for group in ordinary if headers["NCSR"].values[group] > 2]
            change(headers, kinds, lists, starts, formulas, ordinary, longer)
            return encode(headers.values())

        def computes_variable(headers, kinds, lists, starts, formulas, ordinary, longer):
            lists[starts[ordinary[0]]] = -3

        def ordinary_reads_variable(headers, kinds, lists, starts, formulas, ordinary, longer):
            lists[starts[longer[0]] + 1] = -3

        def short_ras(headers, kinds, lists, starts, formulas, ordinary, longer):
            number = headers["IGTN"].values[longer[0]]
            headers["FMHR"].values[number - 1] = "y"

        def as_kind(kind):
            def change(headers, kinds, lists, starts, formulas, ordinary, longer):
                kinds[longer[0]] = kind

            return change

        cases = {
            "a formula of a variable": computes_variable,
            "an ordinary formula that reads a variable": ordinary_reads_variable,
            "a RAS formula without its three results": short_ras,
            "a display of several coefficients": as_kind("ds"),
            "a zerodivide with several defaults": as_kind("zd"),
        }
        for name, change in cases.items():
            with self.subTest(name):
                result = self.run_beside("axt", damaged(change))
                self.assertEqual(result.returncode, 1, result.stdout[-2000:])
                self.assertNotIn("internal program error", result.stdout)
                self.assertIn("The Auxiliary files are damaged", result.stdout)
                # Refused while the tables are read, before any pass begins.
                self.assertIn("(ERROR RETURN FROM ROUTINE: ZGRXT1)\n   (E-Bad value on Auxiliary file)", result.stdout)
                self.assertNotIn("Beginning the preliminary pass", result.stdout)

    def test_a_record_too_short_for_the_marker_searched_for_is_a_read_error(self):
        records = sound_records("axs")
        records.insert(records.index(b"BCBC"), b"BC")
        result = self.run_beside("axs", join_records(records))
        self.assertEqual(result.returncode, 1, result.stdout[-2000:])
        self.assertIn("Header is: BCBC", result.stdout)
        self.assertNotIn("internal program error", result.stdout)

    def test_damage_that_a_simulation_meets_is_the_files_fault(self):
        """Each refusal names the file whose record does not fit, or both files when the misfit shows later."""
        records = sound_records("axs")
        axs = join_records(records)
        kind = next(place for place, record in enumerate(records) if record == TAG + b"sf")
        description = records[kind + 1]
        all_loops = struct.unpack_from("<i", description, 59)[0]
        arguments = 63 + 4 * all_loops + 4 + 15

        def in_records(place, record):
            changed = list(records)
            changed[place] = record
            return join_records(changed)

        def table_letter(header, sound, damaged):
            table = sound_records("axt")
            place = table.index(header) + 2
            table[place] = table[place].replace(sound, damaged, 1)
            return join_records(table)

        def generated(seed):
            return damage_file(random.Random(seed), ("axs", "axt")[seed % 2])

        # A count in the record of the fiftieth submatrix that has one, found by its place among the records so that
        # the formula records before it may change length.
        counts = [place for place, record in enumerate(records) if record.startswith(TAG + b"-cf")][49]
        flipped = bytearray(axs)
        flipped[len(join_records(records[:counts])) + 64] ^= 111
        statements, tables, both = "yarv.axs' holds", "yarv.axt' holds", "The Auxiliary files are '"
        cases = {
            "a flipped byte of a submatrix's counts": ("axs", bytes(flipped), "E-NALL problem", statements),
            "a submatrix of another kind": ("axs", in_records(kind, TAG + b"sx"), "E-Expected SF", statements),
            "a submatrix with too many arguments": (
                "axs", in_records(kind + 1, patched(description, arguments, ints(9))), "E-VCNIND/CSNIND problem",
                statements),
            "a variable neither with nor without components": (
                "axt", table_letter(b"VCPG", b"yyy", b"yxy"), "E-Unexpected VCPG", tables),
            "a file number of an update": ("axs", generated(82), "E-Unexpected RDFN or WRFN", statements),
            "the elements of a written coefficient": ("axs", generated(136), "E-RDSZ() and N() differ", both),
            "a levels coefficient of another size": ("axt", generated(139), "E-TLVAL problem", both),
            "a write that does not follow its check": ("axs", generated(792), "E-Expect write after cv", statements),
        }
        for name, (suffix, contents, status, named) in cases.items():
            with self.subTest(name):
                result = self.run_beside(suffix, contents, "tariff_cut.cmf")
                self.assertEqual(result.returncode, 1, result.stdout[-2000:])
                self.assertNotIn("internal program error", result.stdout)
                self.assertIn(f"({status})", result.stdout)
                self.assertIn("The Auxiliary files are damaged", result.stdout)
                # A long name is broken over lines.
                self.assertIn(named, re.sub(r"\s*\n\s*", "", result.stdout))
